#include "app/gui/automation/ComEcuObject.h"

#include "app/gui/automation/AutomationCall.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace vorn::automation {

using namespace com;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const String& text) {
    std::string t = text.utf8_string();
    std::size_t first = 0, last = t.size();
    while (first < last && isSpace(t[first])) ++first;
    while (last > first && isSpace(t[last - 1])) --last;
    return t.substr(first, last - first);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A text that begins as a number does (a digit, a sign or a point): one
// that is not wholly a number is then a number with something after it.
bool startsAsNumber(const String& text) {
    const std::string t = trimmed(text);
    return !t.empty() && (isDigit(t[0]) || t[0] == '+' || t[0] == '-' || t[0] == '.');
}

String quoted(const String& text) { return String("\"") + text + String("\""); }

// One index as the client gave it: its value when it is a whole number, and
// how to show it in a reason.
struct GivenIndex {
    bool whole = false;
    double value = 0;
    String shown;
};

GivenIndex givenIndex(const Variant& v) {
    GivenIndex out;
    switch (v.type()) {
    case Variant::Null:
    case Variant::Empty: out.shown = String("an empty value"); return out;
    case Variant::Bool:
        out.whole = true;
        out.value = v.toBool() ? 1 : 0;
        out.shown = v.toBool() ? String("true") : String("false");
        return out;
    case Variant::Int32:
    case Variant::Int64:
        out.whole = true;
        out.value = double(v.toInt64());
        out.shown = String::Format("%lld", static_cast<long long>(v.toInt64()));
        return out;
    case Variant::UInt32:
    case Variant::UInt64:
        out.whole = true;
        out.value = double(v.toUInt64());
        out.shown = String::Format("%llu", static_cast<unsigned long long>(v.toUInt64()));
        return out;
    case Variant::Double:
    case Variant::Float: {
        const double d = v.toDouble();
        out.whole = std::isfinite(d) && std::trunc(d) == d;
        out.value = d;
        out.shown = std::isfinite(d) ? String::FromUTF8(Variant(d).toJson().utf8_string().c_str()) : String("NaN");
        if (std::isinf(d)) out.shown = d > 0 ? String("Infinity") : String("-Infinity");
        return out;
    }
    case Variant::String:
    case Variant::Utf8: {
        const String text = v.toString();
        out.shown = quoted(text);
        double d = 0;
        out.whole = numberText(text, d) && std::trunc(d) == d;
        out.value = d;
        return out;
    }
    default: out.shown = String("a value that is no number"); return out;
    }
}

// An index given as an automation value: integers with their own sign (the
// value reader gives a 32-bit one unsigned, so -1 would pass as 2^32 - 1).
GivenIndex givenIndex(const AutomationValue& value) {
    switch (value.type()) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT:
    case VT_I8: {
        const int64_t i = value.integerValue();
        GivenIndex out;
        out.whole = true;
        out.value = double(i);
        out.shown = String::Format("%lld", static_cast<long long>(i));
        return out;
    }
    default: return givenIndex(readVariant(value));
    }
}

// The indices an "axes" argument gives, in order, without judging them;
// false when the argument is no form of a site (then why says so). A site
// left out, empty or null gives none.
bool givenIndices(const AutomationValue* axes, std::vector<GivenIndex>& out, String& why) {
    out.clear();
    if (!axes) return true;
    const VarType type = axes->type();
    if (axes->isArray()) {
        // Scripting languages pass arrays of VARIANT; one index per element
        // of the first dimension, counted from 0 whatever its lower bound.
        if (axes->dimensionCount() != 1) {
            why = String::Format("a table of %u dimensions is no site", unsigned(axes->dimensionCount()));
            return false;
        }
        for (const AutomationValue& element : axes->elements()) {
            if (element.isArray()) {
                why = String("an index that is itself a list is no index");
                return false;
            }
            out.push_back(givenIndex(element));
        }
        return true;
    }
    if (type == VT_EMPTY || type == VT_NULL) return true;
    // An optional argument left out.
    if (type == VT_ERROR && axes->integerValue() == int64_t(int32_t(hresult::DISP_E_PARAMNOTFOUND))) return true;
    if (type == VT_DISPATCH) {
        IDispatch* object = axes->objectValue();
        const Variant x = readOption(object, String("x"));
        const Variant y = readOption(object, String("y"));
        const Variant z = readOption(object, String("z"));
        const int count = z.type() != Variant::Null ? 3 : y.type() != Variant::Null ? 2 : x.type() != Variant::Null ? 1 : 0;
        const Variant* parts[] = {&x, &y, &z};
        for (int i = 0; i < count; ++i) out.push_back(givenIndex(*parts[i]));
        return true;
    }
    const Variant one = readVariant(*axes);
    if (type == VT_BSTR || type == VT_BOOL || type == VT_R4 || type == VT_R8 || one.type() == Variant::Int32 ||
        one.type() == Variant::Int64 || one.type() == Variant::UInt32 || one.type() == Variant::UInt64) {
        out.push_back(givenIndex(*axes));
        return true;
    }
    why = String("the value given is no site");
    return false;
}

