/*
 * Turns trace points into pixels of a caller's RGBA buffer, or into a list of drawing calls that
 * can be compared and replayed. Every drawing call first asks whether a recording is on and, if
 * so, only appends its arguments; otherwise it clips and draws through AGG objects that share one
 * attached buffer. A dense thin trace goes down as one vertical run a column, while sparse or wide
 * ones become anti-aliased polylines. Attaching a target has to come before drawing, and leaving a
 * recording drops the target, so calls made then draw nothing until the next attach.
 */
#include "logdata/view/LaneStroke.h"

#include <agg_basics.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_rounded_rect.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>

namespace yev {

namespace {

// x * 256 for a value whose product is a whole number, as lround gives it
// without the library call: x is a column + 0.5 and y a whole pixel + 0.5.
inline int32_t subpixel(double v) { return int32_t(int64_t(v * 256.0)); }

}  // namespace

std::vector<SubpixelVertex> polylineVertices(const std::vector<TracePoint>& points, double lower, double upper) {
    std::vector<SubpixelVertex> out;
    polylineVerticesInto(points, lower, upper, out);
    return out;
}

// A NaN only raises the start flag, so several in a row make one break and the next real value
// opens a new polyline. A value alone between two NaNs yields a single starting vertex with no
// line to it. Column 3 with value 7.3 becomes 3.5 and 7.5, stored as 896 and 1920. Infinite values
// end up at the bounds, and lower must not exceed upper.
void polylineVerticesInto(const std::vector<TracePoint>& points, double lower, double upper,
                            std::vector<SubpixelVertex>& out) {
    out.clear();
    out.reserve(points.size());
    bool start = true;
    for (const TracePoint& p : points) {
        if (std::isnan(p.value)) {
            start = true;
            continue;
        }
        const double y = std::floor(std::clamp(p.value, lower, upper)) + 0.5;
        const double x = double(p.column()) + 0.5;
        out.push_back(SubpixelVertex{subpixel(x), subpixel(y), start});
        start = false;
    }
}

// With a width of 600 the limits are 100 and 150 samples. A line alpha of 255 gives 170 up to 100
// samples, and 125 samples give 25 * 170 / 50 = 85. Exactly 150 samples return 0, which is still
// not the -1 for no markers.
int32_t sampleMarkerAlpha(int64_t sampleCount, int32_t width, int32_t lineAlpha) {
    // Taken unsigned, so an unknown count (-1) never qualifies.
    const uint64_t s = uint64_t(sampleCount);
    const double quarter = width / 4.0;
    const double sixth = width / 6.0;
    // This also turns away every count for a width of zero or less, so the division below has a
    // positive divisor.
    if (s == 0 || double(s) > quarter) return -1;
    const int32_t full = lineAlpha * 2 / 3;
    if (double(s) <= sixth) return full;
    return int32_t((quarter - double(s)) * full / (quarter - sixth));
}

// The pulse is 0 at phase 0, 1 at 0.25, 0 again at 0.5 and 1 at 0.75. At its peak with an opacity
// of 0.5 the alpha is 127.
FlashStroke flashStroke(uint32_t colour, uint32_t flash, double phase, double opacity) {
    FlashStroke out;
    out.colour = colour;
    // Written as a negated range test so that a NaN phase is turned away too; the result then has
    // alpha 0.
    if (!(phase >= 0.0 && phase < 1.0)) return out;
    const double pulse = 0.5 - std::cos(phase * 4.0 * std::numbers::pi) * 0.5;
    // Blends one colour byte in place: from 200 to 100 at pulse 0.5 gives 150. The difference may
    // be negative, so the sum is made in doubles and only the result, back within 0 to 255,
    // becomes unsigned.
    const auto mix = [pulse](uint32_t a, uint32_t b, int shift) {
        const double from = double((a >> shift) & 0xFF);
        const double to = double((b >> shift) & 0xFF);
        return uint32_t(int32_t((to - from) * pulse + from)) << shift;
    };
    // The top byte is taken from the trace colour unchanged; the opacity of the stroke travels in
    // alpha alone.
    out.colour = mix(colour, flash, 0) | mix(colour, flash, 8) | mix(colour, flash, 16) | (colour & 0xFF000000u);
    out.alpha = uint8_t(std::clamp(int32_t(pulse * opacity * 255.0), 0, 255));
    return out;
}

// Works in two passes, because a fixed column may belong to a trace that comes after an automatic
// one. With columns 0 and 2 held by traces that draw an axis, the automatic traces get 1, 3, 4 and
// so on in trace order. Null entries are allowed and yield -1, so the result has one entry for
// each trace.
std::vector<int32_t> axisColumns(const std::vector<const LogTraceInfoConfig*>& traces) {
    std::vector<int32_t> fixed;
    for (const LogTraceInfoConfig* t : traces)
        if (t && t->drawAxis && t->axisColumn >= 0) fixed.push_back(t->axisColumn);
    // The binary search below needs sorted input; duplicates do no harm to it.
    std::sort(fixed.begin(), fixed.end());
    std::vector<int32_t> out;
    out.reserve(traces.size());
    int32_t candidate = 0;
    for (const LogTraceInfoConfig* t : traces) {
        if (!t || !(t->drawAxis || t->drawHLines)) {
            out.push_back(-1);
            continue;
        }
        if (t->axisColumn >= 0) {
            out.push_back(t->axisColumn);
            continue;
        }
        while (std::binary_search(fixed.begin(), fixed.end(), candidate)) ++candidate;
        // The candidate only moves up, so no two automatic traces share a column.
        out.push_back(candidate++);
    }
    return out;
}

namespace {

using PixelFormat = agg::pixfmt_rgba32;
using BaseRenderer = agg::renderer_base<PixelFormat>;
using OutlineRenderer = agg::renderer_outline_aa<BaseRenderer>;
using OutlineRasterizer = agg::rasterizer_outline_aa<OutlineRenderer>;

// Red is in the low byte of the packed colour. Its top byte is dropped in favour of the alpha
// argument.
agg::rgba8 aggColour(uint32_t packed, uint8_t alpha) {
    return agg::rgba8(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, alpha);
}

}  // namespace

// The drawing objects are chained: the pixel format refers to the buffer, the base renderer to the
// pixel format, the outline renderer to the base and the profile, and the rasterizer to the
// outline renderer. Each member must therefore be declared after those it refers to, and the
// object must stay at its address, which the owning pointer ensures.
struct LaneStroker::Agg {
    agg::rendering_buffer buffer;
    PixelFormat pixels{buffer};
    BaseRenderer base{pixels};
    // Identity gamma over the profile's 256 entries.
    agg::line_profile_aa profile{1.0, agg::gamma_none()};
    OutlineRenderer outline{base, profile};
    OutlineRasterizer rasterizer{outline};
    agg::rasterizer_scanline_aa<> scanlines;
    agg::scanline_u8 scanline;
    // Kept between strokes, so a paint allocates no vertices.
    std::vector<SubpixelVertex> vertices;

