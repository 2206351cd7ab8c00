#include "logdata/view/SegmentItems.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

TimeValue sec(int64_t s) { return TimeValue(s * 1000000000); }

TEST(SegmentItemsTest, ShortLabels) {
    struct Case {
        const wchar_t* label;
        const wchar_t* want;
    };
    for (const Case& c : {Case{L"Turn 3", L"T3"}, Case{L"Lap 12", L"L12"}, Case{L"Out Lap", L"O"}, Case{L"3rd", L"3"},
                          Case{L"", L""}, Case{L"  Hairpin 10 a 2 ", L"H10"}, Case{L"S1", L"S1"}})
        EXPECT_EQ(shortLabel(vorn::String(c.label)), vorn::String(c.want)) << vorn::String(c.label).ToStdString();
}

RulerScale timeScale(int64_t from, int64_t to) {
    RulerScale s;
    s.visibleRange = RangeVariant(TimeRange(sec(from), sec(to)));
    s.clientWidth = 111;
    s.leftMargin = 10;
    return s;  // 101 columns, one per second from x = 10
}

TEST(SegmentItemsTest, TimeViewLapsAreClippedAndSplitBySegments) {
    const std::vector<LogDataLap> laps = {
        {sec(0), sec(30), {sec(0), sec(10), sec(20)}},
        {sec(30), sec(80), {sec(30), sec(50), sec(70)}},
        {sec(80), sec(130), {sec(80), sec(90)}},  // two splits for three segments: no segment items
        {sec(200), sec(260), {}},                 // outside the view
    };
    StripSources src;
    src.laps = &laps;
    src.lapName = [](int32_t k) { return vorn::String::Format(L"Lap %d", k + 1); };
    src.segments = {{vorn::String(L"Turn 1"), 0, 1}, {vorn::String(L"Back Straight"), 100, 0},
                    {vorn::String(L"Turn 2"), 200, 2}};
    const StripRows rows = buildStripRows(src, timeScale(5, 105));

    ASSERT_EQ(rows.laps.size(), 3u);
    EXPECT_EQ(rows.laps[0].x0, -1);  // starts before the view
    EXPECT_EQ(rows.laps[0].x1, 10 + 25);
    EXPECT_EQ(rows.laps[0].shortLabel, vorn::String(L"L1"));
    EXPECT_EQ(rows.laps[2].x1, 111);  // ends after the view: the plot's right end
    EXPECT_EQ(rows.laps[2].lap, 2);

    ASSERT_EQ(rows.segments.size(), 6u);
    EXPECT_EQ(rows.segments[0].label, vorn::String(L"Turn 1"));
    EXPECT_EQ(rows.segments[0].cornerKind, 1);
    EXPECT_EQ(rows.segments[2].label, vorn::String(L"Turn 2"));
    EXPECT_EQ(rows.segments[2].range, RangeVariant(TimeRange(sec(20), sec(30))));
    EXPECT_EQ(rows.segments[5].range, RangeVariant(TimeRange(sec(70), sec(80))));
    EXPECT_EQ(rows.segments[3].lap, -1);

    src.withSegments = false;
    EXPECT_TRUE(buildStripRows(src, timeScale(5, 105)).segments.empty());
    RulerScale narrow = timeScale(5, 105);
    narrow.clientWidth = 10;
    EXPECT_TRUE(buildStripRows(src, narrow).laps.empty());
}

TEST(SegmentItemsTest, DistanceViewGetsAtMostOneItemPerSegment) {
    const std::vector<LogDataLap> laps = {{sec(0), sec(100), {}}};
    StripSources src;
    src.laps = &laps;
    src.distanceAt = [](TimeValue t) { return double(t.count) / 1e9 * 10.0; };  // 10 m/s
    src.segments = {{vorn::String(L"T1"), 0, 1}, {vorn::String(L"S"), 300, 0}, {vorn::String(L"T2"), 700, 2},
                    {vorn::String(L"Beyond"), 1500, 0}};
    RulerScale s;
    s.visibleRange = RangeVariant(DistanceRange(0.0, 1000.0));
    s.clientWidth = 1001;
    const StripRows rows = buildStripRows(src, s);
    ASSERT_EQ(rows.laps.size(), 1u);
    ASSERT_EQ(rows.segments.size(), 3u);
    EXPECT_EQ(rows.segments[1].range, RangeVariant(DistanceRange(300.0, 700.0)));
    EXPECT_EQ(rows.segments[2].range, RangeVariant(DistanceRange(700.0, 1000.0)));
    EXPECT_EQ(rows.segments[2].x1, 1000);
}

TEST(SegmentItemsTest, RowsBoxesHitsAndLabels) {
    EXPECT_EQ(stripRow(0, true, 41).height, 21);
    EXPECT_EQ(stripRow(1, true, 41).top, 20);
    EXPECT_EQ(stripRow(1, true, 41).height, 21);
    EXPECT_EQ(stripRow(0, false, 41).height, 41);

    struct Row {
        int32_t y;
        bool laps, segments;
        int32_t want;
    };
    for (const Row& r : {Row{0, true, true, 0}, Row{19, true, true, 0}, Row{20, true, true, 1}, Row{40, true, false, 1},
                         Row{39, true, false, 0}, Row{5, false, true, 1}, Row{41, true, true, -1}, Row{-1, true, true, -1},
                         Row{5, false, false, -1}})
        EXPECT_EQ(stripRowAt(r.y, 40, r.laps, r.segments), r.want) << r.y << r.laps << r.segments;

    RulerScale s = timeScale(0, 100);
    s.rightMargin = 5;
    StripItem before;
    before.x0 = -1;
    before.x1 = 40;
    const StripBox box = itemBox(before, stripRow(0, true, 40), s);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.width, 30);
    EXPECT_EQ(box.y, 1);
    EXPECT_EQ(box.height, 19);
    StripItem after;
    after.x0 = 100;
    after.x1 = 111;
    EXPECT_EQ(itemBox(after, stripRow(0, false, 40), s).width, 6);

    const std::vector<StripItem> items = {before, after};
    EXPECT_EQ(stripItemAt(items, 10, s), 0);
    EXPECT_EQ(stripItemAt(items, 40, s), -1);
    EXPECT_EQ(stripItemAt(items, 100, s), 1);
    EXPECT_EQ(stripItemAt(items, 5, s), -1);    // in the left margin
    EXPECT_EQ(stripItemAt(items, 106, s), -1);  // in the right margin

    EXPECT_EQ(labelChoice(40, 12, 60), 0);
    EXPECT_EQ(labelChoice(40, 12, 44), 1);
    EXPECT_EQ(labelChoice(40, 12, 16), 1);
    EXPECT_EQ(labelChoice(40, 12, 15), -1);
}

}  // namespace
}  // namespace yev
