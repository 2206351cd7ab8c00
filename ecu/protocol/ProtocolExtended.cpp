#include "ecu/protocol/ProtocolExtended.h"

#include "ecu/protocol/ProtocolFrames.h"

#include <algorithm>
#include <climits>

namespace vorncom {
namespace {

constexpr uint32_t kMaxLongSizeLog2 = 15;

bool isReadOrWrite(const CommsMessage& msg) {
    return msg.type == message_type::kRead || msg.type == message_type::kWrite;
}

// A read the short frame can carry.
bool fitsShortRead(const CommsMessage& msg) {
    const uint32_t address = msg.dataRef.address, size = msg.dataRef.size;
    return (size == 1 && address <= 0x1FFF) || (size == 2 && address <= 0x1FFE);
}

uint8_t xor8(const uint8_t* bytes, std::size_t n) {
    uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

bool samePrefix(ByteSpan a, ByteSpan b, std::size_t n) {
    return a.size() >= n && b.size() >= n && std::equal(a.begin(), a.begin() + n, b.begin());
}

bool checkedBlock(ByteSpan request, ByteSpan reply, std::size_t header, uint8_t sizeCode) {
    const std::size_t expected = (std::size_t(1) << (sizeCode & 0x0F)) + header + 1;
    return reply.size() >= header + 1 && samePrefix(request, reply, header) && reply.size() == expected &&
           reply.back() == xor8(reply.data(), reply.size() - 1);
}

bool echoedWithCheck(ByteSpan request, ByteSpan reply, std::size_t header) {
    return request.size() >= header + 1 && reply.size() >= header + 1 && samePrefix(request, reply, header) &&
           request.back() == reply.back();
}

void encodeLong(ByteVector& out, const CommsMessage& msg) {
    out.clear();
    const uint32_t address = msg.dataRef.address, size = msg.dataRef.size;
    const uint8_t n = uint8_t(frames::log2Floor(size) & 0x0F);
    const bool read = msg.type == message_type::kRead;
    out.push_back(uint8_t((read ? 0x30 : 0x20) | n));
    out.push_back(uint8_t(address >> 8));
    out.push_back(uint8_t(address));
    if (read) return;
    // The frame is size + 4 bytes whatever the buffer holds.
    const uint32_t copied = std::min(size, msg.data.size());
    out.insert(out.end(), msg.data.data(), msg.data.data() + copied);
    out.insert(out.end(), size - copied, 0);
    out.push_back(xor8(out.data(), out.size()));
}

}  // namespace

const IProtocolVornExtended& IProtocolVornExtended::instance() {
    static const IProtocolVornExtended protocol;
    return protocol;
}

bool IProtocolVornExtended::isLongForm(const ConnectionProtocol& cp, const CommsMessage& msg) const {
    if (msg.flags & CommsMessage::kShortForm) return false;
    if (msg.flags & CommsMessage::kLongForm) return true;
    if (msg.type == message_type::kWrite) return true;
    if (msg.type == message_type::kRead) {
        const bool fits = msg.dataRef.size <= 2 && (msg.dataRef.address == kNoEcuAddress || fitsShortRead(msg));
        return !(cp.shortReads && fits);
    }
    return false;
}

void IProtocolVornExtended::encode(const ConnectionProtocol& cp, ByteVector& out, const CommsMessage& msg) const {
    if (!isReadOrWrite(msg)) {
        frames::encodeCommon(out, msg);
        return;
    }
    const bool eligible = msg.type == message_type::kRead && cp.shortReads && fitsShortRead(msg);
    const bool shortFrame =
        (msg.flags & CommsMessage::kShortForm) || (eligible && !(msg.flags & CommsMessage::kLongForm));
    if (shortFrame)
        frames::encodeShort(out, msg);
    else
        encodeLong(out, msg);
}

int IProtocolVornExtended::parseFrame(const ConnectionProtocol& cp, ByteSpan bytes, CommsMessage* header,
                                      SmallBuffer* data) const {
    if (bytes.empty()) {
        if (header) frames::resetHeader(*header, message_type::kNone);
        return 0;
    }
    const uint8_t b0 = bytes[0];
    if ((b0 & 0xE0) == 0x20) {
        const uint32_t size = uint32_t(1) << (b0 & 0x0F);
        const bool read = (b0 & 0x10) != 0;
        if (header) {
            frames::resetHeader(*header, read ? message_type::kRead : message_type::kWrite);
            header->dataRef.address = bytes.size() >= 3 ? (uint32_t(bytes[1]) << 8) | bytes[2] : kNoEcuAddress;
            header->dataRef.size = size;
            header->flags = CommsMessage::kLongForm | CommsMessage::kBatchable;
        }
        if (data) {
            if (bytes.size() >= 4)
                data->assign(bytes.data() + 3, uint32_t(std::min<std::size_t>(bytes.size() - 3, size)));
            else if (bytes.size() == 3)
                data->clear();
        }
        return read ? int(size + 4) : 4;
    }
    if (b0 & 0x80) return frames::parseShort(bytes, header, data);
    if ((b0 & 0xFE) == 8) return frames::parseNineByte(bytes, header, data);
    if ((b0 & 0xFE) == 2) {
        uint16_t type = (b0 & 1) ? frames::kBlobRead : frames::kBlobWrite;
        uint32_t size = 0;
        uint32_t channel = 0;
        if (bytes.size() >= 2) {
            channel = bytes[1] >> 4;
            const uint8_t code = bytes[1] & 0x0F;
            if (code == 0x0F) {
                type = frames::kBlobEnd;
                size = 15;
            } else {
                size = uint32_t(1) << code;
            }
        }
        if (header) {
            frames::resetHeader(*header, type);
            header->dataRef.size = size;
            if (bytes.size() >= 2) header->payload = std::make_unique<comms::UnsignedPayload>(channel);
            header->dataRef.address = bytes.size() >= 6 ? (uint32_t(bytes[2]) << 24) | (uint32_t(bytes[3]) << 16) |
                                                              (uint32_t(bytes[4]) << 8) | bytes[5]
                                                        : kNoEcuAddress;
            header->flags = CommsMessage::kLongForm;
        }
        if (data) {
            if (bytes.size() >= 7)
                data->assign(bytes.data() + 6, uint32_t(std::min<std::size_t>(bytes.size() - 6, size)));
            else
                data->clear();
        }
        return int(size + 6);
    }
    return IProtocolVorn13bit::parseFrame(cp, bytes, header, data);
}

int IProtocolVornExtended::replyLength(const ConnectionProtocol& cp, const CommsMessage& msg) const {
    const int64_t size = msg.dataRef.size;
    switch (msg.type) {
    case message_type::kRead:
        return isLongForm(cp, msg) ? int(std::min<int64_t>(size + 4, INT_MAX)) : 4;
    case frames::kBlobRead: return int(std::min<int64_t>(size + 7, INT_MAX));
    case frames::kBlobWrite:
    case frames::kBlobEnd: return 7;
    default: return frames::replyLength(msg);
    }
}

bool IProtocolVornExtended::replyIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan reply,
                                            int& missing) const {
    if (reply.size() >= 4 && reply[0] == 0xFF && reply[1] == 0xFF && reply[2] == 0xFF && reply[3] == 0xFF) {
        missing = 0;
        return false;
    }
    return frames::incomplete(replyLength(cp, msg), reply.size(), missing);
}

bool IProtocolVornExtended::requestIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg,
                                              ByteSpan request, int& missing) const {
    const bool longForm = request.empty() ? isLongForm(cp, msg) : (request[0] & 0xE0) == 0x20;
    return frames::incomplete(frames::requestFrameLength(msg, longForm), request.size(), missing);
}

