#include "framework/core/Geodesy.h"

#include <cmath>
#include <limits>
#include <locale>
#include <numbers>
#include <sstream>
#include <string>

namespace vorn {

namespace {

// The whole text (blanks around it aside) as one number in the classic
// notation. Unlike a reading that stops at the first stray character, "52 30 N"
// or "52.5 S" is no plain number: taking its first number would drop the
// rest, the hemisphere's sign included.
bool readWholeNumber(const std::wstring& text, double& out) {
    std::string narrow;
    narrow.reserve(text.size());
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
    if (in.fail()) return false;
    in >> std::ws;
    if (!in.eof()) return false;
    out = value;
    return true;
}

enum class Axis { Latitude, Longitude };

bool parseDegrees(const String& text, Axis axis, double& degrees) {
    const std::wstring t = text.ToStdWstring();

    const std::size_t letterAt = t.find_first_of(L"NSEWnsew");
    const wchar_t letter = letterAt == std::wstring::npos ? 0 : t[letterAt];
    double sign = 1.0;
    if (letter) {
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
        if (!readWholeNumber(t.substr(start, end - start), parts[found])) break;
        ++found;
        pos = end;
    }
    if (found == 3) {
        if (letter) {
            const bool northSouth = letter == L'N' || letter == L'n' || letter == L'S' || letter == L's';
            if (northSouth != (axis == Axis::Latitude)) return false;
        }
        degrees = (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0) * sign;
        return true;
    }
    return readWholeNumber(t, degrees);
}

bool parseCoordinate(const String& text, Axis axis, double& radians) {
    double degrees = 0;
    if (!parseDegrees(text, axis, degrees)) return false;
    radians = degrees * std::numbers::pi / 180.0;
    return true;
}

}  // namespace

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

MercatorPoint mercatorPoint(double latitude, double longitude, double altitude, const LatitudeTrig& trig) {
    if (std::isnan(latitude) || std::isnan(longitude) || std::isnan(altitude)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {kEarthRadius * longitude, kEarthRadius * std::atanh(trig.sine), altitude};
}

double initialBearing(const GeoPoint& p, const GeoPoint& q) {
    return initialBearing(p, q, latitudeTrig(p.latitude), latitudeTrig(q.latitude));
}

double initialBearing(const GeoPoint& p, const GeoPoint& q, const LatitudeTrig& tp, const LatitudeTrig& tq) {
    const double delta = longitudeDelta(p.longitude, q.longitude);
    return std::atan2(std::sin(delta) * tq.cosine, tp.cosine * tq.sine - tp.sine * tq.cosine * std::cos(delta));
}

double distance(const GeoPoint& p, const GeoPoint& q) {
    return distance(p, q, latitudeTrig(p.latitude), latitudeTrig(q.latitude));
}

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
    if (p.altitude == q.altitude) return g;
    const double rise = p.altitude - q.altitude;
    return std::sqrt(rise * rise + g * g);
}

bool parseLatitude(const String& text, double& radians) { return parseCoordinate(text, Axis::Latitude, radians); }

bool parseLongitude(const String& text, double& radians) { return parseCoordinate(text, Axis::Longitude, radians); }

}  // namespace vorn