    // The opaque runs of one stroke of column runs: one row interval a
    // column ([low, high], empty while low > high), joined with every run
    // of that column that meets it. A run that does not meet it is written
    // at once: runs of one opaque colour give the same pixels in any order.
    std::vector<int32_t> runLow, runHigh;
    // The span of columns that hold an interval; last below first means that none does.
    int32_t runFirst = 0, runLast = -1;
    // The total length of the held intervals, from which writeRuns picks its way of writing. Runs
    // written at once are not counted.
    int64_t runPixels = 0;
    // Must run before the first addRun of a stroke, since it sizes the tables to the buffer's
    // width. An empty column has the largest integer as low and the smallest as high, so the min
    // and max in addRun take the first run as it is.
    void startRuns(int32_t width) {
        runLow.assign(std::size_t(width), std::numeric_limits<int32_t>::max());
        runHigh.assign(std::size_t(width), std::numeric_limits<int32_t>::min());
        runFirst = width;
        runLast = -1;
        runPixels = 0;
    }
    // Checks no bounds: the column and both rows, which are inclusive, have to be inside the
    // buffer already. The pixel is copied as four bytes, so the rows need no particular alignment.
    void writeRun(uint32_t word, int32_t column, int32_t y0, int32_t y1) {
        const int stride = buffer.stride();
        uint8_t* p = buffer.row_ptr(y0) + std::size_t(column) * 4;
        for (int32_t y = y0; y <= y1; ++y, p += stride) std::memcpy(p, &word, 4);
    }
    // If a column holds rows 10 to 14, a run of 15 to 20 touches it and the interval becomes 10 to
    // 20. A run of 16 to 20 would leave row 15 uncovered, so it is written directly instead of
    // being joined.
    void addRun(uint32_t word, int32_t column, int32_t y0, int32_t y1) {
        int32_t& low = runLow[std::size_t(column)];
        int32_t& high = runHigh[std::size_t(column)];
        if (low <= high && (y0 > high + 1 || y1 < low - 1)) {
            writeRun(word, column, y0, y1);
            return;
        }
        // The old length comes off before the merged one is added, so overlapping rows count once:
        // 5 rows growing to 11 leave the total 6 higher.
        if (low <= high) runPixels -= high - low + 1;
        low = std::min(low, y0);
        high = std::max(high, y1);
        runPixels += high - low + 1;
        runFirst = std::min(runFirst, column);
        runLast = std::max(runLast, column);
    }
    // The intervals into the buffer. Runs that fill much of their box go
    // row by row, each row's stretch of columns in one pass (a column
    // written down its rows touches another cache line at every row);
    // sparse ones go down their columns.
    void writeRuns(uint32_t word) {
        if (runLast < runFirst) return;
        int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
        for (int32_t c = runFirst; c <= runLast; ++c) {
            if (runLow[std::size_t(c)] > runHigh[std::size_t(c)]) continue;
            top = std::min(top, runLow[std::size_t(c)]);
            bottom = std::max(bottom, runHigh[std::size_t(c)]);
        }
        // Taken in 64 bits, as is the run total. A box of 100 columns by 80 rows has 8000 pixels:
        // 1000 covered pixels or more go row by row, 999 go down the columns.
        const int64_t box = int64_t(bottom - top + 1) * int64_t(runLast - runFirst + 1);
        if (runPixels * 8 < box) {
            for (int32_t c = runFirst; c <= runLast; ++c)
                if (runLow[std::size_t(c)] <= runHigh[std::size_t(c)])
                    writeRun(word, c, runLow[std::size_t(c)], runHigh[std::size_t(c)]);
        } else {
            const int32_t* lows = runLow.data();
            const int32_t* highs = runHigh.data();
            // The stretch in locals: the stores into the rows could
            // otherwise be this object's, and the loop would read its ends
            // again at every pixel rather than take four pixels a step.
            const int32_t first = runFirst, last = runLast;
            for (int32_t y = top; y <= bottom; ++y) {
                uint8_t* row = buffer.row_ptr(y);
                for (int32_t c = first; c <= last; ++c) {
                    // Every pixel of the stretch is stored, the old one
                    // where no run covers it, so the loop has no branch.
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, row + std::size_t(c) * 4, 4);
                    // The single & evaluates both comparisons without a jump. A column with no
                    // interval fails the first one at every row, since its low is the largest
                    // integer, and so keeps its old pixel.
                    pixel = ((lows[c] <= y) & (y <= highs[c])) ? word : pixel;
                    std::memcpy(row + std::size_t(c) * 4, &pixel, 4);
                }
            }
        }
        // Only the stretch that was used is emptied again, which costs less than the full width.
        // The tables are then ready for more runs, as strokeColumnRuns needs when it writes them
        // out in the middle of a stroke.
        for (int32_t c = runFirst; c <= runLast; ++c) {
            runLow[std::size_t(c)] = std::numeric_limits<int32_t>::max();
            runHigh[std::size_t(c)] = std::numeric_limits<int32_t>::min();
        }
        runFirst = int32_t(runLow.size());
        runLast = -1;
        runPixels = 0;
    }

