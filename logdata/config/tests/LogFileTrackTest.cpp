/*
 * Checks the building of a track from a log's channels, from GPS fixes and by dead reckoning,
 * against values worked out independently in the tests. Test data goes into the list behind
 * trackChannels(); the fixture registers a source that turns that list into log records, so the
 * list has to be filled before a file is made and opened. Most tests then go through open() and
 * build(), which run the builder on the calling thread. Others use GpsSampleSet or GpsValueRanges
 * directly, and the last drives TrackCreator through the event loop. TearDown undoes the global
 * registrations.
 */
#include "logdata/config/GpsSampleSet.h"
#include "logdata/config/LogFileTrackSource.h"
#include "logdata/config/TrackCreator.h"

#include "framework/core/Geodesy.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/tests/ConfigLogSource.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// The fixture's detector answers this code for whatever file it is asked about, and the TrackLog
// factory is registered under the same code, which is how a text file on disk comes to be read as
// these channels.
constexpr int kTrackLogCode = 86;
// TimeValue counts nanoseconds, so this is one second of log time and the default sample spacing.
constexpr int64_t kSecond = 1000000000;
constexpr double kPi = std::numbers::pi;
// The degree as the program's units table converts it.
constexpr double kDegree = 1.0 / 57.2957795;

// Sample i of a channel lies at i * period. The times are implied by the position in values, so a
// gap is written as a NaN value and not by leaving a sample out.
struct ChannelData {
    std::string name;
    std::string units;  // "quantity:unit" or a bare unit; empty for none
    std::vector<double> values;
    int64_t period = kSecond;  // samples from 0 s
    // A fixed rate of that period rather than stamped samples.
    bool fixedRate = false;
};

// Held in one static because the source factory is called with a host alone and has no parameter
// through which a test could hand over its channels. The list keeps its contents until the next
// test assigns it.
std::vector<ChannelData>& trackChannels() {
    static std::vector<ChannelData> channels;
    return channels;
}

// Turns the list into log records in its constructor. Changing trackChannels() afterwards does not
// alter the records of a source that already exists.
class TrackLog : public configtest::ConfigLog {
public:
    TrackLog(LogDataSourceHost* host, configtest::Kinds& kinds) : ConfigLog(host, kinds) {
        int64_t end = 0;
        for (const ChannelData& c : trackChannels()) {
            std::vector<int64_t> times;
            // With a period of 10 ms, sample 3 gets 30,000,000 ns. Fixed-rate channels receive
            // these times too, so both kinds describe the same samples and can be compared.
            for (size_t i = 0; i < c.values.size(); ++i) times.push_back(int64_t(i) * c.period);
            LogChannelInfoPtr info = configtest::doubleChannel(vorn::String::FromUTF8(c.name.c_str()), c.values.size());
            // An empty string leaves the units unset, which is not the same as an unknown unit:
            // the case of a latitude without units depends on it.
            if (!c.units.empty()) info->setFileUnits(vorn::units::UnitID(vorn::String::FromUTF8(c.units.c_str())));
            if (c.fixedRate) info->rate = SampleRate::fromNanoseconds(uint64_t(c.period));
            records.push_back({info, times, c.values});
            // A channel may have no samples, and back() on an empty vector is undefined. The log
            // ends with the latest last sample among its channels.
            if (!times.empty()) end = std::max(end, times.back());
        }
        logDuration = TimeValue(end);
    }
};

// Owns the temporary folder and the open file of one test. Tests that open several files in turn
// close each one themselves, since TearDown sees only the one held last.
struct LogFileTrackTest : ::testing::Test {
    TempFolder folder{"calvix-track"};
    configtest::Kinds kinds;
    LogFilePtr file;

