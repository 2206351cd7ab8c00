#pragma once
// How a lane turns a trace's pixel points into anti-aliased pixels: points
// become polylines in 1/256 pixel (NaN values break the line, values far
// outside the lane are held 100 pixels beyond its edges so steep segments
// keep their slope), stroked with AGG's outline renderer into an RGBA
// buffer, with sample markers from its scanline rasterizer. The lane's
// multi-axis column choice is here too. No window code: the lane copies
// the buffer to its device.

#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/TracePlot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace yev {

struct SubpixelVertex {
    int32_t x = 0;  // 1/256 pixel
    int32_t y = 0;
    bool move = false;  // starts a new polyline
    friend bool operator==(const SubpixelVertex&, const SubpixelVertex&) = default;
};
// Columns and values in pixels; y clamped to [lower, upper], then floor + 0.5.
std::vector<SubpixelVertex> polylineVertices(const std::vector<TracePoint>& points, double lower, double upper);
// The same into out, which it replaces; its storage is reused.
void polylineVerticesInto(const std::vector<TracePoint>& points, double lower, double upper,
                            std::vector<SubpixelVertex>& out);

// Alpha of the sample markers for a layer plotted from sampleCount samples
// in a lane width pixels wide, the line's alpha being lineAlpha: 2/3 of it
// up to width / 6 samples, fading to 0 at width / 4; -1 when markers are
// not drawn (no samples, an unknown count, or more than width / 4).
int32_t sampleMarkerAlpha(int64_t sampleCount, int32_t width, int32_t lineAlpha);

// The stroke under a flashing channel's curve, 2 pixels wider: the trace
// colour blended towards the flash colour by the pulse (two per phase) and
// as opaque as the pulse; nothing shows for a phase outside [0, 1).
struct FlashStroke {
    uint32_t colour = 0;
    uint8_t alpha = 0;
};
FlashStroke flashStroke(uint32_t colour, uint32_t flash, double phase, double opacity);

// Which pixel columns of one paint already carry a dashed line.
class ColumnMarks {
public:
    void reset(int32_t width) { m_marks.assign(std::size_t(std::max(width, 0)), false); }
    // True the first time a column inside the width is marked.
    bool mark(int32_t column) {
        if (column < 0 || std::size_t(column) >= m_marks.size() || m_marks[std::size_t(column)]) return false;
        m_marks[std::size_t(column)] = true;
        return true;
    }

private:
    std::vector<bool> m_marks;
};

// Axis column of each trace of a multi-axis lane, in trace order; -1 for a
// trace that draws neither axis nor grid lines. Automatic traces take the
// lowest columns no trace fixed.
std::vector<int32_t> axisColumns(const std::vector<const LogTraceInfoConfig*>& traces);

// One drawing call of a LaneStroker, kept so that a lane can tell whether
// its picture would come out as the one it holds and draw it again later.
struct StrokeOp {
    enum class Kind : uint8_t { Stroke, Lines, Runs, Markers, Fill, FillRect, Gradient, Box };
    Kind kind = Kind::Fill;
    uint32_t colour = 0;
    uint32_t colour2 = 0;
    uint8_t alpha = 0;
    uint8_t alpha2 = 0;
    int32_t ints[4] = {};
    double reals[5] = {};
    std::vector<TracePoint> points;
};
// Bit for bit, so that a gap's NaN matches itself.
bool sameOps(const std::vector<StrokeOp>& a, const std::vector<StrokeOp>& b);

// An RGBA buffer (bytes red, green, blue, alpha; rows top down) and the
// anti-aliasing objects that draw into it, made once and kept.
class LaneStroker {
public:
    LaneStroker();
    ~LaneStroker();
    LaneStroker(const LaneStroker&) = delete;
    LaneStroker& operator=(const LaneStroker&) = delete;

    // The target; not owned. stride in bytes.
    void attach(uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // The line join the stroke of a width uses: miter above 1 pixel.
    static bool miterJoins(double lineWidth) { return lineWidth > 1.0; }
    // colour packed red in the low byte; its alpha byte is ignored, alpha
    // is given. A trace 1 pixel wide with at least two points a column is
    // drawn as column runs, others as anti-aliased lines.
    void stroke(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha, double lineWidth);
    // Whether stroke draws the points as column runs.
    static bool drawsColumnRuns(const std::vector<TracePoint>& points, double lineWidth);
    // Anti-aliased polylines, whatever the density.
    void strokeLines(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha, double lineWidth);
    // One solid vertical run a column, from the lowest to the highest value
    // of its points and reaching the previous column's last value, so the
    // trace stays joined; what a dense trace costs is then its columns, not
    // its points. A jump over empty columns is an anti-aliased line.
    void strokeColumnRuns(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha);
    // Six-sided dots of radius 3 on single-sample points inside the lane.
    void sampleMarkers(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha);
    // Blends every pixel with the colour; columns [x0, x1) when given.
    void fill(uint32_t colour, uint8_t alpha, int32_t x0 = 0, int32_t x1 = -1);
    // Blends the rectangle [x0, x1) x [y0, y1), clipped to the buffer.
    void fillRect(uint32_t colour, uint8_t alpha, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Rows top down take the colour from topAlpha to bottomAlpha: row i of
    // n at gradient position i * 256 / n. Columns [x0, x1) and rows
    // [y0, y1) when given.
    void fillGradient(uint32_t colour, uint8_t topAlpha, uint8_t bottomAlpha, int32_t x0 = 0, int32_t x1 = -1,
                      int32_t y0 = 0, int32_t y1 = -1);
    // A box with rounded corners, filled and outlined 1 pixel wide, both
    // anti-aliased; coordinates in pixels of the buffer.
    void roundedBox(double x0, double y0, double x1, double y1, double radius, uint32_t fill, uint8_t fillAlpha,
                    uint32_t outline, uint8_t outlineAlpha);
    bool lastStrokeMitered() const { return m_lastMiter; }

    // From here on the drawing calls land in ops (cleared first) instead of
    // pixels, for a buffer of that size; the target is let go.
    void startRecording(std::vector<StrokeOp>& ops, int32_t width, int32_t height);
    // Back to drawing, with no target until the next attach.
    void stopRecording();
    // Draws recorded calls into the attached buffer. With swapRedBlue the
    // red and blue of every colour change places: the calls then draw into a
    // buffer of native 0xAARRGGBB words (bytes blue, green, red, alpha) what
    // they draw into an RGBA one, each channel being blended on its own.
    void replay(const std::vector<StrokeOp>& ops, bool swapRedBlue = false);
    // Rows [top, bottom) of a buffer height rows high outside which replaying
    // ops changes no pixel (top == bottom for none); generous around boxes,
    // the whole height for fills and strokes.
    static void rowsReached(const std::vector<StrokeOp>& ops, int32_t height, int32_t& top, int32_t& bottom);

private:
    struct Agg;
    std::unique_ptr<Agg> m_agg;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_lastMiter = false;
    std::vector<StrokeOp>* m_record = nullptr;
};

}  // namespace yev
