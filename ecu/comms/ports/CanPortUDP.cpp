#include "ecu/comms/ports/CanPortUDP.h"

#include "framework/core/Logger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorn {

namespace {

constexpr std::size_t kUdpReceiveLimit = 512;
constexpr uint8_t kRecordClassic = 2;
constexpr uint8_t kRecordFd = 3;

uint32_t readLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void putLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

String textOf(const std::string& s) { return String(s.c_str()); }

std::string socketFailure(int err) {
    return "error " + std::to_string(err) + ": " + platform::socketErrorText(err);
}

}  // namespace

bool parseCanUdpDatagram(const uint8_t* data, std::size_t length, std::deque<CanMsg>& out) {
    if (length <= 3 || length < 6 || std::memcmp(data, "vCAN", 4) != 0 || data[4] != 0) return false;
    const unsigned count = data[5];
    std::size_t pos = 6;
    for (unsigned r = 0; r < count; ++r) {
        if (length - pos < 3) return false;
        const uint8_t type = data[pos];
        const std::size_t payload = data[pos + 1] | (data[pos + 2] << 8);
        pos += 3;
        if (length - pos < payload) return false;
        const uint8_t* p = data + pos;
        pos += payload;
        if (type != kRecordClassic && type != kRecordFd) continue;
        const std::size_t header = type == kRecordFd ? 5 : 4;
        if (payload < header) return false;
        const std::size_t dataLength = payload - header;
        if (dataLength > (type == kRecordFd ? 64u : 8u)) return false;
        CanMsg msg;
        const uint32_t word = readLe32(p);
        msg.id = word & 0x1FFFFFFFu;
        msg.type = (word & 0x40000000u) ? CanMsgRtr : (word & 0x80000000u) ? CanMsgExtended : CanMsgStandard;
        if (type == kRecordFd) msg.flags = p[4] & (CanMsg::FlagFd | CanMsg::FlagBitRateSwitch);
        msg.len = static_cast<uint8_t>(dataLength);
        std::memcpy(msg.data, p + header, dataLength);
        out.push_back(msg);
    }
    return true;
}

bool buildCanUdpDatagram(const CanMsg& msg, std::vector<uint8_t>& out) {
    const bool fd = (msg.flags & CanMsg::FlagFd) != 0;
    if (msg.len > (fd ? 64 : 8)) return false;
    // Assigned, not inserted at the end of the emptied vector: GCC 12 at -O3
    // takes that insert's move of the (empty) tail for a write out of bounds.
    out.assign({'v', 'C', 'A', 'N', 0, 1});
    out.push_back(fd ? kRecordFd : kRecordClassic);
    putLe16(out, static_cast<uint16_t>(msg.len + (fd ? 5 : 4)));
    uint32_t word = msg.id & 0x1FFFFFFFu;
    if (msg.type == CanMsgExtended) word |= 0x80000000u;
    if (msg.type == CanMsgRtr) word |= 0x40000000u;
    putLe32(out, word);
    if (fd) out.push_back(msg.flags & (CanMsg::FlagFd | CanMsg::FlagBitRateSwitch));
    out.insert(out.end(), msg.data, msg.data + msg.len);
    return true;
}

CanPortUDP::CanPortUDP(std::string remoteHost, uint16_t remotePort, uint16_t localPort)
    : m_remoteHost(std::move(remoteHost)), m_remotePort(remotePort), m_localPort(localPort) {}

CanPortUDP::~CanPortUDP() { close(); }

