// The painter's pixels, read back from the image it drew into: a selected
// node's colours, the edge curve's extent, the arrowhead's size and the
// frame's shortened texts.

#include "app/automation/audit/gui/AuditNodes.h"
#include "app/automation/audit/gui/AuditPainter.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vorn {
namespace {

// Draws nodes, edges and junctions into an image in memory and judges them by colour and by where
// coloured pixels lie. A Canvas owns the image and hands out painters for it, edgeExtent turns its
// pixels into a bounding box, and EdgeFixture supplies an edge with fixed ends. The test colours
// lie far apart, so a single pixel can tell which role was painted. The drawing tests clear to the
// background first, since their pixel checks compare against that colour.
const wxColour kBackground(200, 200, 200);
const wxColour kEdge(10, 200, 30);
const wxColour kFill(0, 0, 255);
const wxColour kHighlight(255, 0, 0);
const wxColour kText(255, 255, 0);

AuditPainter::Colours testColours() {
    AuditPainter::Colours colours;
    // Roles that are not set below all show this grey, so a part drawn in an unexpected role does
    // not pass for one of the checked colours.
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
    explicit Canvas(int w = 300, int h = 200) : image(w, h) {}
    wxImage image;
    AuditPainter painter(const AuditStyle& style = AuditStyle()) {
        return AuditPainter(image, style, testColours(), kHighlight, *wxNORMAL_FONT);
    }
    wxColour at(int x, int y) const {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    bool is(int x, int y, const wxColour& c, int tolerance = 0) const {
        return std::abs(image.GetRed(x, y) - c.Red()) <= tolerance &&
               std::abs(image.GetGreen(x, y) - c.Green()) <= tolerance &&
               std::abs(image.GetBlue(x, y) - c.Blue()) <= tolerance;
    }
    // Pixels that took mostly the colour, against the background.
    bool mostly(int x, int y, const wxColour& c) const {
        // A blended pixel counts once the colour is nearer than the background, by summed channel
        // differences. For the edge colour, (100, 200, 110) is 90 + 80 = 170 away and 190 from the
        // background, so it counts; an exact half is a tie and does not.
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
    // Halves go towards the highlight: 0 to 255 gives 128, 255 to 0 gives 127, and 10 to 11 gives
    // 11. Adding one before halving would give 128 in the second case too.
    const Case cases[] = {
        {wxColour(0, 0, 0, 0), wxColour(255, 255, 255, 255), wxColour(128, 128, 128, 128)},
        {wxColour(255, 255, 255, 255), wxColour(0, 0, 0, 0), wxColour(127, 127, 127, 127)},
        {wxColour(100, 10, 200, 51), wxColour(100, 11, 0, 255), wxColour(100, 11, 100, 153)},
    };
    for (const Case& c : cases) {
        const wxColour mixed = auditMixHalfway(c.colour, c.highlight);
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
        // The selected mix is (128, 0, 127). The node covers 20 to 140 across and 20 to 100 down,
        // so (80, 80) is in its body and (5, 5) outside.
        const wxColour expected = selected ? auditMixHalfway(kFill, kHighlight) : kFill;
        EXPECT_TRUE(canvas.is(80, 80, expected)) << "selected " << selected << ": " << canvas.at(80, 80).GetAsString();
        EXPECT_TRUE(canvas.is(5, 5, kBackground));
    }
}

// The extent of the pixels that took the edge's colour.
struct Extent {
    // Starts inverted, so the first matching pixel sets all four bounds, and an empty result is
    // recognisable by bottom being less than top.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
};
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
    EdgeFixture(int sx, int sy, int ex, int ey) {
        auto& a = graph.addNode(std::make_unique<AuditNodeOperator>());
        auto& b = graph.addNode(std::make_unique<AuditNodeOperator>());
        output = &a.addJunction(AuditJunction::Output, String());
        input = &b.addJunction(AuditJunction::Input, String());
        // The pins get their places directly, and the tests call drawAuditEdge without a layout
        // step, so the curve's ends are exactly these numbers.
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
        // In the backwards case left must be 36 to 95 and right 205 to 264: at least 5 pixels past
        // each end, so a straight line fails.
        EXPECT_GE(e.left, c.minLeft);
        EXPECT_LE(e.left, c.maxLeft);
        EXPECT_GE(e.right, c.minRight);
        EXPECT_LE(e.right, c.maxRight);
        // The arrowhead is about 11.4 pixels wide, so on a level end it reaches some 5.7 above or
        // below it; 6 leaves room for that but not for a curve that swings out vertically.
        EXPECT_GE(e.top, std::min(c.sy, c.ey) - 6);
        EXPECT_LE(e.bottom, std::max(c.sy, c.ey) + 6);
    }
}

TEST(AuditPainter, TheArrowheadIsAbout11PixelsLongAndWide) {
    EdgeFixture fixture(20, 100, 200, 100);
    Canvas canvas;
    AuditPainter painter = canvas.painter();
    painter.clear(kBackground);
    drawAuditEdge(*fixture.graph.edges().front(), painter);
    // The edge runs level at y 100, so the height of the painted area is the thickness. Columns
    // from 180 on hold the head, columns 60 to 119 only the shaft.
    const Extent head = edgeExtent(canvas, 200 - 20);
    const Extent shaft = edgeExtent(canvas, 60, 120);
    EXPECT_LE(shaft.bottom - shaft.top + 1, 3);
    EXPECT_NEAR(head.bottom - head.top + 1, 11.4, 1.5);
    EXPECT_NEAR(head.right, 200, 2.5);
    // From the barbs, the first column wider than the shaft, to the tip.
    int barbs = INT_MAX;
    for (int x = 170; x <= 202 && barbs == INT_MAX; ++x) {
        const Extent column = edgeExtent(canvas, x, x + 1);
        // An empty column still has bottom INT_MIN and top INT_MAX; comparing them first keeps the
        // subtraction from overflowing.
        if (column.bottom >= column.top && column.bottom - column.top + 1 > 3) barbs = x;
    }
    // With the tip at 200 and the barbs at 190 the length is 200 + 1 - 190 = 11. Had no column
    // been wide enough, barbs would still be INT_MAX and the check would fail.
    EXPECT_NEAR(head.right + 1 - barbs, 11.4, 1.5);
}

TEST(AuditPainter, ATitleWiderThanTheNodeIsShortenedAndTheValueDropped) {
    auto paint = [](const String& text, int width) {
        AuditGraph graph;
        auto& node = graph.addNode(std::make_unique<AuditNodeOperator>());
        node.noTitle = false;
        node.setPosition(20, 20);
        node.setSizePx(width, 60);
        Canvas canvas;
        AuditPainter painter = canvas.painter();
        painter.clear(kBackground);
        // The scale is set before the metrics are read, so the layout measures at the scale the
        // frame is drawn in.
        painter.setFontScale(1.0);
        node.layout(painter.metrics());
        drawAuditNodeFrame(node, painter, String(L"AVeryLongObjectNameIndeed"), text);
        return canvas;
    };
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
    // The lower limit keeps the next check from passing merely because no title was drawn.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    // A wide node shows the value after the title.
    const Canvas wideWithValue = paint(String(L" 12.5"), 280);
    const Canvas wideWithout = paint(String(), 280);
    int differing = 0;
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
        for (int y = 90; y < 110; ++y)
            for (int x = 40; x < 92; ++x) touched += !canvas.is(x, y, kBackground);
        // One assertion serves both names: *name is zero for the empty text, so pixels must change
        // exactly when there is a name.
        EXPECT_EQ(touched > 0, *name != 0) << "name '" << name << "'";
    }
}

}  // namespace
}  // namespace vorn
