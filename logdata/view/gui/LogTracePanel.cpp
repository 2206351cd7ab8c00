#include "logdata/view/gui/LogTracePanel.h"

#include "logdata/view/gui/LogLanePainter.h"

#include "framework/gui/controls/NameListClipboardData.h"
#include "logdata/view/LaneStroke.h"
#include "logdata/view/gui/LaneSlider.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/utils.h>

#if defined(__WXGTK__)
#include <gdk/gdk.h>
#endif

#include <algorithm>
#include <cmath>
#include <optional>

namespace yev {

namespace {

uint32_t packed(const vorn::SmartColour& c) {
    const vorn::ColourRgba& v = c.value();
    return uint32_t(v.red) | (uint32_t(v.green) << 8) | (uint32_t(v.blue) << 16) | 0xFF000000u;
}

wxColour toWx(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

wxColour blend(const wxColour& a, const wxColour& b) {
    return wxColour((a.Red() + b.Red()) / 2, (a.Green() + b.Green()) / 2, (a.Blue() + b.Blue()) / 2);
}

}  // namespace

LogTracePanel::LogTracePanel(wxWindow* parent, LogViewImpl& view, int marginWidth)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      m_view(view),
      m_painter(std::make_unique<LogLanePainter>()),
      m_margin(std::max(0, marginWidth)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(toWx(packed(m_marginBackground)));
    // The cursor and the view box go onto the screen over the lanes: a
    // lane drawn again is then copied once, not into an overlay first.
    m_canvas.attachScreenOverlay(this, this, &LogTracePanel::drawBase, &LogTracePanel::drawOverlay);
    Bind(wxEVT_SIZE, &LogTracePanel::onSize, this);
    // Before the canvas's own handler: the refresh asked for is being done.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        m_paintPending = false;
        event.Skip();
    });
    m_standIn.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { standInTick(); }, m_standIn.GetId());
    Bind(wxEVT_LEFT_DOWN, &LogTracePanel::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &LogTracePanel::onMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &LogTracePanel::onMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &LogTracePanel::onMouse, this);
    Bind(wxEVT_MOTION, &LogTracePanel::onMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &LogTracePanel::onMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &LogTracePanel::onWheel, this);
    Bind(wxEVT_KEY_DOWN, &LogTracePanel::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &LogTracePanel::onKeyUp, this);
    Bind(vorn::gui::wx::EVT_DRAG_OVER, &LogTracePanel::onDragOverEvent, this);
    Bind(vorn::gui::wx::EVT_DRAG_DROP, &LogTracePanel::onDropEvent, this);
    Bind(vorn::gui::wx::EVT_DRAG_LEAVE, &LogTracePanel::onDragLeaveEvent, this);
}

LogTracePanel::~LogTracePanel() {
    m_standIn.Stop();
    m_flashTick.disconnect();
    m_scrollTick.disconnect();
    m_animation.reset();
    m_sliders.clear();
    m_lanes.clear();
}

LaneSlider* LogTracePanel::slider(const LogLane* lane) const {
    for (const auto& s : m_sliders)
        if (s->lane() == lane) return s.get();
    return nullptr;
}

// ---- lanes ----

LogLane* LogTracePanel::lane(std::size_t index) const { return index < m_lanes.size() ? m_lanes[index].get() : nullptr; }

void LogTracePanel::lanesAltered() {
    layoutLanes();
    repaint();
    m_view.onLanesChanged();
}

LogLane* LogTracePanel::appendLane(LogLanePtr lane) {
    if (!lane) lane = LogLanePtr(new LogLane(this));
    m_lanes.push_back(lane);
    lane->rebuildLayerPlots();
    lanesAltered();
    return lane.get();
}

LogLane* LogTracePanel::insertLaneBefore(LogLane* before) {
    LogLanePtr lane(new LogLane(this));
    auto at = std::find_if(m_lanes.begin(), m_lanes.end(), [&](const LogLanePtr& l) { return l.get() == before; });
    m_lanes.insert(at, lane);
    lane->rebuildLayerPlots();
    lanesAltered();
    return lane.get();
}

LogLane* LogTracePanel::insertLaneAfter(LogLane* after) {
    LogLanePtr lane(new LogLane(this));
    auto at = std::find_if(m_lanes.begin(), m_lanes.end(), [&](const LogLanePtr& l) { return l.get() == after; });
    m_lanes.insert(at == m_lanes.end() ? at : at + 1, lane);
    lane->rebuildLayerPlots();
    lanesAltered();
    return lane.get();
}

void LogTracePanel::removeLane(LogLane* lane) {
    auto at = std::find_if(m_lanes.begin(), m_lanes.end(), [&](const LogLanePtr& l) { return l.get() == lane; });
    if (at == m_lanes.end()) return;
    m_lanes.erase(at);
    if (m_lanes.empty()) m_lanes.push_back(LogLanePtr(new LogLane(this)));
    lanesAltered();
}

void LogTracePanel::removeAllLanes() {
    m_lanes.clear();
    m_view.onLanesChanged();
}

