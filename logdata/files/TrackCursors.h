#pragma once
// The two walks the GPS track builder makes over a log's position channels.
// The coverage cursor walks the log once and records which latitudes,
// longitudes (and altitudes) the car covered. The smoothing cursor delivers
// the track points one by one, keeps the points the gate channel marks, and
// smooths latitude and longitude with a centred moving mean of 2w + 1
// points, so the output lags the input by w points.

#include "framework/core/String.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace yev {

class LogFile;

struct TrackPoint {
    TimeValue time;
    double distance = 0.0;  // metres; 0 without a distance channel
    double longitude = 0.0;  // radians
    double latitude = 0.0;   // radians
    double altitude = 0.0;
};

struct TrackSettings {
    static constexpr int32_t kAltitudeMode = 3;

    bool smoothing = false;
    bool filterByCoverage = false;
    int32_t halfWidth = 0;  // w
    vorn::String latitudeChannel, longitudeChannel, gateChannel, altitudeChannel;
    int32_t mode = 0;  // kAltitudeMode: the altitude is used

    bool usesAltitude() const { return mode == kAltitudeMode; }
    // F: 2w + 1 with smoothing, else 1.
    uint32_t windowSize() const;
};

// Where the cursors find their channels: by name, and the log's distance
// channel (null when it has none).
struct TrackChannelSource {
    std::function<LogChannelPtr(const vorn::String&)> find;
    LogChannelPtr distance;

    // Through the file's lookup chain and its data source's distance channel.
    static TrackChannelSource ofFile(const LogFile& file);
};

// The stretches of values a walk has covered: each value added covers the
// span from the value added before it, since the car passed every position
// between two samples. A NaN breaks the walk.
class ValueRangeSet {
public:
    void add(double value);
    bool contains(double value) const;
    void clear();
    bool isEmpty() const { return m_ranges.empty(); }
    const std::vector<std::pair<double, double>>& ranges() const { return m_ranges; }

private:
    void cover(double low, double high);

    std::vector<std::pair<double, double>> m_ranges;  // sorted, apart
    double m_last = 0.0;
    bool m_hasLast = false;
};

class TrackCoverageCursor {
public:
    void init(const TrackChannelSource& channels, const TrackSettings& settings);
    void init(const LogFile& file, const TrackSettings& settings) { init(TrackChannelSource::ofFile(file), settings); }
    // False when the latitude channel has no more samples.
    bool advance();
    void addToAll(double value);
    bool contains(const TrackPoint& point) const;
    TimeValue currentTime() const { return m_time; }

private:
    ChannelSampleReader m_latitude;
    ChannelSampleReader m_longitude;
    ChannelSampleReader m_altitude;  // no channel unless the altitude is used
    TimeValue m_time;
    ValueRangeSet m_latitudes, m_longitudes, m_altitudes;
    bool m_usesAltitude = false;
};

// The mean of the last F values added.
class RunningMean {
public:
    void reset(uint32_t window);
    void add(double value);
    double mean() const { return m_count ? m_sum / double(m_count) : 0.0; }
    uint32_t count() const { return m_count; }

private:
    std::vector<double> m_ring;
    double m_sum = 0.0;
    uint32_t m_count = 0;
    uint32_t m_position = 0;
};

// At most a fixed number of points, oldest first; a push into a full ring
// overwrites the oldest. Each field is kept in an array of its own and a
// point is given by value: points are pushed just after their fields were
// written one by one, and a copy of the whole point loads its fields in
// wider pieces than they were stored, which the processor cannot take from
// its pending stores (a stall at every push).
class TrackPointRing {
public:
    void reset(uint32_t capacity);
    void push(const TrackPoint& point);
    void popOldest();
    void clear() { m_size = 0; }
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    TrackPoint operator[](uint32_t i) const {
        const uint32_t at = slot(i);
        TrackPoint point;
        point.time = TimeValue(m_times[at]);
        point.distance = m_distances[at];
        point.longitude = m_longitudes[at];
        point.latitude = m_latitudes[at];
        point.altitude = m_altitudes[at];
        return point;
    }
    double latitude(uint32_t i) const { return m_latitudes[slot(i)]; }
    double longitude(uint32_t i) const { return m_longitudes[slot(i)]; }
    double altitude(uint32_t i) const { return m_altitudes[slot(i)]; }

private:
    uint32_t slot(uint32_t i) const {
        const uint32_t at = m_first + i;
        return at < m_capacity ? at : at - m_capacity;
    }

    std::vector<int64_t> m_times;
    std::vector<double> m_distances, m_longitudes, m_latitudes, m_altitudes;
    uint32_t m_capacity = 1;
    uint32_t m_first = 0;
    uint32_t m_size = 0;
};

class TrackSmoothingCursor {
public:
    // coverage may be null when the settings do not filter by coverage.
    void init(const TrackChannelSource& channels, const TrackSettings& settings, const TrackCoverageCursor* coverage);
    void init(const LogFile& file, const TrackSettings& settings, const TrackCoverageCursor* coverage) {
        init(TrackChannelSource::ofFile(file), settings, coverage);
    }

    // Reads the next point into the current point; false at the end.
    bool readPoint();
    // Reads the next point and emits what it completes into the output;
    // false at the end of the channel.
    bool advance();
    // Empties the window, emitting the centred means of what is left as it
    // shrinks; the track builder also calls it at the end of the channel.
    void flush();

    // Appends the points emitted since the last take, oldest first.
    void takeOutput(std::vector<TrackPoint>& into);
    const TrackPoint& current() const { return m_current; }
    bool gatedIn() const { return m_gatedIn; }
    // A position channel (or, with altitude, the altitude channel) without
    // units; for the track builder.
    bool lacksUnits() const { return m_lacksUnits; }

private:
    void push();
    void emit(const TrackPoint& point);

    bool m_smoothing = false;
    bool m_filterByCoverage = false;
    ChannelSampleReader m_latitude, m_longitude, m_altitude, m_gate, m_distance;
    RunningMean m_latitudeMean, m_longitudeMean;
    TrackPointRing m_output, m_window;
    uint32_t m_windowSize = 1;
    bool m_hasDistance = false;
    TrackPoint m_current;
    bool m_gatedIn = true;
    const TrackCoverageCursor* m_coverage = nullptr;
    bool m_usesAltitude = false;
    bool m_lacksUnits = false;
};

}  // namespace yev
