/*
 * Computes the time at each pixel column of a trace and keeps the latest answers. fill() validates
 * the cache against the current distance channel under the lock, looks for the same question, and
 * otherwise works the answer out with the lock released, so that several threads can compute at
 * once. A time axis is divided evenly and shifted by one offset; a distance axis is walked along
 * the channel's samples. The lock is then taken again to store the answer if the channel is still
 * the same.
 */
#include "logdata/files/TimeSegments.h"

#include "ecu/definition/Var.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannelInfo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace yev {

TimeSegmentRequest TimeSegmentRequest::timeRange(int32_t columns, TimeValue low, TimeValue high) {
    TimeSegmentRequest r;
    r.columns = columns;
    r.axis = Axis::Time;
    r.timeLow = low;
    r.timeHigh = high;
    return r;
}

TimeSegmentRequest TimeSegmentRequest::distanceRange(int32_t columns, double low, double high) {
    TimeSegmentRequest r;
    r.columns = columns;
    r.axis = Axis::Distance;
    r.distanceLow = low;
    r.distanceHigh = high;
    return r;
}

bool TimeSegmentRequest::sameQuestion(const TimeSegmentRequest& o) const {
    if (columns != o.columns || axis != o.axis) return false;
    // Only the range of the axis in use counts; the other pair may differ without spoiling a
    // match.
    if (axis == Axis::Time ? (timeLow != o.timeLow || timeHigh != o.timeHigh)
                           : (distanceLow != o.distanceLow || distanceHigh != o.distanceHigh))
        return false;
    return accumulatedOffset == o.accumulatedOffset && referenceTime == o.referenceTime &&
           referenceOffset == o.referenceOffset && distanceOffset == o.distanceOffset;
}

TimeSegmentCache::TimeSegmentCache(ChannelSource source) : m_source(std::move(source)) {}

size_t TimeSegmentCache::cachedCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_cached.size();
}

LogChannelPtr TimeSegmentCache::validate(bool needsMap) {
    // The source is called with m_lock held, so it must not call back into this cache.
    LogChannelPtr channel = m_source ? m_source() : LogChannelPtr();
    const int32_t generation = channel ? channel->evaluationGeneration() : 0;
    const LogChannelInfoPtr info = channel ? channel->info() : LogChannelInfoPtr();
    const double gain = info ? info->conversionGain : 1.0;
    const double offset = info ? info->conversionOffset : 0.0;
    // The channel object can stay the same while its evaluation or unit conversion changes, so the
    // pointer alone does not tell whether the cached times still hold.
    if (channel.get() != m_channel.get() || generation != m_generation || gain != m_gain || offset != m_offset) {
        m_channel = channel;
        m_generation = generation;
        m_gain = gain;
        m_offset = offset;
        m_cached.clear();
        m_map.setChannel(LogChannelPtr());
    }
    if (!channel || !needsMap) return channel;
    if (m_map.channel().get() != channel.get()) m_map.setChannel(channel);
    // The walk along the distance starts each column from the value index;
    // it belongs to the channel and goes stale with its evaluation.
    if (m_indexed.get() != channel.get() || m_indexedGeneration != generation) {
        // Tracked apart from m_channel and m_generation, which calls that need no map also update
        // without building an index.
        channel->rebuildValueIndex();
        m_indexed = channel;
        m_indexedGeneration = generation;
    }
    return channel;
}

void TimeSegmentCache::store(const TimeSegmentRequest& request) {
    if (m_cached.size() >= kCapacity) m_cached.pop_back();
    m_cached.insert(m_cached.begin(), request);
}

