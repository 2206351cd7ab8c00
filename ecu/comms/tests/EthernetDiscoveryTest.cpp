// Discovery of Ethernet ECUs: the datagram rule, record equality and
// description, expiry across the wrap of the tick, the add, expire and
// change reports of a listener, the firewall status reported once per
// change, and datagrams sent to the discovery thread over the loopback
// interface (unicast to 127.0.0.1 on a port of the system's choosing).

#include "ecu/comms/ports/EthernetDiscovery.h"
#include "framework/core/TextConversion.h"
#include "framework/services/threads/Timer.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

namespace vorncom {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Atomic because the test moves the value on its own thread while the discovery thread may be
// stamping a datagram with it. Time stands still until a test sets it.
class FakeTicks : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return now.load(); }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    mutable std::atomic<uint32_t> now{1000};
};

// Layout written here: magic at 0, name at 7 (8 bytes), version at 15 (5 bytes), flags at 20,
// serial number at 21 and address at 25, both low byte first. Serial number 1234 (0x04D2) goes out
// as D2 04 00 00. The last byte written is d[28], so size must be at least 29; with the default of
// 30 the final byte stays zero.
std::vector<uint8_t> datagram(const char* name, const char* version, uint32_t serial, uint32_t ip,
                              std::size_t size = 30) {
    std::vector<uint8_t> d(size, 0);
    std::memcpy(d.data(), "VORNCOM", 7);
    // 13 is the 8 bytes of the name plus the 5 of the version. The padding survives parsing, which
    // is why a version passed in as "1.00" is expected back as "1.00 " in the event strings
    // further down.
    std::memset(d.data() + 7, ' ', 13);  // name and version padded with spaces
    std::memcpy(d.data() + 7, name, std::min<std::size_t>(8, std::strlen(name)));
    std::memcpy(d.data() + 15, version, std::min<std::size_t>(5, std::strlen(version)));
    d[20] = 0x5A;
    for (int i = 0; i < 4; ++i) {
        d[21 + i] = uint8_t(serial >> (8 * i));
        d[25 + i] = uint8_t(ip >> (8 * i));
    }
    return d;
}

// Goes through the real parser, so the listener gets records of the same form as from the network.
// Address, port and announced address are the same in each record; two of them differ only by
// name, version, serial number and time. The result is dereferenced unchecked because a datagram
// of the default size with the magic parses.
VEthernetBroadcast record(const char* name, const char* version, uint32_t serial, uint32_t at) {
    const auto d = datagram(name, version, serial, 0xC0A80114);
    auto b = parseDiscoveryDatagram(d.data(), d.size(), "192.168.1.20", 37372, at);
    return *b;
}

