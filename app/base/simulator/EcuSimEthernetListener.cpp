/*
 * Carries the simulation's byte stream over UDP and answers file requests on the same socket.
 * takeRequestBytes drives the Asio context, whose receive handler passes each datagram to
 * onDatagram; raw frames go into m_input, and other requests are answered directly or through
 * fileService. Reply bytes gather in m_send until flush sends them to the latest sender. m_receive
 * holds both the request and the answer built over it, so request fields must be read before the
 * payload is overwritten. start must run before bytes are taken.
 */
#include "app/base/simulator/EcuSimEthernetListener.h"

#include "app/base/simulator/EcuSimulation.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FileStream.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/MessageDelegate.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace vorncom {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

constexpr uint8_t kRequest = 0x80;
constexpr uint8_t kSequenced = 0x01;
constexpr uint8_t kData = 0x02;
constexpr uint8_t kRaw = 0x04;
constexpr uint8_t kRawFrame = 0xFF;
// Each block has one bit in the 32-bit m_window, so this cannot grow without widening that mask.
constexpr uint32_t kWindowBlocks = 32;
constexpr auto kAnnouncementInterval = std::chrono::seconds(2);

// Assembling single bytes works at any alignment and host byte order: 34 12 gives 0x1234.
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint8_t headerXor(const uint8_t* p) {
    uint8_t x = 0;
    for (int i = 0; i < 7; ++i) x ^= p[i];
    return x;
}

// Must follow the last change to the flags, length or sequence, since the XOR covers them all.
void sealHeader(uint8_t* p) {
    p[7] = headerXor(p);
}

bool isLoopback(uint32_t address) {
    return (address >> 24) == 127;
}

// The file service's files by type; -1 for the types served from memory or
// without a file.
int filePathOf(int type) {
    switch (type) {
    case 0: return EcuSimulation::kRawSetup;
    case 1: return EcuSimulation::kRawLog;
    case 2: return EcuSimulation::kCoProFirmware;
    case 4: return EcuSimulation::kCoProBootloader;
    case 5: return EcuSimulation::kEngineHistoryLog;
    case 10: return EcuSimulation::kLoggerSetup;
    case 11: return EcuSimulation::kLoggerRawData;
    case 12: return EcuSimulation::kLoggerInfo;
    case 13: return EcuSimulation::kLogRuns;
    case 14: return EcuSimulation::kBaseLoggerSetup;
    default: return -1;
    }
}

std::unique_ptr<vorn::TStream> memoryStream(const std::string& bytes) {
    auto stream = std::make_unique<vorn::TStdStringStream>();
    // swap needs a string it may alter, so the stream gets a copy and stays independent of later
    // changes to the caller's text.
    std::string copy = bytes;
    stream->swap(copy);
    return stream;
}

}  // namespace

// ---- EcuSimFileTransfer ----

void EcuSimFileTransfer::begin(uint64_t totalSize) {
    m_total = totalSize;
    m_first = 0;
    m_window = 0;
}

// Blocks may arrive in any order within the current window. One repeated there is written again at
// the same offset and returns 0.
uint8_t EcuSimFileTransfer::blockResult(uint32_t block, const uint8_t* data, uint32_t length) {
    // Lower blocks belong to windows already filled; stopping here also keeps block - m_first from
    // wrapping below zero.
    if (block < m_first) return 1;
    const uint64_t offset = uint64_t(block) * kSimFileBlock;
    if (offset >= m_total) return 2;
    const bool last = offset + kSimFileBlock >= m_total;
    if (!last && length != kSimFileBlock) return 2;
    // The last block must carry exactly the remainder: a total of 1300 has two blocks of 512, then
    // block 2 at offset 1024 with 276 bytes.
    if (last && length != m_total - offset) return 2;
    if (block - m_first >= kWindowBlocks) return 1;
    m_window |= 1u << (block - m_first);
    // The window moves only in steps of 32, once all its bits are set. Until block 0 arrives, for
    // example, block 32 is turned away with 1.
    if (m_window == 0xFFFFFFFFu) {
        m_first += kWindowBlocks;
        m_window = 0;
    }
    // Without an output the block is still counted and acknowledged, but its bytes are dropped.
    if (m_output && m_output->seek(int64_t(offset), vorn::TStream::FromStart) && length > 0)
        m_output->write(data, length);
    return 0;
}

