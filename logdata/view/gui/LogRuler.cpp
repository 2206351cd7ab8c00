/*
 * Everything horizontal goes through one stored RulerScale, completed with the current client
 * width whenever a column or axis value is converted. Changes of margin, range or size lead to
 * relayout, which sets up the ticks that draw and labels later walk. Marker entries are fetched
 * lazily while painting, and the same list then serves the glyphs and the tooltip's hit test. A
 * left press emits clicked and starts a drag, during which the pointer is hidden and an icon is
 * painted in its column.
 */
#include "logdata/view/gui/LogRuler.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"

#include <agg_basics.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <memory>

namespace yev {

namespace {

// The sixth is an integer division, so a metric of 13 gives 13 + 2 = 15.
int32_t rowHeight() {
    const int m = vorn::gui::wx::cachedGuiFontMetric();
    return m + m / 6;
}

}  // namespace

// ---------------------------------------------------------------- RulerBase

RulerBase::RulerBase(wxWindow* parent) : vorn::gui::wx::Panel(parent, 0) {
    // draw is pure virtual here; a call through the member pointer still dispatches virtually and
    // reaches the derived strip's draw.
    m_canvas.attach(this, this, &RulerBase::draw);
    m_dragIcon = vorn::gui::wx::findThemedPng("arrow-nesw.png").bitmap(this);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_DOWN, &RulerBase::onLeftDown, this);
    Bind(wxEVT_MOTION, &RulerBase::onMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &RulerBase::onWheel, this);
    Bind(wxEVT_SIZE, &RulerBase::onSize, this);
    SetMinSize(wxSize(1, rowHeight()));
}

RulerBase::~RulerBase() {
    // A drag still running would call back into this window.
    auto& drags = vorn::gui::wx::DragEventHandler::instance();
    // The drag handler is one shared instance, so a drag that belongs to another window must be
    // left running.
    if (drags.handler() == this) drags.finishDrag(true);
}

// The redraw is not redundant: a relayout may return without one, as Ruler's does when the plot is
// less than a pixel wide.
void RulerBase::setMargins(int32_t left, int32_t right) {
    m_scale.leftMargin = left;
    m_scale.rightMargin = right;
    relayout();
    redrawCanvas();
}

// Handing the unchanged margins to the virtual setMargins gives a range change the same relayout
// and redraw, those of an override included.
void RulerBase::setRanges(const std::pair<RangeVariant, RangeVariant>& ranges) {
    m_scale.visibleRange = ranges.second;
    setMargins(m_scale.leftMargin, m_scale.rightMargin);
}

// The client width is filled in on a copy and not kept in m_scale, so conversions must go through
// this method to follow the window's size.
RulerScale RulerBase::scale() const {
    RulerScale s = m_scale;
    s.clientWidth = GetClientSize().x;
    return s;
}

int32_t RulerBase::plotWidth() const { return scale().plotWidth(); }
int32_t RulerBase::offsetOf(const AxisValue& value) const { return scale().offsetOf(value); }
int32_t RulerBase::xOf(const AxisValue& value) const { return scale().xOf(value); }
AxisValue RulerBase::valueAt(int32_t x) const { return scale().valueAt(x); }
std::pair<int32_t, int32_t> RulerBase::spanOf(const RangeVariant& range) const { return scale().spanOf(range); }

void RulerBase::setMarkerProvider(MarkerProvider provider) {
    m_markerProvider = std::move(provider);
    m_markersStale = true;
    redrawCanvas();
}

// The pointer may already rest on a marker, so the tooltip is worked out again at the last column
// seen, which is -1 until the first motion.
void RulerBase::setMarkerInfo(MarkerInfo info) {
    m_markerInfo = std::move(info);
    updateToolTip(m_lastMouseX);
}

void RulerBase::markersChanged() {
    m_markersStale = true;
    redrawCanvas();
}

// Called while painting, so several markersChanged calls between two paints cost one provider
// call. Without a provider, or with an empty visible range, a stale list ends up empty.
void RulerBase::refreshMarkers() {
    if (!m_markersStale) return;
    m_markersStale = false;
    m_markerEntries.clear();
    if (m_markerProvider && !m_scale.visibleRange.isEmpty()) m_markerProvider(m_scale.visibleRange, m_markerEntries);
}

