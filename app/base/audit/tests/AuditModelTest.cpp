// The audit graph's model without windows: edges per input, dragging,
// aligning, nudging and resizing at two DPI scales, junction placement,
// hit tests, selection, the signals and the geometry read from a file.

#include "app/base/audit/AuditGraph.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A box with as many inputs and outputs as asked.
class BoxNode : public AuditNode {
public:
    // Inputs come before outputs, and junctions of one direction share a name, so tests find them
    // through in() and out(). The defaults give the factory a box with one of each.
    BoxNode(int inputs = 1, int outputs = 1) {
        for (int i = 0; i < inputs; ++i) addJunction(AuditJunction::Input, String("in"));
        for (int i = 0; i < outputs; ++i) addJunction(AuditJunction::Output, String("out"));
    }
};

// Runs before the tests. Fixtures use this class name; a name that isn't registered stands for an
// unknown kind.
const bool registered = [] {
    auditNodeRegistry().registerClass(typeid(BoxNode), String("BoxNode"), [] { return new BoxNode; });
    return true;
}();

// Position and size are given in pixels, so the figures passed in can be compared directly with
// positionPx() and sizePx(). The graph owns the node.
BoxNode& box(AuditGraph& graph, int px, int py, int pw = 60, int ph = 30, int inputs = 1, int outputs = 1) {
    auto& node = static_cast<BoxNode&>(graph.addNode(std::make_unique<BoxNode>(inputs, outputs)));
    node.setPositionPx(px, py);
    node.setSizePx(pw, ph);
    return node;
}

// The index counts inputs alone, because seen advances just when the direction matches. With an
// output in first place, in(node, 0) is the second junction. Returns null if there are too few
// inputs.
AuditJunction* in(AuditNode& node, size_t i = 0) {
    size_t seen = 0;
    for (auto& j : node.junctions())
        if (j->direction == AuditJunction::Input && seen++ == i) return j.get();
    return nullptr;
}

// Gives the first output, or null if the node has none.
AuditJunction* out(AuditNode& node) {
    for (auto& j : node.junctions())
        if (j->direction == AuditJunction::Output) return j.get();
    return nullptr;
}

TEST(AuditModel, AnInputHoldsOneEdgeAndTheSamePairIsNotDoubled) {
    AuditGraph graph;
    BoxNode& a = box(graph, 10, 10);
    BoxNode& b = box(graph, 100, 10);
    BoxNode& c = box(graph, 200, 10);

    AuditEdge& first = graph.addEdge(out(a), in(c));
    // Asking for an existing pair again returns the edge already there, so the caller gets a valid
    // reference either way.
    AuditEdge& again = graph.addEdge(out(a), in(c));
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(graph.edges().size(), 1u);

    graph.addEdge(out(b), in(c));
    ASSERT_EQ(graph.edges().size(), 1u) << "the input's first edge is replaced";
    EXPECT_EQ(graph.edges()[0]->from, out(b));
    // Replacing the edge also takes it out of the list of the output it came from, not just out of
    // the graph.
    EXPECT_TRUE(out(a)->edges().empty());
    EXPECT_EQ(in(c)->edges().size(), 1u);

    // The limit of one edge belongs to inputs. This second edge from b leaves the one into c in
    // place.
    graph.addEdge(out(b), in(a));
    EXPECT_EQ(out(b)->edges().size(), 2u) << "an output feeds any number of inputs";
}

struct DragCase {
    const char* what;
    int dpi;
    // These set snapToGrid and snapToNodesOn, which work independently of each other.
    bool snap, align;
    std::vector<std::pair<int, int>> selected;  // saved pixel corners, first in list order first
    std::pair<int, int> delta;
    // Where the first selected node ends up; the positions of the others follow from it.
    std::pair<int, int> firstAt;
};

