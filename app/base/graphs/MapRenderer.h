#pragma once
// Draws one frame of the 3D map graph into a plain 24-bit RGB buffer: the
// mesh projected through a fixed perspective camera, broken into faces,
// edges and the ECU marker, ordered back to front (a painter's algorithm;
// there is no depth buffer) and filled with Anti-Grain Geometry. After the
// surface come the range marks of a rectangle selection and the preview of
// a percent change. Texts are drawn by the window over the same buffer.
//
// Every frame is built from the settings, the mesh and the model into a
// list of drawing steps (triangles, lines, bars) in painting order (a large
// map's in runs of that order on several threads, joined in order); the
// steps are then rasterised in horizontal bands, each band on a thread of
// its own with its own AGG state and clipped to its rows, so that every
// pixel sees the same steps in the same order as one pass over the whole
// window would give it. The renderer keeps the picture it drew: where the
// window's size and camera stay, only the rectangle that the steps which
// differ from the last frame's cover is drawn again (the ECU marker, a
// trail, an edited cell). The working arrays keep their storage from frame
// to frame, so a frame of the same size allocates nothing. Indices are
// 32-bit, so maps of any size draw. Called on the GUI thread only; the
// workers touch nothing but their run of steps or their band, and there
// are no more of them than the cores the process may run on.

#include "app/base/graphs/MapAxes.h"
#include "app/base/graphs/MapMesh.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MapGraphSettings;

// What the axes need of the window that shows the graph: text sizes in its
// font and the ticks of the value axis (the chart tick generator's).
class MapAxisMetrics {
public:
    virtual ~MapAxisMetrics() = default;
    // Width and height of the text in the window's font.
    virtual std::pair<int, int> textExtent(const vorn::String& text) = 0;
    virtual int charHeight() = 0;
    // The tick values, in order, of a value axis pixelLength pixels long
    // over low .. high.
    virtual void valueTicks(unsigned pixelLength, double low, double high, std::vector<double>& out) = 0;
};

// One axis as one pass draws it; built and dropped within a frame.
struct MapAxisLayout {
    std::array<float, 3> start{0, 0, 0};  // window x, y and depth
    std::array<float, 3> end{0, 0, 0};
    std::vector<MapTick> ticks;
    vorn::ColourRgba labelColour{};
    std::array<float, 2> labelDirection{0, 1};
};

enum MapPrimitiveKind : uint8_t { kPrimitiveFace = 0, kPrimitiveEdge = 1, kPrimitiveMarker = 2 };

struct MapPrimitive {
    uint8_t kind = kPrimitiveFace;
    // A face: its corners in order around the quad. An edge: its ends in a
    // and b, its faces in c and d (-1 for none). Unused by the marker.
    int32_t a = -1, b = -1, c = -1, d = -1;
    double depth = 0.0;  // larger is farther
};

// A 4 x 4 matrix, row-major; points are column vectors (x, y, z, 1).
struct MapMatrix {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float operator()(int row, int column) const { return m[std::size_t(row * 4 + column)]; }
    MapMatrix operator*(const MapMatrix& other) const;
    // The point transformed and divided by w: window x, y and depth.
    std::array<float, 3> apply(float x, float y, float z) const;
};

// The buffer a frame is drawn into: 3 bytes per pixel, red first.
struct MapFrame {
    uint8_t* pixels = nullptr;
    int stride = 0;  // bytes per row
    int width = 0;
    int height = 0;
    int dpiPercent = 100;  // 100 at 96 DPI
};

// One drawing step of a frame, in window pixels, with the pixel box
// (inclusive) that it can touch.
struct MapDrawStep {
    enum Kind : uint8_t { kFlat = 0, kShaded, kLine, kWedge, kOutline, kBar };
    uint8_t kind = kFlat;
    uint8_t trailTable = 0;  // kShaded: shades through the trail table
    vorn::ColourRgba colour{};
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
    float sa = 0, sb = 0, sc = 0;
    double width = 0;
    bool operator==(const MapDrawStep& o) const {
        return kind == o.kind && trailTable == o.trailTable && colour == o.colour && ax == o.ax && ay == o.ay &&
               bx == o.bx && by == o.by && cx == o.cx && cy == o.cy && sa == o.sa && sb == o.sb && sc == o.sc &&
               width == o.width && left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A rectangle of pixels, both ends inclusive; empty when right < left.
struct MapPixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    void add(const MapPixelBox& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        left = std::min(left, o.left);
        top = std::min(top, o.top);
        right = std::max(right, o.right);
        bottom = std::max(bottom, o.bottom);
    }
};

struct MapPreviewPoint {
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    bool visible = false;
};

class MapRendererAgg {
public:
    explicit MapRendererAgg(MapGraphSettings& settings);
    virtual ~MapRendererAgg();
    MapRendererAgg(const MapRendererAgg&) = delete;
    MapRendererAgg& operator=(const MapRendererAgg&) = delete;

