/*
 * Reads latitudes and longitudes from text into radians, and computes Mercator positions, bearings
 * and distances on a sphere of radius kEarthRadius. Single points go through scalar functions,
 * whose overloads accept sines and cosines worked out beforehand. Runs of points go through array
 * functions that choose, once per call, between a loop over the scalar maths and AVX2 code
 * handling four values at a time. For a run, latitudeTrigs comes first: its sines feed mercatorYs
 * and its cosines feed stepDistances.
 */
#include "framework/core/Geodesy.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__)
#define CALVIX_GEODESY_WIDE 1
#include <immintrin.h>

// glibc's vector functions in their AVX2 forms (the x86-64 vector function
// ABI), from libmvec.
extern "C" {
__attribute__((target("avx2,fma"))) __m256d _ZGVdN4v_sin(__m256d);
__attribute__((target("avx2,fma"))) __m256d _ZGVdN4v_cos(__m256d);
__attribute__((target("avx2,fma"))) __m256d _ZGVdN4v_atanh(__m256d);
__attribute__((target("avx2,fma"))) __m256d _ZGVdN4vv_atan2(__m256d, __m256d);
}
#endif

namespace vorn {

namespace {

// The whole text (blanks around it aside) as one number in the classic
// notation. Unlike a reading that stops at the first stray character, "52 30 N"
// or "52.5 S" is no plain number: taking its first number would drop the
// rest, the hemisphere's sign included.
bool readWholeNumber(const std::wstring& text, double& out) {
    std::string narrow;
    narrow.reserve(text.size());
    // Only printable ASCII and tabs pass, so the narrowing cast below loses nothing.
    for (wchar_t c : text) {
        if (c < 0x20 || c > 0x7E) {
            if (c == L'\t') {
                narrow.push_back(' ');
                continue;
            }
            return false;
        }
        narrow.push_back(static_cast<char>(c));
    }
    std::istringstream in(narrow);
    in.imbue(std::locale::classic());
    double value = 0;
    in >> value;
    // Tested before the blanks are skipped, because skipping at the end of the text can itself set
    // the fail bit.
    if (in.fail()) return false;
    in >> std::ws;
    if (!in.eof()) return false;
    out = value;
    return true;
}

enum class Axis { Latitude, Longitude };

// Takes either degrees, minutes and seconds as three numbers with any separators, or one plain
// signed number. Three numbers may carry a hemisphere letter, which must suit the axis. Fewer than
// three fall through to the plain reading, which refuses a letter.
bool parseDegrees(const String& text, Axis axis, double& degrees) {
    const std::wstring t = text.ToStdWstring();

    const std::size_t letterAt = t.find_first_of(L"NSEWnsew");
    const wchar_t letter = letterAt == std::wstring::npos ? 0 : t[letterAt];
    double sign = 1.0;
    if (letter) {
        // A letter alone decides the sign, and a leading minus is looked at only when there is
        // none. South and west are negative.
        sign = (letter == L'N' || letter == L'n' || letter == L'E' || letter == L'e') ? 1.0 : -1.0;
    } else {
        const std::size_t first = t.find_first_not_of(L" \t");
        if (first != std::wstring::npos && t[first] == L'-') sign = -1.0;
    }

    static const wchar_t kNumberChars[] = L"0123456789.";
    double parts[3] = {0, 0, 0};
    int found = 0;
    std::size_t pos = 0;
    while (found < 3) {
        const std::size_t start = t.find_first_of(kNumberChars, pos);
        if (start == std::wstring::npos) break;
        std::size_t end = t.find_first_not_of(kNumberChars, start);
        if (end == std::wstring::npos) end = t.size();
        // A run of digits and points that is no number, such as "1.2.3", ends the search, leaving
        // fewer than three parts.
        if (!readWholeNumber(t.substr(start, end - start), parts[found])) break;
        ++found;
        pos = end;
    }
    if (found == 3) {
        if (letter) {
            const bool northSouth = letter == L'N' || letter == L'n' || letter == L'S' || letter == L's';
            if (northSouth != (axis == Axis::Latitude)) return false;
        }
        // "52 30 36 S" gives 52 + 0.5 + 0.01 = 52.51, negated to -52.51. The sign is applied to
        // the sum, so minutes and seconds move away from zero along with the degrees.
        degrees = (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * sign;
        return true;
    }
    // The number's own minus counts here, so sign is not applied again. An "e" found as a letter
    // above may be an exponent: "1.5e1" has two parts and is read here as 15.
    return readWholeNumber(t, degrees);
}

// On failure radians keeps the value it had.
bool parseCoordinate(const String& text, Axis axis, double& radians) {
    double degrees = 0;
    if (!parseDegrees(text, axis, degrees)) return false;
    radians = degrees * std::numbers::pi / 180.0;
    return true;
}

}  // namespace

// The shorter way round from a to b, positive eastwards. From 179 to -179 degrees the plain
// difference is -358, which becomes +2. One turn at most is added or taken off, which is enough
// for longitudes within -pi to pi.
double longitudeDelta(double a, double b) {
    const double d = b - a;
    if (d > std::numbers::pi) return d - 2.0 * std::numbers::pi;
    if (d < -std::numbers::pi) return d + 2.0 * std::numbers::pi;
    return d;
}

LatitudeTrig latitudeTrig(double latitude) { return {std::sin(latitude), std::cos(latitude)}; }

MercatorPoint mercatorPoint(double latitude, double longitude, double altitude) {
    return mercatorPoint(latitude, longitude, altitude, latitudeTrig(latitude));
}

// The trig argument must belong to the same latitude; nothing checks it.
MercatorPoint mercatorPoint(double latitude, double longitude, double altitude, const LatitudeTrig& trig) {
    // One missing value makes the whole point NaN, so that testing any one coordinate is enough.
    if (std::isnan(latitude) || std::isnan(longitude) || std::isnan(altitude)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    // atanh(sin latitude) is the Mercator northing on a sphere. It grows without bound towards the
    // poles, and a sine of exactly 1 or -1 gives an infinity.
    return {kEarthRadius * longitude, kEarthRadius * std::atanh(trig.sine), altitude};
}

double initialBearing(const GeoPoint& p, const GeoPoint& q) {
    return initialBearing(p, q, latitudeTrig(p.latitude), latitudeTrig(q.latitude));
}

double initialBearing(const GeoPoint& p, const GeoPoint& q, const LatitudeTrig& tp, const LatitudeTrig& tq) {
    const double delta = longitudeDelta(p.longitude, q.longitude);
    // The arguments are the eastward and northward parts of the direction, so the angle runs
    // clockwise from north in radians between -pi and pi. From (0, 0) to a point on the equator 90
    // degrees east they are 1 and 0, giving pi/2.
    return std::atan2(std::sin(delta) * tq.cosine, tp.cosine * tq.sine - tp.sine * tq.cosine * std::cos(delta));
}

double distance(const GeoPoint& p, const GeoPoint& q) {
    return distance(p, q, latitudeTrig(p.latitude), latitudeTrig(q.latitude));
}

// Great-circle distance by the haversine formula, which stays accurate for points close together,
// joined with the difference in altitude as in a right triangle: 300 along the ground and 400 of
// rise give 500.
double distance(const GeoPoint& p, const GeoPoint& q, const LatitudeTrig& tp, const LatitudeTrig& tq) {
    const double delta = longitudeDelta(p.longitude, q.longitude);
    const double phi1 = p.latitude;
    const double phi2 = q.latitude;
    const double sinLat = std::sin((phi2 - phi1) / 2.0);
    const double sinLon = std::sin(delta / 2.0);
    double h = sinLat * sinLat + tp.cosine * tq.cosine * sinLon * sinLon;
    // Rounding can take h a hair past 1 for antipodal points, and the root of
    // 1 - h would be NaN.
    if (h > 1.0) h = 1.0;
    const double g = kEarthRadius * 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
    // Equal altitudes need no root. A NaN altitude equals nothing, so it goes on to the line below
    // and makes the result NaN.
    if (p.altitude == q.altitude) return g;
    const double rise = p.altitude - q.altitude;
    return std::sqrt(rise * rise + g * g);
}

// ---- runs of points ----

namespace {

#ifdef CALVIX_GEODESY_WIDE

using VectorMaths = __m256d (*)(__m256d);

// out = f(in) four at a time; a short tail goes through the same function
// padded with zeros, so every value of a run takes one path.
template <VectorMaths F>
__attribute__((target("avx2,fma"))) void applyWide(const double* in, std::size_t n, double* out) {
    std::size_t i = 0;
    // Unaligned loads and stores, so callers may pass arrays of any alignment.
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, F(_mm256_loadu_pd(in + i)));
    if (i < n) {
        // With n = 6 the last two values are copied here and only two results are copied back, so
        // neither array is touched past its end.
        alignas(32) double t[4] = {0.0, 0.0, 0.0, 0.0};
        std::memcpy(t, in + i, (n - i) * sizeof(double));
        _mm256_store_pd(t, F(_mm256_load_pd(t)));
        std::memcpy(out + i, t, (n - i) * sizeof(double));
    }
}

// Below 2^-13 the sine's and the arc sine's series to the fifth power leave
// out less than 2^-80 of the value, far under the rounding of their few
// operations, so the steps of a GPS line (metres: angles near 1e-7) need no
// call. Each lane takes the series or the function by its own value alone.
constexpr double kSmallAngle = 0x1p-13;

// The sine of each lane, by x - x^3/6 + x^5/120 when small.
__attribute__((target("avx2,fma"))) __m256d smallSine(__m256d x) {
    const __m256d x2 = _mm256_mul_pd(x, x);
    const __m256d series = _mm256_add_pd(
        x, _mm256_mul_pd(_mm256_mul_pd(x, x2),
                         _mm256_add_pd(_mm256_set1_pd(-1.0 / 6.0), _mm256_mul_pd(x2, _mm256_set1_pd(1.0 / 120.0)))));
    // Clearing the sign bit gives the absolute value.
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    // "Not less than, or unordered": a NaN lane counts as large and is left to the library
    // function.
    const __m256d large = _mm256_cmp_pd(magnitude, _mm256_set1_pd(kSmallAngle), _CMP_NLT_UQ);
    if (_mm256_movemask_pd(large) == 0) return series;
    // The function computes all four lanes, but the blend keeps its result only in the large ones,
    // so a value does not depend on its neighbours.
    return _mm256_blendv_pd(series, _ZGVdN4v_sin(x), large);
}

// For 0 <= x < 2^-13; the caller takes the function for the others.
__attribute__((target("avx2,fma"))) __m256d smallArcSine(__m256d x) {
    const __m256d x2 = _mm256_mul_pd(x, x);
    return _mm256_add_pd(
        x, _mm256_mul_pd(_mm256_mul_pd(x, x2),
                         _mm256_add_pd(_mm256_set1_pd(1.0 / 6.0), _mm256_mul_pd(x2, _mm256_set1_pd(3.0 / 40.0)))));
}

// Four steps of the haversine distance, all in registers: the form of
// distance() above, lane by lane.
__attribute__((target("avx2,fma"))) __m256d fourSteps(const double* lon, const double* lat, const double* alt,
                                                      const double* cos) {
    // Reads five points from each array, since four steps share their inner points; the caller
    // must make sure that all five exist.
    const __m256d pi = _mm256_set1_pd(std::numbers::pi);
    const __m256d twoPi = _mm256_set1_pd(2.0 * std::numbers::pi);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d delta = _mm256_sub_pd(_mm256_loadu_pd(lon + 1), _mm256_loadu_pd(lon));
    // The wrap of longitudeDelta without branches: both outcomes are computed and the comparison
    // picks one in each lane.
    delta = _mm256_blendv_pd(delta, _mm256_sub_pd(delta, twoPi), _mm256_cmp_pd(delta, pi, _CMP_GT_OQ));
    delta = _mm256_blendv_pd(delta, _mm256_add_pd(delta, twoPi),
                             _mm256_cmp_pd(delta, _mm256_sub_pd(_mm256_setzero_pd(), pi), _CMP_LT_OQ));
    const __m256d halfLat = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(lat + 1), _mm256_loadu_pd(lat)), half);
    const __m256d halfLon = _mm256_mul_pd(delta, half);
    const __m256d sinLat = smallSine(halfLat);
    const __m256d sinLon = smallSine(halfLon);
    const __m256d cosines = _mm256_mul_pd(_mm256_loadu_pd(cos), _mm256_loadu_pd(cos + 1));
    __m256d h = _mm256_add_pd(_mm256_mul_pd(sinLat, sinLat), _mm256_mul_pd(_mm256_mul_pd(cosines, sinLon), sinLon));
    // Rounding can take h a hair past 1 for antipodal points.
    h = _mm256_blendv_pd(h, one, _mm256_cmp_pd(h, one, _CMP_GT_OQ));
    // atan2(sqrt h, sqrt(1 - h)) is asin(sqrt h).
    const __m256d root = _mm256_sqrt_pd(h);
    __m256d angle = smallArcSine(root);
    // As in smallSine, a NaN root is sent to the function.
    const __m256d large = _mm256_cmp_pd(root, _mm256_set1_pd(kSmallAngle), _CMP_NLT_UQ);
    if (_mm256_movemask_pd(large) != 0)
        angle = _mm256_blendv_pd(angle, _ZGVdN4vv_atan2(root, _mm256_sqrt_pd(_mm256_sub_pd(one, h))), large);
    const __m256d g = _mm256_mul_pd(_mm256_set1_pd(kEarthRadius * 2.0), angle);
    const __m256d a0 = _mm256_loadu_pd(alt);
    const __m256d a1 = _mm256_loadu_pd(alt + 1);
    const __m256d rise = _mm256_sub_pd(a0, a1);
    const __m256d slant = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(rise, rise), _mm256_mul_pd(g, g)));
    // Matches the scalar shortcut: level steps take the ground distance itself.
    return _mm256_blendv_pd(slant, g, _mm256_cmp_pd(a0, a1, _CMP_EQ_OQ));
}