uint32_t CanPortUDP::open(const CanBitRates&) {
    if (!m_remoteHost.empty()) {
        traceText(String("Resolving remote host: ") + textOf(m_remoteHost));
        int gaiError = 0;
        uint32_t address = platform::resolveIpv4(m_remoteHost, &gaiError);
        if (gaiError != 0) logging::error(String("getaddrinfo failed with error: ") + textOf(std::to_string(gaiError)));
        if (address == 0 && m_remoteHost == "localhost") address = 0x7F000001u;
        if (address == 0) return can_status::kIllegalNetwork;
        m_remoteAddress = address;
        traceText(textOf("Resolved remote host: " + std::to_string(address >> 24) + "." +
                         std::to_string((address >> 16) & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
                         std::to_string(address & 0xFF)));
    }
    auto socket = std::make_unique<platform::UdpSocket>();
    if (const int err = socket->open(); err != 0) {
        traceText(textOf("Open socket failed - " + socketFailure(err)), true);
        return can_status::kNoResources;
    }
    traceText(textOf("Binding to local port " + std::to_string(m_localPort) + ", remote port is " +
                     std::to_string(m_remotePort) + "."));
    // A peer on this machine is reached over loopback: then nothing else
    // needs to reach the port.
    const uint32_t bindAddress = peerKnown() && platform::isLoopbackIpv4(m_remoteAddress) ? 0x7F000001u : 0;
    if (const int err = socket->bind(bindAddress, m_localPort); err != 0) {
        traceText(textOf("Bind failed - " + socketFailure(err)), true);
        return can_status::kNetworkInUse;
    }
    m_socket = std::move(socket);
    m_senderAddress = 0;
    m_senderPort = 0;
    return 0;
}

void CanPortUDP::close() { m_socket.reset(); }

uint16_t CanPortUDP::localPort() const { return m_socket ? m_socket->localPort() : 0; }

bool CanPortUDP::receive(uint32_t timeoutMs) {
    if (!m_ring.empty()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int wait = static_cast<int>(std::clamp<int64_t>(left.count(), 0, 0x7FFFFFFF));
        bool readable = false;
        if (m_socket->waitReadable(wait, readable) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        }
        if (!readable) return true;
        uint8_t buffer[kUdpReceiveLimit];
        std::size_t received = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        const int err = m_socket->receiveFrom(buffer, sizeof buffer, received, address, port);
        if (err == EAGAIN || err == EWOULDBLOCK) return true;
        if (err != 0) {
            traceText(textOf("Receive failed - " + socketFailure(err)), true);
            return false;
        }
        // Datagrams from anybody but the peer are not ours to take: wait on.
        if (peerKnown() && (address != m_remoteAddress || port != m_remotePort)) continue;
        m_senderAddress = address;
        m_senderPort = port;
        if (received > kUdpReceiveLimit) return false;
        return parseCanUdpDatagram(buffer, received, m_ring);
    }
}

uint32_t CanPortUDP::flush() {
    if (!m_socket) return can_status::kNotOpen;
    m_ring.clear();
    uint8_t scratch[1024];
    for (;;) {
        bool readable = false;
        if (m_socket->waitReadable(0, readable) != 0 || !readable) break;
        std::size_t received = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        if (m_socket->receiveFrom(scratch, sizeof scratch, received, address, port) != 0) break;
    }
    return 0;
}

uint32_t CanPortUDP::status() {
    if (!m_socket) return can_status::kNotOpen;
    if (!m_ring.empty()) return 0;
    if (!receive(0)) return can_status::kUnknown;
    return m_ring.empty() ? can_status::kNoMessage : 0;
}

uint32_t CanPortUDP::read(CanMsg* msg, uint64_t*, uint32_t timeoutMs) {
    if (!m_socket) return can_status::kNotOpen;
    if (m_ring.empty()) {
        if (!receive(timeoutMs)) {
            traceFrameError(true, can_status::kUnknown);
            return can_status::kUnknown;
        }
        if (m_ring.empty()) return can_status::kNoMessage;
    }
    const CanMsg front = m_ring.front();
    m_ring.pop_front();
    if (msg) *msg = front;
    traceFrame(front, true);
    return 0;
}

bool CanPortUDP::destination(uint32_t& address, uint16_t& port) const {
    if (peerKnown()) {
        address = m_remoteAddress;
        port = m_remotePort;
        return true;
    }
    address = m_senderAddress;
    port = m_senderPort;
    return address != 0 && port != 0;
}

uint32_t CanPortUDP::write(const CanMsg& msg) {
    if (!m_socket) return can_status::kNotOpen;
    if (!buildCanUdpDatagram(msg, m_sendBuffer)) {
        traceFrame(msg, false, can_status::kInvalidParameter);
        return can_status::kInvalidParameter;
    }
    uint32_t address = 0;
    uint16_t port = 0;
    if (!destination(address, port)) {
        traceText(String("No destination: no remote host is set and no datagram has arrived yet."), true);
        traceFrame(msg, false, can_status::kUnknown);
        return can_status::kUnknown;
    }
    if (const int err = m_socket->sendTo(m_sendBuffer.data(), m_sendBuffer.size(), address, port); err != 0) {
        traceFrame(msg, false, can_status::kUnknown);
        return can_status::kUnknown;
    }
    traceFrame(msg, false);
    return 0;
}

uint32_t CanPortUDP::resync() {
    flush();
    return 0;
}

uint32_t CanPortUDP::sendRaw(const uint8_t* data, std::size_t length) {
    uint32_t address = 0;
    uint16_t port = 0;
    if (!m_socket || !destination(address, port)) return can_status::kUnknown;
    return m_socket->sendTo(data, length, address, port) == 0 ? 0 : can_status::kUnknown;
}

long CanPortUDP::receiveRaw(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs) {
    bool readable = false;
    if (!m_socket || m_socket->waitReadable(static_cast<int>(timeoutMs), readable) != 0 || !readable) return -1;
    std::size_t received = 0;
    uint32_t address = 0;
    uint16_t port = 0;
    if (m_socket->receiveFrom(buffer, capacity, received, address, port) != 0) return -1;
    if (peerKnown() && (address != m_remoteAddress || port != m_remotePort)) return -1;
    m_senderAddress = address;
    m_senderPort = port;
    return static_cast<long>(received);
}

}  // namespace vorn
