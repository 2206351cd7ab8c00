#include "app/gui/automation/ComEcuObject.h"

#include "app/gui/automation/AutomationCall.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"

namespace vorn::automation {

using namespace com;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

bool isIntegerKind(VarType type) {
    switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_UI1:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8: return true;
    default: return false;
    }
}

// One index from a value read as an unsigned number; false when it is none.
bool unsignedIndex(const Variant& value, uint32_t& index) {
    if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
    bool ok = false;
    index = value.toUInt(&ok);
    return ok;
}

// The object's value operation decides what a short or empty site means;
// the value members refuse a site the reader cannot read, which would
// otherwise address the first cell.
SiteIndex siteOf(const AutomationValue* axes) {
    SiteIndex site;
    readSite(axes, site);
    return site;
}

Var varOf(const AutomationValue& value) { return Var::fromVariant(readVariant(value)); }

// A value to write as a number: numbers as they are, a text only when it
// reads as one; the empty Var otherwise (NaN included).
Var numberOf(const AutomationValue& value) {
    const Variant variant = readVariant(value);
    Var out = Var::fromVariant(variant);
    if (out.isUndefined() && variant.type() == Variant::String) {
        bool ok = false;
        const double number = variant.toDouble(&ok);
        if (ok) out = Var(number);
    }
    return out.isNaN() ? Var() : out;
}
AutomationValue valueOf(const Var& value) { return writeVariant(value.toVariant()); }

}  // namespace

bool readSite(const AutomationValue* axes, SiteIndex& site) {
    site.clear();
    if (!axes) return true;
    const VarType type = axes->type();
    if (axes->isArray()) {
        // Scripting languages pass arrays of VARIANT; one index per element
        // of the first dimension, counted from 0 whatever its lower bound.
        if (axes->dimensionCount() != 1) return false;  // an element is not reached by one index
        const std::vector<AutomationValue>& elements = axes->elements();
        const std::size_t count = std::min<std::size_t>(elements.size(), SiteIndex::kMaxAxes);
        for (std::size_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            if (!unsignedIndex(readVariant(elements[i]), index)) return false;
            site.push(index);
        }
        return true;
    }
    if (type == VT_EMPTY || type == VT_NULL) return true;
    if (isIntegerKind(type)) {
        site.push(uint32_t(axes->integerValue()));
        return true;
    }
    if (type == VT_R4 || type == VT_R8) {
        site.push(uint32_t(int64_t(axes->realValue())));
        return true;
    }
    if (type == VT_BOOL) {
        site.push(axes->boolValue() != 0 ? 1u : 0u);
        return true;
    }
    if (type == VT_BSTR) {
        uint32_t index = 0;
        if (!unsignedIndex(Variant(stringFromBstr(axes->textValue())), index)) return false;
        site.push(index);
        return true;
    }
    if (type == VT_DISPATCH) {
        IDispatch* object = axes->objectValue();
        const Variant x = readOption(object, String("x"));
        const Variant y = readOption(object, String("y"));
        const Variant z = readOption(object, String("z"));
        const bool hasZ = z.type() != Variant::Null, hasY = y.type() != Variant::Null,
                   hasX = x.type() != Variant::Null;
        const int count = hasZ ? 3 : hasY ? 2 : hasX ? 1 : 0;
        const Variant* parts[] = {&x, &y, &z};
        for (int i = 0; i < count; ++i) {
            uint32_t index = 0;
            if (!unsignedIndex(*parts[i], index)) return false;
            site.push(index);
        }
        return true;
    }
    return false;
}

ComEcuObject::ComEcuObject(MetaObject* object, vorncom::Vyn* owner) : m_object(object) {
    vorncom::Vyn* definition = object ? object->vyn() : nullptr;
    m_definition = RefCountedGuardedPtr<vorncom::Vyn>(definition ? definition : owner);
}

ComEcuObject::~ComEcuObject() {
    for (ComEcuObject* axis : m_axes)
        if (axis) axis->Release();
}

String ComEcuObject::lastErrorText() const { return lastError(); }

MetaObject* ComEcuObject::object() const { return m_definition.get() ? m_object.get() : nullptr; }

template <class F>
HRESULT ComEcuObject::withObject(F&& body) {
    return automationMember([&]() -> HRESULT {
        MetaObject* object = this->object();
        if (!object) return hresult::E_POINTER;
        return body(*object);
    });
}

