#pragma once
// Points on the screen for tests that click there. A window's point on the
// screen is only the one a click finds once its top-level window is where
// it stays: the toolkit reports a shown window as shown at once, but the X
// server maps it later, a window manager then takes it into its frame,
// places it and tells the toolkit of its decorations, and the toolkit sizes
// the window again for them and lays its children out anew. A point taken
// before then lands beside what it was taken from. Every test that clicks
// at a point of a window takes the point here: `screenPoint` waits until
// the window is placed for good (and `screenPointNow`, for code that must
// not wait, such as a timer, answers only then).
// Test programs that link GTK and GoogleTest only.

#include "framework/core/Signal.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>

namespace vorn::testing_support {

namespace screen_points_detail {

// The X server's rectangles of a top-level window: its own (the client
// area the toolkit draws in) and the outermost one around it below the
// root, which is the manager's frame where a manager has taken it in.
struct ServerGeometry {
    bool viewable = false;
    bool framed = false;  // taken into a frame window by a manager
    wxRect own;
    wxRect outer;
};

inline std::optional<ServerGeometry> serverGeometry(wxWindow* window) {
    GtkWidget* widget = window->GetHandle();
    if (!widget || !GTK_IS_WIDGET(widget)) return std::nullopt;
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return std::nullopt;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const ::Window own = GDK_WINDOW_XID(gdkWindow);
    const ::Window root = DefaultRootWindow(display);
    ServerGeometry found;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, own, &attributes)) return std::nullopt;
    found.viewable = attributes.map_state == IsViewable;
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, own, root, 0, 0, &x, &y, &child)) return std::nullopt;
    found.own = wxRect(x, y, attributes.width, attributes.height);
    // Up to the last window below the root.
    ::Window top = own;
    for (;;) {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &rootReturn, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        top = parent;
    }
    found.framed = top != own;
    XWindowAttributes outer;
    if (!XGetWindowAttributes(display, top, &outer)) return std::nullopt;
    // A frame's X border lies outside its size.
    found.outer = wxRect(outer.x, outer.y, outer.width + 2 * outer.border_width, outer.height + 2 * outer.border_width);
    return found;
}

}  // namespace screen_points_detail

namespace screen_points_detail {

// A top-level window (or a popup) where the X server has it, at the size
// the toolkit has laid it out for.
inline bool topPlaced(wxWindow* top, wxSize asked) {
    const auto server = serverGeometry(top);
    if (!server || !server->viewable) return false;
    if (asked != wxDefaultSize && top->GetSize() != asked) return false;
    GtkWidget* widget = top->GetHandle();
    if (gtk_widget_get_allocated_width(widget) != server->own.width ||
        gtk_widget_get_allocated_height(widget) != server->own.height)
        return false;
    if (!server->framed) return top->GetScreenRect() == server->own;
    // Framed: the toolkit's outer rectangle takes the decorations in, once
    // the manager has told it of them. The toolkit does not follow where a
    // manager puts a maximized window (under openbox it keeps the place it
    // had asked for, or the client area's corner): there the size alone is
    // compared, and the points come from the X server all the same.
    if (top->GetSize() == top->GetClientSize()) return false;
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(top);
    if (topLevel && topLevel->IsMaximized()) return top->GetSize() == server->outer.GetSize();
    return top->GetScreenRect() == server->outer;
}

}  // namespace screen_points_detail

// Whether a window's points on the screen are the ones a click finds now:
// it is shown, and its top-level window is viewable on the X server where
// the toolkit has it, at the size the toolkit has laid it out for. Where a
// manager runs, the window is in the manager's frame as well, and the
// toolkit knows the frame's decorations. A window in a popup (which no
// manager frames) needs the popup placed so, and the top-level window that
// owns the popup too. `asked` is the top-level window's size a test asked
// for, where it knows it: a manager maps a window a few pixels wide for a
// moment before it gives the window its size.
inline bool placedOnScreen(wxWindow* window, wxSize asked = wxDefaultSize) {
    if (!window || !window->IsShownOnScreen()) return false;
    wxWindow* top = wxGetTopLevelParent(window);
    if (!top) return false;
    // The toolkit sizes a child window when its parent is laid out, but GTK
    // moves what it draws and where it takes clicks only at its next layout
    // pass: until then a point of the window lies where it was.
    for (wxWindow* at = window; at && at != top; at = at->GetParent()) {
        GtkWidget* widget = at->GetHandle();
        if (!widget || !GTK_IS_WIDGET(widget)) continue;
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        if (wxSize(allocation.width, allocation.height) != at->GetSize()) return false;
    }
    if (dynamic_cast<wxTopLevelWindow*>(top)) return screen_points_detail::topPlaced(top, asked);
    if (!screen_points_detail::topPlaced(top, wxDefaultSize)) return false;
    wxWindow* owner = top->GetParent() ? wxGetTopLevelParent(top->GetParent()) : nullptr;
    return !owner || screen_points_detail::topPlaced(owner, asked);
}

