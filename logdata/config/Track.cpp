#include "logdata/config/Track.h"

#include "framework/core/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace yev {

namespace {

using Channel = TrackSource::Channel;

constexpr double kGravity = 9.81;

double fraction(TimeValue t, const TrackTimeRange& range) {
    const double span = double(range.end.count - range.start.count);
    if (span <= 0) return 1.0;
    return std::clamp(double(t.count - range.start.count) / span, 0.0, 1.0);
}

// A fix the projection can take: every value a number and the latitude short
// of a pole, where the Mercator y runs off to infinity.
bool isUsableFix(const GpsFix& fix) {
    if (!std::isfinite(fix.longitude) || !std::isfinite(fix.latitude) || !std::isfinite(fix.altitude) ||
        !std::isfinite(fix.distance))
        return false;
    return std::fabs(fix.latitude) < std::numbers::pi / 2;
}

void gatherBounds(Track& track) {
    track.minX = track.minY = track.minZ = 0.0;
    track.maxX = track.maxY = track.maxZ = 0.0;
    for (const Track::Point& p : track.points) {
        track.minX = std::min(track.minX, p.x);
        track.minY = std::min(track.minY, p.y);
        track.minZ = std::min(track.minZ, p.z);
        track.maxX = std::max(track.maxX, p.x);
        track.maxY = std::max(track.maxY, p.y);
        track.maxZ = std::max(track.maxZ, p.z);
    }
}

// A track without height (a straight east-west line, a single point) keeps
// the initial ratio rather than dividing by zero.
void setAspectRatio(Track& track) {
    const double height = track.maxY - track.minY;
    const double width = track.maxX - track.minX;
    track.aspectRatio = height > 0 && std::isfinite(width / height) ? width / height : 1.0;
}

}  // namespace

namespace {

double thinningTolerance(double length, double thinningDistance) {
    return std::max(0.0, std::min(thinningDistance, length / 1000.0));
}

// The step from the last kept point f to the candidate r.
struct Chord {
    double ux = 0, uy = 0, uz = 0;
    double length = 0;
};

Chord chordOf(const Track::Point& pf, const Track::Point& pr) {
    Chord c;
    c.ux = pr.x - pf.x, c.uy = pr.y - pf.y, c.uz = pr.z - pf.z;
    c.length = std::sqrt(c.ux * c.ux + c.uy * c.uy + c.uz * c.uz);
    return c;
}

// Whether the candidate r stays, seen from the last kept point f and the
// point p after r; u is the chord from f to r.
bool keepsCandidate(const Track::Point& pf, double headingF, double headingR, const Chord& u, const Track::Point& p,
                    double tolerance, double angle) {
    if (std::fabs(headingR - headingF) > angle) return true;
    const double wx = p.x - pf.x, wy = p.y - pf.y, wz = p.z - pf.z;
    const double w = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (u.length == 0 || w == 0) return false;
    const double s = w / u.length;
    const double dx = wx - s * u.ux, dy = wy - s * u.uy, dz = wz - s * u.uz;
    return dx * dx + dy * dy + dz * dz > tolerance * tolerance;
}

double bearingBetween(const Track::Point& from, const Track::Point& to) {
    return vorn::initialBearing({from.longitude, from.latitude, from.altitude}, {to.longitude, to.latitude, to.altitude},
                                vorn::latitudeTrig(from.latitude), vorn::latitudeTrig(to.latitude));
}

// The thinning of a GPS line taken one point at a time, as it is projected,
// so that the whole line is never held. A point's heading is the bearing to
// the point after it (the last point's, the bearing from the one before);
// the thinning only looks at the headings of the candidates and of the kept
// points, so only those bearings are worked out.
class GpsLineThinning {
public:
    GpsLineThinning(double tolerance, double angleDegrees, std::vector<Track::Point>& kept)
        : m_tolerance(tolerance), m_angle(angleDegrees * std::numbers::pi / 180.0), m_kept(kept) {}