String indexCount(std::size_t n) {
    return n == 1 ? String("1 index") : String::Format("%u indices", unsigned(n));
}

// What a site of the object is: "one whole number per axis: RPM 0 to 15,
// Load 0 to 11".
String siteNeeds(const MetaObject& object) {
    const int axes = object.axisCount();
    String text = axes == 1 ? String("one whole number for its axis: ")
                            : String::Format("%d whole numbers, one per axis: ", axes);
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = object.axis(i);
        const int sites = axis ? axis->siteCount() : 0;
        if (i) text += String(", ");
        text += (axis ? axis->name() : String::Format("axis %d", i)) +
                (sites > 0 ? String::Format(" 0 to %d", sites - 1) : String(" (no sites)"));
    }
    return text;
}

// A value to write as a number: numbers as they are, a text only when all of
// it is one; the empty Var otherwise (NaN included).
Var numberOf(const AutomationValue& value) {
    const Variant variant = readVariant(value);
    if (variant.type() == Variant::String) {
        double number = 0;
        return numberText(variant.toString(), number) ? Var(number) : Var();
    }
    const Var out = Var::fromVariant(variant);
    return out.isNaN() ? Var() : out;
}

String valueShown(const AutomationValue& value) {
    const Variant variant = readVariant(value);
    if (variant.type() == Variant::String) return quoted(variant.toString());
    if (variant.type() == Variant::Null || variant.type() == Variant::Empty) return String("An empty value");
    return String("The value");
}

// A number as a refusal quotes it.
String numberShown(const Var& number) { return String("The value ") + number.toString(); }

Var varOf(const AutomationValue& value) { return Var::fromVariant(readVariant(value)); }
AutomationValue valueOf(const Var& value) { return writeVariant(value.toVariant()); }

}  // namespace

bool numberText(const String& text, double& value) {
    const std::string t = trimmed(text);
    std::string_view s(t);
    if (s.empty()) return false;
    int base = 10;
    if (s.size() >= 2 && (s[0] == 'b' || s[0] == 'B') && (s[1] == '0' || s[1] == '1')) {
        base = 2;
        s.remove_prefix(1);
    } else if (s.size() >= 3 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B') && (s[2] == '0' || s[2] == '1')) {
        base = 2;
        s.remove_prefix(2);
    } else if (s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.back() == 'h') {
        base = 16;
        s.remove_suffix(1);
    }
    if (base != 10) {
        uint64_t whole = 0;
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), whole, base);
        if (s.empty() || error != std::errc() || end != s.data() + s.size()) return false;
        value = double(whole);
        return true;
    }
    const bool plus = s[0] == '+';
    if (plus) s.remove_prefix(1);
    // Digits first (after a minus at most): "inf" and "nan" are no numbers here.
    const std::string_view digits = !plus && !s.empty() && s[0] == '-' ? s.substr(1) : s;
    if (digits.empty() || !(isDigit(digits[0]) || (digits[0] == '.' && digits.size() > 1 && isDigit(digits[1]))))
        return false;
    double number = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number, std::chars_format::general);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(number)) return false;
    value = number;
    return true;
}

bool siteFor(const MetaObject& object, const AutomationValue* axes, SiteIndex& site, String& why, bool absentAllowed) {
    site.clear();
    std::vector<GivenIndex> given;
    String form;
    const int axisCount = object.axisCount();
    const auto refuse = [&](const String& what) {
        why = what + String("; a site of ") + quoted(object.name()) + String(" is ") +
              (axisCount > 0 ? siteNeeds(object) : String("empty"));
        return false;
    };
    if (!givenIndices(axes, given, form)) return refuse(form);
    if (axisCount <= 0) {
        // The object's one cell: whole numbers given anyway are the object's
        // to judge, as they always were.
        if (given.size() > std::size_t(SiteIndex::kMaxAxes)) return refuse(String("the site has ") + indexCount(given.size()));
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (!given[i].whole || given[i].value < 0 || given[i].value > double(UINT32_MAX))
                return refuse(String::Format("index %u of the site, ", unsigned(i)) + given[i].shown +
                              String(", is not a whole number"));
            site.push(uint32_t(given[i].value));
        }
        return true;
    }
    if (given.empty() && absentAllowed) return true;
    if (given.empty()) return refuse(String("no site was given"));
    if (given.size() != std::size_t(axisCount))
        return refuse(String("the site has ") + indexCount(given.size()));
    for (int i = 0; i < axisCount; ++i) {
        const GivenIndex& index = given[std::size_t(i)];
        if (!index.whole)
            return refuse(String::Format("index %d of the site, ", i) + index.shown + String(", is not a whole number"));
        const MetaObject* axis = object.axis(i);
        const int sites = axis ? axis->siteCount() : 0;
        if (index.value < 0 || index.value >= double(sites))
            return refuse(String::Format("index %d of the site, ", i) + index.shown + String(", is outside ") +
                          (axis ? axis->name() : String::Format("axis %d", i)) +
                          (sites > 0 ? String::Format("'s 0 to %d", sites - 1) : String(", which has no sites")));
    }
    for (int i = 0; i < axisCount; ++i) site.push(uint32_t(given[std::size_t(i)].value));
    // The site would otherwise be cut to the three indices a site holds.
    if (site.count() != axisCount) {
        site.clear();
        return refuse(String::Format("%d axes are more than a site holds", axisCount));
    }
    return true;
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

