#pragma once
// The knob target of a pending ECU transfer rate: the editor picks a raw
// rate for the rate channel, nothing is written to the ECU or the
// calibration. The range runs from the current rate to the fastest rate.
// For a rate channel that is an option (a divisor, where a larger raw value
// is slower), steps run the other way and never reach 0, and 0 shows as an
// empty text.
//
// GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Knob.h"

namespace vorncom {
class MetaObject;
}

class BaudRateEditorTarget : public vorn::gui::wx::EditValue {
public:
    BaudRateEditorTarget(vorncom::MetaObject* object, const vorncom::Var& currentRate);

    void setText(const vorn::String& text) override;
    void setNormalized(double position) override;
    void setValue(double real) override;
    vorn::String text() override;
    double normalized() override;
    double value() override;
    void step(int n) override;
    vorn::gui::wx::Buddyable::Range range() override;

    // The raw rate chosen (0 until set).
    const vorncom::Var& rawRate() const { return m_value; }
    double low() const { return m_low.toDouble(); }
    double high() const { return m_high.toDouble(); }

private:
    bool isOption() const;

    vorn::GuardedPtr<vorncom::MetaObject> m_object;
    vorncom::Var m_low;
    vorncom::Var m_high;
    vorncom::Var m_value;
};
