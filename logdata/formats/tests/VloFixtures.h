#pragma once
// PC logs for the tests, written through the program's own PC-log writer so
// that writer and reader agree byte for byte.

#include "framework/core/String.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace yev::vlotest {

struct Sample {
    uint64_t tick;
    uint64_t value;  // its low value-size bytes are stored
};

struct ChannelPlan {
    uint32_t typeCode = 2;
    uint8_t offsetSize = vorn::kVloAutomaticOffsetSize;
    uint64_t numerator = 1, denominator = 1000;
    vorn::VloSourceChannel description;
    std::vector<Sample> samples;
};

// Writes the channels (samples in plan order) and returns whether all went out.
inline bool writeLog(const vorn::String& path, const std::vector<ChannelPlan>& plans,
                     const std::vector<vorn::VloMarker>& markers = {}, const std::vector<vorn::String>& notes = {},
                     bool ecuInfo = false) {
    vorn::VloWriter writer;
    if (!writer.open(path)) return false;
    bool ok = true;
    for (const ChannelPlan& plan : plans) {
        vorn::VloChannelSpec spec;
        spec.typeCode = plan.typeCode;
        spec.offsetSize = plan.offsetSize;
        spec.tickNumerator = plan.numerator;
        spec.tickDenominator = plan.denominator;
        spec.description = plan.description.toXml();
        spec.source = plan.description;
        const std::size_t c = writer.addChannel(spec);
        for (const Sample& s : plan.samples) {
            uint8_t bytes[8];
            for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(s.value >> (8 * i));
            ok = writer.channel(c).writeSample(s.tick, bytes) && ok;
        }
    }
    for (const vorn::VloMarker& m : markers) writer.writeMarker(m);
    for (const vorn::String& n : notes) writer.writeNotes(n);
    if (ecuInfo) {
        vorn::CompoundFile::Writer* info = writer.createEcuInfoStream();
        ok = info && vorn::writeUtf16String(*info, "SimEcu") && vorn::writeUtf16String(*info, "2.1") && ok;
    }
    writer.close();
    return ok;
}

// A description with one plain output per name.
inline vorn::VloSourceChannel described(const char* source, std::vector<const char*> outputs, uint32_t rawType = 0) {
    vorn::VloSourceChannel c;
    c.srcName = source;
    for (const char* name : outputs) {
        vorn::VloOutputChannel o;
        o.name = name;
        o.rawType = rawType;
        c.outputs.push_back(o);
    }
    return c;
}

}  // namespace yev::vlotest
