// The skinned scroll bar: geometry, painting, the repeat timer and input.
#include "framework/gui/grids/ScrollBar.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <map>
#include <utility>

namespace vorn::gui::wx {

// ---- palette ----------------------------------------------------------------------------

ScrollBarColours scrollBarColoursFor(bool dark) {
    ScrollBarColours c;
    if (dark) {
        c.track = wxColour(62, 62, 66);
        c.thumb = wxColour(104, 104, 104);
        c.thumbHover = wxColour(158, 158, 158);
        c.thumbPressed = wxColour(239, 235, 239);
        c.arrowHover = wxColour(28, 151, 234);
    } else {
        c.track = wxColour(232, 232, 232);
        c.thumb = wxColour(210, 210, 210);
        c.thumbHover = wxColour(134, 134, 134);
        c.thumbPressed = wxColour(134, 134, 134);
        c.arrowHover = wxColour(134, 134, 134);
    }
    c.arrow = c.thumbHover;
    return c;
}

const ScrollBarColours& scrollBarColours() {
    static const ScrollBarColours colours = scrollBarColoursFor(App::isDarkTheme());
    return colours;
}

// ---- geometry -----------------------------------------------------------------------------

int64_t ScrollBarSkin::rangeSize() const { return maximum > minimum ? int64_t(maximum) - minimum + 1 : 1; }

wxRect ScrollBarSkin::firstArrowRect() const {
    const int t = thickness();
    return wxRect(rect.x, rect.y, t, t);
}

wxRect ScrollBarSkin::secondArrowRect() const {
    const int t = thickness();
    return vertical() ? wxRect(rect.x, rect.y + rect.height - t, t, t) : wxRect(rect.x + rect.width - t, rect.y, t, t);
}

wxRect ScrollBarSkin::trackRect() const {
    const int t = thickness();
    if (vertical()) {
        wxRect track(rect.x, rect.y + t, rect.width, rect.height - 2 * t);
        if (track.height < t) {
            track = wxRect(0, 0, t, std::min(rect.height, t)).CentreIn(rect);
            track.height += 1;
        }
        return track;
    }
    wxRect track(rect.x + t, rect.y, rect.width - 2 * t, rect.height);
    if (track.width < t) {
        track = wxRect(0, 0, std::min(rect.width, t), t).CentreIn(rect);
        track.width += 1;
    }
    return track;
}

int ScrollBarSkin::trackLength() const {
    const wxRect track = trackRect();
    return vertical() ? track.height : track.width;
}

int64_t ScrollBarSkin::rawThumbLength() const { return int64_t(trackLength()) * page / rangeSize(); }

wxRect ScrollBarSkin::thumbRect() const {
    const wxRect track = trackRect();
    const int64_t length = std::max<int64_t>(rawThumbLength(), thickness() / 2);
    const int64_t span = rangeSize() - page;
    int64_t offset = 0;
    if (pressed)
        offset = dragOffset;
    else if (span > 0)
        offset = (int64_t(trackLength()) - length) * (int64_t(position) - minimum) / span;
    wxRect thumb = track;
    if (vertical()) {
        thumb.y += int(offset);
        thumb.height = int(length);
    } else {
        thumb.x += int(offset);
        thumb.width = int(length);
    }
    return thumb;
}

int ScrollBarSkin::offsetFromPosition(int p) const {
    const int64_t span = rangeSize() - page;
    if (span <= 0) return 0;
    return int((int64_t(trackLength()) - rawThumbLength()) * (int64_t(p) - minimum) / span);
}

int ScrollBarSkin::positionFromOffset(int o) const {
    const int64_t room = int64_t(trackLength()) - rawThumbLength();
    if (room <= 0) return 0;
    return int((rangeSize() - page) * o / room + minimum);
}

int ScrollBarSkin::maxOffset() const { return offsetFromPosition(maximum - page + 1); }

wxRect ScrollBarSkin::pageBackRect() const {
    wxRect track = trackRect();
    const wxRect thumb = thumbRect();
    if (vertical())
        track.height = thumb.y - track.y + 1;
    else
        track.width = thumb.x - track.x + 1;
    return track;
}

wxRect ScrollBarSkin::pageForwardRect() const {
    wxRect track = trackRect();
    const wxRect thumb = thumbRect();
    if (vertical()) {
        const int y = thumb.y + thumb.height - 1;
        track.height = track.y + track.height - y;
        track.y = y;
    } else {
        const int x = thumb.x + thumb.width - 1;
        track.width = track.x + track.width - x;
        track.x = x;
    }
    return track;
}

// ---- painting ---------------------------------------------------------------------------------

namespace {

enum GlyphDirection { GlyphUp, GlyphDown, GlyphLeft, GlyphRight };

// The arrow triangles in a 16 x 16 box.
const wxPoint kGlyphs[4][3] = {
    {{3, 11}, {8, 6}, {13, 11}},
    {{3, 5}, {8, 10}, {13, 5}},
    {{11, 3}, {6, 8}, {11, 13}},
    {{5, 3}, {10, 8}, {5, 13}},
};

uint32_t packColour(const wxColour& c) {
    return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16 | uint32_t(c.Alpha()) << 24;
}

// One glyph per direction, colour and scale, built once.
const wxBitmap& arrowGlyph(int direction, const wxColour& colour, int percent) {
    static std::map<std::pair<uint32_t, int>, wxBitmap> caches[4];
    auto& cache = caches[direction];
    const auto key = std::make_pair(packColour(colour), percent);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const int size = std::max(1, 16 * percent / 100);
    wxBitmap bitmap(size, size, 24);
    // A key colour no theme uses for glyphs becomes the mask.
    const wxColour maskColour = colour == wxColour(255, 0, 255) ? wxColour(0, 255, 0) : wxColour(255, 0, 255);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(maskColour));
        dc.Clear();
        wxPoint points[3];
        for (int i = 0; i < 3; ++i)
            points[i] = wxPoint(kGlyphs[direction][i].x * percent / 100, kGlyphs[direction][i].y * percent / 100);
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour));
        dc.DrawPolygon(3, points);
    }
    bitmap.SetMask(new wxMask(bitmap, maskColour));
    return cache.emplace(key, bitmap).first->second;
}

