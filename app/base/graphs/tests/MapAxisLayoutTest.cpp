/*
 * Lays out the axes of a small map through the real mesh and renderer and compares the ticks,
 * labels and lines with points projected from the mesh. A fake model supplies values and label
 * texts, and fixed text metrics replace real fonts, so the expected sizes and strings can be
 * worked out by hand. World ties these together; its tests render a frame first and then ask for
 * an axis by number and pass, where pass 0 is the labelled line and pass 1 its bare twin. The last
 * test looks at a whole frame's placed labels instead of single axes.
 */
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/MapRenderer.h"
#include "app/base/graphs/tests/FakeMapModel.h"
#include "app/base/graphs/tests/TestSettings.h"
#include "ecu/definition/Table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using graphs_test::FakeMapModel;

// Breakpoint labels that name their axis and position, values with one
// decimal.
class LabelledMap : public FakeMapModel {
public:
    using FakeMapModel::FakeMapModel;
    // The position in the text is the model's own, which is what lets a test see that mesh row 0
    // carries the label of the model's last row.
    void axisValueText(vorn::String& out, int axis, int position, int) const override {
        out = vorn::String(axis == 0 ? L"c" : L"r") + vorn::String(std::to_wstring(position));
    }
    // The tests build their expected strings with the same "%.1f", so a match shows that the text
    // came from the model.
    void realToText(vorn::String& out, const vorncom::Var& real) const override {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", real.toDouble());
        out = vorn::String(text);
    }
};

// Eight pixels a character, twelve a line; the value axis's ticks every
// quarter of the range and one beyond its top.
class FixedMetrics : public MapAxisMetrics {
public:
    std::pair<int, int> textExtent(const vorn::String& text) override { return {int(text.length()) * 8, 12}; }
    int charHeight() override { return 12; }
    // For a range of 10 to 20 this gives 10, 12.5, 15, 17.5, 20 and 22.5. The last one lies past
    // the top on purpose, so that a test can see it dropped.
    void valueTicks(unsigned pixelLength, double low, double high, std::vector<double>& out) override {
        lastLength = pixelLength;
        out.clear();
        for (int k = 0; k <= 5; ++k) out.push_back(low + k * (high - low) / 4);
    }
    // Stays 0 until valueTicks() is called, so it also tells whether the generator was asked at
    // all.
    unsigned lastLength = 0;
};

// Members are built in the order they are declared, whatever the constructor's list says: the user
// settings first, then the map settings, then the mesh and renderer that take those settings.
struct World {
    explicit World(int columns, int rows) : model(columns, rows), mesh(settings), renderer(settings) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) model.set(r, c, 10.0 + c + 2.0 * r);
        settings.resetView();
        settings.selection.resize(uint32_t(columns), uint32_t(rows));
        renderer.setMesh(&mesh);
        renderer.setAxisMetrics(&metrics);
        // Comes last, when the view, the selection's size and the values are in place. A 5 x 4 map
        // then holds 10 to 10 + 4 + 6 = 20, all of them positive.
        mesh.setModel(&model);
    }
    // The second argument is the bytes in a row, three to a pixel. The tests call this before
    // layout() or project(), so that both work from a finished frame's camera.
    void render() { renderer.render(MapFrame{pixels.data(), 800 * 3, 800, 600, 100}); }
    MapAxisLayout layout(int axis, int pass) {
        MapAxisLayout out;
        renderer.layoutAxis(axis, pass, out);
        return out;
    }
    std::array<float, 3> project(const MapPoint& p) const { return renderer.transform().apply(p.x, p.y, p.z); }

    bool ready = (graphs_test::testUserSettings(), true);
    MapGraphSettings settings;
    LabelledMap model;
    MapMeshAgg mesh;
    MapRendererAgg renderer;
    FixedMetrics metrics;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(800 * 600 * 3);
};

std::string text(const vorn::String& s) { return std::string(s.utf8_str()); }

TEST(MapAxisLayout, TheXAndYAxesRunAlongTheNearEdgesOfTheBottomFaceAndTheirTwinsAlongTheFarOnes) {
    World w(5, 4);
    w.render();
    const float bottom = -float(w.settings.rangeZ) / 2;
    for (int axis : {0, 1}) {
        const MapAxisLayout near = w.layout(axis, 0), far = w.layout(axis, 1);
        const int count = axis == 0 ? 5 : 4;
        ASSERT_EQ(int(near.ticks.size()), count) << axis;
        EXPECT_TRUE(far.ticks.empty()) << "the far twin is a bare line";
        EXPECT_LE(near.start[2], far.start[2]) << "pass 0 is the nearer edge";
        // The ticks sit on one edge of the mesh's baseline, which lies on
        // the bottom face of the box as every value is positive.
        const int last = axis == 0 ? 3 : 4;
        auto edge = [&](int k, int across) {
            return axis == 0 ? w.mesh.baselinePoint(k, across) : w.mesh.baselinePoint(across, k);
        };
        // Which edge is nearer depends on the view, so the test finds it by matching the first
        // tick with the projected corner. If neither edge matches, the loop below fails.
        const int line = w.project(edge(0, 0))[0] == near.ticks[0].x && w.project(edge(0, 0))[1] == near.ticks[0].y
                             ? 0
                             : last;
        for (int k = 0; k < count; ++k) {
            EXPECT_FLOAT_EQ(near.ticks[std::size_t(k)].x, w.project(edge(k, line))[0]) << axis << ":" << k;
            EXPECT_FLOAT_EQ(near.ticks[std::size_t(k)].y, w.project(edge(k, line))[1]) << axis << ":" << k;
            EXPECT_EQ(edge(k, line).z, bottom);
        }
        // Compares the two edges at their middle site, index 2 for both axes; a smaller projected
        // z is nearer.
        EXPECT_LE(w.project(edge(count / 2, line))[2], w.project(edge(count / 2, last - line))[2])
            << "the labelled edge is the nearer one";
        EXPECT_EQ(near.labelColour, w.settings.colour(axis == 0 ? kMapGraphTextX : kMapGraphTextY));
    }
    // Labels name the model's breakpoints; mesh rows run opposite to the
    // model's rows.
    const MapAxisLayout x = w.layout(0, 0), y = w.layout(1, 0);
    EXPECT_EQ(text(x.ticks[0].label), "c0");
    EXPECT_EQ(text(x.ticks[4].label), "c4");
    // Tick k of the y axis shows model row 3 - k.
    EXPECT_EQ(text(y.ticks[0].label), "r3");
    EXPECT_EQ(text(y.ticks[3].label), "r0");
    EXPECT_EQ(x.ticks[0].labelWidth, 16);
    EXPECT_EQ(x.ticks[0].labelHeight, 12);
}

