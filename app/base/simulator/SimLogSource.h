#pragma once
// A recorded logger file opened for playback into the simulated ECU: its
// processor, and the outputs with their sensors and samples, each bound to
// the simulated definition's channel of the same name.
//
// Layout of the file (a tree-store document): a processor item at the top
// (kinds 1 to 33, 9 excluded) with its value; group 107 its outputs, each
// with a name, a rate index and a reference to its sensor record (whose
// item kind is the sensor's type character) or to another output whose
// sensor and samples it shares; groups 133 and 135 of the processor the
// configuration and the samples of each output, found by the output's name.

#include "app/base/simulator/LogDataSensor.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace Corvane5 {
class LegacySession;
}

namespace vorncom {

class Vyn;

class SimLogSource {
public:
    // Reads the file; false when it cannot be opened, has no processor, a
    // zero processor value or no usable output.
    bool open(const vorn::String& path);
    // Each output takes the data reference, codec and value mask of the
    // definition's channel of its name; address -1 without one.
    void bind(const Vyn* definition);

    int processorKind() const { return m_processorKind; }
    int32_t processorValue() const { return m_processorValue; }
    const std::vector<vorn::RCPtr<LogDataOutput>>& outputs() const { return m_outputs; }
    // The raw sample of an output at a time in milliseconds; 0 for an index
    // past the end.
    uint16_t rawSample(std::size_t index, uint64_t time) const;

    // Steps of the loader, open to tests.
    // The cursor on the processor item; false without one.
    bool gotoSetupRoot(Corvane5::LegacySession& session);
    // With the cursor on an output item: its samples and configuration,
    // following links to other outputs (never back to the item numbered
    // guard); the cursor is back where it was afterwards.
    bool loadOutputData(Corvane5::LegacySession& session, LogDataOutput& output, int guard, int depth = 0);

private:
    void loadOutputs(Corvane5::LegacySession& session);
    // The sensor of the item under the cursor: a sensor record, or the
    // record an output item refers to.
    bool addSensor(Corvane5::LegacySession& session, LogDataOutput& output);

    int m_processorKind = 0;
    int32_t m_processorValue = 0;
    std::vector<vorn::RCPtr<LogDataOutput>> m_outputs;
};

}  // namespace vorncom
