// The skinned-bar engine over a window's own scroll state.
#include "framework/gui/grids/ScrollBarOverride.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn::gui::wx {

ScrollBarOverride::ScrollBarOverride(wxWindow* window) : m_window(window) {
    // The window is looked up at each call, so the function can outlive it. Without a window it
    // answers (-1, -1), a point outside a bar that starts at or right of the window's origin.
    pointer = [this] {
        wxWindow* w = m_window.get();
        return w ? w->ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
    };
}

ScrollBarOverride::~ScrollBarOverride() {
    *m_alive = false;
    // The timer's callback holds this object and a pointer to one of its skins, so the timer goes
    // before either does.
    m_timer.reset();
}

void ScrollBarOverride::setSkinRect(int orientation, const wxRect& rect) {
    skin(orientation).rect = rect;
    // From here on defaultRect leaves this orientation alone, and updateFromWindow no longer moves
    // the bar when the client area changes.
    m_rectSet[orientation == wxVERTICAL ? 0 : 1] = true;
}

// With a 200 by 100 client area and bars 15 thick, the vertical bar gets (185, 0, 15, 100) and the
// horizontal one (0, 85, 200, 15). The two strips share the corner square, which paint covers
// last.
void ScrollBarOverride::defaultRect(ScrollBarSkin& s) {
    wxWindow* w = m_window.get();
    if (!w || m_rectSet[s.vertical() ? 0 : 1]) return;
    const wxSize client = w->GetClientSize();
    if (s.vertical()) {
        const int t = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, w);
        s.rect = wxRect(client.x - t, 0, t, client.y);
    } else {
        const int t = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, w);
        s.rect = wxRect(0, client.y - t, client.x, t);
    }
}

void ScrollBarOverride::updateFromWindow() {
    wxWindow* w = m_window.get();
    if (!w) return;
    for (ScrollBarSkin* s : {&m_vertical, &m_horizontal}) {
        const int orientation = s->orientation;
        const int page = w->GetScrollThumb(orientation);
        s->position = w->GetScrollPos(orientation);
        s->minimum = 0;
        // The window's range is a count, while the skin's maximum is the last unit itself: a range
        // of 100 becomes 0 to 99.
        s->maximum = w->GetScrollRange(orientation) - 1;
        s->page = page;
        if (page != 0) defaultRect(*s);
    }
}

bool ScrollBarOverride::paint(wxDC& dc) {
    updateFromWindow();
    if (!m_vertical.isVisible() && !m_horizontal.isVisible()) return false;
    const wxPoint p = pointer ? pointer() : wxPoint(-1, -1);
    for (ScrollBarSkin* s : {&m_vertical, &m_horizontal}) {
        if (!s->isVisible()) continue;
        // Only a grabbed thumb is shown as pressed; a held arrow or page area sets the tracking
        // orientation but leaves m_grabbed false.
        s->pressed = m_grabbed && m_trackingOrientation == s->orientation;
        s->paint(m_window.get(), dc, p);
    }
    // The corner takes its column from the vertical bar and its row from the horizontal one, so it
    // also fits rectangles given by setSkinRect.
    if (m_vertical.isVisible() && m_horizontal.isVisible()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(scrollBarColours().track));
        dc.DrawRectangle(m_vertical.rect.x, m_horizontal.rect.y, m_vertical.rect.width, m_horizontal.rect.height);
    }
    return true;
}

void ScrollBarOverride::scrollTo(ScrollBarSkin& s, int position, wxEventType type) {
    wxWindow* w = m_window.get();
    if (!w) return;
    // Window and skin both hold the new position before the event goes out, so a handler that asks
    // the window reads the value the event carries.
    w->SetScrollPos(s.orientation, position, true);
    s.position = position;
    wxScrollWinEvent event(type, position, s.orientation);
    event.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(event);
}

