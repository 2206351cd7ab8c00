#include "framework/core/ByteFields.h"
#include "framework/core/Geodesy.h"
#include "framework/core/LogTimeBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;

TEST(GeodesyTest, LongitudeDifferencesWrapTheShortWay) {
    EXPECT_DOUBLE_EQ(longitudeDelta(-3, 3), 6 - 2 * kPi);
    EXPECT_DOUBLE_EQ(longitudeDelta(3, -3), 2 * kPi - 6);
    EXPECT_DOUBLE_EQ(longitudeDelta(0.5, 1.5), 1.0);
    EXPECT_DOUBLE_EQ(longitudeDelta(0, kPi), kPi);  // the edge stays
}

TEST(GeodesyTest, DistancesOnTheSphereWithAltitude) {
    const GeoPoint a{0, 52 * kDegree, 100};
    const GeoPoint b{0, 53 * kDegree, 100};
    EXPECT_NEAR(distance(a, b), kEarthRadius * kDegree, 1e-6);
    EXPECT_NEAR(distance(a, b), 111196.0, 1.0);
    GeoPoint higher = b;
    higher.altitude = 400;
    EXPECT_NEAR(distance(a, higher), std::hypot(300.0, kEarthRadius * kDegree), 1e-6);
    // Across the antimeridian the short way round is taken.
    const GeoPoint west{179 * kDegree, 0, 0}, east{-179 * kDegree, 0, 0};
    EXPECT_NEAR(distance(west, east), 2 * kEarthRadius * kDegree, 1e-6);
    EXPECT_NEAR(initialBearing(west, east), kPi / 2, 1e-12);
    EXPECT_NEAR(initialBearing(a, b), 0.0, 1e-12);
    EXPECT_NEAR(initialBearing(b, a), kPi, 1e-12);
    // Antipodes: rounding must not turn the distance into NaN.
    EXPECT_NEAR(distance(GeoPoint{0, 0, 0}, GeoPoint{kPi, 0, 0}), kPi * kEarthRadius, 1e-3);
}

TEST(GeodesyTest, DistanceAndBearingAgreeWithGeodesicsOnTheSameSphere) {
    // Geodesics on a sphere of radius kEarthRadius (flattening 0), computed
    // with GeographicLib: latitude and longitude of both ends in degrees,
    // distance in metres, initial azimuth in radians.
    struct Case {
        double lat1, lon1, lat2, lon2, metres, azimuth;
    };
    const Case cases[] = {
        {52.0, -1.0, 52.01, -0.98, 1763.7192151256672, 0.88850769390612738},
        {0.0, 0.0, 0.0, 90.0, 10007656.495345816, 1.5707963267948966},
        {-33.9, 18.4, 51.5, -0.1, 9666653.9279885292, -0.19912333628377779},
        {10, 179.9, 10.1, -179.8, 34678.096582615384, 1.2439219705249216},
        {45, 7, 45.001, 7.001, 136.18655903812535, 0.61546942415176942},
    };
    for (const Case& c : cases) {
        const GeoPoint p{c.lon1 * kDegree, c.lat1 * kDegree, 0};
        const GeoPoint q{c.lon2 * kDegree, c.lat2 * kDegree, 0};
        EXPECT_NEAR(distance(p, q), c.metres, c.metres * 1e-9) << c.lat1 << " " << c.lon1;
        EXPECT_NEAR(initialBearing(p, q), c.azimuth, std::fabs(c.azimuth) * 1e-9) << c.lat1 << " " << c.lon1;
    }
}

TEST(GeodesyTest, MercatorPointsAndNaN) {
    const MercatorPoint p = mercatorPoint(0.5, -0.25, 12);
    EXPECT_DOUBLE_EQ(p.x, kEarthRadius * -0.25);
    EXPECT_DOUBLE_EQ(p.y, kEarthRadius * std::atanh(std::sin(0.5)));
    EXPECT_EQ(p.z, 12);
    for (const MercatorPoint& q : {mercatorPoint(NAN, 0, 0), mercatorPoint(0, NAN, 0), mercatorPoint(0, 0, NAN)}) {
        EXPECT_TRUE(std::isnan(q.x));
        EXPECT_TRUE(std::isnan(q.y));
        EXPECT_TRUE(std::isnan(q.z));
    }
}

