// Arbitrary bytes as a CAN-over-UDP datagram. Beyond the sanitizers' checks
// (nothing may be read past the datagram) it traps on a frame longer than
// its record kind allows, on flag or identifier bits that must not survive
// parsing, and when a parsed frame does not come back the same through the
// writer and the parser.

#include "ecu/comms/ports/CanPortUDP.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that reading past it is caught.
    std::vector<uint8_t> datagram(data, data + size);
    std::deque<vorn::CanMsg> frames;
    vorn::parseCanUdpDatagram(datagram.data(), datagram.size(), frames);
    check(frames.size() <= 255);
    for (const vorn::CanMsg& msg : frames) {
        check(msg.len <= 64);
        check(msg.id <= 0x1FFFFFFF);
        check((msg.flags & ~3) == 0);
        if ((msg.flags & vorn::CanMsg::FlagFd) == 0) check(msg.len <= 64);
        std::vector<uint8_t> again;
        if (!vorn::buildCanUdpDatagram(msg, again)) {
            // Only a type 3 record without the FD flag may carry more than 8.
            check(msg.len > 8 && (msg.flags & vorn::CanMsg::FlagFd) == 0);
            continue;
        }
        std::deque<vorn::CanMsg> back;
        check(vorn::parseCanUdpDatagram(again.data(), again.size(), back));
        check(back.size() == 1);
        check(back[0].id == msg.id && back[0].type == msg.type && back[0].len == msg.len);
        check(std::memcmp(back[0].data, msg.data, msg.len) == 0);
    }
    return 0;
}