void LogTracePanel::layoutLanes() {
    // Lanes whose object went elsewhere are dropped from the stack.
    m_lanes.erase(std::remove_if(m_lanes.begin(), m_lanes.end(), [](const LogLanePtr& l) { return !l; }),
                  m_lanes.end());
    // One slider per lane, made in the host beside the canvas.
    m_sliders.erase(std::remove_if(m_sliders.begin(), m_sliders.end(),
                                   [&](const std::unique_ptr<LaneSlider>& s) {
                                       return std::none_of(m_lanes.begin(), m_lanes.end(), [&](const LogLanePtr& l) {
                                           return l.get() == s->lane();
                                       });
                                   }),
                    m_sliders.end());
    for (const LogLanePtr& l : m_lanes)
        if (!slider(l.get()) && GetParent()) m_sliders.push_back(std::make_unique<LaneSlider>(*l, GetParent()));
    if (m_lanes.empty()) return;
    const wxSize size = GetClientSize();
    double total = 0.0;
    for (const LogLanePtr& l : m_lanes) total += std::max(0.0, l->layoutProportion());
    if (total <= 0.0) total = double(m_lanes.size());
    double before = 0.0;
    int top = 0;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const double share = std::max(0.0, m_lanes[i]->layoutProportion());
        before += share > 0.0 ? share : (total == double(m_lanes.size()) ? 1.0 : 0.0);
        const int bottom = i + 1 == m_lanes.size() ? size.y : int(std::floor(before / total * size.y));
        // The slider takes the strip left of the plot, inside the margin, so
        // that the plot starts at the margin as the ruler does.
        const int slider = std::min(kSliderWidth, m_margin);
        m_lanes[i]->setRect(LaneRect{m_margin - slider, top, std::max(0, size.x - m_margin + slider),
                                     std::max(0, bottom - top)},
                            slider);
        if (LaneSlider* s = this->slider(m_lanes[i].get())) {
            s->place(GetPosition());
            s->sync();
        }
        top = bottom;
    }
}

// ---- queries ----

int LogTracePanel::laneIndexAt(const wxPoint& p) const {
    const wxSize size = GetClientSize();
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return -1;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        if (!m_lanes[i]) continue;
        const LaneRect& r = m_lanes[i]->laneRect();
        if (p.y >= r.y && p.y < r.y + r.height) return int(i);
    }
    return -1;
}

LogLane* LogTracePanel::laneAt(const wxPoint& p) const {
    const int i = laneIndexAt(p);
    return i < 0 ? nullptr : m_lanes[std::size_t(i)].get();
}

int LogTracePanel::separatorAt(const wxPoint& p) const {
    // Lanes touch, so the separator is the 2-pixel band at each join.
    for (std::size_t i = 0; i + 1 < m_lanes.size(); ++i) {
        const LaneRect& lower = m_lanes[i + 1]->laneRect();
        if (p.y >= lower.y - 2 && p.y <= lower.y + 1) return int(i);
    }
    return -1;
}

