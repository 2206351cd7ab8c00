#pragma once
// The driven line of one log in a local plane: projected from its GPS
// latitude, longitude and altitude, or dead-reckoned from a heading-rate
// channel (a yaw-rate sensor, or lateral acceleration with speed) and the
// log's distance channel. The builders read their samples through
// `TrackSource`, so the geometry does not depend on how a log stores them.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yev {

struct TrackTimeRange {
    TimeValue start;
    TimeValue end;

    bool isEmpty() const { return !(start < end); }
};

// The track settings, with their initial values.
struct TrackParams {
    static constexpr int32_t kOpenPath = 0;
    static constexpr int32_t kClosedLap = 1;
    static constexpr int32_t kAltitudeMode = 3;

    int32_t trackType = kClosedLap;
    bool useLateralG = true;
    vorn::String headingRateChannel;
    vorn::String speedChannel;
    TrackTimeRange timeRange;
    double sensorOffset = 0.0;
    // Open paths only. 1.0 keeps the integrated heading as it is; a tiny
    // scale would flatten every open path into a straight line.
    double headingScale = 1.0;
    double initialHeading = 0.0;  // radians
    bool invertHeadingRate = false;
    bool useGps = true;
    bool removeSensorBias = true;  // open paths only
    bool gpsPreScan = false;
    bool gpsSmoothing = false;
    int32_t smoothingHalfWidth = 5;
    vorn::String latitudeChannel;
    vorn::String longitudeChannel;
    vorn::String altitudeChannel;
    vorn::String logFileName;
    double thinningDistance = 1.0;
    double thinningAngle = 1.0;  // degrees
    int32_t altitudeMode = 0;

    bool usesAltitude() const { return altitudeMode == kAltitudeMode; }
};

// One fix of the GPS channels at a latitude sample's time; angles in radians.
struct GpsFix {
    TimeValue time;
    double distance = 0.0;  // the distance channel's value; 0 from a source without one
    double longitude = 0.0;
    double latitude = 0.0;
    double altitude = 0.0;
};

// What the builders read of a log. The channels are those the params name.
class TrackSource {
public:
    enum class Channel { Distance, Latitude, Longitude, Altitude, HeadingRate, Speed };

    virtual ~TrackSource() = default;
    virtual bool hasChannel(Channel channel) const = 0;
    virtual bool hasData(Channel channel) const = 0;
    // Whether the GPS channels convert to radians (and the altitude to metres).
    virtual bool gpsUnitsConvertible(bool altitude) const = 0;
    // Every fix from `from` on, in time order, ending after the first past `to`
    // or when `visit` answers false.
    virtual void forEachFix(TimeValue from, TimeValue to, const std::function<bool(const GpsFix&)>& visit) = 0;
    // The same fixes in runs of up to kFixRun, for a reader that takes many
    // at a time; `visit` answering false ends the walk.
    static constexpr size_t kFixRun = 256;
    virtual void forEachFixRun(TimeValue from, TimeValue to,
                               const std::function<bool(const GpsFix* fixes, size_t count)>& visit);
    // Every heading-rate sample from `from` on, in time order, as above.
    virtual void forEachHeadingRate(TimeValue from, TimeValue to,
                                    const std::function<bool(TimeValue, double)>& visit) = 0;
    // Speed in m/s at t.
    virtual double speedAt(TimeValue t) = 0;
    virtual double distanceAt(TimeValue t) = 0;
    // The time of the distance channel's sample at or before t.
    virtual TimeValue distanceSampleTime(TimeValue t) = 0;
    // A first pass over the fixes from `from` through the first past `to`
    // that records the values the GPS channels cover; false when
    // `cancelled` answered true on the way.
    virtual bool preScanFixes(TimeValue from, TimeValue to, const std::function<bool()>& cancelled) {
        (void)from, (void)to, (void)cancelled;
        return true;
    }
};

class Track : public vorn::RCObject {
public:
    struct Point {
        double x = 0.0, y = 0.0, z = 0.0;
        double distance = 0.0;
        double heading = 0.0;  // radians
        TimeValue time;
        // GPS tracks only: the fix in radians and metres.
        double longitude = 0.0, latitude = 0.0, altitude = 0.0;
    };

    vorn::String name;
    TrackParams params;
    vorn::String error;  // empty when the track is good
    double aspectRatio = 1.0;
    std::vector<Point> points;
    double minX = 0.0, minY = 0.0, minZ = 0.0;
    double maxX = 0.0, maxY = 0.0, maxZ = 0.0;

    bool isGood() const { return error.empty(); }
};

using TrackPtr = vorn::RCPtr<Track>;

// How a build reports progress (0 to 1) and learns that it is no longer wanted.
struct TrackBuildControl {
    std::function<bool()> cancelled;
    std::function<void(double)> progress;

    bool isCancelled() const { return cancelled && cancelled(); }
    void report(double fraction) const {
        if (progress) progress(fraction);
    }
};

inline const char* const kTrackUserCancelled = "User cancelled.";

// The progress of one build as the program's task list shows it, for as
// long as the object lives.
class TrackProgressTask {
public:
    virtual ~TrackProgressTask() = default;
    // 0 to 1.
    virtual void report(double fraction) = 0;
};
// Makes the task of a build under the given title.
using TrackProgressTasks = std::function<std::unique_ptr<TrackProgressTask>(const vorn::String& title)>;

// Fills track.points and the bounds from the GPS channels; the answer is the
// failure message, empty on success.
vorn::String buildGpsTrack(const TrackParams* params, TrackSource& source, const TrackBuildControl& control,
                           Track& track);
// The same by dead reckoning from the heading-rate and distance channels.
vorn::String buildDeadReckonedTrack(const TrackParams* params, TrackSource& source,
                                    const TrackBuildControl& control, Track& track);
// Either builder as the params choose; a failure is stored as the track's
// error with its points cleared. Answers false when the build was cancelled.
bool buildTrack(TrackSource& source, const TrackBuildControl& control, Track& track);

// Drops points that lie within the thinning tolerance of the line between the
// points kept around them; the first and last points stay.
void thinTrack(std::vector<Track::Point>& points, double thinningDistance, double thinningAngleDegrees);

}  // namespace yev
