/*
 * Declares two bars that act as their own drag handlers, plus the timer behind the first one's
 * paging. In both, the part hit at the press is kept as the hover part and decides what a drag
 * changes. Setters that change a value store it and ask for a redraw, and thumb geometry is
 * computed on demand from the stored values. The fraction bar joins a timer shared with others of
 * its kind, while the integer bar owns its own.
 */
#pragma once
// Flat themed scroll bars whose thumb has a grip at each end: dragging the
// thumb scrolls, dragging a grip changes how much of the whole is visible,
// holding the button on the track keeps paging, double-clicks are signals.
// ZoomScrollBar works in fractions and draws through a canvas;
// ZoomScrollBar2 works in 64-bit integers with optional page limits.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::gui::wx {

class ZoomScrollBar : public wxPanel, public IDragHandler, public GuardedObject {
public:
    // These numbers differ from those of the integer bar, where 1 is the track and not the body,
    // so parts of the two must not be mixed.
    enum Part { None = 0, Body = 1, StartGrip = 2, EndGrip = 3 };

    explicit ZoomScrollBar(wxWindow* parent, int orientation = wxVERTICAL);
    ~ZoomScrollBar() override;

    void setZoom(double z);
    void setPosition(double p);
    // Changes both values with a single signal, where two separate calls could send one with a
    // half-updated pair.
    void setZoomAndPosition(double z, double p);
    // Holds a zoom between the minimum and 1, where 1 means the whole range is visible.
    double clampZoom(double z) const;
    void scrollBy(int pixels);
    void repeatPage();
    int trackLength() const;
    void setColours(const ScrollBarColours& colours);
    // What a double-click asks of the bar's owner: 0 the whole range again,
    // 1 a fit to the data. The bar only keeps it.
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }

    double zoom() const { return m_zoom; }
    double position() const { return m_position; }
    double minZoom() const { return m_minZoom; }
    int hoverPart() const { return m_hoverPart; }
    int pageStep() const { return m_pageStep; }
    bool isVertical() const { return m_orientation == wxVERTICAL; }
    int minThumbLength() const { return m_minThumbLength; }
    int gripLength() const { return m_gripLength; }
    Canvas& canvas() { return m_canvas; }

    wxRect thumbRect() const;
    int hitTest(const wxPoint& point) const;
    // Draws the bar into a DC of the client size.
    void drawInto(wxDC& dc);

    // Carries zoom, then position.
    Signal<double, double> zoomChanged;
    Signal<const wxPoint&> thumbDoubleClicked;
    Signal<const wxPoint&> doubleClicked;

    // IDragHandler
    bool isImmediateDrag(const wxPoint&) override { return true; }
    // Relies on the hover part and the thumb noted at the press, so it is meaningful only during a
    // drag that a mouse press began.
    void onDragMove(const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;

private:
    void paint(wxBitmap& bitmap);
    void repaint();
    void onMouse(wxMouseEvent& event);
    void pressTrack(const wxPoint& point);
    void stopPaging();
    void emitAndRepaint();

    int m_orientation;
    ScrollBarColours m_colours;
    double m_zoom = 1.0;
    // From 0 to 1 over the room the thumb leaves free, not over the whole range: 1 puts the thumb
    // against the far end at any zoom below 1.
    double m_position = 0;
    // Must stay below 1, since the thumb's length is divided by 1 minus this.
    double m_minZoom = 0.0001;
    // The part last under the pointer. It is kept when the pointer leaves, so painting also checks
    // m_mouseInside.
    int m_hoverPart = None;
    wxRect m_dragStartThumb;
    bool m_mouseInside = false;
    // Signed pixels for each repeat, negative towards the start; set by a press on the track.
    int m_pageStep = 0;
    Canvas m_canvas;
    // In pixels, scaled once at construction: 17 and 6 for the grip at 100 percent, 25 and 9 at
    // 150.
    int m_minThumbLength;
    int m_gripLength;
    int m_mode = 0;
};

