#pragma once
// A control whose number another object (a spin button, a knob, a mouse drag)
// may read and drive.
#include <functional>

namespace vorn::gui::wx {

class Buddyable {
public:
    struct Range {
        double minimum = 0.0;
        double maximum = 0.0;
        double step = 0.0;
    };

    virtual ~Buddyable() = default;
    virtual double value() = 0;
    virtual void setValue(double value) = 0;
    virtual Range range() = 0;

    // When set, drags read the range from here instead of range().
    std::function<Range()> rangeFunction;

    // Free for the buddy's own use; the control never reads it.
    std::function<void()> buddyHook;
};

}  // namespace vorn::gui::wx
