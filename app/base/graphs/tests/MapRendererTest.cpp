/*
 * Replaces the program's global allocation functions with counting ones, and checks the map
 * renderer against a fake model by reading its scene data and by sampling the pixels it draws. A
 * test makes a World, adjusts its model and settings, and calls bind() to give the mesh its model.
 * It then calls buildScene(), with sortScene() where the draw order matters, or render() for a
 * whole frame into a Picture. Projected positions belong to the latest scene, so they are read
 * after that call. Mesh rows run opposite to model rows: in a 2 x 2 map, mesh vertex 0 is model
 * row 1, column 0.
 */
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/MapRenderer.h"
#include "app/base/graphs/tests/FakeMapModel.h"
#include "app/base/graphs/tests/TestSettings.h"
#include "framework/core/Gradient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

// Counts the allocations of the whole program while a test asks for it.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

namespace {
// Returns null on failure and leaves the reaction to the calling operator. A size of 0 becomes 1,
// because malloc(0) may return null, which the throwing forms would take for exhausted memory.
void* counted(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
// Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 100 bytes at
// alignment 64 become (100 + 63) / 64 * 64 = 128.
void* countedAligned(std::size_t size, std::align_val_t align) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = std::size_t(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
}  // namespace

// Every form, so that each allocation and its release go through the same
// pair of functions.
void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms pass the null on to the caller instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = countedAligned(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = countedAligned(size, align)) return p;
    throw std::bad_alloc();
}
// free() takes memory from both malloc and aligned_alloc and ignores null, so every delete form
// can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using graphs_test::FakeMapModel;
using vorn::ColourRgba;

// Alpha is 255 throughout because Picture::at() reports that for each pixel, which lets whole
// colours be compared.
constexpr ColourRgba kBackground{20, 30, 40, 255};
constexpr ColourRgba kFill{10, 200, 30, 255};
constexpr ColourRgba kWire{0, 0, 0, 255};

// A tightly packed image of three bytes per pixel. It starts out black, unlike kBackground, so a
// background pixel read back proves that the renderer painted it.
struct Picture {
    Picture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 3, 0) {}
    // The frame points into this object's vector, so the Picture must outlive the render call that
    // uses it.
    MapFrame frame(int dpi = 100) { return MapFrame{pixels.data(), width * 3, width, height, dpi}; }
    // Does no bounds check, so callers must stay within the picture. In a picture 400 wide, pixel
    // (2, 2) starts at byte (2 * 400 + 2) * 3 = 2406.
    ColourRgba at(int x, int y) const {
        const uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return ColourRgba{p[0], p[1], p[2], 255};
    }
    int width, height;
    std::vector<uint8_t> pixels;
};

// Members are initialised in the order of their declaration: settings must come before the mesh
// and the renderer, whose constructors take it. The tests go on changing settings afterwards and
// expect the renderer to follow.
struct World {
    World(int columns, int rows) : model(columns, rows), mesh(settings), renderer(settings) {
        settings.colours[kMapGraphBackground].setColour(kBackground);
        settings.colours[kMapGraphFill].setColour(kFill);
        settings.colours[kMapGraphWireframe].setColour(kWire);
        settings.colours[kMapGraphAxisLine].setColour(kWire);
        // Looking straight down on the map's plane.
        settings.translation = {0.0f, 0.0f, -55.0f};
        // Columns come first here, whereas ModelIndex takes the row first.
        settings.selection.resize(uint32_t(columns), uint32_t(rows));
        renderer.setMesh(&mesh);
    }
    // Separate from the constructor, so a test can fill the model and choose scale and colour
    // modes before the mesh gets its model.
    void bind() { mesh.setModel(&model); }
    // The comma expression calls testUserSettings() for its effect and yields true. As the first
    // member, it runs before settings is constructed.
    bool ready = (graphs_test::testUserSettings(), true);
    MapGraphSettings settings;
    FakeMapModel model;
    MapMeshAgg mesh;
    MapRendererAgg renderer;
};

