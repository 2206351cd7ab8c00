/*
 * Renders an audit graph into the pixels of a wxImage: AGG rasterises the shapes with
 * anti-aliasing, while wx renders texts once into grey masks that are then blended pixel by pixel.
 * drawAuditGraph lays out stale nodes first, then draws the edges, then the nodes with their
 * junctions on top. The drawing functions take positions from the graph and add the painter's
 * scroll offset before calling the painter, which works in image pixels. Font scale and clip are
 * painter state that stays set between calls, so a function that changes one must put it back or
 * its successor must set its own. The text cache and the measuring DC are static and unlocked, so
 * painters have to stay on one thread.
 */
#include "app/automation/audit/gui/AuditPainter.h"

#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/TextElision.h"

#include <agg_conv_curve.h>
#include <agg_conv_shorten_path.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace vorn {

namespace {

agg::rgba8 toAgg(const wxColour& c) { return agg::rgba8(c.Red(), c.Green(), c.Blue(), c.Alpha()); }

wxColour withAlpha(const wxColour& c, int alpha) { return wxColour(c.Red(), c.Green(), c.Blue(), alpha); }

// Rendered texts by font and content: a paint draws the same names again and
// again. Grey levels, one byte a pixel.
struct TextKey {
    std::wstring text;
    int pointSize;
    bool bold;
    std::wstring face;
    bool operator<(const TextKey& o) const {
        return std::tie(text, pointSize, bold, face) < std::tie(o.text, o.pointSize, o.bold, o.face);
    }
};
// One rendered text, w * h bytes row by row from the top without padding: pixel (x, y) is at y * w
// + x.
struct TextCoverage {
    int w = 0, h = 0;
    std::vector<unsigned char> grey;
};
std::map<TextKey, TextCoverage>& textCache() {
    static std::map<TextKey, TextCoverage> cache;
    return cache;
}
// On reaching this many entries the cache is emptied as a whole; there is no eviction by age.
constexpr size_t kMaxCachedTexts = 4096;

// A memory DC needs a selected bitmap before it can measure. The bitmap is declared first so that
// it is destroyed after the DC that holds it. The DC keeps the font of its last user, so set the
// font before measuring.
wxMemoryDC& measuringDc() {
    static wxBitmap bitmap(1, 1, 24);
    static wxMemoryDC dc(bitmap);
    return dc;
}

}  // namespace

// The AGG pipeline over the image's own memory. The data pointer is taken once, so the image must
// outlive this object and must not be resized or given new data meanwhile. The member order
// matters: format refers to buffer and base refers to format, and members are initialised as
// declared. The stride is width * 3 because wxImage packs RGB rows without padding.
struct AuditPainter::Raster {
    explicit Raster(wxImage& image)
        : buffer(image.GetData(), unsigned(image.GetWidth()), unsigned(image.GetHeight()), image.GetWidth() * 3),
          format(buffer), base(format) {}
    agg::rendering_buffer buffer;
    agg::pixfmt_rgb24 format;
    agg::renderer_base<agg::pixfmt_rgb24> base;
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;

    template <class Source>
    void render(Source& source, const wxColour& colour) {
        // Drops the previous shape's outline but leaves the clip box in force, which is how
        // setClip affects later shapes.
        rasterizer.reset();
        // add_path's own loop, with the vertex initialised: the optimiser
        // cannot see that the first vertex always sets it.
        double x = 0, y = 0;
        source.rewind(0);
        for (unsigned cmd = source.vertex(&x, &y); !agg::is_stop(cmd); cmd = source.vertex(&x, &y))
            rasterizer.add_vertex(x, y, cmd);
        agg::render_scanlines_aa_solid(rasterizer, scanline, base, toAgg(colour));
    }
};

