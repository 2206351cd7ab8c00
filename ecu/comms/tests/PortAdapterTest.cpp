/*
 * Checks the byte queues between a port's user and the peer behind it, and the proxy that forwards
 * to another port. The tests play both ends: write, read and readAppend are the user's side, while
 * takeTransmitted and putReceived are the peer's. Waits run on the real clock, so the lower time
 * bounds sit slightly under the nominal wait and the upper ones well below the full wait. A run
 * checker is passed to the waiting calls and can end them early.
 */
#include "ecu/comms/ports/PortAdapter.h"
#include "ecu/comms/ports/PortProxy.h"
#include "ecu/protocol/Protocol13bit.h"
#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/RecordingSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorncom;
using namespace vorncom::comms;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vorn::testing_support::RecordingSink;

namespace {

// The hooks merely count, which shows when the adapter calls them. The counters are atomic because
// one test feeds the port from a second thread.
class Loopback : public PortAdapter {
public:
    void onTransmit() override { ++transmits; }
    void onReceive() override { ++receives; }
    std::atomic<int> transmits{0};
    std::atomic<int> receives{0};
};

std::vector<uint8_t> filled(std::size_t n, uint8_t value = 0x55) {
    return std::vector<uint8_t>(n, value);
}

long msSince(Clock::time_point start) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

struct PortAdapterTest : ::testing::Test {
    Loopback port;
    vorn::PortCanRunCheckerAlways always;
};

}  // namespace

TEST_F(PortAdapterTest, ReadOfMoreThanIsQueuedWaitsThenReturnsWhatCame) {
    ASSERT_TRUE(port.putReceived({1, 2}));
    uint8_t buffer[4] = {};
    // Starts at a wrong value to show that read sets the count itself.
    uint32_t received = 99;
    const auto start = Clock::now();
    // Four bytes are asked for and two are queued, so the read waits 4 x 25 = 100 ms for the rest.
    // Some bytes give a partial read; none at all give a time-out.
    EXPECT_EQ(port.read(buffer, 4, received, always), ecu_error::kPartialRead);
    EXPECT_GE(msSince(start), 95) << "waits count x 25 ms";
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(port.receives, 1);

    // The queue is empty now: a peer that never answers gives a time-out.
    EXPECT_EQ(port.read(buffer, 1, received, always), ecu_error::kTimeout);
    EXPECT_EQ(received, 0u);
}

TEST_F(PortAdapterTest, ReadOfLessThanIsQueuedReturnsAtOnce) {
    std::vector<uint8_t> ten;
    for (uint8_t i = 0; i < 10; ++i) ten.push_back(i);
    ASSERT_TRUE(port.putReceived(ten));
    // The byte already in the vector must survive: 1 + 4 bytes after the first read, 1 + 4 + 6 =
    // 11 after the second, ending in 9.
    std::vector<uint8_t> got{0xAA};
    const auto start = Clock::now();
    EXPECT_EQ(port.readAppend(got, 4, always), ecu_error::kSuccess);
    EXPECT_LT(msSince(start), 50);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xAA, 0, 1, 2, 3}));
    EXPECT_EQ(port.readAppend(got, 6, always), ecu_error::kSuccess);
    EXPECT_EQ(got.size(), 11u);
    EXPECT_EQ(got.back(), 9);
}

TEST_F(PortAdapterTest, ReadAppendKeepsOnlyWhatArrived) {
    ASSERT_TRUE(port.putReceived({7}));
    std::vector<uint8_t> got{1, 2};
    EXPECT_EQ(port.readAppend(got, 2, always), ecu_error::kPartialRead);
    // Two bytes were asked for but the vector grows by one, with no padding left for the byte that
    // never came.
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 7}));
}

TEST_F(PortAdapterTest, WritesStopAt4096QueuedBytes) {
    uint32_t written = 0;
    const auto big = filled(4050);
    EXPECT_EQ(port.write(big.data(), 4050, written), ecu_error::kSuccess);
    EXPECT_EQ(written, 4050u);
    const auto hundred = filled(100, 0x66);
    // 4096 - 4050 = 46 bytes still fit. The write queues those and reports the overrun, so a
    // caller has to look at written to know how much went in.
    EXPECT_EQ(port.write(hundred.data(), 100, written), ecu_error::kOverrun);
    EXPECT_EQ(written, 46u);
    EXPECT_EQ(port.write(hundred.data(), 1, written), ecu_error::kOverrun);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(port.transmits, 2) << "onTransmit only after bytes were queued";

    std::vector<uint8_t> taken;
    EXPECT_TRUE(port.takeTransmitted(taken, 4096));
    // The last of the 4096 bytes comes from the second write, and index 4049 is the last of the
    // first, so the order held across the partial write.
    EXPECT_EQ(taken.back(), 0x66);
    EXPECT_EQ(taken[4049], 0x55);

    // An empty write succeeds but leaves the onTransmit count at 2.
    EXPECT_EQ(port.write(std::vector<uint8_t>{}), ecu_error::kSuccess);
    EXPECT_EQ(port.transmits, 2);
}