MarkerGlyph RulerBase::glyph() const { return markerGlyph(GetClientSize().y); }

// The text stays empty when there is no info callback, no marker under x, or no record for its
// index; an existing tip is then replaced by the empty text.
void RulerBase::updateToolTip(int32_t x) {
    vorn::String text;
    if (m_markerInfo) {
        const int32_t entry = markerUnder(m_markerEntries, scale(), x, glyph().width);
        LogDataMarker marker;
        if (entry >= 0 && m_markerInfo(m_markerEntries[std::size_t(entry)].index, marker)) text = markerToolTip(marker);
    }
    const wxToolTip* tip = GetToolTip();
    // Motion events arrive constantly, so the tip is set only when its text differs. With no tip
    // yet, an empty text counts as no change.
    if (tip ? tip->GetTip() != wxString(text) : !text.empty()) SetToolTip(wxString(text));
}

void RulerBase::redrawCanvas() { m_canvas.redraw(true); }

void RulerBase::drawDragIcon(wxDC& dc, int32_t clientWidth, int32_t clientHeight) {
    if (!m_dragIconShown || !m_dragIcon.IsOk()) return;
    // std::clamp needs its upper bound not below the lower one. In a window 50 wide with margins
    // 60 and 10 the right bound would be 40, so it is raised to 60.
    const int32_t x = std::clamp(m_dragIconX, m_scale.leftMargin, std::max(m_scale.leftMargin, clientWidth - m_scale.rightMargin));
    dc.DrawBitmap(m_dragIcon, x - m_dragIcon.GetWidth() / 2 + 1, (clientHeight - m_dragIcon.GetHeight()) / 2, true);
}

// The click is reported before the drag begins, so a press that turns into a drag has also emitted
// clicked. The press is kept in screen coordinates because onDragEnd returns the pointer to its
// height.
void RulerBase::onLeftDown(wxMouseEvent& event) {
    const wxPoint press = ClientToScreen(event.GetPosition());
    m_pressPoint = press;
    clicked(valueAt(event.GetPosition().x));
    vorn::gui::wx::DragEventHandler::instance().startDrag(this, 1, press, nullptr);
}

void RulerBase::onMotion(wxMouseEvent& event) {
    m_lastMouseX = event.GetPosition().x;
    updateToolTip(m_lastMouseX);
    event.Skip();
}