__attribute__((target("avx2,fma"))) void stepsWide(const double* lon, const double* lat, const double* alt,
                                                   const double* cos, std::size_t steps, double* out) {
    std::size_t k = 0;
    for (; k + 4 <= steps; k += 4)
        _mm256_storeu_pd(out + k, fourSteps(lon + k, lat + k, alt + k, cos + k));
    // With 6 steps, k stops at 4 and three points remain, so the five slots hold points 4, 5, 6,
    // 6, 6. Loading straight from the arrays would read past their end.
    if (k < steps) {
        // The last few steps' points, padded with the last point: steps of
        // nothing, which are dropped.
        const std::size_t points = steps - k + 1;
        double t[4][5];
        const double* from[4] = {lon + k, lat + k, alt + k, cos + k};
        for (int a = 0; a < 4; ++a)
            for (std::size_t i = 0; i < 5; ++i)
                t[a][i] = from[a][std::min(i, points - 1)];
        alignas(32) double result[4];
        _mm256_store_pd(result, fourSteps(t[0], t[1], t[2], t[3]));
        std::memcpy(out + k, result, (steps - k) * sizeof(double));
    }
}

// Forces the scalar path when set. Relaxed ordering is enough because no other data is published
// through the flag.
std::atomic<bool> g_narrowForTest{false};

