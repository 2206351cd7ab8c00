// Opens arbitrary bytes as a PC log: the channel reader (format streams,
// position records, markers, notes, ECU texts and every description), the
// channel informations made from the descriptions, and every channel read
// to its end with times, seeks by tick and time, and its end. A damaged log
// must be refused with a reason or read short: never a crash, a hang or an
// allocation beyond the file's size.

#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/formats/YevVloReader.h"
#include "logdata/formats/vlo/VloReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

const std::string& scratchPath() {
    static const std::string path =
        vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("input.ZolPcLog"));
    return path;
}

void readChannel(vorn::VloReaderStream& s, std::size_t fileSize) {
    check(s.dataLength() <= fileSize);
    check(s.recordSize() == s.offsetSize() + s.width());
    uint8_t values[64 * 8];
    uint64_t times[64];
    uint64_t total = 0;
    s.seekTick(0);
    for (int round = 0; round < 100000; ++round) {
        const uint32_t got = s.readWidth(1 + round % 8, values, round % 3 ? times : nullptr, 64);
        check(got <= 64);
        total += got;
        if (got == 0) break;
    }
    // Blocks of a damaged index may overlap and give records twice, but
    // never more than every block can hold.
    check(s.recordSize() == 0 ||
          total <= (s.index().records.size() + 1) * (s.dataLength() / s.recordSize() + 1));
    const uint64_t end = s.endTick();
    s.seekTick(end / 2);
    uint64_t t = 0;
    s.readTime(t);
    s.seekTime(t);
    s.seekToByte(s.dataLength() / 2);
    s.readWidth8(values, times, 3);
    s.endTime();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.ZolPcLog"), data, size)) return 0;
    yev::YevVloReader reader;
    if (!reader.open(vorn::fromNativePath(scratchPath()))) {
        check(!reader.errorText().empty());
        check(reader.channelReader().streamCount() == 0);
        return 0;
    }
    vorn::VloChannelReader& channels = reader.channelReader();
    for (std::size_t i = 0; i < channels.streamCount(); ++i) {
        readChannel(channels.stream(i), size);
    }
    for (std::size_t i = 0; i < reader.outputInfos().size(); ++i) check(reader.streamFor(i).index().width > 0);
    reader.close();
    return 0;
}
