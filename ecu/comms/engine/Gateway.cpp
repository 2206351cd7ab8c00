/*
 * Carries requests over one port. It sets up the port and its time-outs, encodes an operation with
 * the connection's protocol, writes it, collects bytes until the protocol calls the reply
 * complete, then checks it and applies it to the operation. exchange does this for one operation,
 * exchangeMany for several joined into one transmission. Both reuse the same transmit and receive
 * buffers, so exchanges must run one at a time, and a port must have been opened first.
 * ChannelDecoder, at the end, converts between raw bytes and an object's values.
 */
#include "ecu/comms/engine/Gateway.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vorncom::comms {

namespace {
constexpr uint8_t kTxErrorRecord = 7;
constexpr uint8_t kRxErrorRecord = 8;
constexpr uint16_t kErrorRecordTag = 4;
}  // namespace

Gateway::Gateway(std::shared_ptr<CommsFactory> factory, std::shared_ptr<vorn::vcap::Sink> traffic)
    : m_factory(std::move(factory)), m_protocol(ConnectionProtocol::fromCode(0)), m_traffic(std::move(traffic)) {}

Gateway::~Gateway() {
    close();
}

// The one place that turns a missing protocol into an exception, so callers can use the reference
// without a test.
const IProtocol& Gateway::proto() const {
    if (!m_protocol.protocol) throw InvalidProtocolException();
    return *m_protocol.protocol;
}

EcuError Gateway::open() {
    if (m_port) return m_port->reopen();
    return createPort();
}

EcuError Gateway::createPort() {
    return adopt(m_factory->createPort());
}

// Takes ownership of the given port in either case; if one already exists, that one is reopened
// and the new one is destroyed on return.
EcuError Gateway::openWith(std::unique_ptr<Port> made) {
    if (m_port) return m_port->reopen();
    return adopt(std::move(made));
}

EcuError Gateway::adopt(std::unique_ptr<Port> made) {
    close();
    // Cleared before anything can fail, so a failed attempt does not leave the previous port's
    // abilities behind.
    m_transportChecksData = m_isEthernet = m_allowsBatching = m_supportsStreaming = false;
    m_streamWindow = 1;
    m_multiplier = m_factory->timeoutMultiplier();
    m_readable.clear();
    m_writable.clear();
    m_port = std::move(made);
    // A missing port throws, while a port that fails to open is reported by its error code.
    if (!m_port) throw vorn::Exception(vorn::tr("Failed to create port"));
    m_port->setMonitor(m_traffic);
    const EcuError err = m_port->open();
    if (err != 0) {
        // Without a port the next open() makes a new one instead of reopening this one.
        m_port.reset();
        return err;
    }
    m_transportChecksData = m_port->transportChecksData();
    m_isEthernet = m_factory->portType() == port_type::kEthernet;
    m_allowsBatching = m_port->allowsBatching();
    m_supportsStreaming = m_port->supportsStreaming();
    m_streamWindow = m_port->streamWindow();
    m_baseTimeout = 300;
    m_minimumTimeout = 10;
    const int rate = m_port->baudRate();
    // Also keeps the divisor below from being zero: a rate of 11 gives 1.
    if (rate > 10) {
        // The time for 32 and for 8 characters of 11 bits, plus 25 ms.
        const uint32_t perMs = uint32_t(rate) / 11;
        // perMs holds characters per second, and 32000 is 32 characters times 1000 ms. At 9600
        // baud it is 872, so the base is 36 + 25 = 61 ms and the minimum 9 + 25 = 34 ms. Both must
        // be set before setTimeout uses them.
        m_baseTimeout = 32000 / perMs + 25;
        m_minimumTimeout = 8000 / perMs + 25;
        setTimeout(m_baseTimeout);
    } else {
        setTimeout(500);
    }
    for (int type = 1; type <= 14; ++type) {
        if (m_port->hasFileReader(type)) m_readable.insert(type);
        if (m_port->hasFileWriter(type)) m_writable.insert(type);
    }
    m_batchingAllowed = !m_isEthernet;
    std::lock_guard<std::mutex> lock(m_protocolLock);
    // Must agree with m_batchingAllowed; setProtocol sets the pair in the same way.
    m_protocol.shortReads = m_batchingAllowed;
    return 0;
}

void Gateway::close() {
    if (!m_port) return;
    m_port->close();
    m_port.reset();
}

int Gateway::portGone() {
    return (!m_port || !m_port->isPresent()) ? 2 : 0;
}

vorn::String Gateway::portName() const {
    return m_factory->portName();
}

// Zero asks for the base time-out. The multiplier comes before the minimum, so the result never
// falls below it: with a base of 61 and a minimum of 34, 0 at multiplier 2 gives 122, and 10 at
// multiplier 1 gives 34.
void Gateway::setTimeout(uint32_t ms) {
    uint32_t t = ms ? ms : m_baseTimeout;
    if (m_multiplier > 0.1) t = uint32_t(double(t) * m_multiplier);
    t = std::max(t, m_minimumTimeout);
    if (m_port && m_port->timeout() != t) m_port->setTimeout(t);
}