bool EcuSimFileTransfer::complete() const {
    // Rounds up: 1300 bytes make 3 blocks, so bits 0 to 2 (mask 7) are needed. Exactly 32 blocks
    // have already moved the window, leaving nothing to check, and a total of 0 is complete at
    // once.
    const uint64_t blocks = (m_total + kSimFileBlock - 1) / kSimFileBlock;
    if (blocks < m_first) return false;
    const uint64_t left = blocks - m_first;
    if (left > kWindowBlocks) return false;
    // Shifting a 32-bit value by 32 is undefined, so a full window gets its mask directly.
    const uint32_t wanted = left == kWindowBlocks ? 0xFFFFFFFFu : (1u << left) - 1u;
    return (m_window & wanted) == wanted;
}

// ---- the listener ----

struct EcuSimEthernetListener::Io {
    // Declared first and so destroyed last, after the socket and timer that refer to it.
    asio::io_context context;
    std::unique_ptr<udp::socket> socket;
    asio::steady_timer timer{context};
    udp::endpoint remote;
    // A pending receive writes here; its handler copies the result to remote, the address replies
    // go to.
    udp::endpoint sender;
};

EcuSimEthernetListener::EcuSimEthernetListener(EcuSimulation& owner) : m_owner(owner), m_io(std::make_unique<Io>()) {
    // The header's room is always kept at the front, so a buffer of just this size means there is
    // nothing to send.
    m_send.resize(kSimDatagramHeader);
}

EcuSimEthernetListener::~EcuSimEthernetListener() {
    boost::system::error_code ec;
    m_io->timer.cancel();
    if (m_io->socket) m_io->socket->close(ec);
}

bool EcuSimEthernetListener::parseAddress(const vorn::String& text, uint32_t& address) {
    const std::string s(text.utf8_str());
    uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        uint32_t part = 0;
        // Reading up to four digits lets the check below refuse "0127" and keeps part from
        // overflowing; "007" passes as 7.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) {
            part = part * 10 + uint32_t(s[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255) return false;
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (i >= s.size() || s[i] != '.') return false;
            ++i;
        }
    }
    if (i != s.size()) return false;
    address = value;
    return true;
}

uint32_t EcuSimEthernetListener::announcementAddress(uint32_t listenAddress) {
    return isLoopback(listenAddress) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
}

EcuSimIdentity EcuSimEthernetListener::makeIdentity(const vorn::String& name, const vorn::String& version,
                                                    bool vlsVersion, const std::vector<uint8_t>& serialBytes,
                                                    uint32_t address) {
    EcuSimIdentity id{};
    // This also makes the first byte non-zero, which start and announce take as the sign that an
    // identity was set.
    std::copy_n("VORNCOM", 7, id.begin());
    auto padded = [&](const vorn::String& text, std::size_t at, std::size_t width) {
        const std::string narrow(text.utf8_str());
        // Longer texts are cut and shorter ones filled with spaces, so the later fields keep their
        // fixed offsets.
        for (std::size_t i = 0; i < width; ++i) id[at + i] = i < narrow.size() ? uint8_t(narrow[i]) : uint8_t(' ');
    };
    padded(name, 7, 8);
    padded(version, 15, 5);
    id[20] = vlsVersion ? 1 : 0;
    std::array<uint8_t, 4> serial{};
    for (std::size_t i = 0; i < 4 && i < serialBytes.size(); ++i) serial[i] = serialBytes[i];
    // Reverses the serial: 01 02 03 04 goes out as 04 03 02 01. Missing bytes count as 0, so a
    // lone 12 becomes 00 00 00 12.
    for (std::size_t i = 0; i < 4; ++i) id[21 + i] = serial[3 - i];
    putLe32(id.data() + 25, address);
    id[29] = 0;
    return id;
}

void EcuSimEthernetListener::setIdentity(const vorn::String& name, const vorn::String& version, bool vlsVersion,
                                         const std::vector<uint8_t>& serialBytes, const std::string& identityText,
                                         const vorn::String& definitionPath) {
    // The simulation thread reads these fields while another thread may set them. The inputs are
    // kept as well as the result because start rebuilds the identity once the listen address is
    // known.
    std::lock_guard lock(m_identityLock);
    m_name = name;
    m_version = version;
    m_vlsVersion = vlsVersion;
    m_serialBytes = serialBytes;
    m_identityText = identityText;
    m_definitionPath = definitionPath;
    m_identity = makeIdentity(name, version, vlsVersion, serialBytes, m_address);
}

EcuSimIdentity EcuSimEthernetListener::identity() const {
    std::lock_guard lock(m_identityLock);
    return m_identity;
}