    // The point's heading is left for the thinning to set.
    void add(const Track::Point& point) {
        if (m_count == 0) {
            m_kept.push_back(point);
            m_f = point;
        } else if (m_count == 1) {
            m_f.heading = m_kept.back().heading = bearingBetween(m_f, point);
            takeCandidate(point);
        } else {
            if (!m_rHeadingKnown) {
                m_r.heading = bearingBetween(m_r, point);
                m_rHeadingKnown = true;
            }
            if (keepsCandidate(m_f, m_f.heading, m_r.heading, m_chord, point, m_tolerance, m_angle)) {
                m_kept.push_back(m_r);
                m_f = m_r;
                takeCandidate(point);
            }
        }
        m_beforeLast = m_last;
        m_last = {point.longitude, point.latitude, point.altitude};
        ++m_count;
    }

    // Appends the last point, the one added last.
    void finish(const Track::Point& lastAdded) {
        if (m_count == 0) return;
        Track::Point last = lastAdded;
        if (m_count == 1)
            last.heading = m_f.heading;
        else
            last.heading = vorn::initialBearing(m_beforeLast, m_last, vorn::latitudeTrig(m_beforeLast.latitude),
                                                vorn::latitudeTrig(m_last.latitude));
        m_kept.push_back(last);
    }

private:
    void takeCandidate(const Track::Point& point) {
        m_r = point;
        m_rHeadingKnown = false;
        m_chord = chordOf(m_f, m_r);
    }

    double m_tolerance;
    double m_angle;
    std::vector<Track::Point>& m_kept;
    size_t m_count = 0;
    Track::Point m_f, m_r;
    bool m_rHeadingKnown = false;
    Chord m_chord;
    vorn::GeoPoint m_last, m_beforeLast;
};

}  // namespace

void thinTrack(std::vector<Track::Point>& points, double thinningDistance, double thinningAngleDegrees) {
    if (points.empty()) return;
    const double length = std::fabs(points.back().distance - points.front().distance);
    const double tolerance = thinningTolerance(length, thinningDistance);
    const double angle = thinningAngleDegrees * std::numbers::pi / 180.0;

    std::vector<Track::Point> kept;
    kept.push_back(points.front());
    size_t f = 0;
    size_t r = 1;
    Chord chord;
    if (points.size() > 2) chord = chordOf(points[f], points[r]);
    for (size_t p = 2; p < points.size(); ++p) {
        const Track::Point& pf = points[f];
        const Track::Point& pr = points[r];
        if (keepsCandidate(pf, pf.heading, pr.heading, chord, points[p], tolerance, angle)) {
            kept.push_back(pr);
            f = r;
            r = p;
            chord = chordOf(points[f], points[r]);
        }
    }
    kept.push_back(points.back());
    points = std::move(kept);
}

void TrackSource::forEachFixRun(TimeValue from, TimeValue to,
                                const std::function<bool(const GpsFix* fixes, size_t count)>& visit) {
    std::vector<GpsFix> run;
    run.reserve(kFixRun);
    bool ended = false;
    forEachFix(from, to, [&](const GpsFix& fix) {
        run.push_back(fix);
        if (run.size() < kFixRun) return true;
        ended = !visit(run.data(), run.size());
        run.clear();
        return !ended;
    });
    if (!ended && !run.empty()) visit(run.data(), run.size());
}