// A rotation about an arbitrary axis, by columns into the 4 x 4 matrix.
void setRotation(MapGraphSettings& s, double ax, double ay, double az, double angle) {
    // The axis need not have unit length, but it must not be zero, since the division below would
    // then fill the matrix with NaN. The angle is in radians.
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= n, ay /= n, az /= n;
    const double c = std::cos(angle), si = std::sin(angle), t = 1 - c;
    const double r[3][3] = {{t * ax * ax + c, t * ax * ay - si * az, t * ax * az + si * ay},
                            {t * ax * ay + si * az, t * ay * ay + c, t * ay * az - si * ax},
                            {t * ax * az - si * ay, t * ay * az + si * ax, t * az * az + c}};
    // The loop writes just the upper 3 x 3 part, so this resets the rest, including whatever an
    // earlier call left.
    s.modelMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Stored column by column: row 0, column 2 goes to index 2 * 4 + 0 = 8.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) s.modelMatrix[std::size_t(column * 4 + row)] = float(r[row][column]);
}

struct Counts {
    int faces = 0, edges = 0, markers = 0;
};
Counts countKinds(const std::vector<MapPrimitive>& primitives) {
    Counts c;
    // The conditional yields a reference to one of the counters, which the ++ then raises.
    // Whatever is neither face nor edge counts as a marker.
    for (const MapPrimitive& p : primitives) (p.kind == kPrimitiveFace ? c.faces : p.kind == kPrimitiveEdge ? c.edges : c.markers)++;
    return c;
}

TEST(MapRenderer, PrimitiveListsAndAdjacency) {
    {
        World w(2, 2);
        w.bind();
        w.renderer.buildScene(400, 300);
        const auto& p = w.renderer.primitives();
        const Counts c = countKinds(p);
        EXPECT_EQ(c.faces, 1);
        EXPECT_EQ(c.edges, 4);
        for (const MapPrimitive& e : p)
            if (e.kind == kPrimitiveEdge) {
                EXPECT_EQ(e.c, 0) << "every edge of a 2 x 2 map has the one face";
                EXPECT_EQ(e.d, -1);
            }
        // The corners go round the outline, 0, 1, 3, 2, and not in index order. For a face c and d
        // are vertices, but for an edge they are indices of the adjacent faces in the same list.
        EXPECT_EQ(p[0].a, 0);
        EXPECT_EQ(p[0].b, 1);
        EXPECT_EQ(p[0].c, 3);
        EXPECT_EQ(p[0].d, 2);
    }
    {
        // A single row encloses no area, so its edges have no face and c itself is -1.
        World w(5, 1);
        w.bind();
        w.renderer.buildScene(400, 300);
        const Counts c = countKinds(w.renderer.primitives());
        EXPECT_EQ(c.faces, 0);
        EXPECT_EQ(c.edges, 4);
        for (const MapPrimitive& e : w.renderer.primitives()) EXPECT_EQ(e.c, -1);
    }
    {
        World w(4, 3);  // 4 columns, 3 rows
        w.bind();
        w.renderer.buildScene(400, 300);
        const auto& p = w.renderer.primitives();
        const Counts c = countKinds(p);
        EXPECT_EQ(c.faces, 6);
        EXPECT_EQ(c.edges, 3 * 3 + 4 * 2);
        // Faces first, row edges next (rows 0..2 of three each), then column
        // edges (columns 0..3 of two each).
        struct Edge {
            std::size_t index;
            int a, b, c, d;
        };
        // Vertices are numbered row * 4 + column and faces row * 3 + column. The edge in row 1,
        // column 1 thus joins vertices 5 and 6, between faces 1 * 3 + 1 = 4 and 0 * 3 + 1 = 1. An
        // inner edge names the face of the higher row or column first; a border edge puts its
        // single face in c and -1 in d.
        const std::vector<Edge> edges = {
            {6 + 0, 0, 1, 0, -1},            // row 0: the face above only
            {6 + 3 + 1, 5, 6, 4, 1},         // row 1, column 1: faces (1, 1) and (0, 1)
            {6 + 6 + 2, 10, 11, 5, -1},      // last row: face (1, 2)
            {15 + 0, 0, 4, 0, -1},           // column 0
            {15 + 2 + 1, 5, 9, 4, 3},        // column 1, row 1: faces (1, 1) and (1, 0)
            {15 + 6 + 1, 7, 11, 5, -1},      // last column: face (1, 2)
        };
        for (const Edge& e : edges) {
            const MapPrimitive& q = p[e.index];
            EXPECT_EQ(q.kind, kPrimitiveEdge) << e.index;
            EXPECT_EQ(std::vector<int>({q.a, q.b, q.c, q.d}), std::vector<int>({e.a, e.b, e.c, e.d})) << e.index;
        }
    }
}

