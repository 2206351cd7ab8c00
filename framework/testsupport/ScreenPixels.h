#pragma once
// Pixels as the X server shows them, for GUI tests that check what was
// really painted. The toolkit's own screen device context cannot read the
// screen back under GTK 3, so this asks the server directly. Test programs
// only; they run under their own Xvfb with no compositor, where the root
// window's image is the screen. Also whether a window manager runs there.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <memory>

namespace vorn::testing_support {

class ScreenPixels {
public:
    // The screen's pixels under the rectangle, in screen coordinates.
    explicit ScreenPixels(const wxRect& screen) : m_rect(screen) {
        // What the program drew may still wait in its own connection to the
        // server, unsent or unhandled: the read comes after all of it.
        const wxDisplayInfo program = wxGetDisplayInfo();
        if (program.type == wxDisplayX11 && program.dpy) XSync(static_cast<Display*>(program.dpy), 0);  // keep the events
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        // Only the part on the screen can be read: a window manager may place
        // a window partly off it, and XGetImage refuses any area outside.
        const Screen* root = DefaultScreenOfDisplay(m_display);
        m_shown = m_rect.Intersect(wxRect(0, 0, WidthOfScreen(root), HeightOfScreen(root)));
        if (m_shown.IsEmpty()) return;
        m_image = XGetImage(m_display, DefaultRootWindow(m_display), m_shown.x, m_shown.y, unsigned(m_shown.width),
                            unsigned(m_shown.height), AllPlanes, ZPixmap);
    }
    // The pixels a window covers on the screen.
    explicit ScreenPixels(const wxWindow* window) : ScreenPixels(window->GetScreenRect()) {}
    ~ScreenPixels() {
        if (m_image) XDestroyImage(m_image);
        if (m_display) XCloseDisplay(m_display);
    }
    ScreenPixels(const ScreenPixels&) = delete;
    ScreenPixels& operator=(const ScreenPixels&) = delete;

    bool ok() const { return m_image != nullptr; }
    // The colour at x, y relative to the rectangle; invalid outside it or
    // where the rectangle lies off the screen.
    wxColour at(int x, int y) const {
        const int sx = m_rect.x + x - m_shown.x, sy = m_rect.y + y - m_shown.y;
        if (!m_image || x < 0 || y < 0 || x >= m_rect.width || y >= m_rect.height || sx < 0 || sy < 0 ||
            sx >= m_shown.width || sy >= m_shown.height)
            return wxColour();
        const unsigned long p = XGetPixel(m_image, sx, sy);
        return wxColour(channel(p, m_image->red_mask), channel(p, m_image->green_mask),
                        channel(p, m_image->blue_mask));
    }
    wxColour centre() const { return at(m_rect.width / 2, m_rect.height / 2); }
    // The whole rectangle as a picture (for the screenshots tests keep);
    // what lies off the screen is black.
    wxImage image() const {
        wxImage picture(m_rect.width, m_rect.height);
        for (int y = 0; y < m_rect.height; ++y)
            for (int x = 0; x < m_rect.width; ++x) {
                const wxColour c = at(x, y);
                if (c.IsOk()) picture.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
            }
        return picture;
    }

private:
    static unsigned char channel(unsigned long pixel, unsigned long mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long bits = mask >> shift;
        const unsigned long value = (pixel & mask) >> shift;
        return static_cast<unsigned char>(bits == 0xFF ? value : value * 255 / bits);
    }

    wxRect m_rect;
    wxRect m_shown;  // the part of m_rect on the screen
    Display* m_display = nullptr;
    XImage* m_image = nullptr;
};

// Whether a window manager has announced itself on the screen's root
// window (the GUI test launcher starts one when asked).
inline bool windowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // Xlib's None, False and Success are all 0; spelt out because a header
    // included before this one may have removed those macros.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", 0);
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, 0, AnyPropertyType, &type,
                                          &format, &count, &after, &data) == 0 &&
                       count > 0;
    if (data) XFree(data);
    XCloseDisplay(display);
    return found;
}

}  // namespace vorn::testing_support

#include "framework/testsupport/XlibNamesUndone.h"
