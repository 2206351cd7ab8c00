#pragma once
// Properties over a caller's smart colour or smart gradient: they edit the
// value in place, can inherit from a master property (a view's colour
// following the application's scheme), archive it and tell listeners. Their
// text is the value's reference; they are changed through their pickers and
// archives only, never from text.

#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/ValueProperty.h"

namespace vorn {

class SmartColourProperty : public TPropertyBase<const SmartColour&> {
public:
    using Base = TPropertyBase<const SmartColour&>;

    // colour is the caller's and must outlive the property; an empty help
    // text becomes the label.
    SmartColourProperty(const String& name, const String& label, SmartColour* colour,
                        const String& help = String());

    const SmartColour& ownValue() const override { return *colour; }
    // Value and sources.
    void setOwnValue(const SmartColour& value) override;
    bool isDefault() const override;
    // Follows the default source again.
    bool resetToDefault() override;
    // The master's own colour becomes the default source of the edited
    // colour, which returns to it. Throws CircularReferenceError, changing
    // nothing, when the master's colour follows the edited one.
    void setMaster(Base* master) override;

    String valueText() const override { return value().text(); }
    Variant valueVariant() const override { return Variant(valueText()); }
    // Throws InternalException: only pickers and archives change the value.
    void setValue(const String& text) override;
    void setValueVariant(const Variant& value) override;
    // The colour picker (one shared by the process while it is free).
    wxWindow* createEditor(Model* model, wxWindow* parent) override;
    // The element "value" holding the colour's archive form; without the
    // element the property inherits.
    void serialize(Archive& archive) override;

    SmartColour* colour;
};

class SmartGradientProperty : public TPropertyBase<const SmartGradient&> {
public:
    using Base = TPropertyBase<const SmartGradient&>;

    SmartGradientProperty(const String& name, const String& label, SmartGradient* gradient,
                          const String& help = String());

    const SmartGradient& ownValue() const override { return *gradient; }
    void setOwnValue(const SmartGradient& value) override;
    bool isDefault() const override;
    bool resetToDefault() override;
    void setMaster(Base* master) override;

    String valueText() const override { return value().text(); }
    Variant valueVariant() const override { return Variant(valueText()); }
    void setValue(const String& text) override;
    void setValueVariant(const Variant& value) override;
    // The gradient picker (one shared by the process while it is free).
    wxWindow* createEditor(Model* model, wxWindow* parent) override;
    void serialize(Archive& archive) override;

    SmartGradient* gradient;
};

}  // namespace vorn