TEST(MapRenderer, DrawOrderIsBackToFrontAndEdgesFollowTheirFaces) {
    World w(6, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) w.model.set(r, c, std::sin(r * 0.7) * std::cos(c * 0.9) * 10.0);
    w.bind();
    // The fixed seed repeats the same views on every run, so a failing trial number can be looked
    // into again.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 50; ++trial) {
        setRotation(w.settings, unit(random), unit(random), unit(random), unit(random) * M_PI);
        w.renderer.buildScene(640, 480);
        w.renderer.sortScene();
        const auto& p = w.renderer.primitives();
        const auto& order = w.renderer.drawOrder();
        ASSERT_EQ(order.size(), p.size());
        // Inverts the draw order: order[i] is the primitive drawn at step i, and position[k] is
        // the step at which primitive k is drawn.
        std::vector<std::size_t> position(p.size());
        for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
        // Equal depths may stand in either order here; the checks below are stricter for an edge
        // and its faces.
        for (std::size_t i = 1; i < order.size(); ++i) EXPECT_GE(p[order[i - 1]].depth, p[order[i]].depth);
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i].kind != kPrimitiveEdge) continue;
            // An edge drawn before its face would be painted over. In a 6 x 5 map every edge has
            // at least one face, so c is a valid index; d is -1 on the border and needs the test.
            EXPECT_GT(position[i], position[std::size_t(p[i].c)]) << "trial " << trial;
            if (p[i].d >= 0) {
                EXPECT_GT(position[i], position[std::size_t(p[i].d)]) << "trial " << trial;
            }
        }
    }
}

TEST(MapRenderer, ProjectsThroughThePerspectiveCamera) {
    World w(2, 2);
    w.settings.resetView();
    w.bind();
    const int W = 800, H = 600;
    w.renderer.buildScene(W, H);
    // The model's origin lands at the camera's translation (3, 2, -55).
    const double top = std::tan(15.0 * M_PI / 180.0), right = top * W / H;
    const double ex = 3.0, ey = 2.0, ez = -55.0;
    const double nx = ex / right / -ez, ny = ey / top / -ez;
    // The depth of a perspective projection with its near plane at 1 and far plane at 500: 501 /
    // 499 is (f + n) / (f - n) and 1000 / 499 is 2fn / (f - n). At distance 55 it comes to about
    // 0.9676.
    const double nz = ((-(501.0 / 499.0)) * ez - 2.0 * 500.0 / 499.0) / -ez;
    const auto q = w.renderer.transform().apply(0, 0, 0);
    EXPECT_NEAR(q[0], W / 2.0 * nx + W / 2.0, 1e-3);
    // The sign flips because y grows upwards for the camera and downwards in the window: ny is
    // about 0.1357, which gives 300 - 40.7 = 259.3.
    EXPECT_NEAR(q[1], -H / 2.0 * ny + H / 2.0, 1e-3);
    EXPECT_NEAR(q[2], nz, 1e-5);
    // Farther points have larger depths.
    w.settings.translation = {0, 0, -100};
    w.renderer.buildScene(W, H);
    EXPECT_GT(w.renderer.transform().apply(0, 0, 0)[2], q[2]);
}

TEST(MapRenderer, HitTestPicksTheNearestSiteInsideTheWindow) {
    World w(3, 3);
    w.settings.modeX = w.settings.modeY = kScaleEvenSpace;
    w.bind();
    w.renderer.buildScene(400, 300);
    const auto& vertices = w.mesh.vertices();
    // Uses the transform of the last scene, so buildScene() must have run. Vertices lie row by
    // row, three to a row.
    auto window = [&](int c, int r) { return w.renderer.transform().apply(vertices[std::size_t(r * 3 + c)].x, vertices[std::size_t(r * 3 + c)].y, vertices[std::size_t(r * 3 + c)].z); };
    for (auto [c, r] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{1, 2}}) {
        const auto q = window(c, r);
        // An offset of 3 and 4 pixels gives a squared distance of 9 + 16 = 25. The row in the hit
        // is the mesh row, as in the vertex index.
        const MapRendererAgg::Hit hit = w.renderer.hitTest(q[0] + 3, q[1] + 4);
        ASSERT_TRUE(hit.found);
        EXPECT_EQ(hit.column, c);
        EXPECT_EQ(hit.row, r);
        EXPECT_NEAR(hit.distance2, 25.0, 1e-2);
    }
    // Sites outside the window take no part.
    w.settings.translation = {100.0f, 0.0f, -55.0f};
    w.renderer.buildScene(400, 300);
    EXPECT_FALSE(w.renderer.hitTest(200, 150).found);
}