int LogTracePanel::insertIndexAt(const wxPoint& p) const {
    const wxSize size = GetClientSize();
    if (m_lanes.empty() || p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return -1;
    if (p.y < m_lanes.front()->laneRect().y) return 0;
    const int sep = separatorAt(p);
    if (sep >= 0) return sep + 1;
    return int(m_lanes.size());
}

const LaneLegendRow* LogTracePanel::itemAt(const wxPoint& p) const {
    const LaneLegendRow* any = nullptr;
    for (const LogLanePtr& lane : m_lanes) {
        if (!lane) continue;
        const LaneLegendRow* row = lane->rowAt(p.x, p.y);
        if (row && row->trace.get()) return row;
        if (row && !any) any = row;
    }
    return any;
}

const LaneLegendRow* LogTracePanel::hoverItems(const wxPoint& p, bool leaving) {
    const LaneLegendRow* item = nullptr;
    for (const LogLanePtr& lane : m_lanes)
        if (lane)
            if (const LaneLegendRow* row = lane->updateHover(p.x, p.y, leaving)) item = row;
    return item;
}

void LogTracePanel::setMarginWidth(int pixels) {
    if (pixels == m_margin || pixels < 0) return;
    m_margin = pixels;
    layoutLanes();
    repaint();
}

int LogTracePanel::plotWidth() const { return std::max(0, GetClientSize().x - m_margin); }

int LogTracePanel::cursorLineX() const {
    const double x = m_view.xOf(m_view.cursor().toAxisValue());
    if (!(x >= 0.0) || x >= double(plotWidth())) return -1;
    return m_margin + int(x);
}

void LogTracePanel::moveCursorLine() {
    const int x = cursorLineX();
    if (x == m_lastCursorX) return;
    const int height = GetClientSize().y;
    if (m_lastCursorX >= 0) m_canvas.invalidateOverlay(wxRect(m_lastCursorX - 1, 0, 3, height));
    if (x >= 0) m_canvas.invalidateOverlay(wxRect(x - 1, 0, 3, height));
    m_lastCursorX = x;
}

void LogTracePanel::repaint() {
    if (!IsShown()) return;
    layoutLanes();
    m_view.range().rulerWidth = std::max(1, plotWidth());
    // Asked again while a lane paints (its trace's range came in): the
    // whole panel paints once more after this one.
    if (m_drawingBase) {
        m_repaintAgain = true;
        return;
    }
    // Drawn at once, so that only the lanes whose picture changed go to
    // the screen; until that paint comes, more repaints only mark the base,
    // and the paint draws them all.
    if (m_paintPending && !m_plotsBack) {
        m_canvas.redraw(false);
        return;
    }
    m_repaintAgain = false;
    m_lanesDeferred = false;
    m_renderingNow = true;
    const bool drawn = IsShownOnScreen() && m_canvas.renderBaseNow();
    m_renderingNow = false;
    if (!drawn || m_baseChangedWhole || m_repaintAgain) {
        m_repaintAgain = false;
        m_canvas.redraw();
        m_paintPending = true;
        return;
    }
    for (const wxRect& rect : m_baseChanged) m_canvas.invalidateOverlay(rect);
    m_paintPending = m_paintPending || !m_baseChanged.empty();
    // A lane waiting for its plots keeps its picture: plots that land
    // within the delay are stroked once, as they are, and a stand-in
    // stretched meanwhile would take the thread they are delivered to.
    if (m_lanesDeferred && !m_standIn.IsRunning()) {
        m_deferredSince = std::chrono::steady_clock::now();
        m_standIn.Start(1);
    }
}

void LogTracePanel::standInTick() {
    if (!IsShown()) {
        m_standIn.Stop();
        return;
    }
    const bool plotting = std::any_of(m_lanes.begin(), m_lanes.end(),
                                      [](const LogLanePtr& lane) { return lane && lane->isPlotting(); });
    if (!plotting) {
        // Landed: drawn now, as their signal would draw them.
        onDataReady();
        return;
    }
    if (std::chrono::steady_clock::now() - m_deferredSince < std::chrono::milliseconds(m_standInDelay)) return;
    // Still on their way: the lanes show what stands in for them.
    m_standIn.Stop();
    m_canvas.redraw();
    m_paintPending = true;
}

void LogTracePanel::repaintSoon() {
    if (m_repaintQueued) return;
    m_repaintQueued = true;
    CallAfter([this] {
        m_repaintQueued = false;
        repaint();
    });
}

void LogTracePanel::refreshOverlay() {
    if (!IsShown()) return;
    m_canvas.invalidate();
}

uint32_t LogTracePanel::backgroundColour() const { return packed(m_background); }
uint32_t LogTracePanel::laneBackgroundColour() const { return packed(m_laneBackground); }
uint32_t LogTracePanel::cursorColour() const { return packed(m_cursor); }

// ---- painting ----

void LogTracePanel::drawBase(wxBitmap& bitmap) {
    struct Drawing {
        LogTracePanel& panel;
        explicit Drawing(LogTracePanel& p) : panel(p) { panel.m_drawingBase = true; }
        ~Drawing() {
            panel.m_drawingBase = false;
            if (!panel.m_renderingNow) {
                // Drawn by a paint: rows it changed outside what that paint
                // shows go to the screen with the next one.
                const wxRegion& shown = panel.GetUpdateRegion();
                const wxSize size = panel.GetClientSize();
                if (panel.m_baseChangedWhole) {
                    if (shown.Contains(wxRect(0, 0, size.x, size.y)) != wxInRegion) {
                        panel.m_canvas.invalidateOverlay(wxRect());
                        panel.m_paintPending = true;
                    }
                } else {
                    for (const wxRect& rect : panel.m_baseChanged)
                        if (shown.Contains(rect) != wxInRegion) {
                            panel.m_canvas.invalidateOverlay(rect);
                            panel.m_paintPending = true;
                        }
                }
            }
            // Outside repaint's own drawing, a repaint asked for meanwhile
            // comes as the next paint.
            if (panel.m_repaintAgain && !panel.m_renderingNow) {
                panel.m_repaintAgain = false;
                panel.CallAfter([&p = panel] { p.repaint(); });
            }
        }
    } drawing(*this);
    wxMemoryDC dc(bitmap);
    const wxSize size = GetClientSize();
    const wxColour background = toWx(packed(m_background));
    const wxColour highlight = blend(toWx(packed(m_laneHighlight)), background);
    // What the gaps, the margin and the lanes' places come from: while it
    // stays, the bitmap still holds the last picture and only lanes whose
    // paint changed are drawn again.
    std::vector<int32_t> key{size.x, size.y, m_margin, m_insertIndex, int32_t(m_lanes.size())};
    for (const vorn::SmartColour* c : {&m_background, &m_laneBackground, &m_laneHighlight, &m_separator, &m_axis,
                                       &m_marginBackground})
        key.push_back(int32_t(packed(*c)));
    for (const LogLanePtr& lane : m_lanes) {
        const LaneRect& r = lane->laneRect();
        key.insert(key.end(), {r.x, r.y, r.width, r.height});
    }
    const bool whole = key != m_baseKey || bitmap.GetRefData() != m_baseBitmap;
    m_baseKey = std::move(key);
    m_baseBitmap = bitmap.GetRefData();
    m_baseChanged.clear();
    m_baseChangedWhole = whole;

    const wxColour marginBackground = toWx(packed(m_marginBackground));
    const wxPen axisPen(toWx(packed(m_axis)), 1);
    const auto margin = [&](int top, int height) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(marginBackground));
        dc.DrawRectangle(0, top, m_margin, height);
        dc.SetPen(axisPen);
        dc.DrawLine(m_margin - 1, top, m_margin - 1, top + height);
    };
    if (whole) {
        dc.SetPen(wxPen(toWx(packed(m_separator)), 1));
        // The gaps around and between the lanes; the one a drop would
        // insert into is highlighted.
        int gapTop = -1;
        for (std::size_t i = 0; i <= m_lanes.size(); ++i) {
            const int gapBottom = i < m_lanes.size() ? m_lanes[i]->laneRect().y : size.y;
            dc.SetBrush(wxBrush(int(i) == m_insertIndex ? highlight : background));
            if (gapBottom > gapTop)
                dc.DrawRectangle(m_margin - 1, gapTop, size.x - m_margin + 2, std::max(1, gapBottom - gapTop));
            if (i < m_lanes.size()) gapTop = m_lanes[i]->laneRect().y + m_lanes[i]->laneRect().height;
        }
        margin(0, size.y);
    }

    LanePaintRequest request;
    request.background = toWx(packed(m_laneBackground));
    request.font = GetFont();
    request.layerCount = 1;
    if (const Layers* layers = m_view.layers()) request.layerCount = std::max<uint32_t>(1, layers->activeCount());
    request.showMarkers = m_view.showMarkers();
    if (request.showMarkers) {
        std::vector<MarkerEntry> markers;
        m_view.markersIn(m_view.viewRange(), markers);
        for (const MarkerEntry& m : markers) {
            const double x = m_view.xOf(m.position);
            if (!(x >= 0.0) || x >= double(plotWidth())) continue;
            request.markers.push_back(LaneMarkerLine{int32_t(x), toWx(m.colour)});
        }
    }
    request.keepsRow = !whole;
    request.deferPlots = m_renderingNow && !whole && !m_plotsBack;
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        LogLane* lane = m_lanes[i].get();
        const LaneRect& d = lane->drawRect();
        if (d.width <= 0 || d.height <= 0) continue;
        const LaneRect& row = lane->laneRect();
        // A lane drawn again starts from its row's margin and background:
        // its axes stand in the margin.
        request.beforeDrawing = [&](wxDC& into) {
            if (!whole && !request.marginKept) margin(row.y, row.height);
            into.SetPen(*wxTRANSPARENT_PEN);
            into.SetBrush(wxBrush(request.background));
            // What the painter's picture covers is not cleared first.
            const wxRect lane(d.x, d.y, d.width, d.height);
            wxRect keep = request.covered;
            keep.Intersect(lane);
            if (keep.IsEmpty()) {
                into.DrawRectangle(lane);
                return;
            }
            into.DrawRectangle(lane.x, lane.y, lane.width, keep.y - lane.y);
            into.DrawRectangle(lane.x, keep.GetBottom() + 1, lane.width, lane.GetBottom() - keep.GetBottom());
            into.DrawRectangle(lane.x, keep.y, keep.x - lane.x, keep.height);
            into.DrawRectangle(keep.GetRight() + 1, keep.y, lane.GetRight() - keep.GetRight(), keep.height);
        };
        // The painter fills in the theme's colours; the view's own state
        // is set again for every lane.
        request.style = LanePaintStyle();
        request.style.viewRange = m_view.viewRange();
        request.style.selectionRange = m_view.selection();
        request.style.showSamplePoints = m_view.showSamplePoints();
        request.style.flashChannel = m_flashing;
        request.style.flashPhase = m_flashing.empty() ? -1.0 : flashPhase();
        m_painter->paint(dc, *lane, request);
        if (request.unchanged) continue;
        if (request.deferred) {
            // Its plots on their way, a lane is drawn when they land (or its
            // stand-in once they are late), also when part of them came
            // back already: the whole panel is not painted again for that.
            m_lanesDeferred = true;
            continue;
        }
        // A margin left as it was is not sent to the screen again.
        const int left = request.marginKept ? std::clamp(d.x, 0, size.x) : 0;
        m_baseChanged.push_back(wxRect(left, row.y, size.x - left, row.height));
        // A thin rule between lanes.
        if (i + 1 < m_lanes.size()) {
            dc.SetPen(wxPen(toWx(packed(m_separator)), 1));
            dc.DrawLine(d.x, d.y + d.height - 1, d.x + d.width, d.y + d.height - 1);
        }
    }
}

