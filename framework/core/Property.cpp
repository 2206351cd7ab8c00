#include "framework/core/Property.h"

#include "framework/core/Archive.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"

#include <cmath>

namespace vorn {

namespace gui::wx {

namespace {
PropertyEditorHost* g_propertyEditorHost = nullptr;
}

void setPropertyEditorHost(PropertyEditorHost* host) { g_propertyEditorHost = host; }

PropertyEditorHost* propertyEditorHost() { return g_propertyEditorHost; }

}  // namespace gui::wx

wxWindow* createPropertyEditor(const PropertyEditorRequest& request) {
    gui::wx::PropertyEditorHost* host = gui::wx::propertyEditorHost();
    return host ? host->createEditor(request) : nullptr;
}

void reportPropertyStoreError(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const String text = own ? own->message() : String(error.what());
    gui::wx::PropertyEditorHost* host = gui::wx::propertyEditorHost();
    if (host && host->showError(text)) return;
    logging::error(text);
}

String translatePropertyText(const String& text) { return tr(text); }

// ---- Property ----------------------------------------------------------------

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

// ---- policies ------------------------------------------------------------

int RealPropertyPolicy::decimalDigits(double value) {
    if (!std::isfinite(value)) return 0;
    double fraction = std::fabs(value - std::trunc(value));
    int digits = 0;
    while (digits < 15 && std::fabs(fraction - std::round(fraction)) > 1e-7) {
        fraction *= 10.0;
        fraction -= std::trunc(fraction / 10.0) * 10.0;  // keep the number small
        ++digits;
    }
    return digits;
}

double RealPropertyPolicy::rounded(double value) const {
    if (maxDecimals < 0 || !std::isfinite(value)) return value;
    const double scale = std::pow(10.0, maxDecimals);
    return std::round(value * scale) / scale;
}

String RealPropertyPolicy::toText(double value) const {
    if (allowEmpty && std::isnan(value)) return String();
    if (minDecimals >= 0 && decimalDigits(value) < minDecimals) return formatDouble(value, 'f', minDecimals);
    if (maxDecimals < 0) return formatDouble(value, 'g', 6);
    String text = formatDouble(value, 'f', maxDecimals);
    const String point = formatDouble(0.5, 'f', 1).mid(1, 1);
    if (text.indexOf(point) >= 0) {
        while (text.EndsWith(L"0")) text.RemoveLast();
        if (text.EndsWith(point)) text.RemoveLast();
    }
    return text;
}

bool RealPropertyPolicy::parseText(const String& text, double& out) const {
    if (allowEmpty && text.isEmpty()) {
        out = std::nan("");
        return true;
    }
    bool ok = false;
    const double value = fromString<double>(text, &ok);
    if (!ok) return false;
    out = rounded(value);
    return true;
}

bool RealPropertyPolicy::fromVariant(const Variant& value, double& out) const {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) return false;
    out = rounded(v);
    return true;
}

void RealPropertyPolicy::describeEditor(PropertyEditorRequest& request) const {
    request.minimum = minimum;
    request.range = range;
    request.decimals = maxDecimals;
    request.kind = range == 0.0 ? PropertyEditorKind::Real : PropertyEditorKind::SpinKnob;
}

namespace {
// Made once per process: the language does not change while it runs.
const String& propertyYesText() {
    static const String text = tr("Yes");
    return text;
}
const String& propertyNoText() {
    static const String text = tr("No");
    return text;
}
}  // namespace

String YesNoPolicy::toText(bool value) const { return value ? propertyYesText() : propertyNoText(); }

bool YesNoPolicy::parseText(const String& text, bool& out) const {
    if (text == propertyYesText()) {
        out = true;
        return true;
    }
    if (text == propertyNoText()) {
        out = false;
        return true;
    }
    return false;
}

bool YesNoPolicy::fromVariant(const Variant& value, bool& out) const {
    bool ok = false;
    const bool b = value.toBool(&ok);
    if (ok) out = b;
    return ok;
}

void YesNoPolicy::describeEditor(PropertyEditorRequest& request) const {
    request.kind = PropertyEditorKind::YesNoCombo;
    request.choices = {{propertyNoText(), 0}, {propertyYesText(), 1}};
}

bool BoolPropertyPolicy::parseText(const String& text, bool& out) const {
    bool ok = false;
    const bool b = vorn::toBool(text, &ok);
    if (ok) out = b;
    return ok;
}

bool BoolPropertyPolicy::fromVariant(const Variant& value, bool& out) const {
    bool ok = false;
    const bool b = value.toBool(&ok);
    if (ok) out = b;
    return ok;
}

template <>
EnumTable<YesNoDefault>& EnumRegistry<YesNoDefault>::instance() {
    static EnumTable<YesNoDefault> table = [] {
        EnumTable<YesNoDefault> t;
        t.add(YesNoDefaultDefault, String(L"Default"));
        t.add(YesNoDefaultYes, String(L"Yes"));
        t.add(YesNoDefaultNo, String(L"No"));
        t.setDefault(YesNoDefaultDefault);
        return t;
    }();
    return table;
}

}  // namespace vorn
