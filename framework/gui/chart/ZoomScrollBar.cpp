/*
 * Paints two kinds of scroll bar with resizable thumbs and turns mouse input into scrolling,
 * zooming and paging. Both kinds share the painting, hit testing and mouse code at the top, and
 * pass in their own part numbers and callbacks. A press records which part was hit; on the track
 * it starts timed paging, on the thumb it notes the starting state and begins a drag, whose moves
 * are then computed from that state. The thumb rectangle is not stored but derived from the
 * current values, so the drag code has to invert the same formulas.
 */
#include "framework/gui/chart/ZoomScrollBar.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorn::gui::wx {

namespace {

// Shrinks r across the bar by d on both sides.
wxRect shrinkAcross(wxRect r, bool vertical, int d) {
    if (vertical)
        r.Deflate(d, 0);
    else
        r.Deflate(0, d);
    return r;
}

// The thumb cut up along the bar. On a thumb shorter than two grips the end pieces overlap and
// body gets a negative length, so users of it must check its size.
struct ThumbParts {
    wxRect start, end, body;
};

ThumbParts splitThumb(const wxRect& thumb, bool vertical, int grip) {
    // With a grip of 6, a thumb 50 pixels long is cut into 6, 38 and 6. One of 10 pixels gives two
    // grips that overlap by 2 and a body of -2.
    ThumbParts p;
    if (vertical) {
        p.start = wxRect(thumb.x, thumb.y, thumb.width, std::min(grip, thumb.height));
        p.end = wxRect(thumb.x, thumb.y + thumb.height - std::min(grip, thumb.height), thumb.width,
                       std::min(grip, thumb.height));
        p.body = wxRect(thumb.x, thumb.y + grip, thumb.width, thumb.height - 2 * grip);
    } else {
        p.start = wxRect(thumb.x, thumb.y, std::min(grip, thumb.width), thumb.height);
        p.end = wxRect(thumb.x + thumb.width - std::min(grip, thumb.width), thumb.y, std::min(grip, thumb.width),
                       thumb.height);
        p.body = wxRect(thumb.x + grip, thumb.y, thumb.width - 2 * grip, thumb.height);
    }
    return p;
}

// The shared painting of both bars; the parts are numbered per bar.
void paintBar(wxDC& dc, const wxSize& client, const wxRect& thumb, bool vertical, int grip, int scalePercent,
              const ScrollBarColours& colours, int hoverPart, int bodyId, int startId, int endId, bool pressed,
              bool inside) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours.track));
    // Covers the whole client area first, because the DC may hold an earlier picture, for example
    // another bar's in a shared buffer.
    dc.DrawRectangle(wxRect(wxPoint(0, 0), client));
    const ThumbParts parts = splitThumb(thumb, vertical, grip);
    // The thumb is inset 3 pixels on each side at 100 percent scale and 4 at 150, as the division
    // rounds down.
    const int inset = scalePercent * 3 / 100;
    auto fill = [&](const wxRect& r, int id) {
        const wxRect shrunk = shrinkAcross(r, vertical, inset);
        // Drops the negative body of a short thumb, and a thumb that the inset has used up on a
        // very narrow bar.
        if (shrunk.width <= 0 || shrunk.height <= 0) return;
        wxColour c = colours.thumb;
        // Pressed comes before hover and does not depend on the pointer being inside, so a dragged
        // part keeps its pressed colour when the pointer leaves the bar.
        if (id == hoverPart) {
            if (pressed)
                c = colours.thumbPressed;
            else if (inside)
                c = colours.thumbHover;
        }
        dc.SetBrush(wxBrush(c));
        dc.DrawRectangle(shrunk);
    };
    fill(parts.body, bodyId);
    fill(parts.start, startId);
    fill(parts.end, endId);
    if (grip > 2) {
        // Lines in the track colour part the grips from the body. For a vertical thumb at 40 with
        // length 50 and grip 6 they lie at 46 and 83.
        dc.SetPen(wxPen(colours.track, 1, wxPENSTYLE_SOLID));
        if (vertical) {
            const int y1 = thumb.y + grip, y2 = thumb.y + thumb.height - grip - 1;
            dc.DrawLine(thumb.x, y1, thumb.x + thumb.width, y1);
            dc.DrawLine(thumb.x, y2, thumb.x + thumb.width, y2);
        } else {
            const int x1 = thumb.x + grip, x2 = thumb.x + thumb.width - grip - 1;
            dc.DrawLine(x1, thumb.y, x1, thumb.y + thumb.height);
            dc.DrawLine(x2, thumb.y, x2, thumb.y + thumb.height);
        }
    }
}

