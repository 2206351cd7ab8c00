/*
 * Checks the lap arithmetic on markers and laps built by hand in whole seconds, without opening a
 * log. The first test follows the full path: computeSpans puts the markers in time order and fills
 * in their spans, buildLaps cuts the log at the lap markers, and the resulting laps go to
 * fastestLap and lapIndexAt. The other tests call the free functions on their own, for marker
 * order, lap ranges and cases without a full lap.
 */
#include "logdata/config/Laps.h"

#include "logdata/files/InternalChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

using namespace yev;

namespace {

// The marker kind that the calls are told to treat as a lap boundary. Enabled markers of another
// kind, such as 1, end up as splits inside a lap.
constexpr uint8_t kLap = 7;

// TimeValue counts nanoseconds, so 60 becomes 60000000000, which needs the 64-bit type.
TimeValue seconds(int64_t s) { return TimeValue(s * 1000000000); }

LogDataMarker marker(int64_t atSeconds, uint8_t kind, bool enabled = true, bool split = false) {
    LogDataMarker m;
    m.time = seconds(atSeconds);
    m.kind = kind;
    m.enabled = enabled ? 1 : 0;
    m.split = split ? 1 : 0;
    return m;
}

LogDataLapInfo lapInfo(std::vector<LogDataLap> laps, TimeValue duration) {
    LogDataLapInfo info;
    info.laps = std::move(laps);
    info.duration = duration;
    return info;
}

}  // namespace

// Lap markers at 60 s and 150 s of a 200 s log, a disabled lap marker at
// 100 s, a split at 80 s and a plain marker at 170 s.
TEST(LapsTest, LapMarkersSplitTheLogIntoOutLapsAndInLaps) {
    // The markers are deliberately out of time order, because computeSpans has to sort them.
    std::deque<LogDataMarker> markers = {marker(150, kLap), marker(80, kLap, true, true), marker(60, kLap),
                                         marker(100, kLap, false), marker(170, 1)};
    LapBuilder builder;
    builder.computeSpans(markers, kLap);
    ASSERT_EQ(markers.size(), 5u);
    for (std::size_t i = 1; i < markers.size(); ++i) EXPECT_LE(markers[i - 1].time, markers[i].time);

    struct Offsets {
        int64_t at, split, lap;
    };
    // Both spans count from the last lap marker: the split at 80 is 20 s after 60, and the lap
    // marker at 150 is 90 s after it. The marker at 60 has no lap marker before it and stays at 0,
    // as do the disabled and the plain one.
    for (const Offsets& o : {Offsets{60, 0, 0}, Offsets{80, 20, 0}, Offsets{100, 0, 0}, Offsets{150, 0, 90},
                             Offsets{170, 0, 0}}) {
        const auto it = std::find_if(markers.begin(), markers.end(), [&](const LogDataMarker& m) {
            return m.time == seconds(o.at);
        });
        ASSERT_NE(it, markers.end());
        EXPECT_EQ(it->splitSpan, seconds(o.split)) << o.at;
        EXPECT_EQ(it->lapSpan, seconds(o.lap)) << o.at;
    }

    const std::vector<LogDataLap> laps = builder.buildLaps(markers, kLap, seconds(200));
    // Two enabled lap markers cut the 200 s into 0 to 60, 60 to 150 and 150 to 200. The disabled
    // marker at 100 leaves neither a boundary nor a split.
    ASSERT_EQ(laps.size(), 3u);
    EXPECT_EQ(laps[0], (LogDataLap{seconds(0), seconds(60), {}}));
    EXPECT_EQ(laps[1], (LogDataLap{seconds(60), seconds(150), {seconds(80)}}));
    EXPECT_EQ(laps[2], (LogDataLap{seconds(150), seconds(200), {seconds(170)}}));
    EXPECT_EQ(fastestLap(laps), 1);

    const LogDataLapInfo info = lapInfo(laps, seconds(200));
    // A time on a boundary belongs to the lap that starts there, so 150 gives lap 2. Times outside
    // the log go to the nearest lap: -5 to the first and 999 to the last.
    for (const auto& [at, lap] : std::vector<std::pair<int64_t, int32_t>>{{-5, 0}, {0, 0}, {100, 1}, {150, 2}, {999, 2}})
        EXPECT_EQ(lapIndexAt(info, seconds(at).count), lap) << at;
}

