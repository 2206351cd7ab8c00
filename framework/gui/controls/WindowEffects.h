#pragma once
// Window effects drawn by the program itself: the soft drop shadow of
// notification windows (a blurred tile stretched around the window in nine
// patches) and the fade and expiry steps of the splash window.
#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <array>
#include <functional>

class wxDC;
class wxTopLevelWindow;

namespace vorn::gui::wx {

class FrameShadow {
public:
    struct Patch {
        wxRect source;
        wxRect destination;
    };

    int radius = 0;
    double opacity = 1.0;
    wxBitmap bitmap;

    void setRadius(int r);
    void invalidate();
    // A 4r x 4r tile: an opaque black 2r square in the middle, stack-blurred
    // with radius r (at most 254).
    void render();
    // Stretches the tile around rect: corners at their size, edges and the
    // centre stretched; patches without extent are skipped.
    void draw(wxDC& dc, const wxRect& rect);
    // Renders first when needed.
    void paint(wxDC& dc, const wxRect& rect);

    // The ten patch slots for a rectangle (the tenth stays empty) and a tile
    // of width tileSize.
    static std::array<Patch, 10> patches(const wxRect& rect, int radius, int tileSize);
};

// The fade of the splash window: alpha from 0 to 1 (in) or 1 to 0 (out) over
// 0.2 s in 10 ms steps, ending at exactly 1 or 0. The clock and the sleep are
// given so that the window's frame runs it for real and tests run it at once.
void runSplashFade(bool in, const std::function<void(double alpha)>& setAlpha,
                   const std::function<double()>& elapsedSeconds, const std::function<void()>& sleepStep);
// Applies a fade step to a window where the platform supports transparency.
void setWindowAlpha(wxTopLevelWindow* window, double alpha);

// When the splash may go: its display time is over and it has been asked to.
class SplashExpiry {
public:
    explicit SplashExpiry(double displaySeconds) : m_displaySeconds(displaySeconds) {}
    // A tick of the animation timer; true when the splash is to close with a
    // fade-out now. After expiry, ticks are no longer wanted (wantsTicks).
    bool onTick(double elapsedSeconds);
    // A request to go; true when the splash closes at once.
    bool requestClose();
    bool expired() const { return m_expired; }
    bool closeAllowed() const { return m_closeAllowed; }
    bool wantsTicks() const { return !m_expired; }

private:
    double m_displaySeconds;
    bool m_expired = false;
    bool m_closeAllowed = false;
};

}  // namespace vorn::gui::wx