// How many doubles lie between a and b (0 when equal, both zeros included).
uint64_t ulpsApart(double a, double b) {
    if (a == b) return 0;
    const auto ordered = [](double v) {
        int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    const int64_t x = ordered(a), y = ordered(b);
    return x > y ? uint64_t(x) - uint64_t(y) : uint64_t(y) - uint64_t(x);
}

void runsGiveWhatEachPointGives();

// On the vector path where the processor has it, then on the exact forms.
TEST(GeodesyTest, RunsOfPointsGiveWhatEachPointGives) {
    runsGiveWhatEachPointGives();
    setGeodesyRunsNarrowForTest(true);
    EXPECT_FALSE(geodesyRunsWide());
    runsGiveWhatEachPointGives();
    setGeodesyRunsNarrowForTest(false);
}

void runsGiveWhatEachPointGives() {
    // A drive of small steps, a stop, long steps, the date line, heights,
    // both hemispheres and a fix near a pole.
    const std::vector<GeoPoint> line = {
        {0.0, 0.0, 0.0},
        {1e-7, 1e-7, 0.0},
        {2e-7, 2.5e-7, 0.0},
        {2e-7, 2.5e-7, 0.0},
        {-0.0, -0.0, 0.0},
        {0.1, 52 * kDegree, 100.0},
        {0.1 + 3e-8, 52 * kDegree - 1e-8, 100.5},
        {kPi - 1e-6, -33 * kDegree, 20.0},
        {-kPi + 1e-6, -33 * kDegree + 2e-7, 20.0},
        {2.0, 89.9999 * kDegree, 0.0},
        {2.0, -89.9999 * kDegree, -50.0},
        {-1.0, 1.2, 3000.0},
        {-1.0 + 1e-9, 1.2 + 1e-9, 3000.0},
    };
    const std::size_t n = line.size();
    std::vector<double> lon(n), lat(n), alt(n);
    for (std::size_t i = 0; i < n; ++i) {
        lon[i] = line[i].longitude;
        lat[i] = line[i].latitude;
        alt[i] = line[i].altitude;
    }
    // The exact forms where the runs are not taken wide, the vector
    // library's bound where they are; the steps go through four functions.
    const uint64_t pointBound = geodesyRunsWide() ? 4 : 0;
    const double stepBound = geodesyRunsWide() ? 1e-14 : 0.0;
    std::vector<double> sine(n), cosine(n), y(n), step(n - 1);
    latitudeTrigs(lat.data(), n, sine.data(), cosine.data());
    mercatorYs(sine.data(), n, y.data());
    stepDistances(lon.data(), lat.data(), alt.data(), cosine.data(), n, step.data());
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const LatitudeTrig t = latitudeTrig(lat[i]);
        EXPECT_LE(ulpsApart(sine[i], t.sine), pointBound);
        EXPECT_LE(ulpsApart(cosine[i], t.cosine), pointBound);
        EXPECT_LE(ulpsApart(y[i], kEarthRadius * std::atanh(sine[i])), pointBound);
        if (i + 1 == n) continue;
        const double exact = distance(line[i], line[i + 1]);
        // Near the antipode both forms lose digits in 1 - h: a millimetre
        // of half the earth's circumference.
        const double bound = exact > 2e7 && geodesyRunsWide() ? 1e-3 : stepBound * exact;
        EXPECT_LE(std::fabs(step[i] - exact), bound) << step[i] << " " << exact;
    }
    EXPECT_EQ(step[2], 0.0) << "a stop is no distance";

    // A run split anywhere gives the same bits: each value takes one path,
    // the tail of a run too.
    for (std::size_t cut = 1; cut < n; ++cut) {
        SCOPED_TRACE(cut);
        std::vector<double> s2(n), c2(n), y2(n), step2(n - 1);
        latitudeTrigs(lat.data(), cut, s2.data(), c2.data());
        latitudeTrigs(lat.data() + cut, n - cut, s2.data() + cut, c2.data() + cut);
        mercatorYs(s2.data(), cut, y2.data());
        mercatorYs(s2.data() + cut, n - cut, y2.data() + cut);
        // The second part starts with the first part's last point.
        stepDistances(lon.data(), lat.data(), alt.data(), c2.data(), cut, step2.data());
        stepDistances(lon.data() + cut - 1, lat.data() + cut - 1, alt.data() + cut - 1, c2.data() + cut - 1,
                      n - cut + 1, step2.data() + cut - 1);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(ulpsApart(s2[i], sine[i]), 0u);
            EXPECT_EQ(ulpsApart(c2[i], cosine[i]), 0u);
            EXPECT_EQ(ulpsApart(y2[i], y[i]), 0u);
            if (i + 1 < n) {
                EXPECT_EQ(ulpsApart(step2[i], step[i]), 0u);
            }
        }
    }
    // A line of one point has no step, and writes none.
    double untouched = -1.0;
    stepDistances(lon.data(), lat.data(), alt.data(), cosine.data(), 1, &untouched);
    EXPECT_EQ(untouched, -1.0);
}

