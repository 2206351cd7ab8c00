/*
 * Provides a scrolled window whose scroll bars are its own child windows, with a second mode that
 * hands everything to the toolkit's bars. The mode has to be settled before Create, which makes
 * the bars, and nearly every method branches on it. With own bars the client size is reported less
 * the bars, so the scrolling code inherited from wxScrolled works on the content area alone. A
 * bar's event is translated into a scroll-window event for that code; DoScroll then moves the
 * thumb and the target's content together. AdjustScrollbars recomputes ranges and positions from
 * the virtual size.
 */
#include "framework/gui/shell/ScrolledWindow.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/App.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorn::gui::wx {

namespace {

// Any of these style bits makes the panel draw its own frame. The mask below shares no bit with
// them, so none reaches the toolkit.
constexpr long kBorderBits = 0x1E000000;
constexpr long kKeptStyleBits = 0x201FFFFF;


}  // namespace

// ---- panel ----------------------------------------------------------------------------

ScrolledWindowPanel::~ScrolledWindowPanel() {
    // The bars are child windows and outlive this body, so a drag in progress must give up the
    // mouse here, while both pointers still hold.
    for (wxWindow* bar : {static_cast<wxWindow*>(m_horizontal), static_cast<wxWindow*>(m_vertical)})
        if (bar && bar->HasCapture()) bar->ReleaseMouse();
}

// The id, position and size passed in are ignored in both modes; the parent's layout is expected
// to place the panel.
bool ScrolledWindowPanel::Create(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&, long style,
                                 const wxString& name) {
    if (m_toolkitBars) {
        // The toolkit gets the style unchanged, and none of the handlers below are bound.
        if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name)) return false;
        return true;
    }
    m_alwaysShow = (style & wxALWAYS_SHOW_SB) != 0;
    m_border = (style & kBorderBits) != 0;
    // The toolkit gets neither bars nor a border: both are ours.
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, (style & kKeptStyleBits) | wxCLIP_CHILDREN,
                         name))
        return false;
    // wxALWAYS_SHOW_SB by itself asks for a vertical bar, but not for a horizontal one. A bar that
    // isn't allowed at this moment is not made.
    if ((style & (wxVSCROLL | wxALWAYS_SHOW_SB)) && m_verticalAllowed) m_vertical = new WindowScrollBar(this, wxVERTICAL);
    if ((style & wxHSCROLL) && m_horizontalAllowed) m_horizontal = new WindowScrollBar(this, wxHORIZONTAL);
    Bind(wxEVT_SIZE, &ScrolledWindowPanel::onSize, this);
    Bind(wxEVT_PAINT, &ScrolledWindowPanel::onPaint, this);
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                                   wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                                   wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &ScrolledWindowPanel::onBarScroll, this);
    // Places the bars now instead of leaving them at their default spots until the first size
    // event.
    layoutScrollBars();
    return true;
}

WindowScrollBar* ScrolledWindowPanel::scrollBar(int orientation) const {
    return orientation == wxVERTICAL ? m_vertical : m_horizontal;
}

// The width is the vertical bar's and the height the horizontal bar's; a missing bar counts as 0.
wxSize ScrolledWindowPanel::ownBarsSize() const {
    return wxSize(m_vertical ? m_vertical->GetBestSize().GetWidth() : 0,
                  m_horizontal ? m_horizontal->GetBestSize().GetHeight() : 0);
}

// The whole inner area, including the strips the bars lie on. Bar placement and painting use this
// one, not GetClientSize.
wxSize ScrolledWindowPanel::fullClientSize() const {
    int w = 0, h = 0;
    if (m_toolkitBars) {
        wxPanel::DoGetClientSize(&w, &h);
        return wxSize(w, h);
    }
    // Not the toolkit's client size: wxGTK caches the value our own
    // DoGetClientSize gives (less the bars) as its full client size at each
    // forced size event, so every relayout would take the bars off again.
    // Without toolkit bars the client area is the size less the border.
    const wxSize full = GetSize() - wxPanel::GetWindowBorderSize();
    return wxSize(std::max(0, full.x), std::max(0, full.y));
}

