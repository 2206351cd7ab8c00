/*
 * Plots channel samples as traces in two layers, so that new samples do not cost a full redraw.
 * addSample stores into the history and sets a dirty flag; the animation tick turns the flag into
 * a repaint, and render copies back the kept background and draws the traces over it. Setters go
 * through changed, which drops the background, so the next render lays out axes, legend and grid
 * afresh and then fits the history to the plot width. Text and lines go through a wxMemoryDC,
 * traces through AGG straight into the bitmap's pixels, so the DC must be closed first.
 */
#include "app/gui/instruments/Scope.h"

#include "app/base/instruments/ScopeTrace.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/Translator.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/AnimTimer.h"

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>
#include <agg_trans_affine.h>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

constexpr int kDivisionPixels = 30;

// Whether the toolkit's 24-bit pixels run red first; worked out once by
// writing a pixel and reading it back through the toolkit's conversion.
bool pixelsRedFirst() {
    // The probe's first byte is 0xE0 and its third 0x20. If the converted image reports 0x20 as
    // red, the third byte is red and the pixels run blue first. A probe that cannot be made or
    // read counts as red first.
    static const bool redFirst = [] {
        wxBitmap probe(1, 1, 24);
        {
            wxNativePixelData data(probe);
            if (!data) return true;
            auto* p = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
            p[0] = 0xE0;
            p[1] = 0x80;
            p[2] = 0x20;
        }
        const wxImage image = probe.ConvertToImage();
        return !(image.IsOk() && image.GetRed(0, 0) == 0x20);
    }();
    return redFirst;
}

// A pixel position from a channel's arithmetic, truncated; ranges and
// percentages typed in can make it huge or not a number, which then lands
// far off the plot instead of overflowing the conversion.
int toPixel(double value) {
    constexpr double kFar = 1e6;
    if (!(value == value)) return 0;
    return int(std::clamp(value, -kFar, kFar));
}

ScopeChannelScale scaleOf(const ScopeChannelInfo& c) {
    return {c.minimumValue(), c.maximumValue(), c.percentHeight, c.percentOffset};
}

// What one trace needs while it is drawn. The ring is borrowed from the history, so a job must not
// outlive the drawTraces call that made it.
struct TraceJob {
    const std::vector<ScopeBucket>* ring;
    ScopeTraceMapping mapping;
    wxColour colour;
};

// The pixel format is a template parameter because AGG fixes the byte order at compile time;
// drawTraces picks the instance at run time.
template <class PixelFormat>
void drawTraceJobs(agg::rendering_buffer& buffer, const std::vector<TraceJob>& jobs, bool cursor, double cursorX,
                   uint32_t current, ScopeType type, int width, int height) {
    PixelFormat pixels(buffer);
    agg::renderer_base<PixelFormat> base(pixels);
    agg::renderer_scanline_aa_solid<agg::renderer_base<PixelFormat>> solid(base);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;
    // Clipping in the rasterizer drops the parts of far-off traces before they are turned into
    // scanlines.
    rasterizer.clip_box(0, 0, width, height);
    // The cursor is drawn before the traces, so they stay visible on top of it. The half pixel
    // makes the 1-pixel line fill a single column instead of two at half strength.
    if (cursor) {
        agg::path_storage line;
        line.move_to(cursorX + 0.5, 0);
        line.line_to(cursorX + 0.5, height);
        agg::conv_stroke<agg::path_storage> stroke(line);
        stroke.width(1.0);
        rasterizer.reset();
        rasterizer.add_path(stroke);
        solid.color(agg::rgba8(255, 0, 0, 221));
        agg::render_scanlines(rasterizer, scanline, solid);
    }
    // The traces' rows start one below the plot's top frame line and span
    // one row fewer than the plot: the vertex rules put a channel's maximum
    // half a row above their first row and its minimum on their last, so
    // both ends land on the frame's lines, inside the plot.
    agg::trans_affine_translation down(0.0, 1.0);
    for (const TraceJob& job : jobs) {
        ScopeTraceSource source(job.ring, &current, type, width, std::max(0, height - 1), job.mapping);
        agg::conv_stroke<ScopeTraceSource> stroke(source);
        stroke.width(1.0);
        agg::conv_transform<agg::conv_stroke<ScopeTraceSource>> placed(stroke, down);
        rasterizer.reset();
        rasterizer.add_path(placed);
        solid.color(agg::rgba8(job.colour.Red(), job.colour.Green(), job.colour.Blue(), 255));
        agg::render_scanlines(rasterizer, scanline, solid);
    }
}

}  // namespace