// The position in the table is the colour id, so the names must keep the order of the painter's
// enumeration. An id added there without a name here would leave a null entry. Ids out of range
// give an empty string.
const char* AuditColours::name(int id) {
    static const char* const names[AuditPainter::ColourCount] = {
        "AuditBg",       "AuditEdge",       "AuditOutput",      "AuditInput",     "AuditInOutHover",
        "AuditShadow",   "AuditTitleBg",    "AuditNodeFill",    "AuditModuleFill", "AuditNodeOutline",
        "AuditNodeText", "AuditInOutText",  "AuditInOutTextBg",
    };
    return id >= 0 && id < AuditPainter::ColourCount ? names[id] : "";
}

// Looks each colour up under its name, for example "Preferences/AuditBg" for id 0. When parsing
// fails the colour's default is left alone.
void AuditColours::bind() {
    for (int id = 0; id < AuditPainter::ColourCount; ++id) {
        SmartColour& colour = at(id);
        // The user colour is also the default the colour goes back to.
        if (parseSmartColour(String("Preferences/") + String(name(id)), colour)) colour.makeDefault();
    }
}

AuditPainter::Colours AuditColours::values() const {
    AuditPainter::Colours colours;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = gui::wx::toWxColour(m_colours[i].value());
    return colours;
}

// Binds a fresh set on each call, so hold on to the result rather than calling this per item
// drawn.
AuditPainter::Colours auditUserColours() {
    AuditColours colours;
    colours.bind();
    return colours.values();
}

// Mixes alpha as well as the colour channels: an outline with alpha 127 and an opaque highlight
// gives 191, so a selected outline is also less transparent.
wxColour auditMixHalfway(const wxColour& colour, const wxColour& highlight) {
    auto mix = [](int a, int h) {
        // Integer form of (h - a) / 2, with a shift that rounds down for negative values too. From
        // 0 to 255, t is 32768, the step 128 and the result 128; from 255 to 0, t is -32513, the
        // step -128 and the result 127. Equal values stay unchanged.
        const int t = (h - a + 1) * 128 - (h < a ? 1 : 0);
        return std::clamp(a + (((t >> 8) + t) >> 8), 0, 255);
    };
    return wxColour(mix(colour.Red(), highlight.Red()), mix(colour.Green(), highlight.Green()),
                    mix(colour.Blue(), highlight.Blue()), mix(colour.Alpha(), highlight.Alpha()));
}

AuditPainter::AuditPainter(wxImage& target, const AuditStyle& style, const Colours& colours,
                           const wxColour& highlight, const wxFont& font, int dpiPercent)
    : m_target(target),
      m_width(target.GetWidth()),
      m_height(target.GetHeight()),
      m_style(style),
      m_colours(colours),
      m_highlight(highlight),
      m_baseNormal(font.IsOk() ? font : *wxNORMAL_FONT),
      m_raster(std::make_unique<Raster>(target)) {
    // The sizes are scaled from the style passed in; the line widths in the style keep their
    // values at every dpi.
    m_style.pinRadius = style.pinRadius * dpiPercent / 100.0;
    m_style.padding = style.padding * dpiPercent / 100;
    m_style.gripSize = style.gripSize * dpiPercent / 100;
    // The base fonts stay unscaled as the reference for setFontScale; m_normal and m_bold are the
    // working copies that it replaces.
    m_baseBold = m_baseNormal.Bold();
    m_normal = m_baseNormal;
    m_bold = m_baseBold;
    // These two alphas override whatever the chosen colours carry: 0x33 is a fifth of full opacity
    // and 0x7F about half.
    m_colours[Shadow] = withAlpha(m_colours[Shadow], 0x33);
    m_colours[NodeOutline] = withAlpha(m_colours[NodeOutline], 0x7F);
}

// Defined here because the unique_ptr needs the complete Raster type to delete it.
AuditPainter::~AuditPainter() = default;