void ScrolledWindowPanel::DoSetSize(int x, int y, int width, int height, int flags) {
    wxPanel::DoSetSize(x, y, width, height, flags);
#ifdef __WXGTK__
    // wxGTK kept our client size (less the bars) as the one it compares the
    // next allocation with; it is the full area there.
    if (!m_toolkitBars) {
        const wxSize full = fullClientSize();
        m_clientWidth = full.x;
        m_clientHeight = full.y;
    }
#endif
}

// What callers see as the client area: a full 300 by 200 with both bars 14 thick gives 286 by 186.
// Either pointer may be null, and a panel smaller than its bars gives 0, not a negative size.
void ScrolledWindowPanel::DoGetClientSize(int* width, int* height) const {
    wxSize size = fullClientSize();
    if (!m_toolkitBars) size = size - ownBarsSize();
    if (width) *width = std::max(0, size.x);
    if (height) *height = std::max(0, size.y);
}

wxSize ScrolledWindowPanel::GetWindowBorderSize() const {
    if (m_toolkitBars) return wxPanel::GetWindowBorderSize();
    // The total of both sides: one pixel at each edge, as wide as the pen that onPaint draws the
    // frame with.
    return m_border ? wxSize(2, 2) : wxSize(0, 0);
}

// Puts the bars along the right and bottom edges. With a full area of 300 by 200 and bars 14
// thick, the vertical one gets 14 by 186 at (286, 0), the horizontal one 286 by 14 at (0, 186),
// and the corner 14 by 14 at (286, 186). If one bar is missing its thickness is 0 and the other
// takes the full length.
void ScrolledWindowPanel::layoutScrollBars() {
    const wxSize client = fullClientSize();
    const int w = client.x, h = client.y;
    const int a = m_horizontal ? m_horizontal->GetBestSize().GetHeight() : 0;
    const int b = m_vertical ? m_vertical->GetBestSize().GetWidth() : 0;
    // A bar shorter than its own least length has GTK size its parts
    // negative: it keeps that length, and the panel's edge cuts it off.
    if (m_vertical) {
        m_vertical->SetSize(w - b, 0, b, std::max(h - a, m_vertical->GetBestSize().GetHeight()));
        // The content's windows are siblings of the bars, so the bars have to be kept on top of
        // them.
        m_vertical->Raise();
    }
    if (m_horizontal) {
        m_horizontal->SetSize(0, h - a, std::max(w - b, m_horizontal->GetBestSize().GetWidth()), a);
        m_horizontal->Raise();
    }
    if (m_vertical && m_horizontal) {
        // The square where the bars meet belongs to neither of them. It is covered by a panel made
        // on first need and kept while both bars exist.
        if (!m_corner) {
            m_corner = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                   wxS("panel"));
            m_corner->SetBackgroundColour(scrollBarColours().track);
        }
        m_corner->SetSize(w - b, h - a, b, a);
        m_corner->Raise();
    } else if (m_corner) {
        m_corner->Destroy();
        m_corner = nullptr;
    }
    if (m_vertical) m_vertical->Refresh();
    if (m_horizontal) m_horizontal->Refresh();
}

void ScrolledWindowPanel::SetScrollbar(int orient, int position, int thumbSize, int range, bool refresh) {
    if (m_toolkitBars) {
        wxPanel::SetScrollbar(orient, position, thumbSize, range, refresh);
        return;
    }
    // The thumb size doubles as the page size. A call for a bar that doesn't exist is dropped.
    if (WindowScrollBar* bar = scrollBar(orient)) bar->SetScrollbar(position, thumbSize, range, thumbSize, refresh);
}

