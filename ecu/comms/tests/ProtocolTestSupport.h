#pragma once
// Messages and byte strings for the protocol tests.

#include "ecu/protocol/IProtocol.h"
#include "framework/testsupport/ByteText.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace vorncom::testing {

inline CommsMessage message(uint16_t type, uint32_t address = 0, uint32_t size = 1,
                            std::initializer_list<int> data = {}, uint8_t flags = CommsMessage::kBatchable,
                            uint8_t checksumMode = 1) {
    CommsMessage msg;
    msg.type = type;
    msg.dataRef = EcuDataRef{address, size, 0};
    msg.flags = flags;
    msg.checksumMode = checksumMode;
    std::vector<uint8_t> bytes;
    for (int b : data) bytes.push_back(uint8_t(b));
    msg.data.assign(bytes.data(), uint32_t(bytes.size()));
    return msg;
}

inline ByteVector bytes(std::initializer_list<int> values) {
    return vorn::testing_support::bytes<ByteVector>(values);
}

inline std::string hex(const ByteVector& v) {
    return vorn::testing_support::hex(v);
}

inline std::string hex(const SmallBuffer& b) {
    return vorn::testing_support::hex(b.data(), b.size());
}

inline std::string encoded(const IProtocol& protocol, const ConnectionProtocol& cp, const CommsMessage& msg) {
    ByteVector out{0xEE};  // encode replaces what was there
    protocol.encode(cp, out, msg);
    return hex(out);
}

}  // namespace vorncom::testing
