#pragma once
// Drawing an audit graph into a back buffer: shapes anti-aliased with
// Anti-Grain Geometry straight into the buffer's pixels, texts rendered
// through a memory device context and laid into the same pixels, so that a
// node drawn later covers the texts of one below it. One painter per paint,
// GUI thread only.
//
// A shape is rasterised relative to a whole pixel next to it: the coverage
// of a shape moved by whole pixels is the same coverage moved, so each
// shape's coverage is kept (by its geometry relative to that pixel, within
// a bounded cache) and laid again wherever the same shape is drawn. The
// pixels are those of rasterising the shape in place.

#include "app/base/audit/AuditGraph.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxBitmap;

namespace vorn {

// The pixels a painter draws into: rows of stride bytes, three bytes a pixel
// red first (an image's), or four bytes a pixel read as one native 32-bit
// word 0xXXRRGGBB whose top byte is set to 0xFF (a Cairo RGB24 surface's).
struct AuditPixels {
    enum Layout { Rgb, Bgrx };
    unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
    Layout layout = Rgb;
};

// A colour as it is blended, 8 bits a channel.
struct AuditRgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Blends c over n pixels from p, each pixel by its own cover (covers) or all
// by cover when covers is null: every channel moves from its value towards
// c's by c's alpha scaled by the cover, rounded as Anti-Grain Geometry's
// 8-bit blender rounds, so that the pixels are those its scanline renderer
// gives. A whole cover of an opaque colour gives the colour itself.
void auditBlendRgb(unsigned char* p, int n, const AuditRgba& c, const unsigned char* covers, unsigned char cover);
void auditBlendBgrx(uint32_t* p, int n, const AuditRgba& c, const unsigned char* covers, unsigned char cover);

class AuditPainter {
public:
    // The audit colour group of the user's colour scheme, in this order.
    enum ColourId {
        Background, Edge, OutputPin, InputPin, HoverPin, Shadow, TitleBackground, NodeFill, ModuleFill,
        NodeOutline, NodeText, PinText, PinTextBackground, ColourCount
    };
    using Colours = std::array<wxColour, ColourCount>;

    // target must stay alive and keep its size for the painter's life. Pin
    // radius, padding and grip grow with dpiPercent; line widths do not.
    // The highlight is what selected nodes are mixed with.
    AuditPainter(wxImage& target, const AuditStyle& style, const Colours& colours, const wxColour& highlight,
                 const wxFont& font, int dpiPercent = 100);
    AuditPainter(const AuditPixels& target, const AuditStyle& style, const Colours& colours,
                 const wxColour& highlight, const wxFont& font, int dpiPercent = 100);
    ~AuditPainter();
    AuditPainter(const AuditPainter&) = delete;
    AuditPainter& operator=(const AuditPainter&) = delete;