Scope::Scope(wxWindow* parent) : gui::wx::Panel(parent, wxT("Scope"), wxFULL_REPAINT_ON_RESIZE) {
    // The paint handler covers the client area from a bitmap, so background erasing is switched
    // off here and by the empty erase handler below, which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_history.timePerDivision = 100.0;
    m_axisFont = GetFont();
    Bind(wxEVT_PAINT, &Scope::onPaint, this);
    Bind(wxEVT_SIZE, &Scope::onSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    m_timer = gui::wx::AnimTimer::instance();
    if (gui::wx::AnimTimer* timer = m_timer.get())
        m_tickConnection = timer->tick.connect([this] { onAnimTick(); }, static_cast<GuardedObject*>(this));
}

// Cut before the members go, so that a tick cannot reach a half-destroyed view.
Scope::~Scope() { m_tickConnection.disconnect(); }

// For changes that affect axes, legend or grid. New samples set the dirty flag alone, because the
// background stays valid for them.
void Scope::changed() {
    m_dirty = true;
    m_backgroundValid = false;
    Refresh(false);
}

void Scope::onAnimTick() {
    // However many samples came in since the last tick, they cost one repaint. While the view is
    // hidden the flag stays set, so the first tick after it is shown catches up.
    if (m_dirty && IsShownOnScreen()) Refresh(false);
}

void Scope::onSize(wxSizeEvent&) {
    m_dirty = true;
    m_backgroundValid = false;
    Refresh(false);
    // Paints at once instead of waiting for the event queue, so the plot follows the window while
    // it is being resized.
    Update();
}

void Scope::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // A paint caused by uncovering the window finds the flag clear and shows the bitmap again
    // without rendering.
    if (m_dirty) {
        const wxSize size = GetClientSize();
        if (size.x > 0 && size.y > 0) {
            // The depth is 24 because the background copy and the traces address the pixels as
            // three bytes each.
            if (!m_bitmap.IsOk() || m_bitmap.GetSize() != size) m_bitmap = wxBitmap(size, 24);
            render(m_bitmap);
        }
    }
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0);
    m_dirty = false;
}

wxImage Scope::snapshot() {
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return wxImage();
    wxBitmap out(size, 24);
    {
        // render leaves the bitmap untouched when no plot fits the size; clearing it first makes
        // that case a black image rather than undefined pixels. The inner block closes the DC
        // before render selects the bitmap into its own.
        wxMemoryDC clearing(out);
        clearing.SetBackground(*wxBLACK_BRUSH);
        clearing.Clear();
    }
    render(out);
    return out.ConvertToImage();
}

void Scope::setChannels(const std::vector<ScopeChannelInfo>& channels) {
    // The old channels and rings are set aside so that a channel that stays keeps its samples,
    // whatever its new position in the list.
    std::vector<ScopeChannelInfo> oldChannels = std::move(m_channels);
    std::vector<std::vector<ScopeBucket>> oldRings = std::move(m_history.channels);
    m_channels = channels;
    m_history.channels.assign(m_channels.size(), {});
    for (std::size_t i = 0; i < m_channels.size(); ++i)
        for (std::size_t j = 0; j < oldChannels.size(); ++j)
            if (j < oldRings.size() && !oldRings[j].empty() && m_channels[i].sameChannel(oldChannels[j])) {
                // A ring is handed over once. If two new channels match the same old one, the
                // first takes the samples and the second finds the ring empty and starts without
                // any.
                m_history.channels[i] = std::move(oldRings[j]);
                oldRings[j].clear();
                break;
            }
    // A kept ring of another length than the others would break the sweep.
    for (std::vector<ScopeBucket>& ring : m_history.channels)
        if (!ring.empty() && ring.size() != m_history.capacity) ring.clear();
    resizeBuffers();
    changed();
}