    void setMesh(MapMeshAgg* mesh) { m_mesh = mesh; }
    // Without metrics no axes are drawn and no labels are laid out.
    void setAxisMetrics(MapAxisMetrics* metrics) { m_axisMetrics = metrics; }

    void render(const MapFrame& frame);
    // The parts of render that need no pixels: the frame's flags and
    // tables, the transform, the primitives with their keys, and the
    // painting order.
    void buildScene(int width, int height);
    // Sorts the primitives into the painting order (always; a frame sorts
    // only when the keys changed).
    void sortScene();

    const MapMatrix& transform() const { return m_transform; }
    // The part of the window the graph is placed in, leaving the rest to
    // the window's own texts; the box as the default camera shows it is
    // fitted into it. Empty: the whole window, as the camera shows it.
    void setLayoutArea(const MapRect& area) { m_layoutArea = area; }
    const MapRect& layoutArea() const { return m_layoutArea; }
    // Rectangles that the axis labels keep clear of (the window's own
    // texts, the outside of the window).
    void setReservedAreas(std::vector<MapRect> areas) { m_reserved = std::move(areas); }
    // The transform of the perspective camera for a window of that size
    // and the settings' camera.
    MapMatrix frameTransform(int width, int height) const;

    // The mesh site nearest to a window point, among the vertices that the
    // last frame's transform puts inside the window: the smallest depth^2 +
    // distance^2 wins, the first on a tie. Mesh column and row.
    struct Hit {
        bool found = false;
        int column = -1;
        int row = -1;
        double distance2 = 0.0;
    };
    Hit hitTest(double x, double y) const;

    // The axes of the frame, before the surface: each axis labelled on the
    // near side of the box (pass 0) and as a bare line on the far side
    // (pass 1), in the order X, Y, Z; labels placed earlier keep later
    // ones away. Their texts are left in texts() for the window.
    void drawAxes();
    // Axis 0, 1 or 2 as pass 0 or 1 lays it out over the last frame's
    // transform; needs the metrics for the labels' sizes.
    void layoutAxis(int axis, int pass, MapAxisLayout& out);
    // The labels of the last frame's axes, and the rectangles they took.
    const std::vector<MapTextItem>& texts() const { return m_texts; }
    const std::vector<MapRect>& occupied() const { return m_occupied; }

    const std::vector<MapPrimitive>& primitives() const { return m_primitives; }
    const std::vector<uint32_t>& drawOrder() const { return m_drawOrder; }
    const std::vector<std::array<float, 3>>& projected() const { return m_projected; }
    bool ecuShown() const { return m_ecuShown; }
    const std::array<float, 3>& ecuWindowPoint() const { return m_ecuWindow; }

    // Red, yellow within a quarter site of a site on both axes, green
    // within an eighth.
    static vorn::ColourRgba ecuColour(double xFraction, double yFraction);
    // Opaque black on light colours, opaque white on dark ones.
    static vorn::ColourRgba contrastColour(const vorn::ColourRgba& colour);
    // The wedge's half width and height at a DPI percentage.
    static std::pair<int, int> ecuWedgeSize(int dpiPercent);

    // Exposed for the benchmark: fills the triangles of every face flat,
    // without scene or sort, after a clear to the background, on the
    // calling thread alone with an anti-aliased and a covering pass each.
    void fillFacesOnly(const MapFrame& frame);

    // The steps of the last frame, and the box its last pass drew again
    // (the whole window unless the picture could be kept).
    const std::vector<MapDrawStep>& steps() const { return m_steps; }
    const MapPixelBox& redrawn() const { return m_redrawn; }

    // The most threads a frame uses (8 unless set, never more than the
    // cores the process may run on); the picture is the same with any.
    void setThreadLimit(int threads);

private:
    struct Agg;
    class BandWorkers;
    struct Corner {
        double x, y;
        float shade;
    };

    using Steps = std::vector<MapDrawStep>;