TEST(AuditModel, DraggingSnapsAlignsAndStopsOneGridStepFromTheEdges) {
    // At 100 % the step is 5, so 13 + 4 = 17 goes down to 15 and 27 + 4 = 31 to 30; at 150 % the
    // step is 7, giving 14 and 28. For two nodes the outermost one sets the limit: x may fall from
    // 20 to 5, a shift of -15, which puts the first at 40 - 15 = 25. y may fall from 60 to 5. The
    // stop holds with the grid off too, as the second 150 % case shows.
    const DragCase cases[] = {
        {"grid snap", 100, true, true, {{13, 27}}, {4, 4}, {15, 30}},
        {"grid snap at 150 %", 150, true, true, {{13, 27}}, {4, 4}, {14, 28}},
        {"no snap", 100, false, false, {{13, 27}}, {4, 4}, {17, 31}},
        {"up and left stops at the step", 100, true, true, {{40, 60}, {20, 90}}, {-100, -100}, {25, 5}},
        {"up and left at 150 %", 150, false, false, {{40, 60}}, {-100, -100}, {7, 7}},
        // The other node spans x 300..360: the dragged node's right edge at
        // 298 aligns to 300, so its corner goes to 300 - 40.
        {"lower-right corner aligns", 100, false, true, {{200, 500}}, {58, 0}, {260, 500}},
        {"corner aligns first", 100, false, true, {{200, 500}}, {98, 0}, {300, 500}},
    };
    for (const DragCase& c : cases) {
        AuditGraph graph(c.dpi);
        graph.snapToGrid = c.snap;
        graph.snapToNodesOn = c.align;
        // It lies at y 800 to 830, far from the dragged nodes, so alignment can act on x alone.
        box(graph, 300, 800, 60, 30);  // unselected: only its x range is near
        std::vector<AuditNode*> moved;
        for (auto [x, y] : c.selected) {
            AuditNode& node = box(graph, x, y, 40, 40);
            node.selected = true;
            moved.push_back(&node);
        }
        // The drag has to be opened before it is moved. The delta counts from the corners listed
        // in the case.
        graph.beginMoveSelection();
        graph.moveSelection(c.delta.first, c.delta.second);
        EXPECT_EQ(moved[0]->positionPx(), c.firstAt) << c.what;
        // Snapping and limits are applied to the selection as one shift. In the two-node case the
        // second node goes from (20, 90) to (5, 35), the same -15 and -55 as the first.
        for (size_t i = 1; i < moved.size(); ++i) {
            const auto [x0, y0] = moved[0]->positionPx();
            const auto [xi, yi] = moved[i]->positionPx();
            EXPECT_EQ(xi - x0, c.selected[i].first - c.selected[0].first) << c.what << ": the shape is kept";
            EXPECT_EQ(yi - y0, c.selected[i].second - c.selected[0].second) << c.what;
        }
    }
}

TEST(AuditModel, AlignmentIsStrictlyInsideTheThreshold) {
    struct Case {
        int dpi;
        std::pair<int, int> point, expected;
    } const cases[] = {
        {100, {105, 500}, {105, 500}},  // exactly one threshold away
        {100, {104, 500}, {100, 500}},
        {100, {156, 500}, {160, 500}},  // the right edge
        {100, {104, 43}, {100, 40}},    // both coordinates
        {150, {107, 500}, {107, 500}},
        {150, {106, 500}, {100, 500}},
    };
    for (const Case& c : cases) {
        AuditGraph graph(c.dpi);
        // The edges lie at x 100 and 160 and at y 40 and 70. The threshold is 5 at 100 % and 7 at
        // 150 %, so 104 and 106 snap while 105 and 107 are exactly one threshold away and stay. y
        // = 500 is out of reach of both edges.
        box(graph, 100, 40, 60, 30);
        EXPECT_EQ(graph.alignPoint(c.point.first, c.point.second), c.expected)
            << c.dpi << "% at " << c.point.first << "," << c.point.second;
    }
}