    // The factory captures this fixture, so the registration must not outlive it.
    void SetUp() override {
        registerLogDataSource(kTrackLogCode, [this](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new TrackLog(host, kinds));
        });
        setLogTypeDetector([](const vorn::String&) { return kTrackLogCode; });
    }
    void TearDown() override {
        // The file is closed while its source type is still registered. The pointer is null when a
        // test has already released the file or has not got as far as opening one.
        if (file) file->close();
        registerLogDataSource(kTrackLogCode, {});
        setLogTypeDetector({});
    }
    // The file on disk holds only a placeholder text. It gives the log a real path, while the
    // samples come from trackChannels().
    LogFilePtr makeFile() {
        folder.put("track.log", "log");
        LogFilePtr f(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        f->setFileName(vorn::String::FromUTF8(folder.file("track.log").c_str()));
        return f;
    }
    void open(std::vector<ChannelData> channels) {
        trackChannels() = std::move(channels);
        file = makeFile();
        // Both derivations are switched off so that recorded distance can come only from the
        // channel named Distance. Otherwise the expected distances could be met by values computed
        // from speed or position.
        DistanceSettings distance;
        distance.distanceChannelNames = {vorn::String("Distance")};
        distance.deriveFromSpeed = distance.deriveFromGps = false;
        file->setDistanceSettings(distance);
        file->open();
        // Opening finishes through the event loop, so the loop has to run before the channels can
        // be used.
        ASSERT_TRUE(runLoopUntil([this] { return file->isOpen(); }));
        file->setActive(true);
    }
    // Builds through the adapter on this thread; the failure text, empty on success.
    vorn::String build(const TrackParams& params, Track& track) {
        // The parameters go both to the source, which picks the channels, and to the track. A
        // build that fails on its data still returns true and leaves its reason in track.error;
        // false is what a cancelled build returns.
        LogFileTrackSource source(file, params);
        track.params = params;
        EXPECT_TRUE(buildTrack(source, TrackBuildControl{}, track));
        return track.error;
    }
};

// The range of 0 to 10 s covers the eleven samples of lPath() exactly, with the last fix on the
// end of the range.
TrackParams gpsParams() {
    TrackParams p;
    p.useGps = true;
    p.latitudeChannel = "GPS Latitude";
    p.longitudeChannel = "GPS Longitude";
    p.timeRange = {TimeValue(0), TimeValue(10 * kSecond)};
    return p;
}

// An L in degrees: five steps north, then five east, 1 s apart.
std::vector<ChannelData> lPath(std::vector<double> distance) {
    // The clamps make the corner: sample 5 is at 47.0005, 8.0 and sample 7 at 47.0005, 8.0002.
    // Latitude stops changing where longitude starts.
    std::vector<double> lat, lon;
    for (int i = 0; i <= 10; ++i) {
        lat.push_back(47.0 + 1e-4 * std::min(i, 5));
        lon.push_back(8.0 + 1e-4 * std::max(0, i - 5));
    }
    return {{"GPS Latitude", "deg", lat}, {"GPS Longitude", "deg", lon}, {"Distance", "m", std::move(distance)}};
}

// GeoPoint takes the longitude first, while the arguments here come latitude first; both are
// turned into radians.
vorn::GeoPoint geo(double latDeg, double lonDeg) { return {lonDeg * kDegree, latDeg * kDegree, 0.0}; }

}  // namespace

TEST_F(LogFileTrackTest, GpsTrackFromDegreesFollowsTheProjectedPath) {
    std::vector<double> distance;
    // Starting at 100 m instead of 0 makes the subtraction of the first reading visible: sample 6
    // reads 166 m and must come out as 66 m.
    for (int i = 0; i <= 10; ++i) distance.push_back(100.0 + 11.0 * i);
    open(lPath(distance));
    Track track;
    ASSERT_EQ(build(gpsParams(), track), vorn::String());

    // Thinning keeps the start, the last point before the line bends, the
    // first after it, and the end.
    std::vector<int> kept;
    // Track coordinates are measured from the projection of the first fix, so the expected values
    // subtract it as well.
    const vorn::MercatorPoint origin = vorn::mercatorPoint(47.0 * kDegree, 8.0 * kDegree, 0.0);
    for (const Track::Point& p : track.points) {
        // The samples are 1 s apart, so the time of a kept point tells which sample it came from,
        // whatever thinning removed before it.
        const int i = int(p.time.count / kSecond);
        kept.push_back(i);
        SCOPED_TRACE(i);
        const double lat = 47.0 + 1e-4 * std::min(i, 5), lon = 8.0 + 1e-4 * std::max(0, i - 5);
        const vorn::MercatorPoint m = vorn::mercatorPoint(lat * kDegree, lon * kDegree, 0.0);
        EXPECT_NEAR(p.x, m.x - origin.x, 1e-6);
        EXPECT_NEAR(p.y, m.y - origin.y, 1e-6);
        EXPECT_NEAR(p.latitude, lat * kDegree, 1e-12);
        EXPECT_NEAR(p.longitude, lon * kDegree, 1e-12);
        // The recorded distance less the first one.
        EXPECT_DOUBLE_EQ(p.distance, 11.0 * i);
        EXPECT_NEAR(p.heading, i < 5 ? 0.0 : kPi / 2, 1e-3);  // north, then east
    }
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 6, 10}));
    // On the ground the legs are about 38 m east and 56 m north; the bounds sit a little below
    // that.
    EXPECT_GT(track.maxX, 30.0);
    EXPECT_GT(track.maxY, 50.0);
}