void drawGlyph(wxDC& dc, const wxBitmap& glyph, const wxRect& square) {
    const wxRect glyphRect = wxRect(glyph.GetSize()).CentreIn(square);
    if (square.Contains(glyphRect)) {
        dc.DrawBitmap(glyph, glyphRect.GetPosition(), true);
        return;
    }
    const wxRect visible = glyphRect.Intersect(square);
    if (visible.IsEmpty()) return;
    const wxRect placed = wxRect(glyph.GetSize()).CentreIn(visible);
    dc.SetClippingRegion(visible);
    dc.DrawBitmap(glyph, placed.GetPosition(), true);
    dc.DestroyClippingRegion();
}

}  // namespace

void ScrollBarSkin::paint(wxWindow* window, wxDC& dc, const wxPoint& pointer, const ScrollBarColours& colours) const {
    if (!isVisible()) return;
    const wxRect first = firstArrowRect(), second = secondArrowRect(), track = trackRect();
    wxRect thumb = thumbRect();
    const bool tooShort = vertical() ? rect.height < rect.width : rect.width < rect.height;
    if (vertical())
        thumb.Inflate(-(thumb.width / 5), 0);
    else
        thumb.Inflate(0, -(thumb.height / 5));

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours.track));
    dc.DrawRectangle(rect);
    if (track.width > 0 && track.height > 0 && !tooShort) {
        const int percent = window ? dpiScalePercent(window) : 100;
        const int firstDirection = vertical() ? GlyphUp : GlyphLeft;
        const int secondDirection = vertical() ? GlyphDown : GlyphRight;
        drawGlyph(dc, arrowGlyph(firstDirection, first.Contains(pointer) ? colours.arrowHover : colours.arrow, percent),
                  first);
        drawGlyph(dc,
                  arrowGlyph(secondDirection, second.Contains(pointer) ? colours.arrowHover : colours.arrow, percent),
                  second);
    }
    const wxColour& thumbColour = pressed ? colours.thumbPressed
                                  : thumb.Contains(pointer) ? colours.thumbHover
                                                            : colours.thumb;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(thumbColour));
    dc.DrawRectangle(thumb);
}

// ---- the control ---------------------------------------------------------------------------------

