/*
 * These tests build a track line from a log held in memory, either from GPS fixes projected onto a
 * Mercator plane or by integrating a heading rate along the distance driven. A test fills a
 * FakeSource, starts from gpsParams or reckoningParams, changes what it is about and hands both to
 * buildTrack, mostly through the build helper. A track that cannot be drawn still counts as built
 * and carries its reason in the error text; a false return means the build was cancelled. The last
 * test compares the builder bit for bit with a plain reference that holds the whole line before
 * thinning it.
 */
#include "logdata/config/Track.h"

#include "framework/core/Geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <vector>

using namespace yev;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int64_t kSecond = 1000000000;

// Rounds to the nearest nanosecond, so that a time worked out as i * 0.1 falls on the same tick as
// the decimal it stands for; the zero-speed sample below is found by comparing for equality with
// at(5).
TimeValue at(double seconds) { return TimeValue(int64_t(std::llround(seconds * double(kSecond)))); }

struct RateSample {
    TimeValue time;
    double value;
};

// A log held in vectors: GPS fixes, heading-rate samples, a speed and a
// distance that are functions of time.
class FakeSource : public TrackSource {
public:
    // Visited in vector order without sorting, so a test has to fill in fixes and rates by rising
    // time.
    std::vector<GpsFix> fixes;
    std::vector<RateSample> rates;
    std::function<double(TimeValue)> speed = [](TimeValue) { return 10.0; };
    // Agrees with the default speed of 10 m/s: at 3 s it reads 10 * 3e9 * 1e-9 = 30 m. A test that
    // replaces one of the two functions leaves the other as it is.
    std::function<double(TimeValue)> distance = [](TimeValue t) { return 10.0 * double(t.count) * 1e-9; };
    // A channel listed here has no data either, while one listed in empty exists but holds no
    // samples. The two sets lead to different messages, "Invalid ..." and "... has no data".
    std::set<Channel> missing;
    std::set<Channel> empty;
    bool unitsOk = true;

    bool hasChannel(Channel c) const override { return !missing.contains(c); }
    bool hasData(Channel c) const override { return hasChannel(c) && !empty.contains(c); }
    // The argument is ignored, so one flag answers for both the altitude and the angle units.
    bool gpsUnitsConvertible(bool) const override { return unitsOk; }
    // The end of the range is ignored, so fixes past it are handed out too and the visitor has to
    // stop the walk itself by returning false.
    void forEachFix(TimeValue from, TimeValue, const std::function<bool(const GpsFix&)>& visit) override {
        for (const GpsFix& f : fixes)
            if (f.time >= from && !visit(f)) return;
    }
    // Filters by the start time alone, like the walk over the fixes; samples past the end reach
    // the visitor.
    void forEachHeadingRate(TimeValue from, TimeValue,
                            const std::function<bool(TimeValue, double)>& visit) override {
        for (const RateSample& s : rates)
            if (s.time >= from && !visit(s.time, s.value)) return;
    }
    double speedAt(TimeValue t) override { return speed(t); }
    double distanceAt(TimeValue t) override { return distance(t); }
    // Gives back the time asked for, as if the distance channel had a sample at every instant.
    TimeValue distanceSampleTime(TimeValue t) override { return t; }
};

// Leaves thinning and altitude at their defaults. The range ends at 1000 s, so a test with later
// fixes has to widen it.
TrackParams gpsParams() {
    TrackParams p;
    p.useGps = true;
    p.latitudeChannel = "Lat";
    p.longitudeChannel = "Long";
    p.timeRange = {at(0), at(1000)};
    return p;
}

// One channel name serves both sensors; useLateralG decides whether its samples are read as g or
// as a yaw rate, and which sensor the error messages name.
TrackParams reckoningParams(bool lateralG) {
    TrackParams p;
    p.useGps = false;
    p.useLateralG = lateralG;
    p.headingRateChannel = lateralG ? "LatG" : "Yaw";
    p.speedChannel = "Speed";
    p.timeRange = {at(0), at(1000)};
    return p;
}