TEST_F(LogFileTrackTest, ADistanceChannelOfZerosGivesGreatCircleDistances) {
    // The Distance channel exists but holds nothing except zeros, and the builder then has to
    // measure along the fixes.
    open(lPath(std::vector<double>(11, 0.0)));
    Track track;
    ASSERT_EQ(build(gpsParams(), track), vorn::String());
    // Summed over all eleven fixes and not just over the four that are kept. From sample 1 to
    // sample 6 the path is about 52 m round the corner but only 45 m straight across, so distance
    // has to be added up before points are thinned out.
    std::vector<double> sums{0.0};
    for (int i = 1; i <= 10; ++i) {
        const auto at = [](int k) { return geo(47.0 + 1e-4 * std::min(k, 5), 8.0 + 1e-4 * std::max(0, k - 5)); };
        sums.push_back(sums.back() + vorn::distance(at(i - 1), at(i)));
    }
    ASSERT_EQ(track.points.size(), 4u);
    for (const Track::Point& p : track.points)
        EXPECT_NEAR(p.distance, sums[size_t(p.time.count / kSecond)], 1e-6);
    // About 11.1 m a step north, and that times cos(latitude) east.
    EXPECT_NEAR(track.points.back().distance, 5 * 11.12 * (1 + std::cos(47.0005 * kDegree)), 0.5);
}

