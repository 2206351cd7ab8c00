/*
 * Checks how RulerScale turns times and distances into pixel columns and back, and how markers are
 * sized, placed, found under the mouse and described on top of that mapping. The scale() helper
 * builds a time ruler from seconds and margins. Most tests choose widths that make one column
 * worth one second, so expected columns can be read straight from the times. Marker placement and
 * hit testing share the same scale and must agree on the column of an entry.
 */
#include "logdata/view/RulerScale.h"

#include "framework/services/system/DateTime.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

// Whole seconds to the nanoseconds that TimeValue counts.
TimeValue sec(int64_t s) { return TimeValue(s * 1000000000); }

RulerScale scale(int64_t from, int64_t to, int32_t width, int32_t left = 0, int32_t right = 0) {
    RulerScale s;
    s.visibleRange = RangeVariant(TimeRange(sec(from), sec(to)));
    s.clientWidth = width;
    s.leftMargin = left;
    s.rightMargin = right;
    return s;
}

TEST(RulerScaleTest, ValuesMapToColumnsAndBack) {
    // 101 plot columns over 100 s: one second per column.
    const RulerScale s = scale(0, 100, 131, 20, 10);
    struct Case {
        int64_t seconds;
        int32_t x;
    };
    // The two sides differ: a value before the start gives -1, while 101 s still gets a column,
    // 121, in the right margin.
    for (const Case& c : {Case{0, 20}, Case{50, 70}, Case{100, 120}, Case{-1, -1}, Case{101, 121}})
        EXPECT_EQ(s.xOf(AxisValue(sec(c.seconds))), c.x) << c.seconds;
    EXPECT_EQ(s.valueAt(20), AxisValue(sec(0)));
    EXPECT_EQ(s.valueAt(70), AxisValue(sec(50)));
    EXPECT_EQ(s.valueAt(120), AxisValue(sec(100)));

    // One pixel wide: the start, never a division by zero.
    const RulerScale narrow = scale(5, 10, 1);
    EXPECT_EQ(narrow.valueAt(0), AxisValue(sec(5)));
    EXPECT_EQ(narrow.valueAt(7), AxisValue(sec(5)));

    // No range yet: nothing is inside it.
    RulerScale none;
    none.clientWidth = 100;
    EXPECT_EQ(none.xOf(AxisValue(sec(1))), -1);
    EXPECT_EQ(none.offsetOf(AxisValue(sec(1))), 0);
    EXPECT_EQ(none.valueAt(50), AxisValue(sec(0)));

    // A distance value against a time range is outside, not an error.
    EXPECT_EQ(s.xOf(AxisValue(3.0)), -1);

    RulerScale distance;
    distance.visibleRange = RangeVariant(DistanceRange(1000.0, 2000.0));
    // Eleven columns make ten steps of 100 each, so 1500 is column 5 and column 2 is 1200.
    distance.clientWidth = 11;
    EXPECT_EQ(distance.xOf(AxisValue(1500.0)), 5);
    EXPECT_EQ(distance.valueAt(2), AxisValue(1200.0));
}

TEST(RulerScaleTest, SpansAreClippedToTheVisibleRange) {
    const RulerScale s = scale(0, 100, 101);
    struct Case {
        int64_t from, to;
        int32_t x0, x1;
    };
    // A span that overlaps the view is cut to it, as -50..20 becomes 0..20. One wholly to either
    // side gives -1 for both ends, as does an empty range.
    for (const Case& c : {Case{10, 20, 10, 20}, Case{-50, 20, 0, 20}, Case{90, 200, 90, 100}, Case{200, 300, -1, -1},
                          Case{-30, -10, -1, -1}})
        EXPECT_EQ(s.spanOf(RangeVariant(TimeRange(sec(c.from), sec(c.to)))), std::make_pair(c.x0, c.x1))
            << c.from << ".." << c.to;
    EXPECT_EQ(s.spanOf(RangeVariant()), std::make_pair(-1, -1));
}

TEST(RulerScaleTest, GlyphsAreSizedFromTheHeight) {
    struct Case {
        int32_t height, width, tall;
    };
    // The heights match seven eighths of the ruler, rounded down: 40 gives 35 and 20 gives 17.
    // Every width is odd, so a glyph has a middle column, and it stays at least 1 even for a
    // height of 0.
    for (const Case& c : {Case{40, 11, 35}, Case{16, 5, 14}, Case{20, 5, 17}, Case{0, 1, 0}}) {
        const MarkerGlyph g = markerGlyph(c.height);
        EXPECT_EQ(g.width, c.width) << c.height;
        EXPECT_EQ(g.height, c.tall) << c.height;
        // The glyph stands on the bottom edge, with the spare height above it.
        EXPECT_EQ(g.top, c.height - c.tall);
    }
    // For height 40 the glyph is 11 wide, 5 columns either side of x = 100, and starts at y = 5.
    // The added half puts points at pixel centres. The fourth point is the tip at the bottom; the
    // sides end 6 pixels above it.
    const auto outline = markerOutline(100, markerGlyph(40));
    EXPECT_EQ(outline[0], std::make_pair(95.5, 5.5));
    EXPECT_EQ(outline[1], std::make_pair(105.5, 5.5));
    EXPECT_EQ(outline[2], std::make_pair(105.5, 34.5));
    EXPECT_EQ(outline[3], std::make_pair(100.5, 40.5));
    EXPECT_EQ(outline[4], std::make_pair(95.5, 34.5));
}