    // An opaque colour written over [x0, x1) x [y0, y1), already clipped:
    // what blending at full alpha and cover gives, one row filled and
    // copied to the others.
    void copyBar(const agg::rgba8& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const uint8_t pixel[4] = {c.r, c.g, c.b, c.a};
        const std::size_t bytes = std::size_t(x1 - x0) * 4;
        uint8_t* first = buffer.row_ptr(y0) + std::size_t(x0) * 4;
        for (std::size_t i = 0; i < bytes; i += 4) std::memcpy(first + i, pixel, 4);
        for (int32_t y = y0 + 1; y < y1; ++y) std::memcpy(buffer.row_ptr(y) + std::size_t(x0) * 4, first, bytes);
    }
};

namespace {

// The reference returned is good only until the next call is appended, so callers fill in points
// or second colours at once. At most four integers and five reals fit, and their order is the one
// replay reads back. Slots not given keep their zero defaults, which lets sameOp compare whole
// arrays for every kind.
StrokeOp& record(std::vector<StrokeOp>& ops, StrokeOp::Kind kind, uint32_t colour, uint8_t alpha,
                 std::initializer_list<int32_t> ints, std::initializer_list<double> reals) {
    StrokeOp& op = ops.emplace_back();
    op.kind = kind;
    op.colour = colour;
    op.alpha = alpha;
    std::copy(ints.begin(), ints.end(), op.ints);
    std::copy(reals.begin(), reals.end(), op.reals);
    return op;
}

// Comparing bytes also makes 0.0 and -0.0 differ, so the answer can only err towards a difference.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool samePoints(const std::vector<TracePoint>& a, const std::vector<TracePoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].index != b[i].index || !sameBits(a[i].value, b[i].value)) return false;
    return true;
}

