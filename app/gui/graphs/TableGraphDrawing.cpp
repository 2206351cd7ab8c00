// The drawing of the 2D table graph: the cached plot layer (header
// captions, value axis ticks and labels, X labels, titles, dotted grid,
// axis and zero lines, the selection background) and the overlay composed
// over a copy of it on every refresh (hover values, slice texts, the curve
// coloured by selection and hover, the ECU marker, the axes warning).
// Lines and texts go through the toolkit's device context; the curves, the
// marker and the selection colours through AGG on the layer's pixels.
#include "app/gui/graphs/TableGraphPanel.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Translator.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cmath>

using table_graph::Rgba;
using vorn::ModelIndex;
using vorn::String;
using vorncom::Var;

namespace {

Rgba rgbaOf(const vorn::SmartColour& c) {
    const vorn::ColourRgba& v = c.value();
    return Rgba{v.red, v.green, v.blue, v.alpha};
}
// The alpha is dropped here: what goes through the device context is painted opaque, and alpha
// counts only where AGG or blendColumn mixes pixels.
wxColour wxOf(const Rgba& c) { return wxColour(c.r, c.g, c.b); }
Rgba withOpacity(Rgba c, uint8_t a) {
    c.a = a;
    return c;
}

// Whether the toolkit's native 24-bit pixels run red first; worked out once
// by writing a pixel and reading it back through the toolkit's conversion.
bool nativeRedFirst() {
    // The probe runs on the first call and its answer is kept in the static for later calls. When
    // the pixels cannot be reached, red first is assumed.
    static const bool redFirst = [] {
        wxBitmap probe(1, 1, 24);
        {
            // The raw access ends with this inner scope, because a bitmap must not be used in
            // another way while its pixel data object is alive.
            wxNativePixelData data(probe);
            if (!data) return true;
            auto* p = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
            p[0] = 0xE0;
            p[1] = 0x80;
            p[2] = 0x20;
        }
        const wxImage image = probe.ConvertToImage();
        // The bytes went in as E0, 80, 20 in memory order. If the toolkit reads red as 20, the
        // third byte is the red one and the layout is blue first. A red of E0, or an image that
        // failed, counts as red first.
        return !(image.IsOk() && image.GetRed(0, 0) == 0x20);
    }();
    return redFirst;
}

// The layer's pixels as AGG sees them, for the size in use.
class Pixels {
public:
    // The usable size is the smaller of the size asked for and the bitmap's own, so drawing cannot
    // run past either. If raw access fails, the size stays 0 and no buffer is attached; ok()
    // reports that, and callers must ask it before they draw.
    Pixels(wxBitmap& bitmap, int width, int height) : m_data(bitmap) {
        if (!m_data) return;
        m_width = std::min(width, m_data.GetWidth());
        m_height = std::min(height, m_data.GetHeight());
        m_buffer.attach(reinterpret_cast<agg::int8u*>(m_data.GetPixels().m_ptr), unsigned(m_width), unsigned(m_height),
                        m_data.GetRowStride());
    }
    bool ok() const { return bool(const_cast<wxNativePixelData&>(m_data)) && m_width > 0 && m_height > 0; }
    agg::rendering_buffer& buffer() { return m_buffer; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The colour in the pixels' channel order.
    static Rgba native(const Rgba& c) { return nativeRedFirst() ? c : Rgba{c.b, c.g, c.r, c.a}; }

    // Blends the colour over every pixel of the column from y0 to y1 - 1.
    void blendColumn(int x, int y0, int y1, const Rgba& colour) {
        // Transparent colours and columns outside the layer leave at once; rows are clipped by the
        // loop. With a height of 300, y0 = -4 and y1 = 310 blend rows 0 to 299.
        if (colour.a == 0 || x < 0 || x >= m_width) return;
        const Rgba c = native(colour);
        for (int y = std::max(0, y0); y < std::min(y1, m_height); ++y) {
            agg::int8u* p = m_buffer.row_ptr(y) + std::ptrdiff_t(x) * 3;
            // The bytes are read in memory order and the colour has been brought into the same
            // order, so the result goes back byte by byte without a swap. The pixel underneath
            // counts as opaque.
            const Rgba out = table_graph::blendOver(Rgba{p[0], p[1], p[2], 255}, c);
            p[0] = out.r;
            p[1] = out.g;
            p[2] = out.b;
        }
    }

private:
    wxNativePixelData m_data;
    agg::rendering_buffer m_buffer;
    int m_width = 0;
    int m_height = 0;
};

// The 2.5-pixel curve takes each pixel's colour from its column.
class SelectionSpanGenerator {
public:
    using color_type = agg::rgba8;
    // Holds a reference, so the column colours must outlive the rendering. The second argument is
    // the layer x of the first colour: with 60 there, pixel 62 takes column 2.
    SelectionSpanGenerator(const std::vector<Rgba>& columns, int left) : m_columns(columns), m_left(left) {}
    void prepare() {}
    void generate(color_type* span, int x, int, unsigned len) {
        for (unsigned i = 0; i < len; ++i, ++span) {
            const int column = x + int(i) - m_left;
            // The stroke can reach a little past the plot's columns; those pixels become
            // transparent instead of reading outside the vector.
            if (column < 0 || std::size_t(column) >= m_columns.size()) {
                *span = color_type(0, 0, 0, 0);
                continue;
            }
            const Rgba c = Pixels::native(m_columns[std::size_t(column)]);
            *span = color_type(c.r, c.g, c.b, c.a);
        }
    }

private:
    const std::vector<Rgba>& m_columns;
    int m_left;
};

// Strokes the curve twice: 1.5 pixels wide in the line colour, then 2.5 pixels wide in the colours
// of the columns. Where a column is transparent the second pass leaves the first visible, so the
// order of the passes matters.
template <class Format>
void strokeCurves(Pixels& pixels, const wxRect& clip, const agg::path_storage& curve, const Rgba& line,
                  const std::vector<Rgba>& columns, int left) {
    Format format(pixels.buffer());
    agg::renderer_base<Format> base(format);
    // AGG's clip box includes both corners, hence the - 1: an x of 60 with a width of 300 covers
    // pixels 60 to 359.
    base.clip_box(clip.x, clip.y, clip.x + clip.width - 1, clip.y + clip.height - 1);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    // Stroking moves the path's own read position, which a const path does not allow, so a copy is
    // stroked.
    agg::path_storage path = curve;
    agg::conv_stroke<agg::path_storage> thin(path);
    thin.width(1.5);
    rasterizer.add_path(thin);
    const Rgba l = Pixels::native(line);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(l.r, l.g, l.b, l.a));
    agg::conv_stroke<agg::path_storage> wide(path);
    wide.width(2.5);
    rasterizer.reset();
    rasterizer.add_path(wide);
    agg::span_allocator<agg::rgba8> allocator;
    SelectionSpanGenerator generator(columns, left);
    agg::render_scanlines_aa(rasterizer, scanline, base, allocator, generator);
}

template <class Format>
void strokeMarker(Pixels& pixels, double x, double y, const Rgba& colour) {
    Format format(pixels.buffer());
    agg::renderer_base<Format> base(format);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    // With a radius of 4 and a ring width of 2 the ring covers the radii from 3 to 5 and its
    // middle stays open. No clip box is set, so a marker at the plot's edge is drawn whole and cut
    // only by the layer's bounds.
    agg::ellipse circle(x, y, 4.0, 4.0, 32);
    agg::conv_stroke<agg::ellipse> ring(circle);
    ring.width(2.0);
    rasterizer.add_path(ring);
    const Rgba c = Pixels::native(colour);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(c.r, c.g, c.b, c.a));
}

