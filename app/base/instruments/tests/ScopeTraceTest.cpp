// The scope trace's vertices over a small ring in both sweep modes, the
// flat channel's mapping, the columns read in place, and a trace that stays
// on its axis when the scope's amplitude and vertical offset change.

#include "app/base/instruments/ScopeTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using vorn::ScopeBucket;

// Rewinds first, so each call walks the trace from its start. Printing with %g keeps six
// significant digits, which hides rounding noise in the coordinates, and a command other than
// MoveTo is written as "L".
std::string path(ScopeTraceSource& source) {
    std::string out;
    source.rewind();
    double x = 0, y = 0;
    for (unsigned c; (c = source.vertex(&x, &y)) != ScopeTraceSource::Stop;) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%g,%g ", c == ScopeTraceSource::MoveTo ? "M" : "L", x, y);
        out += text;
    }
    return out;
}

// The arguments follow the bucket's field order: minimum, maximum, first, last.
ScopeBucket data(double min, double max, double first, double last) { return {min, max, first, last, true}; }
// A column without samples carries one value in its four fields, so it has no range and adds a
// single vertex.
ScopeBucket blank(double v) { return {v, v, v, v, false}; }

// Values 0..10 over a plot 100 high, full height, no offset.
ScopeTraceMapping tenOver(double percentHeight = 100.0, double percentOffset = 0.0) {
    return scopeTraceMapping({0.0, 10.0, percentHeight, percentOffset}, 1.0, 0.0);
}

}  // namespace

TEST(ScopeTrace, ABucketWithARangeDrawsItsStrokeAndLeavesFromItsLastValue) {
    // Four columns over 40 pixels are 10 wide, and a value v lands at 100 - 10v - 0.5. The bucket
    // (2, 8, 4, 6) is entered at its first value, y 59.5, then gets a separate stroke half a pixel
    // to the right from 19.5 to 79.5. The line resumes at its last value, y 39.5. Scrolling keeps
    // this order of first and last although x runs leftwards.
    const std::vector<ScopeBucket> ring = {data(5, 5, 5, 5), data(2, 8, 4, 6), blank(6), data(0, 10, 10, 0)};
    struct Case {
        ScopeType type;
        uint32_t current;
        const char* vertices;
    };
    const Case cases[] = {
        {kScopeNormal, 2,
         "L0,49.5 L10,59.5 M10.5,19.5 L10.5,79.5 M10,39.5 L20,39.5 L30,-0.5 M30.5,-0.5 L30.5,99.5 M30,99.5 "},
        // The current bucket (2) at the right edge, older ones leftwards.
        {kScopeScrollFromRight, 2,
         "L30,39.5 L20,59.5 M20.5,19.5 L20.5,79.5 M20,39.5 L10,49.5 L0,-0.5 M0.5,-0.5 L0.5,99.5 M0,99.5 "},
        // The newest column is the ring's first: older ones come from its end.
        {kScopeScrollFromRight, 0,
         "L30,49.5 L20,-0.5 M20.5,-0.5 L20.5,99.5 M20,99.5 L10,39.5 L0,59.5 M0.5,19.5 L0.5,79.5 M0,39.5 "},
    };
    for (const Case& c : cases) {
        ScopeTraceSource source(&ring, &c.current, c.type, 40.0, 100.0, tenOver());
        EXPECT_EQ(path(source), c.vertices) << int(c.type);
        EXPECT_EQ(path(source), c.vertices) << "a rewind starts again";
    }
}

TEST(ScopeTrace, HeightOffsetAndAFlatChannelPlaceTheValues) {
    const std::vector<ScopeBucket> ring = {blank(0.25), blank(5)};
    const std::vector<ScopeBucket> ends = {blank(0), blank(10)};
    struct Case {
        const char* what;
        const std::vector<ScopeBucket>* ring;
        ScopeTraceMapping mapping;
        const char* vertices;
    };
    // At half height 0.25 rises 100 x 0.5 x 0.025 = 1.25 pixels, giving 98.25. The flat channel
    // has no range to divide by, so its percentages, amplitude and offset do not count: 0.25 gives
    // 100 x 0.75 - 0.5 = 74.5, and 5 would give -400.5 but is held at -1.5.
    const Case cases[] = {
        {"the minimum on the bottom edge, the maximum on the top", &ends, tenOver(), "L0,99.5 L5,-0.5 "},
        {"half height", &ring, tenOver(50.0), "L0,98.25 L5,74.5 "},
        {"half height, raised by a quarter", &ring, tenOver(50.0, 25.0), "L0,73.25 L5,49.5 "},
        {"the band in the upper half", &ends, tenOver(50.0, 50.0), "L0,49.5 L5,-0.5 "},
        // Minimum equals maximum: y = H x (1 - v) - 0.5, clamped to the plot's edge.
        {"a flat channel", &ring, scopeTraceMapping({3.0, 3.0, 100.0, 40.0}, 2.0, 0.5), "L0,74.5 L5,-1.5 "},
    };
    const uint32_t head = 0;
    for (const Case& c : cases) {
        ScopeTraceSource source(c.ring, &head, kScopeNormal, 10.0, 100.0, c.mapping);
        EXPECT_EQ(path(source), c.vertices) << c.what;
    }
}