uint16_t EcuSimEthernetListener::localPort() const {
    boost::system::error_code ec;
    if (!m_io->socket) return 0;
    const udp::endpoint local = m_io->socket->local_endpoint(ec);
    return ec ? 0 : local.port();
}

void EcuSimEthernetListener::start() {
    m_input.clear();
    // After stop the context stays stopped, and polling would run no handlers until it is
    // restarted.
    m_io->context.restart();
    uint32_t address = 0;
    // Only an address the user gave is bound; anything else stays on the
    // loopback address and so never reaches the network.
    m_address = parseAddress(m_listenText, address) ? address : 0x7F000001u;
    {
        std::lock_guard lock(m_identityLock);
        if (m_identity[0] != 0)
            m_identity = makeIdentity(m_name, m_version, m_vlsVersion, m_serialBytes, m_address);
    }
    openSocket();
    armTimer();
}

void EcuSimEthernetListener::stop() {
    // This only wakes the loop: takeRequestBytes restarts the context if its running callback
    // still returns true, so that condition must turn false before this call.
    m_io->context.stop();
}

void EcuSimEthernetListener::openSocket() {
    if (m_io->socket) {
        boost::system::error_code ec;
        m_io->socket->close(ec);
        m_io->socket.reset();
        // The old receive ended with its socket; clearing the flag lets takeRequestBytes start one
        // on the new socket.
        m_receivePending = false;
        // The host's stack lets go of the old port before the new one opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto socket = std::make_unique<udp::socket>(m_io->context);
    socket->open(udp::v4());
    socket->set_option(asio::socket_base::reuse_address(true));
    // Sending to a broadcast address fails without this option.
    socket->set_option(asio::socket_base::broadcast(true));
    // Port 0 lets the system choose a free port. Announcements leave through this same socket, so
    // their source port shows where requests should go.
    socket->bind(udp::endpoint(asio::ip::address_v4(m_address), 0));
    m_io->socket = std::move(socket);
    if (status)
        status(vorn::String("Ethernet ECU Simulator listen address: %0.%1.%2.%3")
                   .arg(uint64_t(m_address >> 24))
                   .arg(uint64_t((m_address >> 16) & 0xFF))
                   .arg(uint64_t((m_address >> 8) & 0xFF))
                   .arg(uint64_t(m_address & 0xFF)));
    if (status) status(vorn::String("Ethernet ECU Simulator is using local port: %0").arg(uint64_t(localPort())));
}

void EcuSimEthernetListener::armTimer() {
    m_io->timer.expires_after(kAnnouncementInterval);
    // The handler arms the next wait itself, and a cancelled timer arrives with an error that ends
    // the chain. Announcements therefore go out only while takeRequestBytes drives the context.
    m_io->timer.async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        announce();
        armTimer();
    });
}

void EcuSimEthernetListener::announce() {
    const EcuSimIdentity id = identity();
    // Nothing is announced before setIdentity has filled the identity. A failed send is ignored,
    // and the next tick tries again.
    if (id[0] == 0 || !m_io->socket) return;
    boost::system::error_code ec;
    m_io->socket->send_to(asio::buffer(id),
                          udp::endpoint(asio::ip::address_v4(announcementAddress(m_address)), m_announcementPort), 0,
                          ec);
}

void EcuSimEthernetListener::startReceive() {
    if (!m_io->socket) return;
    // At most one receive may be outstanding because they share m_receive and sender. The next
    // starts from takeRequestBytes, after onDatagram has finished building answers in that buffer.
    m_receivePending = true;
    m_io->socket->async_receive_from(asio::buffer(m_receive), m_io->sender,
                                     [this](const boost::system::error_code& ec, std::size_t n) {
                                         m_receivePending = false;
                                         if (ec) return;
                                         m_io->remote = m_io->sender;
                                         onDatagram(n);
                                     });
}

// Appends exactly count bytes on success and leaves any surplus queued: asking for 4 of 10 keeps 6
// for the next call. When running turns false, the bytes already appended stay in out.
bool EcuSimEthernetListener::takeRequestBytes(std::vector<uint8_t>& out, uint32_t count,
                                              const std::function<bool()>& running) {
    uint32_t taken = 0;
    while (taken < count) {
        if (!running()) return false;
        if (!m_receivePending && m_input.empty()) {
            // Replies held back must leave before waiting, or the client could be waiting for them
            // while this side waits for its next request.
            flush();
            startReceive();
        }
        m_io->context.poll();
        // poll runs what is ready without blocking; run_one then sleeps until a datagram, the
        // timer or stop. running is asked again because the handlers just run take time.
        if (m_input.empty() && m_receivePending && running()) m_io->context.run_one();
        if (m_io->context.stopped()) {
            if (!running()) return false;
            // A context that was stopped or ran out of work needs a restart before it runs
            // handlers again.
            m_io->context.restart();
        }
        while (taken < count && !m_input.empty()) {
            out.push_back(m_input.front());
            m_input.pop_front();
            ++taken;
        }
    }
    return true;
}

