/*
 * Walks the channels of a track sample by sample, with the latitude channel setting the pace and
 * the others read at its stamps. The coverage cursor collects the ranges of values a track passes
 * through; the smoothing cursor reads points, applies the gate and the coverage, and sends points
 * straight or through a centred mean into an output ring. Both need init() before advance(), and
 * the ring must be emptied with takeOutput() after each advance, since a full ring overwrites its
 * oldest point.
 */
#include "logdata/files/TrackCursors.h"

#include "framework/services/units/UnitId.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"

#include <algorithm>
#include <cmath>

namespace yev {

namespace {

const vorn::units::UnitID kRadians{vorn::String("rad"), vorn::String("angle")};
const vorn::units::UnitID kMetres{vorn::String("m"), vorn::String("distance")};

LogChannelPtr lookUp(const TrackChannelSource& channels, const vorn::String& name) {
    if (!channels.find || name.isEmpty()) return LogChannelPtr();
    return channels.find(name);
}

// Opens the reader on the channel (or on none) at its first sample.
void open(ChannelSampleReader& reader, const LogChannelPtr& channel) {
    reader.setChannel(channel);
    if (channel) reader.rewind();
}

// Moves the reader onto the sample stamped t when that is where it
// stands or the next sample; the channels of one track usually share
// their stamps, and a walk in step needs no search.
bool stepTo(ChannelSampleReader& reader, TimeValue t) {
    // Moves at most one sample. A reader already past t stays put and gives false, leaving the
    // caller to search.
    if (reader.atEnd()) return false;
    TimeValue at = reader.currentTime();
    if (at < t) {
        reader.next();
        if (reader.atEnd()) return false;
        at = reader.currentTime();
    }
    return at == t;
}

// The value at t as valueAt gives it.
double valueAt(ChannelSampleReader& reader, TimeValue t) {
    // A channel that was not found reads as 0.0 throughout.
    if (!reader.channel()) return 0.0;
    if (stepTo(reader, t)) return reader.currentValue().toDouble();
    return reader.valueAt(t).toDouble();
}

bool hasNoUnits(const LogChannelPtr& channel) {
    return channel && channel->info()->effectiveUnits().unit.isEmpty();
}

}  // namespace

uint32_t TrackSettings::windowSize() const {
    if (!smoothing || halfWidth <= 0) return 1;
    // Odd by construction, so a full window has a middle point: a half width of 3 gives 7.
    return 2 * static_cast<uint32_t>(halfWidth) + 1;
}

TrackChannelSource TrackChannelSource::ofFile(const LogFile& file) {
    TrackChannelSource source;
    // The lambda keeps only this pointer, so the file must outlive the source.
    const LogFile* f = &file;
    source.find = [f](const vorn::String& name) { return f->findChannel(name); };
    if (LogDataSource* data = file.dataSource()) source.distance = data->distanceChannel();
    return source;
}

// ---- value ranges ----

void ValueRangeSet::add(double value) {
    // A NaN breaks the run: the next value starts from itself instead of being joined to the one
    // before the gap.
    if (std::isnan(value)) {
        m_hasLast = false;
        return;
    }
    // The stretch since the last value is covered too, so adding 1 and then 3 makes 2 contained.
    const double from = m_hasLast ? m_last : value;
    cover(std::min(from, value), std::max(from, value));
    m_last = value;
    m_hasLast = true;
}

void ValueRangeSet::cover(double low, double high) {
    // The first range that ends at or after low; every range it meets is
    // merged into one.
    auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), low,
                                  [](const std::pair<double, double>& r, double v) { return r.second < v; });
    auto last = first;
    // With ranges 1..2 and 5..6, covering 2..5 meets both and leaves 1..6. Merging keeps the
    // ranges sorted and disjoint, which the binary searches here and in contains() rely on.
    while (last != m_ranges.end() && last->first <= high) {
        low = std::min(low, last->first);
        high = std::max(high, last->second);
        ++last;
    }
    first = m_ranges.erase(first, last);
    m_ranges.insert(first, {low, high});
}

bool ValueRangeSet::contains(double value) const {
    // This finds the first range that does not end before value, so value is in that one or in
    // none. A NaN is in none, as the comparison below fails for it.
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), value,
                               [](const std::pair<double, double>& r, double v) { return r.second < v; });
    return it != m_ranges.end() && it->first <= value;
}

void ValueRangeSet::clear() {
    m_ranges.clear();
    m_hasLast = false;
}

// ---- coverage ----

