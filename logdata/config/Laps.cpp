/*
 * Turns a log's markers into laps. One pass stamps split and lap markers with the time since the
 * last lap marker, another cuts the log at the lap markers. Both carry that marker's time along
 * and neither sorts, so the markers must be sorted first. The lap list then feeds the search for
 * the fastest lap and the lookup of a lap's time range.
 */
#include "logdata/config/Laps.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace yev {

bool compareMarkers(const LogDataMarker& a, const LogDataMarker& b) {
    // Name and note stay out of the tuple, which would copy them; they are compared only on a tie.
    const auto key = [](const LogDataMarker& m) {
        return std::make_tuple(m.time.count, m.markerClass, m.kind, m.enabled, m.active, m.split);
    };
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka != kb) return ka < kb;
    if (const int c = a.name.compare(b.name); c != 0) return c < 0;
    return a.note.compare(b.note) < 0;
}

void sortMarkers(std::deque<LogDataMarker>& markers) { std::stable_sort(markers.begin(), markers.end(), compareMarkers); }

void computeLapOffsets(std::deque<LogDataMarker>& markers, uint8_t lapKind) {
    TimeValue last;
    bool seenLap = false;
    for (LogDataMarker& marker : markers) {
        // Cleared before the enabled check, so a marker disabled since the last run keeps no old
        // span.
        marker.splitSpan = TimeValue();
        marker.lapSpan = TimeValue();
        if (!marker.enabled) continue;
        if (marker.split) {
            if (seenLap) marker.splitSpan = marker.time - last;
        } else if (marker.kind == lapKind) {
            if (seenLap) marker.lapSpan = marker.time - last;
            last = marker.time;
            seenLap = true;
        }
    }
}

std::vector<LogDataLap> buildLaps(const std::deque<LogDataMarker>& markers, uint8_t lapKind, TimeValue duration) {
    std::vector<LogDataLap> laps;
    std::vector<TimeValue> pending;
    TimeValue previous;
    for (const LogDataMarker& marker : markers) {
        if (!marker.enabled) continue;
        if (marker.kind != lapKind || marker.split) {
            pending.push_back(marker.time);
            continue;
        }
        // Lap markers at 10 and 25, a split at 14 and a duration of 40 give 0-10, 10-25 holding
        // 14, and 25-40.
        laps.push_back(LogDataLap{previous, marker.time, std::move(pending)});
        pending.clear();
        previous = marker.time;
    }
    laps.push_back(LogDataLap{previous, duration, std::move(pending)});
    return laps;
}

int32_t fastestLap(const std::vector<LogDataLap>& laps) {
    if (laps.size() < 3) return -1;
    int32_t best = 1;
    // With 5 laps, i takes 2 and 3 against a start of 1, so laps 0 and 4 stay out.
    for (std::size_t i = 2; i + 1 < laps.size(); ++i) {
        const TimeValue duration = laps[i].end - laps[i].start;
        if (duration < laps[std::size_t(best)].end - laps[std::size_t(best)].start) best = int32_t(i);
    }
    return best;
}

TimeRange lapRange(const LogDataLapInfo& info, int32_t index) {
    if (index == -1) return TimeRange(TimeValue(), info.duration);
    if (index < 0 || std::size_t(index) >= info.laps.size()) return TimeRange();
    const LogDataLap& lap = info.laps[std::size_t(index)];
    return TimeRange(lap.start, lap.end);
}

void LapBuilder::computeSpans(std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind) {
    sortMarkers(markers);
    computeLapOffsets(markers, lapMarkerKind);
}

std::vector<LogDataLap> LapBuilder::buildLaps(const std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind,
                                              TimeValue duration) {
    return yev::buildLaps(markers, lapMarkerKind, duration);
}

}  // namespace yev
