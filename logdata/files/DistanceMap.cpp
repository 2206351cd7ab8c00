/*
 * Converts between time and distance with two readers on the same channel, so that looking up a
 * distance does not disturb the place the forward search has reached. setChannel binds both and
 * forgets what was remembered about the old channel. The layer methods build on these conversions
 * and keep the distance of the last reference asked about.
 */
#include "logdata/files/DistanceMap.h"

#include "ecu/definition/Var.h"
#include "framework/services/units/UnitId.h"

#include <cmath>
#include <limits>
#include <utility>

namespace yev {

namespace {

double asDouble(const vorncom::Var& value) { return value.toDouble(); }

}  // namespace

DistanceMap::DistanceMap() {
    prepareDistanceReader(m_search);
    prepareDistanceReader(m_lookup);
    invalidateReference();
}

// A plain default reference would match a caller's default one and hand out a distance that was
// not worked out for this channel.
void DistanceMap::invalidateReference() {
    // No real layer starts at the last representable instant.
    m_cachedReference = LayerReference();
    m_cachedReference.start = TimeValue(std::numeric_limits<int64_t>::max());
}

void DistanceMap::prepareDistanceReader(ChannelSampleReader& reader) {
    reader.dropBlock();
    reader.convertTo(vorn::units::UnitID(vorn::String("m"), vorn::String("distance")));
    reader.setInterpolationOverride(1);
}

void DistanceMap::setChannel(const LogChannelPtr& channel) {
    m_search.setChannel(channel);
    m_lookup.setChannel(channel);
    prepareDistanceReader(m_search);
    prepareDistanceReader(m_lookup);
    m_channel = channel;
    m_fallbackDistance = 0.0;
    invalidateReference();
}

void DistanceMap::swap(DistanceMap& other) noexcept {
    m_search.swap(other.m_search);
    m_lookup.swap(other.m_lookup);
    std::swap(m_channel, other.m_channel);
    std::swap(m_fallbackDistance, other.m_fallbackDistance);
    std::swap(m_cachedReference, other.m_cachedReference);
    std::swap(m_cachedReferenceDistance, other.m_cachedReferenceDistance);
}

double DistanceMap::distanceAtTime(TimeValue t) {
    if (!m_lookup.isValid()) return 0.0;
    if (m_lookup.seek(t)) return asDouble(m_lookup.valueAt(t));
    // A failed seek that leaves no position falls back to the last sample, so the distance holds
    // its final value, say 1200 m, instead of dropping to 0.
    if (m_lookup.position() == ChannelSampleReader::kNoIndex && m_lookup.seekLast())
        return asDouble(m_lookup.currentValue());
    return m_fallbackDistance;
}

// Undoes the reader's conversion to metres, because the value index works in the channel's own
// units: with a scale of 1000 and an offset of 0, 1500 m is looked up as 1.5. A scale of 0 counts
// as 1 to avoid dividing by it.
uint64_t DistanceMap::indexAtDistance(double d) {
    if (!m_channel) return 0;
    double s = m_search.scale();
    const double o = m_search.offset();
    if (s == 0.0) s = 1.0;
    const double own = (s == 1.0 && o == 0.0) ? d : (d - o) / s;
    return m_channel->indexAtValue(vorncom::Var(own));
}

TimeValue DistanceMap::search(double d, bool interpolate) {
    ChannelSampleReader& r = m_search;
    if (!r.isValid()) return TimeValue(0);
    const bool held = r.position() != ChannelSampleReader::kNoIndex && !r.atEnd();
    if (held && asDouble(r.currentValue()) == d) return r.currentTime();
    uint64_t k = indexAtDistance(d);
    // Never step back behind where a smaller distance left the reader.
    if (held && d >= asDouble(r.currentValue()) && r.position() > k) k = r.position();
    r.loadBlockFor(k);
    TimeValue result(0);
    if (r.atEnd()) return result;
    double vp = asDouble(r.currentValue());
    TimeValue tp = r.currentTime();
    result = tp;
    // With samples of 100 m at time 1000 and 200 m at time 2000, a search for 150 gives 1500 when
    // interpolating and 1000 when not. A distance beyond the last sample yields that sample's
    // time.
    while (!r.atEnd()) {
        const double v = asDouble(r.currentValue());
        const TimeValue t = r.currentTime();
        if (v == d) return t;
        if (d < v) {
            // On the first pass vp equals v, so a distance below the first sample read ends here
            // with that sample's time. Past this test d is at least vp and below v, so the divisor
            // is positive.
            if (!interpolate || d < vp) break;
            const double step = (d - vp) / (v - vp) * double((t - tp).count);
            return TimeValue(tp.count + static_cast<int64_t>(std::trunc(step)));
        }
        vp = v;
        tp = t;
        result = t;
        r.next();
    }
    return result;
}

TimeValue DistanceMap::timeAtDistance(double d) { return search(d, true); }

TimeValue DistanceMap::timeAtDistanceFloor(double d) { return search(d, false); }

double DistanceMap::referenceDistance(const LayerReference& reference) {
    // One entry is kept, compared on start and both offsets, so a sweep within one layer looks the
    // distance up once.
    if (!(reference == m_cachedReference)) {
        m_cachedReference = reference;
        m_cachedReferenceDistance =
            distanceAtTime(TimeValue(reference.start.count + reference.timeOffset.count)) + reference.distanceOffset;
    }
    return m_cachedReferenceDistance;
}

TimeValue DistanceMap::shiftTime(TimeValue t, const LayerReference& reference) {
    // Without a distance offset no reader is touched, so this works with no channel bound.
    if (reference.distanceOffset == 0.0) return TimeValue(t.count + reference.timeOffset.count);
    return timeAtDistance(distanceAtTime(TimeValue(reference.start.count + reference.timeOffset.count)) +
                          reference.distanceOffset);
}

}  // namespace yev
