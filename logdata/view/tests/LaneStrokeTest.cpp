/*
 * Checks how a lane's traces, fills and boxes become pixels, from the pure helpers for vertices,
 * marker opacity and axis columns up to whole pictures. Drawing tests attach a stroker to a plain
 * byte buffer, draw, and read the bytes back; the last two record calls first and replay them into
 * a buffer. Colours are words with red in the lowest byte, which gives the byte order red, green,
 * blue, alpha in memory, and opacity is a separate argument. Column and row bounds include the
 * first and exclude the last. Column runs are compared with a second, simpler implementation
 * written here.
 */
#include "logdata/view/LaneStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace yev {
namespace {

// Stands for a missing value in a trace. It compares unequal even to itself, so gaps have to be
// found with isnan.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LaneStrokeTest, PointsBecomeSubpixelPolylines) {
    const std::vector<TracePoint> points = {{0, kNaN}, {1, kNaN}, {2, 10.2},  {3, 500.0}, {4, kNaN},
                                            {5, -300}, {6, 7.9},  {-2, 1.0}};
    // A vertex is the centre of its pixel in 1/256 steps: column 2 gives 2.5 * 256 = 640, and 10.2
    // is floored to row 10, giving 10.5 * 256 = 2688. The limits -100 and 200 clamp the row before
    // the half is added. The flag marks the first vertex of a line.
    const std::vector<SubpixelVertex> v = polylineVertices(points, -100, 200);
    const std::vector<SubpixelVertex> want = {
        {640, 2688, true},      // the first number starts the line: (2.5, 10.5)
        {896, 51328, false},    // clamped to 200.5
        {1408, -25472, true},   // after the gap a new line, clamped to -99.5
        {1664, 1920, false},    // 7.9 -> 7.5
        {-384, 384, false},     // a negative column stays signed: -1.5
    };
    EXPECT_EQ(v, want);
    // A trace without a single number gives no vertices at all, not an empty line start.
    EXPECT_TRUE(polylineVertices({{0, kNaN}}, 0, 1).empty());
}

TEST(LaneStrokeTest, SampleMarkersFadeBetweenASixthAndAQuarterOfTheWidth) {
    struct Case {
        int64_t samples;
        int32_t width, lineAlpha, want;
    };
    // At width 600 the sixth is 100 samples and the quarter 150. Up to 100 the markers have two
    // thirds of the line's alpha, 255 giving 170 and 90 giving 60; from there it falls evenly, so
    // 125 gives 85 and 150 gives 0. Beyond the quarter, and for no or a negative number of
    // samples, the answer is -1, which is distinct from an alpha of 0.
    for (const Case& c : {Case{100, 600, 255, 170}, Case{50, 600, 255, 170}, Case{150, 600, 255, 0},
                          Case{125, 600, 255, 85}, Case{151, 600, 255, -1}, Case{0, 600, 255, -1},
                          Case{-1, 600, 255, -1}, Case{100, 600, 90, 60}})
        EXPECT_EQ(sampleMarkerAlpha(c.samples, c.width, c.lineAlpha), c.want) << c.samples << " " << c.lineAlpha;
}