int hitThumb(const wxRect& thumb, const wxPoint& point, bool vertical, int grip, int outside, int body, int start,
             int end) {
    if (!thumb.Contains(point)) return outside;
    const ThumbParts parts = splitThumb(thumb, vertical, grip);
    // Where the grips of a short thumb overlap, the start grip wins. The body is what remains, so
    // its rectangle is not consulted.
    if (parts.start.Contains(point)) return start;
    if (parts.end.Contains(point)) return end;
    return body;
}

wxStockCursor cursorFor(bool body, bool grip, bool vertical) {
    if (body) return wxCURSOR_HAND;
    if (grip) return vertical ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE;
    return wxCURSOR_ARROW;
}

// The travel since the drag's start position, not since the previous move. Callers must add it to
// values noted at the press, which keeps rounding errors from piling up over a long drag.
wxPoint dragOffset(const wxPoint& point) { return point - DragEventHandler::instance().info().startPosition; }

// What each bar does its own way when the mouse handling below needs it.
struct BarMouseHooks {
    int trackPart;          // the hit part that means "on the track"
    bool repaintOnPress;    // redraw before a press or a double-click is handled
    std::function<void()> repaint;
    std::function<void()> stopPaging;
    std::function<void(const wxPoint&)> pressTrack;
    std::function<void()> beginThumbDrag;  // notes where the thumb started
};

// The mouse handling both bars share: hover and cursor, a press on the track
// or the thumb, double-clicks, and the pointer's coming and going.
template <class Bar>
void handleBarMouse(Bar& bar, wxMouseEvent& event, int& hoverPart, bool& mouseInside, const BarMouseHooks& hooks) {
    // Skipped so that the toolkit's default handling of the event still runs.
    event.Skip();
    const wxPoint point = event.GetPosition();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MOTION) {
        const int part = bar.hitTest(point);
        // Moving about within one part causes no redraw; only crossing into another part does.
        if (part != hoverPart) {
            hoverPart = part;
            hooks.repaint();
        }
        bar.SetCursor(wxCursor(
            cursorFor(part == Bar::Body, part == Bar::StartGrip || part == Bar::EndGrip, bar.isVertical())));
    } else if (type == wxEVT_LEFT_DOWN) {
        if (hooks.repaintOnPress) hooks.repaint();
        // This also fixes what a drag will do: onDragMove reads the hover part to choose between
        // scrolling and moving one end.
        hoverPart = bar.hitTest(point);
        if (hoverPart == hooks.trackPart) {
            hooks.pressTrack(point);
        } else {
            // Must come before startDrag, since the drag's moves are worked out from the state
            // noted here.
            hooks.beginThumbDrag();
            startDrag(&bar, 1, bar.ClientToScreen(point), nullptr);
        }
    } else if (type == wxEVT_LEFT_DCLICK) {
        if (hooks.repaintOnPress) hooks.repaint();
        bar.doubleClicked(point);
        // Looked up after doubleClicked has been sent, so if a slot changed the zoom, the test
        // uses the thumb as it now stands.
        const int part = bar.hitTest(point);
        if (part == Bar::Body) bar.thumbDoubleClicked(point);
        // The second press of a quick pair arrives as a double-click instead of a button-down, so
        // it has to page here too, or fast clicking on the track would lose every other step.
        if (part == hooks.trackPart) {
            hoverPart = hooks.trackPart;
            hooks.pressTrack(point);
        }
    } else if (type == wxEVT_LEFT_UP) {
        hooks.stopPaging();
    } else if (type == wxEVT_ENTER_WINDOW) {
        mouseInside = true;
        hooks.repaint();
    } else if (type == wxEVT_LEAVE_WINDOW) {
        // The button may be released outside the window, where this handler might not hear of it,
        // so leaving ends the paging as well.
        hooks.stopPaging();
        mouseInside = false;
        hooks.repaint();
    }
}

}  // namespace