// Fixes round a circle of the given radius near 52 N, one per second, with
// a distance channel reading 0 throughout.
std::vector<GpsFix> circleFixes(double radius, int count) {
    const double lat0 = 52.0 * kPi / 180.0, lon0 = -1.0 * kPi / 180.0;
    std::vector<GpsFix> fixes;
    // Runs to count inclusive, which gives count + 1 fixes, the last one back on the first.
    for (int i = 0; i <= count; ++i) {
        const double a = 2 * kPi * i / count;
        // The first fix is the westernmost point of the circle: east runs from 0 to twice the
        // radius and north from -radius to radius. Tests rely on this when they expect minX to be
        // 0.
        const double north = radius * std::sin(a), east = radius * (1 - std::cos(a));
        GpsFix f;
        f.time = at(i);
        f.latitude = lat0 + north / vorn::kEarthRadius;
        // A radian of longitude covers less ground away from the equator, by the cosine of the
        // latitude, so the eastward metres are divided by it to keep the circle round on the
        // ground.
        f.longitude = lon0 + east / (vorn::kEarthRadius * std::cos(lat0));
        fixes.push_back(f);
    }
    return fixes;
}

// Expects true even for parameters that cannot give a track, because those failures are told by
// track.error. Tests that cancel call buildTrack directly, since they need the false return.
Track build(TrackSource& source, const TrackParams& params, const TrackBuildControl& control = {}) {
    Track track;
    track.params = params;
    EXPECT_TRUE(buildTrack(source, control, track));
    return track;
}

}  // namespace

// The sum of 360 chords falls short of the circumference of 1256.64 m by about 0.016 m, which the
// tolerance of 0.05 m allows for. The extent is checked on the stretched plane: 400 m across
// becomes 400 / cos(52 degrees), about 650.
TEST(TrackTest, GpsCircleClosesWithHaversineDistances) {
    FakeSource source;
    const double radius = 200.0;
    source.fixes = circleFixes(radius, 360);
    Track track = build(source, gpsParams());
    ASSERT_TRUE(track.isGood()) << track.error.utf8_string();
    // The fixes go through the default thinning, so the number of points is only bounded from
    // below: enough must remain for the line to be a circle still.
    ASSERT_GE(track.points.size(), 20u);
    const Track::Point& last = track.points.back();
    // Back at the start: the Mercator plane is stretched by 1/cos(latitude),
    // but a closed loop closes in any scale.
    EXPECT_LT(std::hypot(last.x, last.y), 0.5);
    // The distance channel reads 0, so the length is the haversine sum.
    EXPECT_NEAR(last.distance, 2 * kPi * radius, 0.05);
    EXPECT_NEAR(track.aspectRatio, 1.0, 0.01);
    // The plane stretches both ways by 1 / cos(latitude).
    const double across = 2 * radius / std::cos(52.0 * kPi / 180.0);
    // The first fix is the origin of the plane and everything else lies east of it.
    EXPECT_NEAR(track.minX, 0.0, 1e-9);
    EXPECT_NEAR(track.maxX, across, 1.0);
    EXPECT_NEAR(track.maxY - track.minY, across, 1.0);
}

TEST(TrackTest, GpsDistanceChannelAndRepeatedFixes) {
    FakeSource source;
    const double lat = 0.9, lon = 0.01;
    // The second fix repeats the first and is kept (skipping starts at the
    // third sample); the fourth repeats the third and is skipped.
    const double step = 10.0 / vorn::kEarthRadius;
    // The values are time, distance, longitude, latitude and altitude. The distance starts at 100
    // to show that lengths count from the first reading: the last point is at 120 - 100 = 20 m.
    source.fixes = {{at(0), 100, lon, lat, 0},
                    {at(1), 100, lon, lat, 0},
                    {at(2), 110, lon, lat + step, 0},
                    {at(3), 110, lon, lat + step, 0},
                    {at(4), 120, lon, lat + 2 * step, 0}};
    TrackParams params = gpsParams();
    params.thinningDistance = 0;
    params.thinningAngle = -1;  // keeps every point
    Track track = build(source, params);
    ASSERT_TRUE(track.isGood());
    ASSERT_EQ(track.points.size(), 4u);
    EXPECT_EQ(track.points[2].time, at(2));
    EXPECT_EQ(track.points[3].time, at(4));
    EXPECT_DOUBLE_EQ(track.points[3].distance, 20.0);  // from the distance channel
    EXPECT_NEAR(track.points[3].heading, 0.0, 1e-12);   // due north
    // The height is compared with the projected difference and not with 20 m, because the Mercator
    // plane is stretched at this latitude.
    EXPECT_NEAR(track.points[3].y, vorn::mercatorPoint(lat + 2 * step, lon, 0).y -
                                       vorn::mercatorPoint(lat, lon, 0).y, 1e-9);
}

