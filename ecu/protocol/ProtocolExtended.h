#pragma once
// The maker's extended protocol: every frame of the 13-bit protocol, long
// reads and writes of power-of-two blocks at 16-bit addresses with an XOR
// check byte, and blob frames with a 32-bit address and a channel number.

#include "ecu/protocol/Protocol13bit.h"

namespace vorncom {

class IProtocolVornExtended : public IProtocolVorn13bit {
public:
    static const IProtocolVornExtended& instance();

    void encode(const ConnectionProtocol& cp, ByteVector& out, const CommsMessage& msg) const override;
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
    bool isLongForm(const ConnectionProtocol& cp, const CommsMessage& msg) const override;
    uint32_t maxAddress() const override;

private:
    IProtocolVornExtended() = default;
};

}  // namespace vorncom
