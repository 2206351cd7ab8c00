#pragma once
// Scrolls a window step by step while a drag holds the pointer near or
// beyond the edge of its scrolled area, faster the farther out the pointer
// is. The steps run on the process-wide animation timer.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/gdicmn.h>

#include <chrono>
#include <functional>

class wxWindow;

namespace vorn::gui::wx {

class AutoScroller : public GuardedObject {
public:
    // (screen point, orientation wxHORIZONTAL or wxVERTICAL, direction -1 or 1)
    using StepCallback = std::function<void(const wxPoint&, int, int)>;

    AutoScroller() = default;
    ~AutoScroller() override;

    // On every pointer move of a drag (screen coordinates).
    void start(wxWindow* window, const wxPoint& screenPoint);
    void stop();
    // One animation tick: steps each axis whose interval has passed.
    void tick();

    void setStepCallback(StepCallback callback) { m_stepCallback = std::move(callback); }
    void setMargin(int margin) { m_margin = margin; }
    bool isRunning() const { return m_running; }
    // While the animation timer it steps on lives.
    bool isActive() const { return m_timer.get() != nullptr; }
    int directionX() const { return m_directionX; }
    int directionY() const { return m_directionY; }
    double intervalX() const { return m_intervalX; }
    double intervalY() const { return m_intervalY; }

private:
    using Clock = std::chrono::steady_clock;

    wxWindow* m_window = nullptr;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    bool m_running = false;
    Clock::time_point m_clockX{};
    Clock::time_point m_clockY{};
    double m_intervalX = 0.0;
    double m_intervalY = 0.0;
    int m_directionX = 0;
    int m_directionY = 0;
    wxPoint m_point{0, 0};
    StepCallback m_stepCallback;
    int m_margin = 20;
};

}  // namespace vorn::gui::wx
