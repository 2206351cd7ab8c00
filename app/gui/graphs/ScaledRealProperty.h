#pragma once
// A real-number property edited on a normalised scale: the knob works on
// (value - offset) / scale while the stored value stays in its own units.
// MapParameterProperty binds one to a lighting or material parameter of a
// 3D map graph; ScaledRealEditValue connects the spin-and-knob edit to it.
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/ValueProperty.h"
#include "framework/gui/controls/Knob.h"

class MapGraphWin;

class ScaledRealProperty : public vorn::TPropertyBase<double>, public vorn::RealPropertyPolicy {
public:
    ScaledRealProperty(const vorn::String& name, const vorn::String& label, const vorn::String& help,
                       double defaultValue);

    virtual double offset() const = 0;
    virtual double scale() const = 0;
    virtual double scaledValue() const = 0;
    // Sets the value in its own units.
    virtual void setScaledValue(double value) = 0;
    double normalised() const;
    void setNormalised(double x);

    // ---- property ----
    // Rounded to six decimal places.
    vorn::String valueText() const override;
    // Ignored unless the text is a number.
    void setValue(const vorn::String& text) override;
    vorn::Variant valueVariant() const override { return vorn::Variant(scaledValue()); }
    void setValueVariant(const vorn::Variant& value) override;
    wxWindow* createEditor(vorn::Model* model, wxWindow* parent) override;
    bool isDefault() const override { return scaledValue() == defaultValue; }
    const double& ownValue() const override;
    void setOwnValue(const double& value) override { setScaledValue(value); }

private:
    mutable double m_shown = 0.0;
};

class MapParameterProperty : public ScaledRealProperty {
public:
    MapParameterProperty(MapGraphWin* view, int index);

    double offset() const override;
    double scale() const override;
    double scaledValue() const override;
    void setScaledValue(double value) override;
    int index() const { return m_index; }

private:
    int m_index;
    MapGraphWin* m_view;
    vorn::GuardedPtr<vorn::GuardedObject> m_alive;
};

class ScaledRealEditValue : public vorn::gui::wx::EditValue {
public:
    explicit ScaledRealEditValue(ScaledRealProperty* property) : m_property(property) {}
    void setText(const vorn::String& text) override;
    void setNormalized(double position) override;
    void setValue(double value) override;
    vorn::String text() override;
    double normalized() override;
    double value() override;
    // n tenths of the normalised scale.
    void step(int n) override;
    vorn::gui::wx::Buddyable::Range range() override { return {0.0, 0.0, 0.1}; }

private:
    vorn::GuardedPtr<vorn::Property> m_property;
    ScaledRealProperty* scaled() const { return static_cast<ScaledRealProperty*>(m_property.get()); }
};