TEST(GeodesyTest, CoordinateTexts) {
    const struct {
        const wchar_t* text;
        bool latitudeOk;
        bool longitudeOk;
        double degrees;
    } cases[] = {
        {L"52 12 30 N", true, false, 52.208333333333333},
        {L"52 12 30 S", true, false, -52.208333333333333},
        {L"52\u00b012'30\"s", true, false, -52.208333333333333},
        {L"1 30 0 E", false, true, 1.5},
        {L"1 30 0 w", false, true, -1.5},
        {L"W 1 30 0", false, true, -1.5},
        {L"  -1 30 0", true, true, -1.5},  // no letter: a leading '-' is the sign
        {L"1 30 0", true, true, 1.5},
        {L"-1.5", true, true, -1.5},       // a plain number
        {L" 47.25 ", true, true, 47.25},
        {L"1e1", true, true, 10.0},        // its 'e' is no hemisphere: two numbers only
        {L"52 30 N", false, false, 0},     // neither three numbers nor one
        {L"52.5 S", false, false, 0},
        {L"1.2.3 4 5", false, false, 0},
        {L"", false, false, 0},
        {L"north", false, false, 0},
        {L"nan", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        double latitude = 99, longitude = 99;
        EXPECT_EQ(parseLatitude(String(c.text), latitude), c.latitudeOk);
        EXPECT_EQ(parseLongitude(String(c.text), longitude), c.longitudeOk);
        if (c.latitudeOk) EXPECT_NEAR(latitude, c.degrees * kDegree, 1e-12);
        else EXPECT_EQ(latitude, 99);  // untouched on failure
        if (c.longitudeOk) EXPECT_NEAR(longitude, c.degrees * kDegree, 1e-12);
        else EXPECT_EQ(longitude, 99);
    }
}

TEST(ByteFieldsTest, ScatterAndGatherBothWays) {
    const struct {
        uint8_t mask;
        uint64_t value;
        std::vector<uint8_t> bytes;  // what scatter writes
        uint64_t bigEndian;          // what gathering those bytes gives
    } cases[] = {
        {0xFF, 0x0807060504030201ull, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708ull},
        {0x01, 0xAB, {0xAB}, 0xAB00000000000000ull},
        {0x05, 0x00CC00AAull, {0xAA, 0xCC}, 0xAA00CC0000000000ull},
        {0x80, 0x1100000000000000ull, {0x11}, 0x11},
        {0x00, 0x1234, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mask));
        uint8_t buffer[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xEE};
        scatterBytes(c.mask, buffer, c.value);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.bytes.size()), c.bytes);
        for (std::size_t i = c.bytes.size(); i < 8; ++i) EXPECT_EQ(buffer[i], 0) << "written past the field";
        EXPECT_EQ(buffer[8], 0xEE);
        EXPECT_EQ(gatherBytesBigEndian(c.mask, buffer), c.bigEndian);
        // Little-endian gathering undoes the scatter for the selected bytes.
        uint64_t selected = 0;
        for (int i = 0; i < 8; ++i)
            if (c.mask & (1u << i)) selected |= c.value & (0xFFull << (8 * i));
        EXPECT_EQ(gatherBytesLittleEndian(c.mask, buffer), selected);
    }
}

