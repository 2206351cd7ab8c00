// The scope's sweep on a fake clock: samples folded into pixel columns,
// the columns time passes over, wraps, resets after two spans, stamps
// before the origin and channels past the list; then the time axis's
// caption and labels and the plot's room beside the axes and legend.

#include "app/base/instruments/ScopeHistory.h"
#include "app/base/instruments/ScopeTimeAxis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using History = vorn::ScopeHistory<vorn::ScopeBucket>;

// Four columns of 1000 µs (30 ms a division), two channels.
History fourColumns() {
    // One column lasts 30 ms x 1000 / 30 = 1000 µs, so a lap of four spans 4000 µs. The two
    // channels are added empty, and resizeHistory gives each its four blank columns.
    History h;
    h.plotWidth = 4;
    h.timePerDivision = 30.0;
    h.channels.assign(2, {});
    h.resizeHistory();
    return h;
}

// A column as "min/max/first/last" with "*" for data.
std::string column(const vorn::ScopeBucket& b) {
    // Values are cut to whole numbers, so the cases use whole values to keep the text exact.
    auto n = [](double v) { return std::to_string(int(v)); };
    return n(b.minimum) + "/" + n(b.maximum) + "/" + n(b.first) + "/" + n(b.last) + (b.hasData ? "*" : "");
}

// Columns are listed in storage order, not time order, followed by the index of the newest column
// after the "@".
std::string ring(const History& h, std::size_t channel) {
    std::string out;
    for (const vorn::ScopeBucket& b : h.channels[channel]) out += column(b) + " ";
    return out + "@" + std::to_string(h.head);
}

struct Put {
    std::size_t channel;
    uint64_t t;
    double value;
};

}  // namespace

TEST(ScopeSweep, SamplesFoldIntoTheColumnsTheirStampsFallIn) {
    struct Case {
        const char* what;
        std::vector<Put> puts;
        std::string channel0;
        uint64_t origin;
    };
    const Case cases[] = {
        {"the first sample starts the sweep at its column", {{0, 5500, 7}}, "7/7/7/7* 0/0/0/0 0/0/0/0 0/0/0/0 @0", 5000},
        {"one column keeps min, max, first and last",
         {{0, 5100, 7}, {0, 5300, 2}, {0, 5600, 9}, {0, 5900, 4}},
         "2/9/7/4* 0/0/0/0 0/0/0/0 0/0/0/0 @0",
         5000},
        {"a column passed over carries the last value without data",
         {{0, 5100, 7}, {0, 7200, 3}},
         "7/7/7/7* 7/7/7/7 3/3/3/3* 0/0/0/0 @2",
         5000},
        {"a wrap blanks the rest of the lap and the start of the next",
         {{0, 5100, 7}, {0, 6100, 8}, {0, 10200, 5}},
         "8/8/8/8 5/5/5/5* 8/8/8/8 8/8/8/8 @1",
         9000},
        {"two spans on resets every column",
         {{0, 5100, 7}, {0, 6100, 8}, {0, 6200, 6}, {0, 14100, 1}},
         "6/6/6/6 1/1/1/1* 6/6/6/6 6/6/6/6 @1",
         13000},
        {"a stamp before the origin restarts the sweep there",
         {{0, 9100, 7}, {0, 4200, 2}},
         "2/2/2/2* 7/7/7/7 7/7/7/7 7/7/7/7 @0",
         4000},
        {"a channel past the list moves the sweep and stores nothing",
         {{0, 5100, 7}, {5, 7100, 99}},
         "7/7/7/7* 7/7/7/7 7/7/7/7 0/0/0/0 @2",
         5000},
    };
    // The origin is the start of the current lap, on a multiple of the period. In the wrap case
    // 10200 lies 5 columns after 5000: one whole lap moves the origin to 9000 and leaves column 1,
    // while columns 2, 3 and 0 are passed over and carry the last value 8. In the two-span case
    // 14100 lies in the lap from 13000, again at column 1, and the other columns take 6, the last
    // value before the gap.
    for (const Case& c : cases) {
        History h = fourColumns();
        // Order matters: a stamp that goes back behind the origin restarts the sweep at its own
        // column, as 4200 after 9100 does with origin 4000 and head 0.
        for (const Put& p : c.puts) h.putSample(p.channel, p.t, p.value);
        EXPECT_EQ(ring(h, 0), c.channel0) << c.what;
        EXPECT_EQ(h.originTime, c.origin) << c.what;
        // Channel 1 gets no sample in these cases. The shared sweep may pass over its columns but
        // must not mark them as data.
        for (const vorn::ScopeBucket& b : h.channels[1]) EXPECT_FALSE(b.hasData) << c.what << ": the other channel";
    }
}

