// The distance channel a log gets from its distance settings: a recorded
// channel, else the integral of a speed channel, else the sum of the
// haversine steps between GPS positions, built and evaluated as a real math
// channel.

#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/maths/tests/MathTestLog.h"
#include "logdata/maths/tests/MathTestSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using mathtest::fixedChannel;
using mathtest::kMs;

// Each test opens a log held in memory on channels it makes itself, calls updateDistanceChannel
// with some settings, and looks at the channel that comes back: its name and info, its script, or
// its samples. DistanceSource supplies the channels, and MathFactory makes real math channels, so
// a built expression is compiled and evaluated, not just compared as text. The channels share one
// built-in catalogue, made at the first call and kept for the whole run. openWith does the
// opening, and each test closes its source when it is done.
MathInfoPtr catalogue() {
    static const MathInfoPtr info =
        newBuiltinMathInfo(std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits()));
    return info;
}

// Makes real math channels; nothing else is asked of it here.
class MathFactory : public LogChannelFactory {
public:
    LogChannelPtr makeInternalChannel(LogDataSource&, InternalKind, TimeValue) override { return {}; }
    LogChannelPtr makeDataChannel(LogDataSource&, const LogChannelInfoPtr&, uint32_t, bool) override { return {}; }
    // The catalogue is set before the channel is handed out, because the definition holds only the
    // script and the names in it, such as integrate, are looked up there. The result is made from
    // the raw pointer while the local one still holds the channel.
    LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) override {
        vorn::RCPtr<MathChannel> channel(new MathChannel(definition, &source));
        channel->setMathInfo(catalogue());
        return LogChannelPtr(channel.get());
    }
    LogChannelPtr makeDerivedChannel(LogDataSource&, const LogChannelInfoPtr&) override { return {}; }
    LogChannelPtr makeProxy(const LogChannelPtr&) override { return {}; }
    bool isDerived(const LogChannelInfo&) override { return false; }
    bool refersToOtherFiles(const LogChannelInfoPtr&) override { return false; }
    bool redefine(LogChannel&, const LogChannelInfoPtr&) override { return false; }
};

// A log source without a file: the channels given to the constructor are the whole log, and the
// overrides below answer from that list.
class DistanceSource : public mathtest::QuietSource {
public:
    // The base is constructed before m_given, so services() is static and uses no member of the
    // object.
    explicit DistanceSource(std::vector<LogChannelPtr> channels)
        : QuietSource(nullptr, services()), m_given(std::move(channels)) {}
    void displayName(vorn::String& out) override { out = vorn::String("distance source"); }

protected:
    // Each channel goes into both lists and into the name index, so it can be found by name as
    // well as by position. If two channels share a name, the later one takes the index entry while
    // both stay in the lists. The name and message parameters are not used, and an empty list
    // loads too.
    bool load(const vorn::String&, vorn::String*, ChannelsStateImpl& set) override {
        for (const LogChannelPtr& c : m_given) {
            set.all.push_back(c);
            set.data.push_back(c);
            set.nameIndex[c->name()] = c;
        }
        return true;
    }
    void info(LogDataSourceInfo& out) override { out.channelCount = uint32_t(m_given.size()); }
    // at() throws for an index beyond the given channels.
    LogChannelInfoPtr channelInfo(uint32_t index) override { return m_given.at(index)->info(); }

private:
    static LogDataSourceServices services() {
        // Static, because the services carry only a pointer to the factory and a source goes on
        // using it after this function returns.
        static MathFactory factory;
        LogDataSourceServices s;
        s.channels = &factory;
        return s;
    }
    std::vector<LogChannelPtr> m_given;
};

// The name given to open is arbitrary, since load above ignores it. The caller has to close the
// source.
vorn::RCPtr<DistanceSource> openWith(std::vector<LogChannelPtr> channels) {
    vorn::RCPtr<DistanceSource> source(new DistanceSource(std::move(channels)));
    source->open(vorn::String("memory"), nullptr);
    return source;
}

// Samples are 10 ms apart. The values matter only where a test passes its own; the choice of a
// channel goes by name and unit, and null leaves the unit out.
LogChannelPtr channel(const char* name, const char* units = nullptr, std::vector<double> values = {1, 2, 3}) {
    return fixedChannel(name, 10 * kMs, std::move(values), units);
}

// Keeps the order of the list, which is the order of preference in the settings.
std::vector<vorn::String> names(std::initializer_list<const char*> list) {
    std::vector<vorn::String> out;
    for (const char* n : list) out.emplace_back(n);
    return out;
}

double lastValue(const LogChannelPtr& c) {
    ChannelSampleReader reader(c);
    // An EXPECT, since the ASSERT macros of the test framework return without a value and do not
    // compile in a function that returns a double.
    EXPECT_TRUE(reader.seekLast());
    return reader.currentValue().toDouble();
}