vorn::String buildGpsTrack(const TrackParams* params, TrackSource& source, const TrackBuildControl& control,
                           Track& track) {
    if (!params) return "Invalid Track Params Pointer";
    if (params->latitudeChannel.empty()) return "Invalid Latitude Channel";
    if (params->longitudeChannel.empty()) return "Invalid Longitude Channel";
    const bool altitude = params->usesAltitude();
    if (altitude && params->altitudeChannel.empty()) return "Invalid Altitude Channel";
    const bool distanceChannel = source.hasChannel(Channel::Distance);
    if (distanceChannel && !source.hasData(Channel::Distance)) return "Distance Channel has no data";
    if (!source.hasData(Channel::Latitude)) return "Latitude Channel has no data";
    if (!source.hasData(Channel::Longitude)) return "Longitude Channel has no data";
    const TrackTimeRange range = params->timeRange;
    if (range.isEmpty()) return "Empty time range";
    if (altitude && !source.hasData(Channel::Altitude)) return "Altitude Channel has no data";
    if (!source.gpsUnitsConvertible(altitude))
        return altitude ? "Altitude base units not defined." : "Latitude / longitude base units not defined.";

    if (params->gpsPreScan && !source.preScanFixes(range.start, range.end, control.cancelled))
        return kTrackUserCancelled;

    track.points.clear();
    const double thinningDistance = params->thinningDistance;
    // The thinning tolerance depends on the line's length, known at its
    // end. Without a distance channel the length is a sum of steps that
    // only grows: once the tolerance can no longer change, the points are
    // thinned as they come. Until then (and throughout with a distance
    // channel, whose values may go back) they are held.
    std::vector<Track::Point> held;
    std::optional<GpsLineThinning> thinning;
    const auto settled = [&](double length) { return !distanceChannel && !(length / 1000.0 < thinningDistance); };
    const auto startThinning = [&](double length) {
        thinning.emplace(thinningTolerance(length, thinningDistance), params->thinningAngle, track.points);
        for (const Track::Point& point : held)
            thinning->add(point);
        std::vector<Track::Point>().swap(held);
    };

    vorn::MercatorPoint origin;
    double startDistance = 0.0;
    size_t samples = 0;
    bool cancelled = false;
    // The last point taken. The first point is at the origin, at distance 0
    // and (until the thinning sets it) heading 0.
    Track::Point previous;
    // Usable fixes are projected in batches, their geometry in runs; slot 0
    // of the runs holds the fix before the batch, so each fix has its step
    // from the one before. A repeated fix, not taken, has the coordinates of
    // the last point taken, so that step is the step from it.
    constexpr size_t kBatch = 256;
    std::vector<double> runs(9 * (kBatch + 1));
    double* longitudes = runs.data();
    double* latitudes = longitudes + (kBatch + 1);
    double* altitudes = latitudes + (kBatch + 1);
    double* distances = altitudes + (kBatch + 1);
    double* sines = distances + (kBatch + 1);
    double* cosines = sines + (kBatch + 1);
    double* ys = cosines + (kBatch + 1);
    double* steps = ys + (kBatch + 1);
    std::vector<TimeValue> times(kBatch + 1);
    size_t n = 0;
    bool fixBefore = false;
    const auto project = [&] {
        if (n == 0) return;
        vorn::latitudeTrigs(latitudes + 1, n, sines + 1, cosines + 1);
        vorn::mercatorYs(sines + 1, n, ys + 1);
        const size_t from = fixBefore ? 0 : 1;
        vorn::stepDistances(longitudes + from, latitudes + from, altitudes + from, cosines + from, n + 1 - from,
                            steps + from);
        for (size_t j = 1; j <= n; ++j) {
            GpsFix fix;
            fix.time = times[j];
            fix.longitude = longitudes[j];
            fix.latitude = latitudes[j];
            fix.altitude = altitudes[j];
            fix.distance = distances[j];
            // Every usable fix is a number throughout, so its Mercator point
            // is R longitude, its y and its altitude.
            const vorn::MercatorPoint m{vorn::kEarthRadius * fix.longitude, ys[j], fix.altitude};
            bool taken = false;
            if (samples == 0) {
                origin = m;
                startDistance = fix.distance;
                taken = true;
            } else {
                const bool repeated = samples >= 2 && previous.longitude == fix.longitude &&
                                      previous.latitude == fix.latitude && previous.altitude == fix.altitude;
                if (!repeated) {
                    // The new point is made in place of the last one, which
                    // the step needed only up to here.
                    previous.distance =
                        fix.distance != 0 ? fix.distance - startDistance : previous.distance + steps[j - 1];
                    previous.x = m.x - origin.x;
                    previous.y = m.y - origin.y;
                    previous.z = m.z - origin.z;
                    taken = true;
                }
            }
            if (taken) {
                previous.time = fix.time;
                previous.longitude = fix.longitude;
                previous.latitude = fix.latitude;
                previous.altitude = fix.altitude;
                if (thinning) {
                    thinning->add(previous);
                } else {
                    held.push_back(previous);
                    if (settled(previous.distance)) startThinning(previous.distance);
                }
            }
            ++samples;
        }
        longitudes[0] = longitudes[n];
        latitudes[0] = latitudes[n];
        altitudes[0] = altitudes[n];
        cosines[0] = cosines[n];
        fixBefore = true;
        n = 0;
    };
    // The progress and the cancel are looked at once a run of fixes.
    source.forEachFixRun(range.start, range.end, [&](const GpsFix* fixes, size_t count) {
        // Through locals: the stores of the times could alias the count,
        // which would then be read again after each of them.
        TimeValue* const t = times.data();
        double* const lon = longitudes;
        double* const lat = latitudes;
        double* const alt = altitudes;
        double* const dist = distances;
        const TimeValue end = range.end;
        size_t m = n;
        size_t i = 0;
        for (; i < count && !(fixes[i].time > end); ++i) {
            const GpsFix& fix = fixes[i];
            if (!isUsableFix(fix)) continue;
            ++m;
            t[m] = fix.time;
            lon[m] = fix.longitude;
            lat[m] = fix.latitude;
            alt[m] = fix.altitude;
            dist[m] = fix.distance;
            if (m == kBatch) {
                n = m;
                project();
                m = n;
            }
        }
        n = m;
        if (i > 0) control.report(fraction(fixes[i - 1].time, range));
        if (control.isCancelled()) {
            cancelled = true;
            return false;
        }
        return i == count;
    });
    if (!cancelled) project();
    if (cancelled) {
        track.points.clear();
        return kTrackUserCancelled;
    }
    // Every fix unusable (not numbers, or at a pole): nothing to draw.
    if (samples == 0) return "Latitude Channel has no data";

    if (!thinning) startThinning(std::fabs(held.back().distance - held.front().distance));
    thinning->finish(previous);
    gatherBounds(track);
    setAspectRatio(track);
    return {};
}