void TrackCoverageCursor::init(const TrackChannelSource& channels, const TrackSettings& settings) {
    m_usesAltitude = settings.usesAltitude();
    open(m_latitude, lookUp(channels, settings.latitudeChannel));
    open(m_longitude, lookUp(channels, settings.longitudeChannel));
    if (m_latitude.channel()) m_latitude.convertTo(kRadians);
    if (m_longitude.channel()) m_longitude.convertTo(kRadians);
    open(m_altitude, m_usesAltitude ? lookUp(channels, settings.altitudeChannel) : LogChannelPtr());
    m_time = TimeValue();
    m_latitudes.clear();
    m_longitudes.clear();
    m_altitudes.clear();
}

bool TrackCoverageCursor::advance() {
    if (!m_latitude.channel() || m_latitude.atEnd()) return false;
    m_time = m_latitude.currentTime();
    m_latitudes.add(m_latitude.currentValue().toDouble());
    m_longitudes.add(valueAt(m_longitude, m_time));
    if (m_usesAltitude) m_altitudes.add(valueAt(m_altitude, m_time));
    m_latitude.next();
    return true;
}

void TrackCoverageCursor::addToAll(double value) {
    m_latitudes.add(value);
    m_longitudes.add(value);
    if (m_usesAltitude) m_altitudes.add(value);
}

bool TrackCoverageCursor::contains(const TrackPoint& point) const {
    // The coordinates are tested one by one, so a point passes even when its latitude and
    // longitude were covered at different times.
    if (!m_latitudes.contains(point.latitude) || !m_longitudes.contains(point.longitude)) return false;
    return !m_usesAltitude || m_altitudes.contains(point.altitude);
}

// ---- running mean ----

void RunningMean::reset(uint32_t window) {
    m_ring.assign(std::max<uint32_t>(window, 1), 0.0);
    m_sum = 0.0;
    m_count = 0;
    m_position = 0;
}

void RunningMean::add(double value) {
    const uint32_t window = static_cast<uint32_t>(m_ring.size());
    // Once the ring is full, m_position stands on the oldest value, which leaves the sum before it
    // is overwritten: with a window of 3, adding 4 after 1, 2 and 3 makes 6 - 1 + 4 = 9.
    if (m_count == window) m_sum -= m_ring[m_position];
    m_ring[m_position] = value;
    m_sum += value;
    if (m_count < window) ++m_count;
    if (++m_position == window) m_position = 0;
}

// ---- smoothing ----

void TrackPointRing::reset(uint32_t capacity) {
    m_capacity = std::max<uint32_t>(capacity, 1);
    m_times.assign(m_capacity, 0);
    for (std::vector<double>* field : {&m_distances, &m_longitudes, &m_latitudes, &m_altitudes})
        field->assign(m_capacity, 0.0);
    m_first = 0;
    m_size = 0;
}

void TrackPointRing::push(const TrackPoint& point) {
    uint32_t at;
    // When full, the oldest slot is reused and the next oldest becomes first: at capacity 3 the
    // fourth point goes into slot 0 and m_first moves to 1.
    if (m_size == m_capacity) {
        at = m_first;
        if (++m_first == m_capacity) m_first = 0;
    } else {
        at = slot(m_size);
        ++m_size;
    }
    m_times[at] = point.time.count;
    m_distances[at] = point.distance;
    m_longitudes[at] = point.longitude;
    m_latitudes[at] = point.latitude;
    m_altitudes[at] = point.altitude;
}

void TrackPointRing::popOldest() {
    if (m_size == 0) return;
    if (++m_first == m_capacity) m_first = 0;
    --m_size;
}

void TrackSmoothingCursor::init(const TrackChannelSource& channels, const TrackSettings& settings,
                                const TrackCoverageCursor* coverage) {
    m_smoothing = settings.smoothing;
    m_filterByCoverage = settings.filterByCoverage;
    m_usesAltitude = settings.usesAltitude();
    // Borrowed and consulted while points are read, so it must outlive this cursor's use and
    // already hold the ranges by then.
    m_coverage = coverage;
    const LogChannelPtr latitude = lookUp(channels, settings.latitudeChannel);
    const LogChannelPtr longitude = lookUp(channels, settings.longitudeChannel);
    open(m_latitude, latitude);
    open(m_longitude, longitude);
    if (latitude) m_latitude.convertTo(kRadians);
    if (longitude) m_longitude.convertTo(kRadians);
    open(m_gate, lookUp(channels, settings.gateChannel));
    const LogChannelPtr altitude = m_usesAltitude ? lookUp(channels, settings.altitudeChannel) : LogChannelPtr();
    open(m_altitude, altitude);
    if (altitude) m_altitude.convertTo(kMetres);
    open(m_distance, channels.distance);
    m_hasDistance = bool(channels.distance);
    m_lacksUnits = hasNoUnits(latitude) || hasNoUnits(longitude);
    if (m_usesAltitude) m_lacksUnits = hasNoUnits(altitude);

    m_windowSize = settings.windowSize();
    m_latitudeMean.reset(m_windowSize);
    m_longitudeMean.reset(m_windowSize);
    m_window.reset(m_windowSize);
    m_output.reset(m_windowSize);
    m_current = TrackPoint();
    m_gatedIn = true;
}

