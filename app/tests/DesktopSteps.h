#pragma once
// What a run of the program on a desktop with a window manager does with
// the pointer, as the user does: menus chosen by clicks on their titles and
// entries, and top-level windows found on the X server by their titles.
// Test programs that link GTK and Xlib only.

#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/QuickClick.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace program_runs {

// The screen point at the centre of a mapped GTK widget; false when it is
// not on the screen.
inline bool widgetCentre(GtkWidget* widget, wxPoint& centre) {
    if (!widget || !gtk_widget_get_mapped(widget)) return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window) return false;
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!gtk_widget_translate_coordinates(widget, top, size.width / 2, size.height / 2, &x, &y)) return false;
    gdk_window_get_origin(window, &originX, &originY);
    centre = wxPoint(originX + x, originY + y);
    return true;
}

// The menu entry at the labels of the menu-bar menu and its submenus down
// to the level given (1 the menu's own entry), enabled or not; null when
// one is missing.
inline wxMenuItem* menuEntryAtLevel(wxFrame* frame, const std::vector<std::string>& path, std::size_t level) {
    wxMenuBar* bar = frame->GetMenuBar();
    const int index = bar && !path.empty() ? bar->FindMenu(path.front()) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) return nullptr;
    wxMenu* menu = bar->GetMenu(size_t(index));
    for (std::size_t at = 1; at <= level && at < path.size(); ++at) {
        wxMenuItem* found = nullptr;
        for (wxMenuItem* entry : menu->GetMenuItems())
            if (!entry->IsSeparator() && plain(entry->GetItemLabelText()) == path[at]) {
                found = entry;
                break;
            }
        if (!found || at == level) return found;
        if (!found->IsSubMenu()) return nullptr;
        menu = found->GetSubMenu();
    }
    return nullptr;
}

// A menu-bar entry chosen with the pointer as the user chooses it: a click
// on the menu's title, then on each submenu's entry once it shows, then on
// the entry. An entry is waited for until it is enabled (the program brings
// its menus' states up to date after a command). A try whose menu does not
// open (a click the X server delivered too early) is closed with Escape and
// made again.
inline bool clickMenu(wxFrame* frame, const std::vector<std::string>& path) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    if (path.size() < 2) return false;
    if (!runLoopUntil([&] { return menuEntry(frame, path) != nullptr; }, 10s)) {
        note("menu " + path.front() + ": the entry " + path.back() + " is not there or not enabled");
        return false;
    }
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* menu = bar->GetMenu(size_t(bar->FindMenu(path.front())));
    for (int attempt = 0; attempt < 5; ++attempt) {
        wxPoint titleAt;
        if (!runLoopUntil([&] { return widgetCentre(menu->m_owner, titleAt); }, 5s)) return false;
        runLoopUntil([&] { return vorn::testing_support::topWindowRectAt(titleAt).Contains(titleAt) &&
                                  frame->GetScreenRect().Contains(titleAt); },
                     5s);
        wxUIActionSimulator input;
        input.MouseMove(titleAt);
        input.MouseClick();
        bool reached = true;
        for (std::size_t level = 1; level < path.size() && reached; ++level) {
            wxPoint entryAt;
            reached = runLoopUntil(
                [&] {
                    wxMenuItem* item = menuEntryAtLevel(frame, path, level);
                    return item && item->IsEnabled() && widgetCentre(item->GetMenuItem(), entryAt);
                },
                3s);
            if (!reached) {
                note("menu " + path.front() + ": the entry " + path[level] + " did not show after the click at " +
                     std::to_string(titleAt.x) + "," + std::to_string(titleAt.y));
                break;
            }
            input.MouseMove(entryAt);
            runLoopUntil([&] { return wxGetMousePosition() == entryAt; }, 5s);
            input.MouseClick();
            // A submenu opens under the pointer on its own time; a click
            // that came before the menu took clicks is made again.
            wxMenuItem* item = menuEntryAtLevel(frame, path, level);
            if (level + 1 < path.size() && item && item->IsSubMenu()) {
                const auto opened = [&] {
                    wxMenuItem* next = menuEntryAtLevel(frame, path, level + 1);
                    return next && next->GetMenuItem() && gtk_widget_get_mapped(next->GetMenuItem());
                };
                for (int again = 0; again < 3 && !runLoopUntil(opened, 1s); ++again) input.MouseClick();
            }
        }
        if (reached) return true;
        for (std::size_t level = 0; level < path.size(); ++level) input.Char(WXK_ESCAPE);
    }
    return false;
}