TEST(AuditModel, ArrowKeysNudgeByAPixelOrAGridStepAndControlResizes) {
    struct Case {
        const char* what;
        int dpi;
        bool snap, resize;
        std::pair<int, int> start, key;
        std::pair<int, int> expectedCorner, expectedSize;
    } const cases[] = {
        {"nudge on the grid", 100, true, false, {13, 27}, {1, 0}, {15, 25}, {40, 40}},
        {"nudge by a pixel", 100, false, false, {13, 27}, {1, 0}, {14, 27}, {40, 40}},
        {"nudge stops at the step", 100, false, false, {13, 5}, {0, -1}, {13, 5}, {40, 40}},
        {"nudge at 150 %", 150, true, false, {13, 27}, {1, 1}, {14, 28}, {40, 40}},
        {"resize to the grid", 100, true, true, {13, 27}, {1, 0}, {13, 27}, {42, 38}},
        {"resize to the grid at 150 %", 150, true, true, {14, 28}, {0, 1}, {14, 28}, {35, 42}},
        {"resize by a pixel", 100, false, true, {13, 27}, {0, 1}, {13, 27}, {40, 41}},
    };
    for (const Case& c : cases) {
        AuditGraph graph(c.dpi);
        graph.snapToGrid = c.snap;
        AuditNode& node = box(graph, c.start.first, c.start.second, 40, 40);
        node.selected = true;
        // An unselected node, to show that keys leave it where it is.
        const AuditNode& other = box(graph, 400, 400);
        if (c.resize)
            graph.resizeSelection(c.key.first, c.key.second);
        else
            graph.nudgeSelection(c.key.first, c.key.second);
        EXPECT_EQ(node.positionPx(), c.expectedCorner) << c.what;
        EXPECT_EQ(node.sizePx(), c.expectedSize) << c.what;
        EXPECT_EQ(other.positionPx(), std::make_pair(400, 400)) << c.what << ": unselected nodes stay";
    }
}

TEST(AuditModel, ResizingKeepsTheMinimumOfTheLastLayout) {
    AuditGraph graph;
    // With the grid off each call changes the size by one pixel, which keeps the figures below
    // exact.
    graph.snapToGrid = false;
    AuditNode& node = box(graph, 13, 27, 40, 40);
    node.selected = true;
    // The minimum depends on the title height given here, so the layout has to run before the
    // resizing. The height is the pin start plus the padding: 42 + 3 = 45.
    node.layout(AuditLayoutMetrics{3, 5.0, 31});  // title band 34: pins from 42
    EXPECT_EQ(node.minimumSize(), std::make_pair(32, 45));
    graph.resizeSelection(-1, -1);
    // The height grows although the step asks for less: 40 is already under the minimum of 45, and
    // the resize brings it up. The width is above its minimum and just loses a pixel.
    EXPECT_EQ(node.sizePx(), std::make_pair(39, 45));
    // Twenty more steps would take the width from 39 to 19, but it stops at 32.
    for (int i = 0; i < 20; ++i) graph.resizeSelection(-1, -1);
    EXPECT_EQ(node.sizePx(), std::make_pair(32, 45));
}