TEST(LapsTest, ALogWithoutLapMarkersIsOneLap) {
    const std::deque<LogDataMarker> markers = {marker(10, 1), marker(20, kLap, false)};
    const std::vector<LogDataLap> laps = buildLaps(markers, kLap, seconds(30));
    ASSERT_EQ(laps.size(), 1u);
    EXPECT_EQ(laps[0], (LogDataLap{seconds(0), seconds(30), {seconds(10)}}));
    // The only lap is both first and last, so there is no full lap to choose and the result is -1.
    EXPECT_EQ(fastestLap(laps), -1);
    EXPECT_EQ(fastestLap({}), -1);
}

TEST(LapsTest, FastestLapSkipsTheOutAndInLapsAndPrefersTheFirstOfEqualLaps) {
    struct Case {
        std::vector<int64_t> durations;
        int32_t fastest;
    };
    // In the first case 10 and 5 are the shortest but are the out lap and the in lap. Of the two
    // laps of 40 the earlier wins, index 2. Two laps leave nothing between them, hence -1.
    for (const Case& c : {Case{{10, 50, 40, 40, 60, 5}, 2}, Case{{1, 50, 1}, 1}, Case{{1, 1}, -1},
                          Case{{100, 30, 20, 10, 1}, 3}}) {
        std::vector<LogDataLap> laps;
        int64_t t = 0;
        for (int64_t d : c.durations) {
            laps.push_back(LogDataLap{seconds(t), seconds(t + d), {}});
            t += d;
        }
        EXPECT_EQ(fastestLap(laps), c.fastest) << c.durations.size();
    }
}

TEST(LapsTest, MarkersOrderByTimeThenClassThenFlagsThenTexts) {
    LogDataMarker base = marker(5, 0);
    struct Case {
        const char* what;
        void (*change)(LogDataMarker&);
    };
    // Each entry raises a single field above base, so a failure names the field at fault. enabled
    // is already 1 in base and therefore goes to 2.
    const Case greater[] = {
        {"time", [](LogDataMarker& m) { m.time = m.time + TimeValue(1); }},
        {"class", [](LogDataMarker& m) { m.markerClass = 1; }},
        {"kind", [](LogDataMarker& m) { m.kind = 1; }},
        {"enabled", [](LogDataMarker& m) { m.enabled = 2; }},
        {"active", [](LogDataMarker& m) { m.active = 2; }},
        {"split", [](LogDataMarker& m) { m.split = 1; }},
        {"name", [](LogDataMarker& m) { m.name = vorn::String(L"b"); }},
        {"note", [](LogDataMarker& m) { m.note = vorn::String(L"b"); }},
    };
    for (const Case& c : greater) {
        LogDataMarker more = base;
        c.change(more);
        EXPECT_TRUE(compareMarkers(base, more)) << c.what;
        EXPECT_FALSE(compareMarkers(more, base)) << c.what;
    }
    // An earlier field decides before a later one.
    LogDataMarker earlyNamedZ = base;
    earlyNamedZ.name = vorn::String(L"z");
    LogDataMarker laterClass = base;
    laterClass.markerClass = 1;
    EXPECT_TRUE(compareMarkers(earlyNamedZ, laterClass));
    // A marker must not come before its equal, as sorting needs a strict order.
    EXPECT_FALSE(compareMarkers(base, base));
}

TEST(LapsTest, LapRangesByIndex) {
    const LogDataLapInfo info =
        lapInfo({LogDataLap{seconds(0), seconds(60), {}}, LogDataLap{seconds(60), seconds(150), {}}}, seconds(200));
    // Index -1 means the whole log and uses the duration, 200 s, although the laps listed end at
    // 150 s.
    EXPECT_EQ(lapRange(info, -1), TimeRange(seconds(0), seconds(200)));
    EXPECT_EQ(lapRange(info, 1), TimeRange(seconds(60), seconds(150)));
    // Any other index without a lap gives a default range.
    EXPECT_EQ(lapRange(info, -2), TimeRange());
    EXPECT_EQ(lapRange(info, 2), TimeRange());
    // The constructor swaps ends given in the wrong order.
    EXPECT_EQ(TimeRange(seconds(9), seconds(3)), TimeRange(seconds(3), seconds(9)));
    EXPECT_EQ(normaliseLapIndex(-7), -1);
    EXPECT_EQ(normaliseLapIndex(4), 4);
}