void Scope::addSample(std::size_t channel, uint64_t t, const vorncom::Var& value) {
    // An undefined value is stored as 0.0, so the trace goes on at zero instead of leaving the
    // sample out.
    addSample(channel, t, value.isUndefined() ? 0.0 : value.toDouble());
}

void Scope::addSample(std::size_t channel, uint64_t t, double value) {
    m_history.putSample(channel, t, value);
    m_dirty = true;
}

void Scope::clear() {
    for (std::vector<ScopeBucket>& ring : m_history.channels) ring.clear();
    m_history.channels.resize(m_channels.size());
    // Emptied rings grow afresh and the next sample restarts the sweep.
    m_history.capacity = 0;
    m_history.head = 0;
    m_history.restart = true;
    resizeBuffers();
    changed();
}

void Scope::resizeBuffers() {
    // The history's size depends on the plot width and the time per division, so this runs after a
    // change of either.
    m_history.plotWidth = m_plotWidth;
    m_history.resizeHistory();
}

void Scope::setMsPerDiv(double milliseconds) {
    m_history.timePerDivision = milliseconds;
    // The history is resized before the repaint, because another time per division changes how
    // much time the same plot width covers.
    resizeBuffers();
    changed();
}

void Scope::setDrawAxes(bool on) {
    m_drawAxes = on;
    changed();
}

void Scope::setDrawLegend(bool on) {
    m_drawLegend = on;
    changed();
}

int Scope::axisFontSize() const { return m_axisFont.GetPointSize(); }

void Scope::setAxisFontSize(int points) {
    // A size of zero or less is ignored and the former one stays.
    if (points > 0) m_axisFont.SetPointSize(points);
    changed();
}

void Scope::setAmplitude(double amplitude) {
    m_amplitude = amplitude;
    changed();
}

void Scope::setVerticalOffset(double offset) {
    m_verticalOffset = offset;
    changed();
}

void Scope::setScopeType(ScopeType type) {
    m_type = type;
    // The samples are dropped with the change of type, and clear also calls changed, so no further
    // repaint request is needed.
    clear();
}

void Scope::render(wxBitmap& bitmap) {
    const wxSize client = bitmap.GetSize();
    if (client.x <= 0) return;
    ++m_renders;
    // The quick path needs a kept background of this size with current legend names. If the copy
    // fails, the code below redraws it in full.
    if (m_backgroundValid && m_backgroundSize == client && !legendNamesChanged() && restoreBackground(bitmap)) {
        drawTraces(bitmap);
        return;
    }
    m_backgroundValid = false;
    // With no room for a plot nothing is drawn, and the background stays invalid, so the next
    // render tries again.
    if (!renderBackground(bitmap)) return;
    // The layout has just set the plot width, so the history is fitted before its buckets are
    // drawn.
    resizeBuffers();
    // Kept before the traces are drawn; otherwise old traces would come back with each restored
    // background.
    keepBackground(bitmap);
    drawTraces(bitmap);
}

