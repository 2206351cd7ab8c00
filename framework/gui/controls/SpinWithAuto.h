#pragma once
// A whole-number spin control from -1 to 256 whose lowest value reads
// "Auto": a setting that is chosen automatically unless the user picks a
// number (a scope channel's axis column). It takes "Auto" or a decimal whole
// number and refuses any other text, and tells its value as an int.
#include "framework/core/Signal.h"
#include "framework/gui/controls/SpinCtrlGeneric.h"

namespace vorn::gui::wx {

class SpinWithAuto : public SpinCtrlGenericBase {
public:
    static constexpr int kAuto = -1;
    static constexpr int kMaximum = 256;

    explicit SpinWithAuto(wxWindow* parent);

    int intValue() const;
    // "Auto" for -1, else the decimal number.
    String valueToText(double value) const override;
    // "Auto" exactly, or a decimal whole number with an optional sign.
    bool textToValue(const String& text, double* out) const override;

    // wxSpinCtrlBase
    wxString GetTextValue() const override;
    int GetBase() const override { return 10; }
    bool SetBase(int base) override { return base == 10; }

    // After each change, with the new value.
    Signal<int> valueChanged;

protected:
    void announceChange() override;
};

}  // namespace vorn::gui::wx