TEST(AuditModel, JunctionsSitAtTheCentresOfEqualSegmentsInputsFirst) {
    const AuditLayoutMetrics metrics{3, 5.0, 8};  // title band 11, side pins from T = 19
    // Title 8 plus padding 3 is the band of 11; another padding of 3 and the pin size of 5 give
    // 19.
    const int T = 19;
    // H - T - p - r = 60
    AuditGraph graph;
    BoxNode& three = box(graph, 0, 0, 100, 87, 3, 0);
    three.layout(metrics);
    // Three pins share 60 pixels, so each segment is 20 high and the centres lie 10, 30 and 50
    // below T.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(in(three, k)->positionPx(), std::make_pair(0, T + 10 + 20 * k)) << k;
    }

    BoxNode& mixed = box(graph, 200, 100, 100, 87, 0, 1);
    // The box starts with its output, moved here to the left, and gets its inputs later. The left
    // side therefore tests the order by direction against the order of adding.
    out(mixed)->side = AuditJunction::Left;
    mixed.addJunction(AuditJunction::Input, String("a"));
    mixed.addJunction(AuditJunction::Input, String("b"));
    AuditJunction& top = mixed.addJunction(AuditJunction::Output, String("t"));
    top.side = AuditJunction::Top;
    AuditJunction& right = mixed.addJunction(AuditJunction::Output, String("r"));
    mixed.layout(metrics);
    EXPECT_EQ(in(mixed, 0)->positionPx(), std::make_pair(200, 100 + T + 10));
    EXPECT_EQ(in(mixed, 1)->positionPx(), std::make_pair(200, 100 + T + 30));
    EXPECT_EQ(out(mixed)->positionPx(), std::make_pair(200, 100 + T + 50)) << "the output after both inputs";
    // A single pin on top sits in the middle of the width between the paddings: (100 - 2 * 3) / 2
    // = 47, counted from 200 + 3.
    EXPECT_EQ(top.positionPx(), std::make_pair(200 + 3 + 47, 100));
    // The right side uses the box's last pixel column, 99 and not 100. Its only pin has the full
    // 60 pixels, so the centre is at 30.
    EXPECT_EQ(right.positionPx(), std::make_pair(200 + 99, 100 + T + 30));

    EXPECT_EQ(three.contentRect(), (AuditRect{10, T, 80, 60}));
    // The body starts one padding below the title band, 11 + 3 = 14, and reaches the lower edge:
    // 14 + 73 = 87.
    EXPECT_EQ(three.bodyRect(), (AuditRect{0, 14, 100, 73}));
    EXPECT_EQ(three.minimumSize(), std::make_pair(32, T + 3));
    EXPECT_FALSE(three.layoutStale());

    // At zoom 2 the node is twice as many pixels; the pins are stored back
    // in graph units.
    graph.setZoom(2.0);
    // A new zoom changes the pixel size, so pin positions from the earlier layout no longer apply
    // until layout() runs again.
    EXPECT_TRUE(three.layoutStale());
    three.layout(metrics);
    // The height is now 174 pixels while the metrics stay the same. Half a segment is (174 - 19 -
    // 8) / 6 = 24 in whole numbers, so the pin is at pixel 43 and is stored as 21.5.
    EXPECT_DOUBLE_EQ(in(three, 0)->y, (T + (174 - T - 8) / 6) / 2.0);
    EXPECT_EQ(in(three, 0)->positionPx(), std::make_pair(0, T + (174 - T - 8) / 6));
}

TEST(AuditModel, ANodeWithoutTitleOrSizeLaysOutSafely) {
    AuditGraph graph;
    BoxNode& plain = box(graph, 0, 0, 100, 100, 1, 0);
    plain.noTitle = true;
    plain.layout(AuditLayoutMetrics{3, 5.0, 8});
    // Padding 3, padding 3 and pin 5 make 11; with a title the height of 8 would be added to reach
    // 19.
    EXPECT_EQ(plain.contentRect().y, 11) << "without a title the pins start below padding and pin";

    // A box of no size has less than no room between the top and bottom margins. The content has
    // to come out as an empty rectangle even with pins on both sides.
    BoxNode& flat = box(graph, 0, 0, 0, 0, 2, 2);
    flat.layout(AuditLayoutMetrics{3, 5.0, 8});
    EXPECT_TRUE(flat.contentRect().empty());
}