// A bad value in any one coordinate must drop the whole fix. Distances are summed from point to
// point, so a single one let through would spoil every later point and the extents.
TEST(TrackTest, GpsSkipsUnusableFixes) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    FakeSource source;
    source.fixes = circleFixes(50.0, 36);
    source.fixes[5].latitude = nan;
    source.fixes[9].longitude = inf;
    // At a pole the Mercator y has no finite value, so the latitude has to lie strictly between
    // -90 and 90 degrees.
    source.fixes[12].latitude = kPi / 2;
    source.fixes[14].altitude = nan;
    Track track = build(source, gpsParams());
    ASSERT_TRUE(track.isGood());
    for (const Track::Point& p : track.points) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.distance));
    }
    EXPECT_TRUE(std::isfinite(track.aspectRatio));

    FakeSource allBad;
    // The channel claims to have data, but neither fix can be used: one latitude is not a number
    // and the other is the south pole. The result has to read the same as for a channel without
    // samples.
    allBad.fixes = {{at(0), 0, 0, nan, 0}, {at(1), 0, 0, -kPi / 2, 0}};
    Track bad = build(allBad, gpsParams());
    EXPECT_EQ(bad.error, "Latitude Channel has no data");
    EXPECT_TRUE(bad.points.empty());
}

// Many cases break two things at once, and the message must name the one that is checked first.
// Moving a check in the builder changes which message a user sees and fails here.
TEST(TrackTest, FailedTrackMessagesInOrder) {
    using C = TrackSource::Channel;
    struct Case {
        const char* name;
        std::function<void(TrackParams&, FakeSource&)> setUp;
        const char* message;
    };
    const std::vector<Case> gps = {
        {"no latitude name", [](TrackParams& p, FakeSource&) { p.latitudeChannel.clear(); }, "Invalid Latitude Channel"},
        {"no longitude name", [](TrackParams& p, FakeSource&) { p.longitudeChannel.clear(); },
         "Invalid Longitude Channel"},
        {"no altitude name", [](TrackParams& p, FakeSource& s) { p.altitudeMode = 3; s.empty = {C::Latitude}; },
         "Invalid Altitude Channel"},
        {"distance without data", [](TrackParams&, FakeSource& s) { s.empty = {C::Distance, C::Latitude}; },
         "Distance Channel has no data"},
        {"no latitude data", [](TrackParams&, FakeSource& s) { s.empty = {C::Latitude, C::Longitude}; },
         "Latitude Channel has no data"},
        {"no longitude data", [](TrackParams& p, FakeSource& s) { s.empty = {C::Longitude}; p.timeRange = {}; },
         "Longitude Channel has no data"},
        {"empty range", [](TrackParams& p, FakeSource&) { p.timeRange = {at(5), at(5)}; }, "Empty time range"},
        {"no altitude data",
         [](TrackParams& p, FakeSource& s) {
             p.altitudeMode = 3;
             p.altitudeChannel = "Alt";
             s.empty = {C::Altitude};
             // The units are wrong as well, which shows that missing altitude data is reported
             // before undefined units; the next case has the data and gets the units message.
             s.unitsOk = false;
         },
         "Altitude Channel has no data"},
        {"altitude units",
         [](TrackParams& p, FakeSource& s) {
             p.altitudeMode = 3;
             p.altitudeChannel = "Alt";
             s.unitsOk = false;
         },
         "Altitude base units not defined."},
        {"angle units", [](TrackParams&, FakeSource& s) { s.unitsOk = false; },
         "Latitude / longitude base units not defined."},
    };
    // Source and parameters are made afresh for each case, so what one setUp breaks does not reach
    // the next.
    for (const Case& c : gps) {
        FakeSource source;
        source.fixes = circleFixes(50, 10);
        TrackParams params = gpsParams();
        c.setUp(params, source);
        Track track = build(source, params);
        EXPECT_EQ(track.error, c.message) << c.name;
        EXPECT_TRUE(track.points.empty()) << c.name;
    }

    // The order here is not channel by channel. An empty speed name is reported before a missing
    // heading-rate channel, but a speed channel that is named and absent from the log comes after
    // it. The distance checks come before both.
    const std::vector<Case> reckoning = {
        {"no distance channel", [](TrackParams&, FakeSource& s) { s.missing = {C::Distance, C::Speed}; },
         "Invalid Distance Channel"},
        {"distance without data", [](TrackParams& p, FakeSource& s) { s.empty = {C::Distance}; p.speedChannel.clear(); },
         "Distance Channel has no data"},
        {"no speed name", [](TrackParams& p, FakeSource& s) { p.speedChannel.clear(); s.missing = {C::HeadingRate}; },
         "Invalid Speed Channel"},
        {"no g channel", [](TrackParams&, FakeSource& s) { s.missing = {C::HeadingRate, C::Speed}; },
         "Invalid G Sensor Channel"},
        {"no g name", [](TrackParams& p, FakeSource&) { p.headingRateChannel.clear(); }, "Invalid G Sensor Channel"},
        {"no yaw channel",
         [](TrackParams& p, FakeSource& s) {
             p.useLateralG = false;
             s.missing = {C::HeadingRate};
         },
         "Invalid Yaw Sensor Channel"},
        {"speed channel missing", [](TrackParams&, FakeSource& s) { s.missing = {C::Speed}; s.empty = {C::HeadingRate}; },
         "Invalid Speed Channel"},
        {"no g data", [](TrackParams&, FakeSource& s) { s.empty = {C::HeadingRate, C::Speed}; }, "G Channel has no data"},
        {"no yaw data",
         [](TrackParams& p, FakeSource& s) {
             p.useLateralG = false;
             s.empty = {C::HeadingRate};
         },
         "Yaw Channel has no data"},
        {"no speed data", [](TrackParams& p, FakeSource& s) { s.empty = {C::Speed}; p.timeRange = {}; },
         "Speed Channel has no data"},
        {"empty range", [](TrackParams& p, FakeSource&) { p.timeRange = {at(3), at(2)}; }, "Empty time range"},
        {"bad type", [](TrackParams& p, FakeSource&) { p.trackType = 7; }, "Internal Error: Invalid Track Type"},
        // A car standing still never turns: no lap to scale, and no
        // division by its zero speed.
        {"speed of zeros", [](TrackParams&, FakeSource& s) { s.speed = [](TimeValue) { return 0.0; }; },
         "Speed Channel has no data"},
    };
    for (const Case& c : reckoning) {
        FakeSource source;
        for (int i = 0; i <= 20; ++i) source.rates.push_back({at(i), 0.5});
        // The base is the lateral G set; cases about the yaw sensor switch useLateralG off
        // themselves.
        TrackParams params = reckoningParams(true);
        c.setUp(params, source);
        Track track = build(source, params);
        EXPECT_EQ(track.error, c.message) << c.name;
        EXPECT_TRUE(track.points.empty()) << c.name;
    }

    Track track;
    FakeSource source;
    // Here the parameters are passed apart from the track and may be null; the reason comes back
    // as the returned text.
    EXPECT_EQ(buildGpsTrack(nullptr, source, {}, track), "Invalid Track Params Pointer");
    EXPECT_EQ(buildDeadReckonedTrack(nullptr, source, {}, track), "Invalid Track Params Pointer");
}

