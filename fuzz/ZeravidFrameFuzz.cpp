// Arbitrary bytes as the byte stream of a Zeravid CAN adapter, fed to the
// port's frame reader in the pieces it asks for. Beyond the sanitizers'
// checks it traps when the reader asks for more than a frame's bytes, when a
// delivered frame is longer than 8 bytes or has identifier bits beyond 29,
// when a delivered frame was not checksummed, and when it fails to move on
// (every pass must consume input).

#include "ecu/comms/ports/ZeravidCanPort.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    vorn::ZeravidReader reader;
    // The first byte picks the options: filtering and flush on bus off.
    reader.flushOnBusOff = (data[0] & 1) != 0;
    if (data[0] & 2) {
        reader.filtering = true;
        reader.filters[0].emplace_back(0x100, 0x1FF);
        reader.filters[2].emplace_back(0, 0x1FFFFFFF);
    }
    std::size_t pos = 1;
    const vorn::ZeravidReader::Source source = [&](uint8_t* buffer, uint32_t count) -> uint32_t {
        check(count >= 1 && count <= 15);
        if (size - pos < count) {
            pos = size;
            return 0x1000000;  // the FTDI port's time-out
        }
        std::memcpy(buffer, data + pos, count);
        pos += count;
        return 0;
    };
    for (int passes = 0; pos < size; ++passes) {
        check(passes <= static_cast<int>(size));
        const std::size_t before = pos;
        vorn::CanMsg msg;
        uint64_t timeNs = 0;
        uint32_t accumulated = 0;
        bool stop = false;
        if (reader.pass(source, msg, timeNs, accumulated, stop)) {
            check(msg.len <= 8 && msg.id <= 0x1FFFFFFF);
            check(msg.type == vorn::CanMsgStandard || msg.type == vorn::CanMsgRtr || msg.type == vorn::CanMsgExtended ||
                  msg.type == vorn::CanMsgStatus);
            // The frame just read ends at pos and was checksummed.
            check(pos >= 15);
            check(vorn::zeravidChecksum(data + pos - 15, 14) == data[pos - 1]);
            check(data[pos - 15] == 0xC1);
        }
        check((accumulated & ~0x1Cu) == 0);
        if (stop) break;
        check(pos > before);
    }
    return 0;
}