bool Scope::renderBackground(wxBitmap& bitmap) {
    const wxSize client = bitmap.GetSize();
    {
        // The inner block ends the DC's hold on the bitmap before render reaches for its raw
        // pixels.
        wxMemoryDC dc(bitmap);
        dc.SetFont(m_axisFont);
        const int textHeight = dc.GetTextExtent(wxT("A")).y;
        const int digitHeight = dc.GetTextExtent(wxT("0123456789.")).y;
        m_timeLabels = scopeTimeLabels(client.x, m_history.timePerDivision, m_type);
        int labelWidth = 0;
        for (const String& label : m_timeLabels) labelWidth = std::max(labelWidth, dc.GetTextExtent(label).x);

        std::vector<ScopeAxisRequest> requests;
        for (const ScopeChannelInfo& c : m_channels) requests.push_back({c.drawAxis, c.object() != nullptr, c.axisColumn});
        m_axisColumns = scopeAxisColumns(requests);
        int highest = -1;
        for (int column : m_axisColumns) highest = std::max(highest, column);

        ScopeLayoutInput input;
        input.clientWidth = client.x;
        input.clientHeight = client.y;
        input.drawAxes = m_drawAxes;
        input.textHeight = textHeight;
        input.labelWidth = labelWidth;
        input.digitHeight = digitHeight;
        // Columns count from 0, so the highest one plus one is the number to make room for: 2
        // gives three columns, and no channels at all give -1 + 1 = 0.
        input.axisColumns = highest + 1;
        input.drawLegend = false;
        // The layout is asked twice. This first pass, without a legend, tells whether the axes
        // fit, which the legend's layout needs; the second adds the legend's height and gives the
        // final plot.
        const bool axes = scopePlotLayout(input).axes;
        if (m_drawLegend) {
            input.drawLegend = true;
            input.legendHeight = layoutLegend(dc, axes);
            // layoutLegend leaves the window's font in the DC, so the axis font is set again.
            dc.SetFont(m_axisFont);
        }
        const ScopePlotLayout plot = scopePlotLayout(input);
        m_axesDrawn = plot.axes;
        m_legendDrawn = plot.legend;
        if (plot.height <= 0) return false;
        m_plotX = plot.x;
        m_plotY = plot.y;
        m_plotWidth = plot.width;
        m_plotHeight = plot.height;

        const wxColour background = gui::wx::themeColour(5);
        const wxColour text = gui::wx::themeColour(8);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        dc.SetTextForeground(text);
        if (m_legendDrawn) drawLegendEntries(dc, text);
        drawScale(dc, background, text);
    }
    return true;
}

bool Scope::legendNamesChanged() const {
    // A legend that is not drawn shows no names that could be stale.
    if (!m_legendDrawn) return false;
    for (std::size_t i = 0; i < m_channels.size() && i < m_legend.size(); ++i) {
        const auto* object = m_channels[i].object();
        // Names are read from the channels' objects at each render and compared with those last
        // laid out, so a rename redraws the legend without a call to changed.
        if ((object ? object->name() : String()) != m_legend[i].name) return true;
    }
    return false;
}

void Scope::keepBackground(wxBitmap& bitmap) {
    wxNativePixelData data(bitmap);
    if (!data) return;
    const std::size_t row = std::size_t(data.GetWidth()) * 3;
    const auto* pixels = reinterpret_cast<const unsigned char*>(data.GetPixels().m_ptr);
    m_background.resize(row * std::size_t(data.GetHeight()));
    for (int y = 0; y < data.GetHeight(); ++y)
        std::memcpy(m_background.data() + row * std::size_t(y), pixels + std::ptrdiff_t(y) * data.GetRowStride(), row);
    m_backgroundSize = bitmap.GetSize();
    m_backgroundValid = true;
}

bool Scope::restoreBackground(wxBitmap& bitmap) const {
    wxNativePixelData data(bitmap);
    if (!data || wxSize(data.GetWidth(), data.GetHeight()) != m_backgroundSize) return false;
    const std::size_t row = std::size_t(data.GetWidth()) * 3;
    // The sizes are compared before copying, so a buffer that does not match the bitmap is never
    // read past its end.
    if (m_background.size() != row * std::size_t(data.GetHeight())) return false;
    auto* pixels = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
    for (int y = 0; y < data.GetHeight(); ++y)
        std::memcpy(pixels + std::ptrdiff_t(y) * data.GetRowStride(), m_background.data() + row * std::size_t(y), row);
    return true;
}