TEST(ScopeSweep, TheOtherChannelFollowsTheSweepWithItsOwnLastValue) {
    History h = fourColumns();
    h.putSample(0, 5100, 7);
    h.putSample(1, 5200, -4);
    // This sample moves the head for both channels. Channel 1 fills columns 1 and 2 with its own
    // -4, and column 3 keeps its initial zeros because the sweep has not reached it.
    h.putSample(0, 7100, 8);
    EXPECT_EQ(ring(h, 1), "-4/-4/-4/-4* -4/-4/-4/-4 -4/-4/-4/-4 0/0/0/0 @2");
    EXPECT_EQ(ring(h, 0), "7/7/7/7* 7/7/7/7 8/8/8/8* 0/0/0/0 @2");
}

TEST(ScopeSweep, NothingIsStoredWithoutColumnsOrInterval) {
    History none;
    none.channels.assign(1, {});
    none.plotWidth = 0;
    none.timePerDivision = 30.0;
    none.resizeHistory();
    none.putSample(0, 5000, 1);
    EXPECT_TRUE(none.channels[0].empty());
    History still = fourColumns();
    still.timePerDivision = 0.0;
    // The time per division of 0 becomes a period of 0 here while the four columns stay, so the
    // sample is dropped for lack of an interval, not for lack of room.
    still.resizeHistory();
    still.putSample(0, 5000, 1);
    EXPECT_EQ(ring(still, 0), "0/0/0/0 0/0/0/0 0/0/0/0 0/0/0/0 @0");
    EXPECT_EQ(History::periodFor(100.0), 3333u) << "100 ms a division: 100 x 1000 / 30, truncated";
}

TEST(ScopeTimeAxis, TheCaptionAndLabelsFollowTheTimePerDivision) {
    struct Case {
        double ms;
        ScopeType type;
        int width;
        const wchar_t* caption;
        std::vector<const wchar_t*> labels;
    };
    const Case cases[] = {
        {0.1, kScopeNormal, 91, L"Time [ms]", {L"0", L"0.1", L"0.2", L"0.3"}},
        {100.0, kScopeNormal, 61, L"Time [ms]", {L"0", L"100", L"200"}},
        {0.09, kScopeNormal, 61, L"Time [\u00b5s]", {L"0", L"90", L"180"}},
        {150.0, kScopeNormal, 90, L"Time [s]", {L"0", L"0.15", L"0.3"}},
        {20.0, kScopeScrollFromRight, 61, L"Time [ms]", {L"0", L"-20", L"-40"}},
        {1.0 / 3.0, kScopeNormal, 31, L"Time [ms]", {L"0", L"0.3333333333"}},
        {5.0, kScopeNormal, 0, L"Time [ms]", {}},
    };
    // Labels stand 30 pixels apart, and one needs its position to be below the width: 91 has room
    // for 0, 30, 60 and 90, but 90 stops at 60. The number is scaled to the caption's unit, so 150
    // ms a division reads 0.15 in seconds. Scrolling from the right counts backwards in negative
    // numbers.
    for (const Case& c : cases) {
        EXPECT_EQ(vorn::String(scopeTimeUnit(c.ms).caption), vorn::String(c.caption)) << c.ms;
        std::vector<vorn::String> expected;
        for (const wchar_t* label : c.labels) expected.emplace_back(label);
        EXPECT_EQ(scopeTimeLabels(c.width, c.ms, c.type), expected) << c.ms << " width " << c.width;
    }
}

