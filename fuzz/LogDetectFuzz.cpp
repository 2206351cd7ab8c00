// Reads arbitrary bytes as a log file whose format is not known yet: the
// type detection (signatures, the comma-separated test) over the bytes as a
// file, and the raw sample decoding of the same bytes as a block of raw
// elements under settings taken from the input's first bytes. Neither may
// read past what it was given; a decoded block writes exactly its samples.

#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/formats/LogFileTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void detect(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    // The extension decides some codes; the first byte picks one.
    static const char* const names[] = {"input.bin", "input.wuxvlog", "input.ZOLPCLOG", "input.csv"};
    const std::string name = vorn::fuzz::beyondAscii(names[size ? data[0] % 4 : 0]);
    if (!scratch.put(name, data, size)) return;
    const int32_t code = yev::detectLogFileContents(vorn::fromNativePath(scratch.file(name)));
    check(code == 0 || code == 4 || code == 5 || code == 9 || code == 11 || code == 12);
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    const bool comma = yev::looksLikeCommaSeparated(stream);
    if (size >= 64 && code == 12) check(comma);
}

void decode(const uint8_t* data, size_t size) {
    if (size < 12) return;
    static const int32_t rawTypes[] = {0x01, 0x81, 0x02, 0x82, 0x03, 0x83, 0x04, 0x84, 0x08, 0x88, 0x44, 0x48, 0x8002, 0x8005};
    yev::LogSensorInformation info;
    info.setSigned(data[0] & 1);
    if (data[0] & 2) info.flags |= yev::LogSensorInformation::EndianSettingPresent;
    if (data[0] & 4) info.flags |= yev::LogSensorInformation::EndianSwap;
    info.narrowing = uint8_t(data[1] % 12);
    std::memcpy(&info.bitmask, data + 2, 8);
    if (data[0] & 8) info.bitmask = 0;
    if (data[0] & 16) info.scaling = vorncom::RationalFunction(0.5, -3.0);
    const int32_t rawType = rawTypes[data[10] % (sizeof rawTypes / sizeof rawTypes[0])];
    const uint32_t elementSize = uint32_t(data[11] % 10);

    yev::SampleBlock block;
    yev::SampleBlock::Descriptor d;
    d.rawType = rawType;
    d.elementSize = elementSize;
    block.applyDescriptor(d);
    block.start = 0;
    block.raw.assign(data + 12, data + size);
    // More elements than bytes now and then: the rest must read as 0.
    const uint32_t fits = elementSize ? uint32_t(block.raw.size() / elementSize) : uint32_t(block.raw.size());
    block.count = fits + (data[0] >> 7);
    block.samples.assign(block.count, yev::PackedSample{});
    info.decodeRawBlock(block);
    check(block.samples.size() == block.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    detect(data, size);
    decode(data, size);
    return 0;
}
