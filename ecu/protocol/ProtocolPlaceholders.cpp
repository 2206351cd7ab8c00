#include "ecu/protocol/ProtocolPlaceholders.h"

namespace vorncom {

const IProtocolXcp& IProtocolXcp::instance() {
    static const IProtocolXcp protocol;
    return protocol;
}

void IProtocolXcp::encode(const ConnectionProtocol&, ByteVector&, const CommsMessage&) const {}

int IProtocolXcp::applyReply(const ConnectionProtocol&, Operation&, ByteSpan) const {
    return 0;
}

int IProtocolXcp::parseFrame(const ConnectionProtocol&, ByteSpan, CommsMessage*, SmallBuffer*) const {
    return 0;
}

bool IProtocolXcp::replyIncomplete(const ConnectionProtocol&, const CommsMessage&, ByteSpan, int&) const {
    return false;
}

bool IProtocolXcp::requestIncomplete(const ConnectionProtocol&, const CommsMessage&, ByteSpan, int&) const {
    return false;
}

int IProtocolXcp::replyLength(const ConnectionProtocol&, const CommsMessage&) const {
    return 0;
}

int IProtocolXcp::requestLength(const ConnectionProtocol&, const CommsMessage&, uint32_t) const {
    return 0;
}

ReplyCheck IProtocolXcp::replyCheck(const ConnectionProtocol&, const CommsMessage&) const {
    return {};
}

void IProtocolXcp::fitSize(const ConnectionProtocol&, CommsMessage&) const {}

bool IProtocolXcp::isControl(const ConnectionProtocol&, const CommsMessage&) const {
    return false;
}

bool IProtocolXcp::isLongForm(const ConnectionProtocol&, const CommsMessage&) const {
    return false;
}

uint32_t IProtocolXcp::maxAddress() const {
    return 0xFFFFFFFFu;
}

const IProtocolInvalid& IProtocolInvalid::instance() {
    static const IProtocolInvalid protocol;
    return protocol;
}

uint32_t IProtocolInvalid::maxAddress() const {
    return 0;
}

}  // namespace vorncom