TEST_F(PortAdapterTest, TakeTransmittedMovesWhatThereIs) {
    ASSERT_EQ(port.write(std::vector<uint8_t>{1, 2}), ecu_error::kSuccess);
    std::vector<uint8_t> taken{9};
    // False means fewer bytes than asked for, not that nothing was moved: the two queued bytes are
    // appended all the same.
    EXPECT_FALSE(port.takeTransmitted(taken, 3));
    EXPECT_EQ(taken, (std::vector<uint8_t>{9, 1, 2}));
    const auto start = Clock::now();
    EXPECT_FALSE(port.takeTransmitted(taken, 1));
    EXPECT_GE(msSince(start), 95) << "an empty queue is waited on for 100 ms";
    // Asking for zero bytes is met even by an empty queue.
    EXPECT_TRUE(port.takeTransmitted(taken, 0));

    ASSERT_EQ(port.write(std::vector<uint8_t>{3}), ecu_error::kSuccess);
    // The byte written just before is discarded, so the peer finds nothing to take.
    port.clearTransmitted(0, false, always);
    EXPECT_FALSE(port.takeTransmitted(taken, 1));
}

TEST_F(PortAdapterTest, ReceiveQueueBeyond4096IsAnOverrun) {
    // The block is queued whole although it passes the limit, and false reports that.
    EXPECT_FALSE(port.putReceived(filled(4100))) << "the queue now holds more than 4096 bytes";
    EXPECT_FALSE(port.putReceived(filled(10))) << "nothing more is taken";
    std::vector<uint8_t> got;
    // All ten bytes arrive, yet the result is the overrun, so this error does not mean an empty
    // read. 4100 - 10 = 4090 bytes remain, which is below the limit, and one more byte is accepted
    // again.
    EXPECT_EQ(port.readAppend(got, 10, always), ecu_error::kOverrun);
    EXPECT_EQ(got.size(), 10u);
    EXPECT_TRUE(port.putReceived(filled(1))) << "4091 bytes queued";
    port.purge();
    EXPECT_EQ(port.readAppend(got, 1, always), ecu_error::kTimeout);
}

TEST_F(PortAdapterTest, DrainEmptiesTheReceiveQueueAfterItsSleep) {
    ASSERT_TRUE(port.putReceived({1, 2, 3}));
    auto start = Clock::now();
    port.drain(60, false, always);
    EXPECT_GE(msSince(start), 55);
    std::vector<uint8_t> got;
    // The time-out is the proof that drain removed the three bytes.
    EXPECT_EQ(port.readAppend(got, 1, always), ecu_error::kTimeout);

    ASSERT_TRUE(port.putReceived({1}));
    start = Clock::now();
    port.drain(500, true, always);
    EXPECT_LT(msSince(start), 100) << "waitQuiet skips the sleep";
    EXPECT_EQ(port.readAppend(got, 1, always), ecu_error::kTimeout);
}