void EcuSimEthernetListener::deliverReplyBytes(const std::vector<uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A datagram holds 576 - 8 = 568 reply bytes, so a 1000-byte reply fills one and leaves
        // 432 in the buffer.
        const std::size_t room = kSimDatagramSize - m_send.size();
        const std::size_t n = std::min(room, bytes.size() - at);
        m_send.insert(m_send.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
        at += n;
        if (m_send.size() == kSimDatagramSize) flush();
    }
    // With more request bytes queued, the rest waits to share a datagram with the next reply;
    // takeRequestBytes sends it at the latest before starting a receive.
    if (m_input.empty()) flush();
}

void EcuSimEthernetListener::discardPending() {
    m_input.clear();
}

void EcuSimEthernetListener::sendTo(const uint8_t* bytes, std::size_t n) {
    if (!m_io->socket) return;
    boost::system::error_code ec;
    m_io->socket->send_to(asio::buffer(bytes, n), m_io->remote, 0, ec);
}

void EcuSimEthernetListener::flush() {
    if (m_send.size() <= kSimDatagramHeader) return;
    m_send[0] = kRawFrame;
    putLe16(m_send.data() + 1, uint16_t(m_send.size() - kSimDatagramHeader));
    // Reply frames carry the number of the last request accepted, not a count of their own.
    putLe32(m_send.data() + 3, m_lastSequence);
    sealHeader(m_send.data());
    sendTo(m_send.data(), m_send.size());
    m_send.resize(kSimDatagramHeader);
}

void EcuSimEthernetListener::answer(uint8_t flags) {
    m_receive[0] = flags;
    if (!(flags & kRequest)) putLe16(m_receive.data() + 1, 0);
    // Callers set the length in the header first; an info answer of 14 bytes goes out as 22. The
    // cap keeps the send inside the buffer.
    const std::size_t length = std::min<std::size_t>(le16(m_receive.data() + 1), kSimDatagramSize - kSimDatagramHeader);
    // The XOR covers the length the answer carries.
    sealHeader(m_receive.data());
    sendTo(m_receive.data(), kSimDatagramHeader + length);
}

void EcuSimEthernetListener::sendSeparate(const std::vector<uint8_t>& payload) {
    // Copying the request's header repeats its flags and sequence number and leaves m_receive
    // intact, so several answers can be sent for one request.
    std::vector<uint8_t> datagram(m_receive.begin(), m_receive.begin() + kSimDatagramHeader);
    putLe16(datagram.data() + 1, uint16_t(payload.size()));
    sealHeader(datagram.data());
    datagram.insert(datagram.end(), payload.begin(), payload.end());
    sendTo(datagram.data(), datagram.size());
}

