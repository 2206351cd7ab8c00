#pragma once
// The laps of a log, built from its markers: the marker order, each marker's
// offset within its lap, the lap list (n lap markers give n + 1 laps: the
// out lap, the laps between markers and the in lap), the fastest full lap
// and the time range of a lap. Data sources reach the builder through their
// narrow laps interface (LogLapBuilder); the lap at a time is the log
// files' lapIndexAt.

#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace yev {

// A time range, the smaller end first.
struct TimeRange {
    TimeValue start;
    TimeValue end;

    TimeRange() = default;
    TimeRange(TimeValue a, TimeValue b) : start(a < b ? a : b), end(a < b ? b : a) {}
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// The marker order: time, class, kind, the three flags, name, note.
bool compareMarkers(const LogDataMarker& a, const LogDataMarker& b);
void sortMarkers(std::deque<LogDataMarker>& markers);
// Split markers get the time since the last lap marker, lap markers the time
// since the previous lap marker (0 for the first); disabled markers and
// other markers 0.
void computeLapOffsets(std::deque<LogDataMarker>& markers, uint8_t lapKind);
// Over markers in marker order; the times of the other enabled markers go
// into the splits of the lap they lie in.
std::vector<LogDataLap> buildLaps(const std::deque<LogDataMarker>& markers, uint8_t lapKind, TimeValue duration);
// The full lap of the smallest duration (the out lap and the in lap never
// count; the lower index on a tie), or -1 with fewer than 3 laps.
int32_t fastestLap(const std::vector<LogDataLap>& laps);
// -1: the whole log; an index of the table: that lap; anything else an empty
// range at 0.
TimeRange lapRange(const LogDataLapInfo& info, int32_t index);
inline int32_t normaliseLapIndex(int32_t index) { return index >= 0 ? index : -1; }

// What data sources are given to build their laps with. It sorts the
// markers before filling their offsets, so the laps are built in marker
// order.
class LapBuilder final : public LogLapBuilder {
public:
    void computeSpans(std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind) override;
    std::vector<LogDataLap> buildLaps(const std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind,
                                      TimeValue duration) override;
};

}  // namespace yev