TEST(LaneStrokeTest, AutomaticAxesTakeTheColumnsNoTraceFixed) {
    LogTraceInfoConfig fixed0, fixed2, autoA, autoB, hidden, linesOnly;
    fixed0.axisColumn = 0;
    fixed2.axisColumn = 2;
    // Only a trace with both the axis and the horizontal lines off gets -1; linesOnly below keeps
    // its lines and so still takes a column.
    hidden.drawAxis = hidden.drawHLines = false;
    linesOnly.drawAxis = false;
    // Fixed columns are reserved before the automatic ones are handed out, whatever the order of
    // the traces: 0 and 2 are taken, so autoA gets 1 and autoB skips to 3.
    EXPECT_EQ(axisColumns({&autoA, &fixed0, &hidden, &autoB, &fixed2}), (std::vector<int32_t>{1, 0, -1, 3, 2}));
    // A column fixed by a trace without its own axis is free for others.
    LogTraceInfoConfig fixedNoAxis = fixed0;
    fixedNoAxis.drawAxis = false;
    // Both traces end up in column 0: the first keeps its fixed number but does not reserve it.
    EXPECT_EQ(axisColumns({&fixedNoAxis, &autoA}), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(axisColumns({&linesOnly, &autoA}), (std::vector<int32_t>{0, 1}));
}

// A white picture with a stroker already attached. The stroker gets the buffer's address once, in
// the constructor, so pixels must not be resized afterwards.
struct Canvas {
    Canvas(int32_t w, int32_t h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4, 255) {
        stroker.attach(pixels.data(), w, h, w * 4);
    }
    // The coordinates are not checked; callers have to stay inside the picture. Rows follow each
    // other without padding.
    const uint8_t* at(int32_t x, int32_t y) const { return &pixels[(std::size_t(y) * std::size_t(width) + x) * 4]; }
    // Looks at the three colour bytes only, so a change to alpha alone still counts as white.
    bool white(int32_t x, int32_t y) const { return at(x, y)[0] == 255 && at(x, y)[1] == 255 && at(x, y)[2] == 255; }
    int32_t width, height;
    std::vector<uint8_t> pixels;
    LaneStroker stroker;
};

TEST(LaneStrokeTest, StrokesLeaveGapsAndDrawMarkersInTheTraceColour) {
    Canvas c(60, 40);
    std::vector<TracePoint> points;
    // One point per column at row 10, with columns 20 to 29 missing.
    for (int32_t x = 0; x < 60; ++x) points.emplace_back(x, (x >= 20 && x < 30) ? kNaN : 10.0);
    const uint32_t red = 0x000000FFu;
    c.stroker.stroke(points, red, 255, 1.0);
    EXPECT_FALSE(c.stroker.lastStrokeMitered());
    EXPECT_EQ(c.at(10, 10)[0], 255);
    // Red over white keeps the red byte at 255, so the line shows in the green byte falling.
    EXPECT_LT(c.at(10, 10)[1], 80) << "the line's row is red";
    EXPECT_TRUE(c.white(25, 10)) << "no line across the gap";
    EXPECT_TRUE(c.white(10, 20));

    // Far outside the lane: drawn clamped, not lost, and nothing crashes.
    c.stroker.stroke({{0, -1e12}, {59, 1e12}}, red, 255, 1.5);
    EXPECT_TRUE(c.stroker.lastStrokeMitered());

    Canvas m(40, 40);
    const uint32_t blue = 0x00FF0000u;
    // Only the first point can leave a mark: the second is not a single sample, and the third lies
    // at row 50, below the 40 rows of the picture. At alpha 170 the red byte over white falls to
    // about 85 while blue stays high.
    m.stroker.sampleMarkers({{20, 20.0, true}, {10, 20.0, false}, {30, 50.0, true}}, blue, 170);
    EXPECT_LT(m.at(20, 20)[0], 200);
    EXPECT_GT(m.at(20, 20)[2], 200);
    EXPECT_TRUE(m.white(10, 20)) << "only single-sample points get markers";
    EXPECT_TRUE(m.white(30, 38));

    Canvas f(10, 4);
    // Columns 2 to 4 are filled, as the end column 5 is excluded. Alpha 128 of red over white
    // leaves 255 - 128 = 127 in green.
    f.stroker.fill(0x000000FFu, 128, 2, 5);
    EXPECT_TRUE(f.white(1, 0));
    EXPECT_NEAR(f.at(3, 3)[1], 127, 2);
    EXPECT_TRUE(f.white(5, 3));

    // Nothing to draw into: every call is a no-op.
    LaneStroker empty;
    // There are no pixels to look at afterwards; the test passes if the calls return.
    empty.attach(nullptr, 0, 0, 0);
    empty.stroke(points, red, 255, 1.0);
    empty.fill(red, 255);
}

// The rows of a column that a stroke changed: first and last, -1 for none.
std::pair<int32_t, int32_t> inkedRows(const Canvas& c, int32_t x) {
    int32_t first = -1, last = -1;
    for (int32_t y = 0; y < c.height; ++y)
        if (!c.white(x, y)) {
            if (first < 0) first = y;
            last = y;
        }
    return {first, last};
}

// A dense trace drawn as column runs: each column inks the rows of its own
// values and the half steps to its neighbours, nothing beyond them; a gap
// stays empty, a spike off the lane reaches its edge, a jump over empty
// columns is still joined.
TEST(LaneStrokeTest, DenseTracesAreDrawnAsTheRunsOfTheirColumns) {
    constexpr int32_t kWidth = 80, kHeight = 64;
    struct Case {
        const char* name;
        std::vector<TracePoint> points;
    };
    std::vector<TracePoint> noise, gap, spike, jump;
    // A fixed seed and a generator written out here give the same noise on every run and platform.
    // The unsigned arithmetic may wrap, which is well defined.
    uint32_t seed = 11;
    for (int32_t x = 0; x < kWidth; ++x)
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The sine gives 10 to 50 and the noise adds -4 to 4, so the plain values stay between
            // 6 and 54, inside the 64 rows.
            const double v = 30.0 + 20.0 * std::sin(x / 9.0) + double((seed >> 16) % 9) - 4.0;
            noise.emplace_back(x, v);
            gap.emplace_back(x, (x >= 30 && x < 40) ? kNaN : v);
            // Only the second of the four points in column 50 leaves the lane, so that column has
            // both ordinary values and the spike.
            spike.emplace_back(x, x == 50 && k == 1 ? -1e9 : v);
            // Columns 20 to 34 have no points at all here, unlike the gap, whose points are there
            // but hold NaN. The first is joined, the second is not.
            if (x < 20 || x >= 35) jump.emplace_back(x, v);
        }
    const Case cases[] = {{"noise", noise}, {"gap", gap}, {"spike", spike}, {"jump", jump}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the case could pass through the anti-aliased line path and say nothing
        // about column runs.
        ASSERT_TRUE(LaneStroker::drawsColumnRuns(k.points, 1.0));
        Canvas c(kWidth, kHeight);
        c.stroker.stroke(k.points, 0x000000FFu, 255, 1.0);
        // Per column: the rows of its values, clamped into the lane.
        std::vector<std::vector<int32_t>> rows(kWidth);
        // Values are clamped before they become rows, so the spike at -1e9 counts as row 0. NaN
        // adds no row, which leaves the columns of the gap empty.
        for (const TracePoint& p : k.points)
            if (!std::isnan(p.value))
                rows[std::size_t(p.column())].push_back(int32_t(std::floor(std::clamp(p.value, 0.0, kHeight - 1.0))));
        for (int32_t x = 0; x < kWidth; ++x) {
            const auto [first, last] = inkedRows(c, x);
            const std::vector<int32_t>& own = rows[std::size_t(x)];
            if (own.empty()) {
                // The column right after one with values is not checked. In the gap case that
                // exempts column 30, while 31 to 39 have to stay white.
                const bool between = x > 0 && x + 1 < kWidth && !rows[std::size_t(x - 1)].empty();
                if (std::string(k.name) == "jump" && x >= 20 && x < 35) {
                    EXPECT_GE(first, 0) << "column " << x << " joins the jump";
                } else if (!between) {
                    EXPECT_LT(first, 0) << "column " << x << " has no values";
                }
                continue;
            }
            const int32_t ownLow = *std::min_element(own.begin(), own.end());
            const int32_t ownHigh = *std::max_element(own.begin(), own.end());
            // Each value's own row must be inked, not just the span's ends.
            for (int32_t value : own) EXPECT_FALSE(c.white(x, value)) << "column " << x << " row " << value;
            // At most half way to the neighbours' values.
            int32_t low = ownLow, high = ownHigh;
            for (int32_t n : {x - 1, x + 1}) {
                if (n < 0 || n >= kWidth || rows[std::size_t(n)].empty()) continue;
                const std::vector<int32_t>& other = rows[std::size_t(n)];
                // Halves are rounded outwards, down for the low side and up for the high one: own
                // low 20 beside 11 allows (20 + 11) / 2 = 15, own high 30 beside 37 allows (30 +
                // 37 + 1) / 2 = 34.
                low = std::min(low, (ownLow + *std::min_element(other.begin(), other.end())) / 2);
                high = std::max(high, (ownHigh + *std::max_element(other.begin(), other.end()) + 1) / 2);
            }
            // One more where the anti-aliased line of a jump starts.
            EXPECT_GE(first, low - 1) << "column " << x;
            EXPECT_LE(last, high + 1) << "column " << x;
        }
        if (std::string(k.name) == "spike") {
            EXPECT_FALSE(c.white(50, 0)) << "the spike reaches the lane's edge";
        }
    }
    // Sparse or wide traces keep their anti-aliased lines.
    EXPECT_FALSE(LaneStroker::drawsColumnRuns({{0, 1.0}, {10, 2.0}, {20, 3.0}, {30, 4.0}}, 1.0));
    EXPECT_FALSE(LaneStroker::drawsColumnRuns(noise, 2.0));
    EXPECT_FALSE(LaneStroker::drawsColumnRuns({{5, 1.0}, {4, 2.0}, {5, 3.0}, {4, 4.0}}, 1.0)) << "out of order";
}