    const AuditStyle& style() const { return m_style; }
    const wxColour& colour(int id) const { return m_colours[size_t(id)]; }
    const wxColour& highlight() const { return m_highlight; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Added to every node and junction position: minus the scroll origin.
    void setScroll(int x, int y) {
        m_scrollX = x;
        m_scrollY = y;
    }
    int scrollX() const { return m_scrollX; }
    int scrollY() const { return m_scrollY; }

    // The working fonts follow a node's font scale; they are rebuilt only
    // when the scaled point size changes.
    void setFontScale(double scale);
    // Padding, pin radius and the height of a digit in the working font.
    AuditLayoutMetrics metrics();

    void clear(const wxColour& colour);
    void fillRoundedRect(double x1, double y1, double x2, double y2, double radius, const wxColour& colour);
    void strokeRoundedRect(double x1, double y1, double x2, double y2, double radius, double width,
                           const wxColour& colour);
    void fillCircle(double cx, double cy, double r, const wxColour& colour);
    void strokeCircle(double cx, double cy, double r, double width, const wxColour& colour);
    void line(double x1, double y1, double x2, double y2, double width, const wxColour& colour);
    // The edge shape: a cubic from s through c1, c2 to e, its stroke ending
    // short of e where an arrowhead takes over.
    void arrowCurve(double sx, double sy, double c1x, double c1y, double c2x, double c2y, double ex, double ey,
                    double width, const wxColour& colour);
    // Shapes and texts drawn afterwards stay inside the box (pixel edges).
    void setClip(double x1, double y1, double x2, double y2);
    void resetClip();
    // Drawing afterwards changes only the pixels inside the rectangle (of
    // the buffer), whatever the clip says; none lifts the limit. clear
    // fills only the rectangle then.
    void limitTo(const std::optional<wxRect>& rect);
    // While set, everything drawn widens *bounds by the pixels it covers
    // before any clip or limit; null stops.
    void trackBounds(AuditRect* bounds) { m_track = bounds; }

    wxSize textExtent(const String& text, bool bold);
    // Shortened with an ellipsis to width pixels in the working font.
    String ellipsized(const String& text, int width, bool bold);
    void drawText(const String& text, int x, int y, bool bold, const wxColour& colour);
    // A picture with alpha, honouring the clip.
    void drawBitmap(const wxBitmap& bitmap, int x, int y);

    // The shapes' coverage kept for the process: its size in bytes, and
    // emptying it (the next shapes are rasterised anew).
    static std::size_t cachedShapeBytes();
    static void dropCachedShapes();

private:
    struct Raster;
    struct Font {
        wxFont font;
        std::wstring face;
        int pointSize = 0;
    };
    Font& workingFont(bool bold) { return bold ? m_bold : m_normal; }
    void setWorkingFont(Font& font, const wxFont& from);
    void blend(const unsigned char* coverage, int w, int h, int x, int y, const wxColour& colour);
    void track(int x, int y, int w, int h);

    int m_width, m_height;
    AuditStyle m_style;
    Colours m_colours;
    wxColour m_highlight;
    wxFont m_baseNormal, m_baseBold;
    Font m_normal, m_bold;
    int m_scrollX = 0, m_scrollY = 0;
    std::optional<wxRect> m_clip;
    // The rasteriser's clip box as given, for the kept coverage's keys.
    std::optional<std::array<double, 4>> m_clipBox;
    std::optional<wxRect> m_limit;
    AuditRect* m_track = nullptr;
    std::unique_ptr<Raster> m_raster;
};

// The audit colours as colour sources: made unset, then each bound to its
// user colour ("Preferences/" and the name), so that they follow the
// user's colour scheme. In the painter's order.
class AuditColours {
public:
    AuditColours() = default;
    // Each colour follows its user colour.
    void bind();
    // "AuditBg" to "AuditInOutTextBg".
    static const char* name(int id);
    SmartColour& at(int id) { return m_colours[size_t(id)]; }
    const SmartColour& at(int id) const { return m_colours[size_t(id)]; }
    AuditPainter::Colours values() const;

private:
    std::array<SmartColour, AuditPainter::ColourCount> m_colours;
};

// The audit colour group of the user's colour preferences, in the painter's
// order.
AuditPainter::Colours auditUserColours();

// Each 8-bit channel, alpha included, half-way from the colour to the
// highlight, rounded as the renderer's blending rounds.
wxColour auditMixHalfway(const wxColour& colour, const wxColour& highlight);

// Lays out every node, then draws the edges, then the nodes on top.
void drawAuditGraph(AuditGraph& graph, AuditPainter& painter);
// The frame all visible kinds share: box, shadow, title band, grip, the
// title and text on one line (shortened to fit), then the junctions.
void drawAuditNodeFrame(AuditNode& node, AuditPainter& painter, const String& title, const String& text);
void drawAuditJunctions(AuditNode& node, AuditPainter& painter);
void drawAuditJunction(AuditJunction& junction, AuditPainter& painter);
void drawAuditEdge(AuditEdge& edge, AuditPainter& painter);
// A rectangle that holds every pixel drawAuditEdge may draw for the edge
// with the painter's scroll (its curve's control points, stroke, arrowhead
// and anti-aliasing); empty for an unresolved edge.
AuditRect auditEdgeReach(const AuditEdge& edge, const AuditStyle& style, int scrollX, int scrollY);
// The same as rectangles along the curve, appended to out: one around each
// of kEdgeTubePieces equal pieces of it and one around the arrowhead.
constexpr int kEdgeTubePieces = 8;
void auditEdgeTube(const AuditEdge& edge, const AuditStyle& style, int scrollX, int scrollY,
                   std::vector<AuditRect>& out);
// The control point offsets of an edge from start (sx, sy) to end (ex, ey)
// leaving and entering by the junctions' sides: a pull of half the run but
// never below the length up to 64 pixels.
std::pair<std::pair<double, double>, std::pair<double, double>> auditEdgeControls(int sx, int sy, int sideA, int ex,
                                                                                  int ey, int sideB);

}  // namespace vorn
