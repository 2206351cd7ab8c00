#pragma once
// The window-free half of the XY plot: samples (x, y, a value z, a time) are
// drawn as anti-aliased markers into a plain RGBA image, coloured from a
// table of 256 colours by z, or counted per pixel and coloured by density.
// Beside the image a time map keeps, per pixel, the time of the first sample
// drawn there, so that a click on the plot finds the sample's time.

#include "logdata/files/TimeValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace yev {

struct XYPlotSample {
    double x = 0.0, y = 0.0, z = 0.0;
    TimeValue time;
    bool rejected = false;
};

struct XYRenderSettings {
    static constexpr int32_t kCircle = 0;
    static constexpr int32_t kSquare = 2;

    int32_t width = 0, height = 0;
    int32_t markerShape = kSquare;
    int32_t markerOption = 1;
    double markerSize = 3.0;
    double xMinimum = 0.0, xMaximum = 1.0;
    double yMinimum = 0.0, yMaximum = 1.0;
    double zMinimum = 0.0, zMaximum = 1.0;
    // 32-bit RGBA, red in the low byte.
    std::array<uint32_t, 256> colours{};
    bool density = true;
};

struct XYImage {
    static constexpr int64_t kNoTime = -1;

    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // row by row from the top, red in the low byte
    std::vector<TimeValue> times;  // kNoTime where nothing was drawn

    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint32_t pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    TimeValue timeOf(int32_t x, int32_t y) const { return times[size_t(y) * size_t(width) + size_t(x)]; }
    // The time at the point clamped into the image, else that of the nearest
    // pixel with a time (the first of equal distances row by row); kNoTime
    // when no pixel has one.
    TimeValue timeAt(int32_t x, int32_t y) const;
};

struct XYRenderControl {
    // Asked after every sample (every batch of batched samples): a newer
    // request ends the pass at once.
    std::function<bool()> aborted;
    // Whether the viewer asked for the image while the pass runs.
    std::function<bool()> wantsImage;
    // Hands out the image so far, at most every `publishPeriodMs`.
    std::function<void(const XYImage&)> publish;
    std::function<void()> sampleDone;
    int64_t publishPeriodMs = 2000;
};

// The pixel of a value on an axis of `pixels` pixels: the nearest, so that a
// value on a pixel's centre lands on it. Rows run down, so y is flipped.
// Inline: the density pass takes them for every sample.
inline double xyPixelX(const XYRenderSettings& s, double x) {
    return double(s.width - 1) * (x - s.xMinimum) / (s.xMaximum - s.xMinimum);
}
inline double xyPixelY(const XYRenderSettings& s, double y) {
    return double(s.height - 1) * (1.0 - (y - s.yMinimum) / (s.yMaximum - s.yMinimum));
}
inline int32_t xyPixelIndex(double p) {
    // Far outside the image (or not a number) is simply outside.
    const double q = p + 0.5;
    if (!(q > -1e9 && q < 1e9)) return std::numeric_limits<int32_t>::min();
    return int32_t(q);
}
// The pixels of n samples, row by row from the top, as the density image
// counts them: -1 for a sample that is not a number or lies off the image.
void xyDensityPixels(const XYRenderSettings& s, const double* x, const double* y, size_t n, int64_t* out);
// The table entry for z on the Z range, clamped to 0..255.
int32_t xyColourIndex(const XYRenderSettings& s, double z);

// Draws every sample `next` hands out (false at the end) into `image`.
// Answers false when the pass was aborted; the image then holds what was
// drawn so far.
bool renderXYPlot(const XYRenderSettings& settings, const std::function<bool(XYPlotSample&)>& next,
                  const XYRenderControl& control, XYImage& image);

// The same over samples handed out in batches: fills up to `capacity`
// samples and answers how many, 0 at the end. Long passes read this way,
// since a call per sample costs more than drawing it.
using XYSampleBatches = std::function<size_t(XYPlotSample* out, size_t capacity)>;
constexpr size_t kXYBatchSize = 1024;
bool renderXYPlot(const XYRenderSettings& settings, const XYSampleBatches& next, const XYRenderControl& control,
                  XYImage& image);

// The same over samples handed out as columns, none of them rejected: up to
// `capacity` x, y, z values and times into the arrays (or the batch pointed
// at arrays of the caller's own that hold them), answering how many, 0 at
// the end. Passes that read their channels a block at a time into doubles
// feed this way; the density image is counted in one loop over the columns,
// without a sample record in between.
struct XYColumnBatch {
    double* x = nullptr;
    double* y = nullptr;
    double* z = nullptr;
    TimeValue* times = nullptr;
    size_t capacity = 0;
    // In density mode the caller may hand the samples' pixels as well, as
    // xyDensityPixels gives them for the pass's settings (a reading thread
    // works them out while the pass counts the batch before).
    const int64_t* pixels = nullptr;
    // Samples of a fixed clock may come without their times (times null):
    // sample i then stands at firstTime + i x period, as a sample reader
    // works out the times of such a clock (the pass needs few of them).
    TimeValue firstTime{};
    int64_t period = 0;
};
using XYColumnBatches = std::function<size_t(XYColumnBatch& out)>;
// With more than one counting thread a density image is counted by that
// many threads at once, each its own band of rows (and its share of the
// pixels, where the batch brings none); the image is the one a single
// thread counts. The threads live for the pass.
bool renderXYColumns(const XYRenderSettings& settings, const XYColumnBatches& next, const XYRenderControl& control,
                     XYImage& image, int countingThreads = 1);
// How many threads a long density pass counts on: a few, as the machine
// has cores to spare.
int xyCountingThreads();

}  // namespace yev
