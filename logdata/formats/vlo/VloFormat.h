#pragma once
// The byte layout of PC logs: one compound file with, per channel, a format
// stream (G + ".vcf": header, then position records) and a data stream
// (G + ".vcd": sample records), plus markers, notes and ECU information.
// Little-endian throughout; texts are counted UTF-16LE.

#include "framework/core/String.h"
#include "logdata/formats/vlo/VloChannelDescription.h"

#include <cstdint>

namespace vorn {

inline constexpr char kVloChannelSignature[] = "VORN v4 LOGGING CHANNEL FORMAT\x1A";  // 31 bytes
inline constexpr uint32_t kVloChannelSignatureSize = 31;
inline constexpr char kVloMarkerSignature[] = "VORN v4 LOGGING MARKERS\x1A";  // 24 bytes
inline constexpr uint32_t kVloMarkerSignatureSize = 24;
inline constexpr char kVloFormatSuffix[] = ".vcf";
inline constexpr char kVloDataSuffix[] = ".vcd";
inline constexpr char kVloMarkersStream[] = "markers.vlm";
inline constexpr char kVloNotesStream[] = "notes";
inline constexpr char kVloEcuInfoStream[] = "ecu_info";
inline constexpr char kVloMetaNotesStream[] = "meta_notes";
inline constexpr uint32_t kVloStructureSizeV1 = 20;
inline constexpr uint32_t kVloStructureSizeV2 = 36;
inline constexpr uint32_t kVloPositionRecordSize = 24;
inline constexpr uint8_t kVloAutomaticOffsetSize = 255;

// Where a block of sample records starts: the tick of its first sample and
// its byte position in the data stream, then four range words.
struct VloPositionRecord {
    uint64_t firstTick = 0;
    uint64_t dataPosition = 0;
    uint16_t range[4] = {0xFFFF, 0, 0xFFFF, 0};
};

struct VloMarker {
    uint64_t timeMs = 0;  // since the start of the log
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    String text;
};

// What a channel writer is made from.
struct VloChannelSpec {
    uint32_t typeCode = 0;  // the Var type code; low four bits = value size
    uint64_t tickNumerator = 1;
    uint64_t tickDenominator = 1000;
    uint8_t offsetSize = kVloAutomaticOffsetSize;
    String description;
    VloSourceChannel source;
};

}  // namespace vorn
