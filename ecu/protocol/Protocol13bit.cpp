#include "ecu/protocol/Protocol13bit.h"

#include "ecu/protocol/ProtocolFrames.h"

namespace vorncom {

const IProtocolVorn13bit& IProtocolVorn13bit::instance() {
    static const IProtocolVorn13bit protocol;
    return protocol;
}

void IProtocolVorn13bit::encode(const ConnectionProtocol&, ByteVector& out, const CommsMessage& msg) const {
    if (msg.type == message_type::kRead || msg.type == message_type::kWrite)
        frames::encodeShort(out, msg);
    else
        frames::encodeCommon(out, msg);
}

int IProtocolVorn13bit::applyReply(const ConnectionProtocol& cp, Operation& op, ByteSpan reply) const {
    SmallBuffer data;
    const int length = parseFrame(cp, reply, nullptr, &data);
    op.reply = data;
    return length;
}

int IProtocolVorn13bit::parseFrame(const ConnectionProtocol&, ByteSpan bytes, CommsMessage* header,
                                   SmallBuffer* data) const {
    if (bytes.empty()) {
        if (header) frames::resetHeader(*header, message_type::kNone);
        return 0;
    }
    const uint8_t b0 = bytes[0];
    if (b0 & 0x80) return frames::parseShort(bytes, header, data);
    if ((b0 & 0xFE) == 8) return frames::parseNineByte(bytes, header, data);
    return frames::parseControl(bytes, header, data);
}

bool IProtocolVorn13bit::replyIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan reply,
                                         int& missing) const {
    return frames::incomplete(replyLength(cp, msg), reply.size(), missing);
}

bool IProtocolVorn13bit::requestIncomplete(const ConnectionProtocol&, const CommsMessage& msg, ByteSpan request,
                                           int& missing) const {
    return frames::incomplete(frames::requestFrameLength(msg, false), request.size(), missing);
}

int IProtocolVorn13bit::replyLength(const ConnectionProtocol&, const CommsMessage& msg) const {
    return frames::replyLength(msg);
}

int IProtocolVorn13bit::requestLength(const ConnectionProtocol&, const CommsMessage& msg,
                                      uint32_t dataLength) const {
    return frames::requestLength(msg, dataLength, false);
}

ReplyCheck IProtocolVorn13bit::replyCheck(const ConnectionProtocol&, const CommsMessage& msg) const {
    return frames::replyCheck(msg);
}

void IProtocolVorn13bit::fitSize(const ConnectionProtocol& cp, CommsMessage& msg) const {
    if (msg.dataRef.size <= 1) return;
    if (msg.type == message_type::kRead)
        msg.dataRef.size = 2;
    else if (msg.type == message_type::kWrite)
        msg.dataRef.size = cp.writeLength >= 2 ? 2 : 1;
}

bool IProtocolVorn13bit::isControl(const ConnectionProtocol&, const CommsMessage& msg) const {
    return msg.type >= 4 && msg.type <= 10;
}

bool IProtocolVorn13bit::isLongForm(const ConnectionProtocol&, const CommsMessage&) const {
    return false;
}

uint32_t IProtocolVorn13bit::maxAddress() const {
    return 0x1FFF;
}

}  // namespace vorncom