// Each log lacks one thing, and the build must stop with the matching message and no points. A
// channel with samples of which none is a usable latitude counts as one without data.
TEST_F(LogFileTrackTest, GpsFailuresNameTheFirstMissingPiece) {
    struct Case {
        const char* what;
        std::vector<ChannelData> channels;
        int32_t altitudeMode;
        const char* message;
    };
    const std::vector<double> some{47.0, 47.0001};
    const Case cases[] = {
        {"no latitude samples",
         {{"GPS Latitude", "deg", {}}, {"GPS Longitude", "deg", some}},
         0,
         "Latitude Channel has no data"},
        {"fixes that are not numbers or beyond a pole",
         {{"GPS Latitude", "deg", {std::nan(""), 95.0, -90.5}}, {"GPS Longitude", "deg", {8.0, 8.0, 8.0}}},
         0,
         "Latitude Channel has no data"},
        {"latitude without units",
         {{"GPS Latitude", "", some}, {"GPS Longitude", "deg", some}},
         0,
         "Latitude / longitude base units not defined."},
        {"longitude in a unit of another quantity",
         {{"GPS Latitude", "deg", some}, {"GPS Longitude", "distance:m", some}},
         0,
         "Latitude / longitude base units not defined."},
        {"altitude in a unit that is no length",
         {{"GPS Latitude", "deg", some}, {"GPS Longitude", "deg", some}, {"Alt", "s", some}},
         TrackParams::kAltitudeMode,
         "Altitude base units not defined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.channels);
        TrackParams params = gpsParams();
        params.altitudeMode = c.altitudeMode;
        params.altitudeChannel = "Alt";
        Track track;
        EXPECT_EQ(build(params, track), vorn::String(c.message));
        EXPECT_TRUE(track.points.empty());
        // open() replaces the pointer without closing what it held, so each case closes and drops
        // its own file first.
        file->close();
        file.reset();
    }
}

TEST_F(LogFileTrackTest, AltitudeInFeetIsReadInMetres) {
    // 1000 ft times 0.3048 is 304.8 m. The first altitude is 0, so z comes to the same number
    // whether it is counted from the start or not.
    open({{"GPS Latitude", "deg", {47.0, 47.001}}, {"GPS Longitude", "deg", {8.0, 8.0}},
          {"Alt", "ft", {0.0, 1000.0}}});
    TrackParams params = gpsParams();
    params.altitudeMode = TrackParams::kAltitudeMode;
    params.altitudeChannel = "Alt";
    Track track;
    ASSERT_EQ(build(params, track), vorn::String());
    ASSERT_EQ(track.points.size(), 2u);
    EXPECT_NEAR(track.points[1].altitude, 304.8, 1e-3);
    EXPECT_NEAR(track.points[1].z, 304.8, 1e-3);
}

TEST_F(LogFileTrackTest, SmoothingAveragesAWindowAroundEachSample) {
    // One outlier among steady fixes: each output averages 2N+1 raw ones,
    // fewer at the ends.
    std::vector<double> lat{10, 10, 10, 24, 10, 10, 10};
    // Storing radians avoids a unit conversion, so the averages can be compared exactly. The set
    // is read directly here and passes on 10 rad, whereas a build refuses latitudes beyond a pole.
    open({{"Lat", "rad", lat}, {"Lon", "rad", std::vector<double>(7, 0.5)}});
    TrackParams params = gpsParams();
    params.latitudeChannel = "Lat";
    params.longitudeChannel = "Lon";
    params.gpsSmoothing = true;
    // A half width of 1 makes a window of three samples, or two at the first and last sample.
    params.smoothingHalfWidth = 1;
    GpsSampleSet set(*file, params);
    ASSERT_TRUE(set.latitudeLongitudeConvertible());
    // Positions the set on the first fix before next() hands them out in time order.
    set.seek(TimeValue(0));
    std::vector<double> got;
    std::vector<int64_t> times;
    GpsFix fix;
    while (set.next(fix)) {
        got.push_back(fix.latitude);
        times.push_back(fix.time.count / kSecond);
        EXPECT_DOUBLE_EQ(fix.longitude, 0.5);
    }
    // The outlier is in the windows of samples 2, 3 and 4, each giving (10 + 10 + 24) / 3. The
    // windows at the ends hold only tens.
    EXPECT_EQ(got, (std::vector<double>{10, 10, 44.0 / 3, 44.0 / 3, 44.0 / 3, 10, 10}));
    // An averaged fix keeps the time of the sample at the centre of its window, and none are lost
    // at the ends.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));

    // Without the flag the fixes come as stored, from the seek position on.
    params.gpsSmoothing = false;
    GpsSampleSet raw(*file, params);
    raw.seek(TimeValue(3 * kSecond));
    ASSERT_TRUE(raw.next(fix));
    EXPECT_DOUBLE_EQ(fix.latitude, 24.0);
    EXPECT_EQ(fix.time, TimeValue(3 * kSecond));
}

namespace {

// Comparing with == would not do: NaN is unequal to itself, which would fail matching gaps, and
// -0.0 equals 0.0, which would hide a lost sign.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The fixes as a walk of the latitude's samples gives them one by one, with
// the other channels' values at each one's time.
std::vector<GpsFix> walkedFixes(const LogFile& file, const TrackParams& params) {
    ChannelSampleReader lat(file.findChannel(params.latitudeChannel)), lon(file.findChannel(params.longitudeChannel));
    ChannelSampleReader alt(file.findChannel(params.altitudeChannel)), distance;
    // The readers are converted before the first value is taken, giving radians and metres as in
    // the fixes they are compared with.
    convertReaderTo(lat, vorn::String("angle"), vorn::String("rad"));
    convertReaderTo(lon, vorn::String("angle"), vorn::String("rad"));
    convertReaderTo(alt, vorn::String("distance"), vorn::String("m"));
    // The reader can stay invalid when the log provides no distance; the loop below then gives 0
    // for it.
    file.distanceReader(distance);
    std::vector<GpsFix> out;
    // The latitude's samples alone decide how many fixes there are and when. The other channels
    // are asked for their value at that time, even past their own last sample.
    for (lat.rewind(); !lat.atEnd(); lat.next()) {
        GpsFix fix;
        fix.time = lat.currentTime();
        fix.latitude = lat.currentValue().toDouble();
        fix.longitude = lon.valueAt(fix.time).toDouble();
        fix.altitude = params.usesAltitude() ? alt.valueAt(fix.time).toDouble() : 0.0;
        fix.distance = distance.isValid() ? distance.valueAt(fix.time).toDouble() : 0.0;
        out.push_back(fix);
    }
    return out;
}

}  // namespace

// The GPS set reads its channels a block at a time, the others by index
// where they keep the latitude's fixed clock: every fix must be the one the
// sample-by-sample walk gives, bit for bit, over fixed-rate and stamped
// channels, with gaps (NaN) and -0, a longitude that ends early, more
// fixes than a block and a log shorter than one; and the tracks built from
// fixed-rate and stamped copies of the same channels are the same.
TEST_F(LogFileTrackTest, GpsFixesReadInBlocksAreTheWalkedOnes) {
    const double nan = std::nan("");
    // Builds the same values with either kind of clock. The irregular samples recur at intervals
    // of 97, 89, 101 and 211, which share no factor, so gaps in the different channels fall on
    // different fixes and at changing places.
    auto channels = [&](size_t n, bool fixedRate) {
        std::vector<double> lat, lon, shortLon, alt, distance;
        for (size_t i = 0; i < n; ++i) {
            lat.push_back(i % 97 == 13 ? nan : 47.0 + 1e-5 * double(i % 300) + 1e-7 * double(i % 7));
            lon.push_back(i % 89 == 3 ? -0.0 : 8.0 + 2e-5 * double(i / 3));
            // Leaves out the last 40 samples: 2560 remain of 2600, and 10 of 50. The fixes after
            // that ask for a longitude beyond the end of its channel.
            if (i + 40 < n) shortLon.push_back(lon.back());
            alt.push_back(i % 101 == 50 ? nan : 400.0 + double(i % 13));
            distance.push_back(i % 211 == 7 ? 0.0 : 3.0 * double(i));
        }
        const int64_t period = kSecond / 100;
        return std::vector<ChannelData>{{"GPS Latitude", "deg", lat, period, fixedRate},
                                        {"GPS Longitude", "deg", lon, period, fixedRate},
                                        {"Short Longitude", "deg", shortLon, period, fixedRate},
                                        {"Alt", "m", alt, period, fixedRate},
                                        {"Distance", "m", distance, period, fixedRate}};
    };
    for (size_t n : {size_t(2600), size_t(50)}) {
        std::vector<Track> tracks;
        for (bool fixedRate : {true, false}) {
            for (bool smoothing : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + (fixedRate ? " fixed-rate" : " stamped") +
                             (smoothing ? " fixes, smoothed" : " fixes"));
                open(channels(n, fixedRate));
                TrackParams params = gpsParams();
                params.altitudeMode = TrackParams::kAltitudeMode;
                params.altitudeChannel = "Alt";
                // The end is one period past the last sample: for 2600 samples it is 26 s, with
                // the last one at 25.99 s. No sample is cut off by the range.
                params.timeRange = {TimeValue(0), TimeValue(int64_t(n) * kSecond / 100)};
                params.gpsSmoothing = smoothing;
                params.smoothingHalfWidth = 2;
                for (const char* longitude : {"GPS Longitude", "Short Longitude"}) {
                    // walkedFixes() does no averaging, so only unsmoothed fixes can be held
                    // against it.
                    if (smoothing) break;
                    SCOPED_TRACE(longitude);
                    TrackParams walk = params;
                    walk.longitudeChannel = vorn::String(longitude);
                    const std::vector<GpsFix> walked = walkedFixes(*file, walk);
                    // A NaN latitude still counts as a fix, so there is one for each sample.
                    ASSERT_EQ(walked.size(), n);
                    GpsSampleSet set(*file, walk);
                    set.seek(TimeValue(0));
                    GpsFix fix;
                    size_t i = 0;
                    for (; set.next(fix); ++i) {
                        // Stops before walked is read past its end if the set yields too many
                        // fixes; the check after the loop catches too few.
                        ASSERT_LT(i, walked.size());
                        SCOPED_TRACE(i);
                        EXPECT_EQ(fix.time, walked[i].time);
                        EXPECT_TRUE(sameBits(fix.latitude, walked[i].latitude));
                        EXPECT_TRUE(sameBits(fix.longitude, walked[i].longitude));
                        EXPECT_TRUE(sameBits(fix.altitude, walked[i].altitude));
                        EXPECT_TRUE(sameBits(fix.distance, walked[i].distance));
                    }
                    EXPECT_EQ(i, walked.size());
                }
                {
                    // In runs, smoothed or not: the same fixes, through the
                    // first past the end; a run answered false is the last.
                    const TimeValue end(int64_t(n) * kSecond / 100 * 2 / 3 + 1);
                    // The end falls between two samples. For 2600 samples it is 17,333,333,334 ns,
                    // so the sample at 17.33 s is inside and the one at 17.34 s is the first past
                    // it.
                    LogFileTrackSource source(file, params);
                    std::vector<GpsFix> one, runs;
                    source.forEachFix(TimeValue(0), end, [&](const GpsFix& f) {
                        one.push_back(f);
                        return true;
                    });
                    size_t calls = 0;
                    source.forEachFixRun(TimeValue(0), end, [&](const GpsFix* f, size_t count) {
                        EXPECT_GT(count, 0u);
                        EXPECT_LE(count, TrackSource::kFixRun);
                        runs.insert(runs.end(), f, f + count);
                        ++calls;
                        return true;
                    });
                    // Has to hold before the loop below, which indexes both vectors with one
                    // counter.
                    ASSERT_EQ(runs.size(), one.size());
                    EXPECT_GT(one.back().time, end);
                    // The division rounds up, giving the fewest runs that can hold the fixes; only
                    // the last may be short without raising the count.
                    EXPECT_EQ(calls, (one.size() + TrackSource::kFixRun - 1) / TrackSource::kFixRun);
                    for (size_t k = 0; k < one.size(); ++k) {
                        EXPECT_EQ(runs[k].time, one[k].time);
                        EXPECT_TRUE(sameBits(runs[k].latitude, one[k].latitude));
                        EXPECT_TRUE(sameBits(runs[k].longitude, one[k].longitude));
                        EXPECT_TRUE(sameBits(runs[k].altitude, one[k].altitude));
                        EXPECT_TRUE(sameBits(runs[k].distance, one[k].distance));
                    }
                    calls = 0;
                    // The first call makes calls 1 and so returns false, after which no second run
                    // may arrive.
                    source.forEachFixRun(TimeValue(0), end, [&](const GpsFix*, size_t) { return ++calls < 1; });
                    EXPECT_EQ(calls, 1u);
                }
                Track track;
                ASSERT_EQ(build(params, track), vorn::String());
                tracks.push_back(track);
                file->close();
                file = LogFilePtr();
            }
        }
        // Fixed-rate against stamped, each with and without smoothing.
        for (size_t k = 0; k < 2; ++k) {
            const Track& a = tracks[k];
            const Track& b = tracks[k + 2];
            ASSERT_EQ(a.points.size(), b.points.size());
            // More than the two end points must survive thinning, or the comparison would say
            // little about the path between.
            EXPECT_GT(a.points.size(), 2u);
            for (size_t i = 0; i < a.points.size(); ++i) {
                SCOPED_TRACE(i);
                const Track::Point& p = a.points[i];
                const Track::Point& q = b.points[i];
                EXPECT_EQ(p.time, q.time);
                for (auto field : {&Track::Point::x, &Track::Point::y, &Track::Point::z, &Track::Point::distance,
                                   &Track::Point::heading, &Track::Point::longitude, &Track::Point::latitude,
                                   &Track::Point::altitude})
                    EXPECT_TRUE(sameBits(p.*field, q.*field));
            }
        }
    }
}

