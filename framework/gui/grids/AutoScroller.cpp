/*
 * Turns the pointer's place relative to a window into a step direction and an interval for each
 * axis, then steps on timer ticks. start() recomputes both at every call but connects to the
 * shared timer only when not yet running; tick() measures each axis with its own clock; stop()
 * disconnects again and is also run on destruction. A step callback replaces the built-in
 * scrolling, which is vertical only.
 */
#include "framework/gui/grids/AutoScroller.h"

#include "framework/gui/grids/AnimTimer.h"

#include <wx/scrolwin.h>
#include <wx/window.h>

#include <cmath>

namespace vorn::gui::wx {

namespace {

// The scroll target of a scrolled window (the viewport of a grid).
wxWindow* scrollArea(wxWindow* window) {
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(window))
        if (wxWindow* target = scrolled->GetTargetWindow()) return target;
    return window;
}

// Where the edge zone ends on one axis, and how far beyond it p lies.
int zoneDirection(int origin, int length, int margin, int p, int& distance) {
    // With origin 100, length 200 and margin 20 the limits are 120 and 279, so p = 115 gives -1
    // and distance 5. An area shorter than two margins has no neutral middle: length 30 puts both
    // limits at 114.
    int low, high;
    if (length < 2 * margin) {
        low = high = int(origin + (length - 1) * 0.5);
    } else {
        low = origin + margin;
        high = origin + length - margin - 1;
    }
    if (p <= low) {
        distance = low - p;
        return -1;
    }
    if (p >= high) {
        distance = p - high;
        return 1;
    }
    distance = 0;
    return 0;
}

}  // namespace

AutoScroller::~AutoScroller() { stop(); }

void AutoScroller::start(wxWindow* window, const wxPoint& screenPoint) {
    m_window = window;
    m_point = screenPoint;
    m_directionX = m_directionY = 0;
    wxWindow* area = scrollArea(window);
    const wxSize size = area->GetClientSize();
    const wxPoint origin = area->ClientToScreen(wxPoint(0, 0));
    int d = 0, e = 0;
    m_directionY = zoneDirection(origin.y, size.y, m_margin, screenPoint.y, d);
    m_directionX = zoneDirection(origin.x, size.x, m_margin, screenPoint.x, e);
    // Seconds between steps: 0.5 at the zone's limit, about 0.087 at 5 pixels beyond it, never
    // below 0.05.
    m_intervalY = std::exp(-std::fabs(d * 0.5)) * 0.45 + 0.05;
    m_intervalX = std::exp(-std::fabs(e * 0.5)) * 0.45 + 0.05;
    if (m_running) return;

    m_running = true;
    m_timer = AnimTimer::instance();
    if (AnimTimer* timer = m_timer.get()) timer->tick.connect(this, &AutoScroller::tick);
    m_clockX = m_clockY = Clock::now();
    if (m_stepCallback) {
        // The callback may destroy this object or replace itself, so both are checked again before
        // the second call.
        GuardedPtr<AutoScroller> self(this);
        if (m_directionY != 0) m_stepCallback(m_point, wxVERTICAL, m_directionY);
        if (self.get() && m_directionX != 0 && m_stepCallback) m_stepCallback(m_point, wxHORIZONTAL, m_directionX);
    }
}

void AutoScroller::stop() {
    m_window = nullptr;
    m_directionX = m_directionY = 0;
    // Disconnecting needs the timer, so it comes before the handle is dropped.
    if (AnimTimer* timer = m_timer.get()) timer->tick.disconnect(this);
    m_timer.reset();
    m_running = false;
}

void AutoScroller::tick() {
    if (!m_window) return;
    GuardedPtr<AutoScroller> self(this);
    const Clock::time_point now = Clock::now();
    if (std::chrono::duration<double>(now - m_clockY).count() > m_intervalY) {
        m_clockY = now;
        if (!m_stepCallback) {
            if (m_directionY != 0) m_window->ScrollLines(m_directionY);
        } else if (m_directionY != 0) {
            m_stepCallback(m_point, wxVERTICAL, m_directionY);
            if (!self.get()) return;
        }
    }
    if (m_stepCallback && std::chrono::duration<double>(now - m_clockX).count() > m_intervalX) {
        m_clockX = now;
        if (m_directionX != 0) m_stepCallback(m_point, wxHORIZONTAL, m_directionX);
    }
}

}  // namespace vorn::gui::wx