void LogTracePanel::drawOverlay(wxDC& dc) {
    const wxSize size = GetClientSize();
    if (m_view.showViewBox()) {
        const RangeVariant box = m_view.viewBoxRange();
        if (!box.isEmpty() && box.start() < box.end()) {
            const int x0 = m_margin + int(m_view.xOf(box.start()));
            const int x1 = m_margin + int(m_view.xOf(box.end()));
            if (x1 > x0) {
                dc.SetPen(wxPen(toWx(packed(m_viewBox)), 3));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(x0, 3, x1 - x0, size.y - 6);
            }
        }
    }
    const int x = cursorLineX();
    m_lastCursorX = x;
    if (x >= 0) {
        dc.SetPen(wxPen(toWx(packed(m_cursor)), 1));
        dc.DrawLine(x, 0, x, size.y);
    }
#if defined(__WXGTK__)
    // The lanes' pixels go to the X server now rather than once the other
    // windows of this frame (the ruler, the zoom bar) have painted too: the
    // server takes in the lanes' megabytes while those paint.
    gdk_display_flush(gdk_display_get_default());
#endif
}

void LogTracePanel::onSize(wxSizeEvent& event) {
    layoutLanes();
    m_view.range().rulerWidth = std::max(1, plotWidth());
    event.Skip();
}

// ---- mouse ----

void LogTracePanel::cursorToPixel(int clientX, bool extend) {
    const int px = std::clamp(clientX - m_margin, 0, std::max(0, plotWidth() - 1));
    const LogCursor before = m_view.cursor();
    m_view.setCursorAt(m_view.valueAtX(px));
    if (extend) extendSelection(m_anchor, m_view.cursor());
    (void)before;
}

void LogTracePanel::extendSelection(const LogCursor& from, const LogCursor& to) {
    const AxisValue a = from.toAxisValue(), b = to.toAxisValue();
    if (a.kind() != b.kind()) return;
    m_view.setSelection(b < a ? RangeVariant(b, a) : RangeVariant(a, b));
}

bool LogTracePanel::viewBoxEdges(int& left, int& right) const {
    if (!m_view.showViewBox()) return false;
    const RangeVariant box = m_view.viewBoxRange();
    if (box.isEmpty() || box.kind() != m_view.viewRange().kind() || !(box.start() < box.end())) return false;
    left = m_margin + int(m_view.xOf(box.start()));
    right = m_margin + int(m_view.xOf(box.end()));
    return right > left;
}

