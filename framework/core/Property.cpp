#include "framework/core/Property.h"

#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/PropertyEditorHost.h"

#include <algorithm>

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

bool isPartialNumberTextFor(const Property& property, const Variant& value) {
    if (value.type() != Variant::String && value.type() != Variant::Utf8) return false;
    bool ok = false;
    switch (property.valueVariant().type()) {
    case Variant::Bool: value.toBoolWhole(&ok); return !ok;
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64:
    case Variant::UInt64:
    case Variant::Double:
    case Variant::Float: value.toDoubleWhole(&ok); return !ok;
    default: return false;
    }
}

}  // namespace vorn
