#pragma once
// The process-wide hold mode of the live-value displays: whether the value
// column of the channel grids (and the gauges) shows the live value, the
// lowest or the highest seen. Entering Min or Max starts the extremes
// afresh. One holder per process, made on first use. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

enum class HoldMode : int {
    Off = 0,
    Min = 1,
    Max = 2,
};

// The button texts of the hold-mode choice: "Off / Normal", "Min / Low",
// "Max / High"; empty for other values.
vorn::String holdModeButtonText(HoldMode mode);

class HoldModeHandler : public vorn::GuardedObject {
public:
    static HoldModeHandler& instance();

    HoldMode mode() const { return m_mode; }
    // Nothing when unchanged; else stores the mode, resets the extremes
    // when it is not Off, and announces it.
    void setMode(HoldMode mode);
    // Every display starts its minimum and maximum again from the next
    // value ("Reset Min/Max").
    void resetMinMax();

    vorn::Signal<HoldMode> holdModeChanged;
    vorn::Signal<> minMaxReset;

private:
    HoldModeHandler() = default;
    HoldMode m_mode = HoldMode::Off;
};
