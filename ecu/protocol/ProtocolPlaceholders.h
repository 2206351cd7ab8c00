#pragma once
// Protocols that exchange nothing: XCP, which this program does not speak,
// and the invalid protocol of a connection without one. They encode empty
// frames, expect no reply and never fail.

#include "ecu/protocol/IProtocol.h"

namespace vorncom {

class IProtocolXcp : public IProtocol {
public:
    static const IProtocolXcp& instance();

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
    IProtocolXcp() = default;
};

class IProtocolInvalid : public IProtocolXcp {
public:
    // Created on first use, thread-safely.
    static const IProtocolInvalid& instance();

    uint32_t maxAddress() const override;

private:
    IProtocolInvalid() = default;
};

}  // namespace vorncom