void ScrolledWindowPanel::SetScrollPos(int orient, int position, bool refresh) {
    if (m_toolkitBars) {
        wxPanel::SetScrollPos(orient, position, refresh);
        return;
    }
    if (WindowScrollBar* bar = scrollBar(orient)) bar->SetThumbPosition(position);
}

int ScrolledWindowPanel::GetScrollPos(int orient) const {
    if (m_toolkitBars) return wxPanel::GetScrollPos(orient);
    // The bar itself holds the position; without one the answer is 0, as for the thumb and the
    // range below.
    WindowScrollBar* bar = scrollBar(orient);
    return bar ? bar->GetThumbPosition() : 0;
}

int ScrolledWindowPanel::GetScrollThumb(int orient) const {
    if (m_toolkitBars) return wxPanel::GetScrollThumb(orient);
    WindowScrollBar* bar = scrollBar(orient);
    return bar ? bar->GetThumbSize() : 0;
}

int ScrolledWindowPanel::GetScrollRange(int orient) const {
    if (m_toolkitBars) return wxPanel::GetScrollRange(orient);
    WindowScrollBar* bar = scrollBar(orient);
    return bar ? bar->GetRange() : 0;
}

void ScrolledWindowPanel::ScrollWindow(int dx, int dy, const wxRect* rect) {
    wxPanel::ScrollWindow(dx, dy, rect);
    // Scrolling a window moves its children along, the bars and the corner included, so they are
    // put back in place.
    if (!m_toolkitBars) layoutScrollBars();
}

void ScrolledWindowPanel::removeBars(bool horizontal, bool vertical) {
    bool removed = false;
    // Takes the member by reference, so that it is null once its window is destroyed. The mouse is
    // released first, as a window must not be destroyed while it holds the capture.
    auto drop = [&removed](WindowScrollBar*& bar) {
        if (!bar) return;
        if (bar->HasCapture()) bar->ReleaseMouse();
        bar->Destroy();
        bar = nullptr;
        removed = true;
    };
    if (horizontal) drop(m_horizontal);
    if (vertical) drop(m_vertical);
    // Nothing was there to remove, so there is no repaint and no relayout.
    if (!removed) return;
    // The corner needs both bars, so losing either one removes it.
    if (m_corner) {
        m_corner->Destroy();
        m_corner = nullptr;
    }
    Refresh();
    // The content follows at once, through the same path as a real resize.
    SendSizeEvent();
}

void ScrolledWindowPanel::setOwnScrollBars(bool on) {
    m_ownBars = on;
    if (!on) removeBars(true, true);
}

void ScrolledWindowPanel::setHorizontalAllowed(bool allowed) {
    m_horizontalAllowed = allowed;
    if (!allowed) removeBars(true, false);
}

void ScrolledWindowPanel::setVerticalAllowed(bool allowed) {
    m_verticalAllowed = allowed;
    if (!allowed) removeBars(false, true);
}

void ScrolledWindowPanel::onSize(wxSizeEvent& event) {
    // Lets the other size handlers run too, such as the scrolling code that adjusts the ranges.
    event.Skip();
    layoutScrollBars();
}

void ScrolledWindowPanel::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // The parent's colour is used only when the panel has no background of its own, has a parent
    // and is transparent; otherwise its own colour is used.
    wxColour background = UseBgCol() || !GetParent() || !HasTransparentBackground() ? GetBackgroundColour()
                                                                                    : GetParent()->GetBackgroundColour();
    if (!background.IsOk()) background = themeColour(15);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    const wxSize client = fullClientSize();
    if (m_border) {
        // GTK has no non-client area: the frame goes along the client edge.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(App::isDarkTheme() ? wxColour(62, 62, 66) : themeColour(16), 1));
        dc.DrawRectangle(0, 0, client.x, client.y);
    }
    // Fills the square between the bars in the track colour, the same colour the corner panel has.
    if (m_vertical && m_horizontal) {
        const wxSize bars = ownBarsSize();
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(scrollBarColours().track));
        dc.DrawRectangle(client.x - bars.x, client.y - bars.y, bars.x, bars.y);
    }
}

