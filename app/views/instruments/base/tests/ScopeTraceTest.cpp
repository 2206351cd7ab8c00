// The scope trace's vertices over a small ring in both sweep modes, the
// flat channel's mapping, and a trace that stays on its axis when the
// scope's amplitude and vertical offset change.

#include "app/views/instruments/base/ScopeTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using vorn::ScopeBucket;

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

ScopeBucket data(double min, double max, double first, double last) { return {min, max, first, last, true}; }
ScopeBucket blank(double v) { return {v, v, v, v, false}; }

// Values 0..10 over a plot 100 high, full height, no offset.
ScopeTraceMapping tenOver(double percentHeight = 100.0, double percentOffset = 0.0) {
    return scopeTraceMapping({0.0, 10.0, percentHeight, percentOffset}, 1.0, 0.0);
}

}  // namespace

TEST(ScopeTrace, ABucketWithARangeDrawsItsStrokeAndLeavesFromItsLastValue) {
    const std::vector<ScopeBucket> ring = {data(5, 5, 5, 5), data(2, 8, 4, 6), blank(6), data(0, 10, 10, 0)};
    struct Case {
        ScopeType type;
        uint32_t current;
        const char* vertices;
    };
    const Case cases[] = {
        {kScopeNormal, 2,
         "M0,50.5 L10,60.5 M10.5,20.5 L10.5,80.5 M10,40.5 L20,40.5 L30,0.5 M30.5,0.5 L30.5,100.5 M30,100.5 "},
        // The current bucket (2) at the right edge, older ones leftwards.
        {kScopeScrollFromRight, 2,
         "M30,40.5 L20,60.5 M20.5,20.5 L20.5,80.5 M20,40.5 L10,50.5 L0,0.5 M0.5,0.5 L0.5,100.5 M0,100.5 "},
    };
    for (const Case& c : cases) {
        ScopeTraceSource source(ring, c.current, c.type, 40.0, 100.0, 4, tenOver());
        EXPECT_EQ(path(source), c.vertices) << int(c.type);
        EXPECT_EQ(path(source), c.vertices) << "a rewind starts again";
    }
}

TEST(ScopeTrace, HeightOffsetAndAFlatChannelPlaceTheValues) {
    const std::vector<ScopeBucket> ring = {blank(0.25), blank(5)};
    struct Case {
        const char* what;
        ScopeTraceMapping mapping;
        const char* vertices;
    };
    const Case cases[] = {
        {"half height", tenOver(50.0), "M0,99.25 L5,75.5 "},
        {"half height, raised by a quarter", tenOver(50.0, 25.0), "M0,74.25 L5,50.5 "},
        // Minimum equals maximum: y = H x (1 - v), clamped to the plot's edge.
        {"a flat channel", scopeTraceMapping({3.0, 3.0, 100.0, 40.0}, 2.0, 0.5), "M0,75.5 L5,-0.5 "},
    };
    for (const Case& c : cases) {
        ScopeTraceSource source(ring, 0, kScopeNormal, 10.0, 100.0, 2, c.mapping);
        EXPECT_EQ(path(source), c.vertices) << c.what;
    }
}

TEST(ScopeTrace, ValuesOffThePlotOrNotANumberStayOnItsEdge) {
    const std::vector<ScopeBucket> ring = {blank(1e300), blank(-50), blank(std::numeric_limits<double>::quiet_NaN())};
    ScopeTraceSource source(ring, 0, kScopeNormal, 30.0, 100.0, 3, tenOver());
    EXPECT_EQ(path(source), "M0,-0.5 L10,101.5 L20,101.5 ");
    const std::vector<ScopeBucket> none;
    ScopeTraceSource empty(none, 0, kScopeNormal, 30.0, 100.0, 3, tenOver());
    EXPECT_EQ(path(empty), "");
}

TEST(ScopeTrace, TheTraceMeetsItsAxisAtEveryAmplitudeAndOffset) {
    const double h = 200.0;
    const ScopeChannelScale channel{-20.0, 80.0, 60.0, 10.0};
    const double values[] = {-20.0, 0.0, 30.0, 80.0};
    const struct {
        double amplitude, offset;
    } settings[] = {{1.0, 0.0}, {2.0, 0.0}, {0.5, 0.0}, {2.0, 0.5}, {0.25, 1.0}};
    for (const auto& s : settings) {
        const ScopeValueRange range = scopeValueRange(channel, s.amplitude, s.offset);
        const ScopeTraceMapping mapping = scopeTraceMapping(channel, s.amplitude, s.offset);
        for (double v : values) {
            // Where the axis puts the value's tick (before rounding to pixels).
            const double axis = h - (v - range.bottom) * (h / range.width);
            const double trace = h - h * mapping.scale * (v + mapping.shift) - h * mapping.offsetFraction;
            EXPECT_NEAR(trace, axis, 1e-9) << "amplitude " << s.amplitude << " offset " << s.offset << " value " << v;
        }
    }
    // At amplitude 1 and offset 0 the trace keeps the channel's own mapping.
    const ScopeTraceMapping own = scopeTraceMapping(channel, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(own.scale, 60.0 / (100.0 * 100.0));
    EXPECT_DOUBLE_EQ(own.shift, 20.0);
    EXPECT_DOUBLE_EQ(own.offsetFraction, 0.1);
}
