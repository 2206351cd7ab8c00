/*
 * Turns a log's separate GPS channels into a stream of fixes, one per latitude sample, and can
 * record which values they cover. seek places the latitude reader; fillBuffer then reads fixes
 * ahead in blocks, bufferHoldsMore decides when the next block is due, and next or nextRun hand
 * the fixes out, averaged when smoothing is on. Both draw on the same buffer and window, so calls
 * to them continue one another. A pre-scan runs through the same stream and moves its position, so
 * a seek is needed before reading from a chosen time again.
 */
#include "logdata/config/GpsSampleSet.h"

#include "framework/services/units/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace yev {

// ---- GpsValueRanges ---------------------------------------------------------

void GpsValueRanges::add(double value) {
    if (std::isnan(value)) return;
    // The first range that ends at or after the value is the only one that can contain it;
    // otherwise the value belongs just before it, which keeps the ranges ascending and disjoint.
    auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), value,
                               [](const Range& r, double v) { return r.second < v; });
    if (at != m_ranges.end() && at->first <= value) return;  // inside a range
    m_ranges.insert(at, Range(value, value));
    if (m_ranges.size() <= kMaxRanges) return;
    // One range too many: the pair with the smallest gap is joined, the first such pair on a tie.
    // Adding 6 to the points 1, 2, 5 and 9 gives gaps 1, 3, 1 and 3, so 1 and 2 become the range 1
    // to 2.
    size_t closest = 0;
    double gap = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < m_ranges.size(); ++i) {
        const double g = m_ranges[i + 1].first - m_ranges[i].second;
        if (g < gap) {
            gap = g;
            closest = i;
        }
    }
    m_ranges[closest].second = m_ranges[closest + 1].second;
    m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(closest) + 1);
}

void GpsValueRanges::prune(double tolerance) {
    // The index stays put after a join, so the grown range is measured against its next neighbour
    // too. With tolerance 1, the ranges 0 to 1, 2 to 3 and 3.5 to 4 end as 0 to 4.
    for (size_t i = 0; i + 1 < m_ranges.size();) {
        if (m_ranges[i + 1].first - m_ranges[i].second <= tolerance) {
            m_ranges[i].second = std::max(m_ranges[i].second, m_ranges[i + 1].second);
            m_ranges.erase(m_ranges.begin() + std::ptrdiff_t(i) + 1);
        } else {
            ++i;
        }
    }
}

// ---- unit conversion --------------------------------------------------------

bool convertReaderTo(ChannelSampleReader& reader, const vorn::String& quantity, const vorn::String& unit) {
    if (!reader.channel()) return false;
    vorn::units::UnitID from = reader.units();
    if (from.unit.empty()) return false;
    if (from.quantity.empty()) from.quantity = quantity;
    const vorn::units::UnitID to(unit, quantity);
    // A log that brings no units table of its own uses the program's.
    const std::shared_ptr<const vorn::units::UnitsModel> own = reader.channel()->unitsModel();
    // The model is only a reference; own keeps a log's table alive until the conversion is done.
    const vorn::units::UnitsModel& model = own ? *own : vorn::units::builtInUnits();
    vorn::LinearTransform conversion;
    try {
        if (!model.convert(from, to, conversion)) return false;
    } catch (const std::exception&) {
        return false;
    }
    reader.setTransform(conversion.factor, conversion.offset);
    return true;
}

// ---- GpsSampleSet -----------------------------------------------------------

GpsSampleSet::GpsSampleSet(const LogFile& file, const TrackParams& params)
    : m_usesAltitude(params.usesAltitude()),
      m_smoothing(params.gpsSmoothing),
      m_halfWidth(size_t(std::max<int32_t>(0, params.smoothingHalfWidth))) {
    // The half width is clamped before its cast, since a negative count would become a huge
    // size_t.
    const vorn::String angle("angle"), radians("rad");
    m_latitude.setChannel(file.findChannel(params.latitudeChannel));
    m_longitude.setChannel(file.findChannel(params.longitudeChannel));
    m_latLonConvertible =
        convertReaderTo(m_latitude, angle, radians) && convertReaderTo(m_longitude, angle, radians);
    // Without altitude mode the altitude reader gets no channel and its convertible flag stays
    // true.
    if (m_usesAltitude) {
        m_altitude.setChannel(file.findChannel(params.altitudeChannel));
        m_altitudeConvertible = convertReaderTo(m_altitude, vorn::String("distance"), vorn::String("m"));
    }
    file.distanceReader(m_distance);
}

void GpsSampleSet::seek(TimeValue t) {
    // Everything read ahead belongs to the old position. m_rawDone must be cleared as well, or a
    // set once read to its end would give nothing after a seek.
    m_window.clear();
    m_before = 0;
    m_rawDone = false;
    m_buffer.clear();
    m_buffered = 0;
    if (!m_latitude.seek(t) && m_latitude.atEnd()) m_latitude.rewind();
    // The reader stands on the sample at or before t.
    while (!m_latitude.atEnd() && m_latitude.currentTime() < t)
        m_latitude.next();
}

namespace {

// Fixes read ahead at a time: one block of each channel.
constexpr size_t kFixBlock = 1024;

}  // namespace