TEST(AuditModel, HitTestsFindPinsTheBoxAndTheGripTopMostFirst) {
    AuditGraph graph;
    BoxNode& node = box(graph, 100, 50, 80, 60);
    node.layout(AuditLayoutMetrics{3, 5.0, 8});
    // The pin's height comes from the layout, so the cases take it from the node and don't repeat
    // the formula.
    const auto [pinX, pinY] = in(node)->positionPx();
    ASSERT_EQ(pinX, 100);

    struct Case {
        const char* what;
        int x, y;
        bool node, junction, grip;
    } const cases[] = {
        {"inside", 140, 60, true, false, false},
        {"the grip's lower-right pixel", 178, 108, true, false, true},
        {"the grip's upper-left pixel", 169, 99, true, false, true},
        {"the box's last pixel is no grip", 179, 109, true, false, false},
        {"in the pin margin, off the pins", 96, 55, false, false, false},
        {"on the input pin, outside the box", 96, pinY, true, true, false},
        {"past the pin margin", 94, pinY, false, false, false},
    };
    for (const Case& c : cases) {
        const AuditHit hit = graph.hitTest(c.x, c.y);
        EXPECT_EQ(hit.node != nullptr, c.node) << c.what;
        EXPECT_EQ(hit.junction != nullptr, c.junction) << c.what;
        EXPECT_EQ(hit.onGrip, c.grip) << c.what;
        // hitTest() also records the junction under the point, and resets it to null when there is
        // none, so a query changes the graph's state.
        EXPECT_EQ(graph.hotJunction(), hit.junction) << c.what;
    }

    // This box starts at (150, 80) and overlaps the first one, so (160, 90) lies in both.
    BoxNode& above = box(graph, 150, 80, 80, 60);
    EXPECT_EQ(graph.hitTest(160, 90).node, &above) << "the node drawn last wins";
    EXPECT_TRUE(graph.bringToFront(&node));
    // The result tells whether the order changed: the node is already in front, so the second call
    // returns false.
    EXPECT_FALSE(graph.bringToFront(&node));
    EXPECT_EQ(graph.hitTest(160, 90).node, &node);
    EXPECT_EQ(graph.hitTest(500, 500).node, nullptr);
}

TEST(AuditModel, SelectionByBandReachesThePinAreaAndReplaces) {
    AuditGraph graph;
    AuditNode& a = box(graph, 100, 100, 60, 30);
    AuditNode& b = box(graph, 300, 100, 60, 30);
    // b starts out selected so that the band has something to replace.
    graph.selectOnly(&b);
    EXPECT_EQ(graph.selectedCount(), 1);

    graph.selectInRect(AuditRect{40, 40, 56, 56});  // its last pixel is in a's pin margin
    EXPECT_TRUE(a.selected) << "the band touches only a's pin area";
    EXPECT_FALSE(b.selected) << "the band replaces the selection";
    // One pixel smaller, the band ends at 94, while the pin area of a starts at 100 - 5 = 95.
    graph.selectInRect(AuditRect{40, 40, 55, 55});
    EXPECT_FALSE(a.selected);

    // The edge runs from the deleted node to the one that stays, so deletion has to detach it from
    // b's input as well.
    graph.addEdge(out(a), in(b));
    a.selected = true;
    graph.deleteSelection();
    ASSERT_EQ(graph.nodes().size(), 1u);
    EXPECT_TRUE(graph.edges().empty());
    EXPECT_TRUE(in(b)->edges().empty());
    graph.clearSelection();
    EXPECT_EQ(graph.selectedCount(), 0);
}

TEST(AuditModel, BoundsCoverThePinAreasAndFollowMoves) {
    AuditGraph graph;
    // Without nodes there is nothing to enclose, and the result is an empty rectangle.
    EXPECT_TRUE(graph.bounds().empty());
    AuditNode& a = box(graph, 100, 100, 60, 30);
    box(graph, 300, 50, 60, 30);
    // The pin margin of 5 is added on each side: x runs from 95 to 360 + 5 = 365, which is 270,
    // and y from 45 to 130 + 5 = 135, which is 90.
    EXPECT_EQ(graph.bounds(), (AuditRect{95, 45, 270, 90}));
    a.setPositionPx(100, 200);
    // The lower limit follows a to 230 + 5 = 235, so the height becomes 190. The upper limit still
    // comes from the other box.
    EXPECT_EQ(graph.bounds(), (AuditRect{95, 45, 270, 190}));
}