namespace {

// Two buffers for all bars: one vertical, one horizontal.
wxBitmap& sharedBuffer(bool vertical, const wxSize& size) {
    static wxBitmap buffers[2];
    wxBitmap& buffer = buffers[vertical ? 0 : 1];
    if (!buffer.IsOk() || buffer.GetWidth() < size.x || buffer.GetHeight() < size.y) {
        const int width = std::max(size.x, buffer.IsOk() ? buffer.GetWidth() : 1);
        const int height = std::max(size.y, buffer.IsOk() ? buffer.GetHeight() : 1);
        buffer = wxBitmap(std::max(1, width), std::max(1, height), 24);
    }
    return buffer;
}

}  // namespace

wxEventType windowScrollEventFor(wxEventType type) {
    static const std::pair<wxEventType, wxEventType> table[] = {
        {wxEVT_SCROLL_TOP, wxEVT_SCROLLWIN_TOP},
        {wxEVT_SCROLL_BOTTOM, wxEVT_SCROLLWIN_BOTTOM},
        {wxEVT_SCROLL_LINEUP, wxEVT_SCROLLWIN_LINEUP},
        {wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLLWIN_LINEDOWN},
        {wxEVT_SCROLL_PAGEUP, wxEVT_SCROLLWIN_PAGEUP},
        {wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLLWIN_PAGEDOWN},
        {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLLWIN_THUMBTRACK},
        {wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLLWIN_THUMBRELEASE},
    };
    for (const auto& [scroll, window] : table)
        if (scroll == type) return window;
    return wxEVT_NULL;
}

ScrollBar::ScrollBar(wxWindow* parent, int orientation) {
    const int style = orientation == wxVERTICAL ? wxVERTICAL : wxHORIZONTAL;
    if (App::hasColourTheme()) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        wxControl::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style | wxBORDER_NONE,
                          wxDefaultValidator, "control");
        if (style == wxVERTICAL)
            SetInitialSize(wxSize(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, parent), -1));
        else
            SetInitialSize(wxSize(-1, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, parent)));
        m_impl = std::make_unique<ScrollBarImpl>(style);
        for (const auto& type :
             {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
              wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP,
              wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW,
              wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
            Bind(type, &ScrollBar::onMouse, this);
        Bind(wxEVT_PAINT, &ScrollBar::onPaint, this);
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { stopTracking(); });
    } else {
        wxScrollBar::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                            "scrollBar");
    }
}

ScrollBar::~ScrollBar() {
    setEventSource(nullptr);
    if (m_impl) m_impl->timer.reset();
}

int ScrollBar::GetThumbPosition() const {
    return m_impl ? m_impl->skin.position : wxScrollBar::GetThumbPosition();
}
int ScrollBar::GetThumbSize() const { return m_impl ? m_thumbSize : wxScrollBar::GetThumbSize(); }
int ScrollBar::GetPageSize() const { return m_impl ? m_pageSize : wxScrollBar::GetPageSize(); }
int ScrollBar::GetRange() const { return m_impl ? m_range : wxScrollBar::GetRange(); }

void ScrollBar::SetScrollbar(int position, int thumbSize, int range, int pageSize, bool refresh) {
    if (!m_impl) {
        wxScrollBar::SetScrollbar(position, thumbSize, range, pageSize, refresh);
        return;
    }
    const bool changed = position != m_impl->skin.position || thumbSize != m_thumbSize || range != m_range ||
                         pageSize != m_pageSize;
    m_thumbSize = thumbSize;
    m_range = range;
    m_pageSize = pageSize;
    m_impl->skin.position = position;
    update();
    if (refresh && changed) Refresh(true, nullptr);
}

int ScrollBar::clampPosition(int position) const {
    position = std::min(position, GetRange() - GetPageSize());
    return std::max(position, 0);
}

void ScrollBar::SetThumbPosition(int position) {
    if (!m_impl) {
        wxScrollBar::SetThumbPosition(position);
        return;
    }
    position = clampPosition(position);
    if (position == m_impl->skin.position) return;
    m_impl->skin.position = position;
    Refresh(true, nullptr);
    sendNotification(wxEVT_SCROLL_CHANGED);
}

bool ScrollBar::ScrollLines(int lines) {
    const int target = clampPosition(GetThumbPosition() + lines);
    if (target == GetThumbPosition()) return false;
    SetThumbPosition(target);
    return true;
}

