#pragma once
// The protocol of a connection as a value: which shared protocol object it
// uses, with the lengths a definition stores beside its code. Definition
// files carry it without the protocols' frame code.

#include "framework/core/Exception.h"

#include <cstdint>

namespace vorncom {

class IProtocol;

class InvalidProtocolException : public vorn::Exception {
public:
    InvalidProtocolException();
};

// The protocol of a connection with the largest read and write of one
// message.
struct ConnectionProtocol {
    // A definition's new entry: the invalid protocol, lengths 2 and 2.
    ConnectionProtocol();
    ConnectionProtocol(const IProtocol* protocol, int32_t readLength, int32_t writeLength, bool shortReads)
        : protocol(protocol), readLength(readLength), writeLength(writeLength), shortReads(shortReads) {}

    // -1 invalid, 0 13-bit, 1 extended, 2 XCP; InvalidProtocolException
    // "Invalid VornComms Protocol" for any other code.
    static ConnectionProtocol fromCode(int code);
    // The code of the protocol object; -1 when it is none of the four.
    int code() const;

    const IProtocol* protocol;  // shared, never owned
    int32_t readLength;
    int32_t writeLength;
    // Reads of low addresses may go out as 13-bit frames (extended protocol).
    bool shortReads;
};

}  // namespace vorncom
