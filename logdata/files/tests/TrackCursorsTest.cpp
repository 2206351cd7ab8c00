/*
 * Checks the way of a track from its channels to a list of points. A cursor looks its channels up
 * by name, steps through the samples, drops gated-out points, can replace latitude and longitude
 * by a centred mean, and hands over the points that are ready. A second cursor walks a reference
 * track beforehand and gathers the value ranges it covers, so that the first can drop points
 * outside them. The range set and the ring of points are also tested alone. Samples lie at whole
 * seconds, so the means can be worked out by hand.
 */
#include "logdata/files/TrackCursors.h"

#include "logdata/files/tests/MemoryLogSource.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace yev {
namespace {

constexpr int64_t kSecond = 1000000000;

using logtest::MemoryChannel;

// One channel per name, sampled at whole seconds from 0.
struct TrackLog {
    std::map<vorn::String, LogChannelPtr> channels;
    // Null unless a test sets it; the points then carry distance 0.
    LogChannelPtr distance;

    static LogChannelPtr channel(const std::vector<double>& values) {
        LogChannelInfoPtr info(new LogChannelInfo());
        info->setFlag(LogChannelInfo::FieldDecode, false);
        info->layout.setRawType(0x48);
        info->setFlag(LogChannelInfo::OwnData, true);
        info->rate = SampleRate(SampleRate::Variable);
        info->sampleCount = values.size();
        info->interpolation = 1;
        std::vector<int64_t> times;
        for (std::size_t i = 0; i < values.size(); ++i) times.push_back(int64_t(i) * kSecond);
        return LogChannelPtr(new MemoryChannel(info, times, values));
    }
    void add(const char* name, const std::vector<double>& values) { channels[vorn::String(name)] = channel(values); }
    // The lookup captures this, so the TrackLog must stay alive and in place while the source is
    // used. distance is copied at the call and has to be set before it. A name that was not added
    // gives a null channel.
    TrackChannelSource source() const {
        TrackChannelSource s;
        s.find = [this](const vorn::String& name) {
            auto it = channels.find(name);
            return it == channels.end() ? LogChannelPtr() : it->second;
        };
        s.distance = distance;
        return s;
    }
};

// w counts the points on each side of the middle one, so the window has 2w + 1 points: w = 2 gives
// five, w = 1 three. Without gate the channel name stays unset and no point is gated out.
TrackSettings settings(bool smoothing, int32_t w, bool gate = true) {
    TrackSettings s;
    s.smoothing = smoothing;
    s.halfWidth = w;
    s.latitudeChannel = vorn::String("Lat");
    s.longitudeChannel = vorn::String("Lon");
    if (gate) s.gateChannel = vorn::String("Gate");
    s.altitudeChannel = vorn::String("Alt");
    return s;
}

// Every point the cursor emits, in order, until the channel ends; then
// the flush of what the window still holds.
std::vector<TrackPoint> walk(TrackSmoothingCursor& cursor, bool flushAtEnd) {
    // takeOutput() adds to the vector it is given, so one vector gathers the whole walk.
    std::vector<TrackPoint> out;
    while (cursor.advance()) cursor.takeOutput(out);
    // When the channel ends, the window may hold points that still lack later neighbours. Tests
    // whose last sample is gated out pass false here, as that sample must bring out the tail
    // without help.
    if (flushAtEnd) cursor.flush();
    cursor.takeOutput(out);
    return out;
}

struct Expected {
    int64_t seconds;
    double latitude, longitude;
};

// withDistance expects a distance channel that rises by 100 per second. Altitude must be 0
// throughout, since no caller sets mode 3.
void expectPoints(const std::vector<TrackPoint>& got, const std::vector<Expected>& want, bool withDistance) {
    // A failed ASSERT leaves only this helper, and keeps the loop from indexing past the end of
    // got.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].time, TimeValue(want[i].seconds * kSecond)) << i;
        EXPECT_DOUBLE_EQ(got[i].latitude, want[i].latitude) << i;
        EXPECT_DOUBLE_EQ(got[i].longitude, want[i].longitude) << i;
        EXPECT_DOUBLE_EQ(got[i].distance, withDistance ? 100.0 * double(want[i].seconds) : 0.0) << i;
        EXPECT_EQ(got[i].altitude, 0.0) << i;
    }
}

