#pragma once
// What the log view hands every log file for its cursor read-out, and what
// the file's thread computes from it: the layers the file shows, the cursor
// by time or by distance, and per layer the cursor's place and one value per
// channel. GPS lap beacons are distances into a lap at which a crossing time
// is wanted.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <vector>

namespace yev {

class LogFile;

// One layer as the files see it; position 0 is the reference layer.
struct LogLayerRecord {
    int32_t position = 0;
    vorn::GuardedPtr<LogFile> file;
    // Where the layer starts in its log.
    TimeValue start;
    TimeValue timeOffset;
    // Added after the distance offset has moved the time.
    TimeValue alignment;
    // Metres.
    double distanceOffset = 0.0;
};

struct LogCursorRequest {
    bool byDistance = false;
    TimeValue time;
    // Metres from the reference layer's start.
    double distance = 0.0;
    friend bool operator==(const LogCursorRequest&, const LogCursorRequest&) = default;
};

// A channel's value at the cursor of one layer.
struct LogCursorEntry {
    vorn::String name;
    bool hasValue = false;
    vorncom::Var raw;
    // The interpolated value through the channel's conversion.
    double value = 0.0;
    int32_t elementBits = 4;
    bool ownData = false;
    // Not per layer: every layer shows the first layer's value.
    bool shared = false;
    // The channel's evaluation generation when the value was read: a value
    // of an earlier one (a math channel since redefined) is not shown.
    int32_t generation = 0;
};

struct LogCursorLayer {
    int32_t position = 0;
    vorn::GuardedPtr<LogFile> file;
    double startDistance = 0.0;
    TimeValue cursorTime;
    TimeValue relativeTime;
    TimeValue startTime;
    double relativeDistance = 0.0;
    // From the start of the lap the cursor is in; 0 outside every lap.
    double lapDistance = 0.0;
    std::vector<LogCursorEntry> entries;
};

struct LogCursorValues {
    TimeValue time;
    double distance = 0.0;
    std::vector<LogCursorLayer> layers;
};

struct LogLapBeacon {
    // Metres into the lap.
    double distance = 0.0;
    friend bool operator==(const LogLapBeacon&, const LogLapBeacon&) = default;
};

}  // namespace yev