TEST(GpsValueRangesTest, KeepsAtMostFourRangesJoiningTheClosest) {
    GpsValueRanges r;
    // The second 2.0 lies in an existing range and NaN is ignored, leaving 1, 2, 10 and 20.
    for (double v : {1.0, 2.0, 10.0, 20.0, 2.0, std::nan("")}) r.add(v);
    EXPECT_EQ(r.ranges().size(), 4u);
    r.add(10.5);  // the fifth joins 10 and 10.5, the closest pair
    using R = GpsValueRanges::Range;
    EXPECT_EQ(r.ranges(), (std::vector<R>{{1, 1}, {2, 2}, {10, 10.5}, {20, 20}}));
    r.add(10.2);  // inside a range: nothing changes
    // Five ranges would have gaps of 1, 8, 9.5 and 10, so the pair with the gap of 1 is merged.
    r.add(30.0);  // joins 1 and 2
    EXPECT_EQ(r.ranges(), (std::vector<R>{{1, 2}, {10, 10.5}, {20, 20}, {30, 30}}));
    // The argument is a gap width and not a count. The gaps are now 8, 9.5 and 10, and a gap equal
    // to the limit is closed as well.
    r.prune(8);
    EXPECT_EQ(r.ranges(), (std::vector<R>{{1, 10.5}, {20, 20}, {30, 30}}));
    r.prune(100);
    EXPECT_EQ(r.ranges(), (std::vector<R>{{1, 30}}));
}

