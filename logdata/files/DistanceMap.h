#pragma once
// Conversions between a time in a log and the distance travelled by then,
// over the log's distance channel, in metres. One reader answers distances
// at times by interpolation; the other walks forward to the time at a
// distance, starting from the channel's value index or from where it last
// stood, whichever is later, so that a sweep along the axis never rescans.
// A map has no lock: each thread that converts keeps a map of its own.

#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>

namespace yev {

// Where a layer starts in its log and how far it is shifted.
struct LayerReference {
    TimeValue start;
    TimeValue timeOffset;
    // Metres.
    double distanceOffset = 0.0;
    friend bool operator==(const LayerReference&, const LayerReference&) = default;
};

class DistanceMap {
public:
    DistanceMap();
    DistanceMap(const DistanceMap&) = delete;
    DistanceMap& operator=(const DistanceMap&) = delete;

    // Null unbinds: distances are then 0 and times 0.
    void setChannel(const LogChannelPtr& channel);
    const LogChannelPtr& channel() const { return m_channel; }
    void swap(DistanceMap& other) noexcept;

    double distanceAtTime(TimeValue t);
    // Interpolates between the samples either side of the distance.
    TimeValue timeAtDistance(double d);
    // The time of the last sample at or below the distance.
    TimeValue timeAtDistanceFloor(double d);
    uint64_t indexAtDistance(double d);

    double referenceDistance(const LayerReference& reference);
    double distanceFromReference(TimeValue t, const LayerReference& reference) {
        return distanceAtTime(t) - referenceDistance(reference);
    }
    TimeValue timeAtReferenceDistance(const LayerReference& reference, double d) {
        return timeAtDistance(d + referenceDistance(reference));
    }
    // Moves a time by a layer's offsets. With a distance offset every time
    // lands where the distance from the layer's start reaches the offset.
    TimeValue shiftTime(TimeValue t, const LayerReference& reference);

    // Prepares a reader to give the channel's values in metres, linearly
    // interpolated.
    static void prepareDistanceReader(ChannelSampleReader& reader);
    // The reader the time-at-distance searches walk, for sweeps that step
    // along the distance themselves.
    ChannelSampleReader& searchReader() { return m_search; }

private:
    TimeValue search(double d, bool interpolate);
    void invalidateReference();

    ChannelSampleReader m_search;
    ChannelSampleReader m_lookup;
    LogChannelPtr m_channel;
    double m_fallbackDistance = 0.0;
    LayerReference m_cachedReference;
    double m_cachedReferenceDistance = 0.0;
};

}  // namespace yev