TEST(EthernetDiscovery, DatagramsNeedTheMagicAndThirtyBytes) {
    const auto full = datagram("ECU1    ", "1.00 ", 1234, 0xC0A80114);
    const auto b = parseDiscoveryDatagram(full.data(), full.size(), "192.168.1.20", 4000, 77);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name, "ECU1    ");
    EXPECT_EQ(b->version, "1.00 ");
    EXPECT_EQ(b->flags, 0x5A);
    EXPECT_EQ(b->serialNumber, 1234u);
    EXPECT_EQ(b->announcedAddress, 0xC0A80114u);
    EXPECT_EQ(b->port, 4000);
    EXPECT_EQ(b->receivedAt, 77u);
    // The description drops the padding that the name and version fields keep.
    EXPECT_EQ(vorn::toUtf8(b->description()), "ECU1 1.00, #1234 on 192.168.1.20");

    // Same bytes as the accepted datagram, only the length is one short, so nothing but the length
    // rule can refuse it. The 64-byte datagram after it shows that 30 is a minimum and not an
    // exact size.
    EXPECT_FALSE(parseDiscoveryDatagram(full.data(), 29, "x", 1, 0)) << "29 bytes";
    auto longer = datagram("ECU1", "1.00", 1, 2, 64);
    EXPECT_TRUE(parseDiscoveryDatagram(longer.data(), longer.size(), "x", 1, 0));
    auto wrong = full;
    // Index 3 lies inside the seven bytes of the magic.
    wrong[3] = 'X';
    EXPECT_FALSE(parseDiscoveryDatagram(wrong.data(), wrong.size(), "x", 1, 0));

    // Equality ignores the flags and the time of receipt only.
    VEthernetBroadcast a = *b;
    a.flags = 0;
    a.receivedAt = 999;
    EXPECT_EQ(a, *b);
    // Each change touches one field of a fresh copy, so a field left out of the comparison makes
    // exactly its own round fail.
    for (auto change : std::vector<std::function<void(VEthernetBroadcast&)>>{
             [](VEthernetBroadcast& r) { r.name = "ECU2    "; }, [](VEthernetBroadcast& r) { r.version = "1.01 "; },
             [](VEthernetBroadcast& r) { r.serialNumber = 1; }, [](VEthernetBroadcast& r) { r.announcedAddress = 1; },
             [](VEthernetBroadcast& r) { r.address = "10.0.0.1"; }, [](VEthernetBroadcast& r) { r.port = 1; }}) {
        VEthernetBroadcast c = *b;
        change(c);
        EXPECT_NE(c, *b);
    }
}

// Age is the difference modulo 2^32, and an entry expires only above 15000 ms. 0xFFFFFF00 to 0x100
// is 0x200, or 512 ms; 1000 to 16000 is exactly 15000 and stays, 16001 expires. 0xFFFFF000 to
// 0x3000 is 16384 ms and expires, to 0x2A00 is 14848 and stays. For 5000 and 4990 the receipt lies
// 10 ms after now: a plain unsigned difference would be huge, yet the entry must stay.
TEST(EthernetDiscovery, EntriesExpireAfterFifteenSecondsAcrossTheWrap) {
    struct Case {
        uint32_t receivedAt, now;
        bool expired;
    };
    for (const Case c : {Case{0xFFFFFF00u, 0x00000100u, false}, Case{1000, 16000, false}, Case{1000, 16001, true},
                         Case{0xFFFFF000u, 0x00003000u, true}, Case{0xFFFFF000u, 0x00002A00u, false},
                         Case{5000, 4990, false},
                         Case{0xF0000000u, 0x00000010u, true}})
        EXPECT_EQ(discoveryEntryExpired(c.receivedAt, c.now), c.expired) << std::hex << c.receivedAt << " " << c.now;
}

// Port, tick source, firewall query and intervals are static settings of the service, shared by
// all tests in the process. They are set before a test creates its listener and put back once the
// listener, a local of the test body, is gone.
class DiscoveryListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEthernetBroadcastListenerSvc::setPort(0);
        VEthernetBroadcastListenerSvc::setTickSource(&ticks);
        // A default status is never reported, so tests that are not about the firewall see no
        // firewall events.
        VEthernetBroadcastListenerSvc::setFirewallQuery([] { return VEthernetFirewallStatus(); });
    }
    void TearDown() override {
        VEthernetBroadcastListenerSvc::setPort(kDiscoveryPort);
        // The service was given a pointer to a member of this fixture, which dies after the test.
        VEthernetBroadcastListenerSvc::setTickSource(nullptr);
        VEthernetBroadcastListenerSvc::setFirewallQuery({});
        VEthernetBroadcastListenerSvc::setFirewallIntervals(10000, 30000);
    }
    // Writes the reports into one list, so tests check their order as well as their content.
    // Receipts are only counted, since they come with each announcement, new or not. The listener
    // must not outlive the fixture, as the handlers capture it.
    void watch(VEthernetBroadcastListener& l) {
        l.ecuAdded.connect([this](const VEthernetBroadcast& b) { events.push_back("added " + b.version); });
        l.ecuExpired.connect([this](const VEthernetBroadcast& b) { events.push_back("expired " + b.version); });
        l.ecuChanged.connect([this](const VEthernetBroadcast& b) { events.push_back("changed " + b.version); });
        l.broadcastReceived.connect([this](const VEthernetBroadcast&) { ++received; });
    }
    FakeTicks ticks;
    std::vector<std::string> events;
    int received = 0;
};

