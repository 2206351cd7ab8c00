#pragma once
// The protocol layer: turns a comms message into the bytes that go to the
// ECU, tells how long request and reply frames are, checks a reply against
// its request and parses frames back into a header and data. Protocols hold
// no state: each is one shared immutable object, and what varies per
// connection travels beside it in a ConnectionProtocol. The in-process
// simulator parses request frames with the same objects.

#include "ecu/protocol/ConnectionProtocol.h"
#include "ecu/protocol/Operation.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vorncom {

using ByteVector = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// (request frame as sent, reply) -> acceptable; an empty check accepts all.
using ReplyCheck = std::function<bool(ByteSpan request, ByteSpan reply)>;

class IProtocol {
public:
    virtual ~IProtocol();

    // Replaces out by the request frame; vorn::Exception for types the
    // protocol cannot encode.
    virtual void encode(const ConnectionProtocol& cp, ByteVector& out, const CommsMessage& msg) const = 0;
    // Parses reply and replaces the operation's reply data by the data it
    // holds (empty when none); parseFrame's result.
    virtual int applyReply(const ConnectionProtocol& cp, Operation& op, ByteSpan reply) const = 0;
    // Parses one frame; the frame length it implies, 0 when it recognises
    // nothing. Reads nothing past bytes; header and data may be null.
    virtual int parseFrame(const ConnectionProtocol& cp, ByteSpan bytes, CommsMessage* header,
                           SmallBuffer* data) const = 0;
    // True with the missing count while reply is shorter than replyLength.
    virtual bool replyIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan reply,
                                 int& missing) const = 0;
    // The same for a request frame as received (the simulator's side).
    virtual bool requestIncomplete(const ConnectionProtocol& cp, const CommsMessage& msg, ByteSpan request,
                                   int& missing) const = 0;
    // Expected reply length; 0: no reply is read.
    virtual int replyLength(const ConnectionProtocol& cp, const CommsMessage& msg) const = 0;
    // Length of the request frame for a message with dataLength bytes.
    virtual int requestLength(const ConnectionProtocol& cp, const CommsMessage& msg, uint32_t dataLength) const = 0;
    virtual ReplyCheck replyCheck(const ConnectionProtocol& cp, const CommsMessage& msg) const = 0;
    // Cuts the size of a read or write to what one frame carries.
    virtual void fitSize(const ConnectionProtocol& cp, CommsMessage& msg) const = 0;
    // Types 4 to 10.
    virtual bool isControl(const ConnectionProtocol& cp, const CommsMessage& msg) const = 0;
    virtual bool isLongForm(const ConnectionProtocol& cp, const CommsMessage& msg) const = 0;
    virtual uint32_t maxAddress() const = 0;
};

}  // namespace vorncom