// The pixels an opaque stroke of column runs must give, worked out point
// by point from the rule: per column the rows of its values, reaching half
// way to the previous column's last value, a NaN breaking the trace.
std::vector<uint8_t> runsByTheRule(const std::vector<TracePoint>& points, int32_t width, int32_t height,
                                   const uint8_t colour[4]) {
    std::vector<uint8_t> out(std::size_t(width) * std::size_t(height) * 4, 255);
    // Takes the two rows in either order and includes both: 9 and 4 ink rows 4 to 9. Whatever lies
    // outside the picture is cut off here, so callers need not clip.
    const auto run = [&](int32_t column, int32_t a, int32_t b) {
        if (column < 0 || column >= width) return;
        for (int32_t y = std::max(std::min(a, b), 0); y <= std::min(std::max(a, b), height - 1); ++y)
            std::copy(colour, colour + 4, &out[(std::size_t(y) * std::size_t(width) + std::size_t(column)) * 4]);
    };
    // Values off the lane get row -1 or the height, one row outside, which run cuts away: a run
    // towards 1e9 in 150 rows ends at 149, and a run wholly outside inks nothing. Clamping first
    // also keeps huge values within the range of int32_t.
    const auto row = [&](double v) { return int32_t(std::floor(std::clamp(v, -1.0, double(height)))); };
    // True while the last point seen was a number, also across columns, so that the next column
    // knows whether it has something to reach for.
    bool joined = false;
    int32_t previousColumn = 0, previousRow = 0;
    // The inner loop moves the index past one whole column, so there is no step here.
    for (std::size_t i = 0; i < points.size();) {
        const int32_t column = points[i].column();
        int32_t low = 0, high = 0;
        bool drawn = false;
        for (; i < points.size() && points[i].column() == column; ++i) {
            if (std::isnan(points[i].value)) {
                // A NaN ends the run inked so far. Numbers after it in the same column start a new
                // run that is joined to nothing.
                if (drawn) run(column, low, high);
                drawn = joined = false;
                continue;
            }
            const int32_t y = row(points[i].value);
            if (!drawn) {
                low = high = y;
                if (joined) {
                    // Half the distance, rounded towards the previous row: from 10 to 15 the
                    // middle is 12, from 15 to 10 it is 13. Both columns ink the middle row, so
                    // they always touch.
                    const int32_t mid = previousRow + (y - previousRow) / 2;
                    // The previous column is already drawn and is now extended. Writing some of
                    // its rows twice is harmless only because the colour is opaque.
                    run(previousColumn, previousRow, mid);
                    low = std::min(low, mid);
                    high = std::max(high, mid);
                }
                drawn = true;
            }
            low = std::min(low, y);
            high = std::max(high, y);
            // The next column reaches for this last value, not for the column's lowest or highest.
            previousRow = y;
            previousColumn = column;
            joined = true;
        }
        if (drawn) run(column, low, high);
    }
    return out;
}