TEST(ByteFieldsTest, ExtractBitsWithoutOversizedShifts) {
    const uint64_t v = 0xF0F0'1234'5678'9ABCull;
    const struct {
        unsigned shift, width;
        uint64_t result;
    } cases[] = {
        {0, 4, 0xC},      {4, 8, 0xAB},   {60, 4, 0xF},          {60, 8, 0xF},
        {0, 64, v},       {0, 65, v},     {0, 0, 0},             {63, 1, 1},
        {64, 8, 0},       {100, 64, 0},   {8, 64, v >> 8},       {32, 32, 0xF0F01234},
    };
    for (const auto& c : cases) EXPECT_EQ(extractBits(c.shift, c.width, v), c.result) << c.shift << "," << c.width;
}

// Stands in for the store item: 8-byte values by id, with the store's rule
// that a value of another width reads as missing.
struct FakeItem {
    std::map<int, std::vector<uint8_t>> values;
    int failOn = 0;

    int64_t getValue(int vid, int64_t defaultValue) const {
        auto it = values.find(vid);
        if (it == values.end() || it->second.size() != 8) return defaultValue;
        int64_t v;
        std::memcpy(&v, it->second.data(), 8);
        return v;
    }
    bool setValue(int vid, int64_t value) {
        if (vid == failOn) return false;
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &value, 8);
        values[vid] = bytes;
        return true;
    }
};

TEST(LogTimeBaseTest, ReadsDefaultsAndWritesAllFourValues) {
    FakeItem item;
    item.values[13509] = {1, 2, 3};  // not 8 bytes: the default
    LogTimeBase base;
    base.scale = Rational64(5, 7);
    base.read(item);
    EXPECT_EQ(base.scale, Rational64(1, 1));
    EXPECT_EQ(base.offset, Rational64(0, 1));

    base.scale = Rational64(1, 1000);
    base.offset = Rational64(-25, 3);
    EXPECT_TRUE(base.write(item));
    LogTimeBase back;
    back.read(item);
    EXPECT_EQ(back.scale, Rational64(1, 1000));
    EXPECT_EQ(back.offset, Rational64(-25, 3));
    EXPECT_EQ(item.values.size(), 4u);
    EXPECT_EQ(item.values.begin()->first, LogTimeBase::kScaleNumerator);

    item.failOn = LogTimeBase::kScaleNumerator;  // an early failure is not lost
    EXPECT_FALSE(base.write(item));
}

TEST(LogTimeBaseTest, NanosecondsAndRationalProducts) {
    LogTimeBase base;
    base.scale = Rational64(1, 1000);
    base.offset = Rational64(0, 5);
    const auto [scale, offset] = base.inNanoseconds();
    EXPECT_EQ(scale, Rational64(1000000000, 1000));  // kept as written
    EXPECT_TRUE(scale.identical(Rational64(1000000000, 1000)));
    EXPECT_EQ(offset, Rational64(0, 1));               // a zero numerator gives 0/1
    EXPECT_TRUE(offset.identical(Rational64(0, 1)));
    EXPECT_EQ(Rational64(3, 4) * Rational64(-2, 5), Rational64(-6, 20));
    EXPECT_TRUE((Rational64(3, 4) * Rational64(-2, 5)).identical(Rational64(-6, 20)));
    // Too wide for 64 bits as written: reduced first.
    const Rational64 wide = Rational64(INT64_C(4000000000000), 3) * Rational64(INT64_C(6000000000), INT64_C(8000000000000));
    EXPECT_EQ(wide, Rational64(1000000000, 1));
    EXPECT_THROW(Rational64(INT64_MAX, 1) * Rational64(3, 1), std::overflow_error);
}

}  // namespace
}  // namespace vorn