bool ScrollBarOverride::mouseDown(int orientation, const wxPoint& point) {
    wxWindow* w = m_window.get();
    if (!w) return false;
    // The hit tests below need the current position and range, which the window may have changed
    // since the last paint.
    updateFromWindow();
    ScrollBarSkin& s = skin(orientation);
    if (!s.isVisible() || !s.rect.Contains(point)) return false;
    m_trackingOrientation = orientation;
    // With the capture, moves and the release reach the window even when the pointer leaves it
    // during a drag; endTracking gives it back.
    if (!w->HasCapture()) w->CaptureMouse();
    if (s.thumbRect().Contains(point)) {
        m_grabbed = true;
        m_dragStartCoord = s.vertical() ? point.y : point.x;
        m_dragStartPosition = s.position;
        s.dragOffset = s.offsetFromPosition(s.position);
    } else {
        m_grabbed = false;
        handleClick(s, point);
    }
    return true;
}

void ScrollBarOverride::dragTo(const wxPoint& point) {
    if (!m_grabbed || m_trackingOrientation == 0) return;
    ScrollBarSkin& s = skin(m_trackingOrientation);
    const int delta = (s.vertical() ? point.y : point.x) - m_dragStartCoord;
    // The offset is worked out from the start of the drag, not from the last move, so rounding
    // does not add up and a pointer that overshot the end must come back before the thumb follows.
    // Grabbed at offset 40 and moved by 30, the thumb wants 70; with a maxOffset of 60 it stays at
    // 60.
    int offset = s.offsetFromPosition(m_dragStartPosition) + delta;
    offset = std::max(0, std::min(offset, s.maxOffset()));
    s.dragOffset = offset;
    const int position = s.positionFromOffset(offset);
    // Small moves may give the same position. Then only dragOffset changes and the window hears
    // nothing.
    if (position != s.position) scrollTo(s, position, wxEVT_SCROLLWIN_THUMBTRACK);
}

void ScrollBarOverride::handleClick(ScrollBarSkin& s, const wxPoint& point) {
    // The highest position still shows a full page: with maximum 99 and page 10 it is 90. Paging
    // forward from 85 stops at 90 instead of 95, and paging back from 5 stops at 0.
    const int last = s.maximum - s.page + 1;
    wxRect area;
    int position = s.position;
    if (s.firstArrowRect().Contains(point)) {
        area = s.firstArrowRect();
        if (s.position > s.minimum) position = s.position - 1;
    } else if (s.secondArrowRect().Contains(point)) {
        area = s.secondArrowRect();
        if (s.position < last) position = s.position + 1;
    } else if (s.pageBackRect().Contains(point)) {
        area = s.pageBackRect();
        position = std::max(s.position - s.page, s.minimum);
    } else if (s.pageForwardRect().Contains(point)) {
        area = s.pageForwardRect();
        position = std::min(s.position + s.page, last);
    }
    // The timer starts on the press only; its own calls back into handleClick find it set. It runs
    // before the first scroll event is sent, so a handler of that event that calls endTracking
    // also stops the repeat. The area is kept as it was at the press, while each tick tests the
    // skin's current parts again.
    if (!m_timer && area.width > 0 && area.height > 0) {
        std::weak_ptr<bool> alive = m_alive;
        ScrollBarSkin* target = &s;
        m_timer = std::make_unique<ScrollTimer>([this, alive, area, target] {
            if (alive.expired() || !m_window.get()) return;
            updateFromWindow();
            const wxPoint p = pointer();
            if (area.Contains(p)) handleClick(*target, p);
        });
        m_timer->Start(100, wxTIMER_CONTINUOUS);
    }
    if (position != s.position) scrollTo(s, position, wxEVT_SCROLLWIN_THUMBTRACK);
}

void ScrollBarOverride::endTracking() {
    m_timer.reset();
    m_vertical.dragOffset = m_horizontal.dragOffset = -1;
    // The orientation is copied and the state cleared before the capture is released, so code run
    // by that release finds no tracking under way. The copy also decides whether a release event
    // is due: without a mouseDown that hit a bar it is 0 and none is sent.
    const int tracking = m_trackingOrientation;
    m_trackingOrientation = 0;
    m_grabbed = false;
    wxWindow* w = m_window.get();
    if (!w) return;
    if (w->HasCapture()) w->ReleaseMouse();
    if (tracking != 0) {
        ScrollBarSkin& s = skin(tracking);
        wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBRELEASE, s.position, tracking);
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
}

}  // namespace vorn::gui::wx