// A line of dots two pixels apart: the pen's {0, 2} dash, drawn out,
// since a zero-length dash paints nothing through Cairo.
void dottedLine(wxDC& dc, int x0, int y0, int x1, int y1) {
    // Serves horizontal and vertical lines: unless the rows are equal, x1 plays no part. The dots
    // start at the lower coordinate and the upper end is included when the step of 2 hits it, so
    // 10 to 15 gives 10, 12 and 14. The pen must be set before the call.
    if (y0 == y1) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); x += 2) dc.DrawPoint(x, y0);
    } else {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y += 2) dc.DrawPoint(x0, y);
    }
}

}  // namespace

// ---- the plot layer ----

void TableGraphPanel::drawPlot(wxBitmap& bitmap) {
    IMetaObjectModel* m = model();
    if (!m) return;
    m_info->invalidate();
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    const int n = m_info->pointCount();
    // Starts as the client area less a margin of 5 pixels and is cut down as captions, tick texts
    // and X labels are measured. What remains is the plot area that ends up in m_plot.
    wxRect r(5, 5, client.x - 10, client.y - 10);
    const TableInfo::Window window = m_info->valueWindow();

    {
        // The device context must let go of the bitmap before the raw pixel access at the end of
        // the method, so the text and line drawing has a scope of its own.
        wxMemoryDC dc(bitmap);
        if (!dc.IsOk()) return;
        dc.SetFont(GetFont());
        const Rgba background = rgbaOf(colour(kBackground));
        dc.SetBackground(wxBrush(wxOf(background)));
        dc.Clear();
        const Rgba text = rgbaOf(colour(kText));
        dc.SetTextForeground(wxOf(text));
        const int t = dc.GetTextExtent(wxT("8")).y;

        // Header captions, right-aligned in one column.
        // The values of a map or a table have no axis name of their own:
        // they are the object's. A caption without a name has no colon.
        const auto name = [this](int axis) {
            String title;
            m_proxy->axisTitle(title, axis);
            String label = m_proxy->axisLabel(axis);
            if (title.IsEmpty())
                if (const vorncom::MetaObject* object = m_proxy->object()) label = object->name() + label;
            return label;
        };
        const String xTitle = name(0);
        const String vTitle = name(1);
        const String cx = xTitle.IsEmpty() ? xTitle : String(xTitle + L":");
        const String cv = vTitle.IsEmpty() ? vTitle : String(vTitle + L":");
        const int wcx = dc.GetTextExtent(cx).x;
        const int wcv = dc.GetTextExtent(cv).x;
        const int column = std::max(wcx, wcv);
        dc.DrawText(cx, r.x + column - wcx, r.y);
        // The two rows and the left edge of the hover values are kept for drawHeaderValues, which
        // therefore depends on a plot pass having run before the overlay.
        m_headerRow1 = r.y;
        m_headerX = r.x + column + 10;
        m_headerRow2 = r.y + t + 5;
        dc.DrawText(cv, r.x + column - wcv, m_headerRow2);
        const int below = m_headerRow2 + t + 5;
        // The height is cut before r.y moves, because the amount is measured from the old top.
        // With t = 15 and r.y = 5 the second row is at 25 and below is 45, so 40 pixels go. The
        // floor of 2 keeps a tiny window from giving an empty or negative plot.
        r.height = std::max(2, r.height - (below - r.y));
        r.y = below;

        // Leaves two text heights and 10 pixels under the plot for the X labels and the axis
        // title. With t = 15 that is 40 pixels: the labels start 4 and the title 24 pixels below
        // the plot.
        r.height = std::max(2, r.height - 2 * t - 10);
        // Needs the final top and height of the plot. The cuts made after it change the left edge
        // and the width, so its rows stay valid for labels and grid.
        const table_graph::YTickScale ticks(window.lower, window.upper, double(t + 10), double(r.y),
                                            double(r.y + r.height - 1));

        // Without the max, a negative count would turn into a huge size in the cast.
        std::vector<String> tickTexts(std::size_t(std::max(0, ticks.count)));
        int wy = 0;
        for (int i = 0; i < ticks.count; ++i) {
            m_proxy->realToText(tickTexts[std::size_t(i)], Var(ticks.value(i)));
            wy = std::max(wy, dc.GetTextExtent(tickTexts[std::size_t(i)]).x);
        }
        std::vector<String> xTexts(std::size_t(std::max(0, n)));
        int wx = 0;
        for (int i = 0; i < n; ++i) {
            m_proxy->axisValueText(xTexts[std::size_t(i)], 0, i, int(m_xDecimals));
            wx = std::max(wx, dc.GetTextExtent(xTexts[std::size_t(i)]).x);
        }
        // The left edge makes room for the rotated title, the widest tick text and 10 pixels. The
        // width also loses half the widest X label, since a label centred near the right end
        // reaches past it. With t = 15, wy = 40 and wx = 30 the left edge moves by 65 and the
        // width shrinks by 80.
        r.x += t + wy + 10;
        r.width = std::max(2, r.width - (t + wy + wx / 2 + 10));

        for (int i = 0; i < ticks.count; ++i) {
            const String& label = tickTexts[std::size_t(i)];
            // Centres the text on its tick: a tick at pixel 100 with t = 15 puts the top of the
            // text at 93.
            const int y = int(ticks.pixel(i) + 1.0 - double(t) / 2.0);
            dc.DrawText(label, r.x - (dc.GetTextExtent(label).x + 5), y);
        }

        std::vector<table_graph::LabelBox> boxes;
        for (int i = 0; i < n; ++i) {
            const wxSize size = dc.GetTextExtent(xTexts[std::size_t(i)]);
            const int centre = int(double(r.x) + m_info->xFraction(i) * double(r.width));
            boxes.push_back({centre - size.x / 2, r.y + r.height + 4, size.x, size.y});
        }
        std::vector<bool> drawn;
        // Decides which labels appear. The flags are read by point index, so they must stay
        // parallel to the boxes; the boxes kept are remembered in m_labelRects.
        const std::vector<table_graph::LabelBox> kept = table_graph::placeLabels(boxes, drawn);
        m_labelRects.clear();
        for (const table_graph::LabelBox& k : kept) m_labelRects.emplace_back(k.x, k.y, k.width, k.height);
        for (int i = 0; i < n; ++i)
            if (drawn[std::size_t(i)]) dc.DrawText(xTexts[std::size_t(i)], boxes[std::size_t(i)].x, boxes[std::size_t(i)].y);

        const int wt = dc.GetTextExtent(xTitle).x;
        dc.DrawText(xTitle, r.x + r.width / 2 - wt / 2, r.y + r.height + t + 9);
        const int wv = dc.GetTextExtent(vTitle).x;
        // Text turned by 90 degrees runs upwards from its starting point, so it starts half its
        // own length below the middle of the plot.
        dc.DrawRotatedText(vTitle, 5, r.y + r.height - r.height / 2 + wv / 2 - 1, 90.0);

        // The minor grid halfway between background and minor axis.
        const Rgba minor = rgbaOf(colour(kMinorAxis));
        const Rgba half = table_graph::lerpColour(background, minor, 128);
        dc.SetPen(wxPen(wxOf(half), 1));
        for (int l = 1; l < ticks.count; ++l) {
            // Here a is the row of tick l and b that of the tick before it, further down. Rows 100
            // and 140 give a line at 120 and, as they are more than 16 apart, two more at 110 and
            // 130. A row above the plot is left out.
            const int a = int(ticks.pixel(l));
            const int b = int(ticks.pixel(l - 1));
            auto rule = [&](int y) {
                if (y >= r.y) dottedLine(dc, r.x, y, r.x + r.width - 1, y);
            };
            rule((a + b) / 2);
            if (b - a > 16) {
                rule(a + (b - a) / 4);
                rule(a + 3 * (b - a) / 4);
            }
        }
        dc.SetPen(wxPen(wxOf(minor), 1));
        for (int i = 1; i < n; ++i) {
            const int x = int(double(r.x) + m_info->xFraction(i) * double(r.width));
            dottedLine(dc, x, r.y - 1, x, r.y - 1 + r.height);
        }
        for (int i = 1; i < ticks.count - 1; ++i) {
            const int y = int(ticks.pixel(i));
            dottedLine(dc, r.x, y, r.x + r.width - 1, y);
        }

        // The solid axes come after the dotted grid so that they cover its dots.
        dc.SetPen(wxPen(wxOf(rgbaOf(colour(kAxis))), 1));
        dc.DrawLine(r.x, r.y, r.x, r.y + r.height - 1);
        dc.DrawLine(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height - 1);
        // The pixel distance of a value counts up from the bottom row, while the layer's rows
        // count down. With r.y = 45, a height of 250 and a distance of 100 the zero line is at row
        // 194. It is left out when the window has no width or the row falls outside the plot.
        const int zeroRow = r.y + r.height - 1 - int(std::lround(m_info->yPixelOfValue(0.0, double(r.height))));
        if (window.width != 0.0 && zeroRow >= r.y && zeroRow < r.y + r.height)
            dc.DrawLine(r.x, zeroRow, r.x + r.width - 1, zeroRow);
        if (m_info->axisObject()) {
            int index = 0;
            double offset = 0.0;
            // The index and offset are not used; what counts is whether zero can be looked up on
            // the axis at all.
            if (m_info->lookupReal(Var(0.0), &index, &offset)) {
                const int zeroColumn = r.x + int(m_info->xPixelOfAxisValue(0.0, double(r.width)));
                if (zeroColumn >= r.x && zeroColumn < r.x + r.width)
                    dc.DrawLine(zeroColumn, r.y, zeroColumn, r.y + r.height - 1);
            }
        }
        dc.SelectObject(wxNullBitmap);
    }
    // The overlay and the mouse handling work from this rectangle. It is stored before the check
    // for the background, so that it is also current when no background is shown.
    m_plot = r;

    if (!backgroundShown()) return;
    const Rgba c = rgbaOf(colour(kSelectedBackground));
    table_graph::SelectionColours bg;
    bg.unselected = withOpacity(c, 0);
    // The same colour serves with different opacities. A selected column gets 77/255 of the
    // colour's own alpha, so 255 becomes 77 and 128 becomes 39. Hover is transparent here, which
    // lets a hover change do with an overlay refresh.
    bg.selected = withOpacity(c, uint8_t(std::lround(double(c.a) * 77.0 / 255.0)));
    bg.hover = withOpacity(c, 0);
    Pixels pixels(bitmap, client.x, client.y);
    if (!pixels.ok()) return;
    for (int x = 0; x < r.width; ++x) {
        const Rgba at = table_graph::selectionColourAt(*m_info, m_selection, m_hover, bg, x, r.width);
        pixels.blendColumn(r.x + x, r.y, r.y + r.height, at);
    }
}