// Guards every call into the AVX2 functions, which would be illegal instructions on a processor
// without them. The processor is asked once, while the test flag is read each time and so takes
// effect from the next run.
bool wideGeodesy() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has && !g_narrowForTest.load(std::memory_order_relaxed);
}
#else
// Without the vector code, the runs use their scalar loops.
bool wideGeodesy() { return false; }
#endif

}  // namespace

bool geodesyRunsWide() { return wideGeodesy(); }

void setGeodesyRunsNarrowForTest(bool narrow) {
#ifdef CALVIX_GEODESY_WIDE
    g_narrowForTest.store(narrow, std::memory_order_relaxed);
#else
    (void)narrow;
#endif
}

void latitudeTrigs(const double* latitude, std::size_t n, double* sine, double* cosine) {
#ifdef CALVIX_GEODESY_WIDE
    if (wideGeodesy()) {
        // The latitudes are read again for the cosines, so sine must not share their storage.
        applyWide<_ZGVdN4v_sin>(latitude, n, sine);
        applyWide<_ZGVdN4v_cos>(latitude, n, cosine);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        const LatitudeTrig t = latitudeTrig(latitude[i]);
        sine[i] = t.sine;
        cosine[i] = t.cosine;
    }
}

// Takes the sines that latitudeTrigs wrote and gives the same northing as mercatorPoint, without
// its check for NaN in the other coordinates.
void mercatorYs(const double* sine, std::size_t n, double* y) {
#ifdef CALVIX_GEODESY_WIDE
    if (wideGeodesy()) {
        applyWide<_ZGVdN4v_atanh>(sine, n, y);
        for (std::size_t i = 0; i < n; ++i)
            y[i] *= kEarthRadius;
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        y[i] = kEarthRadius * std::atanh(sine[i]);
}

// Writes n - 1 values, step[k] being the distance from point k to point k + 1. The cosines must be
// those of the same latitudes.
void stepDistances(const double* longitude, const double* latitude, const double* altitude, const double* cosine,
                   std::size_t n, double* step) {
    // Fewer than two points have no step, and with n = 0 the unsigned n - 1 would wrap to a huge
    // count. Nothing is written to step then.
    if (n < 2) return;
    const std::size_t steps = n - 1;
#ifdef CALVIX_GEODESY_WIDE
    if (wideGeodesy()) {
        stepsWide(longitude, latitude, altitude, cosine, steps, step);
        return;
    }
#endif
    // The distance reads only the latitudes' cosines.
    for (std::size_t k = 0; k < steps; ++k) {
        const LatitudeTrig tp{0.0, cosine[k]};
        const LatitudeTrig tq{0.0, cosine[k + 1]};
        step[k] = distance({longitude[k], latitude[k], altitude[k]}, {longitude[k + 1], latitude[k + 1], altitude[k + 1]},
                           tp, tq);
    }
}

bool parseLatitude(const String& text, double& radians) { return parseCoordinate(text, Axis::Latitude, radians); }

bool parseLongitude(const String& text, double& radians) { return parseCoordinate(text, Axis::Longitude, radians); }

}  // namespace vorn
