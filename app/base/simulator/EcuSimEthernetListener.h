#pragma once
// The Ethernet side of the simulated ECU: a UDP socket that announces the
// ECU every 2 seconds so that the workbench's discovery finds it, carries
// request and reply bytes in datagrams, and offers a small file service
// (reads of the logs, the definition and other files; uploads). Everything
// here runs on the simulation thread inside takeRequestBytes, which drives
// the event loop; only setIdentity and stop are called from elsewhere.
//
// Datagram: flags (bit 7 request, bit 0 sequenced, bit 1 data, bit 2 raw;
// 0xFF a raw ECU frame), payload length (16 bits), sequence number (32
// bits), XOR of the first seven bytes, payload; all little-endian.

#include "framework/core/Stream.h"
#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vorncom {

class EcuSimulation;

inline constexpr uint16_t kSimAnnouncementPort = 37372;
inline constexpr std::size_t kSimDatagramSize = 576;
inline constexpr std::size_t kSimDatagramHeader = 8;
inline constexpr uint32_t kSimFileBlock = 512;

// "VORNCOM", name (8), version (5), key flag, serial (4, little-endian),
// IPv4 address (4, little-endian), 0.
using EcuSimIdentity = std::array<uint8_t, 30>;

// One upload of a file type: the total size and a window of 32 blocks.
class EcuSimFileTransfer {
public:
    void begin(uint64_t totalSize);
    // 0 taken, 1 already received or outside the window, 2 out of range.
    uint8_t blockResult(uint32_t block, const uint8_t* data, uint32_t length);
    bool complete() const;
    void setOutput(std::unique_ptr<vorn::TStream> stream) { m_output = std::move(stream); }
    bool hasOutput() const { return m_output != nullptr; }
    void closeOutput() { m_output.reset(); }

private:
    uint64_t m_total = 0;
    uint32_t m_first = 0;
    uint32_t m_window = 0;
    std::unique_ptr<vorn::TStream> m_output;
};

class EcuSimEthernetListener {
public:
    explicit EcuSimEthernetListener(EcuSimulation& owner);
    ~EcuSimEthernetListener();
    EcuSimEthernetListener(const EcuSimEthernetListener&) = delete;
    EcuSimEthernetListener& operator=(const EcuSimEthernetListener&) = delete;

    // A complete co-processor upload raises the owner's
    // coProImageReceived on the GUI thread.
    // Status texts for the main frame's message line (simulation thread).
    std::function<void(const vorn::String&)> status;

    // Four dot-separated decimal parts, each 0 to 255; anything else binds
    // the loopback address.
    void setListenAddressText(const vorn::String& text) { m_listenText = text; }
    // The port announcements go to (37372; tests pick another).
    void setAnnouncementPort(uint16_t port) { m_announcementPort = port; }
    // Name, version, key flag and serial bytes of the identity, and the
    // texts the file service serves for the definition.
    void setIdentity(const vorn::String& name, const vorn::String& version, bool vlsVersion,
                     const std::vector<uint8_t>& serialBytes, const std::string& identityText,
                     const vorn::String& definitionPath);

    // Empties the input queue, parses the listen address, opens the socket
    // and arms the announcement timer. Socket errors throw.
    void start();
    // Ends the event loop's waiting (any thread).
    void stop();

    // The port-adapter operations of the simulation.
    bool takeRequestBytes(std::vector<uint8_t>& out, uint32_t count, const std::function<bool()>& running);
    void deliverReplyBytes(const std::vector<uint8_t>& bytes);
    void discardPending();

    uint32_t listenAddress() const { return m_address; }
    uint16_t localPort() const;
    EcuSimIdentity identity() const;
    static EcuSimIdentity makeIdentity(const vorn::String& name, const vorn::String& version, bool vlsVersion,
                                       const std::vector<uint8_t>& serialBytes, uint32_t address);
    // The address a text names, when it has four parts of 0 to 255.
    static bool parseAddress(const vorn::String& text, uint32_t& address);
    // 255.255.255.255, or the loopback net's broadcast for a loopback
    // listen address: a broadcast must not leave the machine when the
    // simulator listens only on it.
    static uint32_t announcementAddress(uint32_t listenAddress);

private:
    struct Io;

    void openSocket();
    void armTimer();
    void announce();
    void startReceive();
    void flush();
    void onDatagram(std::size_t n);
    // Sends the header and payload of the receive buffer back, with the
    // flags given (bit 7 clear: no payload).
    void answer(uint8_t flags);
    void sendTo(const uint8_t* bytes, std::size_t n);
    // The file service; whether the request is to be answered (flags may
    // lose bit 7 for a failure).
    bool fileService(uint8_t& flags, uint16_t length);
    vorn::TStream* readStream(int type);
    void releaseStream(int type);
    std::unique_ptr<vorn::TStream> openUpload(int type);
    bool uploadAllowed(int type);
    void sendSeparate(const std::vector<uint8_t>& payload);

    EcuSimulation& m_owner;
    std::unique_ptr<Io> m_io;
    std::array<uint8_t, kSimDatagramSize> m_receive{};
    bool m_receivePending = false;
    std::vector<uint8_t> m_send;
    std::deque<uint8_t> m_input;
    uint32_t m_lastSequence = 0;
    uint16_t m_connection = 37373;
    uint16_t m_announcementPort = kSimAnnouncementPort;
    uint32_t m_address = 0x7F000001;
    vorn::String m_listenText;
    mutable std::mutex m_identityLock;
    EcuSimIdentity m_identity{};
    std::string m_identityText;
    vorn::String m_definitionPath;
    vorn::String m_name, m_version;
    bool m_vlsVersion = false;
    std::vector<uint8_t> m_serialBytes;
    std::map<int, std::unique_ptr<vorn::TStream>> m_readStreams;
    std::map<int, EcuSimFileTransfer> m_transfers;
};

}  // namespace vorncom
