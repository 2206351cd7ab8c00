#pragma once
// Flat scroll bars in theme colours. With a colour theme at construction a
// ScrollBar draws and drives itself (ScrollBarSkin holds the geometry and
// painting, ScrollTimer repeats a held press every 100 ms); without one it is
// the toolkit's own scroll bar. Wheel and keys come from an event source the
// owner names, and notifications may go to the parent as scroll-window
// events, so a bar can stand in for a window's own scroll bar.

#include "framework/core/GuardedPtr.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>

class wxDC;

namespace vorn::gui::wx {

// The scroll-window event that stands for a bar's scroll event; wxEVT_NULL
// for any other event type.
wxEventType windowScrollEventFor(wxEventType type);

struct ScrollBarColours {
    wxColour track;
    wxColour thumb;
    wxColour thumbHover;
    wxColour thumbPressed;
    wxColour arrow;
    wxColour arrowHover;
};

// The palette of a dark or a light theme.
ScrollBarColours scrollBarColoursFor(bool dark);
// The process's palette, fixed by the theme at its first use.
const ScrollBarColours& scrollBarColours();

// Geometry and drawing of one bar. position, minimum, maximum and page are
// a scroll model whose maximum is inclusive.
struct ScrollBarSkin {
    explicit ScrollBarSkin(int orientation = wxVERTICAL) : orientation(orientation) {}

    wxRect rect;
    int orientation;
    int position = 0;
    int minimum = 0;
    int maximum = 0;
    int page = 100;
    bool pressed = false;
    int dragOffset = -1;

    bool vertical() const { return orientation == wxVERTICAL; }
    int thickness() const { return vertical() ? rect.width : rect.height; }
    bool isVisible() const { return minimum != maximum && page <= maximum; }
    int64_t rangeSize() const;
    wxRect firstArrowRect() const;
    wxRect secondArrowRect() const;
    wxRect trackRect() const;
    int trackLength() const;
    // The thumb's length before the minimum of half the thickness.
    int64_t rawThumbLength() const;
    wxRect thumbRect() const;
    int offsetFromPosition(int position) const;
    int positionFromOffset(int offset) const;
    int maxOffset() const;
    wxRect pageBackRect() const;
    wxRect pageForwardRect() const;

    // pointer: the mouse in the skin's coordinates, for the hover colours.
    void paint(wxWindow* window, wxDC& dc, const wxPoint& pointer,
               const ScrollBarColours& colours = scrollBarColours()) const;
};

// Calls its callback on every tick.
class ScrollTimer : public wxTimer {
public:
    explicit ScrollTimer(std::function<void()> callback) : m_callback(std::move(callback)) {}
    void Notify() override { m_callback(); }

private:
    std::function<void()> m_callback;
};

class ScrollBar;

struct ScrollBarImpl {
    explicit ScrollBarImpl(int orientation) : skin(orientation) {}
    // One line or page step for a press at p; starts the repeat timer.
    void handleClick(ScrollBar& bar, wxPoint p);

    ScrollBarSkin skin;
    bool grabbed = false;
    bool dragging = false;
    int dragStartCoord = 0;
    int dragStartPosition = 0;
    std::unique_ptr<ScrollTimer> timer;
};

class ScrollBar : public wxScrollBar, public GuardedObject {
public:
    // wxVERTICAL makes a vertical bar, anything else a horizontal one.
    ScrollBar(wxWindow* parent, int orientation);
    ~ScrollBar() override;

    bool isSkinned() const { return m_impl != nullptr; }
    ScrollBarImpl* impl() const { return m_impl.get(); }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
    void SetScrollbar(int position, int thumbSize, int range, int pageSize, bool refresh = true) override;
    bool ScrollLines(int lines) override;
    int GetThumbPosition() const override;
    void SetThumbPosition(int position) override;
    int GetThumbSize() const override;
    int GetPageSize() const override;
    int GetRange() const override;

    int maxPosition() const { return GetRange() - GetPageSize(); }
    bool isAtEnd() const { return GetThumbPosition() >= maxPosition(); }
    // The window whose wheel and char-hook events move the bar; not owned.
    void setEventSource(wxEvtHandler* source);
    wxEvtHandler* eventSource() const { return m_eventSource.get(); }
    void setWindowScrollEvents(bool on) { m_windowScrollEvents = on; }
    int wheelRemainder() const { return m_wheelRemainder; }

    // Refreshes the skin from the bar's state (before painting).
    void update();
    // Sends a scroll notification of type (wxEVT_SCROLL_*).
    void sendNotification(wxEventType type);
    void stopTracking();
    // Clamped to 0 .. range - page.
    int clampPosition(int position) const;

private:
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onSourceWheel(wxMouseEvent& event);
    void onSourceKey(wxKeyEvent& event);

    std::unique_ptr<ScrollBarImpl> m_impl;
    wxWeakRef<wxEvtHandler> m_eventSource;
    int m_wheelRemainder = 0;
    bool m_windowScrollEvents = false;
    int m_thumbSize = 1;
    int m_pageSize = 1;
    int m_range = 2;
};

// A bar standing in for a window's own scroll bar: its notifications reach
// the parent as scroll-window events.
class WindowScrollBar : public ScrollBar {
public:
    WindowScrollBar(wxWindow* parent, int orientation) : ScrollBar(parent, orientation) {
        setWindowScrollEvents(true);
        // Size and move events stop here unless the bar is held.
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { event.Skip(m_hold); });
        Bind(wxEVT_MOVE, [this](wxMoveEvent& event) { event.Skip(m_hold); });
    }

    // Held: frozen, and its size and move events pass on.
    void setHold(bool hold) {
        if (hold == m_hold) return;
        m_hold = hold;
        if (hold)
            Freeze();
        else
            Thaw();
    }
    bool hold() const { return m_hold; }

private:
    bool m_hold = false;
};

}  // namespace vorn::gui::wx
