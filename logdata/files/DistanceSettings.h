#pragma once
// How a log's distance channel is found or made: a recorded channel under
// one of its usual names, else the integral of a speed channel, else the sum
// of the great-circle steps between GPS positions. Each name list is in the
// order of preference of the look-up.

#include "framework/core/String.h"

#include <vector>

namespace yev {

struct DistanceSettings {
    bool useRecordedDistance = true;
    std::vector<vorn::String> distanceChannelNames;
    bool deriveFromSpeed = true;
    std::vector<vorn::String> speedChannelNames;
    bool deriveFromGps = true;
    std::vector<vorn::String> latitudeChannelNames;
    std::vector<vorn::String> longitudeChannelNames;
    // A channel whose previous sample decides whether a GPS step counts.
    std::vector<vorn::String> gateChannelNames;
    // Given to a recorded distance channel that has no units of its own.
    vorn::String distanceUnit;
    // For a speed channel without units.
    vorn::String defaultSpeedUnit;
    // For a latitude or longitude channel without units.
    vorn::String defaultAngleUnit{"deg"};

    // The names the open-files model starts with: the channel names of the
    // usual loggers and GPS receivers.
    static DistanceSettings modelDefaults();

    friend bool operator==(const DistanceSettings&, const DistanceSettings&) = default;
};

}  // namespace yev
