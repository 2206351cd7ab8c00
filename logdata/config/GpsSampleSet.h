#pragma once
// The GPS channels of one log read together for a track: per latitude
// sample its time, the distance channel's value there (0 without one) and
// the longitude, latitude (radians) and altitude (metres) at that time,
// optionally averaged over a window of 2N+1 samples. A pre-scan can record
// the value ranges the three channels cover.

#include "framework/core/String.h"
#include "logdata/config/Track.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace yev {

// The values a channel took, as at most kMaxRanges closed ranges in
// ascending order; a value that would need one more joins the two closest.
class GpsValueRanges {
public:
    static constexpr size_t kMaxRanges = 4;
    using Range = std::pair<double, double>;

    // Values that are not numbers are not recorded.
    void add(double value);
    // Joins neighbouring ranges whose gap is at most the tolerance.
    void prune(double tolerance);
    const std::vector<Range>& ranges() const { return m_ranges; }
    void clear() { m_ranges.clear(); }

private:
    std::vector<Range> m_ranges;
};

class GpsSampleSet {
public:
    // Readers on the channels the params name, converted to radians (and
    // the altitude to metres, in altitude mode), and on the file's distance
    // channel in metres.
    GpsSampleSet(const LogFile& file, const TrackParams& params);
    GpsSampleSet(const GpsSampleSet&) = delete;
    GpsSampleSet& operator=(const GpsSampleSet&) = delete;

    bool hasDistanceChannel() const { return m_distance.isValid(); }
    bool distanceHasData() { return m_distance.hasSamples(); }
    bool latitudeHasData() { return m_latitude.hasSamples(); }
    bool longitudeHasData() { return m_longitude.hasSamples(); }
    bool altitudeHasData() { return m_usesAltitude && m_altitude.hasSamples(); }
    // False when the channel's units do not convert to radians or metres.
    bool latitudeLongitudeConvertible() const { return m_latLonConvertible; }
    bool altitudeConvertible() const { return m_altitudeConvertible; }

    // Positions on the first latitude sample at or after t.
    void seek(TimeValue t);
    // The next fix; false after the last latitude sample.
    bool next(GpsFix& fix);
    // The next fixes next would give, up to most of them, in place: fixes
    // points into the set's own read-ahead, valid until the next call of
    // next, nextRun or seek. 0 after the last latitude sample.
    size_t nextRun(const GpsFix*& fixes, size_t most);

    // Feeds every fix from `from` on, through the first one past `to`, into
    // the value ranges; false when `cancelled` answered true.
    bool preScan(TimeValue from, TimeValue to, const std::function<bool()>& cancelled);
    void pruneRanges(double tolerance);
    const GpsValueRanges& latitudeRanges() const { return m_latitudeRanges; }
    const GpsValueRanges& longitudeRanges() const { return m_longitudeRanges; }
    const GpsValueRanges& altitudeRanges() const { return m_altitudeRanges; }

private:
    bool nextRaw(GpsFix& fix);
    // Whether a buffered fix waits, reading the next ones in when none does;
    // false at the end.
    bool bufferHoldsMore();
    // Reads the fixes from the latitude's position on into the buffer, a
    // block of each channel at a time; false at the end.
    bool fillBuffer();
    // The channel's values at the buffered fixes into the field.
    void fillValues(ChannelSampleReader& reader, uint64_t first, double GpsFix::*field);

    ChannelSampleReader m_latitude;
    ChannelSampleReader m_longitude;
    ChannelSampleReader m_altitude;
    ChannelSampleReader m_distance;
    bool m_usesAltitude = false;
    bool m_latLonConvertible = false;
    bool m_altitudeConvertible = true;
    bool m_smoothing = false;
    size_t m_halfWidth = 0;
    // Smoothing: the raw fixes around the next one to give, and how many of
    // them come before it.
    std::deque<GpsFix> m_window;
    size_t m_before = 0;
    bool m_rawDone = false;
    // Fixes read ahead from the latitude's position, and the next to give.
    std::vector<GpsFix> m_buffer;
    size_t m_buffered = 0;
    // The averaged fixes of the last nextRun.
    std::vector<GpsFix> m_run;
    std::vector<double> m_column;
    std::vector<TimeValue> m_times;
    GpsValueRanges m_latitudeRanges;
    GpsValueRanges m_longitudeRanges;
    GpsValueRanges m_altitudeRanges;
};

// Points the reader's output at the unit of the quantity; a channel whose
// units name no quantity is taken to be of that one. False when the units
// do not convert, leaving the values as stored.
bool convertReaderTo(ChannelSampleReader& reader, const vorn::String& quantity, const vorn::String& unit);

}  // namespace yev