TEST(TrackTest, DeadReckonedLapIsScaledToAFullTurnAndClosed) {
    // A yaw sensor turning 350 degrees over 100 s at 10 m/s: the lap becomes
    // a full circle of 1000 m whose end is pulled onto its start.
    FakeSource source;
    // 3.5 degrees a second over 100 s makes 350 degrees, so the lap has to be scaled by 360 / 350,
    // about 1.029, to close.
    for (int i = 0; i <= 1000; ++i) source.rates.push_back({at(i * 0.1), 3.5});
    source.rates.insert(source.rates.begin() + 500, {at(50.0), 3.5});  // same time: no point, no turn
    TrackParams params = reckoningParams(false);
    params.timeRange = {at(0), at(100)};
    // These two values switch thinning off, so that the number of points can be checked against
    // the number of samples.
    params.thinningDistance = 0;
    params.thinningAngle = -1;
    Track track = build(source, params);
    ASSERT_TRUE(track.isGood()) << track.error.utf8_string();
    // There are 1002 samples, from 0 to 100 s in tenths plus the doubled one at 50 s, which must
    // not add a point.
    ASSERT_EQ(track.points.size(), 1001u);
    EXPECT_NEAR(track.points.back().heading, 2 * kPi, 1e-9);
    EXPECT_NEAR(track.points.back().x, track.points.front().x, 1e-9);
    EXPECT_NEAR(track.points.back().y, track.points.front().y, 1e-9);
    EXPECT_NEAR(track.points.back().distance, 1000.0, 1e-6);
    // A circle of circumference 1000 m: about 318 m across either way.
    EXPECT_NEAR(track.maxX - track.minX, 1000.0 / kPi, 2.0);
    EXPECT_NEAR(track.maxY - track.minY, 1000.0 / kPi, 2.0);
    EXPECT_NEAR(track.aspectRatio, 1.0, 0.01);
}

