// The Ethernet kind of the simulated ECU, driven from a UDP client on the
// loopback address as a host reaches it, and heard by the comms engine's
// discovery.

#include "app/base/simulator/EcuSimEthernetListener.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/comms/ports/EthernetDiscovery.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/AppFolders.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
namespace asio = boost::asio;
using asio::ip::udp;
using namespace std::chrono_literals;
using vorn::testing_support::hex;
using vorn::testing_support::runLoopUntil;
using Bytes = std::vector<uint8_t>;

// The header is eight bytes: flags, the payload length in two bytes and the sequence number in
// four, both low byte first, then the XOR of those seven. The payload is not part of the XOR. For
// kProbe that gives 80 02 00 00 00 00 00 82 FD 91, since 0x80 ^ 0x02 is 0x82. The length field
// holds 16 bits, so a payload must stay below 65536 bytes.
Bytes datagram(uint8_t flags, uint32_t sequence, const Bytes& payload) {
    Bytes d{flags, uint8_t(payload.size()), uint8_t(payload.size() >> 8)};
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(sequence >> (8 * i)));
    uint8_t x = 0;
    for (uint8_t b : d) x ^= b;
    d.push_back(x);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// Low byte first, as numbers stand in the file service's payloads: 1000 is 0x3E8 and becomes E8 03
// 00 00.
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Joins payload parts into one. The left side is taken by value, so the append works on a copy and
// named operands such as info stay as they were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A host on the loopback address.
class Host {
public:
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    Host() : m_socket(m_io, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

    void aim(uint16_t port) { m_target = udp::endpoint(asio::ip::address_v4::loopback(), port); }
    // Needs aim() first; until then the target is a default endpoint that names no listener.
    void send(const Bytes& bytes) { m_socket.send_to(asio::buffer(bytes), m_target); }
    // The next datagram, waiting at most the limit for it.
    std::optional<Bytes> receive(std::chrono::milliseconds limit = 5s) {
        // The poll gives the blocking receive a time limit. A timeout (0) and an error (-1) both
        // end as no datagram.
        pollfd p{m_socket.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, int(limit.count())) != 1) return std::nullopt;
        Bytes buffer(2048);
        // Notes the sender too, which is how a test learns that an answer came from another port.
        // The buffer is well above the largest answer expected here, a block of 512 bytes with its
        // 4-byte number and the 8-byte header.
        const std::size_t n = m_socket.receive_from(asio::buffer(buffer), m_sender);
        buffer.resize(n);
        return buffer;
    }
    // Takes whatever datagram is next in the queue as the reply, without matching it to the
    // request. A test must therefore fetch every answer it causes, or the next ask() returns the
    // left-over one. The word for no reply can't equal any hex text, so a silent listener shows up
    // as a readable mismatch.
    std::string ask(const Bytes& bytes) {
        send(bytes);
        const auto reply = receive();
        return reply ? hex(*reply) : "nothing";
    }
    uint16_t senderPort() const { return m_sender.port(); }

private:
    asio::io_context m_io;
    udp::socket m_socket;
    udp::endpoint m_target, m_sender;
};

// A connection datagram with the listener's own number: always answered,
// the answer that shows nothing else came before it.
const Bytes kProbe = datagram(0x80, 0, {0xFD, 0x91});

// Runs one simulation of the Ethernet kind against a UDP host. The simulation reports through
// statusText, which fills texts; the port to talk to is read back out of those lines. SetUp only
// configures, so a test can still change settings before it calls start().
class EthernetSimulatorTest : public ::testing::Test {
protected:
    // The home and XDG folders point into the temporary folder before the simulation is made, so
    // whatever follows these variables stays out of the user's own folders.
    void SetUp() override {
        environment.set("HOME", folder.str());
        environment.set("XDG_CONFIG_HOME", folder.str() + "/config");
        environment.set("XDG_DATA_HOME", folder.str() + "/data");
        definition = fx::makeDefinition();
        definition->setVersion(vorn::String("01.00"));
        sim = std::make_unique<EcuSimulation>(1);
        sim->setDefinition("Ethernet", definition.get(), fx::protocol());
        fx::fillCalibration(sim->image());
        sim->setHeader(fx::makeHeader(2));
        sim->setListenAddress(vorn::String("127.0.0.1"));
        // Announcements go to a socket of the test, never the real port.
        sim->setAnnouncementPort(sink.local_endpoint().port());
        sim->statusText.connect([this](const vorn::String& text) { texts.emplace_back(text.utf8_str()); });
    }
    // Members are destroyed in reverse order of declaration, so texts would go before sim.
    // Resetting sim here keeps the list alive for any status text the simulation still sends while
    // it shuts down.
    void TearDown() override { sim.reset(); }