TEST_F(PortAdapterTest, PeerRepliesWakeAWaitingReadAtOnce) {
    // The simulator's side: take the request, answer it after a while.
    std::thread peer([&] {
        // takeTransmitted gives up after about 100 ms, possibly with part of the request, so the
        // loop asks for just the bytes still lacking.
        std::vector<uint8_t> request;
        while (request.size() < 2) port.takeTransmitted(request, uint32_t(2 - request.size()));
        std::this_thread::sleep_for(30ms);
        // The answer comes in two pieces 20 ms apart. The read must not end at the first two bytes
        // but wait on for all eight.
        port.putReceived({request[0], request[1]});
        std::this_thread::sleep_for(20ms);
        port.putReceived({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    });
    ByteVector frame;
    CommsMessage read;
    read.type = message_type::kRead;
    read.dataRef = EcuDataRef{0x1234, 2, 0};
    IProtocolVorn13bit::instance().encode(ConnectionProtocol::fromCode(0), frame, read);
    ASSERT_EQ(port.write(frame), ecu_error::kSuccess);

    uint8_t reply[8] = {};
    uint32_t received = 0;
    const auto start = Clock::now();
    EXPECT_EQ(port.read(reply, 8, received, always), ecu_error::kSuccess);
    // The peer needs about 30 + 20 = 50 ms, against a full wait of 8 x 25 = 200 ms.
    EXPECT_LT(msSince(start), 150) << "the read ends when the bytes are there, not after 200 ms";
    EXPECT_EQ(received, 8u);
    // The first two bytes are the request sent back: address 0x1234 with the top three bits set,
    // 0x12 | 0xE0 = 0xF2, then 0x34.
    EXPECT_EQ(vorn::testing_support::hex(reply, 8), "F2 34 12 34 56 78 9A BC");
    peer.join();
}

TEST_F(PortAdapterTest, AClearedRunFlagEndsAWaitEarly) {
    // The checker holds a pointer to this flag, which the other thread clears while the read is
    // waiting; hence the atomic, declared ahead of both.
    std::atomic<bool> running{true};
    vorn::PortCanRunCheckerBool canRun(&running);
    std::thread stopper([&] {
        std::this_thread::sleep_for(40ms);
        running = false;
    });
    uint8_t buffer[100];
    uint32_t received = 5;
    const auto start = Clock::now();
    EXPECT_EQ(port.read(buffer, 100, received, canRun), ecu_error::kTimeout);
    EXPECT_LT(msSince(start), 1000) << "instead of 100 x 25 ms";
    EXPECT_EQ(received, 0u);
    // The thread uses locals of this test by reference, so it has to end before they go.
    stopper.join();

    const auto drainStart = Clock::now();
    // The flag is already false here, so the drain is cut short from the start instead of sleeping
    // 2000 ms.
    port.drain(2000, false, canRun);
    EXPECT_LT(msSince(drainStart), 500);
}

TEST_F(PortAdapterTest, TracesQueuedAndReceivedBytesUnderItsCategory) {
    auto sink = std::make_shared<RecordingSink>();
    port.setMonitor(sink);
    ASSERT_EQ(port.write(std::vector<uint8_t>{0x4C}), ecu_error::kSuccess);
    ASSERT_TRUE(port.putReceived({1, 2, 3, 4}));
    // Set after the bytes were queued but before they are read. The receive record below still
    // carries the new category, so received bytes are traced when read takes them, not when
    // putReceived queues them.
    port.setTraceCategory(kTraceBlockTransfer);
    std::vector<uint8_t> got;
    ASSERT_EQ(port.readAppend(got, 4, always), ecu_error::kSuccess);
    EXPECT_EQ(port.readAppend(got, 1, always), ecu_error::kTimeout);  // nothing copied, nothing traced

    const auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].header.type, vorn::vcap::RecordTx);
    EXPECT_EQ(records[0].header.format, kTraceDefault);
    EXPECT_EQ(records[0].payload, "\x4C");
    EXPECT_EQ(records[1].header.type, vorn::vcap::RecordRx);
    EXPECT_EQ(records[1].header.format, kTraceBlockTransfer);
    EXPECT_EQ(records[1].payload, std::string("\x01\x02\x03\x04"));

    port.setMonitor(nullptr);
    ASSERT_EQ(port.write(std::vector<uint8_t>{1}), ecu_error::kSuccess);
    // Without a monitor the write still succeeds and the old sink gets no third record.
    EXPECT_EQ(sink->records().size(), 2u);
}

TEST(PortProxy, ForwardsTheLinkAndKeepsItsOwnDefaults) {
    // A target that offers everything a proxy must not pass on.
    struct Rich : Loopback {
        bool hasFileReader(int) override { return true; }
        bool hasFileWriter(int) override { return true; }
        EcuError execute(Operation&, vorn::PortCanRunChecker&) override { return 0; }
        bool address(vorn::String& host, int& p) const override {
            host = "ecu";
            p = 5;
            return true;
        }
        int setAddress(const vorn::String&, int) override { return 0; }
        int maxPacketSize() const override { return 64; }
        void expectReply(int n) override { expected = n; }
        // Stays -1 unless the proxy forwards expectReply, which would make it 4.
        int expected = -1;
    };
    Rich target;
    {
        PortProxy proxy(&target);
        EXPECT_EQ(proxy.typeCode(), port_type::kSimulator);
        EXPECT_EQ(proxy.typeName(), "SIM");
        EXPECT_EQ(proxy.maxPacketSize(), 64);
        EXPECT_EQ(proxy.open(), 0u);
        ASSERT_EQ(proxy.write(std::vector<uint8_t>{5, 6}), 0u);
        std::vector<uint8_t> taken;
        EXPECT_TRUE(target.takeTransmitted(taken, 2));
        target.putReceived({7});
        std::vector<uint8_t> got;
        vorn::PortCanRunCheckerAlways always;
        EXPECT_EQ(proxy.readAppend(got, 1, always), 0u);
        EXPECT_EQ(got, std::vector<uint8_t>{7});
        proxy.setTimeout(321);
        EXPECT_EQ(target.timeout(), 321u);

        EXPECT_FALSE(proxy.hasFileReader(35));
        EXPECT_FALSE(proxy.hasFileWriter(36));
        EXPECT_EQ(proxy.openFileReader(35), nullptr);
        Operation op;
        // The target would return 0 and the proxy's own answer differs, which shows that the
        // operation never reached the target.
        EXPECT_EQ(proxy.execute(op, always), ecu_error::kNoCommandExecuted);
        vorn::String host;
        int p = 0;
        EXPECT_FALSE(proxy.address(host, p));
        EXPECT_EQ(proxy.setAddress(vorn::String("x"), 1), 1);
        proxy.expectReply(4);
        EXPECT_EQ(target.expected, -1);
    }
    // Destroying the proxy left the target alone.
    EXPECT_EQ(target.write(std::vector<uint8_t>{1}), 0u);
}