TEST(TrackCursorsTest, WithoutSmoothingGatedInPointsPassUnchanged) {
    TrackLog log;
    log.add("Lat", {0, 1, 4, 9, 16});
    log.add("Lon", {0, -1, -4, -9, -16});
    log.add("Gate", {1, 0, 1, 1, 0});
    log.add("Alt", {5, 5, 5, 5, 5});  // named, but not used outside mode 3
    TrackSmoothingCursor cursor;
    // Samples 0, 2 and 3 pass with their own times and values. The half width of 2 has no effect
    // while smoothing is off.
    cursor.init(log.source(), settings(false, 2), nullptr);
    expectPoints(walk(cursor, true), {{0, 0, 0}, {2, 4, -4}, {3, 9, -9}}, false);

    // Without a gate channel every point is in.
    TrackSmoothingCursor ungated;
    ungated.init(log.source(), settings(false, 0, false), nullptr);
    EXPECT_EQ(walk(ungated, true).size(), 5u);
}

TEST(TrackCursorsTest, CentredMeansOfFivePointsAndTheFlushAtAGatedOutPoint) {
    TrackLog log;
    // Squares, so that a mean differs from the middle value: at 2 s it is (0 + 1 + 4 + 9 + 16) / 5
    // = 6, not 4. The longitudes are twice as large.
    log.add("Lat", {0, 1, 4, 9, 16, 25, 36});
    log.add("Lon", {0, 2, 8, 18, 32, 50, 72});
    // Once the gate closes at 6 s, the point at 4 s gets (9 + 16 + 25) / 3 = 50/3 and the one at 5
    // s keeps its own 25. The gated-out 36 enters no mean.
    log.add("Gate", {1, 1, 1, 1, 1, 1, 0});
    log.distance = TrackLog::channel({0, 100, 200, 300, 400, 500, 600});
    TrackSmoothingCursor cursor;
    cursor.init(log.source(), settings(true, 2), nullptr);
    // The window grows by two points per emitted point, then slides: each
    // point emitted carries the time and distance of its window's middle.
    // The gated-out last point shrinks the window to three, then one.
    expectPoints(walk(cursor, false),
                 {{0, 0, 0},
                  {1, 5.0 / 3, 10.0 / 3},
                  {2, 6, 12},
                  {3, 11, 22},
                  {4, 50.0 / 3, 100.0 / 3},
                  {5, 25, 50}},
                 true);
}

TEST(TrackCursorsTest, WindowOfThreeAndATrackEndingInsideTheWindow) {
    {
        TrackLog log;
        log.add("Lat", {3, 6, 9, 12, 0});
        // The jump to 4 enters the window around 2 s: (1 + 1 + 4) / 3 = 2. The last point, alone
        // in its window, keeps 4.
        log.add("Lon", {1, 1, 1, 4, 0});
        log.add("Gate", {1, 1, 1, 1, 0});
        TrackSmoothingCursor cursor;
        cursor.init(log.source(), settings(true, 1), nullptr);
        expectPoints(walk(cursor, false), {{0, 3, 1}, {1, 6, 1}, {2, 9, 2}, {3, 12, 4}}, false);
    }
    {
        // Three points for a window of five: the fill meets the end; the
        // flush at the end gives the tail.
        TrackLog log;
        // The middle point gets the mean of all three, 21 / 3 = 7. The first and the last lack a
        // neighbour on one side and keep their values.
        log.add("Lat", {3, 6, 12});
        log.add("Lon", {0, 0, 3});
        log.add("Gate", {1, 1, 1});
        TrackSmoothingCursor cursor;
        cursor.init(log.source(), settings(true, 2), nullptr);
        expectPoints(walk(cursor, true), {{0, 3, 0}, {1, 7, 1}, {2, 12, 3}}, false);
    }
}

