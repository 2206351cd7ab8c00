#pragma once
// The sample times a trace needs to be drawn against distance: for every
// pixel column, the time at which the log's distance channel reaches that
// column's distance. A log file keeps one cache of the last few answers; it
// follows the file's distance channel by itself and forgets what it holds
// when that channel, its evaluation or its unit conversion changes.

#include "logdata/files/DistanceMap.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace yev {

struct TimeSegmentRequest {
    enum class Axis : uint8_t { Time, Distance };

    // The result has columns + 1 times.
    int32_t columns = 0;
    Axis axis = Axis::Time;
    // The time range (Axis::Time).
    TimeValue timeLow;
    TimeValue timeHigh;
    // The distance range (Axis::Distance), in the distance channel's metres,
    // from the distance at the reference.
    double distanceLow = 0.0;
    double distanceHigh = 0.0;
    // Added to every time of a time-axis result.
    TimeValue accumulatedOffset;
    // Typically the start of a lap.
    TimeValue referenceTime;
    TimeValue referenceOffset;
    // Added to the distance at the reference.
    double distanceOffset = 0.0;

    std::vector<TimeValue> result;

    static TimeSegmentRequest timeRange(int32_t columns, TimeValue low, TimeValue high);
    static TimeSegmentRequest distanceRange(int32_t columns, double low, double high);

    // Everything but the result.
    bool sameQuestion(const TimeSegmentRequest& other) const;
};

class TimeSegmentCache {
public:
    static constexpr size_t kCapacity = 4;
    // The distance channel the cache is to follow now; may give null.
    using ChannelSource = std::function<LogChannelPtr()>;
    // Called with (column, columns + 1) as the columns are done.
    using Progress = std::function<void(int64_t done, int64_t total)>;

    explicit TimeSegmentCache(ChannelSource source);
    TimeSegmentCache(const TimeSegmentCache&) = delete;
    TimeSegmentCache& operator=(const TimeSegmentCache&) = delete;

    // Fills the request's result. A question asked before (and still valid
    // for the current distance channel) is answered from the cache. A
    // distance range runs out where the log does, so its result may be
    // shorter than columns + 1; without a distance channel it is empty. The
    // request's own fields stay as given, so filling it again gives the same
    // times. Any thread.
    void fill(TimeSegmentRequest& request, const Progress& progress = {});

    size_t cachedCount() const;

private:
    // Under the lock: forgets everything when the channel or its state
    // changed, and binds the map when it must convert. Returns the channel.
    LogChannelPtr validate(bool needsMap);
    void store(const TimeSegmentRequest& request);
    static void fillDistanceAxis(TimeSegmentRequest& request, const LogChannelPtr& channel,
                                 const Progress& progress);

    ChannelSource m_source;
    mutable std::mutex m_lock;
    // Newest first.
    std::vector<TimeSegmentRequest> m_cached;
    LogChannelPtr m_channel;
    int32_t m_generation = 0;
    double m_gain = 1.0;
    double m_offset = 0.0;
    // The channel and evaluation whose value index was last built.
    LogChannelPtr m_indexed;
    int32_t m_indexedGeneration = 0;
    DistanceMap m_map;
};

}  // namespace yev