// The scale is relative to the base font, so calls don't accumulate. The size is truncated: 9
// points at 1.25 give 11. A result of zero or less keeps the size set before, not the base size.
void AuditPainter::setFontScale(double scale) {
    const int size = int(m_baseNormal.GetFractionalPointSize() * scale);
    if (size <= 0 || size == m_normal.GetPointSize()) return;
    m_normal = m_baseNormal;
    m_normal.SetPointSize(size);
    m_bold = m_baseBold;
    m_bold.SetPointSize(size);
}

// Measured with the current working font, so set the node's font scale first. The height of "8"
// serves as the line height.
AuditLayoutMetrics AuditPainter::metrics() {
    return {m_style.padding, m_style.pinRadius, textExtent(String(L"8"), false).y};
}

// Fills the whole image even while a clip is set, since the clip lives in the rasteriser and in
// m_clip, not in the base renderer.
void AuditPainter::clear(const wxColour& colour) { m_raster->base.clear(toAgg(withAlpha(colour, 255))); }

void AuditPainter::fillRoundedRect(double x1, double y1, double x2, double y2, double radius,
                                   const wxColour& colour) {
    agg::rounded_rect shape(x1, y1, x2, y2, radius);
    // Shrinks a radius too large for the box: radius 2 in a box 2 high becomes 1.
    shape.normalize_radius();
    m_raster->render(shape, colour);
}

// The stroke is centred on the outline, half its width to either side.
void AuditPainter::strokeRoundedRect(double x1, double y1, double x2, double y2, double radius, double width,
                                     const wxColour& colour) {
    agg::rounded_rect shape(x1, y1, x2, y2, radius);
    shape.normalize_radius();
    agg::conv_stroke<agg::rounded_rect> stroke(shape);
    stroke.width(width);
    m_raster->render(stroke, colour);
}

void AuditPainter::fillCircle(double cx, double cy, double r, const wxColour& colour) {
    agg::ellipse shape(cx, cy, r, r);
    m_raster->render(shape, colour);
}

void AuditPainter::strokeCircle(double cx, double cy, double r, double width, const wxColour& colour) {
    agg::ellipse shape(cx, cy, r, r);
    agg::conv_stroke<agg::ellipse> stroke(shape);
    stroke.width(width);
    m_raster->render(stroke, colour);
}

void AuditPainter::line(double x1, double y1, double x2, double y2, double width, const wxColour& colour) {
    agg::path_storage path;
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    m_raster->render(stroke, colour);
}

// Strokes a cubic curve and fills an arrowhead whose tip is exactly at (ex, ey).
void AuditPainter::arrowCurve(double sx, double sy, double c1x, double c1y, double c2x, double c2y, double ex,
                              double ey, double width, const wxColour& colour) {
    // The head grows more slowly than the line: width 1 gives k = 1, width 2 about 1.62, so a head
    // about 11.4 long instead of 14.
    const double k = std::pow(width, 0.7);
    agg::path_storage path;
    path.move_to(sx, sy);
    path.curve4(c1x, c1y, c2x, c2y, ex, ey);
    // The curve has to be flattened to line segments before it can be shortened along its length.
    agg::conv_curve<agg::path_storage> curve(path);
    agg::conv_shorten_path<agg::conv_curve<agg::path_storage>> shortened(curve);
    // Ends the stroke at the notch of the head, also 5.6 * k from the tip, so that a thick line
    // doesn't show beside the point. Keep the two factors equal.
    shortened.shorten(5.6 * k);
    agg::conv_stroke<decltype(shortened)> stroke(shortened);
    stroke.width(width);
    m_raster->render(stroke, colour);

    // The end direction: from the last control point that differs from the end.
    double dx = ex - c2x, dy = ey - c2y;
    if (std::hypot(dx, dy) < 1e-9) {
        dx = ex - c1x;
        dy = ey - c1y;
    }
    if (std::hypot(dx, dy) < 1e-9) {
        dx = ex - sx;
        dy = ey - sy;
    }
    const double length = std::hypot(dx, dy);
    // Start, end and both control points coincide, so there is no direction to point the head in.
    if (length < 1e-9) return;
    dx /= length;
    dy /= length;
    const double nx = -dy, ny = dx;
    // Tip, barb, notch, barb. With width 1, pointing right and ending at (100, 50): (100, 50),
    // (93, 53.5), (94.4, 50), (93, 46.5).
    agg::path_storage head;
    head.move_to(ex, ey);
    head.line_to(ex - 7 * k * dx + 3.5 * k * nx, ey - 7 * k * dy + 3.5 * k * ny);
    head.line_to(ex - 5.6 * k * dx, ey - 5.6 * k * dy);
    head.line_to(ex - 7 * k * dx - 3.5 * k * nx, ey - 7 * k * dy - 3.5 * k * ny);
    head.close_polygon();
    m_raster->render(head, colour);
}