template <class F>
HRESULT ComEcuObject::atSite(const char* member, const AutomationValue* axes, bool absentAllowed, F&& body) {
    return withObject([&](MetaObject& object) -> HRESULT {
        SiteIndex site;
        String why;
        // A site that names no cell of the object reads and writes nothing:
        // read as far as it goes, it would address another cell.
        if (!siteFor(object, axes, site, why, absentAllowed))
            return refuse(member, object, why, hresult::E_INVALIDARG);
        return body(object, site);
    });
}

HRESULT ComEcuObject::refuse(const char* member, const MetaObject& object, const String& why, HRESULT hr) {
    setLastError(String(member) + String(" of \"") + object.name() + String("\": ") + why + String("."));
    return hr;
}

HRESULT ComEcuObject::GetReal(const AutomationValue* axes, AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return atSite("GetReal", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        *value = valueOf(object.getReal(site));
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::SetReal(const AutomationValue& value, const AutomationValue* axes) {
    return atSite("SetReal", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        const Var number = numberOf(value);
        if (number.isUndefined())
            return refuse("SetReal", object, valueShown(value) + String(" is not a number"), hresult::E_INVALIDARG);
        if (!object.setReal(number, site, MetaObject::kSetterMode, nullptr))
            return refuse("SetReal", object, numberShown(number) + String(" was not written"), hresult::E_FAIL);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetRaw(const AutomationValue* axes, AutomationValue* value) {
    if (!value) return hresult::E_INVALIDARG;
    return atSite("GetRaw", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        *value = valueOf(object.getRaw(site, nullptr, nullptr));
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::SetRaw(const AutomationValue& value, const AutomationValue* axes) {
    return atSite("SetRaw", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        const Var number = numberOf(value);
        if (number.isUndefined())
            return refuse("SetRaw", object, valueShown(value) + String(" is not a number"), hresult::E_INVALIDARG);
        if (!object.setRaw(number, site, MetaObject::kSetterMode, nullptr))
            return refuse("SetRaw", object, numberShown(number) + String(" was not written"), hresult::E_FAIL);
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::GetString(const AutomationValue* axes, String* value) {
    if (!value) return hresult::E_INVALIDARG;
    return atSite("GetString", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        String text;
        object.getText(text, site, nullptr, nullptr);
        *value = text;
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::SetString(const AutomationValue& value, const AutomationValue* axes) {
    return atSite("SetString", axes, false, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        const String text = readVariant(value).toString();
        // A text object takes any text, and named values are the object's
        // to look up; any other text that begins as a number must be one
        // all through, or its first digits would be written.
        const bool textObject = dynamic_cast<const vorncom::EcuString*>(&object) != nullptr;
        double number = 0;
        if (!textObject && !object.enumeration() && startsAsNumber(text) && !numberText(text, number))
            return refuse("SetString", object, quoted(text) + String(" is not a number"), hresult::E_INVALIDARG);
        if (!textObject) {
            bool readable = false;
            object.textToRaw(text, site, &readable, nullptr);
            if (!readable)
                return refuse("SetString", object, quoted(text) + String(" is not a value of ") + quoted(object.name()),
                              hresult::E_INVALIDARG);
        }
        if (!object.setText(text, site, MetaObject::kSetterMode, nullptr))
            return refuse("SetString", object, quoted(text) + String(" was not written"), hresult::E_FAIL);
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

// A conversion reads no cell: a site may be left out, and one that is
// given must be one of the object's.
HRESULT ComEcuObject::RawFromReal(const AutomationValue& real, const AutomationValue* axes, AutomationValue* raw) {
    if (!raw) return hresult::E_INVALIDARG;
    return atSite("RawFromReal", axes, true, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        *raw = valueOf(object.realToRaw(varOf(real), site, nullptr));
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::RealFromRaw(const AutomationValue& raw, const AutomationValue* axes, AutomationValue* real) {
    if (!real) return hresult::E_INVALIDARG;
    return atSite("RealFromRaw", axes, true, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        *real = valueOf(object.rawToReal(varOf(raw), site, nullptr));
        return hresult::S_OK;
    });
}

HRESULT ComEcuObject::StringFromRaw(const AutomationValue& raw, const AutomationValue* axes, String* result) {
    if (!result) return hresult::E_INVALIDARG;
    return atSite("StringFromRaw", axes, true, [&](MetaObject& object, const SiteIndex& site) -> HRESULT {
        String text;
        object.rawToText(text, varOf(raw), site, -1, nullptr);
        *result = text;
        return hresult::S_OK;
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