void Scope::drawScale(wxDC& dc, const wxColour& background, const wxColour& text) {
    const wxPen light(gui::wx::blendColours(background, text, 0.05), 1, wxPENSTYLE_SOLID);
    const wxPen medium(gui::wx::blendColours(background, text, 0.1), 1, wxPENSTYLE_SOLID);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(medium);
    dc.DrawRectangle(m_plotX, m_plotY, m_plotWidth, m_plotHeight);

    // The horizontal grid follows the first channel's axis.
    unsigned length = unsigned(std::max(0, m_plotHeight));
    double lo = 0.0;
    double hi = 0.0;
    int pixelOffset = 0;
    if (!m_channels.empty()) {
        const ScopeChannelInfo& first = m_channels.front();
        // The first channel may cover part of the plot: at 50 percent of 200 rows its axis is 100
        // pixels long. A negative height becomes 0, since the length is unsigned.
        length = unsigned(std::max(0, toPixel(m_plotHeight * (first.percentHeight / 100.0))));
        lo = first.minimumValue();
        hi = first.maximumValue();
        // Limits that are not finite are replaced by an empty range, the same input as with no
        // channels.
        if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0.0;
        pixelOffset = m_plotY - toPixel(m_plotHeight * first.percentOffset / 100.0);
    }
    gui::wx::AxisTickGen grid(length, GetFont(), lo, hi);
    bool minor = false;
    bool labelled = false;
    int q = 0;
    while (grid.next(minor, labelled, q)) {
        // q counts upwards from the axis' lower end. With the plot at 10, 200 rows high, and an
        // offset of 25 percent, pixelOffset is 10 - 50 = -40 and q = 0 falls on row 159. Lines on
        // the frame or outside it are skipped.
        const int y = m_plotHeight - q + pixelOffset - 1;
        if (y <= m_plotY || y >= m_plotY + m_plotHeight - 1) continue;
        dc.SetPen(minor ? light : medium);
        dc.DrawLine(m_plotX + 1, y, m_plotX + m_plotWidth - 1, y);
    }

    dc.SetFont(m_axisFont);
    const int textHeight = dc.GetTextExtent(wxT("A")).y;
    const int digitHeight = dc.GetTextExtent(wxT("0123456789.")).y;
    if (m_axesDrawn)
        for (std::size_t i = 0; i < m_channels.size(); ++i)
            if (m_channels[i].drawAxis && m_channels[i].object() && i < m_axisColumns.size())
                drawChannelAxis(dc, m_channels[i], m_axisColumns[i], digitHeight);

    // Pen, font and text colour are set again because drawChannelAxis leaves its own in the DC.
    dc.SetPen(medium);
    dc.SetFont(m_axisFont);
    dc.SetTextForeground(text);
    const int bottom = m_plotY + m_plotHeight - 1;
    const int right = m_plotX + m_plotWidth - 1;
    std::size_t division = 0;
    for (int off = 0; off < m_plotWidth; off += kDivisionPixels, ++division) {
        // Divisions are counted from the side where time starts. With the plot at 40 and 100 wide
        // they lie at 40, 70, 100 and 130, or at 139, 109, 79 and 49 when scrolling from the
        // right. The first gets no grid line, as the frame is already there.
        const int x = m_type == kScopeScrollFromRight ? right - off : m_plotX + off;
        if (off > 0) dc.DrawLine(x, m_plotY, x, bottom + 1);
        if (!m_axesDrawn) continue;
        dc.DrawLine(x, bottom + 1, x, bottom + 3);
        if (division < m_timeLabels.size()) {
            const wxSize extent = dc.GetTextExtent(m_timeLabels[division]);
            // Rotated upwards: the text runs from its baseline point up.
            dc.DrawRotatedText(m_timeLabels[division], x - textHeight / 2 - 1, bottom + 3 + 3 + extent.x, 90.0);
        }
    }
    if (m_axesDrawn) {
        const String caption = tr(String(scopeTimeUnit(m_history.timePerDivision).caption));
        const wxSize extent = dc.GetTextExtent(caption);
        dc.DrawText(caption, m_plotX + (m_plotWidth - extent.x) / 2, GetClientSize().y - textHeight - 5);
    }
}