TEST(MapRenderer, PixelsOfASolidFaceTheMarkerAndTheRangeMarks) {
    World w(2, 2);
    w.settings.colourMode = kColourGraphSolid;
    w.bind();
    Picture picture(400, 300);
    w.renderer.render(picture.frame());
    // A corner pixel, clear of the face, shows the cleared background.
    EXPECT_EQ(picture.at(2, 2), kBackground);
    EXPECT_EQ(picture.at(200, 150), kFill) << "the face's centre";
    w.renderer.render(MapFrame{picture.pixels.data(), 0, 0, 0, 100});
    EXPECT_EQ(picture.at(200, 150), kFill) << "a frame without pixels draws nothing";

    // The ECU wedge hangs above its point, in the colour of its nearness.
    w.settings.ecuConnected = true;
    struct Case {
        double fx, fy;
        ColourRgba colour;
    };
    // The sign of a fraction does not matter, and one large fraction is enough for red. The limits
    // belong to the nearer colour: 0.125 is still green and 0.25 still yellow.
    for (const Case& c : {Case{0.2, 0.3, {204, 0, 0, 255}}, Case{0.2, 0.2, {204, 204, 0, 255}},
                          Case{0.1, 0.1, {0, 204, 0, 255}}, Case{-0.25, 0.25, {204, 204, 0, 255}},
                          Case{0.125, -0.125, {0, 204, 0, 255}}}) {
        w.settings.ecuXFraction = c.fx;
        w.settings.ecuYFraction = c.fy;
        w.renderer.render(picture.frame());
        ASSERT_TRUE(w.renderer.ecuShown());
        const auto tip = w.renderer.ecuWindowPoint();
        // Twenty pixels above the tip is inside the wedge, whose size at 100 dpi is 10 by 30.
        EXPECT_EQ(picture.at(int(tip[0]), int(tip[1]) - 20), c.colour) << c.fx << ", " << c.fy;
    }
    EXPECT_EQ(MapRendererAgg::ecuWedgeSize(100), (std::pair<int, int>{10, 30}));
    EXPECT_EQ(MapRendererAgg::ecuWedgeSize(150), (std::pair<int, int>{15, 45}));
    // The option hides the wedge even though the ECU is still connected.
    w.settings.renderOptions[kRenderShowEcuPosition] = false;
    w.renderer.render(picture.frame());
    EXPECT_FALSE(w.renderer.ecuShown());

    // Range marks: a white square on every site between anchor and current site.
    w.settings.selection.setRange(vorn::ModelIndex(0, 0), vorn::ModelIndex(0, 1));
    w.renderer.render(picture.frame());
    const ColourRgba white{255, 255, 255, 255};
    for (int mesh = 0; mesh < 2; ++mesh) {
        const auto& q = w.renderer.projected()[std::size_t(2 + mesh)];  // mesh row 1 is model row 0
        // The two samples bracket the size of the mark: 3 pixels from the site is inside it, 4
        // pixels in both directions is outside.
        EXPECT_EQ(picture.at(int(q[0]) - 3, int(q[1]) + 2), white);
        EXPECT_NE(picture.at(int(q[0]) + 4, int(q[1]) + 4), white);
    }
}