// The one 100 ms timer that pages every ZoomScrollBar whose track is held.
class ZoomScrollBarTimer : public RefCountedGuardedObject {
public:
    static ZoomScrollBarTimer& instance();
    static bool exists();
    ~ZoomScrollBarTimer() override;

    void start(ZoomScrollBar* bar);
    void stop(ZoomScrollBar* bar);
    void tick();
    bool isRunning() const;
    std::size_t barCount() const { return m_bars.size(); }

private:
    class Impl;
    ZoomScrollBarTimer();
    void dropDead();

    // Becomes null when the application exits, although this object may live on.
    std::unique_ptr<Impl> m_timer;
    std::vector<GuardedPtr<ZoomScrollBar>> m_bars;
    // The bars being paged by the running tick, copied so that m_bars may change meanwhile.
    std::vector<GuardedPtr<ZoomScrollBar>> m_pending;
};

// Shows page units starting at position out of total. For 250 of 1000 from 500, the zoom fraction
// is 0.25 and the position fraction 500 / 750, about 0.67.
class ZoomScrollBar2 : public Panel, public IDragHandler {
public:
    enum Part { Track = 1, Body = 2, StartGrip = 3, EndGrip = 4 };
    using Changed = Signal<int64_t, int64_t, int64_t>;

    explicit ZoomScrollBar2(wxWindow* parent, int orientation = wxHORIZONTAL);
    ~ZoomScrollBar2() override;

    int64_t clampPage(int64_t p) const;
    // Returns whether anything changed and sends no signal, which suits an owner passing its own
    // state to the bar; setAndNotify also sends changed.
    bool set(int64_t position, int64_t page, int64_t total);
    bool setAndNotify(int64_t position, int64_t page, int64_t total);
    void setPosition(int64_t p) { setAndNotify(p, m_page, m_total); }
    void scrollByPixels(int px);
    void repeatPage();
    double zoomFraction() const;
    double positionFraction() const;
    // Takes effect from the next set or grip drag; the present page is not clamped again.
    void setPageLimits(int64_t minPage, int64_t maxPage);
    void setResizable(bool on) { m_resizable = on; }
    void setMargin(int margin) { m_margin = margin; }

    int64_t page() const { return m_page; }
    int64_t total() const { return m_total; }
    int64_t position() const { return m_position; }
    bool isVertical() const { return m_orientation == wxVERTICAL; }
    int hoverPart() const { return m_hoverPart; }
    int minThumbLength() const { return m_minThumbLength; }
    int gripLength() const { return m_gripLength; }
    bool isScrollTimerRunning() const { return m_repeatTimer && m_repeatTimer->IsRunning(); }

    void startScrollTimer();
    void stopScrollTimer();
    wxRect thumbRect() const;
    int hitTest(const wxPoint& point) const;
    void drawInto(wxDC& dc);

    // Each carries position, page and total. During a drag changed comes first, followed by the
    // one for the dragged part; setAndNotify sends changed alone.
    Changed changed, startResized, moved, endResized;
    Signal<const wxPoint&> thumbDoubleClicked;
    Signal<const wxPoint&> doubleClicked;

    // IDragHandler
    bool isImmediateDrag(const wxPoint&) override { return true; }
    void onDragMove(const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;

private:
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void pressTrack(const wxPoint& point);

    int m_orientation;
    ScrollBarColours m_colours;
    int64_t m_total = 1, m_page = 1, m_position = 0;
    // Negative means no limit.
    int64_t m_minPage = -1, m_maxPage = -1;
    // Position and position plus page at the press, in units; drags are measured from these.
    int64_t m_dragStartPosition = 0, m_dragStartEnd = 0;
    int m_hoverPart = Track;
    wxRect m_dragStartThumb;
    bool m_mouseInside = false;
    int m_margin = 0;
    int m_minThumbLength;
    int m_gripLength;
    bool m_resizable = true;
    int m_pageStep = 0;
    // Exists only while paging, as stopping destroys it.
    std::unique_ptr<wxTimer> m_repeatTimer;
};

}  // namespace vorn::gui::wx