template <class Out, class F>
HRESULT ComEcuObject::read(Out* out, F&& body) {
    if (!out) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& object) -> HRESULT {
        *out = body(object);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetReal(const AutomationValue* axes, AutomationValue* value) {
    SiteIndex site;
    if (!readSite(axes, site)) return hresult::E_INVALIDARG;
    return read(value, [&](MetaObject& object) { return valueOf(object.getReal(site)); });
}

HRESULT ComEcuObject::SetReal(const AutomationValue& value, const AutomationValue* axes) {
    SiteIndex site;
    const Var number = numberOf(value);
    if (!readSite(axes, site) || number.isUndefined()) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& object) -> HRESULT {
        object.setReal(number, site, MetaObject::kSetterMode, nullptr);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetRaw(const AutomationValue* axes, AutomationValue* value) {
    SiteIndex site;
    if (!readSite(axes, site)) return hresult::E_INVALIDARG;
    return read(value, [&](MetaObject& object) { return valueOf(object.getRaw(site, nullptr, nullptr)); });
}

HRESULT ComEcuObject::SetRaw(const AutomationValue& value, const AutomationValue* axes) {
    SiteIndex site;
    const Var number = numberOf(value);
    if (!readSite(axes, site) || number.isUndefined()) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& object) -> HRESULT {
        object.setRaw(number, site, MetaObject::kSetterMode, nullptr);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetString(const AutomationValue* axes, String* value) {
    SiteIndex site;
    if (!readSite(axes, site)) return hresult::E_INVALIDARG;
    return read(value, [&](MetaObject& object) {
        String text;
        object.getText(text, site, nullptr, nullptr);
        return text;
    });
}

HRESULT ComEcuObject::SetString(const AutomationValue& value, const AutomationValue* axes) {
    SiteIndex site;
    if (!readSite(axes, site)) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& object) -> HRESULT {
        object.setText(readVariant(value).toString(), site, MetaObject::kSetterMode, nullptr);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::get_AxisCount(uint32_t* value) {
    return read(value, [](MetaObject& object) { return uint32_t(object.axisCount()); });
}

HRESULT ComEcuObject::get_SiteCount(uint32_t* value) {
    // Past 32 bits the property gives the largest count it can.
    return read(value, [](MetaObject& object) {
        const int64_t sites = object.siteCount();
        return uint32_t(sites <= 0 ? 0 : sites > int64_t(UINT32_MAX) ? UINT32_MAX : sites);
    });
}

HRESULT ComEcuObject::GetAxis(uint32_t index, IDispatch** value) {
    if (!value) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& object) -> HRESULT {
        MetaObject* axis = index <= uint32_t(INT32_MAX) ? object.axis(int(index)) : nullptr;
        if (!axis) return hresult::E_INVALIDARG;
        if (m_axes.size() <= index) m_axes.resize(std::size_t(index) + 1, nullptr);
        // One wrapper per axis: repeated calls give the same object.
        if (!m_axes[index]) m_axes[index] = new ComEcuObject(axis, m_definition.get());
        m_axes[index]->AddRef();
        *value = m_axes[index];
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetAttribute(const AutomationValue& name, String* result) {
    return read(result, [&](MetaObject& object) { return object.getAttribute(readVariant(name).toString()); });
}

HRESULT ComEcuObject::HasAttribute(const AutomationValue& name, int32_t* result) {
    return read(result, [&](MetaObject& object) {
        return object.hasAttribute(readVariant(name).toString()) ? int32_t(1) : int32_t(0);
    });
}

HRESULT ComEcuObject::RawFromReal(const AutomationValue& real, const AutomationValue* axes, AutomationValue* raw) {
    return read(raw, [&](MetaObject& object) {
        const SiteIndex site = siteOf(axes);
        return valueOf(object.realToRaw(varOf(real), site, nullptr));
    });
}

HRESULT ComEcuObject::RealFromRaw(const AutomationValue& raw, const AutomationValue* axes, AutomationValue* real) {
    return read(real, [&](MetaObject& object) {
        const SiteIndex site = siteOf(axes);
        return valueOf(object.rawToReal(varOf(raw), site, nullptr));
    });
}

HRESULT ComEcuObject::StringFromRaw(const AutomationValue& raw, const AutomationValue* axes, String* result) {
    return read(result, [&](MetaObject& object) {
        const SiteIndex site = siteOf(axes);
        String text;
        object.rawToText(text, varOf(raw), site, -1, nullptr);
        return text;
    });
}

HRESULT ComEcuObject::get_index(uint32_t* value) {
    return read(value, [](MetaObject& object) { return uint32_t(object.vynIndex()); });
}

HRESULT ComEcuObject::get_name(String* value) {
    return read(value, [](MetaObject& object) { return object.name(); });
}

HRESULT ComEcuObject::get_Description(String* value) {
    return read(value, [](MetaObject& object) { return object.text(1); });
}

HRESULT ComEcuObject::get_Units(String* value) {
    return read(value, [](MetaObject& object) { return object.units(); });
}

HRESULT ComEcuObject::get_ElementSize(uint32_t* value) {
    return read(value, [](MetaObject& object) { return object.dataRef().size; });
}

HRESULT ComEcuObject::get_Address(uint64_t* value) {
    return read(value, [](MetaObject& object) {
        const vorncom::EcuDataRef ref = object.dataRef();
        return uint64_t(ref.address) | (uint64_t(ref.extension) << 48);
    });
}

HRESULT ComEcuObject::get_IsBit(int16_t* value) {
    return read(value, [](MetaObject& object) { return object.isBit() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT ComEcuObject::get_IsReadOnly(int16_t* value) {
    return read(value, [](MetaObject& object) { return object.isReadOnly() ? VARIANT_TRUE : VARIANT_FALSE; });
}

HRESULT ComEcuObject::get_IsSigned(int16_t* value) {
    return read(value, [](MetaObject& object) { return object.isSigned() ? VARIANT_TRUE : VARIANT_FALSE; });
}

namespace {

// A limit of an object in ECU memory; E_NOTIMPL for any other.
template <class F>
HRESULT limit(MetaObject& object, AutomationValue* value, F&& pick) {
    vorncom::EcuObject* memory = object.asEcuObject();
    if (!memory) return hresult::E_NOTIMPL;
    *value = valueOf(pick(*memory));
    return hresult::S_OK;
}

}  // namespace

HRESULT ComEcuObject::get_MaxRaw(AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& o) { return limit(o, value, [](vorncom::EcuObject& e) { return e.maxRaw(); }); });
}

HRESULT ComEcuObject::get_MinRaw(AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& o) { return limit(o, value, [](vorncom::EcuObject& e) { return e.minRaw(); }); });
}

HRESULT ComEcuObject::get_MaxReal(AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& o) { return limit(o, value, [](vorncom::EcuObject& e) { return e.maxReal(); }); });
}

HRESULT ComEcuObject::get_MinReal(AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return withObject([&](MetaObject& o) { return limit(o, value, [](vorncom::EcuObject& e) { return e.minReal(); }); });
}

const DispatchTable<ComEcuObject>& ComEcuObject::dispatchTable() {
    using C = ComEcuObject;
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::GetReal),         bind(2, kMethod, &C::SetReal),
        bind(3, kMethod, &C::GetRaw),          bind(4, kMethod, &C::SetRaw),
        bind(5, kMethod, &C::GetString),       bind(6, kMethod, &C::SetString),
        bind(7, kGet, &C::get_AxisCount),      bind(8, kGet, &C::get_SiteCount),
        bind(9, kMethod, &C::GetAxis),         bind(10, kMethod, &C::GetAttribute),
        bind(11, kMethod, &C::HasAttribute),   bind(12, kMethod, &C::RawFromReal),
        bind(13, kMethod, &C::RealFromRaw),    bind(14, kMethod, &C::StringFromRaw),
        bind(15, kGet, &C::get_index),         bind(16, kGet, &C::get_name),
        bind(17, kGet, &C::get_Description),   bind(18, kGet, &C::get_Units),
        bind(19, kGet, &C::get_ElementSize),   bind(20, kGet, &C::get_Address),
        bind(21, kGet, &C::get_IsBit),         bind(22, kGet, &C::get_IsReadOnly),
        bind(23, kGet, &C::get_IsSigned),      bind(24, kGet, &C::get_MaxRaw),
        bind(25, kGet, &C::get_MinRaw),        bind(26, kGet, &C::get_MaxReal),
        bind(27, kGet, &C::get_MinReal),
    };
    return table;
}

}  // namespace vorn::automation