TEST(MapRenderer, SelectedHalvesAreThickAndTrailsColourTheirHalfOfTheWire) {
    constexpr ColourRgba kBlue{0, 0, 255, 255};
    World w(2, 2);
    w.model.setAll(1.0);  // flat
    w.settings.colourMode = kColourGraphSolid;
    w.settings.colours[kMapGraphWireframe].setColour(kBlue);
    w.bind();
    Picture picture(400, 300);
    // Mesh vertex 0 shows model site (row 1, column 0); edge 0 runs from
    // vertex 0 to vertex 1 along mesh row 0.
    w.settings.selection.add(vorn::ModelIndex(1, 0));
    w.renderer.render(picture.frame());
    // Primitive 0 is the single face, so the first edge has index 1.
    ASSERT_EQ(w.renderer.primitives()[1].a, 0);
    const auto a = w.renderer.projected()[0], b = w.renderer.projected()[1];
    ASSERT_NEAR(a[1], b[1], 1e-3) << "the edge runs across the window";
    const double y0 = a[1];
    // Of the two pixel rows beside the line's middle row, the one that a
    // one-pixel line covers least; a three-pixel line covers it fully.
    const int above = int(std::ceil(y0 - 1.5)), below = int(std::floor(y0 + 0.5));
    const int side = (above - y0 + 1.5) <= (y0 + 0.5 - below) ? above : below;
    // One sample on each side of the edge's middle, where its look changes from that of one end to
    // that of the other.
    const int quarter = int(a[0] + (b[0] - a[0]) * 0.25), threeQuarters = int(a[0] + (b[0] - a[0]) * 0.75);
    EXPECT_EQ(picture.at(quarter, side), kBlue) << "the selected end's half is thick";
    EXPECT_NE(picture.at(threeQuarters, side), kBlue) << "the other half is thin";

    // Trails on the wire: the end that the ECU passed is red up to the middle.
    w.settings.selection.clearAll();
    w.settings.trailMode = kTrailYes;
    // Takes the column first. Column 0, row 1 is again the site of vertex 0, the end next to the
    // quarter sample.
    w.settings.trailValue = [](int column, int row) { return column == 0 && row == 1 ? 1.0 : 0.0; };
    // The trail settings changed after bind(), so the mesh has to be built again to take them in.
    w.mesh.rebuild();
    w.renderer.render(picture.frame());
    const ColourRgba nearTrail = picture.at(quarter, int(y0)), farTrail = picture.at(threeQuarters, int(y0));
    // Compares channels instead of exact colours, since the thin line may cover its pixel row in
    // part and blend with what lies beneath.
    EXPECT_GT(nearTrail.red, nearTrail.blue);
    EXPECT_GT(farTrail.blue, farTrail.red);
}

TEST(MapRenderer, GradientFacesShadeThroughTheTable) {
    World w(2, 2);
    w.model.set(0, 0, 0.0);
    w.model.set(0, 1, 0.0);
    w.model.set(1, 0, 1.0);
    w.model.set(1, 1, 1.0);
    w.settings.gradient.setGradient(
        vorn::Gradient(vorn::SmartColour(ColourRgba{0, 0, 0, 255}), vorn::SmartColour(ColourRgba{0, 0, 250, 255})));
    w.settings.rangeZ = 1e-3;  // flat, so that the face's middle is the window's
    w.bind();
    Picture picture(400, 300);
    w.renderer.render(picture.frame());
    // Shades 0.01 and 0.99 at the edges, their mean in the middle.
    const ColourRgba centre = picture.at(200, 150);
    EXPECT_EQ(centre.red, 0);
    // Halfway between 0.01 * 250 = 2.5 and 0.99 * 250 = 247.5 lies 125; the tolerance leaves room
    // for rounding and table steps.
    EXPECT_NEAR(centre.blue, 125, 4);
    // Mesh row 1 (model row 0, the low values) is drawn higher on the screen.
    EXPECT_LT(picture.at(200, 80).blue, picture.at(200, 220).blue);
}

TEST(MapRenderer, TrianglesLargerThanTheWindowAreDropped) {
    World w(2, 2);
    w.settings.colourMode = kColourGraphSolid;
    w.bind();
    Picture picture(400, 300);
    // Much nearer than World's distance of 55, at which the same solid face fills the window's
    // centre.
    w.settings.translation = {0, 0, -20};
    w.renderer.render(picture.frame());
    EXPECT_EQ(picture.at(200, 150), kBackground) << "the close-up face is culled, as its triangles exceed the window";
}