// Opaque column runs, tall ones written row by row and sparse ones down
// their columns, give every pixel the rule gives: noise over the whole lane
// height, a thin trace, NaN breaks inside columns, values far off the lane.
TEST(LaneStrokeTest, OpaqueColumnRunsGiveThePixelsOfTheRuleTallOrThin) {
    constexpr int32_t kWidth = 203, kHeight = 150;
    std::vector<TracePoint> tall, thin, broken, wild;
    uint32_t seed = 7;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 16) % 1000) / 1000.0;
    };
    for (int32_t x = 0; x < kWidth; ++x)
        for (int k = 0; k < 3; ++k) {
            // Three points anywhere in the height make runs that are often long; the thin trace
            // moves by only a few rows per column.
            tall.emplace_back(x, next() * kHeight);
            thin.emplace_back(x, 70.0 + 30.0 * std::sin(x / 17.0) + next() * 2.0);
            // In every seventh column the middle point is missing, so the column has two separate
            // runs and the second is not joined to the first.
            broken.emplace_back(x, k == 1 && x % 7 == 0 ? kNaN : 20.0 + next() * 100.0);
            // Every eleventh column goes from far above the lane to far below it and so must fill
            // its whole height.
            wild.emplace_back(x, x % 11 == 0 ? (k == 0 ? -1e9 : 1e9) : next() * kHeight);
        }
    // The bytes of 0x001EC80A from the lowest up, 0x0A, 0xC8 and 0x1E, with full alpha.
    const uint8_t colour[4] = {10, 200, 30, 255};
    for (const auto& [name, points] : {std::pair{"tall", tall}, std::pair{"thin", thin}, std::pair{"broken", broken},
                                      std::pair{"wild", wild}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(LaneStroker::drawsColumnRuns(points, 1.0));
        Canvas c(kWidth, kHeight);
        c.stroker.stroke(points, 0x001EC80Au, 255, 1.0);
        const std::vector<uint8_t> expected = runsByTheRule(points, kWidth, kHeight, colour);
        // Counted in bytes and checked once, so that a wrong picture gives one failure instead of
        // thousands.
        int differences = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) differences += c.pixels[i] != expected[i];
        EXPECT_EQ(differences, 0);
        // Over a picture already there the runs replace only their pixels.
        Canvas under(kWidth, kHeight);
        // The ground has the bytes 0x20, 0x40, 0x80, none equal to the trace's, so a pixel is
        // clearly either replaced or kept.
        under.stroker.fill(0x00804020u, 255);
        under.stroker.stroke(points, 0x001EC80Au, 255, 1.0);
        int kept = 0, replaced = 0;
        for (std::size_t i = 0; i < expected.size(); i += 4) {
            const bool inked = expected[i] == colour[0] && expected[i + 1] == colour[1] && expected[i + 2] == colour[2];
            const uint8_t* p = &under.pixels[i];
            if (inked)
                replaced += p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
            else
                kept += p[0] == 0x20 && p[1] == 0x40 && p[2] == 0x80;
            EXPECT_TRUE(inked ? (p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2])
                              : (p[0] == 0x20 && p[1] == 0x40 && p[2] == 0x80))
                << "pixel " << i / 4;
            // Stops at the first wrong pixel. Failures recorded earlier in the test count too, so
            // the loop may then end after one pixel and the two counts below be incomplete.
            if (::testing::Test::HasFailure()) break;
        }
        // Guards against an empty comparison: each trace has to ink some pixels and leave others
        // alone.
        EXPECT_GT(replaced, 0);
        EXPECT_GT(kept, 0);
    }
}