void RulerBase::onWheel(wxMouseEvent& event) {
    const int rotation = event.GetWheelRotation();
    if (rotation == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    // The rotation goes out raw rather than as notches; a usual mouse gives 120 for one notch.
    wheelTurned(0, rotation, event.GetPosition().x - m_scale.leftMargin, event.GetPosition().y);
}

void RulerBase::onSize(wxSizeEvent& event) {
    relayout();
    event.Skip();
}

void RulerBase::movePointer(const wxPoint& screen) {
    const wxPoint client = ScreenToClient(screen);
    WarpPointer(client.x, client.y);
}

// Moves the hidden pointer to the middle height of its display, leaving room to drag both ways.
// m_dragPoint takes the new position first, so the next step is measured from there and not from
// the press.
void RulerBase::onDragStart(const wxPoint& point) {
    SetCursor(wxCursor(wxCURSOR_BLANK));
    m_pointerHidden = true;
    int display = wxDisplay::GetFromPoint(point);
    // A point outside the displays falls back to the first one, as wxNOT_FOUND is no valid display
    // index.
    if (display == wxNOT_FOUND) display = 0;
    wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    // Ten pixels are cut off at top and bottom, so the pointer leaves the area before the screen
    // edge stops it. A display area from 0 with height 1080 becomes 10 to 1069, with its middle at
    // 539.
    area.y += 10;
    area.height -= 20;
    m_dragArea = area;
    m_dragPoint = wxPoint(point.x, (2 * area.y + area.height - 1) / 2);
    movePointer(m_dragPoint);
    m_dragIconShown = true;
    m_dragIconX = ScreenToClient(m_dragPoint).x;
    redrawCanvas();
}

void RulerBase::onDragMove(const wxPoint& point) {
    // The step must be taken before m_dragPoint is overwritten. With an area of 10 to 1069, a move
    // from 1065 to 1072 reports dy = 7, and the next step counts from 539.
    const int32_t dx = point.x - m_dragPoint.x;
    const int32_t dy = point.y - m_dragPoint.y;
    m_dragPoint = point;
    const wxPoint client = ScreenToClient(point);
    m_dragIconX = client.x;
    redrawCanvas();
    // The pointer goes back to the middle before the step is reported, so
    // the jump itself is never a step.
    if (point.y < m_dragArea.GetTop() || point.y > m_dragArea.GetBottom()) {
        m_dragPoint = wxPoint(point.x, (2 * m_dragArea.y + m_dragArea.height - 1) / 2);
        movePointer(m_dragPoint);
    }
    dragged(dx, dy, client.x - m_scale.leftMargin, client.y);
}

void RulerBase::onDragEnd(bool, const wxPoint&) {
    // The pointer reappears at the height of the press but in the column the drag reached.
    movePointer(wxPoint(wxGetMousePosition().x, m_pressPoint.y));
    m_dragIconShown = false;
    redrawCanvas();
    if (m_pointerHidden) {
        m_pointerHidden = false;
        SetCursor(wxCursor(wxCURSOR_HAND));
    }
}

// -------------------------------------------------------------------- Ruler

Ruler::Ruler(wxWindow* parent) : RulerBase(parent) {}

void Ruler::setTitle(const vorn::String& title) {
    m_title = title;
    redrawCanvas();
}

// With no plot width or an empty range the earlier ticks stay in m_ticks, which is why draw tests
// both again before walking them.
void Ruler::relayout() {
    const int32_t width = plotWidth();
    if (width < 1) return;
    const RangeVariant& range = visibleRange();
    if (!range.isEmpty()) {
        const double lo = range.start().asDouble();
        const double hi = range.end().asDouble();
        m_ticks.setup(unsigned(width), GetFont(), range.kind() == 0, true, false, lo, hi);
    }
    redrawCanvas();
}

// Walks the same generator as draw and so moves its position; each walk has to begin with restart.
// Labels that come back empty are left out, just as draw leaves them unprinted.
std::vector<vorn::String> Ruler::labels() {
    std::vector<vorn::String> out;
    if (!m_ticks.hasTicks()) return out;
    m_ticks.restart();
    bool minor = false, labelled = false;
    int offset = 0;
    const int32_t width = plotWidth();
    while (m_ticks.next(minor, labelled, offset) && offset <= width) {
        if (minor || !labelled) continue;
        int extent = 0;
        vorn::String text;
        m_ticks.currentLabelIfFits(extent, text);
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

void Ruler::draw(wxBitmap& bitmap) {
    using vorn::gui::wx::blendColours;
    const wxSize client = GetClientSize();
    const int32_t wc = client.x, h = client.y;
    const int32_t left = leftMargin(), right = rightMargin();
    const wxColour back = vorn::gui::wx::themeColour(5);
    const wxColour text = vorn::gui::wx::themeColour(8);
    const wxColour faint = blendColours(back, text, 0.2);
    const wxColour middle = blendColours(back, text, 0.5);
    {
        // This DC ends with its block because a bitmap can be selected into only one wxMemoryDC at
        // a time, and drawMarkers selects the same one.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(back));
        dc.Clear();
        dc.SetTextForeground(text);
        dc.SetFont(GetFont());
        if (left >= 1) {
            dc.SetPen(wxPen(faint));
            dc.DrawLine(left - 1, 0, left - 1, h);
            dc.SetPen(wxPen(text));
            dc.DrawLine(left + 1, 2, left + 1, h - 1);
        }
        if (right > 0) {
            dc.SetPen(wxPen(faint));
            dc.DrawLine(wc - right - 1, 0, wc - right - 1, h);
            dc.SetPen(wxPen(text));
            dc.DrawLine(wc - right, 2, wc - right, h - 1);
        }
        dc.SetPen(wxPen(middle));
        dc.DrawLine(0, h - 1, wc, h - 1);

        if (m_ticks.hasTicks() && !visibleRange().isEmpty() && plotWidth() >= 1) {
            // Labels start 4 pixels right of their tick and could run into the right margin
            // without the clipping.
            dc.SetClippingRegion(left, 0, std::max(0, wc - left - right), h);
            m_ticks.restart();
            bool minor = false, labelled = false;
            int offset = 0;
            while (m_ticks.next(minor, labelled, offset)) {
                const int32_t x = left + offset;
                // Stopping here relies on ticks coming in ascending order.
                if (x > wc - right) break;
                if (x < left) continue;
                if (minor) {
                    dc.SetPen(wxPen(middle));
                    dc.DrawLine(x, m_ticks.isMidTick(m_ticks.index - 1) ? h - 6 : h - 3, x, h);
                    continue;
                }
                dc.SetPen(wxPen(text));
                vorn::String label;
                int extent = 0;
                // A major tick whose label comes back empty is drawn as a 5-pixel stub instead of
                // a full-height line.
                if (labelled) m_ticks.currentLabelIfFits(extent, label);
                if (labelled && !label.empty()) {
                    dc.DrawLine(x, 1, x, h);
                    dc.DrawText(wxString(label), x + 4, 0);
                } else {
                    dc.DrawLine(x, h - 5, x, h);
                }
            }
            dc.DestroyClippingRegion();
        }
    }
    // Markers go over the ticks but under the title and the drag icon, which are drawn afterwards.
    drawMarkers(bitmap, wc, h);
    wxMemoryDC dc(bitmap);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    if (!m_title.empty()) {
        dc.SetClippingRegion(0, 0, std::max(0, left), h);
        dc.DrawText(wxString(m_title), 2, 0);
        dc.DestroyClippingRegion();
    }
    drawDragIcon(dc, wc, h);
}

void Ruler::drawMarkers(wxBitmap& bitmap, int32_t clientWidth, int32_t clientHeight) {
    refreshMarkers();
    if (markerEntries().empty() || clientWidth < 1 || clientHeight < 1) return;
    const std::vector<PlacedMarker> placed = placeMarkers(markerEntries(), scale());
    if (placed.empty()) return;
    // AGG rasterizes each glyph's coverage into bytes of our own; the
    // toolkit blends the coloured picture in, so its pixel layout never
    // matters.
    const MarkerGlyph g = markerGlyph(clientHeight);
    // The box starts one pixel before the glyph and leaves spare pixels after it for antialiased
    // edges. A glyph 9 wide gets a box of 12, from p.x - 5 to p.x + 6.
    const int32_t boxWidth = g.width + 3;
    const int32_t boxHeight = g.height + 3;
    std::vector<uint8_t> coverage(std::size_t(boxWidth) * std::size_t(boxHeight));
    agg::rendering_buffer buffer(coverage.data(), unsigned(boxWidth), unsigned(boxHeight), boxWidth);
    agg::pixfmt_gray8 pixels(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(pixels);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    wxMemoryDC dc(bitmap);
    for (const PlacedMarker& p : placed) {
        const int32_t left = p.x - g.width / 2 - 1;
        const int32_t top = g.top - 1;
        // The buffer is shared by the glyphs, so the previous marker's shape has to be wiped
        // first.
        std::fill(coverage.begin(), coverage.end(), uint8_t(0));
        const auto outline = markerOutline(p.x, g);
        rasterizer.reset();
        // The outline is in window coordinates; subtracting left and top moves it into the box.
        rasterizer.move_to_d(outline[0].first - left, outline[0].second - top);
        for (std::size_t i = 1; i < outline.size(); ++i)
            rasterizer.line_to_d(outline[i].first - left, outline[i].second - top);
        rasterizer.close_polygon();
        agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::gray8(255));
        const uint32_t c = markerEntries()[p.entry].colour;
        wxImage picture(boxWidth, boxHeight);
        // Allocates the alpha plane that GetAlpha returns below.
        picture.SetAlpha();
        unsigned char* rgb = picture.GetData();
        unsigned char* alpha = picture.GetAlpha();
        for (std::size_t i = 0; i < coverage.size(); ++i) {
            // The packed colour holds red in its lowest byte, so 0x0000FF paints pure red.
            rgb[3 * i] = uint8_t(c);
            rgb[3 * i + 1] = uint8_t(c >> 8);
            rgb[3 * i + 2] = uint8_t(c >> 16);
            // Coverage scales the marker's opacity: 255 gives kMarkerAlpha itself, 0 leaves the
            // pixel fully transparent.
            alpha[i] = uint8_t(unsigned(coverage[i]) * kMarkerAlpha / 255u);
        }
        dc.DrawBitmap(wxBitmap(picture), left, top, true);
    }
}

}  // namespace yev
