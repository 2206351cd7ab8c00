#include "framework/core/Property.h"

#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/PropertyEditorHost.h"

#include <algorithm>
#include <limits>

namespace vorn {

Property::~Property() = default;

void Property::destroyEditor(Model*, wxWindow* editor) {
    if (!editor) return;
    if (gui::wx::PropertyEditorHost* host = gui::wx::propertyEditorHost()) host->destroyLater(editor);
}

RCPtr<Property> Property::createMulti(Property* const*, int) { return RCPtr<Property>(); }

void Property::setVisible(bool visible) {
    m_visible = visible;
    notifyListeners();
}

bool Property::updateEnabled() {
    if (!enabledPredicate) return false;
    const bool enabled = enabledPredicate();
    if (enabled == isEnabled()) return false;
    setEnabled(enabled);
    return true;
}

void Property::notifyListeners() {
    GuardedPtr<Property> alive(this);
    const bool outer = !m_notifying;
    m_notifying = true;
    // By position: listeners appended meanwhile are reached too.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        PropertyListener* listener = m_listeners[i];
        if (!listener) continue;
        listener->propertyChanged(this);
        // A listener may have released the last reference to this property.
        if (!alive) return;
    }
    m_notifying = !outer;
    if (outer) m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
}

void Property::addListener(PropertyListener* listener) {
    if (!listener || hasListener(listener)) return;
    m_listeners.push_back(listener);
}

void Property::removeListener(PropertyListener* listener) {
    if (m_notifying) {
        std::replace(m_listeners.begin(), m_listeners.end(), listener, static_cast<PropertyListener*>(nullptr));
        return;
    }
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool Property::hasListener(const PropertyListener* listener) const {
    return listener && std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

void serializePropertyValue(Archive& archive, Property& property, bool* present) {
    if (archive.isLoading()) {
        String text;
        const bool found = archiveStringAttribute(archive, L"value", text);
        if (present) *present = found;
        // A document's number reads by its start, as every number of the
        // archive does, and the archive's file is named in the note.
        const NumberTextSource numbers(archive.name(), archive.numbersNoted());
        const PropertyDocumentReading byPrefix;
        property.setValue(text);
        return;
    }
    String text = property.valueText();
    archiveStringAttribute(archive, L"value", text);
    if (present) *present = true;
}

void Property::serialize(Archive& archive) {
    bool present = false;
    GuardedPtr<Property> alive(this);
    serializePropertyValue(archive, *this, &present);
    if (archive.isLoading() && alive) setInherited(!present);
}

namespace {

template <class T>
bool givenInteger(const Property& property, const Variant& given, Variant& value, String& reason) {
    T lowest = std::numeric_limits<T>::min(), highest = std::numeric_limits<T>::max();
    Variant low, high;
    if (property.givenRange(low, high)) {
        low.toExactInteger(lowest);
        high.toExactInteger(highest);
    }
    T v{};
    if (!givenWholeNumber(given, v, reason, lowest, highest)) return false;
    value = Variant(v);
    return true;
}

}  // namespace

bool givenValueFor(const Property& property, const Variant& given, Variant& value, String& reason) {
    value = given;
    if (given.type() == Variant::Null || given.type() == Variant::Empty) return true;
    const bool text = given.type() == Variant::String || given.type() == Variant::Utf8;
    bool ok = true;
    switch (property.valueVariant().type()) {
    case Variant::Bool:
        if (text) value = Variant(given.toBoolWhole(&ok));
        break;
    case Variant::Int32: return givenInteger<int32_t>(property, given, value, reason);
    case Variant::UInt32: return givenInteger<uint32_t>(property, given, value, reason);
    case Variant::Int64: return givenInteger<int64_t>(property, given, value, reason);
    case Variant::UInt64: return givenInteger<uint64_t>(property, given, value, reason);
    case Variant::Double:
    case Variant::Float:
        if (given.type() == Variant::Bool) {
            reason = String(L"type mismatch: %1 is a truth value, not a number").arg(given.toBool() ? L"true" : L"false");
            return false;
        }
        if (text) value = Variant(given.toDoubleWhole(&ok));
        break;
    default: break;
    }
    if (!ok) reason = String(L"\"%1\" is not a number").arg(given.toString());
    return ok;
}

template <class T>
bool givenWholeNumber(const Variant& given, T& out, String& reason, T lowest, T highest) {
    const auto range = [&]() -> String {
        return String(L"a whole number from %1 to %2").arg(Variant(lowest).toString()).arg(Variant(highest).toString());
    };
    // A truth value is no number, whatever the variant reads it as.
    if (given.type() == Variant::Bool) {
        reason = String(L"type mismatch: %1 is a truth value, not %2").arg(given.toBool() ? L"true" : L"false").arg(range());
        return false;
    }
    T v{};
    if (given.toExactInteger(v) && v >= lowest && v <= highest) {
        out = v;
        return true;
    }
    bool number = false;
    given.toDoubleWhole(&number);
    const bool text = given.type() == Variant::String || given.type() == Variant::Utf8;
    const bool numeric = given.type() == Variant::Double || given.type() == Variant::Float ||
                         given.type() == Variant::Int32 || given.type() == Variant::UInt32 ||
                         given.type() == Variant::Int64 || given.type() == Variant::UInt64;
    if ((text && number) || numeric)
        reason = String(L"\"%1\" is not %2").arg(given.toString()).arg(range());
    else
        reason = String(L"\"%1\" is not a number").arg(given.toString());
    return false;
}

template bool givenWholeNumber<int32_t>(const Variant&, int32_t&, String&, int32_t, int32_t);
template bool givenWholeNumber<uint32_t>(const Variant&, uint32_t&, String&, uint32_t, uint32_t);
template bool givenWholeNumber<int64_t>(const Variant&, int64_t&, String&, int64_t, int64_t);
template bool givenWholeNumber<uint64_t>(const Variant&, uint64_t&, String&, uint64_t, uint64_t);

}  // namespace vorn