int IProtocolVornExtended::requestLength(const ConnectionProtocol& cp, const CommsMessage& msg,
                                         uint32_t dataLength) const {
    return frames::requestLength(msg, dataLength, isLongForm(cp, msg));
}

ReplyCheck IProtocolVornExtended::replyCheck(const ConnectionProtocol& cp, const CommsMessage& msg) const {
    switch (msg.type) {
    case frames::kBlobRead:
        return [](ByteSpan request, ByteSpan reply) {
            return request.size() >= 2 && checkedBlock(request, reply, 6, request[1]);
        };
    case frames::kBlobWrite:
    case frames::kBlobEnd:
        return [](ByteSpan request, ByteSpan reply) { return echoedWithCheck(request, reply, 6); };
    default: break;
    }
    if (isReadOrWrite(msg) && isLongForm(cp, msg)) {
        if (msg.type == message_type::kRead)
            return [](ByteSpan request, ByteSpan reply) {
                return !request.empty() && checkedBlock(request, reply, 3, request[0]);
            };
        return [](ByteSpan request, ByteSpan reply) { return echoedWithCheck(request, reply, 3); };
    }
    return frames::replyCheck(msg);
}

void IProtocolVornExtended::fitSize(const ConnectionProtocol& cp, CommsMessage& msg) const {
    if (msg.type == frames::kBlobRead || msg.type == frames::kBlobWrite || msg.type == frames::kBlobEnd) return;
    if (!isLongForm(cp, msg)) {
        IProtocolVorn13bit::fitSize(cp, msg);
        return;
    }
    const int32_t limit = msg.type == message_type::kRead ? cp.readLength : cp.writeLength;
    const uint32_t m = std::min<uint32_t>(msg.dataRef.size, uint32_t(std::max<int32_t>(limit, 0)));
    msg.dataRef.size = m == 0 ? 1 : uint32_t(1) << std::min(frames::log2Floor(m), kMaxLongSizeLog2);
}

uint32_t IProtocolVornExtended::maxAddress() const {
    return 0xFFFF;
}

}  // namespace vorncom