TEST_F(LogFileTrackTest, PreScanRecordsTheRangeUpToTheFirstFixPastTheEnd) {
    open({{"Lat", "rad", {0.1, 0.2, 0.3, 0.9, 0.95}}, {"Lon", "rad", {0.5, 0.5, 0.5, 0.5, 0.5}}});
    TrackParams params = gpsParams();
    params.latitudeChannel = "Lat";
    params.longitudeChannel = "Lon";
    params.gpsPreScan = true;
    // The extra nanosecond puts the sample at 2 s clearly inside. The one at 3 s is then the first
    // past the end, and 0.95 at 4 s must not be recorded.
    params.timeRange = {TimeValue(kSecond), TimeValue(2 * kSecond + 1)};
    LogFileTrackSource source(file, params);
    Track track;
    track.params = params;
    ASSERT_TRUE(buildTrack(source, TrackBuildControl{}, track));
    ASSERT_EQ(track.error, vorn::String());
    using R = GpsValueRanges::Range;
    // 0.2 and 0.3 in the range, then 0.9 past its end; 0.1 before it.
    EXPECT_EQ(source.gpsSamples().latitudeRanges().ranges(), (std::vector<R>{{0.2, 0.2}, {0.3, 0.3}, {0.9, 0.9}}));
    // Equal values fall into a single range, however many fixes carry them.
    EXPECT_EQ(source.gpsSamples().longitudeRanges().ranges(), (std::vector<R>{{0.5, 0.5}}));

    // A cancelled pre-scan ends the build.
    TrackBuildControl cancel;
    // Answers true from the first time it is asked, so the build gives up and returns false,
    // unlike a build that fails on its data.
    cancel.cancelled = [] { return true; };
    Track cancelled;
    cancelled.params = params;
    LogFileTrackSource again(file, params);
    EXPECT_FALSE(buildTrack(again, cancel, cancelled));
}