// Keeps two clips in step: the rasteriser's for shapes, and m_clip for texts and bitmaps, which
// bypass the rasteriser. The latter is widened to whole pixels and limited to the image: 9.5 to
// 20.5 becomes 9 to 21. A reversed range gives an empty rectangle. A new clip replaces the old
// one.
void AuditPainter::setClip(double x1, double y1, double x2, double y2) {
    m_raster->rasterizer.clip_box(x1, y1, x2, y2);
    const int left = std::max(0, int(std::floor(x1))), top = std::max(0, int(std::floor(y1)));
    const int right = std::min(m_width, int(std::ceil(x2))), bottom = std::min(m_height, int(std::ceil(y2)));
    m_clip = wxRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// Returns to the whole image; clips don't nest, so an enclosing clip would be lost as well.
void AuditPainter::resetClip() {
    m_raster->rasterizer.reset_clipping();
    m_clip.reset();
}

// An empty text is measured as "8" to keep a usable line height. Its width is then not zero, so
// callers that need zero must test for empty themselves.
wxSize AuditPainter::textExtent(const String& text, bool bold) {
    wxMemoryDC& dc = measuringDc();
    dc.SetFont(workingFont(bold));
    return dc.GetTextExtent(text.empty() ? wxString(L"8") : wxString(text.ToStdWstring()));
}

// Measures with the working font, so the font scale must be the one the text will be drawn with.
String AuditPainter::ellipsized(const String& text, int width, bool bold) {
    wxMemoryDC& dc = measuringDc();
    dc.SetFont(workingFont(bold));
    String shortened = text;
    gui::wx::elide(shortened, width, dc);
    return shortened;
}

// (x, y) is the top left corner of the text. The colour is no part of the cache key because the
// mask holds coverage only and is tinted when blended; the key's point size is the scaled one.
void AuditPainter::drawText(const String& text, int x, int y, bool bold, const wxColour& colour) {
    if (text.empty()) return;
    const wxFont& font = workingFont(bold);
    const TextKey key{text.ToStdWstring(), font.GetPointSize(), bold, font.GetFaceName().ToStdWstring()};
    std::map<TextKey, TextCoverage>& cache = textCache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= kMaxCachedTexts) cache.clear();
        const wxSize extent = textExtent(text, bold);
        TextCoverage coverage;
        coverage.w = std::max(1, extent.x);
        coverage.h = std::max(1, extent.y);
        wxBitmap bitmap(coverage.w, coverage.h, 24);
        {
            // The inner scope ends the DC and so releases the bitmap before it is converted to an
            // image.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(wxString(key.text), 0, 0);
        }
        const wxImage image = bitmap.ConvertToImage();
        coverage.grey.resize(size_t(coverage.w) * size_t(coverage.h));
        const unsigned char* rgb = image.GetData();
        // The brightest channel counts as coverage, since subpixel font smoothing can give the
        // three different values: (0, 120, 255) becomes 255.
        for (size_t i = 0; i < coverage.grey.size(); ++i)
            coverage.grey[i] = std::max({rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        it = cache.emplace(key, std::move(coverage)).first;
    }
    blend(it->second.grey.data(), it->second.w, it->second.h, x, y, colour);
}

// The loop bounds are cut to the image and the clip beforehand because blend_pixel checks none.
// With x = -3 and w = 10, columns 0 to 6 are written, starting from mask column 3.
void AuditPainter::blend(const unsigned char* coverage, int w, int h, int x, int y, const wxColour& colour) {
    wxRect area(0, 0, m_width, m_height);
    if (m_clip) area.Intersect(*m_clip);
    const int left = std::max(x, area.x), top = std::max(y, area.y);
    const int right = std::min(x + w, area.x + area.width), bottom = std::min(y + h, area.y + area.height);
    const agg::rgba8 c = toAgg(colour);
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px) {
            const unsigned cover = coverage[size_t(py - y) * size_t(w) + size_t(px - x)];
            // The coverage is combined with the colour's own alpha, so translucent text colours
            // work.
            if (cover) m_raster->format.blend_pixel(px, py, c, agg::int8u(cover));
        }
}