void EcuSimEthernetListener::onDatagram(std::size_t n) {
    if (n < kSimDatagramHeader) return;
    // Answers are built in place and may be longer than the request: bytes
    // it did not carry go out as 0, never as those of an earlier datagram.
    std::fill(m_receive.begin() + std::ptrdiff_t(std::min(n, m_receive.size())), m_receive.end(), uint8_t(0));
    uint8_t* h = m_receive.data();
    if (headerXor(h) != h[7] || !(h[0] & kRequest)) return;
    const uint16_t length = le16(h + 1);
    // A length beyond what arrived would answer with stale buffer bytes.
    if (length > n - kSimDatagramHeader) return;
    const uint8_t flags = h[0];
    const uint32_t sequence = le32(h + 3);
    if (flags & kSequenced) {
        // Unsigned subtraction survives the wrap: after 0xFFFFFFFE, number 1 is 3 ahead and
        // accepted. After 10, number 9 gives 0xFFFFFFFF and counts as old. Repeated and old
        // requests get a bare header and are not carried out again.
        const uint32_t ahead = sequence - m_lastSequence;
        if (sequence == m_lastSequence || ahead > 0x00FFFFFFu) {
            answer(uint8_t(flags & ~kRequest));
            return;
        }
    }
    m_lastSequence = sequence;
    const uint8_t* payload = h + kSimDatagramHeader;
    if (!(flags & kData)) {
        // Ten bytes are the header plus the 16-bit connection number read below.
        if (n < 10 || length < 2) {
            answer(uint8_t(flags & ~kRequest));
            return;
        }
        const uint16_t connection = le16(payload);
        if (connection != m_connection) {
            m_connection = connection;
            // A new connection number gets a fresh socket, and the answer leaves from its port, so
            // the client sees the new port as the source. Repeating the current number keeps the
            // socket.
            openSocket();
        }
        answer(flags);
        return;
    }
    if (flags & kRaw) {
        if (flags == kRawFrame) {
            // The payload joins the byte stream without regard to datagram borders; the
            // simulation's reply follows later through deliverReplyBytes.
            m_input.insert(m_input.end(), payload, payload + length);
            if (!(flags & kSequenced)) answer(flags);
            return;
        }
        // Other raw flag combinations carry no bytes to the simulation: 0x87 comes back as 0x07
        // without payload, while the unsequenced 0x86 is echoed whole.
        answer((flags & kSequenced) ? uint8_t(flags & ~kRequest) : flags);
        return;
    }
    uint8_t reply = flags;
    if (fileService(reply, length)) answer(reply);
}

vorn::TStream* EcuSimEthernetListener::readStream(int type) {
    // Streams stay open between requests, so reading block by block does not reopen the file. A
    // failed open is not cached, and the next request tries again.
    const auto cached = m_readStreams.find(type);
    if (cached != m_readStreams.end()) return cached->second.get();
    std::unique_ptr<vorn::TStream> stream;
    if (type == 9) {
        std::lock_guard lock(m_identityLock);
        if (!m_identityText.empty()) stream = memoryStream(m_identityText);
    } else {
        vorn::String path;
        if (type == 3) {
            std::lock_guard lock(m_identityLock);
            path = m_definitionPath;
        } else if (const int which = filePathOf(type); which >= 0) {
            path = m_owner.filePath(EcuSimulation::FilePath(which));
        }
        if (!path.isEmpty()) {
            auto file = std::make_unique<vorn::TFileStream>();
            if (file->tryOpen(path.ToStdWstring(), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share))
                stream = std::move(file);
        }
    }
    if (!stream) return nullptr;
    return (m_readStreams[type] = std::move(stream)).get();
}

void EcuSimEthernetListener::releaseStream(int type) {
    m_readStreams.erase(type);
}

bool EcuSimEthernetListener::uploadAllowed(int type) {
    return type != 5 || m_owner.engineHistoryWriteEnabled();
}

std::unique_ptr<vorn::TStream> EcuSimEthernetListener::openUpload(int type) {
    // Only type 2 is stored; uploads of other types run through the same block bookkeeping without
    // a file.
    if (type != 2) return nullptr;
    auto file = std::make_unique<vorn::TFileStream>();
    const vorn::String path = vorn::appDataPath(vorn::String(L"SimCoProISP.bin"));
    if (!file->tryOpen(path.ToStdWstring(), vorn::StreamOpenMode::Create)) return nullptr;
    return file;
}