inline bool clickMenu(wxFrame* frame, const std::string& title, const std::string& entry) {
    return clickMenu(frame, std::vector<std::string>{title, entry});
}

// A top-level window as the X server shows it: its title and where its
// client area lies on the screen.
struct DesktopWindow {
    std::string title;
    wxRect rect;
};

// The viewable top-level windows whose title (the manager's _NET_WM_NAME,
// else WM_NAME) begins with the text, topmost last, as the X server stacks
// them; a window manager's frames are looked into for the client.
inline std::vector<DesktopWindow> desktopWindowsTitled(const std::string& start) {
    std::vector<DesktopWindow> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return found;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", 0);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", 0);
    const auto titleOf = [&](Window w) {
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, netName, 0, 4096, 0, utf8, &type, &format, &count, &after, &data) == 0 &&
            data) {
            title.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        if (title.empty()) {
            char* name = nullptr;
            if (XFetchName(display, w, &name) && name) {
                title = name;
                XFree(name);
            }
        }
        return title;
    };
    const std::function<void(Window, int)> visit = [&](Window w, int depth) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            const std::string title = titleOf(children[i]);
            if (!title.empty() && title.rfind(start, 0) == 0) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &x, &y, &child);
                found.push_back({title, wxRect(x, y, attributes.width, attributes.height)});
            } else if (depth < 3) {
                visit(children[i], depth + 1);
            }
        }
        if (children) XFree(children);
    };
    visit(DefaultRootWindow(display), 0);
    XCloseDisplay(display);
    return found;
}

// The window titled so, the topmost one when there are several; its rect
// is empty when none is there.
inline DesktopWindow desktopWindowTitled(const std::string& start) {
    const std::vector<DesktopWindow> all = desktopWindowsTitled(start);
    return all.empty() ? DesktopWindow{} : all.back();
}

// Whether the window is the topmost one at its centre, as the X server
// stacks them (its manager's frame around it).
inline bool onTopAt(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    return vorn::testing_support::topWindowRectAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2)).Contains(r);
}

// A top-level window dragged by its manager's title bar, as the user moves
// it: pressed just above its client area, moved in small steps, released;
// true once the X server has it with its client area's top left corner at
// the place (the manager may keep it from going quite that far: the place
// it reached is read back).
inline bool dragByTitleBar(const std::string& title, const wxPoint& to) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    const wxRect client = desktopWindowTitled(title).rect;
    if (client.IsEmpty()) return false;
    const wxPoint grip(client.x + std::min(60, client.width / 3), client.y - 6);
    if (!vorn::testing_support::topWindowRectAt(grip).Contains(client)) return false;
    wxUIActionSimulator input;
    input.MouseMove(grip);
    runLoopUntil([&] { return wxGetMousePosition() == grip; }, 5s);
    input.MouseDown();
    const wxPoint end = grip + (to - client.GetTopLeft());
    for (int k = 1; k <= 10; ++k) {
        const wxPoint at = grip + (end - grip) * k / 10;
        input.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 5s);
    }
    input.MouseUp();
    return runLoopUntil([&] {
        const wxRect now = desktopWindowTitled(title).rect;
        return std::abs(now.x - to.x) <= 2 && std::abs(now.y - to.y) <= 2;
    }, 10s);
}