void AuditPainter::drawBitmap(const wxBitmap& bitmap, int x, int y) {
    if (!bitmap.IsOk()) return;
    wxImage image = bitmap.ConvertToImage();
    // GetAlpha below needs an alpha channel. For an image without one, InitAlpha makes masked
    // pixels transparent and the rest opaque.
    if (!image.HasAlpha()) image.InitAlpha();
    const int w = image.GetWidth(), h = image.GetHeight();
    wxRect area(0, 0, m_width, m_height);
    if (m_clip) area.Intersect(*m_clip);
    const int left = std::max(x, area.x), top = std::max(y, area.y);
    const int right = std::min(x + w, area.x + area.width), bottom = std::min(y + h, area.y + area.height);
    for (int py = top; py < bottom; ++py)
        for (int px = left; px < right; ++px) {
            const int ix = px - x, iy = py - y;
            const agg::rgba8 c(image.GetRed(ix, iy), image.GetGreen(ix, iy), image.GetBlue(ix, iy), 255);
            // The bitmap's alpha takes the place of coverage, which is why the colour itself is
            // given as opaque.
            const unsigned alpha = image.GetAlpha(ix, iy);
            if (alpha) m_raster->format.blend_pixel(px, py, c, agg::int8u(alpha));
        }
}

// ---- the graph's drawing ------------------------------------------------------------------------

void drawAuditGraph(AuditGraph& graph, AuditPainter& painter) {
    // Layout comes in a pass of its own because an edge reads the positions of junctions on two
    // nodes. The font scale is set before metrics(), which measures with it.
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        if (!node->layoutStale()) continue;
        painter.setFontScale(node->fontScale);
        node->layout(painter.metrics());
    }
    // Edges run to the junction centres, so they are drawn before the nodes, whose pins and frames
    // then cover their ends.
    for (const std::unique_ptr<AuditEdge>& edge : graph.edges()) drawAuditEdge(*edge, painter);
    for (const std::unique_ptr<AuditNode>& node : graph.nodes()) {
        painter.setFontScale(node->fontScale);
        node->draw(painter);
    }
}

