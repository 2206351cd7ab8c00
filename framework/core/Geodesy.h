#pragma once
// GPS geometry for the tracks of log analysis, on a spherical earth of
// radius 6371072 m, and coordinate texts in degrees. Angles are radians.

#include "framework/core/String.h"

#include <cstddef>

namespace vorn {

inline constexpr double kEarthRadius = 6371072.0;

struct GeoPoint {
    double longitude = 0;
    double latitude = 0;
    double altitude = 0;  // metres
};

struct MercatorPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// b - a wrapped into [-pi, pi].
double longitudeDelta(double a, double b);
// x = R longitude, y = R atanh(sin latitude), z = altitude; all NaN when any
// input is NaN.
MercatorPoint mercatorPoint(double latitude, double longitude, double altitude);
// The initial great-circle bearing from p to q.
double initialBearing(const GeoPoint& p, const GeoPoint& q);
// Haversine distance in metres; with different altitudes the straight
// combination of the height difference and the surface distance.
double distance(const GeoPoint& p, const GeoPoint& q);

// A latitude's sine and cosine. A walk along a line takes each point twice,
// as the end of one step and the start of the next: with the values kept,
// the forms below give what those above give, bit for bit, and each
// latitude's sine and cosine are computed once.
struct LatitudeTrig {
    double sine = 0;
    double cosine = 0;
};
LatitudeTrig latitudeTrig(double latitude);
MercatorPoint mercatorPoint(double latitude, double longitude, double altitude, const LatitudeTrig& trig);
double initialBearing(const GeoPoint& p, const GeoPoint& q, const LatitudeTrig& tp, const LatitudeTrig& tq);
double distance(const GeoPoint& p, const GeoPoint& q, const LatitudeTrig& tp, const LatitudeTrig& tq);

// The same for runs of points, four lanes at a time through the C
// library's vector functions where the processor has AVX2 and FMA. Those
// are within 4 units in the last place of the forms above, not bit for bit;
// elsewhere the runs give the forms above exactly. Each run's values follow
// one path, so a run gives the same results wherever it is split.
void latitudeTrigs(const double* latitude, std::size_t n, double* sine, double* cosine);
// R atanh(sine) for each sine: the Mercator y of the latitude of that sine.
void mercatorYs(const double* sine, std::size_t n, double* y);
// The distance of each step of a line of n points (n - 1 steps): step k
// from point k to point k + 1, with each point's latitude cosine given.
void stepDistances(const double* longitude, const double* latitude, const double* altitude, const double* cosine,
                   std::size_t n, double* step);
// Whether the runs take the vector path on this processor; a test can keep
// them to the exact forms.
bool geodesyRunsWide();
void setGeodesyRunsNarrowForTest(bool narrow);

// A coordinate in degrees as radians: either degrees, minutes and seconds as
// three numbers with an optional hemisphere letter anywhere ("52 12 30 N",
// "-1 30 0"; S and W, or a leading '-' without a letter, make it negative),
// or a plain decimal number ("-1.5"). A latitude refuses E and W, a
// longitude N and S. On failure radians is left alone.
bool parseLatitude(const String& text, double& radians);
bool parseLongitude(const String& text, double& radians);

}  // namespace vorn
