/*
 * Binds one reader per channel to a single log file and feeds its samples to visitors over a
 * requested time span. GPS fixes come from one shared sample set with its own cursor, so both fix
 * loops begin by seeking it. The heading-rate, speed and distance calls move readers kept in the
 * object, which means a call's answer depends on the time asked for but leaves its reader
 * somewhere new. Channel names are looked up only during construction, so fillTrackChannels has to
 * complete the params before the source is built from them.
 */
#include "logdata/config/LogFileTrackSource.h"

#include "logdata/files/DistanceSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace yev {

LogFileTrackSource::LogFileTrackSource(const LogFilePtr& file, const TrackParams& params) : m_file(file) {
    m_gps = std::make_unique<GpsSampleSet>(*file, params);
    m_latitude.setChannel(file->findChannel(params.latitudeChannel));
    m_longitude.setChannel(file->findChannel(params.longitudeChannel));
    if (params.usesAltitude()) m_altitude.setChannel(file->findChannel(params.altitudeChannel));
    m_headingRate.setChannel(file->findChannel(params.headingRateChannel));
    m_speed.setChannel(file->findChannel(params.speedChannel));
    convertReaderTo(m_speed, vorn::String("speed"), vorn::String("m/s"));
    file->distanceReader(m_distance);
}

// Hands out a pointer to a mutable member, which is how the const queries below can use non-const
// reader calls. A value outside the enum gives null, and both callers test for that.
ChannelSampleReader* LogFileTrackSource::reader(Channel channel) const {
    switch (channel) {
    case Channel::Distance: return &m_distance;
    case Channel::Latitude: return &m_latitude;
    case Channel::Longitude: return &m_longitude;
    case Channel::Altitude: return &m_altitude;
    case Channel::HeadingRate: return &m_headingRate;
    case Channel::Speed: return &m_speed;
    }
    return nullptr;
}

bool LogFileTrackSource::hasChannel(Channel channel) const {
    const ChannelSampleReader* r = reader(channel);
    return r && r->isValid();
}

// Stricter than hasChannel: a channel can exist in the file and still hold no samples.
bool LogFileTrackSource::hasData(Channel channel) const {
    ChannelSampleReader* r = reader(channel);
    return r && r->isValid() && r->hasSamples() && r->sampleCount() > 0;
}

bool LogFileTrackSource::gpsUnitsConvertible(bool altitude) const {
    if (!m_gps->latitudeLongitudeConvertible()) return false;
    return !altitude || m_gps->altitudeConvertible();
}

void LogFileTrackSource::forEachFix(TimeValue from, TimeValue to, const std::function<bool(const GpsFix&)>& visit) {
    m_gps->seek(from);
    GpsFix fix;
    while (m_gps->next(fix)) {
        // The visitor runs before the end test, so it also gets the first fix later than `to`.
        // With to = 100 and fixes at 90, 100, 110 and 120 it sees 90, 100 and 110.
        if (!visit(fix)) return;
        if (fix.time > to) return;
    }
}

void LogFileTrackSource::forEachFixRun(TimeValue from, TimeValue to,
                                       const std::function<bool(const GpsFix* fixes, size_t count)>& visit) {
    m_gps->seek(from);
    for (;;) {
        // The runs are the set's own read-ahead, handed over in place.
        const GpsFix* run = nullptr;
        size_t count = m_gps->nextRun(run, kFixRun);
        if (count == 0) return;
        // Through the first fix past the end.
        const GpsFix* end = run + count;
        const GpsFix* past = std::find_if(run, end, [to](const GpsFix& f) { return f.time > to; });
        const bool ended = past != end;
        // Keeps the same rule as forEachFix: if the third fix of a run of five is the first one
        // past the end, past - run is 2 and three fixes are handed over.
        if (ended) count = size_t(past - run) + 1;
        if (!visit(run, count) || ended) return;
    }
}

void LogFileTrackSource::forEachHeadingRate(TimeValue from, TimeValue to,
                                            const std::function<bool(TimeValue, double)>& visit) {
    ChannelSampleReader& r = m_headingRate;
    // If the seek fails and leaves the reader at the end, start again from the first sample; the
    // loop below then skips forward to `from`.
    if (!r.seek(from) && r.atEnd()) r.rewind();
    while (!r.atEnd() && r.currentTime() < from)
        r.next();
    while (!r.atEnd()) {
        const TimeValue t = r.currentTime();
        const double value = r.currentValue().toDouble();
        // Time and value are taken before this step, because the reader stands on the following
        // sample by the time the visitor runs.
        r.next();
        if (!visit(t, value)) return;
        if (t > to) return;
    }
}

double LogFileTrackSource::speedAt(TimeValue t) { return m_speed.valueAt(t).toDouble(); }

double LogFileTrackSource::distanceAt(TimeValue t) { return m_distance.valueAt(t).toDouble(); }

TimeValue LogFileTrackSource::distanceSampleTime(TimeValue t) {
    // The reader stands on the sample at or before t after a seek.
    if (!m_distance.seek(t) || m_distance.atEnd()) return t;
    const TimeValue at = m_distance.currentTime();
    // The answer is never later than t: a reader standing at 50 when t is 20 gives 20.
    return at <= t ? at : t;
}

bool LogFileTrackSource::preScanFixes(TimeValue from, TimeValue to, const std::function<bool()>& cancelled) {
    if (!m_gps->preScan(from, to, cancelled)) return false;
    // Reached only when the scan returned true; otherwise the ranges stay unpruned and the caller
    // gets false.
    m_gps->pruneRanges(1e-10);
    return true;
}

namespace {

// A name already set wins over the candidates, and it stays empty when the file has none of them.
void fillFrom(const LogFile& file, const std::vector<vorn::String>& candidates, vorn::String& name) {
    if (!name.empty()) return;
    for (const vorn::String& candidate : candidates) {
        if (file.hasChannel(candidate)) {
            name = candidate;
            return;
        }
    }
}

}  // namespace

// Altitude and heading-rate names are not filled in here; the caller has to supply them.
void fillTrackChannels(const LogFile& file, TrackParams& params) {
    const DistanceSettings candidates = DistanceSettings::modelDefaults();
    fillFrom(file, candidates.speedChannelNames, params.speedChannel);
    fillFrom(file, candidates.latitudeChannelNames, params.latitudeChannel);
    fillFrom(file, candidates.longitudeChannelNames, params.longitudeChannel);
    if (params.timeRange.isEmpty()) {
        const TRange whole = file.duration();
        params.timeRange = {TimeValue(int64_t(whole.low)), TimeValue(int64_t(whole.high))};
    }
}

}  // namespace yev