unsigned Gateway::transferRate() const {
    return m_port ? unsigned(m_port->baudRate()) : 0;
}

// Blocks the caller for a full second when the rate really changes, then drains what came in
// meanwhile; an equal rate returns at once.
void Gateway::setTransferRate(unsigned rate) {
    if (!m_port || unsigned(m_port->baudRate()) == rate) return;
    m_port->setBaudRate(int(rate));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    m_port->drain(0, true, m_always);
}

void Gateway::setProtocol(const ConnectionProtocol& protocol) {
    std::lock_guard<std::mutex> lock(m_protocolLock);
    m_protocol = protocol;
    // Overrides the short-read setting of the protocol passed in, since it depends on the kind of
    // port.
    m_protocol.shortReads = m_batchingAllowed = !m_isEthernet;
}

bool Gateway::address(vorn::String& host, int& port) const {
    return m_port ? m_port->address(host, port) : false;
}

int Gateway::setAddress(const vorn::String& host, int port) {
    return m_port ? m_port->setAddress(host, port) : 1;
}

void Gateway::record(uint8_t kind, EcuError error) {
    if (!m_traffic || !m_traffic->isActive()) return;
    // The error goes out lowest byte first whatever the host's byte order: 0x01020304 becomes 04
    // 03 02 01.
    const uint8_t bytes[4] = {uint8_t(error), uint8_t(error >> 8), uint8_t(error >> 16), uint8_t(error >> 24)};
    vorn::vcap::RecordHeader header;
    header.type = kind;
    header.format = kErrorRecordTag;
    vorn::vcap::PayloadSpan span{bytes, sizeof bytes};
    m_traffic->write(header, &span, 1);
}

EcuError Gateway::exchange(Operation& op, uint32_t timeoutMs) {
    // The result is stored in the operation as well as returned, so code that sees only the
    // operation can still test it.
    op.error = transact(op, timeoutMs);
    return op.error;
}

EcuError Gateway::transact(Operation& op, uint32_t timeoutMs) {
    setTimeout(timeoutMs);
    const uint16_t type = op.message.type;
    const int category = (type >= 11 && type <= 20) ? kTraceBlockTransfer : kTraceDefault;
    // The port is told only when the category changes; without a port the old category is kept, so
    // the change is not lost.
    if (category != m_traceCategory && m_port) {
        m_traceCategory = category;
        m_port->setTraceCategory(category);
    }
    switch (type) {
    // Only reads, with nothing encoded or sent, so any reply check runs against what the previous
    // exchange left in m_transmit.
    case 18:
        m_receive.clear();
        return readReply(op);
    case 19:
    case 20: {
        proto().encode(m_protocol, m_transmit, op.message);
        m_port->expectReply(proto().replyLength(m_protocol, op.message));
        if (const EcuError e = write(m_transmit)) return e;
        // The block finish is answered by silence; a peer that keeps
        // talking gets a partial-read result.
        m_port->purge();
        // Set directly on the port, past the multiplier and the minimum, to keep the wait for
        // silence short. The next transact sets the time-out again. A read error counts as silence
        // too; only 64 bytes in a row give the partial-read result.
        m_port->setTimeout(10);
        for (int i = 0; i < 64; ++i) {
            uint8_t b = 0;
            uint32_t got = 0;
            if (m_port->read(&b, 1, got, m_canRunChecker) != 0 || got == 0) return 0;
        }
        return ecu_error::kPartialRead;
    }
    case 26:
    case 38:
        return m_port->execute(op, m_canRunChecker);
    case 30:
        return 0;
    default:
        proto().encode(m_protocol, m_transmit, op.message);
        return writeAndRead(op);
    }
}

EcuError Gateway::writeAndRead(Operation& op) {
    // Announced before the write, so the port knows the length before the first reply byte can
    // arrive.
    m_port->expectReply(proto().replyLength(m_protocol, op.message));
    if (const EcuError e = write(m_transmit)) return e;
    return readReply(op);
}

EcuError Gateway::write(const ByteVector& bytes) {
    const EcuError e = m_port->write(bytes);
    if (e == 0) return 0;
    record(kTxErrorRecord, e);
    m_port->drain(10, false, m_canRunChecker);
    // The added flag tells a failed send from a failed receive, which read() marks in the same
    // way.
    return e | ecu_error::kSend;
}

EcuError Gateway::read(ByteVector& bytes, uint32_t count) {
    const EcuError e = m_port->readAppend(bytes, count, m_canRunChecker);
    if (e == 0) return 0;
    m_port->drain(100, false, m_canRunChecker);
    return e | ecu_error::kReceive;
}