TEST_F(DiscoveryListenerTest, ReportsEcusThatAppearChangeAndFallSilent) {
    VEthernetBroadcastListener listener;
    watch(listener);
    // The five records differ only in their time of receipt, which equality ignores, so they all
    // refresh one entry.
    for (uint32_t t = 1000; t <= 5000; t += 1000) {
        ticks.now = t;
        listener.handleBroadcast(record("ECU1", "1.00", 1234, t));
    }
    // The first sighting of a nonzero serial number counts as a change too, hence two reports for
    // one record.
    EXPECT_EQ(events, (std::vector<std::string>{"added 1.00 ", "changed 1.00 "})) << "one entry, one report";
    EXPECT_EQ(received, 5);
    ASSERT_EQ(listener.ecus().size(), 1u);
    EXPECT_EQ(listener.ecus()[0].receivedAt, 5000u) << "refreshed";

    // A new version is a new record; the old one expires on the first
    // announcement more than 15 s after its last refresh.
    events.clear();
    ticks.now = 6000;
    listener.handleBroadcast(record("ECU1", "1.01", 1234, 6000));
    EXPECT_EQ(events, (std::vector<std::string>{"added 1.01 ", "changed 1.01 "}));
    events.clear();
    // The 1.00 entry was last refreshed at 5000, so at 20000 it is exactly 15000 ms old and stays;
    // at 20001 it is 15001 ms old and goes. The 1.01 entry was refreshed in between and survives.
    ticks.now = 20000;
    listener.handleBroadcast(record("ECU1", "1.01", 1234, 20000));
    EXPECT_TRUE(events.empty());
    ticks.now = 20001;
    listener.handleBroadcast(record("ECU1", "1.01", 1234, 20001));
    EXPECT_EQ(events, std::vector<std::string>{"expired 1.00 "});
    ASSERT_EQ(listener.ecus().size(), 1u);
    EXPECT_EQ(listener.ecus()[0].version, "1.01 ");

    // Serial number 0 never counts as a change.
    events.clear();
    // Two versions give two entries, each reported as added, but without the "changed" that ECU1
    // got, and serial number 0 gets no place in the map by serial number.
    listener.handleBroadcast(record("ANON", "0.10", 0, 20001));
    listener.handleBroadcast(record("ANON", "0.11", 0, 20001));
    EXPECT_EQ(events, (std::vector<std::string>{"added 0.10 ", "added 0.11 "}));
    EXPECT_EQ(listener.bySerial().count(0), 0u);
}

TEST_F(DiscoveryListenerTest, EntriesStayAcrossTheWrapOfTheTick) {
    VEthernetBroadcastListener listener;
    watch(listener);
    ticks.now = 0xFFFFFF00u;
    listener.handleBroadcast(record("ECU1", "1.00", 1, 0xFFFFFF00u));
    ticks.now = 0x00000100u;
    // The second announcement triggers the expiry check while the first entry is 512 ms old. Both
    // records carry version 1.00, so the count below would catch either one expiring.
    listener.handleBroadcast(record("ECU2", "1.00", 2, 0x00000100u));
    EXPECT_EQ(listener.ecus().size(), 2u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "expired 1.00 "), 0);
}

