/*
 * Turns lists of ticks and values into a log file: each plan becomes a source channel with one
 * output, and its samples are written in the order given.
 */
#pragma once
// Small PC logs for the playback tests, written through the program's own
// PC-log writer: channels of 2-byte samples on a millisecond tick.

#include "framework/core/String.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorn::playbacktest {

struct LogChannelPlan {
    const char* name;
    std::vector<std::pair<uint64_t, uint64_t>> samples;  // tick (ms), value
};

inline bool writePlaybackLog(const String& path, const std::vector<LogChannelPlan>& plans) {
    VloWriter writer;
    if (!writer.open(path)) return false;
    bool ok = true;
    for (const LogChannelPlan& plan : plans) {
        VloSourceChannel source;
        source.srcName = String("Obj") + String::FromUTF8(plan.name);
        VloOutputChannel output;
        output.name = plan.name;
        source.outputs.push_back(output);
        VloChannelSpec spec;
        spec.typeCode = 2;
        spec.offsetSize = kVloAutomaticOffsetSize;
        spec.tickNumerator = 1;
        spec.tickDenominator = 1000;
        // Made after the output is appended, so that the XML is taken from the complete source.
        spec.description = source.toXml();
        spec.source = source;
        const std::size_t c = writer.addChannel(spec);
        for (const auto& [tick, value] : plan.samples) {
            // The value is laid out lowest byte first: 0x1234 becomes 0x34, 0x12 and six zeros.
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
            // The write stands before the && so that it still runs after an earlier sample has
            // failed.
            ok = writer.channel(c).writeSample(tick, bytes) && ok;
        }
    }
    writer.close();
    return ok;
}

}  // namespace vorn::playbacktest