// ------------------------------------------------------------ fractions

ZoomScrollBar::ZoomScrollBar(wxWindow* parent, int orientation)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_orientation(orientation), m_colours(scrollBarColours()),
      m_minThumbLength(17 * dpiScalePercent(this) / 100), m_gripLength(6 * dpiScalePercent(this) / 100) {
    m_canvas.attach(this, this, &ZoomScrollBar::paint);
    SetMinSize(isVertical() ? scaleSize(this, 16, 18) : scaleSize(this, 18, 16));
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW})
        Bind(type, &ZoomScrollBar::onMouse, this);
    m_canvas.redraw(true);
}

ZoomScrollBar::~ZoomScrollBar() {
    // The drag handler may still point at this bar, so its drag is ended before the object goes.
    if (DragEventHandler::instance().handler() == this) DragEventHandler::instance().finishDrag(true);
    // Asks exists first, so that destroying a bar does not create the timer just to stop it.
    if (ZoomScrollBarTimer::exists()) ZoomScrollBarTimer::instance().stop(this);
}

double ZoomScrollBar::clampZoom(double z) const { return z > 1 ? 1.0 : std::max(m_minZoom, z); }

void ZoomScrollBar::emitAndRepaint() {
    // Slots run before the redraw is requested; a value they set in turn is the one that gets
    // drawn.
    zoomChanged(m_zoom, m_position);
    repaint();
}

void ZoomScrollBar::repaint() { m_canvas.redraw(true); }

void ZoomScrollBar::setZoom(double z) {
    z = clampZoom(z);
    // Compared after clamping, so asking for 1.5 at full zoom sends nothing. A slot that sets the
    // same value again ends here too, instead of recursing.
    if (z == m_zoom) return;
    m_zoom = z;
    emitAndRepaint();
}

void ZoomScrollBar::setPosition(double p) {
    p = std::clamp(p, 0.0, 1.0);
    if (p == m_position) return;
    m_position = p;
    emitAndRepaint();
}

void ZoomScrollBar::setZoomAndPosition(double z, double p) {
    z = clampZoom(z);
    p = std::clamp(p, 0.0, 1.0);
    if (z == m_zoom && p == m_position) return;
    m_zoom = z;
    m_position = p;
    emitAndRepaint();
}

// The pixels the thumb can travel, which is the client length less the thumb. It is 0 when the
// thumb fills the bar, and scrollBy then leaves the position alone.
int ZoomScrollBar::trackLength() const {
    const wxSize c = GetClientSize();
    const int along = isVertical() ? c.y : c.x;
    return std::max(0, along - (isVertical() ? thumbRect().height : thumbRect().width));
}

void ZoomScrollBar::scrollBy(int pixels) {
    const int track = trackLength();
    setPosition(m_position + (track <= 0 ? 0.0 : double(pixels) / track));
}

void ZoomScrollBar::repeatPage() { scrollBy(m_pageStep); }

void ZoomScrollBar::setColours(const ScrollBarColours& colours) {
    m_colours = colours;
    repaint();
}

// The length runs linearly from the minimum thumb at minimum zoom to the full bar at zoom 1, and
// the position places the thumb within the room left over. A bar of 200 pixels with a minimum of
// 17, at zoom 0.5 and position 0.5, gets a length of 108 and starts at 46.
wxRect ZoomScrollBar::thumbRect() const {
    const wxSize c = GetClientSize();
    const int along = isVertical() ? c.y : c.x;
    const int length =
        int((along - m_minThumbLength) * (m_zoom - m_minZoom) / (1 - m_minZoom) + m_minThumbLength);
    const int start = int(std::floor((along - length) * m_position + 0.5));
    return isVertical() ? wxRect(0, start, c.x, length) : wxRect(start, 0, length, c.y);
}