void ScrolledWindowPanel::onBarScroll(wxScrollEvent& event) {
    wxObject* source = event.GetEventObject();
    // Scroll events of controls inside the content also travel up to this panel. They are passed
    // on untouched, or using such a control would scroll the window.
    const bool fromOwnBar = source && (source == m_horizontal || source == m_vertical);
    if (!fromOwnBar || event.GetEventType() == wxEVT_SCROLL_CHANGED) {
        event.Skip();
        return;
    }
    wxScrollWinEvent translated(windowScrollEventFor(event.GetEventType()), event.GetPosition(),
                                event.GetOrientation());
    // From here on the event looks as if the window's own bar had sent it. It goes through the
    // event handler chain, so a handler pushed onto the window sees it before the window does.
    translated.SetEventObject(this);
    GetEventHandler()->ProcessEvent(translated);
}

// ---- scrolled window ------------------------------------------------------------------

ScrolledWindow::ScrolledWindow(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&, long style,
                               const wxString& name) {
    style = App::adjustBorderForThemeDefault(style);
    // A style that names no direction gets both, as a window without bars would have nothing to
    // scroll with.
    if (!(style & (wxHSCROLL | wxVSCROLL))) style |= wxHSCROLL | wxVSCROLL;
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name);
}

ScrolledWindow::ScrolledWindow(wxWindow* parent, long style, const wxString& name) {
    // Must come before Create, which reads the mode to decide on bars, border and handlers.
    useToolkitScrollBars();
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name);
}

ScrolledWindow::~ScrolledWindow() = default;

void ScrolledWindow::setScrollTarget(wxWindow* target) { SetTargetWindow(target); }

void ScrolledWindow::setHideAllScrollBars(bool hide) {
    m_hideAll = hide;
    applyScrollBarPolicy();
}

void ScrolledWindow::setHideHorizontalScrollBar(bool hide) {
    m_hideHorizontal = hide;
    applyScrollBarPolicy();
}

void ScrolledWindow::applyScrollBarPolicy() {
    // The horizontal bar is hidden by either flag, the vertical one only by the flag for all bars.
    const wxScrollbarVisibility horizontal = m_hideAll || m_hideHorizontal ? wxSHOW_SB_NEVER : wxSHOW_SB_DEFAULT;
    const wxScrollbarVisibility vertical = m_hideAll ? wxSHOW_SB_NEVER : wxSHOW_SB_DEFAULT;
    if (usesToolkitScrollBars()) {
        ShowScrollbars(horizontal, vertical);
        return;
    }
    if (horizontal == wxSHOW_SB_NEVER) setHorizontalAllowed(false);
    if (vertical == wxSHOW_SB_NEVER) setVerticalAllowed(false);
}

bool ScrolledWindow::IsScrollbarShown(int orient) const {
    if (usesToolkitScrollBars()) return wxScrolled<ScrolledWindowPanel>::IsScrollbarShown(orient);
    // An own bar counts as shown as long as it exists, even while the content fits and there is
    // nothing to scroll.
    return scrollBar(orient) != nullptr;
}