TEST(AuditModel, SignalsTellRenamesChangesUpTheChainAndDestruction) {
    AuditGraph root;
    auto child = std::make_unique<AuditGraph>();
    AuditNode& owner = box(root, 10, 10);
    // The parent link gives the child its place in the tree, but ownership stays with the
    // unique_ptr here. The test can therefore destroy the child while root lives on.
    child->setParent(&root, &owner);
    EXPECT_EQ(child->root(), &root);

    int renames = 0, rootChanges = 0, childChanges = 0;
    String lastName;
    root.renamed.connect([&](AuditGraph*, const String& name) {
        ++renames;
        lastName = name;
    });
    root.changed.connect([&] { ++rootChanges; });
    child->changed.connect([&] { ++childChanges; });
    root.setName(String("Engine"));
    root.setName(String("Engine"));
    EXPECT_EQ(renames, 1) << "the same name again emits nothing";
    EXPECT_EQ(lastName, String("Engine"));

    AuditNode& inner = box(*child, 20, 20);
    // Adding and placing the box may have emitted changes of its own; the counts start here.
    rootChanges = childChanges = 0;
    // Laying out first clears the stale mark, so the next check shows the effect of setPosition()
    // alone.
    inner.layout(AuditLayoutMetrics{});
    inner.setPosition(5, 5);
    EXPECT_TRUE(inner.layoutStale());
    inner.layout(AuditLayoutMetrics{});
    inner.setPosition(5, 5);
    EXPECT_TRUE(inner.layoutStale()) << "the same position still marks the layout";
    EXPECT_EQ(childChanges, 2);
    EXPECT_EQ(rootChanges, 2) << "changes go up to the root";

    root.setZoom(2.0);
    // The position is stored as 5 in graph units and doubles to 10 pixels, though the zoom was set
    // on the root and not on the child.
    EXPECT_EQ(inner.positionPx(), std::make_pair(10, 10)) << "the tree takes the root's zoom";

    GuardedPtr<AuditGraph> target(child.get());
    int destroyedSeen = 0;
    // The handler looks at the graph's nodes while it is being destroyed. It counts just if the
    // one node is still there, so a signal sent after the nodes are gone would leave the count at
    // 0.
    child->destroyed.connect([&](AuditGraph* graph) { destroyedSeen += graph->nodes().size() == 1u; });
    child.reset();
    EXPECT_EQ(destroyedSeen, 1) << "told while the graph is whole";
    EXPECT_EQ(target.get(), nullptr) << "a link into a destroyed graph reads null";
}

TEST(AuditModel, GeometryReadFromAFileStaysFiniteAndInRange) {
    AuditGraph graph;
    box(graph, 10, 10, 60, 30);
    ArchiveXml writer(Archive::Save);
    {
        ArchiveTracking tracking(writer);
        ArchiveElement root(writer, L"audit_graph");
        graph.serialize(writer);
    }
    String written;
    writer.toString(written, false);
    std::string text = written.utf8_string();
    // Edits the written text, so the values go through the same reading as a real file. The
    // assertion guards against a pattern that no longer matches, which would leave the text
    // unchanged.
    for (auto [from, to] : {std::pair<std::string, std::string>{"x=\"10\"", "x=\"1e300\""},
                            {"y=\"10\"", "y=\"-1e300\""},
                            {"width=\"60\"", "width=\"-5\""}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from << " in " << text;
        text.replace(at, from.size(), to);
    }

    AuditGraph read;
    ArchiveXml reader(Archive::Load);
    reader.fromString(String(text.c_str()));
    ArchiveTracking tracking(reader);
    ArchiveElement root(reader, L"audit_graph");
    read.serialize(reader);
    ASSERT_EQ(read.nodes().size(), 1u);
    const AuditNode& node = *read.nodes()[0];
    // Coordinates are held to plus or minus one million and a negative width becomes 0. The height
    // wasn't altered and keeps its 30.
    EXPECT_EQ(node.x, 1.0e6);
    EXPECT_EQ(node.y, -1.0e6);
    EXPECT_EQ(node.w, 0.0);
    EXPECT_EQ(node.h, 30.0);
    // The width is 0, but the pin margin on both sides still gives the bounds an extent.
    EXPECT_FALSE(read.bounds().empty()) << "pixels come out of the corrected values";
    read.setZoom(1.0e9);
    // One million units times 100 is 100000000, which still fits a 32-bit int.
    EXPECT_EQ(node.positionPx().first, 100000000) << "the zoom is held to 100";
    read.setZoom(0.0);
    // Zero is not pulled to a lower limit; the earlier zoom stays in force.
    EXPECT_EQ(read.zoom(), 100.0) << "a zoom of 0 is ignored";
}

// The graph passed in is filled and returned. Exceptions from reading go to the caller, which the
// refusal test relies on.
AuditGraph& readFixture(AuditGraph& graph, const char* xml) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(String(xml));
    ArchiveTracking tracking(reader);
    ArchiveElement root(reader, L"audit_graph");
    graph.serialize(reader);
    return graph;
}