    // Starts the simulation and waits for the port it reports.
    void start() {
        // Drops earlier port reports, since localPort() would otherwise accept an old one and end
        // the wait at once.
        texts.clear();
        sim->start();
        ASSERT_TRUE(runLoopUntil([&] { return localPort() != 0; }, 10s));
        host.aim(localPort());
    }
    // Searches from the newest line back, because a new connection number makes the simulation
    // report a second port and only the last one counts. 0 means that no port has been reported
    // yet.
    uint16_t localPort() const {
        const std::string prefix = "Ethernet ECU Simulator is using local port: ";
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->rfind(prefix, 0) == 0) return uint16_t(std::stoi(it->substr(prefix.size())));
        return 0;
    }
    // Builds the common file request: command, type, a 32-bit value, then optional bytes.
    // fileRequest(1, 1, 1) carries 01 01 01 00 00 00 and asks for block 1 of type 1.
    std::string fileRequest(uint8_t command, uint8_t type, uint32_t v, const Bytes& more = {}, uint32_t sequence = 0) {
        return host.ask(datagram(0x82, sequence, Bytes{command, type} + le32(v) + more));
    }

    vorn::testing_support::TempFolder folder{"ethsimtest"};
    vorn::testing_support::ScopedEnvironment environment;
    asio::io_context io;
    udp::socket sink{io, udp::endpoint(asio::ip::address_v4::loopback(), 0)};
    // Declared before sim and so released after it; the simulation is handed only the plain
    // pointer.
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<EcuSimulation> sim;
    std::vector<std::string> texts;
    Host host;
};

