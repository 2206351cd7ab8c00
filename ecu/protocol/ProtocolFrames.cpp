#include "ecu/protocol/ProtocolFrames.h"

#include "framework/services/crypto/Crc16.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <typeinfo>

namespace vorncom::frames {
namespace {

int clampLength(int64_t length) {
    return static_cast<int>(std::min<int64_t>(length, INT_MAX));
}

uint8_t sum8(const uint8_t* bytes, std::size_t n) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

uint8_t xor8(const uint8_t* bytes, std::size_t n) {
    uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

bool equalBytes(ByteSpan a, ByteSpan b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool isAllFF(ByteSpan reply) {
    return reply.size() == 4 && reply[0] == 0xFF && reply[1] == 0xFF && reply[2] == 0xFF && reply[3] == 0xFF;
}

void appendBigEndian32(ByteVector& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Appends data, cut or zero-filled to exactly size bytes, so that a buffer
// longer than the message's size never runs past the frame.
void appendSized(ByteVector& out, const SmallBuffer& data, uint32_t size) {
    const uint32_t n = std::min(size, data.size());
    out.insert(out.end(), data.data(), data.data() + n);
    out.insert(out.end(), size - n, 0);
}

uint8_t blobChannel(const CommsMessage& msg) {
    const auto* channel = dynamic_cast<const comms::UnsignedPayload*>(msg.payload.get());
    if (!channel) throw std::bad_cast();
    return static_cast<uint8_t>(channel->value() << 4);
}

void encodeBlob(ByteVector& out, const CommsMessage& msg) {
    const uint8_t channel = blobChannel(msg);
    const uint32_t size = msg.dataRef.size;
    if (msg.type == kBlobRead) {
        out.push_back(0x03);
        out.push_back(uint8_t(channel | log2Floor(size)));
        appendBigEndian32(out, msg.dataRef.address);
        return;
    }
    out.push_back(0x02);
    if (msg.type == kBlobEnd) {
        out.push_back(uint8_t(channel | 0x0F));
        appendBigEndian32(out, msg.dataRef.address);
    } else {
        out.push_back(uint8_t(channel | log2Floor(size)));
        appendBigEndian32(out, msg.dataRef.address);
        appendSized(out, msg.data, size);
    }
    out.push_back(xor8(out.data(), out.size()));
}

void appendChecksum(ByteVector& out, uint8_t mode, const uint8_t* bytes, std::size_t n) {
    switch (mode) {
    case 2: out.push_back(sum8(bytes, n)); break;
    case 3: out.push_back(uint8_t(vorn::crc16Ccitt(bytes, n))); break;
    case 4: {
        const uint16_t crc = vorn::crc16Ccitt(bytes, n);
        out.push_back(uint8_t(crc >> 8));
        out.push_back(uint8_t(crc));
        break;
    }
    default: break;
    }
}

bool checksumMatches(uint8_t mode, ByteSpan reply) {
    switch (mode) {
    case 2:
        return !reply.empty() && reply.back() == sum8(reply.data(), reply.size() - 1);
    case 3:
        return !reply.empty() && reply.back() == uint8_t(vorn::crc16Ccitt(reply.data(), reply.size() - 1));
    case 4: {
        if (reply.size() < 2) return false;
        const std::size_t n = reply.size() - 2;
        const uint16_t stored = uint16_t((reply[n] << 8) | reply[n + 1]);
        return stored == vorn::crc16Ccitt(reply.data(), n);
    }
    default: return true;
    }
}

}  // namespace

bool isEcuFileStart(uint16_t type) {
    switch (type) {
    case kCoProcessorApplicationRead:
    case kCoProcessorBootloaderRead:
    case kEngineHistoryRead:
    case kEngineHistoryWrite:
    case kEcuFileRead:
    case kEcuFileWrite:
    case kEcuFileErase: return true;
    default: return false;
    }
}

bool isEcuFileWrite(uint16_t type) { return type == kEngineHistoryWrite || type == kEcuFileWrite; }

uint32_t log2Floor(uint32_t value) {
    return value == 0 ? 0 : uint32_t(std::bit_width(value) - 1);
}

int checksumLength(uint8_t mode) {
    switch (mode) {
    case 2:
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

void encodeShort(ByteVector& out, const CommsMessage& msg) {
    out.clear();
    const uint32_t address = msg.dataRef.address;
    const bool wide = msg.dataRef.size == 2;
    uint8_t b0 = uint8_t(0x80 | (wide ? 0x20 : 0) | ((address >> 8) & 0x1F));
    if (msg.type == message_type::kRead) {
        out.push_back(uint8_t(b0 | 0x40));
        out.push_back(uint8_t(address));
        return;
    }
    const SmallBuffer& data = msg.data;
    out.push_back(b0);
    out.push_back(uint8_t(address));
    out.push_back(wide && data.size() >= 2 ? data.data()[data.size() - 2] : 0);
    out.push_back(data.empty() ? 0 : data.data()[data.size() - 1]);
}

void encodeCommon(ByteVector& out, const CommsMessage& msg) {
    out.clear();
    const uint32_t size = msg.dataRef.size;
    switch (msg.type) {
    case 4: out.push_back(uint8_t(0x60 | (msg.dataRef.address & 0x1F))); return;
    case 5: out.push_back(0x4C); return;
    case 6:
    case 7:
        out.push_back(msg.type == 6 ? 0x5C : 0x58);
        out.push_back(uint8_t(size >> 16));
        out.push_back(uint8_t(size >> 8));
        out.push_back(uint8_t(size));
        return;
    case 8: out.push_back(0x48); return;
    case 9: out.push_back(0x4E); return;
    case 10: out.push_back(0x4A); return;
    case 11:
    case kBlockRequest: out.push_back(0x47); return;
    case kBlockRepeat: out.push_back(0x66); return;
    case 15: out.push_back(0x5A); return;
    case 16: out.push_back(0x58); return;
    case 19:
    case 20: out.push_back(0x59); return;
    case kCustomBlockStart:
        out.push_back(0x53);
        out.insert(out.end(), msg.data.data(), msg.data.data() + msg.data.size());
        return;
    case kBlockData:
        out.assign(msg.data.data(), msg.data.data() + msg.data.size());
        appendChecksum(out, msg.checksumMode, msg.data.data(), msg.data.size());
        return;
    case kBlockReceiveOnly: out.push_back(0x00); return;
    case kBlobRead:
    case kBlobWrite:
    case kBlobEnd: encodeBlob(out, msg); return;
    case message_type::kRawFrame: out.assign(msg.data.data(), msg.data.data() + msg.data.size()); return;
    default:
        if (!isEcuFileStart(msg.type)) throw vorn::Exception(vorn::String("Protocol command error"));
        {
            const uint8_t fileType = msg.data.empty() ? 0 : msg.data.data()[0];
            out.push_back(kEcuFileCommand);
            if (isEcuFileWrite(msg.type)) {
                out.push_back(kEcuFileWriteOperation);
                out.push_back(fileType);
                out.push_back(uint8_t(size >> 16));
                out.push_back(uint8_t(size >> 8));
                out.push_back(uint8_t(size));
            } else {
                out.push_back(msg.type == kEcuFileErase ? kEcuFileEraseOperation : kEcuFileReadOperation);
                out.push_back(fileType);
            }
        }
        return;
    }
}

int replyLength(const CommsMessage& msg) {
    const int64_t size = msg.dataRef.size;
    switch (msg.type) {
    case message_type::kRead: return 4;
    case message_type::kWrite: return msg.checksumMode == 0xFF ? 0 : 4;
    case message_type::kStreamRead: return clampLength(size + 1);
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: return 4;
    case 11:
    case kBlockData:
    case 15:
    case 16:
    case 19:
    case 20: return 1;
    case kBlockRequest:
    case kBlockRepeat:
    case kBlockReceiveOnly: return clampLength(checksumLength(msg.checksumMode) + size);
    default: return isEcuFileStart(msg.type) ? 4 : 0;
    }
}

int requestLength(const CommsMessage& msg, uint32_t dataLength, bool longForm) {
    const int64_t size = msg.dataRef.size;
    switch (msg.type) {
    case message_type::kRead: return longForm ? 3 : 2;
    case message_type::kWrite: return longForm ? clampLength(int64_t(dataLength) + 4) : 4;
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11: return 1;
    case 6:
    case 7: return 4;
    case kBlockData: return clampLength(checksumLength(msg.checksumMode) + int64_t(dataLength));
    case kBlockRequest:
    case kBlockRepeat:
    case 15:
    case 16:
    case 19:
    case 20: return 1;
    case kCustomBlockStart: return clampLength(int64_t(dataLength) + 1);
    case kBlockReceiveOnly: return 0;
    case kBlobRead: return 6;
    case kBlobWrite: return clampLength(size + 7);
    case kBlobEnd: return 7;
    case message_type::kRawFrame: return clampLength(dataLength);
    default: return isEcuFileStart(msg.type) ? (isEcuFileWrite(msg.type) ? 6 : 3) : 0;
    }
}

int requestFrameLength(const CommsMessage& msg, bool longForm) {
    const int64_t size = msg.dataRef.size;
    switch (msg.type) {
    case message_type::kRead: return longForm ? 3 : 2;
    case message_type::kWrite: return longForm ? clampLength(size + 4) : 4;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return 1;
    case kBlockData: return clampLength(checksumLength(msg.checksumMode) + size);
    case kBlockRequest:
    case kBlockRepeat:
    case 15:
    case 16:
    case 19:
    case 20: return 1;
    case kCustomBlockStart: return 5;
    case kBlockReceiveOnly: return 0;
    case kBlobRead: return 6;
    case kBlobWrite: return clampLength(size + 7);
    case kBlobEnd: return 7;
    case message_type::kRawFrame: return clampLength(msg.data.size());
    default: return isEcuFileStart(msg.type) ? (isEcuFileWrite(msg.type) ? 6 : 3) : 0;
    }
}

ReplyCheck replyCheck(const CommsMessage& msg) {
    switch (msg.type) {
    case message_type::kRead:
        return [](ByteSpan request, ByteSpan reply) {
            return request.size() >= 2 && reply.size() >= 2 && reply[0] == request[0] && reply[1] == request[1];
        };
    case message_type::kStreamRead:
        return [](ByteSpan request, ByteSpan reply) {
            return !request.empty() && !reply.empty() && reply[0] == request[0];
        };
    case 5:
    case 8:
    case 9:
    case 10: return [](ByteSpan, ByteSpan reply) { return !isAllFF(reply); };
    case message_type::kWrite:
    case 6:
    case 7:
    case 11:
    case 15:
    case 16: return [](ByteSpan request, ByteSpan reply) { return equalBytes(request, reply); };
    case kBlockRequest:
    case kBlockRepeat:
    case kBlockReceiveOnly: {
        const uint8_t mode = msg.checksumMode;
        if (checksumLength(mode) == 0) return {};
        return [mode](ByteSpan, ByteSpan reply) { return checksumMatches(mode, reply); };
    }
    default:
        if (isEcuFileWrite(msg.type))
            return [](ByteSpan request, ByteSpan reply) {
                return request.size() == 6 && reply.size() == 4 && reply[0] == request[1] && reply[1] == request[3] &&
                       reply[2] == request[4] && reply[3] == request[5];
            };
        if (isEcuFileStart(msg.type)) return [](ByteSpan, ByteSpan reply) { return !isAllFF(reply); };
        return {};
    }
}

bool incomplete(int need, std::size_t have, int& missing) {
    if (need > 0 && have < std::size_t(need)) {
        missing = static_cast<int>(std::size_t(need) - have);
        return true;
    }
    missing = 0;
    return false;
}

void resetHeader(CommsMessage& header, uint16_t type) {
    header.dataRef = EcuDataRef{0, 0, 0};
    header.type = type;
    header.checksumMode = 0;
    header.flags = 0;
    header.payload.reset();
    header.data.clear();
}

int parseShort(ByteSpan bytes, CommsMessage* header, SmallBuffer* data) {
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFF && bytes[2] == 0xFF && bytes[3] == 0xFF) {
        if (header) resetHeader(*header, message_type::kErrorReply);
        if (data) data->clear();
        return 4;
    }
    const uint8_t b0 = bytes[0];
    const uint16_t type = (b0 & 0x40) ? message_type::kRead : message_type::kWrite;
    if (bytes.size() == 1) {
        if (header) {
            resetHeader(*header, type);
            header->dataRef.address = kNoEcuAddress;
            header->dataRef.size = 1;
        }
        return 1;
    }
    const uint32_t size = (b0 & 0x20) ? 2 : 1;
    if (header) {
        resetHeader(*header, type);
        header->dataRef.address = ((uint32_t(b0) << 8) | bytes[1]) & 0x1FFF;
        header->dataRef.size = size;
    }
    if (data && bytes.size() >= 4) {
        if (size == 2)
            data->assign(bytes.data() + 2, 2);
        else
            data->assign(bytes.data() + 3, 1);
    }
    return 4;
}

int parseNineByte(ByteSpan bytes, CommsMessage* header, SmallBuffer* data) {
    if (bytes.size() < 9) {
        if (header) resetHeader(*header, message_type::kNone);
        return 0;
    }
    const uint16_t type = (bytes[0] & 1) ? kNineByteData : kNineByteHeader;
    const uint32_t size = bigEndian32(bytes.data() + 1);
    if (header) {
        resetHeader(*header, type);
        header->dataRef.size = size;
        header->dataRef.address = bigEndian32(bytes.data() + 5);
        header->flags = CommsMessage::kLongForm;
    }
    if (data && type == kNineByteData) data->assign(bytes.data() + 9, uint32_t(bytes.size() - 9));
    return static_cast<int>(size + 9u);
}

int parseControl(ByteSpan bytes, CommsMessage* header, SmallBuffer* data) {
    if (data) data->assign(bytes.data(), uint32_t(bytes.size()));
    const uint8_t b0 = bytes[0];
    uint16_t type = 0;
    int length = 0;
    if (b0 >= 0x60 && b0 <= 0x7F) {
        type = message_type::kStreamRead;
        length = clampLength(int64_t(bytes.size()));
    } else if (b0 >= 0x40 && b0 <= 0x5F) {
        const bool bit1 = b0 & 0x02, bit2 = b0 & 0x04, bit4 = b0 & 0x10;
        if (bit1)
            type = bit4 ? 0 : bit2 ? 9 : 10;
        else if (bit2)
            type = bit4 ? 6 : 5;
        else
            type = bit4 ? 7 : 8;
        length = 4;
    }
    if (header) header->type = type;
    return length;
}

}  // namespace vorncom::frames
