// The painter's pixels, read back from the image it drew into: a selected
// node's colours, the edge curve's extent, the arrowhead's size and the
// frame's shortened texts.

#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditPainter.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <agg_pixfmt_rgb.h>
#include <agg_rendering_buffer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace vorn {
namespace {

// The grey the drawing tests clear to. The tests tell drawn pixels from untouched ones by
// comparing with it, so a new test colour has to stay well away from it.
const wxColour kBackground(200, 200, 200);
const wxColour kEdge(10, 200, 30);
const wxColour kFill(0, 0, 255);
const wxColour kHighlight(255, 0, 0);
const wxColour kText(255, 255, 0);

// Each slot first gets one dark grey, then the slots the tests look at get colours of their own. A
// part painted with the wrong slot therefore shows up as a different colour instead of passing by
// chance.
AuditPainter::Colours testColours() {
    AuditPainter::Colours colours;
    colours.fill(wxColour(90, 90, 90));
    colours[AuditPainter::Background] = kBackground;
    colours[AuditPainter::Edge] = kEdge;
    colours[AuditPainter::NodeFill] = kFill;
    colours[AuditPainter::ModuleFill] = wxColour(0, 120, 0);
    colours[AuditPainter::TitleBackground] = wxColour(40, 40, 40);
    colours[AuditPainter::NodeText] = kText;
    return colours;
}

struct Canvas {
    // The pixel loops and the memcmp further down spell out 300 and 200 as literals, so a change
    // of these defaults has to be carried there too.
    explicit Canvas(int w = 300, int h = 200) : image(w, h) {}
    wxImage image;
    AuditPainter painter(const AuditStyle& style = AuditStyle()) {
        return AuditPainter(image, style, testColours(), kHighlight, *wxNORMAL_FONT);
    }
    wxColour at(int x, int y) const {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // The tolerance holds for each channel separately, and the default 0 asks for the exact
    // colour. Text is looked up with a wider one, since antialiasing blends the rims of glyphs
    // with what lies beneath.
    bool is(int x, int y, const wxColour& c, int tolerance = 0) const {
        return std::abs(image.GetRed(x, y) - c.Red()) <= tolerance &&
               std::abs(image.GetGreen(x, y) - c.Green()) <= tolerance &&
               std::abs(image.GetBlue(x, y) - c.Blue()) <= tolerance;
    }
    // Pixels that took mostly the colour, against the background.
    bool mostly(int x, int y, const wxColour& c) const {
        // Sum of the three channel differences. For kEdge on the background, a pixel covered by
        // half is (105, 200, 115), which is 180 from both colours. The strict comparison below
        // leaves that tie out, so only pixels covered by more than half count.
        auto distance = [&](const wxColour& o) {
            return std::abs(image.GetRed(x, y) - o.Red()) + std::abs(image.GetGreen(x, y) - o.Green()) +
                   std::abs(image.GetBlue(x, y) - o.Blue());
        };
        return distance(c) < distance(kBackground);
    }
};

TEST(AuditPainter, HalfwayMixRoundsEachChannelAlphaIncluded) {
    struct Case {
        wxColour colour, highlight, expected;
    };
    // The odd sums pin the rounding: 0 towards 255 gives 128, but 255 towards 0 gives 127, and 10
    // towards 11 gives 11, so in these cases a half goes to the highlight's side. The last case
    // gives each channel its own values, alpha included: 51 and 255 make 153.
    const Case cases[] = {
        {wxColour(0, 0, 0, 0), wxColour(255, 255, 255, 255), wxColour(128, 128, 128, 128)},
        {wxColour(255, 255, 255, 255), wxColour(0, 0, 0, 0), wxColour(127, 127, 127, 127)},
        {wxColour(100, 10, 200, 51), wxColour(100, 11, 0, 255), wxColour(100, 11, 100, 153)},
    };
    for (const Case& c : cases) {
        const wxColour mixed = auditMixHalfway(c.colour, c.highlight);
        // GetRGBA packs the four channels into one number, so a single comparison covers alpha as
        // well. The casts to int make the message print numbers, as the channels are unsigned
        // chars and would stream as characters.
        EXPECT_EQ(mixed.GetRGBA(), c.expected.GetRGBA())
            << int(mixed.Red()) << "," << int(mixed.Green()) << "," << int(mixed.Blue()) << "," << int(mixed.Alpha());
    }
}

TEST(AuditPainter, ASelectedNodeIsFilledWithTheHalfwayMix) {
    for (bool selected : {false, true}) {
        AuditGraph graph;
        auto& node = static_cast<AuditNodeOperator&>(graph.addNode(std::make_unique<AuditNodeOperator>()));
        node.noTitle = false;  // a title band, so that the body below it shows the fill
        node.setPosition(20, 20);
        node.setSizePx(120, 80);
        node.selected = selected;
        Canvas canvas;
        AuditPainter painter = canvas.painter();
        painter.clear(kBackground);
        drawAuditGraph(graph, painter);
        // For the selected node this is the mix of blue (0, 0, 255) and red (255, 0, 0), which is
        // (128, 0, 127) by the rounding tested above. It differs from both inputs, so neither a
        // plain fill nor a plain highlight would pass.
        const wxColour expected = selected ? auditMixHalfway(kFill, kHighlight) : kFill;
        // The node covers x 20 to 140 and y 20 to 100, so (80, 80) lies in the body, well below
        // the title band and away from the border. The point (5, 5) below lies outside the node
        // and must keep the background whether or not it is selected.
        EXPECT_TRUE(canvas.is(80, 80, expected)) << "selected " << selected << ": " << canvas.at(80, 80).GetAsString();
        EXPECT_TRUE(canvas.is(5, 5, kBackground));
    }
}

// The extent of the pixels that took the edge's colour.
struct Extent {
    // The limits start inverted, so the first matching pixel sets all four. If nothing matches,
    // bottom stays below top, which is how a caller recognises an empty extent. Both ends are
    // inclusive, so a size is the difference plus one.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
};
// Looks only at columns from x0 up to but not including x1, both clamped to the image. Passing x
// and x + 1 therefore measures a single column, as the arrowhead test does.
Extent edgeExtent(const Canvas& canvas, int x0 = 0, int x1 = INT_MAX) {
    Extent e;
    for (int y = 0; y < canvas.image.GetHeight(); ++y)
        for (int x = std::max(0, x0); x < std::min(canvas.image.GetWidth(), x1); ++x)
            if (canvas.mostly(x, y, kEdge)) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// Two pins placed by hand, the output on the right side, the input on the left.
struct EdgeFixture {
    // The coordinates are written straight into the junctions and no layout is run, so the edge is
    // drawn between exactly these points. The two pointers refer to junctions of nodes in the
    // fixture's own graph and must not be used after it is gone.
    EdgeFixture(int sx, int sy, int ex, int ey) {
        auto& a = graph.addNode(std::make_unique<AuditNodeOperator>());
        auto& b = graph.addNode(std::make_unique<AuditNodeOperator>());
        output = &a.addJunction(AuditJunction::Output, String());
        input = &b.addJunction(AuditJunction::Input, String());
        output->x = sx;
        output->y = sy;
        input->x = ex;
        input->y = ey;
        graph.addEdge(output, input);
    }
    AuditGraph graph;
    AuditJunction* output;
    AuditJunction* input;
};

TEST(AuditPainter, EdgesBendAsAnSAndOvershootByAtMost64Pixels) {
    struct Case {
        int sx, sy, ex, ey;
        // Allowed ranges for the outermost edge pixels. In the backwards case left must fall in 36
        // to 95 and right in 205 to 264, so the curve has to overshoot by at least 5 pixels as
        // well as at most 64.
        int minLeft, maxLeft, minRight, maxRight;
    };
    const Case cases[] = {
        // forwards: the curve stays between its ends
        {50, 40, 250, 160, 48, 51, 245, 251},
        // backwards: it leaves to the right of the start and enters from the
        // left of the end, each by at most 64 pixels
        {200, 60, 100, 140, 100 - 64, 100 - 5, 200 + 5, 200 + 64},
    };
    for (const Case& c : cases) {
        EdgeFixture fixture(c.sx, c.sy, c.ex, c.ey);
        Canvas canvas;
        AuditPainter painter = canvas.painter();
        painter.clear(kBackground);
        drawAuditEdge(*fixture.graph.edges().front(), painter);
        const Extent e = edgeExtent(canvas);
        EXPECT_GE(e.left, c.minLeft);
        EXPECT_LE(e.left, c.maxLeft);
        EXPECT_GE(e.right, c.minRight);
        EXPECT_LE(e.right, c.maxRight);
        // The 6 pixels leave room for half the arrowhead, which is about 11.4 pixels across, and
        // for the line's own width. The curve itself must not rise above the higher end or sink
        // below the lower one.
        EXPECT_GE(e.top, std::min(c.sy, c.ey) - 6);
        EXPECT_LE(e.bottom, std::max(c.sy, c.ey) + 6);
    }
}

TEST(AuditPainter, TheArrowheadIsAbout11PixelsLongAndWide) {
    // Both ends share y = 100, so the edge runs level and the height of a column of edge pixels is
    // directly the thickness of the shaft or the head there.
    EdgeFixture fixture(20, 100, 200, 100);
    Canvas canvas;
    AuditPainter painter = canvas.painter();
    painter.clear(kBackground);
    drawAuditEdge(*fixture.graph.edges().front(), painter);
    // The head is measured from x = 180 to the right side of the image, and the shaft from 60 to
    // 119, far from both ends, so neither window takes in pixels of the other part.
    const Extent head = edgeExtent(canvas, 200 - 20);
    const Extent shaft = edgeExtent(canvas, 60, 120);
    EXPECT_LE(shaft.bottom - shaft.top + 1, 3);
    EXPECT_NEAR(head.bottom - head.top + 1, 11.4, 1.5);
    EXPECT_NEAR(head.right, 200, 2.5);
    // From the barbs, the first column wider than the shaft, to the tip.
    int barbs = INT_MAX;
    for (int x = 170; x <= 202 && barbs == INT_MAX; ++x) {
        const Extent column = edgeExtent(canvas, x, x + 1);
        // The empty check comes first because subtracting the starting limits, INT_MIN minus
        // INT_MAX, would overflow. The loop stops at the first column over 3 pixels high. If there
        // is none, barbs stays INT_MAX and the length check below fails.
        if (column.bottom >= column.top && column.bottom - column.top + 1 > 3) barbs = x;
    }
    // Both columns belong to the head, hence the plus one: barbs at 189 and a tip at 199 give a
    // length of 11, within the accepted 9.9 to 12.9.
    EXPECT_NEAR(head.right + 1 - barbs, 11.4, 1.5);
}

TEST(AuditPainter, ATitleWiderThanTheNodeIsShortenedAndTheValueDropped) {
    // Paints one node frame on a fresh canvas, with only the value text and the width varying
    // between calls, so a difference between two results comes from those alone. The font scale is
    // set before the painter's metrics are taken for the layout, and the frame is drawn last.
    auto paint = [](const String& text, int width) {
        AuditGraph graph;
        auto& node = graph.addNode(std::make_unique<AuditNodeOperator>());
        node.noTitle = false;
        node.setPosition(20, 20);
        node.setSizePx(width, 60);
        Canvas canvas;
        AuditPainter painter = canvas.painter();
        painter.clear(kBackground);
        painter.setFontScale(1.0);
        node.layout(painter.metrics());
        drawAuditNodeFrame(node, painter, String(L"AVeryLongObjectNameIndeed"), text);
        return canvas;
    };
    // At 60 pixels the 25-letter title can't fit in full, so there is no space left over for the
    // value. Painting with and without one must then give identical images.
    const Canvas narrowWithValue = paint(String(L" 12.5"), 60);
    const Canvas narrowWithout = paint(String(), 60);
    // The value adds nothing once the title fills the node.
    bool same = true;
    for (int y = 0; y < 200 && same; ++y)
        for (int x = 0; x < 300 && same; ++x)
            same = narrowWithValue.at(x, y) == narrowWithout.at(x, y);
    EXPECT_TRUE(same);
    // The title shows inside the node and nowhere outside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (narrowWithValue.is(x, y, kText, 40)) (x >= 20 && x <= 80 && y >= 20 && y <= 80 ? inside : outside)++;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    // A wide node shows the value after the title.
    const Canvas wideWithValue = paint(String(L" 12.5"), 280);
    const Canvas wideWithout = paint(String(), 280);
    int differing = 0;
    // The wide node reaches from x = 20 to the right side of the image, so the scan covers its
    // whole frame. The bool of each comparison adds one per differing pixel.
    for (int y = 20; y < 80; ++y)
        for (int x = 20; x < 300; ++x) differing += wideWithValue.at(x, y) != wideWithout.at(x, y);
    EXPECT_GT(differing, 10);
}

TEST(AuditPainter, ANamelessJunctionDrawsNoLabel) {
    for (const char* name : {"", "in"}) {
        AuditGraph graph;
        auto& node = graph.addNode(std::make_unique<AuditNodeOperator>());
        AuditJunction& pin = node.addJunction(AuditJunction::Input, String(name));
        pin.x = 100;
        pin.y = 100;
        AuditPainter::Colours colours = testColours();
        Canvas canvas;
        AuditPainter painter(canvas.image, AuditStyle(), colours, kHighlight, *wxNORMAL_FONT);
        painter.clear(kBackground);
        drawAuditJunction(pin, painter);
        // Labels of a left pin sit left of it, past the pin's radius.
        int touched = 0;
        // The scan ends at x = 91, 8 pixels short of the pin's centre at 100, so the pin's own
        // mark isn't taken for a label.
        for (int y = 90; y < 110; ++y)
            for (int x = 40; x < 92; ++x) touched += !canvas.is(x, y, kBackground);
        // The first character is the terminator only for the empty name, so one check covers both
        // cases: no touched pixel without a name, at least one with it.
        EXPECT_EQ(touched > 0, *name != 0) << "name '" << name << "'";
    }
}

// The blender against Anti-Grain Geometry's own 8-bit one, on both pixel
// layouts: every colour, alpha and cover of a table over every background.
TEST(AuditPainter, BlendingGivesTheScanlineRenderersPixels) {
    const int backgrounds[] = {0, 1, 77, 128, 200, 254, 255};
    const AuditRgba colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {10, 200, 30, 255}, {250, 3, 129, 127},
                                 {90, 90, 90, 0x33}, {7, 250, 100, 1}};
    // Used in two ways: as the cover of each pixel in a span of 8, and one at a time as the single
    // cover of a whole span. The count below relies on an element being one byte.
    const unsigned char covers[] = {0, 1, 64, 127, 128, 200, 254, 255};
    constexpr int n = int(sizeof covers);
    for (const AuditRgba& c : colours)
        for (const int bg : backgrounds)
            for (const bool perPixel : {false, true})
                for (const unsigned char cover : covers) {
                    unsigned char expected[3 * n], rgb[3 * n];
                    uint32_t bgrx[n];
                    std::memset(expected, bg, sizeof expected);
                    // Steps of 29, wrapping at 256, give neighbouring channels and pixels
                    // different values: from 200 the bytes run 200, 229, 2. Swapped channels or a
                    // shifted pixel would then show, which a uniform background would hide.
                    for (int i = 0; i < 3 * n; ++i) expected[i] = uint8_t(bg + i * 29);
                    // Has to come before the library blends, since that works in place on
                    // expected. Both sides must start from the same bytes.
                    std::memcpy(rgb, expected, sizeof rgb);
                    // Packs the same pixels with red in bits 16 to 23, green in 8 to 15 and blue
                    // lowest, under a top byte of 0xFF. Red 0x12, green 0x34 and blue 0x56 become
                    // 0xFF123456.
                    for (int i = 0; i < n; ++i)
                        bgrx[i] = 0xFF000000u | uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 |
                                  uint32_t(rgb[3 * i + 2]);
                    agg::rendering_buffer buffer(expected, unsigned(n), 1, 3 * n);
                    agg::pixfmt_rgb24 format(buffer);
                    const agg::rgba8 colour(c.r, c.g, c.b, c.a);
                    if (perPixel)
                        format.blend_solid_hspan(0, 0, unsigned(n), colour, covers);
                    else
                        format.blend_hline(0, 0, unsigned(n), colour, cover);
                    // With a covers array the single cover is still passed, but the expected
                    // pixels don't depend on it. Running this for each cover shows that the array
                    // takes precedence.
                    auditBlendRgb(rgb, n, c, perPixel ? covers : nullptr, cover);
                    auditBlendBgrx(bgrx, n, c, perPixel ? covers : nullptr, cover);
                    for (int i = 0; i < n; ++i) {
                        SCOPED_TRACE(testing::Message() << "colour " << int(c.r) << "," << int(c.g) << ","
                                                        << int(c.b) << "," << int(c.a) << " background " << bg
                                                        << " cover " << int(perPixel ? covers[i] : cover));
                        EXPECT_EQ(rgb[3 * i], expected[3 * i]);
                        EXPECT_EQ(rgb[3 * i + 1], expected[3 * i + 1]);
                        EXPECT_EQ(rgb[3 * i + 2], expected[3 * i + 2]);
                        // Comparing the whole word also checks that blending leaves the unused top
                        // byte at 0xFF.
                        EXPECT_EQ(bgrx[i], 0xFF000000u | uint32_t(expected[3 * i]) << 16 |
                                               uint32_t(expected[3 * i + 1]) << 8 | uint32_t(expected[3 * i + 2]));
                    }
                }
}

// A shape's coverage is kept and laid again where the same shape is drawn
// moved by whole pixels: the pixels are those of rasterising it there, clip
// or none, and limited to a rectangle they change nothing outside it.
TEST(AuditPainter, KeptShapesGiveThePixelsOfDrawingInPlace) {
    using Shape = std::function<void(AuditPainter&, double, double)>;
    const std::pair<const char*, Shape> shapes[] = {
        {"filled rounded rectangle", [](AuditPainter& p, double x, double y) {
             p.fillRoundedRect(x, y, x + 40.5, y + 21.25, 6, wxColour(0, 0, 255, 200));
         }},
        {"stroked rounded rectangle", [](AuditPainter& p, double x, double y) {
             p.strokeRoundedRect(x, y, x + 33, y + 17.5, 4, 1.5, wxColour(255, 0, 0, 127));
         }},
        {"circles", [](AuditPainter& p, double x, double y) {
             p.fillCircle(x, y, 5, kEdge);
             p.strokeCircle(x + 20, y, 5, 1, kText);
         }},
        {"line", [](AuditPainter& p, double x, double y) { p.line(x, y, x + 50.3, y + 13.7, 2, kFill); }},
        {"edge", [](AuditPainter& p, double x, double y) {
             p.arrowCurve(x, y, x + 40, y, x + 20, y + 60, x + 60, y + 60, 2, kEdge);
         }},
    };
    // The fractions stay the same under every move, so each move shifts the shape by whole pixels
    // only. Different fractions give different antialiasing, and each is tested on its own.
    const double fractions[][2] = {{0, 0}, {0.25, 0.5}, {0.5, 0.75}, {0.9, 0.1}};
    const wxPoint moves[] = {{0, 0}, {1, 0}, {13, 7}, {-5, 31}};
    for (const auto& [name, draw] : shapes)
        for (const auto& fraction : fractions)
            for (const bool clipped : {false, true})
                for (const wxPoint& move : moves) {
                    SCOPED_TRACE(testing::Message() << name << " at +" << fraction[0] << ",+" << fraction[1]
                                                    << (clipped ? " clipped" : "") << " moved by " << move.x << ","
                                                    << move.y);
                    // From the base of (60, 50) even the farthest move keeps the shapes inside the
                    // image, so none is cut off at its border.
                    const double x = 60 + fraction[0] + move.x, y = 50 + fraction[1] + move.y;
                    const auto paint = [&](Canvas& canvas, const std::optional<wxRect>& limit) {
                        AuditPainter painter = canvas.painter();
                        // Clearing comes before the limit is set, so the whole image holds the
                        // background and a pixel changed outside the limit can be found later. The
                        // clip is given relative to x and y and so moves along with the shape.
                        painter.clear(kBackground);
                        painter.limitTo(limit);
                        if (clipped) painter.setClip(x + 7.5, y + 3.25, x + 30, y + 80);
                        draw(painter, x, y);
                    };
                    // Drawn first at the shape's place before the move: its
                    // coverage is kept.
                    AuditPainter::dropCachedShapes();
                    // Serves only to fill the cache, so it isn't cleared and its pixels are never
                    // read.
                    Canvas first;
                    {
                        AuditPainter painter = first.painter();
                        if (clipped)
                            painter.setClip(x - move.x + 7.5, y - move.y + 3.25, x - move.x + 30, y - move.y + 80);
                        draw(painter, x - move.x, y - move.y);
                    }
                    // Without kept coverage the later images would all be rasterised afresh and
                    // their agreement would prove nothing, so the test stops here.
                    ASSERT_GT(AuditPainter::cachedShapeBytes(), 0u);
                    Canvas kept, limited;
                    paint(kept, std::nullopt);
                    // A small window over part of the shape: for x = 60.9 and y = 50.1 it covers
                    // columns 63 to 79 and rows 52 to 60.
                    const wxRect limit(int(x) + 3, int(y) + 2, 17, 9);
                    paint(limited, limit);
                    // The cache is emptied again so that the reference image comes from
                    // rasterising at the moved place, not from the coverage under test.
                    AuditPainter::dropCachedShapes();
                    Canvas fresh;
                    paint(fresh, std::nullopt);
                    // Byte for byte over three channels, with no tolerance: laying kept coverage
                    // must match drawing in place exactly.
                    ASSERT_EQ(std::memcmp(kept.image.GetData(), fresh.image.GetData(), 300 * 200 * 3), 0);
                    int changedOutside = 0, wrongInside = 0;
                    for (int py = 0; py < 200; ++py)
                        for (int px = 0; px < 300; ++px) {
                            // Inside the limit the pixels must equal the unlimited drawing, and
                            // outside it they must still be the cleared background, even where the
                            // shape would have reached.
                            if (limit.Contains(px, py))
                                wrongInside += limited.at(px, py) != fresh.at(px, py);
                            else
                                changedOutside += limited.at(px, py) != kBackground;
                        }
                    EXPECT_EQ(wrongInside, 0);
                    EXPECT_EQ(changedOutside, 0);
                }
}

}  // namespace
}  // namespace vorn
