#pragma once
// The start-up splash: a borderless picture above every window, faded in and
// out, kept for a minimum time, that tells the application when it is gone.
// Per-pixel and window opacity need a compositor; without one (Xvfb, plain
// X servers) the picture shows opaque and the fades only take their time.
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <chrono>
#include <vector>

namespace vorn::gui::wx {

class SplashFrame : public wxFrame, public GuardedObject {
public:
    // Shown, fully transparent where the platform can, centred in area.
    SplashFrame(const wxBitmap& picture, const wxRect& area);
    ~SplashFrame() override;

    // From transparent to opaque (in) or back over 0.2 s; blocks meanwhile.
    void fade(bool in);
    // A close request: closes (true) once the minimum time has passed,
    // otherwise (false) at the tick that ends it.
    bool Destroy() override;
    // Fades out, emits closed and destroys the frame, whatever the time.
    bool close();

    // Just before the frame is destroyed.
    Signal<> closed;

    double minimumTime() const { return m_minimumTime; }
    bool closeRequested() const { return m_closeRequested; }
    bool minimumTimeElapsed() const { return m_minimumTimeElapsed; }
    // The opacity drawn last, 0 to 1.
    double opacity() const { return m_opacity; }
    const wxBitmap& picture() const { return m_picture; }

    // Each tick of the animation timer.
    void onTick();

private:
    void draw(double opacity);
    void onPaint(wxPaintEvent& event);
    double elapsedSeconds() const;

    RefCountedGuardedPtr<AnimTimer> m_timer;
    SignalConnection m_timerConnection;
    std::chrono::steady_clock::time_point m_started;
    wxBitmap m_picture;
    bool m_closeRequested = false;
    bool m_minimumTimeElapsed = false;
    bool m_closing = false;
    double m_minimumTime = 2.0;
    double m_opacity = 0;
};

// The splash picture with texts drawn onto it: draw into dc() and append the
// rectangle of every drawing to rects(); bitmap() makes those areas opaque.
// Everything else keeps the base picture's transparency, drawings outside
// the rectangles included.
class SplashBitmap {
public:
    explicit SplashBitmap(const wxBitmap& picture);
    ~SplashBitmap();

    wxMemoryDC& dc() { return m_dc; }
    std::vector<wxRect>& rects() { return m_rects; }

    // Ends the drawing; the finished picture.
    wxBitmap bitmap();

private:
    wxBitmap m_picture;
    wxMemoryDC m_dc;
    std::vector<wxRect> m_rects;
    std::vector<unsigned char> m_alpha;  // the base picture's, row by row
};

}  // namespace vorn::gui::wx