TEST(RulerScaleTest, OneGlyphPerColumnButTheTooltipNamesTheLastEntry) {
    const RulerScale s = scale(0, 100, 101);
    const std::vector<MarkerEntry> entries = {
        {0, AxisValue(sec(10)), 1}, {1, AxisValue(sec(10)), 2}, {2, AxisValue(sec(50)), 3},
        {3, AxisValue(sec(150)), 4},  // outside the view
    };
    // Entries 0 and 1 share column 10. Only the first gets a glyph, while markerUnder() answers
    // with the last, entry 1.
    const std::vector<PlacedMarker> placed = placeMarkers(entries, s);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].entry, 0u);
    EXPECT_EQ(placed[0].x, 10);
    EXPECT_EQ(placed[1].entry, 2u);
    EXPECT_EQ(markerUnder(entries, s, 10, 11), 1);
    // A width of 11 around column 10 reaches 5 pixels each way, so 14 hits and 16 misses.
    EXPECT_EQ(markerUnder(entries, s, 14, 11), 1);  // inside the glyph box
    EXPECT_EQ(markerUnder(entries, s, 16, 11), -1);
    EXPECT_EQ(markerUnder(entries, s, 52, 11), 2);
    EXPECT_EQ(markerUnder({}, s, 10, 11), -1);
}

TEST(RulerScaleTest, TooltipTexts) {
    LogDataMarker m;
    m.kind = 1;
    m.time = TimeValue(61500000000);
    // 61.5 s is shown as minutes, seconds and milliseconds. Without a name, note or date the text
    // ends after the time line.
    EXPECT_EQ(markerToolTip(m), vorn::String(L"Hand\n01:01.500\n"));

    m.kind = 255;
    m.name = vorn::String(L"Start line");
    m.note = vorn::String(L"wet");
    // The second argument is nanoseconds into the day, here 13:05:07.25; trailing zeros of the
    // fraction are dropped in the text.
    m.date = vorn::DateTime(2460000, (int64_t(13) * 3600 + 5 * 60 + 7) * 1000000000 + 250000000);
    const vorn::String full = markerToolTip(m);
    EXPECT_TRUE(full.StartsWith(vorn::String(L"Beacon\n01:01.500 - Start line\n"))) << full.ToStdString();
    EXPECT_TRUE(full.EndsWith(vorn::String(L" 13:05:07.25\n\nwet"))) << full.ToStdString();
    // The date itself is checked only for containing a slash, so its field order is not fixed by
    // this test.
    EXPECT_NE(full.find(vorn::String(L"/")), vorn::String::npos);

    // With day 0 no date is printed: the line break directly before 09:00:00.0 shows that. One
    // decimal remains even when the fraction is zero.
    m.date = vorn::DateTime(0, int64_t(9) * 3600 * 1000000000);
    EXPECT_NE(markerToolTip(m).find(vorn::String(L"\n09:00:00.0\n")), vorn::String::npos) << markerToolTip(m).ToStdString();

    EXPECT_EQ(markerKindName(6), vorn::String(L"Overrun Reset"));
    EXPECT_EQ(markerKindName(9), vorn::String());
}

TEST(RulerScaleTest, KindNamesAndPositionsOfTheOtherKind) {
    EXPECT_EQ(markerKindName(0), vorn::String(L"Power"));
    EXPECT_EQ(markerKindName(7), vorn::String(L"Underrun"));
    // 8 and 254 are the edges of the gap between the numbered kinds and 255; kinds in it have an
    // empty name.
    EXPECT_EQ(markerKindName(8), vorn::String());
    EXPECT_EQ(markerKindName(254), vorn::String());
    EXPECT_EQ(markerKindName(255), vorn::String(L"Beacon"));

    // The kind of range follows from the values it is built with: doubles make a distance range,
    // TimeValues a time range.
    const RangeVariant distance(AxisValue(0.0), AxisValue(100.0));
    const RangeVariant time(AxisValue(TimeValue(0)), AxisValue(TimeValue(100)));
    // 50 would lie within 0..100 as a number, but a position of the other kind is never inside.
    EXPECT_FALSE(rangeContains(distance, AxisValue(TimeValue(50))));
    EXPECT_FALSE(rangeContains(time, AxisValue(50.0)));
    // Both ends belong to the range.
    EXPECT_TRUE(rangeContains(time, AxisValue(TimeValue(100))));
    EXPECT_TRUE(rangeContains(distance, AxisValue(0.0)));
    EXPECT_FALSE(rangeContains(distance, AxisValue(100.5)));
}

}  // namespace
}  // namespace yev