void LogTracePanel::onMouse(wxMouseEvent& event) {
    event.Skip();
    const wxPoint p = event.GetPosition();
    if (event.Leaving()) {
        hoverItems(p, true);
        return;
    }
    // A marker being placed or moved follows the pointer's way from the
    // press; the cursor goes with the pointer.
    if (event.LeftDown() && m_drag == Drag::None) {
        if (LogCursorObject* object = m_view.activeCursorObject()) {
            SetFocus();
            cursorToPixel(p.x, false);
            m_objectStart = object->position();
            m_dragStart = ClientToScreen(p);
            m_drag = Drag::CursorObject;
            vorn::gui::wx::startDrag(this, 1, m_dragStart, nullptr);
            return;
        }
    }
    if (event.RightDown()) {
        m_rightLane = laneIndexAt(p);
        m_drag = Drag::Pan;
        m_dragStart = ClientToScreen(p);
        m_panStart = m_view.viewRange();
        LogLane* lane = laneAt(p);
        m_panLaneOffset = lane ? lane->verticalOffset() : 0.0;
        vorn::gui::wx::startDrag(this, 3, m_dragStart, nullptr);
        return;
    }
    // The view box's edges are bands 3 pixels either side of their lines;
    // the left band stops where the right one begins.
    int left = 0, right = 0;
    m_boxEdge = -1;
    if (viewBoxEdges(left, right)) {
        if (p.x >= left - 3 && p.x <= left + 3 && p.x < right - 3)
            m_boxEdge = 0;
        else if (p.x >= right - 3 && p.x <= right + 3)
            m_boxEdge = 1;
    }
    if (m_boxEdge >= 0) {
        showPointer(wxCURSOR_SIZEWE);
        if (event.LeftDown()) {
            m_drag = Drag::BoxEdge;
            vorn::gui::wx::startDrag(this, 1, ClientToScreen(p), nullptr);
        }
        return;
    }
    // A copy: the rows are rebuilt whenever a lane paints.
    const LaneLegendRow* hovered = hoverItems(p, false);
    const std::optional<LaneLegendRow> item = hovered ? std::optional<LaneLegendRow>(*hovered) : std::nullopt;
    const int separator = separatorAt(p);
    if (separator >= 0 && !event.ButtonDown())
        showPointer(wxCURSOR_SIZENS);
    else if (separator < 0 && m_drag == Drag::None)
        findSelectionEdit(p.x, event.ControlDown(), event.AltDown());
    if (!event.LeftDown() && !event.LeftDClick()) return;
    SetFocus();
    // A press on a legend entry picks its channel and opens the entry's menu
    // there; the menu is the host's, so the event travels up after this one.
    if (item) {
        m_view.selectItem(*item);
        auto* menu = new wxContextMenuEvent(wxEVT_CONTEXT_MENU, GetId(), ClientToScreen(p));
        menu->SetEventObject(this);
        GetEventHandler()->QueueEvent(menu);
        return;
    }
    if (event.LeftDown() && separator >= 0) {
        m_drag = Drag::Separator;
        m_dragSeparator = separator;
        m_grabOffset = p.y - m_lanes[std::size_t(separator) + 1]->laneRect().y;
        vorn::gui::wx::startDrag(this, 1, ClientToScreen(p), nullptr);
        return;
    }
    // A press on a selection edge, or inside it with Ctrl, edits the
    // selection; any other plain press or a double click clears it.
    const bool onEdge = m_editMode == 0 || m_editMode == 1;
    if (event.LeftDClick() ||
        (event.LeftDown() && !event.ShiftDown() && !onEdge && !(event.ControlDown() && m_editMode == 2))) {
        m_editMode = -1;
        m_view.clearSelection();
    }
    // A selection grows from where the press put the cursor; Shift without
    // a selection grows one from the cursor as it was.
    const RangeVariant selection = m_view.selection();
    if (event.ShiftDown() && (selection.isEmpty() || !(selection.start() < selection.end())))
        m_anchor = m_view.cursor();
    m_dragShift = event.ShiftDown();
    // Near the cursor line the cursor keeps its distance from the pointer.
    const int cursorX = cursorLineX();
    m_cursorOffset = m_nearCursor && cursorX >= 0 ? cursorX - p.x : 0;
    m_pressX = p.x;
    m_selectionAtPress = selection;
    cursorToPixel(p.x + m_cursorOffset, event.ShiftDown());
    // Dragging an edge moves it against the other, fixed one.
    if (m_editMode == 0)
        m_anchor = LogCursor(selection.end());
    else if (m_editMode == 1)
        m_anchor = LogCursor(selection.start());
    else if (!event.ShiftDown())
        m_anchor = m_view.cursor();
    m_drag = Drag::Cursor;
    vorn::gui::wx::startDrag(this, 1, ClientToScreen(p), nullptr);
}

void LogTracePanel::findSelectionEdit(int clientX, bool ctrl, bool alt) {
    const int px = clientX - m_margin;
    const AxisValue left = m_view.valueAtX(px - 3), here = m_view.valueAtX(px), right = m_view.valueAtX(px + 3);
    const auto between = [&](const AxisValue& v) { return v.kind() == left.kind() && !(v < left) && !(right < v); };
    m_nearCursor = between(m_view.cursor().toAxisValue());
    const RangeVariant& selection = m_view.selection();
    m_editMode = -1;
    if (!selection.isEmpty() && selection.start() < selection.end() && selection.kind() == here.kind()) {
        if (between(selection.start()))
            m_editMode = 0;
        else if (between(selection.end()))
            m_editMode = 1;
        else if (!(here < selection.start()) && !(selection.end() < here))
            m_editMode = 2;
    }
    m_plainShape = m_nearCursor || m_editMode == 0 || m_editMode == 1 ? wxCURSOR_IBEAM : wxCURSOR_ARROW;
    // With Ctrl the pointer keeps what it shows, so a move of the whole
    // selection can be seen coming.
    if (ctrl) return;
    m_pointerShape = alt ? wxCURSOR_ARROW : m_plainShape;
    showPointer(m_pointerShape);
}