// The rate is g * 9.81 / speed, here 0.5 * 9.81 / 10 = 0.4905 rad/s. The same source is then built
// three times, changing only the parameters: plain, inverted, and with the bias removed.
TEST(TrackTest, LateralGUsesSpeedInMetresPerSecond) {
    // 0.5 g at 10 m/s yaws at 0.4905 rad/s; over 10 s an open path turns
    // 4.905 rad with the default heading scale of 1.
    FakeSource source;
    for (int i = 0; i <= 100; ++i) source.rates.push_back({at(i * 0.1), 0.5});
    // Speed is 0 at the single instant of 5 s, where the division has no result. The distance
    // function is left alone, so the path still reaches 100 m.
    source.speed = [](TimeValue t) { return t < at(5) ? 10.0 : (t == at(5) ? 0.0 : 10.0); };
    TrackParams params = reckoningParams(true);
    params.trackType = TrackParams::kOpenPath;
    // The rate is constant, so removing the bias would take all of it away and leave no turn to
    // measure.
    params.removeSensorBias = false;
    params.timeRange = {at(0), at(10)};
    params.thinningAngle = -1;
    params.thinningDistance = 0;
    Track track = build(source, params);
    ASSERT_TRUE(track.isGood()) << track.error.utf8_string();
    // The zero-speed sample at 5 s contributes no rate: 0.1 s of half rate
    // on either side of it is missing from the integral.
    EXPECT_NEAR(track.points.back().heading, 0.4905 * 10.0 - 0.4905 * 0.1, 1e-9);
    EXPECT_GT(track.maxX - track.minX, 10.0);  // an open path is not flattened

    params.invertHeadingRate = true;
    Track inverted = build(source, params);
    EXPECT_NEAR(inverted.points.back().heading, -track.points.back().heading, 1e-12);

    // With the bias removed, a constant rate is all bias: a straight line.
    params.removeSensorBias = true;
    // Headings run clockwise from north in radians, so this one points east and the 100 m have to
    // appear in x while y stays at 0.
    params.initialHeading = kPi / 2;
    Track straight = build(source, params);
    ASSERT_TRUE(straight.isGood());
    EXPECT_NEAR(straight.points.back().y, 0.0, 1e-6);
    EXPECT_NEAR(straight.points.back().x, 100.0, 1e-6);
}

TEST(TrackTest, ThinningToleranceFollowsTheTrackLength) {
    // A bump of 0.5 m off a straight: under the 1 m tolerance of a 2 km
    // track, above the 0.2 m (a thousandth) of a 200 m one.
    auto track = [](double length) {
        std::vector<Track::Point> points(4);
        points[1].y = length / 4;
        points[2].y = length / 2;
        points[2].x = 0.5;
        points[3].y = length;
        for (Track::Point& p : points) p.distance = p.y;
        return points;
    };
    std::vector<Track::Point> longTrack = track(2000);
    thinTrack(longTrack, 1.0, 1.0);
    // The tolerance is the smaller of the parameter and a thousandth of the length: min(1, 2000 /
    // 1000) = 1 m. The bump of 0.5 m is under it, so only the two ends remain.
    ASSERT_EQ(longTrack.size(), 2u);
    EXPECT_EQ(longTrack[1].y, 2000.0);

    std::vector<Track::Point> shortTrack = track(200);
    thinTrack(shortTrack, 1.0, 1.0);
    // The tolerance is now 0.2 m. The second point stays as well: the line from the start to the
    // bump passes 0.25 m beside it.
    EXPECT_EQ(shortTrack.size(), 4u);

    // A change of heading keeps the point whatever its position.
    std::vector<Track::Point> corner = track(2000);
    corner[2].x = 0.0;
    // The heading goes from 0 to 0.1 rad, about 5.7 degrees, against an angle of 1 degree. With
    // the bump taken out, nothing but this change can keep a middle point.
    for (int i = 1; i < 4; ++i) corner[i].heading = 0.1;
    thinTrack(corner, 1.0, 1.0);
    EXPECT_EQ(corner.size(), 3u);

    std::vector<Track::Point> one(1);
    one[0].x = 3;
    thinTrack(one, 1.0, 1.0);
    // A single point is doubled, so that a line that is not empty has both a start and an end.
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].x, 3);

    std::vector<Track::Point> none;
    thinTrack(none, 1.0, 1.0);
    EXPECT_TRUE(none.empty());
}