TEST_F(LogFileTrackTest, DeadReckonedLapsCloseOnTheirStart) {
    // 10 Hz for 10 s at 10 m/s: a yaw sensor turning 35 deg/s (350 deg in
    // all), and lateral G with speed in km/h turning the same.
    std::vector<double> yaw(101, 35.0), distance, speed(101, 36.0), lateralG(101, 10.0 * 35.0 * kDegree / 9.81);
    for (int i = 0; i <= 100; ++i) distance.push_back(i * 1.0);
    const int64_t period = kSecond / 10;
    // Yaw and LatG carry no units, so their numbers have to be taken as deg/s and g. At 10 m/s, a
    // turn of 35 deg/s (0.611 rad/s) needs 6.11 m/s², or about 0.62 g.
    open({{"Yaw", "", yaw, period}, {"Distance", "m", distance, period},
          {"Ground Speed", "km/h", speed, period}, {"LatG", "", lateralG, period}});

    for (bool lateral : {false, true}) {
        SCOPED_TRACE(lateral ? "lateral G" : "yaw sensor");
        TrackParams params;
        params.useGps = false;
        params.useLateralG = lateral;
        // One parameter names the channel for both methods; useLateralG decides how its values are
        // read.
        params.headingRateChannel = lateral ? "LatG" : "Yaw";
        params.speedChannel = "Ground Speed";
        // With both limits at zero thinning hardly removes anything, so at least 90 of the 101
        // samples should remain.
        params.thinningDistance = 0.0;
        params.thinningAngle = 0.0;
        params.timeRange = {TimeValue(0), TimeValue(10 * kSecond)};
        Track track;
        ASSERT_EQ(build(params, track), vorn::String());
        ASSERT_GE(track.points.size(), 90u);
        // Scaled to a full turn of a 100 m circle, the end pulled onto the start.
        EXPECT_NEAR(std::fabs(track.points.back().heading), 2 * kPi, 1e-9);
        EXPECT_NEAR(track.points.back().x, track.points.front().x, 1e-9);
        EXPECT_NEAR(track.points.back().y, track.points.front().y, 1e-9);
        // The 350 degrees measured are stretched to 360, which makes the 100 m travelled a full
        // circumference. The width is then the diameter, 100 / pi or about 31.8 m.
        EXPECT_NEAR(track.maxX - track.minX, 100.0 / kPi, 0.5);
        EXPECT_NEAR(track.points.back().distance, 100.0, 1e-9);
    }
}