// Works out one direction's line count, page and position, all in scroll units, and passes them to
// the bar. Lines are rounded up so the last partial one can be reached, pages down but to at least
// 1: a virtual size of 1005 in a window of 200 at 10 pixels a line gives 101 lines and 20 a page.
// No bar, or content that fits, gives 0 lines.
void ScrolledWindow::adjustOwnBar(int orientation, int pixelsPerLine, int windowSize, int virtualSize,
                                  int* position, int* lines, int* linesPerPage) {
    WindowScrollBar* bar = scrollBar(orientation);
    if (bar && pixelsPerLine > 0 && windowSize > 0 && windowSize < virtualSize) {
        *lines = (virtualSize + pixelsPerLine - 1) / pixelsPerLine;
        *linesPerPage = std::max(1, windowSize / pixelsPerLine);
    } else {
        *lines = 0;
        *linesPerPage = 0;
    }
    // The last position that still fills the page, 101 - 20 = 81 in that example; with 0 lines it
    // is 0.
    const int clamped = std::clamp(*position, 0, std::max(0, *lines - *linesPerPage));
    if (clamped != *position && pixelsPerLine > 0) {
        // The position lay beyond the new end, as after the content shrank or the window grew.
        // Going from 90 back to 81 moves the content down by 90 pixels, so that what is drawn
        // agrees with the stored position.
        const int diff = (*position - clamped) * pixelsPerLine;
        m_targetWindow->ScrollWindow(orientation == wxHORIZONTAL ? diff : 0, orientation == wxHORIZONTAL ? 0 : diff);
        *position = clamped;
    }
    // The floor of 1 gives a bar with nothing to scroll a thumb as long as its range, rather than
    // a range of 0.
    if (bar) bar->SetScrollbar(*position, std::max(1, *linesPerPage), std::max(1, *lines), std::max(1, *linesPerPage));
}

void ScrolledWindow::AdjustScrollbars() {
    if (usesToolkitScrollBars()) {
        wxScrolled<ScrolledWindowPanel>::AdjustScrollbars();
        return;
    }
    int vw = 0, vh = 0;
    m_targetWindow->GetVirtualSize(&vw, &vh);
    // The scrolled window may be another one than this; then its own client size counts. One pass
    // is enough, because own bars don't come and go with the content, so the result can't change
    // the size it was computed from.
    const wxSize available = m_targetWindow == this ? GetClientSize() : m_targetWindow->GetClientSize();
    adjustOwnBar(wxHORIZONTAL, m_xScrollPixelsPerLine, available.x, vw, &m_xScrollPosition, &m_xScrollLines,
                 &m_xScrollLinesPerPage);
    adjustOwnBar(wxVERTICAL, m_yScrollPixelsPerLine, available.y, vh, &m_yScrollPosition, &m_yScrollLines,
                 &m_yScrollLinesPerPage);
}

void ScrolledWindow::scrollOneDirection(int orientation, int position, int pixelsPerLine, int* oldPosition) {
    WindowScrollBar* bar = scrollBar(orientation);
    // A position of -1 means this direction is to stay as it is. A direction without a bar, or
    // with a line size of 0, can't scroll.
    if (!bar || position == -1 || position == *oldPosition || !pixelsPerLine) return;
    // The bar has the last word on the position, so it is read back after clamping. With a range
    // of 101 and a page of 20, a request for 95 ends at 81.
    bar->SetThumbPosition(std::clamp(position, 0, std::max(0, bar->GetRange() - bar->GetPageSize())));
    position = bar->GetThumbPosition();
    // A request past the end, made when already there, comes out unchanged and moves nothing.
    if (position == *oldPosition) return;
    // Content moves against the position: from 0 to 5 at 10 pixels a line gives -50, which is 50
    // pixels up or to the left.
    const int diff = (*oldPosition - position) * pixelsPerLine;
    m_targetWindow->ScrollWindow(orientation == wxHORIZONTAL ? diff : 0, orientation == wxHORIZONTAL ? 0 : diff);
    *oldPosition = position;
}

void ScrolledWindow::DoScroll(int x, int y) {
    if (usesToolkitScrollBars()) {
        wxScrolled<ScrolledWindowPanel>::DoScroll(x, y);
        return;
    }
    // Both targets are in scroll units, not pixels, and each direction moves on its own, so a
    // diagonal scroll shifts the content twice.
    scrollOneDirection(wxHORIZONTAL, x, m_xScrollPixelsPerLine, &m_xScrollPosition);
    scrollOneDirection(wxVERTICAL, y, m_yScrollPixelsPerLine, &m_yScrollPosition);
}

}  // namespace vorn::gui::wx