TEST(ScopeTrace, ValuesOffThePlotOrNotANumberStayOnItsEdge) {
    const std::vector<ScopeBucket> ring = {blank(1e300), blank(-50), blank(std::numeric_limits<double>::quiet_NaN())};
    const uint32_t head = 0;
    ScopeTraceSource source(&ring, &head, kScopeNormal, 30.0, 100.0, tenOver());
    // The limits lie one pixel outside the plot before the half-pixel shift, hence -1.5 and 100.5.
    // Not a number goes to the lower edge.
    EXPECT_EQ(path(source), "L0,-1.5 L10,100.5 L20,100.5 ");
    const std::vector<ScopeBucket> none;
    for (ScopeType type : {kScopeNormal, kScopeScrollFromRight}) {
        // An empty ring and a null one both end at the first vertex, in either mode.
        ScopeTraceSource empty(&none, &head, type, 30.0, 100.0, tenOver());
        EXPECT_EQ(path(empty), "") << int(type);
        ScopeTraceSource noColumns(nullptr, &head, type, 30.0, 100.0, tenOver());
        EXPECT_EQ(path(noColumns), "") << int(type);
    }
}

TEST(ScopeTrace, EachRewindReadsTheColumnsAndTheNewestIndexAsTheyAreThen) {
    std::vector<ScopeBucket> ring = {blank(1), blank(2), blank(3)};
    uint32_t head = 1;
    // The source is given the addresses of the ring and the index, so both must outlive it, and
    // changes made between two walks show up in the next one.
    ScopeTraceSource source(&ring, &head, kScopeScrollFromRight, 30.0, 100.0, tenOver());
    EXPECT_EQ(path(source), "L20,79.5 L10,89.5 L0,69.5 ");
    ring[1] = data(4, 6, 4, 6);
    head = 2;
    EXPECT_EQ(path(source), "L20,69.5 L10,59.5 M10.5,39.5 L10.5,59.5 M10,39.5 L0,89.5 ");
}

TEST(ScopeTrace, TheTraceMeetsItsAxisAtEveryAmplitudeAndOffset) {
    const double h = 200.0;
    const ScopeChannelScale channel{-20.0, 80.0, 60.0, 10.0};
    const double values[] = {-20.0, 0.0, 30.0, 80.0};
    const struct {
        double amplitude, offset;
    } settings[] = {{1.0, 0.0}, {2.0, 0.0}, {0.5, 0.0}, {2.0, 0.5}, {0.25, 1.0}};
    for (const auto& s : settings) {
        // The axis range and the trace mapping come from two separate functions that must agree; a
        // change to one alone makes the trace drift from its ticks.
        const ScopeValueRange range = scopeValueRange(channel, s.amplitude, s.offset);
        const ScopeTraceMapping mapping = scopeTraceMapping(channel, s.amplitude, s.offset);
        for (double v : values) {
            // Where the axis puts the value's tick (before rounding to pixels).
            const double axis = h - (v - range.bottom) * (h / range.width);
            // The vertex formula without its half-pixel shift and clamping. For value 30 at
            // amplitude 1 and offset 0 it is 200 - 200 x 0.006 x 50 - 200 x 0.1 = 120.
            const double trace = h - h * mapping.scale * (v + mapping.shift) - h * mapping.offsetFraction;
            EXPECT_NEAR(trace, axis, 1e-9) << "amplitude " << s.amplitude << " offset " << s.offset << " value " << v;
        }
    }
    // At amplitude 1 and offset 0 the trace keeps the channel's own mapping.
    const ScopeTraceMapping own = scopeTraceMapping(channel, 1.0, 0.0);
    // 60 percent of the height is spread over a range of 80 - (-20) = 100; the other 100 turns the
    // percentage into a fraction.
    EXPECT_DOUBLE_EQ(own.scale, 60.0 / (100.0 * 100.0));
    EXPECT_DOUBLE_EQ(own.shift, 20.0);
    EXPECT_DOUBLE_EQ(own.offsetFraction, 0.1);
}