// A scrolled window (a work page) scrolled as the user scrolls it: quick
// clicks on an arrow of its own scroll bar of that orientation, the far one
// forward (right or down), the near one back, one at a time, each waited
// for until the window's view has moved, until `shows` holds. False when
// the bar reaches its end first, or the window has no such bar.
inline bool scrollUntil(wxWindow* window, int orientation, bool forward, const std::function<bool()>& shows) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    auto* scrolled = dynamic_cast<vorn::gui::wx::ScrolledWindow*>(window);
    vorn::gui::wx::WindowScrollBar* bar = scrolled ? scrolled->scrollBar(orientation) : nullptr;
    const auto start = [&] {
        int x = 0, y = 0;
        scrolled->GetViewStart(&x, &y);
        return orientation == wxVERTICAL ? y : x;
    };
    if (!bar) note("the window has no scroll bar of its own that way");
    for (int click = 0; bar && click < 200; ++click) {
        if (shows()) return true;
        if (forward ? bar->isAtEnd() : bar->GetThumbPosition() <= 0) {
            note("the scroll bar is at its end: position " + std::to_string(bar->GetThumbPosition()) + " of " +
                 std::to_string(bar->GetRange()) + ", a page " + std::to_string(bar->GetPageSize()));
            break;
        }
        const int before = start();
        const wxSize size = bar->GetClientSize();
        const int side = orientation == wxVERTICAL ? size.x : size.y;
        const int along = orientation == wxVERTICAL ? size.y : size.x;
        // Each click a few pixels from the last one, inside the arrow: the
        // toolkit makes a double or triple click of quick clicks on one
        // spot, and keeps no third one.
        const int across = click % 2 ? side / 4 : side - 1 - side / 4;
        const int at = forward ? along - side / 2 : side / 2;
        const wxPoint arrow = orientation == wxVERTICAL ? wxPoint(across, at) : wxPoint(at, across);
        // The point as the bar is now (a maximized main frame's own
        // rectangle never matches its manager's frame, so the frame is not
        // waited for): the pointer there as the X server says, then a quick
        // click.
        if (!bar->IsShownOnScreen() || !vorn::testing_support::pointerTo(bar->ClientToScreen(arrow))) {
            note("the scroll bar's arrow is not on the screen");
            break;
        }
        wxUIActionSimulator().MouseClick();
        if (!runLoopUntil([&] { return start() != before && start() == bar->GetThumbPosition(); }, 10s)) {
            const wxWindow* hit = wxFindWindowAtPoint(bar->ClientToScreen(arrow));
            note("a click on the scroll bar's arrow did not scroll the view: the view at " + std::to_string(start()) +
                 ", the bar at " + std::to_string(bar->GetThumbPosition()) + " of " + std::to_string(bar->GetRange()) +
                 (bar->isSkinned() ? ", drawn by itself" : ", the toolkit's") + "; at the click " +
                 (hit ? wxString(hit->GetClassInfo()->GetClassName()).utf8_string() : std::string("nothing")));
            break;
        }
    }
    return shows();
}

}  // namespace program_runs

// Text typed as the user types it on the keyboard: each character its own
// key, pressed and released at once, Shift held around the ones that need it
// (capitals, "(", "{", ...), through XTest on a connection of its own; a line
// end is Return. False without a display or for a character the keyboard
// lacks.
#include "framework/testsupport/QuickClick.h"

namespace program_runs {

inline bool typeOnKeyboard(const std::string& text) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    bool typed = true;
    for (const char c : text) {
        const KeySym symbol = c == '\n' ? KeySym(XK_Return) : KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (code == 0) {
            typed = false;
            continue;
        }
        // The key's first symbol is the one it gives without Shift.
        int perCode = 0;
        KeySym* symbols = XGetKeyboardMapping(display, code, 1, &perCode);
        const bool shifted = symbols && perCode > 0 && symbols[0] != symbol;
        if (symbols) XFree(symbols);
        if (shifted) XTestFakeKeyEvent(display, shift, 1, CurrentTime);
        XTestFakeKeyEvent(display, code, 1, CurrentTime);
        XTestFakeKeyEvent(display, code, 0, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display, shift, 0, CurrentTime);
    }
    XSync(display, 0);
    XCloseDisplay(display);
    return typed;
}

}  // namespace program_runs

namespace program_runs {

// The mapped entry of a shown popup menu with that label (its mnemonic
// marks left out); null when no popup menu shows one.
inline GtkWidget* shownPopupEntry(const std::string& label) {
    GtkWidget* found = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* top = GTK_WIDGET(t->data);
        GtkWidget* child = GTK_IS_BIN(top) ? gtk_bin_get_child(GTK_BIN(top)) : nullptr;
        if (!gtk_widget_get_mapped(top) || !child || !GTK_IS_MENU(child)) continue;
        GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* e = entries; e && !found; e = e->next) {
            if (!GTK_IS_MENU_ITEM(e->data) || !gtk_widget_get_mapped(GTK_WIDGET(e->data))) continue;
            // An entry with an icon keeps its text in its label alone.
            GtkWidget* text = gtk_bin_get_child(GTK_BIN(e->data));
            if (text && GTK_IS_LABEL(text) && label == gtk_label_get_text(GTK_LABEL(text)))
                found = GTK_WIDGET(e->data);
        }
        g_list_free(entries);
    }
    g_list_free(tops);
    return found;
}