TEST(LaneStrokeTest, OpaqueFillsWriteTheColourWithinTheirBoundsOnly) {
    // Rows with 8 bytes of padding past the pixels, which no fill touches.
    constexpr int32_t kWidth = 6, kHeight = 4, kStride = kWidth * 4 + 8;
    // The buffer starts with a byte that no colour used here contains, so any write into the
    // padding shows.
    std::vector<uint8_t> pixels(std::size_t(kStride) * kHeight, 0xAB);
    LaneStroker stroker;
    stroker.attach(pixels.data(), kWidth, kHeight, kStride);
    const auto at = [&](int32_t x, int32_t y) { return &pixels[std::size_t(y) * kStride + std::size_t(x) * 4]; };
    const auto is = [&](int32_t x, int32_t y, std::vector<uint8_t> rgba) {
        return std::vector<uint8_t>(at(x, y), at(x, y) + 4) == rgba;
    };
    // The colour's top byte is 0 and the pixels still come out with alpha 255, because the opacity
    // is the second argument.
    stroker.fill(0x00332211u, 255);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) EXPECT_TRUE(is(x, y, {0x11, 0x22, 0x33, 255})) << x << "," << y;
    stroker.fill(0xFF665544u, 255, 2, 4);
    // The last four arguments are left, top, right and bottom. This one is cut at the left edge to
    // columns 0 and 1 of rows 1 and 2, the next at the lower right to the single pixel (5, 3).
    stroker.fillRect(0x00998877u, 255, -3, 1, 2, 3);
    stroker.fillRect(0x00998877u, 255, 5, 3, 9, 9);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            std::vector<uint8_t> want = {0x11, 0x22, 0x33, 255};
            if (x >= 2 && x < 4) want = {0x44, 0x55, 0x66, 255};
            if ((x < 2 && y >= 1 && y < 3) || (x == 5 && y == 3)) want = {0x77, 0x88, 0x99, 255};
            EXPECT_TRUE(is(x, y, want)) << x << "," << y;
        }
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t k = kWidth * 4; k < kStride; ++k) EXPECT_EQ(pixels[std::size_t(y) * kStride + k], 0xAB);
    // Nothing for empty or reversed bounds.
    const std::vector<uint8_t> before = pixels;
    // An empty range of columns, a rectangle with its corners swapped, and one that starts at
    // column 7, beyond the six there are.
    stroker.fill(0x000000FFu, 255, 4, 4);
    stroker.fillRect(0x000000FFu, 255, 3, 3, 1, 1);
    stroker.fillRect(0x000000FFu, 255, 7, 0, 9, 4);
    EXPECT_EQ(pixels, before);
}