TEST_F(DiscoveryListenerTest, TheThreadPostsDatagramsFromTheNetwork) {
    VEthernetBroadcastListener listener;
    watch(listener);
    std::vector<VEthernetBroadcast> heard;
    listener.ecuAdded.connect([&](const VEthernetBroadcast& b) { heard.push_back(b); });
    auto service = VEthernetBroadcastListenerSvc::instance();
    // The configured port is 0, so the real one is known only from the service once it has bound
    // its socket.
    ASSERT_NE(service->boundPort(), 0);

    boost::asio::io_context io;
    boost::asio::ip::udp::socket sender(io, boost::asio::ip::udp::endpoint(boost::asio::ip::udp::v4(), 0));
    const boost::asio::ip::udp::endpoint target(boost::asio::ip::make_address_v4("127.0.0.1"), service->boundPort());
    // Sent ahead of the good datagram, so that a listener accepting it would most likely have
    // reported it by the time the good one is heard.
    const auto shortOne = datagram("SHORT", "0.01", 1, 1, 29);
    sender.send_to(boost::asio::buffer(shortOne), target);
    // Set before the good datagram leaves, so its record must carry 4242 and not the initial 1000.
    ticks.now = 4242;
    const auto good = datagram("ECU7", "2.00", 77, 0x7F000001);
    sender.send_to(boost::asio::buffer(good), target);
    ASSERT_TRUE(runLoopUntil([&] { return !heard.empty(); }, 10s));
    // Leaves time for an unwanted second record to arrive before the count is checked.
    runLoopFor(50ms);
    ASSERT_EQ(heard.size(), 1u) << "the short datagram is ignored";
    EXPECT_EQ(heard[0].serialNumber, 77u);
    EXPECT_EQ(heard[0].address, "127.0.0.1");
    // Address and port come from the sender of the datagram, not from its content.
    EXPECT_EQ(heard[0].port, sender.local_endpoint().port());
    EXPECT_EQ(heard[0].receivedAt, 4242u);
}

TEST_F(DiscoveryListenerTest, EachFirewallStatusIsReportedOncePerChange) {
    struct Script {
        std::mutex mutex;
        std::deque<VEthernetFirewallStatus> answers;
        VEthernetFirewallStatus last;
    };
    // Shared with the query, which keeps the script alive for as long as the service holds the
    // function, even if that is longer than this test's scope.
    auto script = std::make_shared<Script>();
    VEthernetFirewallStatus on;
    on.firewallEnabled = true;
    on.portAllowed = true;
    VEthernetFirewallStatus failed;
    failed.error = vorn::String("query failed");
    // First all false (never reported), then on, on, failed, failed, on.
    for (const auto& s : {VEthernetFirewallStatus(), on, on, failed, failed, on}) script->answers.push_back(s);
    VEthernetBroadcastListenerSvc::setFirewallQuery([script] {
        std::lock_guard<std::mutex> lock(script->mutex);
        // Once the answers run out the last one is repeated, so later queries bring no further
        // change.
        if (!script->answers.empty()) {
            script->last = script->answers.front();
            script->answers.pop_front();
        }
        return script->last;
    });
    VEthernetBroadcastListenerSvc::setFirewallIntervals(5, 5);
    VEthernetBroadcastListener listener;
    std::vector<VEthernetFirewallStatus> reported;
    listener.firewallStatusChanged.connect([&](const VEthernetFirewallStatus& s) { reported.push_back(s); });
    // Six answers shrink to three reports. The extra 100 ms cover many intervals of 5 ms, in which
    // a repeated status would show up as a fourth.
    ASSERT_TRUE(runLoopUntil([&] { return reported.size() >= 3; }, 10s));
    runLoopFor(100ms);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0], on);
    EXPECT_EQ(reported[1], failed);
    EXPECT_EQ(reported[2], on);
}

TEST(FirewallQuery, TheLinuxAnswerIsAnOpenPortWithoutFirewall) {
    const VEthernetFirewallStatus s = queryFirewallStatus();
    EXPECT_FALSE(s.firewallEnabled);
    EXPECT_TRUE(s.portAllowed);
    EXPECT_FALSE(s.portRestricted);
    EXPECT_TRUE(s.error.isEmpty());
}

}  // namespace
}  // namespace vorncom