TEST(TrackCursorsTest, CoverageFiltersPointsOutsideTheCoveredRanges) {
    TrackLog reference;
    reference.add("Lat", {0, 2, 4});  // covers latitudes 0 to 4
    reference.add("Lon", {10, 12, 14});
    reference.add("Alt", {100, 100, 100});
    TrackCoverageCursor coverage;
    coverage.init(reference.source(), settings(false, 0));
    // The ranges grow with each step, so the coverage is complete only once advance() has returned
    // false.
    int steps = 0;
    while (coverage.advance()) ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(coverage.currentTime(), TimeValue(2 * kSecond));
    // The initialisers run time, distance, longitude, latitude, altitude: here longitude 11.5 and
    // latitude 3 are both covered.
    EXPECT_TRUE(coverage.contains(TrackPoint{TimeValue(), 0, 11.5, 3.0, 1e9}));  // altitude not tested
    EXPECT_FALSE(coverage.contains(TrackPoint{TimeValue(), 0, 11.5, 4.5, 0}));
    EXPECT_FALSE(coverage.contains(TrackPoint{TimeValue(), 0, 5.0, 4.5, 0}));
    // One value goes into both sets: latitude grows from 0 to 4 into 0 to 4.5, longitude from 10
    // to 14 into 4.5 to 14. The point refused just before is now inside.
    coverage.addToAll(4.5);  // joined on from the last latitude (4) and the last longitude (14)
    EXPECT_TRUE(coverage.contains(TrackPoint{TimeValue(), 0, 5.0, 4.5, 0}));

    TrackLog log;
    // Against the widened ranges only the first sample passes: latitude 5 is above 4.5, and
    // longitude 20 is above 14.
    log.add("Lat", {1, 5, 3});
    log.add("Lon", {11, 11, 20});
    TrackSettings s = settings(false, 0, false);
    s.filterByCoverage = true;
    TrackSmoothingCursor cursor;
    // The cursor is given a pointer, so coverage must outlive the walk, and it must have been
    // walked to its end before.
    cursor.init(log.source(), s, &coverage);
    expectPoints(walk(cursor, true), {{0, 1, 11}}, false);

    // In mode 3 the altitude counts as well and is read.
    TrackSettings withAltitude = settings(false, 0, false);
    withAltitude.mode = TrackSettings::kAltitudeMode;
    TrackCoverageCursor covered;
    covered.init(reference.source(), withAltitude);
    while (covered.advance()) {
    }
    // The reference altitude was 100 throughout, so its range is that single value and 101 is
    // outside.
    EXPECT_TRUE(covered.contains(TrackPoint{TimeValue(), 0, 11, 1, 100}));
    EXPECT_FALSE(covered.contains(TrackPoint{TimeValue(), 0, 11, 1, 101}));
    TrackSmoothingCursor reading;
    reading.init(reference.source(), withAltitude, nullptr);
    // With smoothing off, the first step already has its point ready to take.
    ASSERT_TRUE(reading.advance());
    std::vector<TrackPoint> first;
    reading.takeOutput(first);
    ASSERT_EQ(first.at(0).altitude, 100.0);
}