// The entry of the popup menu that a click of the right button at the
// point opens, clicked as the user clicks it: the menu runs a loop of its
// own, so a timer of that loop finds the entry once it shows and at rest,
// moves the pointer there and clicks. False when no such entry showed (the
// menu, if one came up, is closed with Escape).
inline bool rightClickAndChoose(const wxPoint& at, const std::string& label) {
    using namespace std::chrono_literals;
    using vorn::testing_support::runLoopUntil;
    struct Chooser : wxTimer {
        std::string label;
        wxPoint last{-1, -1}, target{-1, -1};
        int still = 0, ticks = 0;
        bool clicked = false;
        void Notify() override {
            ++ticks;
            if (clicked) return;
            wxPoint centre;
            if (target.x < 0) {
                GtkWidget* entry = shownPopupEntry(label);
                if (!entry || !widgetCentre(entry, centre)) return;
                still = centre == last ? still + 1 : 0;
                last = centre;
                if (still < 3) return;
                target = centre;
                wxUIActionSimulator().MouseMove(target);
                return;
            }
            if (wxGetMousePosition() != target) return;
            wxUIActionSimulator().MouseClick();
            clicked = true;
        }
    };
    if (!vorn::testing_support::pointerTo(at)) return false;
    Chooser chooser;
    chooser.label = label;
    chooser.Start(50);
    wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
    const bool clicked = runLoopUntil([&] { return chooser.clicked && !shownPopupEntry(label); }, 20s);
    chooser.Stop();
    if (!clicked) {
        note("no popup entry \"" + label + "\" showed after the right click at " + std::to_string(at.x) + "," +
             std::to_string(at.y));
        if (shownPopupEntry(label) || chooser.target.x >= 0) wxUIActionSimulator().Char(WXK_ESCAPE);
    }
    return clicked;
}

// Text typed key by key as typeOnKeyboard types it, each key waited for
// until the receiver says it has taken it (the text it shows changed); false
// when one was not taken.
inline bool typeByKeys(const std::string& text, const std::function<std::string()>& shown) {
    using namespace std::chrono_literals;
    for (const char c : text) {
        const std::string before = shown();
        if (!typeOnKeyboard(std::string(1, c)) ||
            !vorn::testing_support::runLoopUntil([&] { return shown() != before; }, 10s)) {
            note(std::string("the key for '") + c + "' changed nothing");
            return false;
        }
    }
    return true;
}