TEST(MapRenderer, ALargeMapDrawsWithThirtyTwoBitIndices) {
    const int n = 200;
    World w(n, n);
    w.settings.colourMode = kColourGraphSolid;
    w.settings.modeX = w.settings.modeY = kScaleFit;
    // Edges two pixels apart would hide the faces.
    w.settings.colours[kMapGraphWireframe].setColour(kFill);
    w.bind();
    Picture picture(400, 300);
    w.renderer.render(picture.frame());
    const auto& p = w.renderer.primitives();
    // That is 39601 faces and 79600 edges, 119201 primitives in all, more than a 16-bit index can
    // number.
    EXPECT_EQ(p.size(), std::size_t((n - 1) * (n - 1) + 2 * n * (n - 1)));
    const MapPrimitive& lastEdge = p.back();
    // The last primitive is the lowest step of the last column's edges, from vertex 198 * 200 +
    // 199 = 39799 to 39999. Its one face is the last, 198 * 199 + 198 = 39600.
    EXPECT_EQ(lastEdge.a, (n - 2) * n + n - 1);
    EXPECT_EQ(lastEdge.b, (n - 1) * n + n - 1);
    EXPECT_EQ(lastEdge.c, (n - 2) * (n - 1) + n - 2);
    EXPECT_EQ(picture.at(200, 150), kFill);
}

TEST(MapRenderer, APercentChangePreviewDrawsOverTheSurface) {
    World w(3, 3);
    w.model.setAll(10.0);
    // One differing corner gives the map a range of heights. It is vertex 6 of the mesh, away from
    // vertices 4 and 5 that are sampled below.
    w.model.set(0, 0, 0.0);
    w.settings.colourMode = kColourGraphSolid;
    w.bind();
    w.settings.selection.add(vorn::ModelIndex(1, 1));
    // The weights follow from the selection, so they are rebuilt after the site is added.
    w.settings.selection.rebuildWeights();
    w.settings.percentChangeActive = true;
    // With no change the preview has the surface's own heights, so its lines can be found from the
    // projected vertices.
    w.settings.percentChange = 0.0;
    Picture picture(400, 300);
    w.renderer.render(picture.frame());
    // The lines from the centre site run along the unchanged surface; the
    // wide pass is in the wire colour's contrast colour.
    const auto& centre = w.renderer.projected()[4];
    const auto& right = w.renderer.projected()[5];
    const int x = int((centre[0] + right[0]) / 2), y = int(centre[1]);
    EXPECT_EQ(MapRendererAgg::contrastColour(kWire), (ColourRgba{255, 255, 255, 255}));
    EXPECT_EQ(MapRendererAgg::contrastColour(ColourRgba{250, 250, 250, 255}), (ColourRgba{0, 0, 0, 255}));
    // One pixel off the middle misses the narrow line on top and meets the wide pass under it.
    EXPECT_EQ(picture.at(x, y + 1), (ColourRgba{255, 255, 255, 255}));
    EXPECT_EQ(picture.at(x, y - 10), kFill) << "away from the lines the face shows";
}

TEST(MapRenderer, FramesAfterTheFirstAllocateNothing) {
    World w(32, 32);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) w.model.set(r, c, r * c);
    w.settings.resetView();
    // Trails, the ECU position, a selection and the preview are all on, so that allocations in
    // their drawing code would be counted too.
    w.settings.colourMode = kColourGraphStateAndGradient;
    w.settings.ecuConnected = true;
    w.settings.trailMode = kTrailYes;
    w.settings.percentChangeActive = true;
    w.settings.percentChange = 0.25;
    w.settings.selection.add(vorn::ModelIndex(4, 4));
    w.settings.selection.rebuildWeights();
    w.bind();
    Picture picture(640, 480);
    // The first frame sizes the working storage (and shows that the count
    // sees the renderer's allocations); each further view may grow it once.
    g_allocations = 0;
    // The flag is set around the render calls alone, because the checks of the test framework may
    // allocate as well.
    g_counting = true;
    w.renderer.render(picture.frame());
    g_counting = false;
    EXPECT_GT(g_allocations.load(), 0);
    for (int i = 0; i < 3; ++i) {
        setRotation(w.settings, 1, 0.5 * i, 0.2, 0.5 + 0.1 * i);
        w.renderer.render(picture.frame());
    }
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 3; ++i) {
        // These must stay the same views as in the loop above. A new view could need more storage
        // than the earlier ones and allocate without any fault in reuse.
        setRotation(w.settings, 1, 0.5 * i, 0.2, 0.5 + 0.1 * i);
        w.renderer.render(picture.frame());
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