vorn::String buildDeadReckonedTrack(const TrackParams* params, TrackSource& source,
                                    const TrackBuildControl& control, Track& track) {
    if (!params) return "Invalid Track Params Pointer";
    const bool lateralG = params->useLateralG;
    if (!source.hasChannel(Channel::Distance)) return "Invalid Distance Channel";
    if (!source.hasData(Channel::Distance)) return "Distance Channel has no data";
    if (lateralG && params->speedChannel.empty()) return "Invalid Speed Channel";
    if (params->headingRateChannel.empty() || !source.hasChannel(Channel::HeadingRate))
        return lateralG ? "Invalid G Sensor Channel" : "Invalid Yaw Sensor Channel";
    if (lateralG && !source.hasChannel(Channel::Speed)) return "Invalid Speed Channel";
    if (!source.hasData(Channel::HeadingRate)) return lateralG ? "G Channel has no data" : "Yaw Channel has no data";
    if (lateralG && !source.hasData(Channel::Speed)) return "Speed Channel has no data";
    const TrackTimeRange range = params->timeRange;
    if (range.isEmpty()) return "Empty time range";

    const bool closed = params->trackType == TrackParams::kClosedLap;
    const double phases = closed ? 3.0 : 2.0;
    bool cancelled = false;

    double bias = 0.0;
    if (params->trackType == TrackParams::kOpenPath && params->removeSensorBias) {
        double count = 0;
        source.forEachHeadingRate(range.start, range.end, [&](TimeValue t, double g) {
            if (t > range.end) return false;
            if (std::isfinite(g)) {
                ++count;
                bias += (g - bias) / count;
            }
            if (control.isCancelled()) {
                cancelled = true;
                return false;
            }
            return true;
        });
        if (cancelled) return kTrackUserCancelled;
    }

    track.points.clear();
    const double d0 = source.distanceAt(range.start);
    double theta = 0.0;
    double previousRate = 0.0;
    TimeValue previousTime;
    bool first = true;
    source.forEachHeadingRate(range.start, range.end, [&](TimeValue t, double g) {
        if (t > range.end) return false;
        const double c = g + params->sensorOffset - bias;
        double rate = 0.0;
        if (lateralG) {
            // The speed reader already gives m/s; a car at speed v turning
            // under lateral acceleration a yaws at a / v.
            const double v = source.speedAt(t);
            rate = v != 0 && std::isfinite(v) ? kGravity * c / v : 0.0;
        } else {
            rate = c * std::numbers::pi / 180.0;
        }
        if (params->invertHeadingRate) rate = -rate;
        if (std::isfinite(rate)) {
            if (first) {
                Track::Point point;
                point.time = t;
                track.points.push_back(point);
                previousTime = t;
                previousRate = rate;
                first = false;
            } else if (t > previousTime) {
                theta += double((t - previousTime).count) * 1e-9 * (rate + previousRate) * 0.5;
                Track::Point point;
                point.distance = source.distanceAt(t) - d0;
                point.heading = theta;
                point.time = source.distanceSampleTime(t);
                track.points.push_back(point);
                previousTime = t;
                previousRate = rate;
            }
        }
        control.report(fraction(t, range) / phases);
        if (control.isCancelled()) {
            cancelled = true;
            return false;
        }
        return true;
    });
    if (cancelled) return kTrackUserCancelled;
    if (track.points.empty()) return lateralG ? "G Channel has no data" : "Yaw Channel has no data";

    double scale = 0.0;
    if (closed) {
        // A lap that never turns (a speed channel of zeros, a flat yaw
        // sensor) cannot be rescaled to a full turn.
        if (!(std::fabs(theta) > 0) || !std::isfinite(theta))
            return lateralG ? "Speed Channel has no data" : "Yaw Channel has no data";
        scale = 2.0 * std::numbers::pi / std::fabs(theta);
    } else if (params->trackType == TrackParams::kOpenPath) {
        scale = params->headingScale;
    } else {
        return "Internal Error: Invalid Track Type";
    }

    const size_t n = track.points.size();
    double previousHeading = params->initialHeading;
    double previousDistance = 0.0;
    double x = 0.0, y = 0.0;
    for (size_t i = 0; i < n; ++i) {
        Track::Point& point = track.points[i];
        point.heading = scale * point.heading + params->initialHeading;
        const double s = point.distance - previousDistance;
        previousDistance = point.distance;
        if (std::isfinite(s)) {
            x += std::sin(previousHeading) * s;
            y += std::cos(previousHeading) * s;
        }
        point.x = x;
        point.y = y;
        point.z = 0.0;
        previousHeading = point.heading;
        control.report((1.0 + double(i + 1) / double(n)) / phases);
        if (control.isCancelled()) return "User cancelled";
    }

    if (closed && n > 1) {
        const double ex = track.points.back().x - track.points.front().x;
        const double ey = track.points.back().y - track.points.front().y;
        for (size_t i = 0; i < n; ++i) {
            Track::Point& point = track.points[i];
            point.x -= double(i) * ex / double(n - 1);
            point.y -= double(i) * ey / double(n - 1);
            control.report((2.0 + double(i + 1) / double(n)) / phases);
            if (control.isCancelled()) return "User cancelled";
        }
    }
    gatherBounds(track);
    setAspectRatio(track);
    const double minX = track.minX, minY = track.minY, minZ = track.minZ;
    const double maxX = track.maxX, maxY = track.maxY, maxZ = track.maxZ;
    thinTrack(track.points, params->thinningDistance, params->thinningAngle);
    // The bounds stay those of the full line, before thinning.
    track.minX = minX, track.minY = minY, track.minZ = minZ;
    track.maxX = maxX, track.maxY = maxY, track.maxZ = maxZ;
    return {};
}

bool buildTrack(TrackSource& source, const TrackBuildControl& control, Track& track) {
    const vorn::String message = track.params.useGps ? buildGpsTrack(&track.params, source, control, track)
                                                     : buildDeadReckonedTrack(&track.params, source, control, track);
    if (message == kTrackUserCancelled || message == "User cancelled") {
        track.points.clear();
        return false;
    }
    track.error = message;
    if (!message.empty()) track.points.clear();
    return true;
}

}  // namespace yev