    void prepareFrame(int width, int height);
    void startWorkers();
    void drawPrimitives();
    void drawRun(int run);
    void joinRun(int run);
    void drawPrimitive(const MapPrimitive& p, Steps& out) const;
    void buildPrimitives();
    void drawAxis(int axis, int pass);
    void drawFace(const MapPrimitive& p, Steps& out) const;
    void drawEdge(const MapPrimitive& p, Steps& out) const;
    void drawMarker(uint8_t alpha, Steps& out) const;
    void drawRangeMarks();
    void drawPreview();
    void orderScene();
    void drawBand(int band);
    void playSteps(Agg& g, const MapPixelBox& clip) const;
    MapPixelBox changedBox() const;
    bool triangleVisible(const Corner& a, const Corner& b, const Corner& c) const;
    bool segmentVisible(double ax, double ay, double bx, double by) const;
    void flatTriangle(const Corner& a, const Corner& b, const Corner& c, const vorn::ColourRgba& colour,
                      Steps& out) const;
    void gradientTriangle(const Corner& a, const Corner& b, const Corner& c, Steps& out) const;
    static void line(double ax, double ay, double bx, double by, double width, const vorn::ColourRgba& colour,
                     Steps& out);
    bool siteSelected(int column, int row) const;
    float siteWeight(int column, int row) const;

    MapGraphSettings& m_settings;
    MapMeshAgg* m_mesh = nullptr;
    std::unique_ptr<Agg> m_agg;
    // One AGG state a band; band 0 is drawn on the calling thread.
    std::vector<std::unique_ptr<Agg>> m_bandAgg;
    std::unique_ptr<BandWorkers> m_workers;
    std::vector<MapDrawStep> m_steps;
    std::vector<MapDrawStep> m_lastSteps;
    // The steps of each run of the painting order a thread made, and the
    // number of runs of this frame.
    std::vector<Steps> m_runSteps;
    int m_runs = 0;
    // Where each run goes in the joined list, and the list they are joined
    // into (the frame before last's, reused at its length).
    std::vector<std::size_t> m_runOffsets;
    Steps m_joinedSteps;
    int m_threadLimit = 8;
    // The picture of the last frame, 3 bytes a pixel, rows packed.
    std::vector<uint8_t> m_picture;
    bool m_pictureKept = false;
    bool m_tablesChanged = true;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    MapMatrix m_pictureTransform;
    vorn::ColourRgba m_pictureBackground{};
    MapPixelBox m_redrawn;
    std::vector<MapPixelBox> m_bandBoxes;
    std::vector<int64_t> m_rowWork;
    MapAxisMetrics* m_axisMetrics = nullptr;
    MapAxisLayout m_axis;
    std::vector<MapTextItem> m_texts;
    std::vector<MapRect> m_occupied;
    std::vector<MapRect> m_reserved;
    MapRect m_layoutArea;
    std::vector<double> m_valueTicks;

    int m_width = 0;
    int m_height = 0;
    int m_dpiPercent = 100;
    MapMatrix m_transform;
    MapPoint m_ecuPoint;
    std::array<float, 3> m_ecuWindow{0, 0, 0};
    bool m_ecuShown = false;
    bool m_axesShown = false;
    bool m_colourShown = false;
    bool m_flatFill = false;
    bool m_gradientFill = false;
    bool m_stateColours = false;
    bool m_trailsShown = false;
    bool m_trailsOnFill = false;
    bool m_trailsOnWire = false;
    vorn::ColourRgba m_fillColour{};
    vorn::ColourRgba m_wireColour{};

    std::vector<std::array<float, 3>> m_projected;
    std::vector<std::array<float, 3>> m_projectedBase;
    // The vertices and the transform the projections were made from.
    std::vector<MapPoint> m_projectedFrom;
    MapMatrix m_projectedTransform;
    std::vector<double> m_sortedKeys;
    struct SortItem {
        double depth;
        uint32_t index;
    };
    std::vector<SortItem> m_sortItems;
    std::vector<uint32_t> m_drawOrder;
    std::vector<float> m_shade;
    std::vector<vorn::ColourRgba> m_stateColour;
    std::vector<MapPrimitive> m_primitives;
    std::vector<uint8_t> m_selected;
    std::vector<MapPreviewPoint> m_previewPoints;
    std::array<vorn::ColourRgba, 256> m_gradientTable{};
    std::array<vorn::ColourRgba, 256> m_trailTable{};
    // Each table's colours between its entries, 256 steps apart from each
    // entry to the next, and the tables they were made from.
    std::vector<vorn::ColourRgba> m_gradientFine;
    std::vector<vorn::ColourRgba> m_trailFine;
    std::array<vorn::ColourRgba, 256> m_fineGradientFrom{};
    std::array<vorn::ColourRgba, 256> m_fineTrailFrom{};
};