void Scope::drawChannelAxis(wxDC& dc, const ScopeChannelInfo& channel, int column, int digitHeight) {
    const double lo = channel.minimumValue();
    const double hi = channel.maximumValue();
    const ScopeValueRange range = scopeValueRange(scaleOf(channel), m_amplitude, m_verticalOffset);
    // A range of zero width would divide by zero below, and values that are not finite cannot be
    // placed, so such a channel gets no axis.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(range.width) || !std::isfinite(range.bottom) ||
        range.width == 0.0 || m_plotWidth <= 0)
        return;
    // Pixels per unit of value. With 200 rows at 10 and a range of 200 from 0, k is 1; a channel
    // from 0 to 100 then has yMax = 110 and length 100, the lower half of the plot.
    const double k = m_plotHeight / range.width;
    const int yMax = m_plotY + toPixel(m_plotHeight - (hi - range.bottom) * k);
    const int length = toPixel(m_plotHeight - (lo - range.bottom) * k) - (yMax - m_plotY);
    if (length <= 0) return;
    gui::wx::AxisTickGen ticks(unsigned(length), GetFont(), lo, hi);
    const wxColour colour = gui::wx::toWxColour(channel.colour);
    dc.SetTextForeground(colour);
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    int x = m_plotX - 1;
    // Further axes move left by the height of a rotated label plus 6 pixels: with 12-pixel digits,
    // column 2 stands 36 pixels left of column 0.
    if (column > 0) x -= column * (digitHeight + 6);
    const int plotBottom = m_plotY + m_plotHeight;
    // Clips the axis line to the plot's rows. The clipping ends before the labels, which may reach
    // above or below the plot.
    dc.SetClippingRegion(wxRect(0, m_plotY, GetClientSize().x, m_plotHeight));
    dc.DrawLine(x, std::max(yMax - 1, m_plotY), x, std::min(yMax + length + 1, plotBottom));
    dc.DestroyClippingRegion();
    dc.SetFont(GetFont());
    const int bitmapHeight = GetClientSize().y;
    int previousTop = INT32_MAX;
    bool minor = false;
    bool labelled = false;
    int q = 0;
    String label;
    while (ticks.next(minor, labelled, q)) {
        const int y = yMax + length - q - 1;
        if (y >= plotBottom) continue;
        // Ticks come from the bottom up, so once one lies above the axis or the plot the rest
        // would too. Those below the plot are passed over, since later ones may still be inside.
        if (y < yMax - 1 || y < m_plotY - 1) break;
        dc.DrawLine(x - (minor ? 1 : 2), y, x, y);
        if (!labelled) continue;
        ticks.currentLabel(label);
        const wxSize extent = dc.GetTextExtent(label);
        // Rotated to read upwards: its height is the text's width.
        const int top = y - extent.x / 2;
        const int bottom = top + extent.x;
        // A label is left out if it leaves the bitmap or runs into the one below. With 30-pixel
        // labels at y = 100 and 80 the first spans 85 to 115 and the second would end at 95, so it
        // is dropped; its tick stays.
        if (top < 0 || bottom > bitmapHeight || bottom > previousTop) continue;
        dc.DrawRotatedText(label, x - 4 - extent.y, bottom, 90.0);
        previousTop = top;
    }
}