TEST(LaneStrokeTest, FlashPulsesTwicePerPhaseTowardsTheFlashColour) {
    const uint32_t blue = 0xFFFF0000u;
    const uint32_t yellow = 0xFF00FFFFu;
    struct Case {
        double phase;
        double opacity;
        uint32_t colour;
        int alpha;
    };
    // The phase sets the strength of the pulse, which mixes the colour and scales the alpha; the
    // opacity scales the alpha only, so the second peak is still pure yellow. Phase 1.0 already
    // lies outside, so the range excludes its end.
    const Case cases[] = {
        {0.0, 1.0, blue, 0},          // the pulse starts dark
        {0.25, 1.0, yellow, 255},     // first peak
        {0.5, 1.0, blue, 0},          // between the pulses
        {0.75, 0.5, yellow, 127},     // second peak, half opaque
        {0.125, 1.0, 0xFF7F7F7Fu, 127},  // halfway: every channel halfway
        {1.0, 1.0, blue, 0},          // outside the phase: no flash
        {-0.25, 1.0, blue, 0},
    };
    for (const Case& c : cases) {
        const FlashStroke f = flashStroke(blue, yellow, c.phase, c.opacity);
        EXPECT_EQ(f.colour, c.colour) << c.phase;
        EXPECT_NEAR(f.alpha, c.alpha, 1) << c.phase;
    }
}

TEST(LaneStrokeTest, ColumnsAreMarkedOncePerPaint) {
    ColumnMarks marks;
    // Ten columns are numbered 0 to 9. Columns outside give false just like marked ones, so a
    // caller can skip both with one test.
    marks.reset(10);
    EXPECT_TRUE(marks.mark(3));
    EXPECT_FALSE(marks.mark(3));
    EXPECT_FALSE(marks.mark(-1));
    EXPECT_FALSE(marks.mark(10));
    EXPECT_TRUE(marks.mark(9));
    marks.reset(10);
    EXPECT_TRUE(marks.mark(3)) << "a new paint starts clear";
}

TEST(LaneStrokeTest, GradientsAndRoundedBoxes) {
    // Black from alpha 16 at the top to 80 at the bottom over white.
    Canvas g(4, 8);
    // Fills columns 1 and 2 over the whole height, as no rows are given; the columns beside them
    // stay white.
    g.stroker.fillGradient(0xFF000000u, 16, 80, 1, 3);
    EXPECT_TRUE(g.white(0, 4));
    EXPECT_TRUE(g.white(3, 4));
    EXPECT_NEAR(g.at(1, 0)[0], 255 - 16, 1);
    // Row 7 of 8 sits at 224 of 256: alpha 16 + 64 * 224 / 255 = 72.
    EXPECT_NEAR(g.at(2, 7)[0], 255 - 72, 1);
    // Black grows more opaque downwards, so no row may be brighter than the one above it.
    for (int32_t y = 1; y < 8; ++y) EXPECT_LE(g.at(1, y)[0], g.at(1, y - 1)[0]) << y;

    Canvas b(30, 20);
    b.stroker.roundedBox(2, 2, 28, 18, 2.0, 0xFF00FF00u, 255, 0xFF000000u, 255);
    EXPECT_EQ(b.at(15, 10)[1], 255);
    EXPECT_LT(b.at(15, 10)[0], 5) << "filled green inside";
    EXPECT_LT(b.at(15, 2)[1], 40) << "the outline is black";
    EXPECT_TRUE(b.white(1, 10));
    EXPECT_TRUE(b.white(15, 19));
    // Fill and outline both have no red, so red left in the corner pixel can come only from the
    // white ground showing through.
    EXPECT_GT(b.at(2, 2)[0], 100) << "the corner is rounded off";
}