TEST(TrackTest, CancelledBuildPublishesNothing) {
    // The cancel is asked once a run of fixes: at the third of twelve.
    FakeSource source;
    source.fixes = circleFixes(100, 12 * int(TrackSource::kFixRun));
    int asked = 0;
    TrackBuildControl control;
    // Counts through a reference, so the test can see that the builder stops asking once it has
    // been told to cancel.
    control.cancelled = [&] { return ++asked >= 3; };
    Track track;
    track.params = gpsParams();
    // With one fix a second, the range has to cover all twelve runs; a build that ended early at
    // 1000 s might never ask a third time.
    track.params.timeRange = {at(0), at(12 * int(TrackSource::kFixRun))};
    EXPECT_FALSE(buildTrack(source, control, track));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(track.points.empty());

    FakeSource reckoning;
    for (int i = 0; i <= 100; ++i) reckoning.rates.push_back({at(i), 1.0});
    // The control and its counter are shared with the first half, so the count starts again.
    asked = 0;
    Track lap;
    lap.params = reckoningParams(false);
    // There are 101 samples, so the 150th question comes after one whole walk over them, when work
    // has been done that must not show up in the track.
    control.cancelled = [&] { return ++asked >= 150; };  // during the positions
    EXPECT_FALSE(buildTrack(reckoning, control, lap));
    EXPECT_TRUE(lap.points.empty());
}