void ScrollBar::update() {
    if (!m_impl) return;
    ScrollBarSkin& skin = m_impl->skin;
    skin.position = GetThumbPosition();
    skin.minimum = 0;
    skin.maximum = GetRange();
    skin.page = GetPageSize();
    const wxSize size = GetSize();
    skin.rect = wxRect(0, 0, size.x, size.y);
    skin.pressed = m_impl->grabbed && m_impl->dragging;
}

void ScrollBar::sendNotification(wxEventType type) {
    const int orientation = int(GetWindowStyleFlag() & (wxVERTICAL | wxHORIZONTAL));
    if (m_windowScrollEvents && type != wxEVT_SCROLL_CHANGED) {
        wxScrollWinEvent event(windowScrollEventFor(type), GetThumbPosition(), orientation);
        event.SetEventObject(this);
        if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
        return;
    }
    wxScrollEvent event(type, GetId(), GetThumbPosition(), orientation);
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

void ScrollBar::stopTracking() {
    if (!m_impl) return;
    m_impl->timer.reset();
    m_impl->skin.dragOffset = -1;
    m_impl->dragging = false;
    if (HasCapture()) ReleaseMouse();
}

void ScrollBarImpl::handleClick(ScrollBar& bar, wxPoint p) {
    const ScrollBarSkin& s = skin;
    if (s.vertical())
        p.x = s.rect.x + 1;
    else
        p.y = s.rect.y + 1;
    wxRect hit;
    wxEventType type = wxEVT_NULL;
    int target = 0;
    if (s.firstArrowRect().Contains(p)) {
        hit = s.firstArrowRect();
        target = s.position - 1;
        type = wxEVT_SCROLL_LINEUP;
    } else if (s.secondArrowRect().Contains(p)) {
        hit = s.secondArrowRect();
        target = s.position + 1;
        type = wxEVT_SCROLL_LINEDOWN;
    } else if (s.pageBackRect().Contains(p)) {
        hit = s.pageBackRect();
        target = s.position - bar.GetPageSize();
        type = wxEVT_SCROLL_PAGEUP;
    } else if (s.pageForwardRect().Contains(p)) {
        hit = s.pageForwardRect();
        target = s.position + bar.GetPageSize();
        type = wxEVT_SCROLL_PAGEDOWN;
    } else {
        return;
    }
    GuardedPtr<ScrollBar> alive(&bar);
    bar.SetThumbPosition(target);
    if (!alive.get()) return;
    bar.sendNotification(type);
    if (!alive.get()) return;
    if (!timer && !hit.IsEmpty()) {
        timer = std::make_unique<ScrollTimer>([alive, p] {
            if (ScrollBar* b = alive.get(); b && b->impl()) {
                b->update();
                b->impl()->handleClick(*b, p);
            }
        });
        timer->Start(100, wxTIMER_CONTINUOUS);
    }
}

void ScrollBar::onMouse(wxMouseEvent& event) {
    GuardedPtr<ScrollBar> alive(this);
    ScrollBarImpl& impl = *m_impl;
    ScrollBarSkin& skin = impl.skin;
    const wxPoint p = event.GetPosition();
    const wxEventType type = event.GetEventType();
    update();
    // The toolkit hands the second of two quick presses on one spot over as
    // a double click instead of a press: it steps the bar as a press does.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        if (!HasCapture()) CaptureMouse();
        if (skin.thumbRect().Contains(p)) {
            impl.grabbed = impl.dragging = true;
            impl.dragStartCoord = skin.vertical() ? p.y : p.x;
            impl.dragStartPosition = skin.position;
            skin.dragOffset = skin.offsetFromPosition(skin.position);
        } else {
            impl.grabbed = false;
            impl.handleClick(*this, p);
        }
    } else if (type == wxEVT_LEFT_UP) {
        const bool grabbed = impl.grabbed;
        stopTracking();
        if (grabbed) {
            impl.grabbed = false;
            sendNotification(wxEVT_SCROLL_THUMBRELEASE);
            if (alive.get()) sendNotification(wxEVT_SCROLL_CHANGED);
        }
    } else if (type == wxEVT_MOTION) {
        if (impl.dragging && impl.grabbed) {
            const int delta = (skin.vertical() ? p.y : p.x) - impl.dragStartCoord;
            int offset = skin.offsetFromPosition(impl.dragStartPosition) + delta;
            offset = std::max(0, std::min(offset, skin.maxOffset()));
            skin.dragOffset = offset;
            int position = skin.positionFromOffset(offset);
            if (position != skin.position) {
                position = clampPosition(position);
                if (position != skin.position) {
                    skin.position = position;
                    Refresh(true, nullptr);
                    sendNotification(wxEVT_SCROLL_THUMBTRACK);
                }
            }
        }
    } else if (type == wxEVT_MOUSEWHEEL) {
        // The wheel over the bar itself moves it as the wheel over its
        // owner does, and tells the owner, which never saw that wheel.
        const int before = GetThumbPosition();
        onSourceWheel(event);
        if (alive.get() && GetThumbPosition() != before) {
            sendNotification(wxEVT_SCROLL_THUMBTRACK);
            if (alive.get()) sendNotification(wxEVT_SCROLL_CHANGED);
        }
    } else {
        event.Skip();
    }
    if (!alive.get()) return;
    Refresh(true, nullptr);
    Update();
}