// What a replay of recorded calls changes stays inside the rows said to be
// reached, and boxes and rectangles reach only a few rows past their own.
TEST(LaneStrokeTest, RecordedCallsChangeNoRowOutsideTheRowsTheyReach) {
    constexpr int32_t kWidth = 40, kHeight = 60;
    struct Case {
        const char* name;
        std::function<void(LaneStroker&)> draw;
        int32_t mostRows;  // at most this many rows reached
    };
    // Rectangles and gradients have to be exact after clipping: rows 10 to 17 give 7, and 55 to 80
    // in a picture of 60 rows give 5. Boxes may reach a few rows more for their outline, as with
    // 19 for a box 15 rows high. Fills and strokes may claim the whole height.
    const std::vector<Case> cases{
        {"nothing", [](LaneStroker&) {}, 0},
        {"a rectangle", [](LaneStroker& s) { s.fillRect(0xFF0000FFu, 200, 3, 10, 30, 17); }, 7},
        {"a rectangle over the top", [](LaneStroker& s) { s.fillRect(0xFF0000FFu, 255, 0, -5, 9, 4); }, 4},
        {"a rectangle past the bottom", [](LaneStroker& s) { s.fillRect(0xFF0000FFu, 255, 0, 55, 9, 80); }, 5},
        {"a gradient's rows", [](LaneStroker& s) { s.fillGradient(0xFF00FF00u, 16, 80, 5, 20, 22, 31); }, 9},
        {"a gradient to the bottom", [](LaneStroker& s) { s.fillGradient(0xFF00FF00u, 16, 80, 0, -1, 40); }, 20},
        {"a box on whole pixels",
         [](LaneStroker& s) { s.roundedBox(4, 5, 30, 20, 2.0, 0xFF00FF00u, 127, 0xFF000000u, 85); }, 19},
        {"a box between pixels",
         [](LaneStroker& s) { s.roundedBox(4.5, 30.25, 36.75, 41.6, 2.0, 0xFF00FF00u, 255, 0xFF000000u, 255); },
         17},
        {"a box and a hovered row",
         [](LaneStroker& s) {
             s.roundedBox(4, 5, 30, 20, 2.0, 0xFF00FF00u, 127, 0xFF000000u, 85);
             // Rows 8 to 13 lie inside the box, so the limit is the same as for the box alone.
             s.fillGradient(0xFF0000FFu, 16, 80, 5, 29, 8, 14);
         },
         19},
        {"a fill", [](LaneStroker& s) { s.fill(0xFF123456u, 40); }, kHeight},
        {"a stroke",
         [](LaneStroker& s) {
             s.stroke({TracePoint{0, 12.0}, TracePoint{20, 50.0}, TracePoint{39, 3.0}}, 0xFF0000FFu, 255, 2.0);
         },
         kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StrokeOp> ops;
        LaneStroker recorder;
        // Recording needs only the size and no pixels. The calls go into ops, which therefore has
        // to outlive the recording.
        recorder.startRecording(ops, kWidth, kHeight);
        c.draw(recorder);
        recorder.stopRecording();
        // The result is the first row and the row after the last. Starting from -1 shows that both
        // are set even when nothing was recorded, where they must be equal.
        int32_t top = -1, bottom = -1;
        LaneStroker::rowsReached(ops, kHeight, top, bottom);
        ASSERT_GE(top, 0);
        ASSERT_LE(top, bottom);
        ASSERT_LE(bottom, kHeight);
        EXPECT_LE(bottom - top, c.mostRows);
        // Over a pattern, so that any blend shows.
        std::vector<uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + 3);
        const std::vector<uint8_t> before = pixels;
        LaneStroker player;
        player.attach(pixels.data(), kWidth, kHeight, kWidth * 4);
        player.replay(ops);
        // These start crossed, top 60 and bottom 0, and stay so when no byte changes; that is how
        // the checks below tell an untouched picture.
        int32_t changedTop = kHeight, changedBottom = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (std::size_t i = std::size_t(y) * kWidth * 4; i < std::size_t(y + 1) * kWidth * 4; ++i)
                if (pixels[i] != before[i]) {
                    changedTop = std::min(changedTop, y);
                    changedBottom = std::max(changedBottom, y + 1);
                }
        // A replay that drew nothing would keep within any rows, so each drawing case must change
        // something.
        if (c.mostRows > 0) {
            ASSERT_LT(changedTop, changedBottom) << "the case draws something";
        }
        if (changedTop < changedBottom) {
            EXPECT_GE(changedTop, top);
            EXPECT_LE(changedBottom, bottom);
        }
    }
}