namespace {

// The GPS line as it was built before it was thinned on the way: every
// point with its bearing, all held, then thinned as a whole.
Track wholeLineGpsTrack(TrackSource& source, const TrackParams& params) {
    Track track;
    track.params = params;
    const TrackTimeRange range = params.timeRange;
    vorn::MercatorPoint origin;
    double startDistance = 0;
    // Counts the usable fixes, repeats included; the rule for skipping repeats depends on this
    // number and not on the number of points.
    size_t samples = 0;
    source.forEachFix(range.start, range.end, [&](const GpsFix& fix) {
        // The source does not stop at the end of the range, so the walk is ended here.
        if (fix.time > range.end) return false;
        const bool usable = std::isfinite(fix.longitude) && std::isfinite(fix.latitude) &&
                            std::isfinite(fix.altitude) && std::isfinite(fix.distance) &&
                            std::fabs(fix.latitude) < kPi / 2;
        if (!usable) return true;
        Track::Point point;
        point.time = fix.time;
        point.longitude = fix.longitude;
        point.latitude = fix.latitude;
        point.altitude = fix.altitude;
        // The geometry of one point and one step through the forms for runs,
        // which give each value what a longer run gives.
        const auto project = [](const GpsFix& f, double& cosine) {
            double sine = 0, y = 0;
            vorn::latitudeTrigs(&f.latitude, 1, &sine, &cosine);
            vorn::mercatorYs(&sine, 1, &y);
            return vorn::MercatorPoint{vorn::kEarthRadius * f.longitude, y, f.altitude};
        };
        double cosine = 0;
        // The first point keeps x, y, z and distance at their defaults, being the origin itself.
        // Its heading is filled in when the next point arrives.
        if (samples++ == 0) {
            origin = project(fix, cosine);
            startDistance = fix.distance;
            track.points.push_back(point);
            return true;
        }
        // This refers into the vector, which push_back may move, so everything read from it or
        // written to it has to come before the new point is added.
        Track::Point& previous = track.points.back();
        // A second fix equal to the first is still added, so two usable fixes give two points.
        // From the third on, a fix equal to the last point kept is dropped.
        if (samples >= 3 && previous.longitude == fix.longitude && previous.latitude == fix.latitude &&
            previous.altitude == fix.altitude)
            return true;
        const vorn::GeoPoint from{previous.longitude, previous.latitude, previous.altitude};
        const vorn::GeoPoint to{fix.longitude, fix.latitude, fix.altitude};
        const double bearing = vorn::initialBearing(from, to);
        // The bearing is written to both ends of the step, and the next step overwrites the later
        // one. Each point thus ends up with the bearing towards its successor, and the last one
        // keeps that of the step leading to it.
        previous.heading = point.heading = bearing;
        const vorn::MercatorPoint m = project(fix, cosine);
        double previousCosine = 0, step = 0;
        double previousSine = 0;
        vorn::latitudeTrigs(&previous.latitude, 1, &previousSine, &previousCosine);
        const double longitudes[2] = {previous.longitude, fix.longitude};
        const double latitudes[2] = {previous.latitude, fix.latitude};
        const double altitudes[2] = {previous.altitude, fix.altitude};
        const double cosines[2] = {previousCosine, cosine};
        vorn::stepDistances(longitudes, latitudes, altitudes, cosines, 2, &step);
        // A reading of 0 is taken as no reading, and the length grows by the step on the ground
        // instead. With a start of 100, a reading of 110 gives 10 m whatever the step is.
        point.distance = fix.distance != 0 ? fix.distance - startDistance : previous.distance + step;
        point.x = m.x - origin.x;
        point.y = m.y - origin.y;
        point.z = m.z - origin.z;
        track.points.push_back(point);
        return true;
    });
    if (track.points.empty()) return track;
    // Thinning comes before the extents, so the box encloses only the points that are kept.
    thinTrack(track.points, params.thinningDistance, params.thinningAngle);
    for (const Track::Point& p : track.points) {
        track.minX = std::min(track.minX, p.x), track.maxX = std::max(track.maxX, p.x);
        track.minY = std::min(track.minY, p.y), track.maxY = std::max(track.maxY, p.y);
        track.minZ = std::min(track.minZ, p.z), track.maxZ = std::max(track.maxZ, p.z);
    }
    const double height = track.maxY - track.minY, width = track.maxX - track.minX;
    // A line running due east has no height, and a tiny height can make the quotient infinite;
    // both give a ratio of 1.
    track.aspectRatio = height > 0 && std::isfinite(width / height) ? width / height : 1.0;
    return track;
}

// Comparing bits is stricter than comparing doubles: it tells 0.0 from -0.0, and it lets a value
// that is not a number equal itself.
uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

// A drive of `count` fixes a second apart, `step` metres each, winding
// through turns of every sharpness; some fixes repeat, a few are unusable.
std::vector<GpsFix> windingDrive(int count, double step, double lat0, double lon0) {
    std::vector<GpsFix> fixes;
    double lat = lat0, lon = lon0, alt = 400;
    for (int i = 0; i < count; ++i) {
        const double t = double(i);
        // Gentle bends, with a stretch of sharp ones every 1200 s.
        const double sharp = (i / 200) % 6 == 5 ? 0.4 * std::sin(t / 5.0) : 0.0;
        const double heading = 1.3 * std::sin(t / 370.0) + sharp + t / 7000.0;
        GpsFix f;
        f.time = at(t);
        f.latitude = lat;
        f.longitude = lon;
        f.altitude = alt;
        // Only the fix is spoiled; the position itself runs on, so the drive continues where it
        // should after the gap.
        if (i % 97 == 50) f.latitude = std::nan("");
        fixes.push_back(f);
        // After i = 7, 20, 33 and so on nothing moves, so the next fix repeats this one. The
        // altitude has to stay put too, since it is part of what makes a repeat.
        if (i % 13 != 7) {  // a car standing still for a second
            alt = 400 + 30 * std::sin(t / 90.0);
            lat += step * std::cos(heading) / vorn::kEarthRadius;
            lon += step * std::sin(heading) / (vorn::kEarthRadius * std::cos(lat));
            // Past 180 degrees east the longitude continues from -180, which the drive starting at
            // 179.9 needs.
            if (lon > kPi) lon -= 2 * kPi;
        }
    }
    return fixes;
}

}  // namespace