// The points come last, as the one part whose length varies, so a change of colour or geometry is
// found without walking them.
bool sameOp(const StrokeOp& a, const StrokeOp& b) {
    if (a.kind != b.kind || a.colour != b.colour || a.colour2 != b.colour2 || a.alpha != b.alpha ||
        a.alpha2 != b.alpha2 || !std::equal(std::begin(a.ints), std::end(a.ints), std::begin(b.ints)))
        return false;
    for (std::size_t i = 0; i < std::size(a.reals); ++i)
        if (!sameBits(a.reals[i], b.reals[i])) return false;
    return samePoints(a.points, b.points);
}

}  // namespace

bool sameOps(const std::vector<StrokeOp>& a, const std::vector<StrokeOp>& b) {
    // The size test must come first: this form of std::equal would otherwise read past the end of
    // a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameOp);
}

LaneStroker::LaneStroker() : m_agg(std::make_unique<Agg>()) {
    // strokeLines chooses the join again for each stroke, whereas the flat cap set here stays for
    // good.
    m_agg->rasterizer.line_join(agg::outline_round_join);
    m_agg->rasterizer.round_cap(false);
}

// Defined here because the owning pointer needs the complete Agg type to delete it.
LaneStroker::~LaneStroker() = default;

// Keeps a pointer to ops, which must outlive the recording and stay where it is until
// stopRecording.
void LaneStroker::startRecording(std::vector<StrokeOp>& ops, int32_t width, int32_t height) {
    // Has to precede the size below, as attaching no target sets the width and height to 0.
    attach(nullptr, 0, 0, 0);
    ops.clear();
    m_record = &ops;
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

void LaneStroker::stopRecording() {
    m_record = nullptr;
    attach(nullptr, 0, 0, 0);
}

void LaneStroker::replay(const std::vector<StrokeOp>& ops, bool swapRedBlue) {
    // While recording, the calls below would be appended instead of drawn, perhaps to the very
    // list being walked.
    if (m_record) return;
    const auto c = [swapRedBlue](uint32_t v) {
        // Green and the top byte stay in place: 0x00112233 becomes 0x00332211.
        return swapRedBlue ? (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu) : v;
    };
    for (const StrokeOp& op : ops) {
        switch (op.kind) {
        // Stroke chooses again between runs and lines; it depends only on the recorded points and
        // width, so the choice is the same each time.
        case StrokeOp::Kind::Stroke: stroke(op.points, c(op.colour), op.alpha, op.reals[0]); break;
        case StrokeOp::Kind::Lines: strokeLines(op.points, c(op.colour), op.alpha, op.reals[0]); break;
        case StrokeOp::Kind::Runs: strokeColumnRuns(op.points, c(op.colour), op.alpha); break;
        case StrokeOp::Kind::Markers: sampleMarkers(op.points, c(op.colour), op.alpha); break;
        case StrokeOp::Kind::Fill: fill(c(op.colour), op.alpha, op.ints[0], op.ints[1]); break;
        case StrokeOp::Kind::FillRect:
            fillRect(c(op.colour), op.alpha, op.ints[0], op.ints[1], op.ints[2], op.ints[3]);
            break;
        case StrokeOp::Kind::Gradient:
            fillGradient(c(op.colour), op.alpha, op.alpha2, op.ints[0], op.ints[1], op.ints[2], op.ints[3]);
            break;
        case StrokeOp::Kind::Box:
            roundedBox(op.reals[0], op.reals[1], op.reals[2], op.reals[3], op.reals[4], c(op.colour), op.alpha,
                       c(op.colour2), op.alpha2);
            break;
        }
    }
}

// Starts from an empty range and widens it with each call. A range wholly above or below the
// buffer is clamped to its edge and adds no rows of its own.
void LaneStroker::rowsReached(const std::vector<StrokeOp>& ops, int32_t height, int32_t& top, int32_t& bottom) {
    top = height;
    bottom = 0;
    const auto reach = [&](double y0, double y1) {
        // Catches reversed bounds as well as NaN. Both widen the answer to the whole height, which
        // later calls cannot narrow.
        if (!(y0 <= y1)) {
            // Not a number: nothing known.
            top = 0;
            bottom = height;
            return;
        }
        top = int32_t(std::clamp(std::min(double(top), y0), 0.0, double(height)));
        bottom = int32_t(std::clamp(std::max(double(bottom), y1), 0.0, double(height)));
    };
    for (const StrokeOp& op : ops) {
        switch (op.kind) {
        case StrokeOp::Kind::FillRect: reach(op.ints[1], op.ints[3]); break;
        case StrokeOp::Kind::Gradient: reach(op.ints[2], op.ints[3] < 0 ? height : op.ints[3]); break;
        // The anti-aliased outline reaches half a pixel past the edges.
        case StrokeOp::Kind::Box: reach(std::floor(op.reals[1]) - 2.0, std::ceil(op.reals[3]) + 2.0); break;
        default: reach(0.0, double(height)); break;
        }
    }
    if (top >= bottom) top = bottom = 0;
}

// A null pointer or an empty size counts as having no target: the size becomes 0 and the drawing
// calls return early. The pixels must stay valid for as long as they are attached.
void LaneStroker::attach(uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (!pixels || width <= 0 || height <= 0) {
        m_width = m_height = 0;
        m_agg->buffer.attach(nullptr, 0, 0, 0);
    } else {
        m_width = width;
        m_height = height;
        m_agg->buffer.attach(pixels, unsigned(width), unsigned(height), stride);
    }
    // The chain is attached again from the buffer upwards, and the clip box is reset last so that
    // it takes the new size.
    m_agg->pixels.attach(m_agg->buffer);
    m_agg->base.attach(m_agg->pixels);
    m_agg->base.reset_clipping(true);
}

// Points in columns 10 to 14 span five columns, so ten points are enough for runs. Empty columns
// inside the span count towards it, and so do NaN points towards the total.
bool LaneStroker::drawsColumnRuns(const std::vector<TracePoint>& points, double lineWidth) {
    if (lineWidth > 1.0 || points.size() < 4) return false;
    // Points come in column order; a trace that steps back is left to the
    // lines.
    int32_t first = 0, last = 0;
    bool any = false;
    for (const TracePoint& p : points) {
        const int32_t c = p.column();
        if (any && c < last) return false;
        if (!any) first = c;
        last = c;
        any = true;
    }
    return int64_t(points.size()) >= 2 * (int64_t(last) - int64_t(first) + 1);
}

void LaneStroker::stroke(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha, double lineWidth) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Stroke, colour, alpha, {}, {lineWidth}).points = points;
        return;
    }
    if (drawsColumnRuns(points, lineWidth)) {
        // Runs have no joins, so the flag left by an earlier wide stroke is cleared.
        m_lastMiter = false;
        strokeColumnRuns(points, colour, alpha);
    } else {
        strokeLines(points, colour, alpha, lineWidth);
    }
}