bool TrackSmoothingCursor::readPoint() {
    if (!m_latitude.channel() || m_latitude.atEnd()) return false;
    const TimeValue t = m_latitude.currentTime();
    m_current.time = t;
    m_current.latitude = m_latitude.currentValue().toDouble();
    m_current.longitude = valueAt(m_longitude, t);
    m_current.altitude = m_usesAltitude ? valueAt(m_altitude, t) : 0.0;
    m_current.distance = m_hasDistance ? valueAt(m_distance, t) : 0.0;
    m_latitude.next();
    // Without a gate channel the flag keeps its value: every point is in.
    if (m_gate.channel()) {
        // The step serves gates that share the stamps; otherwise the gate is searched. If neither
        // leaves the reader on a sample, the point counts as gated out.
        const bool standing = stepTo(m_gate, t) || (m_gate.seek(t) && !m_gate.atEnd());
        m_gatedIn = standing && m_gate.currentValue().toDouble() != 0.0;
    }
    if (m_filterByCoverage && m_gatedIn && m_coverage) m_gatedIn = m_coverage->contains(m_current);
    return true;
}

bool TrackSmoothingCursor::advance() {
    if (!readPoint()) return false;
    if (!m_smoothing) {
        if (m_gatedIn) emit(m_current);
        return true;
    }
    if (!m_gatedIn) {
        // Ends the current run: the points still waiting in the window come out, and the next
        // gated-in point starts with an empty one.
        flush();
        return true;
    }
    push();
    // Fill the window so the next point emits a centred mean; each point
    // read here enters the window once, whatever its gate.
    while (m_latitudeMean.count() < m_windowSize) {
        if (!readPoint()) break;
        push();
    }
    return true;
}

void TrackSmoothingCursor::push() {
    m_window.push(m_current);
    m_latitudeMean.add(m_current.latitude);
    m_longitudeMean.add(m_current.longitude);
    // An even count has no middle point. With a window of 5, filling it emits at counts 1, 3 and 5
    // the means centred on points 0, 1 and 2; once full, the count stays 5 and each push emits
    // one.
    if (m_window.size() % 2 == 0) return;
    const TrackPoint middle = m_window[m_window.size() / 2];
    TrackPoint out;
    out.time = middle.time;
    out.distance = middle.distance;
    out.longitude = m_longitudeMean.mean();
    out.latitude = m_latitudeMean.mean();
    out.altitude = m_current.altitude;
    emit(out);
}

void TrackSmoothingCursor::flush() {
    if (m_window.empty()) return;
    // Cleared so that the next run's means start without these points; the sums below are taken
    // from the window itself.
    m_latitudeMean.reset(m_windowSize);
    m_longitudeMean.reset(m_windowSize);
    while (!m_window.empty()) {
        // The window shrinks from its old end: holding points 0 to 4, it next gives the mean of 2
        // to 4, centred on 3, and then point 4 alone. Each pending point so comes out once.
        m_window.popOldest();
        if (m_window.size() % 2 == 0) continue;
        TrackPoint out = m_current;
        double latitude = 0.0, longitude = 0.0, altitude = 0.0;
        for (uint32_t i = 0; i < m_window.size(); ++i) {
            latitude += m_window.latitude(i);
            longitude += m_window.longitude(i);
            altitude += m_window.altitude(i);
        }
        const double n = double(m_window.size());
        out.latitude = latitude / n;
        out.longitude = longitude / n;
        out.altitude = altitude / n;
        const TrackPoint middle = m_window[m_window.size() / 2];
        out.time = middle.time;
        out.distance = middle.distance;
        emit(out);
    }
}

void TrackSmoothingCursor::emit(const TrackPoint& point) {
    // The builder takes the points after every advance; a ring of F points
    // holds all that one advance can emit.
    m_output.push(point);
}

void TrackSmoothingCursor::takeOutput(std::vector<TrackPoint>& into) {
    // Appends to what into already holds; clearing the ring afterwards keeps a point from being
    // delivered twice.
    for (uint32_t i = 0; i < m_output.size(); ++i) into.push_back(m_output[i]);
    m_output.clear();
}

}  // namespace yev