// The line is thinned while it is projected, and each heading worked out
// only where the thinning looks at it: every value must be the one the
// whole line, thinned after, gives.
TEST(TrackTest, GpsLineThinnedOnTheWayMatchesTheWholeLineThinned) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        int fixes;
        double step;
        double lat0, lon0;
        // The generated fixes carry a distance of 0 in either case; this only decides whether the
        // log claims to have the channel.
        bool distanceChannel;
        double thinningDistance, thinningAngle;
        bool altitude;
    };
    // Where a track is shorter than a thousand tolerances, its tolerance depends on the full
    // length, which is not known until the last fix. The short drive, 120 fixes of 2 m, is there
    // for that.
    const Case cases[] = {
        {"long drive, no distance channel", 6000, 8.0, 52.0, -1.0, false, 1.0, 1.0, false},
        {"long drive, altitude, south, over the date line", 6000, 8.0, -33.0, 179.9, false, 1.0, 1.0, true},
        {"long drive, distance channel of zeros", 3000, 8.0, 47.0, 8.0, true, 1.0, 1.0, false},
        {"short drive under a thousand tolerances", 120, 2.0, 47.0, 8.0, false, 1.0, 1.0, false},
        {"tolerance 0", 2000, 5.0, 60.0, 10.0, false, 0.0, 1.0, false},
        {"negative tolerance and angle", 800, 5.0, 60.0, 10.0, false, -2.0, -1.0, false},
        {"tolerance not a number", 800, 5.0, 60.0, 10.0, false, nan, 1.0, false},
        {"tolerance never reached", 2000, 5.0, 10.0, 20.0, false, 1e9, 0.5, false},
        {"wide angle, long tolerance", 4000, 8.0, 10.0, 20.0, false, 20.0, 45.0, true},
        {"angle 0", 1500, 3.0, 0.0, 0.0, false, 0.5, 0.0, false},
        {"one fix", 1, 1.0, 1.0, 1.0, false, 1.0, 1.0, false},
        {"two fixes", 2, 1.0, 1.0, 1.0, false, 1.0, 1.0, false},
        {"three fixes", 3, 1.0, 1.0, 1.0, false, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        source.fixes = windingDrive(c.fixes, c.step, c.lat0 * kPi / 180.0, c.lon0 * kPi / 180.0);
        if (!c.distanceChannel) source.missing.insert(TrackSource::Channel::Distance);
        TrackParams params = gpsParams();
        params.timeRange = {at(0), at(c.fixes + 10)};
        params.thinningDistance = c.thinningDistance;
        params.thinningAngle = c.thinningAngle;
        if (c.altitude) {
            params.altitudeMode = TrackParams::kAltitudeMode;
            params.altitudeChannel = "Alt";
        }
        const Track expected = wholeLineGpsTrack(source, params);
        const Track track = build(source, params);
        ASSERT_TRUE(track.isGood()) << track.error.utf8_string();
        // Stops this test on a mismatch, because the loop below indexes both lines with the same
        // i.
        ASSERT_EQ(track.points.size(), expected.points.size());
        for (size_t i = 0; i < track.points.size(); ++i) {
            const Track::Point& a = track.points[i];
            const Track::Point& b = expected.points[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(a.time, b.time);
            EXPECT_EQ(bitsOf(a.x), bitsOf(b.x));
            EXPECT_EQ(bitsOf(a.y), bitsOf(b.y));
            EXPECT_EQ(bitsOf(a.z), bitsOf(b.z));
            EXPECT_EQ(bitsOf(a.distance), bitsOf(b.distance));
            EXPECT_EQ(bitsOf(a.heading), bitsOf(b.heading));
            EXPECT_EQ(bitsOf(a.longitude), bitsOf(b.longitude));
            EXPECT_EQ(bitsOf(a.latitude), bitsOf(b.latitude));
            EXPECT_EQ(bitsOf(a.altitude), bitsOf(b.altitude));
        }
        EXPECT_EQ(bitsOf(track.minX), bitsOf(expected.minX));
        EXPECT_EQ(bitsOf(track.maxX), bitsOf(expected.maxX));
        EXPECT_EQ(bitsOf(track.minY), bitsOf(expected.minY));
        EXPECT_EQ(bitsOf(track.maxY), bitsOf(expected.maxY));
        EXPECT_EQ(bitsOf(track.minZ), bitsOf(expected.minZ));
        EXPECT_EQ(bitsOf(track.maxZ), bitsOf(expected.maxZ));
        EXPECT_EQ(bitsOf(track.aspectRatio), bitsOf(expected.aspectRatio));
        // The long drives are thinned.
        if (c.fixes >= 3000 && c.thinningDistance >= 1.0 && c.thinningDistance < 100) {
            // Two lines that were not thinned at all would also be equal, so this shows that the
            // comparison had something to compare.
            EXPECT_LT(track.points.size(), size_t(c.fixes) / 2);
        }
    }
}