TEST(TrackCursorsTest, ValueRangesJoinConsecutiveValues) {
    // Each value is joined to the one before it: 1 to 3 makes a range that already takes in the 2.
    ValueRangeSet set;
    for (double v : {1.0, 3.0, 2.0}) set.add(v);
    set.add(std::numeric_limits<double>::quiet_NaN());  // the walk breaks
    // After the break this starts a new range instead of filling the gap from 3, which is why 5
    // stays outside while 9.5, between 10 and 9, is inside.
    set.add(10.0);
    set.add(9.0);
    ASSERT_EQ(set.ranges().size(), 2u);
    EXPECT_TRUE(set.contains(2.5));
    EXPECT_FALSE(set.contains(5.0));
    EXPECT_TRUE(set.contains(9.5));
    set.add(0.0);  // from 9 down to 0 covers the gap
    // The span from 0 to 9 takes in 1 to 3 and meets 9 to 10 at its end, so all of them become one
    // range.
    ASSERT_EQ(set.ranges().size(), 1u);
    EXPECT_EQ(set.ranges()[0], std::make_pair(0.0, 10.0));
}

// Every field of every point comes back as pushed, oldest first, while
// the ring fills, wraps over its oldest points, gives them up and is
// emptied; a ring of capacity 0 holds one point.
TEST(TrackCursorsTest, ThePointRingKeepsEveryFieldOfItsLastPointsInOrder) {
    // Each field has its own formula, so swapped or stale fields would show. The factors are exact
    // in binary, which allows the plain equality checks below.
    const auto pointAt = [](int k) {
        TrackPoint p;
        p.time = TimeValue(int64_t(k) * kSecond + 7);
        p.distance = 10.5 * k;
        p.longitude = -0.25 * k;
        p.latitude = 1.0 + 0.125 * k;
        p.altitude = 300.0 - k;
        return p;
    };
    // Index 0 is the oldest point held, so point k sits at k - first. The readers of a single
    // field must agree with the whole point.
    const auto expectHolds = [&](const TrackPointRing& ring, int first, int last) {
        ASSERT_EQ(ring.size(), uint32_t(last - first + 1));
        for (int k = first; k <= last; ++k) {
            const TrackPoint expected = pointAt(k);
            const TrackPoint got = ring[uint32_t(k - first)];
            EXPECT_EQ(got.time, expected.time) << k;
            EXPECT_EQ(got.distance, expected.distance) << k;
            EXPECT_EQ(got.longitude, expected.longitude) << k;
            EXPECT_EQ(got.latitude, expected.latitude) << k;
            EXPECT_EQ(got.altitude, expected.altitude) << k;
            EXPECT_EQ(ring.latitude(uint32_t(k - first)), expected.latitude) << k;
            EXPECT_EQ(ring.longitude(uint32_t(k - first)), expected.longitude) << k;
            EXPECT_EQ(ring.altitude(uint32_t(k - first)), expected.altitude) << k;
        }
    };
    TrackPointRing ring;
    ring.reset(5);
    EXPECT_TRUE(ring.empty());
    for (int k = 0; k < 3; ++k) ring.push(pointAt(k));
    expectHolds(ring, 0, 2);
    for (int k = 3; k < 12; ++k) ring.push(pointAt(k));  // wraps twice
    expectHolds(ring, 7, 11);
    ring.popOldest();
    ring.popOldest();
    expectHolds(ring, 9, 11);
    // Three points are held in room for five, so the third of these pushes finds the ring full and
    // drops point 9.
    ring.push(pointAt(12));
    ring.push(pointAt(13));
    ring.push(pointAt(14));
    expectHolds(ring, 10, 14);
    while (!ring.empty()) ring.popOldest();
    // Popping an empty ring must do nothing: the size is unsigned and would wrap to a huge value
    // below zero.
    ring.popOldest();
    EXPECT_EQ(ring.size(), 0u);
    // By now the oldest position has moved away from the start, and the emptied ring must still
    // take points from there.
    ring.push(pointAt(20));
    expectHolds(ring, 20, 20);
    ring.clear();
    EXPECT_TRUE(ring.empty());

    // The same ring gets a new capacity; from here each push replaces the one point before it.
    ring.reset(0);
    ring.push(pointAt(1));
    ring.push(pointAt(2));
    expectHolds(ring, 2, 2);
}

}  // namespace
}  // namespace yev
