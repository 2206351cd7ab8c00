#pragma once
// A simulated channel row of the simulator window: the channel and, when
// the user gave one, the script whose "calculateRaw" function computes the
// raw value the simulated ECU reports for it. The script engine stands
// behind ISimRawScript, so that the rows need no scripting layer.

#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorncom {

class ISimRawScript {
public:
    virtual ~ISimRawScript() = default;
    // Runs "calculateRaw" with the argument; a missing function or a
    // script error is reported by the engine and gives 0.
    virtual double calculateRaw(int32_t argument) = 0;
};

struct SimChannelRow {
    vorn::String channelName;
    std::shared_ptr<ISimRawScript> rawScript;

    bool hasRawScript() const { return rawScript != nullptr; }
    // The script's raw value for the argument; 0.0 without a script, which
    // then runs nothing.
    double rawFromScript(int32_t argument) const { return rawScript ? rawScript->calculateRaw(argument) : 0.0; }
};

}  // namespace vorncom