int ZoomScrollBar::hitTest(const wxPoint& point) const {
    return hitThumb(thumbRect(), point, isVertical(), m_gripLength, None, Body, StartGrip, EndGrip);
}

void ZoomScrollBar::drawInto(wxDC& dc) {
    // Being the current drag handler is what counts as pressed; no separate flag is kept.
    const bool pressed = DragEventHandler::instance().handler() == this;
    paintBar(dc, GetClientSize(), thumbRect(), isVertical(), m_gripLength, dpiScalePercent(this), m_colours,
             m_hoverPart, Body, StartGrip, EndGrip, pressed, m_mouseInside);
}

void ZoomScrollBar::paint(wxBitmap& bitmap) {
    wxMemoryDC dc(bitmap);
    drawInto(dc);
}

void ZoomScrollBar::pressTrack(const wxPoint& point) {
    const wxRect thumb = thumbRect();
    const bool before = isVertical() ? point.y < thumb.y : point.x < thumb.x;
    // The direction is settled at the press. The bar moves 5 pixels at once and the timer repeats
    // the same step until the button is released or the pointer leaves.
    m_pageStep = before ? -5 : 5;
    scrollBy(m_pageStep);
    ZoomScrollBarTimer::instance().start(this);
}

void ZoomScrollBar::stopPaging() {
    if (ZoomScrollBarTimer::exists()) ZoomScrollBarTimer::instance().stop(this);
}

void ZoomScrollBar::onMouse(wxMouseEvent& event) {
    handleBarMouse(*this, event, m_hoverPart, m_mouseInside,
                   {None, true, [this] { repaint(); }, [this] { stopPaging(); },
                    [this](const wxPoint& point) { pressTrack(point); }, [this] { m_dragStartThumb = thumbRect(); }});
}

// Rebuilds the thumb from the rectangle noted at the press plus the pointer's travel, then inverts
// thumbRect to get zoom and position. With a 200 pixel bar and a thumb at 46 of length 108,
// pulling the end grip 20 pixels gives length 128, zoom about 0.607 and position 46 / 72, about
// 0.639.
void ZoomScrollBar::onDragMove(const wxPoint& point) {
    const wxPoint offset = dragOffset(point);
    const wxSize c = GetClientSize();
    const bool vertical = isVertical();
    const int along = vertical ? c.y : c.x;
    const int d = vertical ? offset.y : offset.x;
    const wxRect& t = m_dragStartThumb;
    const int tStart = vertical ? t.y : t.x;
    const int tLength = vertical ? t.height : t.width;
    int start = tStart, length = tLength;
    if (m_hoverPart == Body) {
        start = std::min(d + tStart, along - tLength);
        if (start < 1) start = 0;
    } else if (m_hoverPart == StartGrip) {
        length = std::max(m_minThumbLength, tLength - d);
        // The far end stays where it was while the start grip moves, even once the minimum length
        // has stopped the shrinking.
        start = tStart + tLength - length;
    } else if (m_hoverPart == EndGrip) {
        length = std::max(m_minThumbLength, tLength + d);
    }
    wxRect thumb = vertical ? wxRect(t.x, start, t.width, length) : wxRect(start, t.y, length, t.height);
    // Cuts off what a grip was pulled past the bar's edge, so the length cannot exceed the bar.
    thumb.Intersect(wxRect(wxPoint(0, 0), c));
    const int s = vertical ? thumb.y : thumb.x;
    const int len = vertical ? thumb.height : thumb.width;
    // Dragging the body leaves the zoom untouched; recomputing it from whole pixels would make it
    // drift.
    if (m_hoverPart == StartGrip || m_hoverPart == EndGrip)
        m_zoom = (len - m_minThumbLength) * (1 - m_minZoom) / double(along - m_minThumbLength) + m_minZoom;
    // A thumb that fills the bar has no room to move and would divide by zero, so the old position
    // is kept.
    if (len < along) m_position = double(s) / double(along - len);
    zoomChanged(m_zoom, m_position);
    repaint();
    Update();
}

void ZoomScrollBar::onDragEnd(bool, const wxPoint&) { repaint(); }

// ----------------------------------------------------------- the timer