// Paints from back to front: shadow, body, title band, outline, grip, texts, junctions. The title
// in bold and the text in normal weight share one line.
void drawAuditNodeFrame(AuditNode& node, AuditPainter& painter, const String& title, const String& text) {
    painter.setFontScale(node.fontScale);
    const auto [px, py] = node.positionPx();
    const auto [W, H] = node.sizePx();
    const int X = px + painter.scrollX(), Y = py + painter.scrollY();
    const int p = painter.style().padding;
    const double lineWidth = painter.style().frameLineWidth;

    const bool hasTitle = !node.noTitle;
    const wxSize titleExtent = painter.textExtent(title, true);
    const int tw = title.empty() ? 0 : titleExtent.x;
    const int th = titleExtent.y;
    const int xw = text.empty() ? 0 : painter.textExtent(text, false).x;
    const int band = th + 2 + p;

    wxColour fill = painter.colour(node.isModule() ? AuditPainter::ModuleFill : AuditPainter::NodeFill);
    wxColour outline = painter.colour(AuditPainter::NodeOutline);
    wxColour titleColour = painter.colour(AuditPainter::TitleBackground);
    if (node.selected) {
        fill = auditMixHalfway(fill, painter.highlight());
        outline = auditMixHalfway(outline, painter.highlight());
        titleColour = auditMixHalfway(titleColour, painter.highlight());
    }
    // Without a title band the whole body takes the title colour, already mixed with the highlight
    // if the node is selected.
    if (!hasTitle) fill = titleColour;

    // The half pixel puts the outline on pixel centres: a line of width 1 at X = 10 covers exactly
    // 10 to 11 instead of blurring over two columns.
    const double x1 = X + 0.5, y1 = Y + 0.5, x2 = X + W + 0.5, y2 = Y + H + 0.5;
    // One pixel further out at the left, right and bottom, and one lower at the top, where the
    // body painted next covers it.
    painter.strokeRoundedRect(X - 0.5, Y + 1.5, X + W + 1.5, Y + H + 1.5, 2.0, lineWidth,
                              painter.colour(AuditPainter::Shadow));
    painter.fillRoundedRect(x1, y1, x2, y2, 2.0, fill);
    if (hasTitle) {
        // Filling the full shape again under a clip gives the band the body's rounded top corners
        // and a straight lower edge.
        painter.setClip(X - 0.5, Y - 0.5, X + W + 2.5, Y + 0.5 + band);
        painter.fillRoundedRect(x1, y1, x2, y2, 2.0, titleColour);
        painter.resetClip();
    }
    // Drawn after both fills, which would otherwise hide the inner half of the line.
    painter.strokeRoundedRect(x1, y1, x2, y2, 2.0, lineWidth, outline);
    const AuditRect grip = node.gripRectPx();
    const double gx = grip.x + painter.scrollX(), gy = grip.y + painter.scrollY();
    painter.line(gx, gy + grip.h, gx + grip.w, gy, lineWidth, titleColour);

    String shownTitle = title, shownText = text;
    // Centres title and text as a pair. If that would start left of the padding, they are
    // left-aligned and shortened, the title having priority. With W = 100, p = 4, title 60 and
    // text 50, the start would be X - 5, so it becomes X + 4 with room 96, and the text is cut to
    // 36. A title of 120 is itself cut to 96 and the text is dropped.
    int startX = X + (W - xw - tw) / 2;
    int shownTw = tw;
    if (startX < X + p) {
        startX = X + p;
        const int room = W - p;
        shownTitle = painter.ellipsized(title, room, true);
        shownTw = shownTitle.empty() ? 0 : painter.textExtent(shownTitle, true).x;
        if (tw > room)
            shownText = String();
        else
            shownText = painter.ellipsized(text, room - tw, false);
    }
    const int lineY = hasTitle ? Y + p : Y + (H - th) / 2;
    painter.setClip(X, Y, X + W, Y + H);
    const wxColour& textColour = painter.colour(AuditPainter::NodeText);
    painter.drawText(shownTitle, startX, lineY, true, textColour);
    painter.drawText(shownText, startX + shownTw, lineY, false, textColour);
    painter.resetClip();
    // Comes after the clip is lifted, so that pins and their names can reach beyond the frame.
    drawAuditJunctions(node, painter);
}

void drawAuditJunctions(AuditNode& node, AuditPainter& painter) {
    for (const std::unique_ptr<AuditJunction>& junction : node.junctions()) drawAuditJunction(*junction, painter);
    // drawAuditJunction leaves the scale at 1.0, so the node's own is restored for whatever the
    // caller draws next.
    painter.setFontScale(node.fontScale);
}

