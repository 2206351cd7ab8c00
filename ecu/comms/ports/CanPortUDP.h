#pragma once
// CAN frames carried in UDP datagrams to a peer process, on this machine or
// the network. The datagram ("vCAN", version 0, a count, then typed records
// with little-endian lengths) is the wire contract with the peer.
//
// Once the peer's address and port are known, only the peer's datagrams are
// taken, and a loopback peer makes the port bind to loopback only: a CAN
// link must not take frames from any host that can reach the port. A write
// with no known destination is refused rather than sent to the zero address.

#include "ecu/comms/ports/CanPort.h"
#include "framework/platform/UdpSocket.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

inline constexpr uint16_t kCanUdpDefaultPort = 26384;

// Parses one datagram, appending its frames to out. False when it is no
// datagram of ours or a record is malformed; frames taken before the fault
// stay in out. Never reads beyond length.
bool parseCanUdpDatagram(const uint8_t* data, std::size_t length, std::deque<CanMsg>& out);
// The datagram that carries msg: record type 2 for classic frames, type 3
// with the flags byte for CAN FD frames. False (nothing built) for a length
// the frame kind cannot carry.
bool buildCanUdpDatagram(const CanMsg& msg, std::vector<uint8_t>& out);

class CanPortUDP : public CanPort {
public:
    CanPortUDP(std::string remoteHost, uint16_t remotePort, uint16_t localPort);
    ~CanPortUDP() override;

    bool isOpen() const override { return m_socket != nullptr; }
    CanBitRates supportedBitRates(const CanBitRates& wanted) const override { return wanted; }
    uint32_t open(const CanBitRates& rates) override;
    void close() override;
    uint32_t flush() override;
    uint32_t status() override;
    uint32_t read(CanMsg* msg, uint64_t* timeNs, uint32_t timeoutMs) override;
    uint32_t write(const CanMsg& msg) override;
    uint32_t resync() override;

    // The bound port, 0 while closed.
    uint16_t localPort() const;

    // Sends raw bytes to the write destination (benchmark peer of write).
    uint32_t sendRaw(const uint8_t* data, std::size_t length);
    // Receives one datagram of any content, up to timeoutMs; its length or
    // -1 (benchmark peer of read).
    long receiveRaw(uint8_t* buffer, std::size_t capacity, uint32_t timeoutMs);

private:
    // Fills the ring from the socket; false on a socket or datagram error.
    bool receive(uint32_t timeoutMs);
    bool destination(uint32_t& address, uint16_t& port) const;
    bool peerKnown() const { return m_remoteAddress != 0 && m_remotePort != 0; }

    std::string m_remoteHost;
    uint16_t m_remotePort;
    uint16_t m_localPort;
    uint32_t m_remoteAddress = 0;
    std::unique_ptr<platform::UdpSocket> m_socket;
    uint32_t m_senderAddress = 0;
    uint16_t m_senderPort = 0;
    std::deque<CanMsg> m_ring;
    std::vector<uint8_t> m_sendBuffer;
};

}  // namespace vorn