// Takes the points one column at a time, gathering the lowest and highest row and writing the run
// when the column ends or a NaN cuts it. Opaque runs are collected first and written together;
// translucent ones are blended at once, since there the number of times a pixel is touched
// matters.
void LaneStroker::strokeColumnRuns(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Runs, colour, alpha, {}, {}).points = points;
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    const agg::rgba8 c = aggColour(colour, alpha);
    // Rows one beyond each edge, so a value off the lane still reaches it.
    const double lower = -1.0, upper = double(m_height);
    // Clamping before the conversion keeps infinite and huge values within integer range. A column
    // lying wholly at row -1 or at the height is clipped away in run, but a step towards it still
    // reaches the edge.
    const auto row = [&](double v) { return int32_t(std::floor(std::clamp(v, lower, upper))); };
    // The pixel the pixel format's copy writes at full alpha.
    const uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
    uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    if (alpha == 255) m_agg->startRuns(m_width);
    // Takes its two rows in either order and includes both.
    const auto run = [&](int32_t column, int32_t a, int32_t b) {
        if (column < 0 || column >= m_width) return;
        const int32_t y0 = std::max(std::min(a, b), 0), y1 = std::min(std::max(a, b), m_height - 1);
        if (y0 > y1) return;
        if (alpha == 255) {
            m_agg->addRun(word, column, y0, y1);
            return;
        }
        // The blend of the pixel format, in one loop down the column.
        using Colour = agg::rgba8;
        const int stride = m_agg->buffer.stride();
        uint8_t* p = m_agg->buffer.row_ptr(y0) + std::size_t(column) * 4;
        for (int32_t y = y0; y <= y1; ++y, p += stride) {
            p[0] = Colour::lerp(p[0], c.r, c.a);
            p[1] = Colour::lerp(p[1], c.g, c.a);
            p[2] = Colour::lerp(p[2], c.b, c.a);
            p[3] = Colour::prelerp(p[3], c.a, c.a);
        }
    };
    bool joined = false;  // the previous point is drawn and not broken off by a gap
    int32_t previousColumn = 0, previousRow = 0;
    std::size_t i = 0;
    while (i < points.size()) {
        const int32_t column = points[i].column();
        int32_t low = 0, high = 0;
        bool drawn = false;
        for (; i < points.size() && points[i].column() == column; ++i) {
            const double v = points[i].value;
            if (std::isnan(v)) {
                // The part before the gap is written now, because later points of the same column
                // start a fresh run that must not cover the rows between.
                if (drawn) run(column, low, high);
                drawn = joined = false;
                continue;
            }
            const int32_t y = row(v);
            if (!drawn) {
                low = high = y;
                if (joined && previousColumn == column - 1) {
                    // The step between the columns, half in each, as a line
                    // between their centres falls.
                    const int32_t mid = previousRow + (y - previousRow) / 2;
                    // From row 10 to row 20 the middle is 15: the previous column gets 10 to 15,
                    // and this one starts from 15 to 20.
                    run(previousColumn, previousRow, mid);
                    low = std::min(low, mid);
                    high = std::max(high, mid);
                } else if (joined) {
                    // Across empty columns: the line between the two points,
                    // blended over the runs so far.
                    if (alpha == 255) m_agg->writeRuns(word);
                    // The collected runs had to be written first, because the line's soft edges
                    // blend with what is already in the buffer. The row numbers passed as values
                    // are moved to pixel centres by strokeLines.
                    strokeLines({TracePoint(previousColumn, double(previousRow)), TracePoint(column, double(y))}, colour,
                                alpha, 1.0);
                }
                drawn = true;
            }
            low = std::min(low, y);
            high = std::max(high, y);
            previousRow = y;
            previousColumn = column;
            joined = true;
        }
        if (drawn) run(column, low, high);
    }
    // Writes what is still held since the last jump; without it those opaque runs would never
    // reach the buffer.
    if (alpha == 255) m_agg->writeRuns(word);
}