// Pin names have the base font size whatever the node's font scale.
void drawAuditJunction(AuditJunction& junction, AuditPainter& painter) {
    painter.setFontScale(1.0);
    const auto [jx, jy] = junction.positionPx();
    const int cx = jx + painter.scrollX(), cy = jy + painter.scrollY();
    const double r = painter.style().pinRadius;
    const double width = painter.style().junctionLineWidth;
    painter.strokeCircle(cx + 1, cy + 1, r, width, painter.colour(AuditPainter::Shadow));
    const AuditGraph* graph = junction.node().graph();
    // Hovering takes precedence over the direction. The graph is null for a node that belongs to
    // none, which then has no hot junction.
    const int pin = graph && graph->hotJunction() == &junction ? AuditPainter::HoverPin
                    : junction.direction == AuditJunction::Output ? AuditPainter::OutputPin
                                                                   : AuditPainter::InputPin;
    painter.fillCircle(cx, cy, r, painter.colour(pin));
    painter.strokeCircle(cx, cy, r, width, painter.colour(AuditPainter::NodeOutline));
    if (junction.name.empty()) return;
    const wxSize extent = painter.textExtent(junction.name, false);
    const int lw = extent.x, lh = extent.y;
    const double d = r + 2.0;
    int x = 0, y = 0;
    // Names go outward from the pin, two pixels clear of it. On the left with cx = 100, r = 5 and
    // a name 30 wide, d is 7 and x is 63, so the name ends at 93 and the pin begins at 95.
    switch (junction.side) {
        case AuditJunction::Left: x = int(cx - (lw + d)); y = cy - lh / 2; break;
        case AuditJunction::Right: x = int(cx + d); y = cy - lh / 2; break;
        case AuditJunction::Top: x = cx - lw / 2; y = int(cy - (lh + d)); break;
        default: x = cx - lw / 2; y = int(cy + d); break;
    }
    const wxColour& back = painter.colour(AuditPainter::PinTextBackground);
    painter.fillRoundedRect(x - 1, y, x + lw + 2, y + lh, 3.0, wxColour(back.Red(), back.Green(), back.Blue(), 127));
    painter.drawText(junction.name, x, y, false, painter.colour(AuditPainter::PinText));
}

// Returns offsets from the respective end, not absolute points; the caller adds them.
std::pair<std::pair<double, double>, std::pair<double, double>> auditEdgeControls(int sx, int sy, int sideA, int ex,
                                                                                  int ey, int sideB) {
    const double dx = ex - sx, dy = ey - sy;
    // The arm is at least the distance between the ends, capped at 64, so short edges don't bulge.
    // From (0, 0) right to (300, 40) left, h is 150 and the control points are (150, 0) and (150,
    // 40). With the end at (-300, 40), dx / 2 is negative and h falls back to 64, so the curve
    // leaves to the right and loops back.
    const double D = std::min(64.0, std::sqrt(dx * dx + dy * dy));
    const double h = std::max(dx / 2, D), v = std::max(dy / 2, D);
    auto control = [&](int side) -> std::pair<double, double> {
        switch (side) {
            case AuditJunction::Left: return {-h, 0};
            case AuditJunction::Right: return {h, 0};
            case AuditJunction::Top: return {0, -v};
            default: return {0, v};
        }
    };
    return {control(sideA), control(sideB)};
}

void drawAuditEdge(AuditEdge& edge, AuditPainter& painter) {
    // Must precede the use of from and to, which are dereferenced next.
    if (!edge.resolved()) return;
    const auto [ax, ay] = edge.from->positionPx();
    const auto [bx, by] = edge.to->positionPx();
    const int sx = ax + painter.scrollX(), sy = ay + painter.scrollY();
    const int ex = bx + painter.scrollX(), ey = by + painter.scrollY();
    const auto [ca, cb] = auditEdgeControls(sx, sy, edge.from->side, ex, ey, edge.to->side);
    painter.arrowCurve(sx, sy, sx + ca.first, sy + ca.second, ex + cb.first, ey + cb.second, ex, ey,
                       painter.style().edgeWidth, painter.colour(AuditPainter::Edge));
}

}  // namespace vorn