// Each row opens a fresh log and ends in one of three ways: a recorded channel is picked, an
// expression is built, or there is no distance at all.
TEST(CalculatedDistance, PicksTheRecordedChannelElseBuildsTheExpressionFromSpeedOrGps) {
    const DistanceSettings defaults = DistanceSettings::modelDefaults();
    DistanceSettings threeNames = defaults;
    // Odometer is not in the log of the row that uses this, so Distance wins as the next name,
    // although Dist comes first in the log.
    threeNames.distanceChannelNames = names({"Odometer", "Distance", "Dist"});
    DistanceSettings mph = defaults;
    // Applies to a speed channel without a unit of its own; the script then reads it as mph and
    // converts it to m/s.
    mph.defaultSpeedUnit = vorn::String("mph");
    DistanceSettings gpsNames = defaults;
    gpsNames.latitudeChannelNames = names({"Lat"});
    gpsNames.longitudeChannelNames = names({"Lon"});
    // The gate is optional: the rows with these settings but no Fix channel expect a script
    // without the if().
    gpsNames.gateChannelNames = names({"Fix"});
    DistanceSettings off = defaults;
    off.useRecordedDistance = off.deriveFromSpeed = off.deriveFromGps = false;
    struct Case {
        const char* label;
        std::vector<LogChannelPtr> channels;
        DistanceSettings settings;
        const char* recorded;    // the name of the recorded channel picked
        const char* expression;  // else the built channel's expression; null for none
    };
    // The scripts show how units are handled. A first bracket gives the unit the values are in and
    // a second the unit wanted, so km/h becomes [km/h][m/s], while a channel already in m/s needs
    // one bracket. Latitude and longitude are converted each by its own unit, as the row with
    // mixed units shows. With a gate, a step counts only if the gate was true at the previous
    // sample, where the step begins.
    const Case cases[] = {
        {"the second of three names, before speed", {channel("Dist"), channel("Distance"), channel("Ground Speed")},
         threeNames, "Distance", nullptr},
        {"recorded before speed by default", {channel("Ground Speed"), channel("Distance")}, defaults, "Distance",
         nullptr},
        {"speed in km/h", {channel("Ground Speed", "km/h")}, defaults, nullptr,
         "integrate('Ground Speed'[km/h][m/s])"},
        {"speed in m/s", {channel("Ground Speed", "m/s")}, defaults, nullptr, "integrate('Ground Speed'[m/s])"},
        {"speed without a unit", {channel("Ground Speed")}, defaults, nullptr, "integrate('Ground Speed'[m/s])"},
        {"speed in the default unit", {channel("Ground Speed")}, mph, nullptr,
         "integrate('Ground Speed'[mph][m/s])"},
        {"the earlier speed name", {channel("RF Wheel Spd"), channel("GPS_Speed")}, defaults, nullptr,
         "integrate('GPS_Speed'[m/s])"},
        {"GPS in degrees", {channel("Lon", "deg"), channel("Lat", "deg")}, gpsNames, nullptr,
         "integrate_sum(gps_haversine_delta('Lon'[deg][rad],'Lat'[deg][rad],1000))"},
        {"GPS in radians with a gate", {channel("Lon", "rad"), channel("Lat", "rad"), channel("Fix")}, gpsNames,
         nullptr, "integrate_sum(if(prev('Fix'),gps_haversine_delta('Lon'[rad],'Lat'[rad],1000),0))"},
        {"latitude in radians, longitude in degrees", {channel("Lon", "deg"), channel("Lat", "rad")}, gpsNames,
         nullptr, "integrate_sum(gps_haversine_delta('Lon'[deg][rad],'Lat'[rad],1000))"},
        {"a latitude without a unit is in degrees", {channel("GPS Longitude", "deg"), channel("Lat")}, defaults,
         nullptr, "integrate_sum(gps_haversine_delta('GPS Longitude'[deg][rad],'Lat'[deg][rad],1000))"},
        {"only a latitude", {channel("GPS Latitude", "deg")}, defaults, nullptr, nullptr},
        {"every choice off", {channel("Distance"), channel("Ground Speed")}, off, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto source = openWith(c.channels);
        const LogChannelPtr result = source->updateDistanceChannel(c.settings);
        // Holds for the rows without a result too, where both are null.
        EXPECT_EQ(source->distanceChannel().get(), result.get());
        if (c.recorded) {
            ASSERT_TRUE(result);
            EXPECT_EQ(vorn::toUtf8(result->name()), c.recorded);
            // The picked channel is also marked: it gets the quantity distance, though the rows
            // give it no unit, and the source mark.
            EXPECT_EQ(result->info()->userUnits.quantity, vorn::String("distance"));
            EXPECT_TRUE(result->info()->flag(LogChannelInfo::SourceMark));
            EXPECT_FALSE(source->channels()->calculatedDistance);
        } else if (c.expression) {
            ASSERT_TRUE(result);
            const LogChannelInfoPtr info = result->info();
            EXPECT_EQ(vorn::toUtf8(info->name), "Calculated Distance");
            EXPECT_EQ(vorn::toUtf8(info->script), c.expression);
            // Both sides are masked, so all of these bits must be set while other flags may be set
            // as well.
            EXPECT_EQ(info->flags() & 0xC0022u, 0xC0022u);
            // Metres whatever the inputs were in, since the script itself converts speeds to m/s
            // and positions to radians.
            EXPECT_EQ(info->fileUnits, vorn::units::UnitID(vorn::String("m"), vorn::String("distance")));
            EXPECT_EQ(info->interpolation, 1);
            EXPECT_EQ(info->fileInterpolation, 1);
            EXPECT_EQ(source->channels()->calculatedDistance.get(), result.get());
            vorn::String text, second;
            CompileStatus status;
            // The script text alone does not show that it compiles against this log; the status
            // does, and the text explains a failure.
            result->errorState(text, second, status);
            EXPECT_TRUE(status.ok) << vorn::toUtf8(text);
        } else {
            EXPECT_FALSE(result);
            EXPECT_FALSE(source->channels()->calculatedDistance);
        }
        source->close();
    }
}

TEST(CalculatedDistance, IntegratesSpeedIntoMetres) {
    // 36 km/h for one second.
    const auto source = openWith({channel("Ground Speed", "km/h", std::vector<double>(101, 36.0))});
    const LogChannelPtr distance = source->updateDistanceChannel(DistanceSettings::modelDefaults());
    ASSERT_TRUE(distance);
    EXPECT_NEAR(lastValue(distance), 10.0, 1e-9);
    source->close();
}

TEST(CalculatedDistance, SumsGpsStepsAsGeodesicsOnTheSphericalEarth) {
    struct Point {
        // Positions in degrees, and the metres from the point before.
        double latitude, longitude, step;
    };
    const Point track[] = {
#include "logdata/maths/tests/data/GpsDistanceSteps.inc"
    };
    std::vector<double> latitudes, longitudes;
    for (const Point& p : track) {
        latitudes.push_back(p.latitude);
        longitudes.push_back(p.longitude);
    }
    const auto source = openWith({fixedChannel("GPS Latitude", 1000 * kMs, latitudes, "deg"),
                                  fixedChannel("GPS Longitude", 1000 * kMs, longitudes, "deg")});
    const LogChannelPtr distance = source->updateDistanceChannel(DistanceSettings::modelDefaults());
    ASSERT_TRUE(distance);
    ChannelSampleReader reader(distance);
    reader.rewind();
    // The channel holds the distance so far, so the steps are summed up to the current point
    // before each comparison.
    double expected = 0;
    for (const Point& p : track) {
        SCOPED_TRACE(p.step);
        // Stops the test if the channel has fewer samples than the track, before a value is read
        // past the end.
        ASSERT_FALSE(reader.atEnd());
        expected += p.step;
        // The sphere of radius vorn::kEarthRadius is within half a percent
        // of the ellipsoid's geodesics at these latitudes.
        EXPECT_NEAR(reader.currentValue().toDouble(), expected, expected * 0.005 + 1e-9);
        reader.next();
    }
    // One sample for each point and none left over.
    EXPECT_TRUE(reader.atEnd());
    source->close();
}

TEST(CalculatedDistance, TheSameExpressionKeepsItsChannelAndAnotherReplacesIt) {
    // Speed and GPS are both present, so switching speed off below falls through to GPS.
    const auto source = openWith({channel("Ground Speed", "m/s"), channel("GPS Latitude", "deg"),
                                  channel("GPS Longitude", "deg")});
    DistanceSettings settings = DistanceSettings::modelDefaults();
    const LogChannelPtr first = source->updateDistanceChannel(settings);
    ASSERT_TRUE(first);
    // Holding the old set keeps it alive, so an equal address below means the same set and not a
    // new one at a reused address.
    const auto published = source->channels();
    EXPECT_EQ(source->updateDistanceChannel(settings).get(), first.get());
    EXPECT_EQ(source->channels().get(), published.get());  // nothing published

    settings.deriveFromSpeed = false;
    const LogChannelPtr gps = source->updateDistanceChannel(settings);
    ASSERT_TRUE(gps);
    EXPECT_NE(gps.get(), first.get());
    // The replaced channel is still held here, and must know that it is no longer in use.
    EXPECT_TRUE(first->isCancelled());
    EXPECT_NE(vorn::toUtf8(gps->info()->script).find("gps_haversine_delta"), std::string::npos);

    settings.deriveFromGps = false;
    EXPECT_FALSE(source->updateDistanceChannel(settings));
    EXPECT_TRUE(gps->isCancelled());
    // The published set loses its distance entry as well, not only the return value.
    EXPECT_FALSE(source->channels()->distance);
    source->close();
}

}  // namespace
}  // namespace yev