// ---- the overlay ----

void TableGraphPanel::drawHeaderValues(wxDC& dc, int width) {
    IMetaObjectModel* m = model();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxOf(rgbaOf(colour(kText))));
    // The hover index may be -1, or may come from a longer table, so it is checked against the
    // current point count.
    if (m && m_hover >= 0 && m_hover < m_info->pointCount()) {
        String axisText;
        m_proxy->axisValueText(axisText, 0, m_hover, int(m_xDecimals));
        dc.DrawText(axisText, m_headerX, m_headerRow1);
        dc.DrawText(m_proxy->text(ModelIndex(0, m_hover), 5), m_headerX, m_headerRow2);
    }
    // The right edge of the next text, moving left as texts are placed. At a width of 400 it
    // starts at 390; units 30 pixels wide are drawn at 360 and the slice values then end at 350.
    int b = width - 10;
    if (!m_unitsText.IsEmpty()) {
        b -= dc.GetTextExtent(m_unitsText).x;
        dc.DrawText(m_unitsText, b, m_headerRow1);
        dc.DrawText(m_unitsText, b, m_headerRow2);
        b -= 10;
    }
    if (!m_sliceValueText.IsEmpty()) {
        const int w = dc.GetTextExtent(m_sliceValueText).x;
        dc.DrawText(m_sliceValueText, b - w, m_headerRow1);
        // The width grows but does not shrink here, so the captions to the left hold still while
        // the numbers change. A new caption text sets it back to 0.
        m_valueWidth = std::max(m_valueWidth, w);
    }
    if (!m_currentValueText.IsEmpty()) {
        const int w = dc.GetTextExtent(m_currentValueText).x;
        dc.DrawText(m_currentValueText, b - w, m_headerRow2);
        m_valueWidth = std::max(m_valueWidth, w);
    }
    const int captionRight = b - m_valueWidth - 10;
    if (!m_currentCaption.IsEmpty()) {
        const String caption = m_currentCaption + L":";
        dc.DrawText(caption, captionRight - dc.GetTextExtent(caption).x, m_headerRow2);
    }
    if (!m_sliceIndexText.IsEmpty()) {
        String label = vorn::tr("Slice [%0]:");
        label.Replace(wxT("%0"), m_sliceIndexText);
        dc.DrawText(label, captionRight - dc.GetTextExtent(label).x, m_headerRow1);
    }
}