// Each stretch between gaps is collected in the rasterizer and drawn as an open line. Vertices go
// through the kept vector, so its storage serves later strokes too.
void LaneStroker::strokeLines(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha,
                              double lineWidth) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Lines, colour, alpha, {}, {lineWidth}).points = points;
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    m_lastMiter = miterJoins(lineWidth);
    m_agg->rasterizer.line_join(m_lastMiter ? agg::outline_miter_join : agg::outline_no_join);
    m_agg->profile.width(lineWidth);
    m_agg->outline.profile(m_agg->profile);
    m_agg->outline.color(aggColour(colour, alpha));
    OutlineRasterizer& ras = m_agg->rasterizer;
    bool open = false;
    polylineVerticesInto(points, -100.0, double(m_height) + 100.0, m_agg->vertices);
    for (const SubpixelVertex& v : m_agg->vertices) {
        if (v.move) {
            // Rendering draws and empties the collected vertices. Without it before the next
            // move_to, the two stretches would be joined across the gap.
            if (open) ras.render(false);
            ras.move_to(v.x, v.y);
            open = true;
        } else {
            ras.line_to(v.x, v.y);
        }
    }
    // The last stretch has no following start vertex to trigger its drawing.
    if (open) ras.render(false);
}

void LaneStroker::sampleMarkers(const std::vector<TracePoint>& points, uint32_t colour, uint8_t alpha) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Markers, colour, alpha, {}, {}).points = points;
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    const agg::rgba8 c = aggColour(colour, alpha);
    for (const TracePoint& p : points) {
        // The bounds are inclusive, so a dot centred on the top or bottom edge is drawn and
        // clipped to its visible half.
        if (!p.isSingleSample() || std::isnan(p.value) || p.value < 0.0 || p.value > double(m_height)) continue;
        // The rasterizer is shared with roundedBox and the other dots, so the previous shape is
        // cleared before this one is added.
        m_agg->scanlines.reset();
        agg::ellipse dot(double(p.column()) + 0.5, p.value, 3.0, 3.0, 6);
        // Fed by hand: the rasterizer's own path loop leaves its coordinates
        // unset before the first vertex, which optimised builds warn about.
        dot.rewind(0);
        double x = 0.0, y = 0.0;
        for (unsigned cmd = dot.vertex(&x, &y); !agg::is_stop(cmd); cmd = dot.vertex(&x, &y))
            m_agg->scanlines.add_vertex(x, y, cmd);
        agg::render_scanlines_aa_solid(m_agg->scanlines, m_agg->scanline, m_agg->base, c);
    }
}