class ZoomScrollBarTimer::Impl : public wxTimer {
public:
    explicit Impl(ZoomScrollBarTimer& owner) : m_owner(owner) {}
    void Notify() override { m_owner.tick(); }

private:
    ZoomScrollBarTimer& m_owner;
};

namespace {
// Created on first use inside the function, so exists can look at the slot without making a timer.
std::unique_ptr<ZoomScrollBarTimer>& timerSlot() {
    static std::unique_ptr<ZoomScrollBarTimer> slot;
    return slot;
}
}  // namespace

ZoomScrollBarTimer& ZoomScrollBarTimer::instance() {
    if (!timerSlot()) timerSlot().reset(new ZoomScrollBarTimer());
    return *timerSlot();
}

bool ZoomScrollBarTimer::exists() { return bool(timerSlot()); }

ZoomScrollBarTimer::ZoomScrollBarTimer() : m_timer(std::make_unique<Impl>(*this)) {
    // A wxTimer must not outlive the toolkit.
    if (auto* app = dynamic_cast<App*>(wxTheApp)) app->exitSignal.connect([this] { m_timer.reset(); }, this);
}

ZoomScrollBarTimer::~ZoomScrollBarTimer() = default;

void ZoomScrollBarTimer::dropDead() {
    std::erase_if(m_bars, [](const GuardedPtr<ZoomScrollBar>& p) { return !p.get(); });
}

void ZoomScrollBarTimer::start(ZoomScrollBar* bar) {
    dropDead();
    // A bar listed twice would page twice on each tick.
    if (std::none_of(m_bars.begin(), m_bars.end(), [bar](const auto& p) { return p.get() == bar; }))
        m_bars.emplace_back(bar);
    // The timer pointer is null once the application's exit signal has come, so it is checked
    // before use here and in stop.
    if (m_timer) m_timer->Start(100, wxTIMER_CONTINUOUS);
}

void ZoomScrollBarTimer::stop(ZoomScrollBar* bar) {
    // Clears out destroyed bars along with the given one, so that they cannot keep the timer
    // running.
    std::erase_if(m_bars, [bar](const GuardedPtr<ZoomScrollBar>& p) { return !p.get() || p.get() == bar; });
    if (m_bars.empty() && m_timer) m_timer->Stop();
}

void ZoomScrollBarTimer::tick() {
    dropDead();
    // Paging sends zoomChanged, and a slot may stop or destroy bars, which alters m_bars. Walking
    // a copy keeps the loop valid, and its guarded pointers read null for a bar that died on the
    // way.
    m_pending = m_bars;
    for (auto& p : m_pending)
        if (ZoomScrollBar* bar = p.get()) bar->repeatPage();
    m_pending.clear();
}

bool ZoomScrollBarTimer::isRunning() const { return m_timer && m_timer->IsRunning(); }

// ------------------------------------------------------------- integers

ZoomScrollBar2::ZoomScrollBar2(wxWindow* parent, int orientation)
    : Panel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS | wxBORDER_NONE,
            "vornpanel"),
      m_orientation(orientation), m_colours(scrollBarColours()),
      m_minThumbLength(17 * dpiScalePercent(this) / 100), m_gripLength(6 * dpiScalePercent(this) / 100) {
    // Together with the empty erase handler below, this leaves the background to onPaint, which
    // avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(isVertical() ? scaleSize(this, 16, 18) : scaleSize(this, 18, 16));
    for (const auto& type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW,
                             wxEVT_LEAVE_WINDOW})
        Bind(type, &ZoomScrollBar2::onMouse, this);
    Bind(wxEVT_PAINT, &ZoomScrollBar2::onPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        Refresh();
    });
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
}

ZoomScrollBar2::~ZoomScrollBar2() {
    if (DragEventHandler::instance().handler() == this) DragEventHandler::instance().finishDrag(true);
    stopScrollTimer();
}

// A negative limit is switched off. The upper limit is applied last, so it wins if the two
// contradict each other: limits of 10 and 5 give 5.
int64_t ZoomScrollBar2::clampPage(int64_t p) const {
    if (m_minPage >= 0) p = std::max(p, m_minPage);
    if (m_maxPage >= 0) p = std::min(p, m_maxPage);
    return p;
}

