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

// Alpha of the sample markers for a layer plotted from sampleCount samples
// in a lane width pixels wide, the line's alpha being lineAlpha: 2/3 of it
// up to width / 6 samples, fading to 0 at width / 4; -1 when markers are
// not drawn (no samples, an unknown count, or more than width / 4).
int32_t sampleMarkerAlpha(int64_t sampleCount, int32_t width, int32_t lineAlpha);

// Axis column of each trace of a multi-axis lane, in trace order; -1 for a
// trace that draws neither axis nor grid lines. Automatic traces take the
// lowest columns no trace fixed.
std::vector<int32_t> axisColumns(const std::vector<const LogTraceInfoConfig*>& traces);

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
    // is given.
    void stroke(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha, double lineWidth);
    // Six-sided dots of radius 3 on single-sample points inside the lane.
    void sampleMarkers(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha);
    // Blends every pixel with the colour; columns [x0, x1) when given.
    void fill(uint32_t colour, uint8_t alpha, int32_t x0 = 0, int32_t x1 = -1);
    bool lastStrokeMitered() const { return m_lastMiter; }

private:
    struct Agg;
    std::unique_ptr<Agg> m_agg;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_lastMiter = false;
};

}  // namespace yev