void LogTracePanel::showPointer(wxStockCursor shape) {
    m_shownPointer = shape;
    SetCursor(wxCursor(shape));
}

void LogTracePanel::showModifierPointer(bool ctrl, bool alt) {
    if (alt)
        showPointer(wxCURSOR_ARROW);
    else if (ctrl && m_editMode == 2)
        showPointer(wxCURSOR_SIZEWE);
    else
        showPointer(m_plainShape);
}

void LogTracePanel::moveSelectionBy(int dx) {
    const RangeVariant& from = m_selectionAtPress;
    if (from.isEmpty() || !(from.start() < from.end())) return;
    const AxisValue a = m_view.valueAtX(m_view.xOf(from.start()) + dx);
    const AxisValue b = m_view.valueAtX(m_view.xOf(from.end()) + dx);
    if (a < b) m_view.setSelection(RangeVariant(a, b));
}

// The motion that starts a drag is already a move: the toolkit merges the
// motions it has queued, so a quick drag may bring only that one before its
// release, and the cursor would stay at the press.
void LogTracePanel::onDragStart(const wxPoint& screen) { onDragMove(screen); }

void LogTracePanel::onDragMove(const wxPoint& screen) {
    const wxPoint p = ScreenToClient(screen);
    switch (m_drag) {
    case Drag::Separator: {
        if (m_dragSeparator < 0 || std::size_t(m_dragSeparator) + 1 >= m_lanes.size()) return;
        LogLane* upper = m_lanes[std::size_t(m_dragSeparator)].get();
        LogLane* lower = m_lanes[std::size_t(m_dragSeparator) + 1].get();
        const int heights = upper->laneRect().height + lower->laneRect().height;
        if (heights <= 0) return;
        const double f = std::clamp(double(p.y - upper->laneRect().y - m_grabOffset) / heights, 0.1, 0.9);
        const double sum = upper->layoutProportion() + lower->layoutProportion();
        upper->setLayoutProportion(f * sum);
        lower->setLayoutProportion(sum - f * sum);
        layoutLanes();
        repaint();
        m_view.onLanesChanged();
        break;
    }
    case Drag::Cursor:
        trackAutoscroll(p.x);
        if (m_editMode == 2) {
            // With Ctrl the whole selection moves with the pointer.
            cursorToPixel(p.x + m_cursorOffset, false);
            if (wxGetKeyState(WXK_CONTROL)) moveSelectionBy(p.x - m_pressX);
        } else {
            cursorToPixel(p.x + m_cursorOffset, true);
        }
        break;
    case Drag::Pan: {
        if (m_panStart.isEmpty() || plotWidth() <= 0) return;
        const int dx = screen.x - m_dragStart.x;
        // The range moves against the pointer, from where the drag began.
        const double f = -double(dx) / plotWidth();
        const AxisValue start = m_panStart.lerp(f);
        m_view.setViewRange(m_view.range().clamp(start, m_panStart.span()));
        if (m_rightLane >= 0 && std::size_t(m_rightLane) < m_lanes.size()) {
            LogLane* lane = m_lanes[std::size_t(m_rightLane)].get();
            const double h = lane->laneRect().height / std::max(1e-9, lane->verticalZoom());
            if (h > 0) {
                const double offset = std::clamp((screen.y - m_dragStart.y) / h + m_panLaneOffset, 0.0, 1.0);
                lane->onSliderChanged(lane->verticalZoom(), offset);
            }
        }
        break;
    }
    case Drag::BoxEdge: {
        int left = 0, right = 0;
        if (!viewBoxEdges(left, right) || m_boxEdge < 0) return;
        // An edge never passes the other.
        if (m_boxEdge == 0)
            left = std::min(p.x, right - 2);
        else
            right = std::max(p.x, left + 1);
        const AxisValue a = m_view.valueAtX(left - m_margin), b = m_view.valueAtX(right - m_margin);
        if (a < b) m_view.setViewBoxRange(RangeVariant(a, b));
        refreshOverlay();
        break;
    }
    case Drag::CursorObject: {
        LogCursorObject* object = m_view.activeCursorObject();
        LogLane* first = lane(0);
        const RangeVariant shown = m_view.viewRange();
        if (!object || !first || first->plotRect().width <= 0 || shown.isEmpty() ||
            shown.kind() != m_objectStart.kind())
            return;
        // The first lane's pixels per unit scale the pointer's way.
        const double f = double(screen.x - m_dragStart.x) / double(first->plotRect().width);
        object->moveTo(m_objectStart + (shown.lerp(f) - shown.start()));
        cursorToPixel(p.x, false);
        refreshOverlay();
        break;
    }
    case Drag::None: break;
    }
}

void LogTracePanel::onDragEnd(bool, const wxPoint&) {
    if (m_drag == Drag::Pan) SetCursor(wxNullCursor);
    m_drag = Drag::None;
    m_dragSeparator = -1;
    m_boxEdge = -1;
    m_editMode = -1;
    m_cursorOffset = 0;
    m_overflow = 0;
    m_scrollTick.disconnect();
    releaseAnimation();
}