void TimeSegmentCache::fill(TimeSegmentRequest& request, const Progress& progress) {
    const bool distanceAxis = request.axis == TimeSegmentRequest::Axis::Distance;
    const bool needsMap = distanceAxis || request.distanceOffset != 0.0;
    LogChannelPtr channel;
    TimeValue offset = request.accumulatedOffset;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        channel = validate(needsMap);
        for (size_t i = 0; i < m_cached.size(); ++i) {
            if (!m_cached[i].sameQuestion(request)) continue;
            request.result = m_cached[i].result;
            // The hit becomes the newest entry.
            std::rotate(m_cached.begin(), m_cached.begin() + std::ptrdiff_t(i), m_cached.begin() + std::ptrdiff_t(i) + 1);
            if (progress) progress(int64_t(request.result.size()), int64_t(request.result.size()));
            return;
        }
        if (!distanceAxis) {
            // For example, take a reference time of 10 s, a reference offset of 1 s and a distance
            // offset of 50. If the distance at 11 s is 500 and 550 is reached at 13 s, the axis
            // moves by 3 s.
            const TimeValue reference = request.referenceTime + request.referenceOffset;
            // A distance offset moves the axis to where the distance from the
            // reference reaches it; without a distance channel there is no
            // such place and only the time offset applies.
            if (request.distanceOffset != 0.0 && channel)
                offset = offset + (m_map.timeAtDistance(m_map.distanceAtTime(reference) + request.distanceOffset) -
                                   request.referenceTime);
            else
                offset = offset + request.referenceOffset;
        }
    }

    request.result.clear();
    if (request.columns >= 0) {
        if (distanceAxis) {
            if (channel) fillDistanceAxis(request, channel, progress);
        } else {
            const int64_t n = request.columns;
            const int64_t low = request.timeLow.count;
            const int64_t span = request.timeHigh.count - low;
            request.result.resize(size_t(n) + 1);
            // With 4 columns and a span of 1000 ns the steps are 0, 250, 500, 750 and 1000; each
            // comes from the whole span, so rounding does not add up. With 0 columns the loop
            // below does not run and nothing is divided by zero.
            request.result[0] = TimeValue(low + offset.count);
            if (progress) progress(1, n + 1);
            for (int64_t i = 1; i <= n; ++i) {
                // 128 bits: a long log times many columns passes 64.
                const auto step = static_cast<int64_t>(static_cast<__int128>(i) * span / n);
                request.result[size_t(i)] = TimeValue(low + step + offset.count);
                if (progress) progress(i + 1, n + 1);
            }
        }
    }

    std::lock_guard<std::mutex> hold(m_lock);
    // A channel that changed meanwhile makes this answer one for the old one.
    LogChannelPtr now = m_source ? m_source() : LogChannelPtr();
    // Another fill may have rebound m_channel while the lock was free, so the channel used here is
    // checked against it as well.
    if (now.get() == m_channel.get() && channel.get() == m_channel.get()) store(request);
}

void TimeSegmentCache::fillDistanceAxis(TimeSegmentRequest& request, const LogChannelPtr& channel,
                                        const Progress& progress) {
    // A map of this fill's own, so that fills on several threads never share
    // a reader.
    DistanceMap map;
    map.setChannel(channel);
    const int64_t n = request.columns;
    const double base = map.distanceAtTime(request.referenceTime + request.referenceOffset) + request.distanceOffset +
                        request.distanceLow;
    const double span = request.distanceHigh - request.distanceLow;
    ChannelSampleReader& reader = map.searchReader();
    std::vector<TimeValue>& out = request.result;
    out.resize(size_t(n) + 1);

    reader.loadBlockFor(map.indexAtDistance(base));
    // w and tw hold the value and time of the sample before the reader's, the left end of the
    // interpolation. Right after a load there is none, so they start as the loaded sample itself.
    double w = reader.atEnd() ? std::nan("") : reader.currentValue().toDouble();
    TimeValue tw = reader.atEnd() ? TimeValue(0) : reader.currentTime();
    int64_t lastOwn = -1;
    for (int64_t i = 0; i <= n; ++i) {
        if (progress) progress(i, n + 1);
        if (reader.atEnd()) {
            out.resize(size_t(i));
            return;
        }
        const double m = n == 0 ? base : base + double(i) * span / double(n);
        const uint64_t k = map.indexAtDistance(m);
        // The jump only goes forward; a column whose index is not ahead of the reader goes on from
        // where the last one stopped.
        if (k > reader.position()) {
            reader.loadBlockFor(k);
            if (reader.atEnd()) {
                out.resize(size_t(i));
                return;
            }
            w = reader.currentValue().toDouble();
            tw = reader.currentTime();
        }
        double d = reader.currentValue().toDouble();
        // A missing sample (the NaN before a late first sample) never
        // reaches a distance.
        while (std::isnan(d) || d < m) {
            w = d;
            tw = reader.currentTime();
            reader.next();
            if (reader.atEnd()) {
                out.resize(size_t(i));
                return;
            }
            d = reader.currentValue().toDouble();
        }
        const TimeValue td = reader.currentTime();
        // This is also the case when a freshly loaded sample already reaches m, as no earlier one
        // is there to interpolate from.
        if (d == w) {
            // Standing still: no time of its own; the next column that gets
            // one spreads the times of the columns between.
            out[size_t(i)] = tw;
            continue;
        }
        // With 100 at 10 s and 110 at 11 s, a column at 105 gets 10.5 s. After a NaN there is no
        // left end, and the sample's own time is taken.
        TimeValue t = td;
        if (!std::isnan(w))
            t = TimeValue(tw.count + static_cast<int64_t>(std::trunc((m - w) / (d - w) * double((td - tw).count))));
        out[size_t(i)] = t;
        // With column 2 at 4 s and column 5 at 10 s, columns 3 and 4 get 6 s and 8 s. Columns
        // before the first own time have nothing to spread from and keep what they were given.
        if (lastOwn >= 0) {
            const int64_t from = out[size_t(lastOwn)].count;
            const int64_t gap = i - lastOwn;
            for (int64_t j = lastOwn + 1; j < i; ++j)
                out[size_t(j)] = TimeValue(
                    from + static_cast<int64_t>(static_cast<__int128>(t.count - from) * (j - lastOwn) / gap));
        }
        lastOwn = i;
    }
}

}  // namespace yev