void LaneStroker::fill(uint32_t colour, uint8_t alpha, int32_t x0, int32_t x1) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Fill, colour, alpha, {x0, x1}, {});
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    // A negative end, the default, or one past the buffer means the right edge.
    if (x1 < 0 || x1 > m_width) x1 = m_width;
    x0 = std::max(x0, 0);
    if (x0 >= x1) return;
    if (alpha == 255)
        m_agg->copyBar(aggColour(colour, alpha), x0, 0, x1, m_height);
    else
        m_agg->base.blend_bar(x0, 0, x1 - 1, m_height - 1, aggColour(colour, alpha), agg::cover_full);
}

void LaneStroker::fillRect(uint32_t colour, uint8_t alpha, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::FillRect, colour, alpha, {x0, y0, x1, y1}, {});
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    // Clipping has to be finished before copyBar, which checks nothing. Unlike in fill, a negative
    // x1 is no special value here and leaves an empty rectangle.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    if (x0 >= x1 || y0 >= y1) return;
    if (alpha == 255)
        m_agg->copyBar(aggColour(colour, alpha), x0, y0, x1, y1);
    else
        m_agg->base.blend_bar(x0, y0, x1 - 1, y1 - 1, aggColour(colour, alpha), agg::cover_full);
}

void LaneStroker::fillGradient(uint32_t colour, uint8_t topAlpha, uint8_t bottomAlpha, int32_t x0, int32_t x1,
                               int32_t y0, int32_t y1) {
    if (m_record) {
        record(*m_record, StrokeOp::Kind::Gradient, colour, topAlpha, {x0, x1, y0, y1}, {}).alpha2 = bottomAlpha;
        return;
    }
    if (m_width <= 0 || m_height <= 0) return;
    if (x1 < 0 || x1 > m_width) x1 = m_width;
    if (y1 < 0) y1 = m_height;
    x0 = std::max(x0, 0);
    if (x0 >= x1 || y0 >= y1) return;
    // Taken before clipping and positive after the test above, so the division in the loop is
    // always defined.
    const int32_t n = y1 - y0;
    // Only the rows inside the buffer; the gradient still spans [y0, y1).
    const int32_t first = std::max(0, -y0);
    const int32_t last = std::min(n, m_height - y0);
    for (int32_t i = first; i < last; ++i) {
        const int32_t row = y0 + i;
        // For rows -10 to 90, n is 100 and the first visible row has i = 10, so the position is
        // 2560 / 100 = 25. From alpha 200 to 0 that row gets 200 - 19 = 181. The position stays
        // below 256, and the product is made in 64 bits so that a tall gradient does not overflow.
        const int32_t position = int32_t(int64_t(i) * 256 / n);
        const int32_t alpha = int32_t(topAlpha) + (int32_t(bottomAlpha) - int32_t(topAlpha)) * position / 255;
        m_agg->base.blend_hline(x0, row, x1 - 1, aggColour(colour, uint8_t(std::clamp(alpha, 0, 255))),
                                agg::cover_full);
    }
}