// Sends one datagram per case to a single running simulation. The order of the cases matters,
// because the sequence numbers of earlier ones decide how later ones are answered.
TEST_F(EthernetSimulatorTest, DatagramsAndTheirAnswers) {
    start();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ethernet ECU Simulator listen address: 127.0.0.1"), texts.end());
    Bytes badXor = datagram(0x80, 0, {0xFD, 0x91});
    badXor[7] ^= 0x01;
    // The payload of three bytes makes a datagram of 11; cut to 10, its length field still says 3
    // while only 2 bytes follow the header.
    Bytes cut = datagram(0x80, 0, {0xFD, 0x91, 0});
    cut.resize(10);
    struct Case {
        const char* what;
        Bytes sent;
        std::optional<Bytes> answer;  // none: ignored, the probe answers next
    };
    // A bare acknowledgement repeats the sequence number, has no payload and carries the request's
    // flags with the top bit cleared: 0xFF becomes 0x7F, 0x87 becomes 0x07. After number 3 is
    // served, 3 again and 2 are only acknowledged, while 9 is served although 4 to 8 never came,
    // so gaps are allowed.
    const Case cases[] = {
        {"request bit clear", datagram(0x02, 5, {1, 2}), std::nullopt},
        {"wrong XOR", badXor, std::nullopt},
        {"shorter than a header", Bytes{0x80, 0, 0, 0, 0}, std::nullopt},
        {"length beyond the datagram", cut, std::nullopt},
        {"connection datagram", kProbe, kProbe},
        {"connection datagram too short", datagram(0x80, 0, {0xFD}), datagram(0x00, 0, {})},
        {"other raw flags, unsequenced", datagram(0x86, 1, {1, 2}), datagram(0x86, 1, {1, 2})},
        {"other raw flags, sequenced", datagram(0x87, 2, {1, 2}), datagram(0x07, 2, {})},
        {"a raw frame: the simulation's reply", datagram(0xFF, 3, {0xC0, 0x30}),
         datagram(0xFF, 3, {0xC0, 0x30, 0x00, 0x56})},
        {"the same sequence number: only acknowledged", datagram(0xFF, 3, {0xC0, 0x30}), datagram(0x7F, 3, {})},
        {"a stale sequence number", datagram(0xFF, 2, {0xC0, 0x30}), datagram(0x7F, 2, {})},
        {"a later one is served", datagram(0xFF, 9, {0xC0, 0x31}), datagram(0xFF, 9, {0xC0, 0x31, 0x00, 0x4F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.send(c.sent);
        if (c.answer) {
            const auto got = host.receive();
            ASSERT_TRUE(got);
            EXPECT_EQ(hex(*got), hex(*c.answer));
        } else {
            EXPECT_EQ(host.ask(kProbe), hex(kProbe));
        }
    }
    // The loop takes one answer per case, so a surplus datagram from the last case would only be
    // seen here.
    EXPECT_EQ(host.ask(kProbe), hex(kProbe)) << "nothing else was sent";
}

// The answer repeats the request, so its content does not show the move; only the sender's port
// does. The host has to aim at that port before it goes on.
TEST_F(EthernetSimulatorTest, ANewConnectionNumberMovesToANewPort) {
    start();
    const uint16_t first = localPort();
    const auto answer = host.ask(datagram(0x80, 0, {0x01, 0x02}));
    EXPECT_EQ(answer, hex(datagram(0x80, 0, {0x01, 0x02})));
    EXPECT_NE(host.senderPort(), first) << "the answer comes from the new socket";
    host.aim(host.senderPort());
    EXPECT_EQ(host.ask(datagram(0xFF, 1, {0xC0, 0x30})), hex(datagram(0xFF, 1, {0xC0, 0x30, 0x00, 0x56})));
    // The status line with the new port arrives through the event loop, apart from the UDP answer,
    // hence the wait.
    ASSERT_TRUE(runLoopUntil([&] { return localPort() == host.senderPort(); }));
}

// The log has 1000 bytes, which makes two blocks: a full one of 512 and a last one of 488.
// Requests that can't be served get a datagram without payload and with the flags 0x02.
TEST_F(EthernetSimulatorTest, FileServiceReadsARawLog) {
    std::string log;
    for (int i = 0; i < 1000; ++i) log.push_back(char(i * 7));
    folder.put("raw.log", log);
    sim->setFilePath(EcuSimulation::kRawLog, vorn::String::FromUTF8(folder.file("raw.log").c_str()));
    start();
    const Bytes logBytes(log.begin(), log.end());
    auto slice = [&](std::size_t from, std::size_t n) {
        return Bytes(logBytes.begin() + std::ptrdiff_t(from), logBytes.begin() + std::ptrdiff_t(from + n));
    };

    // Info: size, first block length, bytes 12 and 13 as sent.
    const Bytes info = Bytes{0, 1} + Bytes(10, 0) + Bytes{0xAB, 0xCD};
    EXPECT_EQ(host.ask(datagram(0x82, 0, info)),
              hex(datagram(0x82, 0, le32(1000) + le32(0) + le32(512) + Bytes{0xAB, 0xCD})));
    EXPECT_EQ(host.ask(datagram(0x82, 0, Bytes{0, 4} + Bytes(12, 0))),
              hex(datagram(0x82, 0, Bytes(12, 0) + Bytes{0, 0})))
        << "a type without a file has size 0";

    EXPECT_EQ(fileRequest(1, 1, 0), hex(datagram(0x82, 0, slice(0, 512))));
    // Block 1 starts at 1 * 512, and 1000 - 512 leaves 488 bytes, so the last block is sent short
    // and not padded.
    EXPECT_EQ(fileRequest(1, 1, 1), hex(datagram(0x82, 0, slice(512, 488))));
    EXPECT_EQ(fileRequest(1, 1, 2), hex(datagram(0x02, 0, {}))) << "past the end";
    EXPECT_EQ(host.ask(datagram(0x82, 0, {1, 1})), hex(datagram(0x02, 0, {}))) << "too short";
    EXPECT_EQ(fileRequest(1, 4, 0), hex(datagram(0x02, 0, {}))) << "no file";

    // The two extra bytes are the number of blocks, low byte first. Blocks 0 and 1 exist, so
    // starting at 2 is refused even with a count of 1.
    EXPECT_EQ(fileRequest(7, 1, 0, {0, 0}), hex(datagram(0x02, 0, {}))) << "a count of 0";
    EXPECT_EQ(fileRequest(7, 1, 2, {1, 0}), hex(datagram(0x02, 0, {}))) << "past the end";

    // Read blocks: one datagram per block, the request itself unanswered.
    host.send(datagram(0x82, 0, Bytes{7, 1} + le32(0) + Bytes{5, 0}));
    // Five blocks were asked for but the log ends after two. Each block is led by its own number,
    // and the probe below shows that no third datagram follows.
    const auto block0 = host.receive();
    const auto block1 = host.receive();
    ASSERT_TRUE(block0 && block1);
    EXPECT_EQ(hex(*block0), hex(datagram(0x82, 0, le32(0) + slice(0, 512))));
    EXPECT_EQ(hex(*block1), hex(datagram(0x82, 0, le32(1) + slice(512, 488))));
    EXPECT_EQ(host.ask(kProbe), hex(kProbe));

    // The raw log was let go at its end: a new file in its place is read.
    folder.put("new.log", log.substr(0, 600));
    // The rename puts another file under the same path. A handle still open on the old file would
    // go on giving the size 1000; the expected 600 shows that the path is opened afresh.
    std::filesystem::rename(folder.file("new.log"), folder.file("raw.log"));
    EXPECT_EQ(host.ask(datagram(0x82, 0, info)),
              hex(datagram(0x82, 0, le32(600) + le32(0) + le32(512) + Bytes{0xAB, 0xCD})));

    // Commands 2 and 6; bytes the request did not carry answer as 0.
    EXPECT_EQ(fileRequest(2, 0, 0x04030201), hex(datagram(0x82, 0, {0, 0, 1, 2, 3, 4, 0, 0, 0})));
    // This command causes two datagrams, its own answer and then the echo of the request, and both
    // must be fetched in that order.
    host.send(datagram(0x82, 0, {6, 0}));
    EXPECT_EQ(hex(*host.receive()), hex(datagram(0x82, 0, {1})));
    EXPECT_EQ(hex(*host.receive()), hex(datagram(0x82, 0, {6, 0})));
}

// Walks through a whole upload: announce the size, send the blocks, finish. Then it does the same
// for a type that is never completed.
TEST_F(EthernetSimulatorTest, UploadsTrackAWindowOfBlocks) {
    bool uploaded = false;
    sim->coProImageReceived.connect([&] { uploaded = true; });
    start();
    // 1500 bytes make blocks of 512, 512 and 476, so block 2 is the only one that may be short.
    Bytes image(1500);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
    auto block = [&](uint32_t k) {
        // Valid for blocks 0 to 2 only: block 3 would start at 1536, past the image, and the
        // subtraction would wrap. That is why the test for a block past the size sends the data of
        // block 2 under the number 3.
        const std::size_t from = k * 512, n = std::min<std::size_t>(512, image.size() - from);
        return Bytes(image.begin() + std::ptrdiff_t(from), image.begin() + std::ptrdiff_t(from + n));
    };
    // Each command gets an answer of its own first, then its echo.
    auto command = [&](const Bytes& payload) {
        // Both datagrams are fetched even when the caller needs only the first; an echo left in
        // the queue would be taken for the answer to the next command.
        host.send(datagram(0x82, 0, payload));
        const auto own = host.receive();
        const auto echo = host.receive();
        EXPECT_TRUE(echo && hex(*echo) == hex(datagram(0x82, 0, payload)));
        return own ? hex(*own) : "nothing";
    };
    auto upload = [&](uint8_t type, uint32_t k, const Bytes& data) {
        return command(Bytes{4, type} + le32(k) + data);
    };
    // A block's answer is its number and a result byte: 0 for a block that was taken, 2 for one
    // that was refused.
    auto result = [&](uint32_t k, uint8_t r) { return hex(datagram(0x82, 0, le32(k) + Bytes{r})); };

    EXPECT_EQ(command(Bytes{3, 2} + le32(1500) + le32(0)), hex(datagram(0x82, 0, le32(512))));
    EXPECT_EQ(upload(2, 0, block(0)), result(0, 0));
    EXPECT_EQ(upload(2, 1, block(1)), result(1, 0));
    EXPECT_EQ(upload(2, 2, block(2)), result(2, 0));
    EXPECT_EQ(upload(2, 1, block(1)), result(1, 0)) << "a repeat inside the window is taken again";
    EXPECT_EQ(upload(2, 3, block(2)), result(3, 2)) << "past the size";
    EXPECT_EQ(upload(2, 0, Bytes(100, 0)), result(0, 2)) << "a short block that is not the last";
    EXPECT_EQ(command(Bytes{5, 2, 0}), hex(datagram(0x82, 0, {0})));
    // The signal is awaited before the stored file is read. The comparison covers the whole file,
    // so it also shows that the repeated block and the two refused ones left no trace.
    ASSERT_TRUE(runLoopUntil([&] { return uploaded; }));
    std::ifstream stored(std::string(vorn::appDataPath(vorn::String("SimCoProISP.bin")).utf8_str()),
                         std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(stored), std::istreambuf_iterator<char>()), image);

    // Another type: tracked without a file; incomplete, then aborted.
    EXPECT_EQ(command(Bytes{3, 3} + le32(1500) + le32(0)), hex(datagram(0x82, 0, le32(512))));
    EXPECT_EQ(upload(3, 0, block(0)), result(0, 0));
    // Only block 0 of three has arrived, so finishing reports 1. The last byte of the command
    // chooses between finishing (0) and aborting (1), and the abort is accepted with 0.
    EXPECT_EQ(command(Bytes{5, 3, 0}), hex(datagram(0x82, 0, {1}))) << "incomplete";
    EXPECT_EQ(command(Bytes{5, 3, 1}), hex(datagram(0x82, 0, {0}))) << "aborted";
}

// The identity has fixed places: the mark at 0, eight characters of name at 7, five of version at
// 15, a flag at 20, the serial number at 21 and the address at 25, low byte first. Longer names
// are cut and shorter texts filled with spaces.
TEST(EcuSimIdentity, BytesAndAddresses) {
    const EcuSimIdentity id = EcuSimEthernetListener::makeIdentity(
        vorn::String("LONGNAME9"), vorn::String("1.2"), true, {0x01, 0x02, 0x03, 0x04, 0x05}, 0x0A000007);
    EXPECT_EQ(std::string(id.begin(), id.begin() + 7), "VORNCOM");
    EXPECT_EQ(std::string(id.begin() + 7, id.begin() + 15), "LONGNAME");
    EXPECT_EQ(std::string(id.begin() + 15, id.begin() + 20), "1.2  ");
    EXPECT_EQ(id[20], 1);
    EXPECT_EQ(hex(id.data() + 21, 4), "04 03 02 01") << "four serial bytes, reversed";
    EXPECT_EQ(hex(id.data() + 25, 4), "07 00 00 0A");
    EXPECT_EQ(id[29], 0);
    const EcuSimIdentity shortSerial =
        EcuSimEthernetListener::makeIdentity(vorn::String("A"), vorn::String(), false, {0xAA, 0xBB}, 0);
    // A short serial number is filled with zeros at its end and then reversed: AA BB 00 00 becomes
    // 00 00 BB AA. The first zero in the text is the flag at 20.
    EXPECT_EQ(hex(shortSerial.data() + 20, 5), "00 00 00 BB AA");

    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
    };
    for (const Case& c : {Case{"10.0.0.7", true, 0x0A000007}, Case{"255.255.255.255", true, 0xFFFFFFFF},
                          Case{"127.0.0.1", true, 0x7F000001}, Case{"256.0.0.1", false, 0},
                          Case{"1.2.3", false, 0}, Case{"1.2.3.4.5", false, 0}, Case{"", false, 0},
                          Case{" 1.2.3.4", false, 0}, Case{"1.2.3.4 ", false, 0}, Case{"a.b.c.d", false, 0},
                          Case{"0001.2.3.4", false, 0}}) {
        uint32_t address = 0;
        EXPECT_EQ(EcuSimEthernetListener::parseAddress(vorn::String(c.text), address), c.valid) << c.text;
        // The address is compared only after a success; what it holds after a refusal is left
        // open.
        if (c.valid) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
    EXPECT_EQ(EcuSimEthernetListener::announcementAddress(0x7F000001), 0x7FFFFFFFu);
    EXPECT_EQ(EcuSimEthernetListener::announcementAddress(0x0A000007), 0xFFFFFFFFu);
}

TEST_F(EthernetSimulatorTest, WithoutAValidListenTextTheLoopbackAddressIsBound) {
    sim->setListenAddress(vorn::String("not an address"));
    start();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ethernet ECU Simulator listen address: 127.0.0.1"), texts.end());
    EXPECT_EQ(host.ask(kProbe), hex(kProbe));
}

TEST_F(EthernetSimulatorTest, APlayingLogMovesValuesReadOverEthernet) {
    // 8-bit samples 1, 2, 3, ... one per 10 ms for "Stat Prog EE".
    Corvane5::LegacySession file;
    file.gotoRoot();
    file.appendAndSelect(3);
    file.setValue<int32_t>(1018, 1);
    const int processor = file.bookmarkCurrent();
    file.appendAndSelect('e');
    file.setUtf16(1002, vorn::String("s"));
    const int sensor = file.bookmarkCurrent();
    // appendAndSelect moves the cursor onto the new record, so each further record needs the way
    // back to the processor first; without it the record would be nested in the previous one. The
    // three records that follow belong together by their equal name.
    file.gotoBookmark(processor);
    file.appendAndSelect(107);
    file.setUtf16(1002, vorn::String("Stat Prog EE"));
    file.setValue<uint8_t>(1050, 3);
    file.createReference(sensor, 1);
    file.gotoBookmark(processor);
    file.appendAndSelect(133);
    file.setUtf16(1002, vorn::String("Stat Prog EE"));
    file.setValue<uint8_t>(1010, 1);
    file.setValue<uint8_t>(1050, 3);
    file.gotoBookmark(processor);
    file.appendAndSelect(135);
    file.setUtf16(1002, vorn::String("Stat Prog EE"));
    // The ramp ends at 250 and so never wraps in 8 bits. At 10 ms a sample it rises for 2.5
    // seconds, which makes any later read that differs a larger one.
    Bytes ramp(250);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i + 1);
    file.setData(ramp);
    const vorn::String path = vorn::String::FromUTF8(folder.file("ramp.vlg").c_str());
    ASSERT_EQ(file.save(path), 0);

    start();
    ASSERT_TRUE(sim->openLog(path));
    ASSERT_TRUE(sim->playLog());
    // The sequence number must rise with every call, as a repeated one is only acknowledged. A
    // good reply has 12 bytes: 8 of header, the two request bytes, a zero and the value at index
    // 11. Anything else gives -1.
    auto read = [&](uint32_t sequence) {
        host.send(datagram(0xFF, sequence, {0xC0, uint8_t(fx::kStatProgEE)}));
        const auto reply = host.receive();
        return reply && reply->size() == 12 ? int((*reply)[11]) : -1;
    };
    const int first = read(1);
    ASSERT_GT(first, 0) << "a sample of the log";
    int later = first;
    uint32_t sequence = 2;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (later == first && std::chrono::steady_clock::now() < deadline) later = read(sequence++);
    EXPECT_GT(later, first);
}

TEST_F(EthernetSimulatorTest, TheDiscoveryHearsTheAnnouncement) {
    // The discovery on a port of its own, its settings back however the
    // test ends.
    struct DiscoverySettings {
        // Port 0 makes the service bind a free port, and the replaced query keeps the test
        // independent of the machine's firewall.
        DiscoverySettings() {
            VEthernetBroadcastListenerSvc::setPort(0);
            VEthernetBroadcastListenerSvc::setFirewallQuery([] { return VEthernetFirewallStatus(); });
        }
        ~DiscoverySettings() {
            VEthernetBroadcastListenerSvc::setPort(kDiscoveryPort);
            VEthernetBroadcastListenerSvc::setFirewallQuery({});
        }
    } settings;
    {
        // The inner block ends the listener and the service handle before the settings object puts
        // the real port and query back.
        VEthernetBroadcastListener listener;
        auto service = VEthernetBroadcastListenerSvc::instance();
        ASSERT_NE(service->boundPort(), 0);
        // Replaces the port of the sink socket chosen in SetUp. It has to happen before start(),
        // so that the announcements go to the discovery from the beginning.
        sim->setAnnouncementPort(service->boundPort());
        sim->setSerialNumber(0x01020304, 0);
        start();
        ASSERT_TRUE(runLoopUntil([&] { return !listener.ecus().empty(); }, 10s));
        const VEthernetBroadcast& heard = listener.ecus().front();
        EXPECT_EQ(heard.name, fx::kDefinitionName);
        EXPECT_EQ(heard.version, "01.00");
        EXPECT_EQ(heard.serialNumber, 0x01020304u);
        EXPECT_EQ(heard.announcedAddress, 0x7F000001u);
        EXPECT_EQ(heard.address, "127.0.0.1");
        EXPECT_EQ(heard.port, localPort());
    }
}

}  // namespace
}  // namespace vorncom