// Works in turns on one bitmap: texts through a device context, curve and marker on the raw
// pixels, then the warning through a second device context. Each has to release the bitmap before
// the next begins, hence the scopes.
void TableGraphPanel::drawOverlay(wxBitmap& bitmap) {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    {
        wxMemoryDC dc(bitmap);
        if (!dc.IsOk()) return;
        drawHeaderValues(dc, client.x);
        dc.SelectObject(wxNullBitmap);
    }
    IMetaObjectModel* m = model();
    if (!m || m_plot.width <= 0 || m_plot.height <= 0) return;
    const int n = m_info->pointCount();
    {
        Pixels pixels(bitmap, client.x, client.y);
        if (!pixels.ok()) return;
        if (n > 0) {
            std::vector<double> xs(static_cast<std::size_t>(n), 0.0), ys(static_cast<std::size_t>(n), 0.0);
            for (int i = 0; i < n; ++i) {
                xs[std::size_t(i)] = double(m_plot.x) + m_info->xFraction(i) * double(m_plot.width);
                // A fraction of 0 lies on the bottom edge and 1 on the top. Positions stay
                // fractional so that the curve is antialiased where it really runs.
                ys[std::size_t(i)] = double(m_plot.y + m_plot.height) - m_info->yFraction(i) * double(m_plot.height);
            }
            const auto vertices = table_graph::curveVertices(xs, ys, m_interpolation);
            agg::path_storage path;
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                if (k == 0)
                    path.move_to(vertices[k].first, vertices[k].second);
                else
                    path.line_to(vertices[k].first, vertices[k].second);
            }
            const Rgba line = rgbaOf(colour(kLine));
            table_graph::SelectionColours curve;
            // Transparent where nothing is selected or hovered, so that the thin line of the first
            // pass shows through.
            curve.unselected = withOpacity(line, 0);
            curve.selected = rgbaOf(colour(kSelectedLine));
            curve.hover = rgbaOf(colour(kHoverLine));
            std::vector<Rgba> columns(std::size_t(m_plot.width));
            for (int x = 0; x < m_plot.width; ++x)
                columns[std::size_t(x)] =
                    table_graph::selectionColourAt(*m_info, m_selection, m_hover, curve, x, m_plot.width);
            // One row more above and below keeps a curve that runs along the plot's edge from
            // losing half its width.
            const wxRect clip(m_plot.x, m_plot.y - 1, m_plot.width, m_plot.height + 2);
            if (nativeRedFirst())
                strokeCurves<agg::pixfmt_rgb24>(pixels, clip, path, line, columns, m_plot.x);
            else
                strokeCurves<agg::pixfmt_bgr24>(pixels, clip, path, line, columns, m_plot.x);
        }
        if (m_info->axisObject()) {
            double fx = 0.0, fy = 0.0;
            // Without a point for the ECU value both fractions stay 0 and the marker sits in the
            // lower left corner of the plot.
            if (const auto point = m_info->followPoint(ecuValue())) {
                fx = point->first;
                fy = point->second;
            }
            const double cx = double(m_plot.x) + fx * double(m_plot.width);
            const double cy = double(m_plot.y + m_plot.height - 1) - fy * double(m_plot.height);
            const Rgba ecu = rgbaOf(colour(kEcuPosition));
            if (nativeRedFirst())
                strokeMarker<agg::pixfmt_rgb24>(pixels, cx, cy, ecu);
            else
                strokeMarker<agg::pixfmt_bgr24>(pixels, cx, cy, ecu);
        }
    }
    if (!m->axesMonotonic()) {
        wxMemoryDC dc(bitmap);
        if (!dc.IsOk()) return;
        dc.SetFont(GetFont());
        const String warning = vorn::tr("Warning: Axes are not valid (not monotonic).");
        const int x = client.x / 2 - dc.GetTextExtent(warning).x / 2;
        // A black copy shifted by one pixel goes first and the red text over it, which keeps the
        // warning readable on light and dark colours.
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(warning, x + 1, m_plot.y + 6);
        dc.SetTextForeground(*wxRED);
        dc.DrawText(warning, x, m_plot.y + 5);
        dc.SelectObject(wxNullBitmap);
    }
}