void LogTracePanel::onWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const double turns = double(event.GetWheelRotation()) / delta;
    if (event.ControlDown()) {
        LogLane* lane = laneAt(event.GetPosition());
        if (!lane) return;
        const double zoom = (1.0 - turns * 0.125) * lane->verticalZoom();
        if (zoom > 0.0) lane->onSliderChanged(std::min(1.0, zoom), lane->verticalOffset());
        return;
    }
    m_view.range().zoomAround(m_view.cursor().toAxisValue(), turns);
}

// ---- keys ----

void LogTracePanel::onKeyDown(wxKeyEvent& event) {
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
    LogViewRange& range = m_view.range();
    const LogCursor before = m_view.cursor();
    const int key = event.GetKeyCode();
    // The modifier's own press may not carry its flag yet.
    if (ctrl || alt || key == WXK_CONTROL || key == WXK_ALT)
        showModifierPointer(ctrl || key == WXK_CONTROL, alt || key == WXK_ALT);
    const auto afterMove = [&] {
        if (shift) extendSelection(before, m_view.cursor());
    };
    switch (key) {
    case WXK_LEFT:
    case WXK_RIGHT: {
        m_arrowSpeed = std::min(200.0, m_arrowSpeed * 1.1);
        const int sign = key == WXK_LEFT ? -1 : 1;
        const int d = sign * int(m_arrowSpeed);
        if (alt) {
            range.moveCursorBySamples(sign * int64_t((m_arrowSpeed - 1.0) * 100.0 + 1.0));
            if (ctrl) range.centreOnCursor();
        } else if (ctrl) {
            range.scrollByPixels(d);
        } else {
            range.moveCursorByPixels(d);
            afterMove();
        }
        return;
    }
    case WXK_HOME:
    case WXK_END: {
        const bool home = key == WXK_HOME;
        LogCursor target;
        if (ctrl) {
            const RangeVariant base = range.zoomBase();
            target = LogCursor(home ? base.start() : base.end());
        } else {
            const int lap = range.lapIndexAt(before);
            target = home ? range.lapStart(lap) : range.lapEnd(lap);
            if (target == before) target = home ? (lap > 0 ? range.lapStart(lap - 1) : target) : range.lapEnd(lap + 1);
        }
        range.setCursor(range.clampCursor(target));
        if (!(m_view.cursor() == before)) range.notifyCursor();
        afterMove();
        return;
    }
    case WXK_ESCAPE: m_view.clearSelection(); return;
    case WXK_TAB:
        if (!ctrl && !alt) Navigate(shift ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    case WXK_NUMPAD_ADD:
    case WXK_NUMPAD_SUBTRACT: break;
    default: break;
    }
    const int ch = event.GetUnicodeKey() != WXK_NONE ? int(event.GetUnicodeKey()) : key;
    const bool zoomIn = key == WXK_NUMPAD_ADD || ch == '+' || ch == '=' || ch == 'Z' || ch == 'z';
    const bool zoomOut = key == WXK_NUMPAD_SUBTRACT || ch == '-' || ch == 'X' || ch == 'x';
    if (zoomIn || zoomOut) {
        m_zoomStep = m_zoomStep < 0.2 ? 0.2 : std::min(1.0, m_zoomStep + 0.01);
        const double step = m_zoomStep * (shift ? 5.0 : 1.0);
        range.zoomAround(m_view.cursor().toAxisValue(), zoomIn ? step : -step);
        return;
    }
    if (ch == ',' || ch == '<' || ch == '.' || ch == '>') {
        range.moveCursorBySamples(ch == ',' || ch == '<' ? -1 : 1);
        return;
    }
    event.Skip();
}

void LogTracePanel::onKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_CONTROL || key == WXK_ALT)
        showModifierPointer(event.ControlDown() && key != WXK_CONTROL, event.AltDown() && key != WXK_ALT);
    m_arrowSpeed = 1.0;
    m_zoomStep = 0.0;
    event.Skip();
}

// ---- drops ----

void LogTracePanel::dragOver(const wxPoint& p) {
    const int lane = laneIndexAt(p);
    const int insert = lane >= 0 && separatorAt(p) < 0 ? -1 : insertIndexAt(p);
    if (lane == m_highlightLane && insert == m_insertIndex) return;
    m_highlightLane = separatorAt(p) >= 0 ? -1 : lane;
    m_insertIndex = insert;
    repaint();
}

void LogTracePanel::dragLeave() {
    m_highlightLane = -1;
    m_insertIndex = -1;
    repaint();
}

bool LogTracePanel::dropChannels(const wxPoint& p, const std::vector<vorn::String>& names) {
    const int insert = separatorAt(p) >= 0 ? separatorAt(p) + 1 : -1;
    LogLane* target = insert >= 0 ? nullptr : laneAt(p);
    if (!target && insert >= 0 && std::size_t(insert) < m_lanes.size())
        target = insertLaneBefore(m_lanes[std::size_t(insert)].get());
    if (!target) target = appendLane();
    if (!target) return false;
    for (const vorn::String& name : names) target->addChannel(name);
    m_highlightLane = -1;
    m_insertIndex = -1;
    m_view.onLanesChanged();
    repaint();
    return true;
}

namespace {

std::vector<vorn::String> droppedNames(vorn::gui::wx::DragDropEvent& event) {
    vorn::gui::wx::DragInfo* info = event.info();
    wxDataObject* data = info && info->source ? info->source->dataObject() : nullptr;
    if (auto* names = dynamic_cast<vorn::gui::wx::NameListClipboardData*>(data)) return names->names();
    return {};
}

}  // namespace

