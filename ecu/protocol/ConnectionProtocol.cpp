#include "ecu/protocol/ConnectionProtocol.h"

#include "ecu/protocol/IProtocol.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/protocol/ProtocolPlaceholders.h"

namespace vorncom {

IProtocol::~IProtocol() = default;

InvalidProtocolException::InvalidProtocolException() : vorn::Exception(vorn::String("Invalid VornComms Protocol")) {}

ConnectionProtocol::ConnectionProtocol() : ConnectionProtocol(&IProtocolInvalid::instance(), 2, 2, true) {}

ConnectionProtocol ConnectionProtocol::fromCode(int code) {
    switch (code) {
    case -1: return {&IProtocolInvalid::instance(), 0, 0, true};
    case 0: return {&IProtocolVorn13bit::instance(), 2, 1, true};
    case 1: return {&IProtocolVornExtended::instance(), 2, 1, true};
    case 2: return {&IProtocolXcp::instance(), 2, 1, true};
    default: throw InvalidProtocolException();
    }
}

int ConnectionProtocol::code() const {
    if (protocol == &IProtocolInvalid::instance()) return -1;
    if (protocol == &IProtocolVorn13bit::instance()) return 0;
    if (protocol == &IProtocolVornExtended::instance()) return 1;
    if (protocol == &IProtocolXcp::instance()) return 2;
    return -1;
}

}  // namespace vorncom
