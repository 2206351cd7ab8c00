#pragma once
// Keyboard focus for GUI tests that type. Without a window manager
// the X server's keyboard follows the pointer (PointerRoot) until a window
// takes the focus for itself; a frame that took it and is gone leaves the
// keyboard nowhere, and the next test's first window never gets it. A test
// that types puts the pointer over its window with the focus following it,
// and gives both back at the end: the focus following the pointer, the
// pointer at the centre of the screen, where the X server starts it.

#include "framework/testsupport/EventLoopSupport.h"

#include <wx/display.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorn::testing_support {

inline void keyboardFollowsPointer() {
    if (Display* display = XOpenDisplay(nullptr)) {
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XCloseDisplay(display);
    }
}

// Only when the keyboard is nowhere (a window that held the X server's focus
// closed and left it on no window): it then follows the pointer. A focus on
// a window or the root is left alone: the root's keys reach the window under
// the pointer already, and taking a window's focus away ends the edit it has
// open.
inline void keyboardToPointerIfLost() {
    if (Display* display = XOpenDisplay(nullptr)) {
        Window focus = 0;  // None
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == 0)
            XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XCloseDisplay(display);
    }
}

// The screen rectangle of the topmost top-level window under a point, as
// the X server stacks them (decorations included where a window manager
// frames it); empty when none is there. A raise is a request: a click sent
// before the server has carried it out lands on the window above.
inline wxRect topWindowRectAt(const wxPoint& point) {
    wxRect found;
    if (Display* display = XOpenDisplay(nullptr)) {
        const Window root = DefaultRootWindow(display);
        int x = 0, y = 0;
        Window child = 0;
        XWindowAttributes attributes;
        if (XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &child) && child &&
            XGetWindowAttributes(display, child, &attributes))
            found = wxRect(attributes.x, attributes.y, attributes.width, attributes.height);
        XCloseDisplay(display);
    }
    return found;
}

inline void movePointerTo(const wxPoint& point) {
    wxUIActionSimulator().MouseMove(point);
    vorn::testing_support::runLoopUntil([point] { return wxGetMousePosition() == point; });
}

struct PointerFocus {
    explicit PointerFocus(wxWindow* window) {
        keyboardFollowsPointer();
        movePointerTo(window->GetScreenRect().GetPosition() + wxPoint(5, 5));
    }
    ~PointerFocus() {
        keyboardFollowsPointer();
        const wxRect screen = wxDisplay(0u).GetGeometry();
        movePointerTo(wxPoint(screen.x + screen.width / 2, screen.y + screen.height / 2));
    }
    PointerFocus(const PointerFocus&) = delete;
    PointerFocus& operator=(const PointerFocus&) = delete;
};

}  // namespace vorn::testing_support

#include "framework/testsupport/XlibNamesUndone.h"