int Scope::layoutLegend(wxDC& dc, bool axesDrawn) {
    dc.SetFont(GetFont());
    const int h = dc.GetTextExtent(wxT("Ag")).y;
    std::vector<int> widths;
    // A channel without an object gets width -1 instead of being left out, so the layout's entries
    // keep the channels' indexes.
    for (const ScopeChannelInfo& c : m_channels)
        widths.push_back(c.object() ? dc.GetTextExtent(c.object()->name()).x : -1);
    const ScopeLegendLayout layout = scopeLegendLayout(widths, h, dc.GetSize().x, axesDrawn);
    m_legend.assign(m_channels.size(), {});
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        ScopeLegendEntry& e = m_legend[i];
        if (!m_channels[i].object()) continue;
        e.name = m_channels[i].object()->name();
        e.colour = gui::wx::toWxColour(m_channels[i].colour);
        e.entry = layout.entries[i].entry;
        e.colourBox = layout.entries[i].colourBox;
        e.textX = layout.entries[i].textX;
        e.textY = layout.entries[i].textY;
    }
    return layout.height;
}

void Scope::drawLegendEntries(wxDC& dc, const wxColour& text) {
    dc.SetFont(GetFont());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetTextForeground(text);
    for (const ScopeLegendEntry& e : m_legend) {
        // Passes over entries without an area, such as those left blank for channels without an
        // object.
        if (e.entry.width <= 0 || e.entry.height <= 0) continue;
        dc.SetBrush(wxBrush(e.colour));
        dc.DrawRectangle(e.colourBox.x, e.colourBox.y, e.colourBox.width, e.colourBox.height);
        dc.DrawText(e.name, e.textX, e.textY);
    }
}

void Scope::drawTraces(wxBitmap& bitmap) {
    const uint32_t count = m_history.capacity;
    if (m_history.channels.empty() || count == 0 || m_plotWidth <= 0 || m_plotHeight <= 0) return;
    std::vector<TraceJob> jobs;
    for (std::size_t i = 0; i < m_channels.size() && i < m_history.channels.size(); ++i) {
        const ScopeChannelInfo& c = m_channels[i];
        // A ring must have the history's full length to be drawn, because its buckets are spread
        // over the plot by index.
        if (!c.object() || m_history.channels[i].size() != count) continue;
        jobs.push_back({&m_history.channels[i], scopeTraceMapping(scaleOf(c), m_amplitude, m_verticalOffset),
                        gui::wx::toWxColour(c.colour)});
    }
    const bool cursor = m_type == kScopeNormal;
    m_renderedHead = m_history.head;
    const std::size_t firstSize = m_history.channels.front().size();
    // Maps the write position to a pixel column: bucket 50 of 200 on a plot 300 wide gives 75. The
    // product is made in 64 bits, as head times width could overflow 32.
    const double cursorX =
        firstSize == 0 ? 0.0 : double(uint64_t(m_history.head) * uint64_t(m_plotWidth) / uint64_t(firstSize));
    wxNativePixelData data(bitmap);
    if (!data) return;
    // The buffer is cut to the part of the plot inside the bitmap, so AGG cannot write past it.
    // The drawing still gets the full plot size, so cutting does not squeeze the traces.
    const int width = std::min(m_plotWidth, data.GetWidth() - m_plotX);
    const int height = std::min(m_plotHeight, data.GetHeight() - m_plotY);
    if (width <= 0 || height <= 0) return;
    // The buffer starts at the plot's top left pixel, so the drawing code counts from (0, 0)
    // there; a plot at x = 40 starts 120 bytes into its row.
    auto* origin = reinterpret_cast<agg::int8u*>(data.GetPixels().m_ptr) + m_plotY * data.GetRowStride() + m_plotX * 3;
    agg::rendering_buffer buffer(origin, unsigned(width), unsigned(height), data.GetRowStride());
    if (pixelsRedFirst())
        drawTraceJobs<agg::pixfmt_rgb24>(buffer, jobs, cursor, cursorX, m_history.head, m_type, m_plotWidth,
                                         m_plotHeight);
    else
        drawTraceJobs<agg::pixfmt_bgr24>(buffer, jobs, cursor, cursorX, m_history.head, m_type, m_plotWidth,
                                         m_plotHeight);
}

}  // namespace vorn