void ScrollBar::onPaint(wxPaintEvent&) {
    update();
    const wxSize size = GetClientSize();
    wxBufferedPaintDC dc(this, sharedBuffer(m_impl->skin.vertical(), size));
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    m_impl->skin.paint(this, dc, pointer);
}

void ScrollBar::setEventSource(wxEvtHandler* source) {
    wxEvtHandler* old = m_eventSource.get();
    if (source == old) return;
    if (old) {
        old->Unbind(wxEVT_MOUSEWHEEL, &ScrollBar::onSourceWheel, this);
        old->Unbind(wxEVT_CHAR_HOOK, &ScrollBar::onSourceKey, this);
    }
    m_eventSource = source;
    if (source) {
        source->Bind(wxEVT_MOUSEWHEEL, &ScrollBar::onSourceWheel, this);
        source->Bind(wxEVT_CHAR_HOOK, &ScrollBar::onSourceKey, this);
    }
}

void ScrollBar::onSourceWheel(wxMouseEvent& event) {
    const int rotation = event.GetWheelRotation();
    const bool vertical = (GetWindowStyleFlag() & wxVERTICAL) != 0;
    const wxMouseWheelAxis axis = vertical ? wxMOUSE_WHEEL_VERTICAL : wxMOUSE_WHEEL_HORIZONTAL;
    if (rotation == 0 || event.GetWheelAxis() != axis) {
        event.Skip();
        return;
    }
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    m_wheelRemainder += rotation;
    if (std::abs(m_wheelRemainder) < delta) return;
    const int lines = m_wheelRemainder / delta;
    m_wheelRemainder %= delta;
    ScrollLines(-lines);
}

void ScrollBar::onSourceKey(wxKeyEvent& event) {
    GuardedPtr<ScrollBar> alive(this);
    const int position = GetThumbPosition();
    switch (event.GetKeyCode()) {
        case WXK_END:
            SetThumbPosition(GetRange() - GetPageSize());
            if (alive.get()) sendNotification(wxEVT_SCROLL_BOTTOM);
            break;
        case WXK_HOME:
            SetThumbPosition(0);
            if (alive.get()) sendNotification(wxEVT_SCROLL_TOP);
            break;
        case WXK_UP:
        case WXK_LEFT:
            SetThumbPosition(position - 1);
            if (alive.get()) sendNotification(wxEVT_SCROLL_LINEUP);
            break;
        case WXK_DOWN:
        case WXK_RIGHT:
            SetThumbPosition(position + 1);
            if (alive.get()) sendNotification(wxEVT_SCROLL_LINEDOWN);
            break;
        case WXK_PAGEUP:
            SetThumbPosition(position - GetPageSize());
            if (alive.get()) sendNotification(wxEVT_SCROLL_PAGEUP);
            break;
        case WXK_PAGEDOWN:
            SetThumbPosition(position + GetPageSize());
            if (alive.get()) sendNotification(wxEVT_SCROLL_PAGEDOWN);
            break;
        default:
            event.Skip();
            break;
    }
}

}  // namespace vorn::gui::wx
