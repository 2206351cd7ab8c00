#pragma once
// The busy indicator: a spinning arc on the fast animation clock; a full
// ring once finished.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"

#include <cstdint>

namespace vorn::gui::wx {

class AnimTimer;

class Throbber : public Panel {
public:
    explicit Throbber(wxWindow* parent);
    ~Throbber() override;

    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    void finish();
    bool isFinished() const { return m_finished; }
    void setSquareSize(int size);
    void setLargeSize() { setSquareSize(64); }
    void resetPeriods();
    bool SetForegroundColour(const wxColour& colour) override;

    // One tick of the animation clock at now (milliseconds of the system
    // clock): before the first idle event at most one redraw per 250 ms.
    void tickAt(uint32_t now);
    int redrawCount() const { return m_redraws; }
    // What the throbber shows now, drawn at its client size.
    wxBitmap picture();
    bool isTimerConnected() const { return m_connection.isConnected(); }

    // The arc's colour: the explicit foreground, else black or white (by the
    // background's luma) mixed half and half with the background.
    static wxColour strokeColour(const wxColour& background, const wxColour& foreground, bool explicitColour);
    // Where in a cycle of periodMs milliseconds the system clock stands (or
    // nowMs), in [0, 1).
    static double phase(double periodMs);
    static double phase(double periodMs, double nowMs);
    // max(1.5, 0.1 * the smaller side).
    static double lineWidth(int width, int height);

private:
    void onTick();
    void redraw();
    void draw(wxBitmap& bitmap);

    bool m_running = false;
    bool m_finished = false;
    bool m_idleSeen = false;
    bool m_explicitColour = false;
    double m_period1 = 1000;
    double m_period2 = 2200;
    uint32_t m_lastRedraw = 0;
    int m_redraws = 0;
    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_connection;
    Canvas m_canvas;
};

}  // namespace vorn::gui::wx
