#pragma once
// The unsigned whole-number value behind a knob edit (the smoothing tool's
// and the map-slice controls' knobs): text, value and knob position of a
// number between a minimum and a maximum. Text and position are taken as
// they come (a text above the maximum stands); only steps are clamped.
// GUI thread only.

#include "framework/gui/controls/Knob.h"

#include <cstdint>

class UIntEditValue : public vorn::gui::wx::EditValue {
public:
    UIntEditValue(uint32_t minimum, uint32_t maximum);

    // A decimal int; a text that is not one changes nothing.
    void setText(const vorn::String& text) override;
    // The knob position (0 .. 1); value = range x position + minimum,
    // truncated.
    void setNormalized(double fraction) override;
    void setValue(double value) override;
    vorn::String text() override;
    double normalized() override { return m_fraction; }
    double value() override { return double(m_value); }
    // By n, kept between the minimum and the maximum.
    void step(int n) override;
    vorn::gui::wx::Buddyable::Range range() override;

private:
    void recomputeFraction();

    uint32_t m_minimum;
    uint32_t m_range;
    uint32_t m_value = 0;
    double m_fraction = 0.0;
    int32_t m_lower;
    int32_t m_upper;
};