void LaneStroker::roundedBox(double x0, double y0, double x1, double y1, double radius, uint32_t fill,
                             uint8_t fillAlpha, uint32_t outline, uint8_t outlineAlpha) {
    if (m_record) {
        StrokeOp& op = record(*m_record, StrokeOp::Kind::Box, fill, fillAlpha, {}, {x0, y0, x1, y1, radius});
        op.colour2 = outline;
        op.alpha2 = outlineAlpha;
        return;
    }
    // The negated comparisons also reject NaN coordinates.
    if (m_width <= 0 || m_height <= 0 || !(x1 > x0) || !(y1 > y0)) return;
    const auto draw = [this](agg::rounded_rect& shape, const agg::rgba8& c) {
        m_agg->scanlines.reset();
        shape.rewind(0);
        double x = 0.0, y = 0.0;
        for (unsigned cmd = shape.vertex(&x, &y); !agg::is_stop(cmd); cmd = shape.vertex(&x, &y))
            m_agg->scanlines.add_vertex(x, y, cmd);
        agg::render_scanlines_aa_solid(m_agg->scanlines, m_agg->scanline, m_agg->base, c);
    };
    // The fill ends half a pixel inside the box, under the middle of the outline ring, so the
    // background does not show between the two: for edges 10 and 20 it covers 10.5 to 19.5, and
    // the ring 10 to 11 and 19 to 20.
    agg::rounded_rect box(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, radius);
    box.normalize_radius();
    draw(box, aggColour(fill, fillAlpha));
    // The outline is the ring between the box and the box 1 pixel in.
    m_agg->scanlines.reset();
    agg::rounded_rect outer(x0, y0, x1, y1, radius);
    agg::rounded_rect inner(x0 + 1.0, y0 + 1.0, x1 - 1.0, y1 - 1.0, std::max(radius - 1.0, 0.0));
    outer.normalize_radius();
    inner.normalize_radius();
    // Both boxes go into one shape. Under the even-odd rule the area inside the inner box is
    // enclosed twice and stays empty, which leaves just the ring.
    m_agg->scanlines.filling_rule(agg::fill_even_odd);
    for (agg::rounded_rect* shape : {&outer, &inner}) {
        shape->rewind(0);
        double x = 0.0, y = 0.0;
        for (unsigned cmd = shape->vertex(&x, &y); !agg::is_stop(cmd); cmd = shape->vertex(&x, &y))
            m_agg->scanlines.add_vertex(x, y, cmd);
    }
    agg::render_scanlines_aa_solid(m_agg->scanlines, m_agg->scanline, m_agg->base, aggColour(outline, outlineAlpha));
    // The rule is put back because the markers and the next box's fill use the same rasterizer.
    m_agg->scanlines.filling_rule(agg::fill_non_zero);
}

}  // namespace yev