// Runs the loop until the window is placed, and still is, at the same
// rectangle on the screen, once the events that were pending then have been
// handled (a manager's configure that came with its map may still be on its
// way; a page may still place a view added to it, or scroll to it).
inline bool waitUntilPlaced(wxWindow* window, wxSize asked = wxDefaultSize,
                            std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // Held at three looks in a row, with the loop's pending events handled
    // between them.
    int held = 0;
    wxRect last;
    return runLoopUntil(
        [&] {
            if (!placedOnScreen(window, asked)) {
                held = 0;
                return false;
            }
            const wxRect now = window->GetScreenRect();
            held = held > 0 && now == last ? held + 1 : 1;
            last = now;
            return held >= 3;
        },
        limit);
}

// The screen point of a point in a window's client area, taken once the
// window is placed; a window not placed within the limit fails the test,
// and the point is then where the window is at the time.
inline wxPoint screenPoint(wxWindow* window, const wxPoint& client, wxSize asked = wxDefaultSize,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!waitUntilPlaced(window, asked, limit)) ADD_FAILURE() << "the window was not placed on the screen";
    return window->ClientToScreen(client);
}

// A window's rectangle on the screen, taken likewise.
inline wxRect screenRect(wxWindow* window, wxSize asked = wxDefaultSize,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (!waitUntilPlaced(window, asked, limit)) ADD_FAILURE() << "the window was not placed on the screen";
    return window->GetScreenRect();
}

// For code that must not run the loop (a timer's handler while a modal box
// runs): the point, only if the window is placed now.
inline std::optional<wxPoint> screenPointNow(wxWindow* window, const wxPoint& client) {
    if (!placedOnScreen(window)) return std::nullopt;
    return window->ClientToScreen(client);
}

inline std::optional<wxRect> screenRectNow(wxWindow* window) {
    if (!placedOnScreen(window)) return std::nullopt;
    return window->GetScreenRect();
}

// Moves the pointer to a screen point and waits until the X server has it
// there.
inline bool pointerTo(const wxPoint& point, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    wxUIActionSimulator().MouseMove(point);
    return runLoopUntil([point] { return wxGetMousePosition() == point; }, limit);
}

// The pointer to a point of a window's client area, taken once the window
// is placed.
inline bool pointerTo(wxWindow* window, const wxPoint& client, wxSize asked = wxDefaultSize) {
    return waitUntilPlaced(window, asked) && pointerTo(window->ClientToScreen(client));
}

// A user's click at a point of a window's client area: the point taken once
// the window is placed, the pointer there as the X server says, then the
// press and the release at once.
inline bool clickAt(wxWindow* window, const wxPoint& client, int button = wxMOUSE_BTN_LEFT,
                    wxSize asked = wxDefaultSize) {
    if (!pointerTo(window, client, asked)) return false;
    wxUIActionSimulator().MouseClick(button);
    return true;
}

// A click at the centre of a window.
inline bool clickCentreOf(wxWindow* window, int button = wxMOUSE_BTN_LEFT) {
    const wxSize size = window->GetClientSize();
    return clickAt(window, wxPoint(size.x / 2, size.y / 2), button);
}

// For code that must not run the loop: a click at the centre of a window
// sent only if the window is placed now (false when it is not yet, for the
// caller to try again later). The server takes the move before the click.
inline bool clickCentreNow(wxWindow* window, int button = wxMOUSE_BTN_LEFT) {
    const std::optional<wxRect> at = screenRectNow(window);
    if (!at) return false;
    wxUIActionSimulator input;
    input.MouseMove(at->x + at->width / 2, at->y + at->height / 2);
    input.MouseClick(button);
    return true;
}

// A click at the centre of a control that tells of its clicks through a
// `clicked` signal, until it has told its listeners of this one (the
// control's own first): what the click did is known then.
template <class Control>
bool clickCentreUntilHeard(Control* control, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    int heard = 0;
    const SignalConnection connection = control->clicked.connect([&heard] { ++heard; });
    return clickCentreOf(control) && runLoopUntil([&heard] { return heard > 0; }, limit);
}

}  // namespace vorn::testing_support

#include "framework/testsupport/XlibNamesUndone.h"