void ZoomScrollBar2::setPageLimits(int64_t minPage, int64_t maxPage) {
    m_minPage = minPage;
    m_maxPage = maxPage;
}

bool ZoomScrollBar2::set(int64_t position, int64_t page, int64_t total) {
    page = clampPage(page);
    // The page is clamped before this test, so a request that clamps to the present values returns
    // false and setAndNotify stays silent. The position is stored as given.
    if (position == m_position && page == m_page && total == m_total) return false;
    m_position = position;
    m_page = page;
    m_total = total;
    Refresh();
    return true;
}

bool ZoomScrollBar2::setAndNotify(int64_t position, int64_t page, int64_t total) {
    if (!set(position, page, total)) return false;
    changed(m_position, m_page, m_total);
    return true;
}

void ZoomScrollBar2::scrollByPixels(int px) {
    const int width = GetClientSize().x;
    const int64_t d = width <= 0 ? 0 : int64_t(px) * (m_total - m_page) / width;
    int64_t p = std::max<int64_t>(m_position + d, 0);
    // Keeps the last page in view: with total 100 and page 20, a step from 78 to 82 ends at 80.
    p = std::min(p, m_total - m_page);
    setPosition(p);
}

void ZoomScrollBar2::repeatPage() { scrollByPixels(m_pageStep); }

// An empty total counts as fully visible.
double ZoomScrollBar2::zoomFraction() const { return m_total == 0 ? 1.0 : double(m_page) / double(m_total); }

double ZoomScrollBar2::positionFraction() const {
    // When the page covers the total there is nowhere to scroll, so 0 is returned instead of
    // dividing by zero.
    return m_total == m_page ? 0.0 : double(m_position) / double(m_total - m_page);
}

void ZoomScrollBar2::startScrollTimer() {
    if (!m_repeatTimer) {
        m_repeatTimer = std::make_unique<wxTimer>();
        GuardedPtr<GuardedObject> guard(this);
        m_repeatTimer->Bind(wxEVT_TIMER, [guard, this](wxTimerEvent&) {
            // The guard reads null once the bar is gone, so a late tick does not touch a dead
            // object.
            if (guard.get()) repeatPage();
        });
    }
    m_repeatTimer->Start(100, wxTIMER_CONTINUOUS);
}

void ZoomScrollBar2::stopScrollTimer() {
    if (!m_repeatTimer) return;
    m_repeatTimer->Stop();
    m_repeatTimer.reset();
}

// Adds the minimum length to a proportional share of the rest, so the thumb still ends flush with
// the bar. With 217 pixels, a minimum of 17, total 1000, page 250 and position 500, it starts at
// 100 and is 67 long; at position 750 it runs from 150 to 217. With a total of 0 it fills the bar.
wxRect ZoomScrollBar2::thumbRect() const {
    const wxSize c = GetClientSize();
    const int along = isVertical() ? c.y : c.x;
    int64_t start = 0, length = along;
    if (m_total != 0) {
        length = m_minThumbLength + m_page * (along - m_minThumbLength) / m_total;
        start = m_position * (along - m_minThumbLength) / m_total;
    }
    wxRect thumb = isVertical() ? wxRect(m_margin, int(start), c.x - 2 * m_margin, int(length))
                                : wxRect(int(start), m_margin, int(length), c.y - 2 * m_margin);
    // Hit testing uses this narrowed rectangle too, so the pixel shaved off each side counts as
    // track.
    return shrinkAcross(thumb, isVertical(), 1);
}

int ZoomScrollBar2::hitTest(const wxPoint& point) const {
    const wxRect thumb = thumbRect();
    if (!thumb.Contains(point)) return Track;
    // Without resizing the grips are not reported, so a press at either end of the thumb scrolls.
    if (!m_resizable) return Body;
    return hitThumb(thumb, point, isVertical(), m_gripLength, Track, Body, StartGrip, EndGrip);
}