// Calls replayed with red and blue swapped draw into a buffer of native
// words (bytes blue, green, red, alpha) the very bytes they draw into an
// RGBA one, red and blue changing places: each kind of call, over an opaque
// fill and a half-transparent one, so that blends are compared too.
TEST(LaneStrokeTest, ASwappedReplayDrawsTheRgbaPictureWithRedAndBlueChangingPlaces) {
    constexpr int32_t kW = 64, kH = 48;
    struct Case {
        const char* name;
        std::function<void(LaneStroker&)> draw;
    };
    // Two points in every column, with values from 10 to 39, so they stay within the 48 rows and
    // form column runs.
    std::vector<TracePoint> dense;
    for (int32_t x = 0; x < kW; ++x) {
        dense.emplace_back(x, 10.0 + (x * 7) % 30);
        dense.emplace_back(x, 12.0 + (x * 5) % 25);
    }
    const std::vector<TracePoint> sparse{{2, 5.0, true}, {20, 40.0, true}, {40, 12.5, false}, {60, 30.0, true}};
    // Lines and column runs are called directly, not through stroke, so each case exercises the
    // path it names.
    const Case cases[] = {
        {"an opaque fill", [](LaneStroker& s) { s.fill(0xFF123456u, 255); }},
        {"a blended fill of columns", [](LaneStroker& s) { s.fill(0xFF9A3C11u, 120, 5, 40); }},
        {"a rectangle", [](LaneStroker& s) { s.fillRect(0xFF20C0E0u, 200, 3, 4, 50, 30); }},
        {"a gradient", [](LaneStroker& s) { s.fillGradient(0xFFE01080u, 16, 200, 0, -1, 10, 40); }},
        {"a rounded box", [](LaneStroker& s) { s.roundedBox(4.5, 5.25, 40.75, 30.5, 3.0, 0xFF30A0F0u, 140, 0xFF804020u, 230); }},
        {"anti-aliased lines", [&](LaneStroker& s) { s.strokeLines(sparse, 0xFF2080F0u, 255, 1.5); }},
        {"blended wide lines", [&](LaneStroker& s) { s.strokeLines(sparse, 0xFFF08020u, 150, 3.0); }},
        {"column runs", [&](LaneStroker& s) { s.strokeColumnRuns(dense, 0xFF10E070u, 255); }},
        {"blended column runs", [&](LaneStroker& s) { s.strokeColumnRuns(dense, 0xFF7010E0u, 100); }},
        {"sample markers", [&](LaneStroker& s) { s.sampleMarkers(sparse, 0xFFC04010u, 170); }},
    };
    for (const uint8_t under : {uint8_t(255), uint8_t(128)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (under == 255 ? " over an opaque fill" : " over a blended one"));
            std::vector<StrokeOp> ops;
            LaneStroker recorder;
            recorder.startRecording(ops, kW, kH);
            // The ground is recorded too and so goes through the swap as well. At 128 over the
            // zeroed buffer it leaves pixels that are not opaque, which makes the blending of
            // alpha part of the comparison.
            recorder.fill(0xFF406080u, under);
            c.draw(recorder);
            recorder.stopRecording();
            std::vector<uint8_t> rgba(std::size_t(kW) * kH * 4, 0), native(rgba.size(), 0);
            LaneStroker stroker;
            stroker.attach(rgba.data(), kW, kH, kW * 4);
            // The same recording is played twice with the same stroker, so only the swap flag can
            // make the two pictures differ.
            stroker.replay(ops);
            stroker.attach(native.data(), kW, kH, kW * 4);
            stroker.replay(ops, true);
            stroker.attach(nullptr, 0, 0, 0);
            int differing = 0, drawn = 0;
            for (std::size_t i = 0; i < rgba.size(); i += 4) {
                // Green and alpha must match in place, blue and red crosswise: the red of an RGBA
                // pixel is byte 0, that of a native one byte 2.
                differing += native[i] != rgba[i + 2] || native[i + 1] != rgba[i + 1] || native[i + 2] != rgba[i] ||
                             native[i + 3] != rgba[i + 3];
                drawn += rgba[i + 3] != 0;
            }
            EXPECT_EQ(differing, 0);
            // Two blank buffers would match as well, so something must have been drawn.
            EXPECT_GT(drawn, 0);
        }
    }
}

}  // namespace
}  // namespace yev