TEST(ScopeTimeAxis, AxesAndLegendGiveWayBelowTenPixelsOfPlot) {
    struct Case {
        const char* what;
        int height;
        int legendHeight;
        ScopePlotLayout plot;
    };
    // Text 10 high, labels 20 wide, digits 12 high, one axis column: the
    // axes take 50 pixels of height and 18 + 5 of width.
    const Case cases[] = {
        {"axes and legend", 100, 20, {18, 25, 177, 30, true, true}},
        {"room for the axes only", 69, 20, {18, 5, 177, 19, true, false}},
        {"axes that leave 9 pixels", 59, 0, {0, 0, 200, 59, false, false}},
        {"axes that leave 10", 60, 0, {18, 5, 177, 10, true, false}},
        {"the legend without axes", 25, 15, {0, 15, 200, 10, false, true}},
    };
    // The legend gives way before the axes. At height 69 both would leave 69 - 50 - 20 = -1
    // pixels, so the legend goes and 19 remain. At 59 the axes alone would leave 9, so they go too
    // and the plot takes the whole client area. At 25 the legend still fits without axes, since 25
    // - 15 = 10.
    for (const Case& c : cases) {
        ScopeLayoutInput in;
        in.clientWidth = 200;
        in.clientHeight = c.height;
        in.textHeight = 10;
        in.labelWidth = 20;
        in.digitHeight = 12;
        in.axisColumns = 1;
        in.legendHeight = c.legendHeight;
        const ScopePlotLayout p = scopePlotLayout(in);
        // The flags become 0 or 1, so a single comparison covers the whole layout and a failure
        // prints every value.
        EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height, p.axes, p.legend}),
                  std::vector<int>({c.plot.x, c.plot.y, c.plot.width, c.plot.height, c.plot.axes, c.plot.legend}))
            << c.what;
    }
}

TEST(ScopeTimeAxis, AutomaticAxisColumnsTakeTheFreeNumbersInChannelOrder) {
    struct Case {
        const char* what;
        std::vector<ScopeAxisRequest> channels;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {"all automatic", {{true, true, -1}, {true, true, -1}, {true, true, -1}}, {0, 1, 2}},
        {"around explicit ones", {{true, true, -1}, {true, true, 0}, {true, true, -1}, {true, true, 2}}, {1, 0, 3, 2}},
        {"no axis or no parameter", {{false, true, -1}, {true, false, 0}, {true, true, -1}}, {-1, -1, 0}},
        {"a shared explicit column", {{true, true, 1}, {true, true, 1}, {true, true, -1}}, {1, 1, 0}},
    };
    // Explicit numbers are reserved before automatic ones are given out, even when they come later
    // in the list: with 0 and 2 taken, the automatic channels get 1 and 3. A channel that shows no
    // axis gets -1 and reserves nothing, so its explicit 0 stays free for the third channel.
    for (const Case& c : cases) EXPECT_EQ(scopeAxisColumns(c.channels), c.columns) << c.what;
}

TEST(ScopeTimeAxis, LegendEntriesFlowIntoRowsAndSkipChannelsWithoutAParameter) {
    // "Ag" 14 high: rows of 18, boxes shrunk by 3 a side; names 40, none, 60, 50 wide.
    const ScopeLegendLayout legend = scopeLegendLayout({40, -1, 60, 50}, 14, 150, false);
    // Entries keep the channels' indices; a channel without a parameter leaves an empty rectangle
    // instead of shifting the later ones.
    ASSERT_EQ(legend.entries.size(), 4u);
    EXPECT_EQ(legend.entries[0].entry, (ScopeRect{2, 2, 58, 18}));
    EXPECT_EQ(legend.entries[0].colourBox, (ScopeRect{7, 7, 8, 8}));
    EXPECT_EQ(legend.entries[0].textX, 18);
    EXPECT_EQ(legend.entries[1].entry, ScopeRect{}) << "no parameter, no entry";
    EXPECT_EQ(legend.entries[2].entry, (ScopeRect{60, 2, 78, 18}));
    // An entry is its name's width plus 18. The third ends at 60 + 78 = 138, and 68 more would
    // pass 150, so the fourth starts again at x 2, one row of 18 further down.
    EXPECT_EQ(legend.entries[3].entry, (ScopeRect{2, 20, 68, 18})) << "past the width: the next row";
    EXPECT_EQ(legend.height, 22 + 18 + 5);
    EXPECT_EQ(scopeLegendLayout({-1, -1}, 14, 150, false).height, 0);
    // Text 8 high gives rows of 12, which is also the indent expected here.
    const ScopeLegendLayout beside = scopeLegendLayout({40}, 8, 150, true);
    EXPECT_EQ(beside.entries[0].entry.x, 12) << "with axes the rows start a row height in";
    EXPECT_EQ(beside.entries[0].colourBox, (ScopeRect{14, 4, 8, 8})) << "small text: the box is not shrunk";
}