TEST(MapAxisLayout, TheValueAxisStandsOverTheLastMeshRowAndTakesTheGeneratorsTicksUpToTheTop) {
    World w(5, 4);
    w.render();
    const MapAxisLayout z = w.layout(2, 0), twin = w.layout(2, 1);
    const auto [low, high] = w.mesh.valueRange();
    // Six ticks come from the generator. The fifth equals the top of the range and stays.
    ASSERT_EQ(z.ticks.size(), 5u) << "the tick beyond the top is left out";
    char lowText[32];
    std::snprintf(lowText, sizeof lowText, "%.1f", low);
    EXPECT_EQ(text(z.ticks.front().label), lowText) << "the model formats the values";
    EXPECT_EQ(z.labelDirection, (std::array<float, 2>{-1.0f, 0.0f})) << "labels to the left";
    EXPECT_GT(w.metrics.lastLength, 0u) << "the generator gets the axis's length on screen";
    // The nearer end column of mesh row R - 1 at raw 0, its twin the other.
    const auto first = w.project(w.mesh.rawZeroPoint(0, 3)), last = w.project(w.mesh.rawZeroPoint(4, 3));
    // Both ends of the row are compared by depth, as the view decides which one carries the axis;
    // the twin takes column 4 - column.
    const int column = first[2] <= last[2] ? 0 : 4;
    const auto bottomOfColumn = w.project(w.mesh.position(column, 3, low));
    const auto bottomOfTwin = w.project(w.mesh.position(4 - column, 3, low));
    EXPECT_FLOAT_EQ(z.start[0], bottomOfColumn[0]);
    EXPECT_FLOAT_EQ(twin.start[0], bottomOfTwin[0]);
    const auto top = w.project(w.mesh.position(column, 3, high));
    EXPECT_FLOAT_EQ(z.end[1], top[1]);
}

TEST(MapAxisLayout, ABooleanMapHasTwoValueTicksAtTheBottomAndTheTopOfItsRange) {
    World w(3, 3);
    // A mask of one bit makes the map boolean. It has to be set before the frame, because the
    // layout chooses its ticks from it. The cast is unchecked and relies on the fake's object
    // being a vorncom::Map.
    static_cast<vorncom::Map*>(w.model.object())->setMask(0x1);
    ASSERT_TRUE(w.model.object()->isBit());
    w.render();
    const MapAxisLayout z = w.layout(2, 0);
    const auto [low, high] = w.mesh.valueRange();
    ASSERT_EQ(z.ticks.size(), 2u);
    EXPECT_EQ(w.metrics.lastLength, 0u) << "the generator is not asked";
    EXPECT_FLOAT_EQ(z.ticks[0].y, z.start[1]);
    EXPECT_FLOAT_EQ(z.ticks[1].y, z.end[1]);
    char highText[32];
    std::snprintf(highText, sizeof highText, "%.1f", high);
    EXPECT_EQ(text(z.ticks[1].label), highText);
}

TEST(MapAxisLayout, NoTwoPlacedLabelsOfAFrameOverlapAndEachIsDrawnInItsAxissColour) {
    World w(12, 9);
    for (float angle : {0.0f, 0.7f, 1.9f, 3.1f}) {
        w.settings.resetView();
        // Element 12 is the x shift in this column-major matrix, so 1.9 moves the box by 1.9 units
        // and does not turn it.
        w.settings.modelMatrix[12] = angle;  // a pan moves the box about the window
        w.render();
        const auto& rects = w.renderer.occupied();
        // Without this check a frame with no labels would pass the loops below untested.
        ASSERT_FALSE(w.renderer.texts().empty()) << angle;
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b)
                EXPECT_FALSE(rects[a].meets(rects[b])) << angle << ": " << a << " and " << b;
        for (const MapTextItem& item : w.renderer.texts()) {
            const bool axisColour = item.colour == w.settings.colour(kMapGraphTextX) ||
                                    item.colour == w.settings.colour(kMapGraphTextY) ||
                                    item.colour == w.settings.colour(kMapGraphTextZ);
            EXPECT_TRUE(axisColour);
        }
    }
    // Without the option nothing is laid out.
    w.settings.renderOptions[kRenderShowAxes] = false;
    w.render();
    EXPECT_TRUE(w.renderer.texts().empty());
}

}  // namespace