void LogTracePanel::onDragOverEvent(vorn::gui::wx::DragDropEvent& event) {
    if (event.info()) dragOver(ScreenToClient(event.info()->position));
    event.setResult(wxDragCopy);
}

void LogTracePanel::onDropEvent(vorn::gui::wx::DragDropEvent& event) {
    const std::vector<vorn::String> names = droppedNames(event);
    if (!event.info() || names.empty()) {
        dragLeave();
        return;
    }
    if (dropChannels(ScreenToClient(event.info()->position), names)) event.setResult(wxDragCopy);
}

void LogTracePanel::onDragLeaveEvent(vorn::gui::wx::DragDropEvent&) { dragLeave(); }

// ---- flash ----

void LogTracePanel::flash(const vorn::String& channel) {
    if (channel != m_keepFlashing) m_keepFlashing.clear();
    const bool shown = std::any_of(m_lanes.begin(), m_lanes.end(),
                                   [&](const LogLanePtr& l) { return l && l->showsChannel(channel); });
    if (channel.empty() || !shown || !IsShownOnScreen()) {
        stopFlash();
        return;
    }
    // A flash that is not running starts its round now.
    if (m_flashing.empty() || channel != m_keepFlashing) m_flashStart = m_clock.now();
    m_flashing = channel;
    if (!m_flashTick.isConnected()) connectAnimation(m_flashTick, &LogTracePanel::flashTick);
    repaint();
}

void LogTracePanel::stopFlash() {
    const bool was = !m_flashing.empty();
    m_flashing.clear();
    m_keepFlashing.clear();
    m_flashTick.disconnect();
    releaseAnimation();
    if (was) repaint();
}

double LogTracePanel::flashPhase() {
    if (m_flashing.empty()) return 1.0;
    const double x = double(m_clock.now() - m_flashStart) / 1000.0 * 0.8;
    if (x > 1.0 && m_flashing == m_keepFlashing) return x - std::floor(x);
    return x;
}

void LogTracePanel::flashTick() {
    if (m_flashing.empty()) return;
    if (flashPhase() > 1.0) {
        stopFlash();
        return;
    }
    repaint();
}

// ---- autoscroll ----

void LogTracePanel::trackAutoscroll(int clientX) {
    const int width = GetClientSize().x;
    const int overflow = clientX < m_margin ? clientX - m_margin : (clientX > width ? clientX - width : 0);
    m_scrollPointerX = clientX;
    if (overflow == 0) {
        m_overflow = 0;
        return;
    }
    // The wait before scrolling starts when the pointer leaves the plot.
    if (m_overflow == 0) {
        m_scrollStart = m_clock.now();
        m_scrollLastElapsed = 0;
    }
    m_overflow = overflow;
    if (!m_scrollTick.isConnected()) connectAnimation(m_scrollTick, &LogTracePanel::autoscrollTick);
}

void LogTracePanel::autoscrollTick() {
    if (m_overflow == 0 || m_drag != Drag::Cursor) return;
    const uint64_t elapsed = m_clock.now() - m_scrollStart;
    if (elapsed > 500) {
        const uint64_t since = elapsed > m_scrollLastElapsed ? elapsed - m_scrollLastElapsed : 0;
        const double pixels = double(std::min<uint64_t>(since, 600)) / 100.0 * m_overflow;
        if (int(pixels) != 0) m_view.range().scrollByPixels(int(pixels));
        cursorToPixel(m_scrollPointerX, true);
    }
    m_scrollLastElapsed = elapsed;
}

void LogTracePanel::setClock(const vorn::TickSource& clock) {
    m_clock = vorn::MonotonicMs(clock);
    m_flashStart = m_scrollStart = m_clock.now();
}

void LogTracePanel::connectAnimation(vorn::SignalConnection& connection, void (LogTracePanel::*tick)()) {
    if (!m_animation) m_animation = vorn::gui::wx::AnimTimer::instance();
    connection = m_animation->tick.connect([this, tick] { (this->*tick)(); }, this);
}

// The shared timer is let go once neither the flash nor the autoscroll
// needs its frames.
void LogTracePanel::releaseAnimation() {
    if (!m_flashTick.isConnected() && !m_scrollTick.isConnected()) m_animation.reset();
}

// ---- data ----

void LogTracePanel::onDataReady() {
    for (const LogLanePtr& lane : m_lanes)
        if (lane && lane->isPlotting()) return;
    // No burst follows the last plots: their pictures are stroked now, so
    // that the next paint only copies them to the screen (a wheel step
    // otherwise waited a frame for the paint before stroking).
    m_standIn.Stop();
    m_plotsBack = true;
    repaint();
    m_plotsBack = false;
}

// ---- LogLaneHost ----

ChannelsModel* LogTracePanel::channelsModel() { return m_view.channelsModel(); }
const Palette* LogTracePanel::palette() { return m_view.palette(); }
Layers* LogTracePanel::layers() { return m_view.layers(); }
LayerSet* LogTracePanel::layerSet() { return m_view.layerSet(); }
LogViewAsync* LogTracePanel::worker() { return &m_view.worker(); }
RangeVariant LogTracePanel::visibleRange() { return m_view.viewRange(); }
void LogTracePanel::viewSettingsChanged() { m_view.viewSettingsChanged(); }
void LogTracePanel::lanesChanged() { m_view.onLanesChanged(); }
void LogTracePanel::traceChanged(LogTrace*) { repaint(); }

}  // namespace yev