TEST_F(LogFileTrackTest, CreatorReadsTheLogOnceItIsLoaded) {
    // Fills the list directly instead of calling open(), because the first request has to meet a
    // file that is not open yet.
    trackChannels() = lPath(std::vector<double>(11, 0.0));
    LogFilePtr waiting = makeFile();
    TrackCreator creator;
    int ready = 0;
    vorn::SignalConnection connection = creator.trackReady.connect([&] { ++ready; });
    int tasks = 0;
    double lastProgress = -1;
    // The creator is given ownership of the task, so progress is written to a variable of the
    // test, which can still be read once the task is gone.
    struct Task : TrackProgressTask {
        double* last;
        explicit Task(double* l) : last(l) {}
        void report(double f) override { *last = f; }
    };
    creator.setProgressTasks([&](const vorn::String& title) -> std::unique_ptr<TrackProgressTask> {
        EXPECT_EQ(title, vorn::String("Calculate Track"));
        ++tasks;
        return std::make_unique<Task>(&lastProgress);
    });

    TrackRequest request;
    request.params = gpsParams();
    request.file = waiting;
    creator.request(request);
    // The result is announced through trackReady while the loop runs, so the track is fetched only
    // after the count has gone up.
    ASSERT_TRUE(runLoopUntil([&] { return ready == 1; }));
    TrackPtr track = creator.track();
    ASSERT_TRUE(track);
    // A file that is not loaded still yields a track object, with a name and an error but no
    // points.
    EXPECT_EQ(track->error, vorn::String("Loading Log"));
    EXPECT_TRUE(track->points.empty());
    EXPECT_EQ(track->name, waiting->fileName());

    // From here the fixture holds the file, so TearDown closes it.
    file = waiting;
    file->open();
    ASSERT_TRUE(runLoopUntil([this] { return file->isOpen(); }));
    // The same request is made again after loading and must be worked out anew, not answered with
    // the earlier result.
    creator.request(request);
    ASSERT_TRUE(runLoopUntil([&] { return ready == 2; }));
    track = creator.track();
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->isGood()) << vorn::toUtf8(track->error);
    EXPECT_EQ(track->points.size(), 4u);
    // One task for each request, including the one that found the log not loaded.
    EXPECT_EQ(tasks, 2);
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);
}

}  // namespace yev