void ZoomScrollBar2::drawInto(wxDC& dc) {
    const bool pressed = DragEventHandler::instance().handler() == this;
    paintBar(dc, GetClientSize(), thumbRect(), isVertical(), m_gripLength, dpiScalePercent(this), m_colours,
             m_hoverPart, Body, StartGrip, EndGrip, pressed, m_mouseInside);
}

void ZoomScrollBar2::onPaint(wxPaintEvent&) {
    // One buffer per orientation, shared by all bars.
    static wxBitmap buffers[2];
    wxBitmap& buffer = buffers[isVertical() ? 1 : 0];
    const wxSize c = GetClientSize();
    // The buffer grows to the largest bar seen in each direction and does not shrink, so bars of
    // differing sizes do not cause a new bitmap at each paint.
    if (!buffer.IsOk() || buffer.GetWidth() < c.x || buffer.GetHeight() < c.y)
        buffer = wxBitmap(std::max(c.x, buffer.IsOk() ? buffer.GetWidth() : 1),
                          std::max(c.y, buffer.IsOk() ? buffer.GetHeight() : 1), 24);
    wxBufferedPaintDC dc(this, buffer);
    drawInto(dc);
}

void ZoomScrollBar2::pressTrack(const wxPoint& point) {
    const wxRect thumb = thumbRect();
    const bool before = isVertical() ? point.y < thumb.y : point.x < thumb.x;
    m_pageStep = before ? -5 : 5;
    scrollByPixels(m_pageStep);
    startScrollTimer();
}

void ZoomScrollBar2::onMouse(wxMouseEvent& event) {
    handleBarMouse(*this, event, m_hoverPart, m_mouseInside,
                   {Track, false, [this] { Refresh(); }, [this] { stopScrollTimer(); },
                    [this](const wxPoint& point) { pressTrack(point); },
                    [this] {
                        m_dragStartThumb = thumbRect();
                        m_dragStartPosition = m_position;
                        // The end is noted as well as the start, because each grip moves one of
                        // them and measures the page against the other.
                        m_dragStartEnd = m_position + m_page;
                    }});
}

// Turns pixels into units with the scale thumbRect uses: on 217 pixels with a minimum of 17 and
// total 1000, a travel of 20 means 100 units. The new values are stored directly, then sent out as
// changed and as the signal for the dragged part.
void ZoomScrollBar2::onDragMove(const wxPoint& point) {
    const wxPoint offset = dragOffset(point);
    const wxSize c = GetClientSize();
    const int along = isVertical() ? c.y : c.x;
    const int64_t d = isVertical() ? offset.y : offset.x;
    const int64_t denominator = along - m_minThumbLength;
    const int64_t shift = denominator == 0 ? 0 : d * m_total / denominator;
    if (m_hoverPart == Body) {
        int64_t p = m_dragStartPosition + shift;
        if (p < 0) p = 0;
        if (p + m_page > m_total) p = m_total - m_page;
        m_position = p;
    } else if (m_hoverPart == StartGrip) {
        // Leaves at least one unit visible. From 500 to 750, a shift of 400 stops the start at 749
        // with a page of 1, before page limits apply.
        int64_t p = std::min(m_dragStartPosition + shift, m_dragStartEnd - 1);
        if (p < 0) p = 0;
        m_position = p;
        m_page = clampPage(m_dragStartEnd - p);
    } else if (m_hoverPart == EndGrip) {
        // Held between one unit past the start and the total, so an end at 750 shifted by 1500
        // stops at 1000 in a total of 1000.
        int64_t e = std::min(m_dragStartEnd + shift, m_total);
        e = std::max(e, m_dragStartPosition + 1);
        m_page = clampPage(e - m_dragStartPosition);
    }
    changed(m_position, m_page, m_total);
    if (m_hoverPart == Body)
        moved(m_position, m_page, m_total);
    else if (m_hoverPart == StartGrip)
        startResized(m_position, m_page, m_total);
    else if (m_hoverPart == EndGrip)
        endResized(m_position, m_page, m_total);
    Refresh();
    // Paints now instead of waiting for the event queue, so the thumb keeps up with the pointer.
    Update();
}

void ZoomScrollBar2::onDragEnd(bool, const wxPoint&) { Refresh(); }

}  // namespace vorn::gui::wx
