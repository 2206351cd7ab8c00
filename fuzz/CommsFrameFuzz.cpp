// Arbitrary bytes as ECU link frames, as logger pages and as XCP packets.
// The first byte picks the target: the 13-bit or the extended protocol
// (parseFrame, applyReply, requestIncomplete and replyIncomplete, split into
// requests the way the simulator reads them, and the reply checks), the ECC
// page stream, or (its top three bits set) the XCP command table over the
// packets' command codes.
// Beyond the sanitizers' checks (nothing may be read past the input) it
// traps when parsed data are longer than the frame, when a missing count is
// negative or inconsistent, when the stream hands out more than asked, or
// when the command table names a code other than the one asked for or a
// code outside the standard's command ranges.

#include "ecu/comms/ports/ECCStream.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/protocol/XcpCommands.h"
#include "framework/core/Exception.h"
#include "framework/core/MemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Sink : vorn::ECCStreamMessage {
    void message(const vorn::String&) override { ++count; }
    int count = 0;
};

void fuzzProtocol(const vorncom::IProtocol& protocol, bool shortReads, const uint8_t* data, std::size_t size) {
    using namespace vorncom;
    ConnectionProtocol cp = ConnectionProtocol::fromCode(&protocol == &IProtocolVorn13bit::instance() ? 0 : 1);
    cp.shortReads = shortReads;
    cp.readLength = 64;
    cp.writeLength = 16;

    // The simulator's reading: parse a header from what arrived, ask how
    // much of the request is missing, take the frame and go on.
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        std::unique_ptr<uint8_t[]> copy(new uint8_t[left]);  // exact size: overreads are caught
        std::copy(data + pos, data + size, copy.get());
        const ByteSpan frame(copy.get(), left);

        CommsMessage header;
        SmallBuffer body;
        const int length = protocol.parseFrame(cp, frame, &header, &body);
        check(body.size() <= left);
        check(protocol.parseFrame(cp, frame, nullptr, nullptr) == length);

        int missing = -1;
        const bool incomplete = protocol.requestIncomplete(cp, header, frame.first(1), missing);
        check(missing >= 0 && incomplete == (missing > 0));
        const int need = missing + 1;
        missing = -1;
        protocol.replyIncomplete(cp, header, frame, missing);
        check(missing >= 0);

        Operation op;
        op.message = header;
        protocol.applyReply(cp, op, frame);
        check(op.reply.size() <= left);

        // The reply checks of the parsed message against the frame as both
        // request and reply.
        const std::size_t half = left / 2;
        if (ReplyCheck verify = protocol.replyCheck(cp, header))
            verify(frame.first(half), frame.subspan(half));
        CommsMessage fitted = header;
        protocol.fitSize(cp, fitted);
        protocol.replyLength(cp, header);
        protocol.requestLength(cp, header, body.size());

        pos += std::clamp<std::size_t>(std::size_t(std::max(need, 1)), 1, left);
    }
}

void fuzzEcc(const uint8_t* data, std::size_t size) {
    if (size < 4) return;
    const uint32_t blocks = 1 + data[1] % 4;
    vorn::ECCStream::Layout layout;
    layout.pageDataSize = blocks * 256;
    switch (data[2] % 4) {
    case 0: layout.eccSize = 0; break;
    case 1: layout.eccSize = blocks * 3; break;
    case 2: layout.eccSize = blocks * 3 + data[3] % 5; break;
    default: layout.pageDataSize = 1 + data[3] * 7; layout.eccSize = data[3] % 3 ? blocks * 3 : 0; break;
    }
    layout.rawSize = data[3] & 0x80 ? (data[3] & 0x7F) * 113 : 0;
    const uint8_t* pages = data + 4;
    const uint32_t length = uint32_t(size - 4);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
    std::copy(pages, pages + length, copy.get());
    vorn::TConstMemRefStream source(copy.get(), length);
    Sink sink;
    try {
        vorn::ECCStream stream(source, layout, &sink);
        const uint64_t total = stream.dataSize();
        check(total % layout.pageDataSize == 0);
        std::vector<uint8_t> out(301);
        uint64_t read = 0;
        uint32_t chunk = 1;
        while (stream.read(out.data(), chunk)) {
            read += chunk;
            check(read <= total);
            chunk = 1 + (chunk * 7 + 37) % 300;
        }
        check(!stream.lastError().empty());
    } catch (const std::invalid_argument&) {
        // A layout the stream cannot check is refused up front.
    }
}

// A command name of the standard: capitals, digits and underscores.
bool standardName(const char* name) {
    if (!name || !*name) return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_')) return false;
    return true;
}

// The input as XCP packets one after another, each a length byte and its
// bytes: the command code as a capture record reads it (the PID, or 0xC000
// and the second byte behind the level-1 prefix), looked up in the table.
void fuzzXcp(const uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t length = std::min<std::size_t>(data[pos] % 9, size - pos - 1);
        const uint8_t* packet = data + pos + 1;
        pos += 1 + length;
        if (length == 0) continue;
        const uint16_t code = length >= 2 && packet[0] == 0xC0 ? uint16_t(0xC000 | packet[1]) : packet[0];
        const vorncom::XcpCommand* command = vorncom::findXcpCommand(code);
        if (!command) continue;
        check(command->code == code && standardName(command->name));
        // Commands are the PIDs from 0xC0 up, the prefix itself none of them.
        check((code > 0xC0 && code <= 0xFF) || (code & 0xFF00) == 0xC000);
        // Every code of the table is found again as itself.
        check(vorncom::findXcpCommand(command->code) == command);
    }
    // The prefix alone, without its second byte, is no command.
    check(vorncom::findXcpCommand(0xC0) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    // The top three bits set pick XCP; the others keep their targets.
    if ((selector & 0xE0) == 0xE0) {
        fuzzXcp(data + 1, size - 1);
        return 0;
    }
    switch (selector % 3) {
    case 0: fuzzProtocol(vorncom::IProtocolVorn13bit::instance(), true, data + 1, size - 1); break;
    case 1: fuzzProtocol(vorncom::IProtocolVornExtended::instance(), (selector & 4) != 0, data + 1, size - 1); break;
    default: fuzzEcc(data, size); break;
    }
    return 0;
}