TEST(AuditModel, ReadingKeepsOnlyEdgesFromAnOutputToAnInputAndDefaultsSides) {
    AuditGraph graph;
    // Of the edges just 4 to 6 runs from an output to an input. The rest fail in turn as output to
    // output, input to input, a node's id, an unknown id and a missing end.
    readFixture(graph, R"(<audit_graph id="1"><nodes>
        <n class="BoxNode" id="2"><pos x="10" y="10"/><size width="60" height="30"/><junctions>
          <j id="3" name="in" idname="in" dir="in" side="top"/><j id="4" name="out" idname="out" dir="out"/>
        </junctions></n>
        <n class="BoxNode" id="5"><pos x="200" y="10"/><size width="60" height="30"/><junctions>
          <j id="6" name="in" idname="in" dir="in"/><j id="7" name="out" idname="out" dir="out" side="middle"/>
        </junctions></n>
        <n class="NoSuchKind" id="8"/>
      </nodes><edges>
        <e a_id="4" b_id="6"/>
        <e a_id="7" b_id="4"/>
        <e a_id="6" b_id="3"/>
        <e a_id="2" b_id="3"/>
        <e a_id="99" b_id="3"/>
        <e a_id="7"/>
      </edges></audit_graph>)");
    // The node of the unregistered kind is left out, and reading goes on to the edges behind it.
    ASSERT_EQ(graph.nodes().size(), 2u);
    AuditNode& a = *graph.nodes()[0];
    AuditNode& b = *graph.nodes()[1];
    EXPECT_EQ(a.positionPx(), std::make_pair(10, 10));
    EXPECT_EQ(b.sizePx(), std::make_pair(60, 30));
    ASSERT_EQ(graph.edges().size(), 1u) << "output to output, input to input, a node id and unknown ids are dropped";
    EXPECT_EQ(graph.edges()[0]->from, out(a));
    EXPECT_EQ(graph.edges()[0]->to, in(b));
    EXPECT_TRUE(in(a)->edges().empty());
    // The side in the file wins over the direction, which would have put this input on the left.
    EXPECT_EQ(in(a)->side, int(AuditJunction::Top));
    EXPECT_EQ(out(a)->side, int(AuditJunction::Right)) << "a missing side follows the direction";
    EXPECT_EQ(in(b)->side, int(AuditJunction::Left));
    // A name that is present but unknown is not treated like a missing one: this output lands on
    // the left, where a missing side would have put it on the right.
    EXPECT_EQ(out(b)->side, int(AuditJunction::Left)) << "an unknown name reads as 0";
}

TEST(AuditModel, ReadingRefusesANodeWithMoreThan64Inputs) {
    // Tries both sides of the limit: 64 is still accepted, 65 is refused as a whole and not cut
    // down to 64.
    for (int inputs : {64, 65}) {
        std::string xml = R"(<audit_graph id="1"><nodes><n class="BoxNode" id="2"><junctions>)";
        // The ids start at 10, clear of the 1 and 2 used by the graph and the node.
        for (int i = 0; i < inputs; ++i) xml += "<j id=\"" + std::to_string(10 + i) + "\" dir=\"in\"/>";
        xml += "</junctions></n></nodes></audit_graph>";
        AuditGraph graph;
        if (inputs == 64) {
            readFixture(graph, xml.c_str());
            ASSERT_EQ(graph.nodes().size(), 1u);
            // The input and output that the factory's box starts with don't add to the junctions
            // listed in the file, or the count would be 66.
            EXPECT_EQ(graph.nodes()[0]->junctions().size(), 64u);
        } else {
            EXPECT_THROW(readFixture(graph, xml.c_str()), ArchiveException);
        }
    }
}

}  // namespace
}  // namespace vorn