EcuError Gateway::readReply(Operation& op) {
    const IProtocol& p = proto();
    // A request without a reply succeeds as soon as it is sent, and the operation's reply fields
    // stay untouched.
    if (p.replyLength(m_protocol, op.message) == 0) return 0;
    m_receive.clear();
    EcuError err = 0;
    while (m_canRun.load()) {
        int missing = 0;
        if (!p.replyIncomplete(m_protocol, op.message, m_receive, missing)) break;
        // The protocol may not yet know how much is missing; asking for at least one byte keeps
        // the loop moving.
        err = read(m_receive, uint32_t(std::max(missing, 1)));
        if (err != 0) break;
        if (!m_canRun.load()) break;
    }
    if (err == 0 && !m_canRun.load()) {
        // A stop request does not waste a reply that is already complete; only an incomplete one
        // becomes an error.
        int missing = 0;
        if (p.replyIncomplete(m_protocol, op.message, m_receive, missing)) err = 55;  // Closed connection
    }
    if (err != 0) {
        record(kRxErrorRecord, err);
        op.reply.clear();
        op.rawReply.clear();
        return err;
    }
    // Stored before the check, so a rejected reply loses its decoded data but keeps its raw bytes.
    op.rawReply.assign(m_receive.data(), uint32_t(m_receive.size()));
    if (op.message.type == message_type::kStreamRead && m_port->maxPacketSize() == 8) m_port->drain(0, true, m_always);
    const ReplyCheck check = p.replyCheck(m_protocol, op.message);
    if (check && !check(m_transmit, m_receive)) {
        record(kRxErrorRecord, ecu_error::kReplyRejected);
        op.reply.clear();
        m_port->drain(100, true, m_canRunChecker);
        return ecu_error::kReplyRejected;
    }
    p.applyReply(m_protocol, op, m_receive);
    return 0;
}

// Works only for requests whose reply length is known beforehand, because the replies arrive as
// one run of bytes. Reply lengths 6 and 10 mean reading 16 bytes, split at offset 6.
EcuError Gateway::exchangeMany(Operation* const* ops, int count) {
    const IProtocol& p = proto();
    setTimeout(0);
    m_transmit.clear();
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) {
        p.encode(m_protocol, m_scratch, ops[i]->message);
        m_transmit.insert(m_transmit.end(), m_scratch.begin(), m_scratch.end());
        total += uint32_t(p.replyLength(m_protocol, ops[i]->message));
    }
    m_receive.clear();
    m_port->expectReply(int(total));
    if (const EcuError e = write(m_transmit)) return e;
    EcuError r = read(m_receive, total);
    if (r == 0 && m_receive.size() != total) r = 25;  // Invalid response from ECU
    if (r != 0) {
        // With a wrong total the replies cannot be told apart, so the whole batch gets the error.
        for (int i = 0; i < count; ++i) {
            ops[i]->reply.clear();
            ops[i]->error = r;
        }
        return r;
    }
    EcuError result = 0;
    std::size_t offset = 0;
    for (int i = 0; i < count; ++i) {
        Operation& op = *ops[i];
        const std::size_t n = std::size_t(p.replyLength(m_protocol, op.message));
        const ByteSpan slice(m_receive.data() + offset, n);
        offset += n;
        // Encoded again because the check needs this request alone: m_transmit holds all of them
        // joined, and m_scratch only the last one encoded.
        p.encode(m_protocol, m_scratch, op.message);
        const ReplyCheck check = p.replyCheck(m_protocol, op.message);
        if (check && !check(m_scratch, slice)) {
            op.reply.clear();
            m_port->drain(100, true, m_canRunChecker);
            op.error = ecu_error::kReplyRejected;
            record(kRxErrorRecord, ecu_error::kReplyRejected);
            // One rejected reply makes the whole call report an error, yet the others are still
            // applied; op.error tells which is which.
            result = ecu_error::kReplyRejected;
        } else {
            op.error = 0;
            p.applyReply(m_protocol, op, slice);
        }
    }
    return result;
}

// Keeps the pointer without owning it, so the object must outlive the decoder. A null object is
// allowed: decode then gives 0.
ChannelDecoder::ChannelDecoder(const MetaObject* object) : m_object(object) {
    if (!object) return;
    m_valueType = uint32_t(object->dataType());
    m_ref = object->dataRef();
    if (m_ref.address == 0xFFFFFFFFu) m_valueType = 0;
}

double ChannelDecoder::decode(const EcuRaw& raw) const {
    if (!m_object) return 0;
    const Var v = m_object->fromEcuRaw(raw);
    return v.toDouble();
}

double ChannelDecoder::decode(const SmallBuffer& bytes) const {
    // Bytes beyond what an EcuRaw can hold are left out.
    const int n = int(std::min<uint32_t>(bytes.size(), EcuRaw::kMaxSize));
    return decode(EcuRaw::fromBytes(bytes.data(), n));
}

EcuRaw ChannelDecoder::encode(uint64_t value) const {
    if (!m_object) return EcuRaw(value, int(m_valueType & 0xF));
    return m_object->toEcuRaw(Var::fromPayload(DataType(m_valueType), value));
}

}  // namespace vorncom::comms