void GpsSampleSet::fillValues(ChannelSampleReader& reader, uint64_t first, double GpsFix::*field) {
    const size_t n = m_buffer.size();
    size_t k = 0;
    // A channel on the latitude's clock has its sample of the same index at
    // each fix's time, which is what its value there is.
    if (reader.hasFixedRate() && m_latitude.hasFixedRate() && reader.timeOfIndex(0) == m_latitude.timeOfIndex(0) &&
        reader.timeOfIndex(1) == m_latitude.timeOfIndex(1)) {
        k = reader.readValues(first, n, m_column.data());
        for (size_t i = 0; i < k; ++i)
            m_buffer[i].*field = m_column[i];
    }
    // Takes the fixes a block read did not reach, or all of them when the clocks differ, and looks
    // each up by its time.
    for (; k < n; ++k)
        m_buffer[k].*field = reader.valueAt(m_buffer[k].time).toDouble();
}

bool GpsSampleSet::fillBuffer() {
    m_buffer.clear();
    m_buffered = 0;
    if (m_latitude.atEnd()) return false;
    const uint64_t first = m_latitude.position();
    m_column.resize(kFixBlock);
    m_times.resize(kFixBlock);
    const size_t n = m_latitude.readValues(first, kFixBlock, m_column.data(), m_times.data());
    // The buffer was emptied above, so these are new fixes, and a field whose channel is not read
    // keeps its initial value.
    m_buffer.resize(n);
    for (size_t i = 0; i < n; ++i) {
        m_buffer[i].time = m_times[i];
        m_buffer[i].latitude = m_column[i];
    }
    // Latitudes and times must be in the fixes by now: the other channels are looked up by those
    // times, and their block reads overwrite m_column.
    fillValues(m_longitude, first, &GpsFix::longitude);
    if (m_usesAltitude) fillValues(m_altitude, first, &GpsFix::altitude);
    if (m_distance.isValid()) fillValues(m_distance, first, &GpsFix::distance);
    return n > 0;
}

bool GpsSampleSet::bufferHoldsMore() {
    if (m_buffered < m_buffer.size()) return true;
    if (!m_rawDone && fillBuffer()) return true;
    // Remembers the end, so that smoothing, which keeps asking while its window runs out, does not
    // read again.
    m_rawDone = true;
    return false;
}

bool GpsSampleSet::nextRaw(GpsFix& fix) {
    if (!bufferHoldsMore()) return false;
    fix = m_buffer[m_buffered++];
    return true;
}

size_t GpsSampleSet::nextRun(const GpsFix*& fixes, size_t most) {
    if (most == 0) return 0;
    if (m_smoothing && m_halfWidth > 0) {
        // Averaged fixes are made one at a time; they gather in a run here.
        m_run.resize(most);
        size_t n = 0;
        while (n < most && next(m_run[n]))
            ++n;
        fixes = m_run.data();
        return n;
    }
    if (!bufferHoldsMore()) return 0;
    // A run stops at the end of the buffered block, so it can be shorter than asked with more
    // fixes to come: asking for 1500 from a full block gives 1024. Only 0 marks the end.
    const size_t n = std::min(most, m_buffer.size() - m_buffered);
    fixes = m_buffer.data() + m_buffered;
    m_buffered += n;
    return n;
}

bool GpsSampleSet::next(GpsFix& fix) {
    if (!m_smoothing || m_halfWidth == 0) return nextRaw(fix);
    GpsFix raw;
    // Tops the window up to the centre plus a half width after it. With a half width of 2 the
    // first fix averages 3 raw ones, the second 4 and later ones 5; at the end of the log nothing
    // refills the window and it shrinks to 4, then 3.
    while (m_window.size() < m_before + 1 + m_halfWidth && nextRaw(raw))
        m_window.push_back(raw);
    if (m_window.size() <= m_before) return false;
    // The centre keeps its time and distance; the position is the window's mean.
    fix = m_window[m_before];
    double longitude = 0.0, latitude = 0.0, altitude = 0.0;
    for (const GpsFix& f : m_window) {
        longitude += f.longitude;
        latitude += f.latitude;
        altitude += f.altitude;
    }
    const double n = double(m_window.size());
    fix.longitude = longitude / n;
    fix.latitude = latitude / n;
    fix.altitude = altitude / n;
    // Once a full half width lies before the centre, dropping the oldest fix moves the centre on
    // by one; until then the index moves instead.
    if (m_before == m_halfWidth)
        m_window.pop_front();
    else
        ++m_before;
    return true;
}

bool GpsSampleSet::preScan(TimeValue from, TimeValue to, const std::function<bool()>& cancelled) {
    seek(from);
    GpsFix fix;
    while (next(fix)) {
        // Ranges add to those of earlier scans, and a cancelled scan leaves what it recorded so
        // far. With smoothing on, the averaged values are recorded.
        m_latitudeRanges.add(fix.latitude);
        m_longitudeRanges.add(fix.longitude);
        if (m_usesAltitude) m_altitudeRanges.add(fix.altitude);
        if (cancelled && cancelled()) return false;
        if (fix.time > to) break;
    }
    return true;
}

void GpsSampleSet::pruneRanges(double tolerance) {
    m_latitudeRanges.prune(tolerance);
    m_longitudeRanges.prune(tolerance);
    m_altitudeRanges.prune(tolerance);
}

}  // namespace yev
