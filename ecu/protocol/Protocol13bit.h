#pragma once
// The maker's 13-bit protocol: two-byte reads and four-byte writes of 8- or
// 16-bit values at 13-bit addresses, plus the shared control, block and raw
// frames.

#include "ecu/protocol/IProtocol.h"

namespace vorncom {

class IProtocolVorn13bit : public IProtocol {
public:
    // The shared object.
    static const IProtocolVorn13bit& instance();

    void encode(const ConnectionProtocol& cp, ByteVector& out, const CommsMessage& msg) const override;
    int applyReply(const ConnectionProtocol& cp, Operation& op, ByteSpan reply) const override;
    int parseFrame(const ConnectionProtocol& cp, ByteSpan bytes, CommsMessage* header,
                   SmallBuffer* data) const override;
    bool replyIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan reply,
                         int& missing) const override;
    bool requestIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan request,
                           int& missing) const override;
    int replyLength(const ConnectionProtocol& cp, const CommsMessage& msg) const override;
    int requestLength(const ConnectionProtocol& cp, const CommsMessage& msg, uint32_t dataLength) const override;
    ReplyCheck replyCheck(const ConnectionProtocol& cp, const CommsMessage& msg) const override;
    void fitSize(const ConnectionProtocol& cp, CommsMessage& msg) const override;
    bool isControl(const ConnectionProtocol& cp, const CommsMessage& msg) const override;
    bool isLongForm(const ConnectionProtocol& cp, const CommsMessage& msg) const override;
    uint32_t maxAddress() const override;

protected:
    IProtocolVorn13bit() = default;
};

}  // namespace vorncom
