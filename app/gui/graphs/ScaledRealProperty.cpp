/*
 * Converts between a value in its own units and a knob position, with value = position * scale +
 * offset. Subclasses supply the offset, the scale and the storage, and edits by text, variant or
 * knob end in setScaledValue. The edit control reaches its property through a guarded pointer, so
 * it reads as empty or zero and ignores input once the property is gone.
 */
#include "app/gui/graphs/ScaledRealProperty.h"

#include "app/gui/graphs/MapGraphWin.h"
#include "framework/gui/controls/NumberValidators.h"

#include <cmath>

using vorn::String;

ScaledRealProperty::ScaledRealProperty(const String& name, const String& label, const String& help,
                                       double defaultValue)
    : vorn::TPropertyBase<double>(name, label, help),
      vorn::RealPropertyPolicy(defaultValue, vorn::PropertyPolicy::SaveIfChanged) {
    editorStyle = vorn::kPropertyEditorBorderNone;
}

// With offset 10 and scale 20, a value of 15 gives 0.25, and setNormalised(0.25) gives 15 again. A
// zero scale returns 0 rather than dividing by it.
double ScaledRealProperty::normalised() const {
    const double s = scale();
    return s == 0.0 ? 0.0 : (scaledValue() - offset()) / s;
}

void ScaledRealProperty::setNormalised(double x) { setScaledValue(x * scale() + offset()); }

String ScaledRealProperty::valueText() const {
    // Adding 0.5 before floor rounds to the nearest millionth: 0.12345678 becomes 0.123457. Only
    // the text is rounded, not the stored value.
    const double rounded = std::floor(scaledValue() * 1000000.0 + 0.5) / 1000000.0;
    return vorn::RealPropertyPolicy::toText(rounded);
}

void ScaledRealProperty::setValue(const String& text) {
    double parsed = 0.0;
    // Infinity and NaN can pass as numbers, so they are refused separately and the old value
    // stays.
    if (parseText(text, parsed) && std::isfinite(parsed)) setScaledValue(parsed);
}

void ScaledRealProperty::setValueVariant(const vorn::Variant& value) {
    double converted = 0.0;
    if (fromVariant(value, converted) && std::isfinite(converted)) setScaledValue(converted);
}

// The base class wants a reference, so the computed value is kept in m_shown. The next call
// overwrites it.
const double& ScaledRealProperty::ownValue() const {
    m_shown = scaledValue();
    return m_shown;
}

wxWindow* ScaledRealProperty::createEditor(vorn::Model*, wxWindow* parent) {
    auto* edit = new vorn::gui::wx::SpinKnobEdit(parent, editorStyle);
    edit->setOffset(offset());
    // A zero scale is not passed on; the edit then keeps the scale it was built with.
    if (scale() != 0.0) edit->setScale(scale());
    edit->setEditValue(vorn::gui::wx::EditValuePtr(new ScaledRealEditValue(this)));
    edit->setValidator(vorn::gui::wx::ValidatorPtr(new vorn::gui::wx::DoubleValidator()));
    edit->setText(valueText());
    return edit;
}

// ---- a parameter of a graph ----

MapParameterProperty::MapParameterProperty(MapGraphWin* view, int index)
    : ScaledRealProperty(view->parameter(index).key, view->parameter(index).label,
                         view->parameter(index).description, view->parameter(index).defaultValue),
      m_index(index), m_view(view), m_alive(static_cast<vorn::GuardedObject*>(view)) {}

// Once the view is gone the fallbacks are offset 0, scale 1 and value 0, and m_view is not
// touched.
double MapParameterProperty::offset() const { return m_alive ? m_view->parameter(m_index).offset : 0.0; }
double MapParameterProperty::scale() const { return m_alive ? m_view->parameter(m_index).scale : 1.0; }
double MapParameterProperty::scaledValue() const { return m_alive ? m_view->parameter(m_index).value : 0.0; }

void MapParameterProperty::setScaledValue(double value) {
    // Listeners are notified only when the view's setParameter returns true.
    if (m_alive && m_view->setParameter(m_index, value)) notifyChanged();
}

// ---- the knob's target ----

void ScaledRealEditValue::setText(const String& text) {
    if (ScaledRealProperty* p = scaled()) p->setValue(text);
}
void ScaledRealEditValue::setNormalized(double position) {
    if (ScaledRealProperty* p = scaled()) p->setNormalised(position);
}
void ScaledRealEditValue::setValue(double value) {
    if (ScaledRealProperty* p = scaled()) p->setScaledValue(value);
}
String ScaledRealEditValue::text() {
    ScaledRealProperty* p = scaled();
    return p ? p->valueText() : String();
}
double ScaledRealEditValue::normalized() {
    ScaledRealProperty* p = scaled();
    return p ? p->normalised() : 0.0;
}
double ScaledRealEditValue::value() {
    ScaledRealProperty* p = scaled();
    return p ? p->scaledValue() : 0.0;
}
// With scale 20, one step moves the value by 2 units and n = -3 by -6.
void ScaledRealEditValue::step(int n) {
    if (ScaledRealProperty* p = scaled()) p->setNormalised(p->normalised() + n * 0.1);
}
