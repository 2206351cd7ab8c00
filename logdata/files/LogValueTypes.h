#pragma once
// Small value types that the log file, its data sources, the channel
// information and the log views share: the ordered range, the marker and
// lap records with the lists a data source publishes whole, and a name test.

#include "framework/core/String.h"
#include "framework/services/system/DateTime.h"
#include "framework/services/system/Uuid.h"
#include "framework/core/GuardedPtr.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace yev {

// Two doubles, low not above high when both are numbers.
struct TRange {
    double low = 0.0;
    double high = 0.0;

    TRange() = default;
    TRange(double a, double b) { set(a, b); }
    // Stores (b, a) when a > b, else (a, b); a NaN on either side keeps the
    // given order.
    void set(double a, double b) {
        if (a > b) {
            low = b;
            high = a;
        } else {
            low = a;
            high = b;
        }
    }
    // A range that covers something: low below high.
    bool isValid() const { return low < high; }
    friend bool operator==(const TRange& a, const TRange& b) { return a.low == b.low && a.high == b.high; }
};

struct LogDataMarker {
    // 0 to 3 for the fixed classes, 255 for none.
    int32_t markerClass = 0;
    TimeValue time;
    // Compared with the source's lap marker kind.
    uint8_t kind = 0;
    uint8_t enabled = 1;
    uint8_t active = 1;
    uint8_t split = 0;
    vorn::String name;
    vorn::String note;
    vorn::DateTime date;
    // For a split marker the time since the last lap marker; for a lap
    // marker the time since the previous one.
    TimeValue splitSpan;
    TimeValue lapSpan;
    vorn::Uuid id;

    friend bool operator==(const LogDataMarker&, const LogDataMarker&) = default;
};

// A marker of the class and time given, enabled and active, with a fresh
// identifier.
LogDataMarker newMarker(int32_t markerClass, TimeValue time);

// A data source's marker list; replaced whole, never edited once published.
class LogDataMarkerInfo : public vorn::RCObject {
public:
    std::deque<LogDataMarker> markers;
};

struct LogDataLap {
    TimeValue start;
    TimeValue end;
    std::vector<TimeValue> splits;

    friend bool operator==(const LogDataLap&, const LogDataLap&) = default;
};

// A data source's lap table; replaced whole, its version one more each time.
class LogDataLapInfo : public vorn::RCObject {
public:
    std::vector<LogDataLap> laps;
    TimeValue duration;
    uint32_t version = 0;
};

// Whether the name begins with "~".
bool startsWithTilde(const vorn::String& name);

}  // namespace yev