// A window of a work page brought into the page's sight as the user
// scrolls to it: the wheel turned over the page's own part (where no view
// takes it) until the window shows whole in the page's client area. False
// when it does not come into sight.
inline bool scrollPageTo(wxWindow* page, wxWindow* window, const std::function<bool(wxWindow*)>& ofAView) {
    using namespace std::chrono_literals;
    const auto inSight = [&] {
        const wxRect client(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
        return window->IsShownOnScreen() && client.Contains(window->GetScreenRect());
    };
    for (int turn = 0; turn < 20 && !inSight(); ++turn) {
        const wxRect client(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
        const bool down = window->GetScreenRect().GetBottom() > client.GetBottom();
        std::optional<wxPoint> over;
        // Over the page's vertical scroll bar where it has one, else over
        // its own part.
        const wxRect whole = page->GetScreenRect();
        if (whole.GetRight() - client.GetRight() >= 6) {
            const wxPoint bar((client.GetRight() + whole.GetRight()) / 2, client.y + client.height / 2);
            if (wxWindow* hit = wxFindWindowAtPoint(bar); hit && (hit == page || page->IsDescendant(hit)) && !ofAView(hit))
                over = bar;
        }
        for (int y = whole.GetBottom() - 4; y > whole.y && !over; y -= 12)
            for (int x = whole.GetRight() - 4; x > whole.x && !over; x -= 12) {
                wxWindow* hit = wxFindWindowAtPoint(wxPoint(x, y));
                if (hit && (hit == page || page->IsDescendant(hit)) && !ofAView(hit)) over = wxPoint(x, y);
            }
        if (!over) {
            note("the page shows no part of its own to turn the wheel over");
            return false;
        }
        if (!vorn::testing_support::pointerTo(*over)) return false;
        const wxRect before = window->GetScreenRect();
        vorn::testing_support::quickClick(down ? 5 : 4);
        if (!vorn::testing_support::runLoopUntil([&] { return window->GetScreenRect() != before; }, 2s)) {
            wxWindow* hit = wxFindWindowAtPoint(*over);
            note("the wheel at " + std::to_string(over->x) + "," + std::to_string(over->y) + " over " +
                 (hit ? wxString(hit->GetClassInfo()->GetClassName()).utf8_string() : std::string("nothing")) +
                 " moved nothing; the page's virtual size " + std::to_string(page->GetVirtualSize().x) + "x" +
                 std::to_string(page->GetVirtualSize().y) + ", its client size " + std::to_string(client.width) + "x" +
                 std::to_string(client.height));
            break;
        }
    }
    return inSight();
}

}  // namespace program_runs

#include "framework/testsupport/XlibNamesUndone.h"

namespace program_runs {

// The text of the first label inside a widget (an entry with an icon holds
// its label in a box beside the icon); empty for none.
inline std::string labelInside(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget)) return std::string();
    std::string text;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c && text.empty(); c = c->next) text = labelInside(GTK_WIDGET(c->data));
    g_list_free(children);
    return text;
}

// The centre of the enabled entry with that label in a popup menu that
// shows; false while none shows it.
inline bool popupMenuEntryCentre(const std::string& label, wxPoint& centre) {
    bool found = false;
    GList* tops = gtk_window_list_toplevels();
    for (GList* t = tops; t && !found; t = t->next) {
        GtkWidget* top = GTK_WIDGET(t->data);
        if (!GTK_IS_WINDOW(top) || !gtk_widget_get_mapped(top) ||
            gtk_window_get_window_type(GTK_WINDOW(top)) != GTK_WINDOW_POPUP)
            continue;
        GtkWidget* menu = gtk_bin_get_child(GTK_BIN(top));
        if (!menu || !GTK_IS_MENU(menu)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = items; i && !found; i = i->next) {
            GtkWidget* item = GTK_WIDGET(i->data);
            if (!GTK_IS_MENU_ITEM(item) || !gtk_widget_get_mapped(item) || !gtk_widget_is_sensitive(item)) continue;
            if (labelInside(item) == label) found = widgetCentre(item, centre);
        }
        g_list_free(items);
    }
    g_list_free(tops);
    return found;
}

// Clicks an entry of a popup menu once the menu shows and has come to rest,
// as the user clicks it. A popup menu runs a loop of its own inside the
// click that opened it: this is a timer, which runs in that loop.
class PopupMenuClick : public wxTimer {
public:
    explicit PopupMenuClick(std::string label) : m_label(std::move(label)) { Start(50); }
    bool clicked() const { return m_clicked; }
    void Notify() override {
        wxPoint at;
        if (!popupMenuEntryCentre(m_label, at)) {
            m_still = 0;
            // A menu without the entry would hold the run in its loop for
            // good: Escape closes it once the entry is long overdue.
            if (m_since.Time() > 30000 && m_since.Time() > m_escapedAt + 2000) {
                m_escapedAt = m_since.Time();
                wxUIActionSimulator().Char(WXK_ESCAPE);
            }
            return;
        }
        m_still = at == m_at ? m_still + 1 : 0;
        m_at = at;
        if (m_still < 3) return;
        wxUIActionSimulator input;
        if (wxGetMousePosition() != at) {
            input.MouseMove(at);
            return;
        }
        input.MouseClick();
        m_clicked = true;
        Stop();
    }

private:
    std::string m_label;
    wxPoint m_at;
    int m_still = 0;
    bool m_clicked = false;
    wxStopWatch m_since;
    long m_escapedAt = 0;
};

}  // namespace program_runs