bool EcuSimEthernetListener::fileService(uint8_t& flags, uint16_t length) {
    uint8_t* payload = m_receive.data() + kSimDatagramHeader;
    const uint8_t command = length > 0 ? payload[0] : 0xFF;
    const int type = length > 1 ? payload[1] : -1;
    // Command, type and v are taken out before a case overwrites the payload. v is a block number,
    // or the lower half of the size when an upload begins; requests too short to hold it leave 0.
    const uint32_t v = length >= 6 ? le32(payload + 2) : 0;
    auto fail = [&] {
        // Returning true still sends an answer, but without the request bit it is a header with
        // length 0.
        flags = uint8_t(flags & ~kRequest);
        return true;
    };
    switch (command) {
    case 0: {  // info
        if (length < 2) return fail();
        vorn::TStream* stream = readStream(type);
        // A type without a stream reports size 0 instead of failing.
        const uint64_t size = stream ? stream->size() : 0;
        putLe32(payload, uint32_t(size));
        putLe32(payload + 4, uint32_t(size >> 32));
        putLe32(payload + 8, uint32_t(std::min<uint64_t>(size, kSimFileBlock)));
        putLe16(m_receive.data() + 1, 14);
        if (int64_t(size) < 0) return fail();
        return true;
    }
    case 1: {  // read block
        if (length < 6) return fail();
        vorn::TStream* stream = readStream(type);
        if (!stream) return fail();
        const uint64_t position = uint64_t(v) * kSimFileBlock;
        const uint64_t size = stream->size();
        if (position >= size || !stream->seek(int64_t(position), vorn::TStream::FromStart)) return fail();
        // The last block is shorter: for a 1300-byte file, block 2 starts at 1024 and has 276
        // bytes.
        const uint32_t n = uint32_t(std::min<uint64_t>(kSimFileBlock, size - position));
        stream->read(payload, n);
        putLe16(m_receive.data() + 1, uint16_t(n));
        // Dropping this type's stream after its last block makes the next read open the file anew.
        if (position + n >= size && type == 1) releaseStream(type);
        return true;
    }
    case 2:
        if (length < 2) return fail();
        payload[0] = 0;
        putLe16(m_receive.data() + 1, 9);
        return true;
    case 3: {  // begin upload
        if (length < 10) return fail();
        EcuSimFileTransfer& transfer = m_transfers[type];
        // The previous output is closed first, so blocks of the new upload cannot land in the old
        // file.
        transfer.closeOutput();
        transfer.begin(uint64_t(v) | uint64_t(le32(payload + 6)) << 32);
        std::vector<uint8_t> answerPayload(4);
        putLe32(answerPayload.data(), kSimFileBlock);
        // The block size goes out in its own datagram; returning true then makes onDatagram echo
        // the request as a second one. The other upload commands answer the same way.
        sendSeparate(answerPayload);
        return true;
    }
    case 4: {  // upload block
        if (length < 6) return fail();
        uint8_t result = 2;
        if (uploadAllowed(type)) {
            EcuSimFileTransfer& transfer = m_transfers[type];
            // The file is created with the first block, not at the beginning of the upload. The
            // data follows six bytes of command, type and block number.
            if (type == 2 && !transfer.hasOutput()) transfer.setOutput(openUpload(type));
            result = transfer.blockResult(v, payload + 6, uint32_t(length - 6));
        }
        std::vector<uint8_t> answerPayload(5);
        putLe32(answerPayload.data(), v);
        answerPayload[4] = result;
        sendSeparate(answerPayload);
        return true;
    }
    case 5: {  // end upload
        if (length < 3) return fail();
        EcuSimFileTransfer& transfer = m_transfers[type];
        // Closing comes before the notification, so coProImageReceived does not find the file
        // still held open here.
        transfer.closeOutput();
        uint8_t result = 0;
        // A third byte of 1 ends the upload with result 0, without checking completeness or
        // notifying the owner.
        if (payload[2] != 1) {
            result = transfer.complete() ? 0 : 1;
            if (result == 0 && type == 2) {
                // The delegate runs later on another thread, when the simulation may be gone; the
                // guarded pointer then returns null.
                vorn::GuardedPtr<vorn::Thread> owner(&m_owner);
                vorn::postDelegate([owner] {
                    if (auto* t = owner.get()) static_cast<EcuSimulation*>(t)->coProImageReceived();
                });
            }
        }
        sendSeparate(std::vector<uint8_t>{result});
        return true;
    }
    case 6:
        sendSeparate(std::vector<uint8_t>{1});
        return true;
    case 7: {  // read blocks
        if (length < 8) return fail();
        const uint16_t count = le16(payload + 6);
        if (count == 0) return fail();
        vorn::TStream* stream = readStream(type);
        if (!stream) return fail();
        uint64_t position = uint64_t(v) * kSimFileBlock;
        const uint64_t size = stream->size();
        if (position >= size || !stream->seek(int64_t(position), vorn::TStream::FromStart)) return fail();
        std::vector<uint8_t> block;
        // Stops at the end of the file even if more was asked: 5 blocks from block 1 of a
        // 1300-byte file send blocks 1 and 2. Each datagram begins with its block number, so the
        // client can place it whatever the arrival order.
        for (uint32_t i = 0; i < count && position < size; ++i) {
            const uint32_t n = uint32_t(std::min<uint64_t>(kSimFileBlock, size - position));
            block.assign(4 + n, 0);
            putLe32(block.data(), v + i);
            stream->read(block.data() + 4, n);
            sendSeparate(block);
            position += n;
        }
        if (position >= size && type == 1) releaseStream(type);
        // The blocks are the answer, so onDatagram must not send another.
        return false;
    }
    default: return fail();
    }
}

}  // namespace vorncom
