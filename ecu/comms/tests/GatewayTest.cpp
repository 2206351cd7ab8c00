/*
 * Runs the gateway against ports that answer from a script, to check time-outs, error codes and
 * the split of batched replies. OpenGateway opens one on a scripted factory and keeps a pointer to
 * the port it made; a test then swaps the script or sets a write error and compares what an
 * exchange returns. Baud rate and multiplier must be in the factory before the open, since the
 * time-outs derive from them. The last test needs no port and checks how connection lengths are
 * narrowed.
 */
#include "ecu/comms/engine/Gateway.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/protocol/Protocol13bit.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/comms/tests/ScriptedPort.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vorncom::testing {
namespace {

using comms::Gateway;

struct OpenGateway {
    explicit OpenGateway(int baud = 0, double multiplier = 1.0) {
        factory->baud = baud;
        factory->multiplier = multiplier;
        factory->script = answer13bit;
        // EXPECT and not ASSERT, because a constructor can't return the way a fatal assertion
        // does.
        EXPECT_EQ(gateway.open(), 0u);
        port = factory->last;
    }
    // Must stay declared before the gateway, which is built from it.
    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
    Gateway gateway{factory, nullptr};
    // Borrowed, not owned.
    ScriptedPort* port = nullptr;
};

// Fractions are cut off. At 9600 baud 32 characters take 352 bits or 36.6 ms, giving 36 + 25 = 61,
// and 8 characters take 9.1 ms, giving 9 + 25 = 34. At 115200 this becomes 3 + 25 and 0 + 25. The
// value set is the asked time, or the base when 0 is asked, times the multiplier and never below
// the minimum: 100 at 1.5 gives 150, while 4 at 2.0 gives 8 and is raised to 10.
TEST(Gateway, TimeoutsFollowBaudRateMultiplierAndMinimum) {
    struct Case {
        int baud;
        double multiplier;
        uint32_t asked;
        uint32_t base, minimum, set;
    } cases[] = {
        {9600, 1.0, 0, 61, 34, 61},      // 32 and 8 characters of 11 bits, plus 25 ms
        {115200, 1.0, 0, 28, 25, 28},
        {115200, 1.0, 5, 28, 25, 25},    // raised to the minimum
        {0, 2.0, 0, 300, 10, 600},       // no rate: base and minimum stay
        {0, 2.0, 4, 300, 10, 10},        // 8 raised to the minimum
        {0, 0.05, 0, 300, 10, 300},      // a tiny multiplier is ignored
        {0, 0.0, 120, 300, 10, 120},
        {9600, 1.5, 100, 61, 34, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + " x" + std::to_string(c.multiplier) + " " + std::to_string(c.asked));
        OpenGateway g(c.baud, c.multiplier);
        EXPECT_EQ(g.gateway.baseTimeout(), c.base);
        EXPECT_EQ(g.gateway.minimumTimeout(), c.minimum);
        g.gateway.setTimeout(c.asked);
        EXPECT_EQ(g.port->timeout(), c.set);
    }
    // Without a rate the open sets 500 ms, scaled like any other.
    OpenGateway plain;
    EXPECT_EQ(plain.port->timeoutsSet.front(), 500u);
}

TEST(Gateway, OpenFailuresAndMissingPorts) {
    auto factory = std::make_shared<ScriptedFactory>();
    Gateway gateway(factory, nullptr);
    factory->openResult = 5;
    EXPECT_EQ(gateway.open(), 5u);
    // A port that fails to open isn't kept, and the gateway then answers portGone as it does for a
    // device that was pulled out.
    EXPECT_FALSE(gateway.hasPort());
    EXPECT_EQ(gateway.portGone(), 2);
    factory->makePorts = false;
    EXPECT_THROW(gateway.open(), vorn::Exception);
    factory->makePorts = true;
    factory->openResult = 0;
    ASSERT_EQ(gateway.open(), 0u);
    EXPECT_EQ(gateway.portGone(), 0);
    factory->last.load()->present = false;
    EXPECT_EQ(gateway.portGone(), 2);
    // A second open re-opens the same port.
    EXPECT_EQ(gateway.open(), 0u);
    // The last open asks the factory for nothing new; it raises the open count of the existing
    // port to 2 instead.
    EXPECT_EQ(factory->made.load(), 3);
    EXPECT_EQ(factory->last.load()->opens.load(), 2);
}

TEST(Gateway, SingleExchangesAndTheirFailures) {
    OpenGateway g;
    Operation read;
    read.message = message(2, 0x1234, 2);
    EXPECT_EQ(g.gateway.exchange(read, 0), 0u);
    // The reply holds only the data; the echoed head of the frame has been checked and removed.
    EXPECT_EQ(hex(read.reply), "34 34");

    // Type 30 touches nothing.
    Operation nothing;
    nothing.message = message(30);
    EXPECT_EQ(g.gateway.exchange(nothing, 0), 0u);
    // Still the one frame of the read before.
    EXPECT_EQ(g.port->frames.size(), 1u);

    // A write that expects no reply completes after the write.
    g.port->setScript({});
    Operation quiet;
    quiet.message = message(3, 0x10, 1, {1}, CommsMessage::kBatchable, 0xFF);
    EXPECT_EQ(g.gateway.exchange(quiet, 0), 0u);

    // Silence: a receive time-out; a wrong echo: rejected with data cleared.
    Operation silent;
    silent.message = message(2, 0x20, 2);
    EXPECT_EQ(g.gateway.exchange(silent, 0), ecu_error::kTimeout | ecu_error::kReceive);
    // The reply has the full length and only the echoed address is off by one, so it is refused
    // for its content and not for a shortfall.
    g.port->setScript([](const ByteVector& f) { return ByteVector{f[0], uint8_t(f[1] + 1), 1, 2}; });
    Operation garbled;
    garbled.message = message(2, 0x20, 2);
    EXPECT_EQ(g.gateway.exchange(garbled, 0), ecu_error::kReplyRejected);
    EXPECT_EQ(garbled.reply.size(), 0u);
    // A failed write carries the send phase.
    g.port->writeError = ecu_error::kIo;
    Operation lost;
    lost.message = message(2, 0x20, 2);
    EXPECT_EQ(g.gateway.exchange(lost, 0), ecu_error::kIo | ecu_error::kSend);
    // A stop cuts a read short with "Closed connection".
    g.port->writeError = 0;
    // One byte is less than the read wants, so it would go on waiting; the stop ends it with a
    // code of its own in place of a time-out.
    g.port->setScript([](const ByteVector& f) { return ByteVector{f[0]}; });
    g.gateway.setCanRun(false);
    Operation stopped;
    stopped.message = message(2, 0x20, 2);
    EXPECT_EQ(g.gateway.exchange(stopped, 0), 55u);
}

TEST(Gateway, BatchesCheckEachSliceAndFailWhole) {
    OpenGateway g;
    Operation ops[3];
    Operation* list[3] = {&ops[0], &ops[1], &ops[2]};
    for (int i = 0; i < 3; ++i) ops[i].message = message(2, uint32_t(0x10 + i), 2);
    // The second reply echoes a wrong address.
    g.port->setScript([](const ByteVector& batch) {
        // Each request is two bytes and each reply four: two echoed and two of data. The request
        // at i == 2 is the second one, whose address byte 0x11 comes back as 0x19.
        ByteVector out;
        for (std::size_t i = 0; i + 1 < batch.size(); i += 2) {
            const uint8_t low = i == 2 ? uint8_t(batch[i + 1] + 8) : batch[i + 1];
            out.insert(out.end(), {batch[i], low, batch[i + 1], batch[i + 1]});
        }
        return out;
    });
    // The call as a whole reports the failure, yet the first and third operations keep error 0 and
    // their data, since each slice is checked by itself.
    EXPECT_EQ(g.gateway.exchangeMany(list, 3), ecu_error::kReplyRejected);
    EXPECT_EQ(g.port->frames.size(), 1u);  // one port write
    EXPECT_EQ(ops[0].error, 0u);
    EXPECT_EQ(hex(ops[0].reply), "10 10");
    EXPECT_EQ(ops[1].error, ecu_error::kReplyRejected);
    EXPECT_EQ(ops[1].reply.size(), 0u);
    EXPECT_EQ(ops[2].error, 0u);
    EXPECT_EQ(hex(ops[2].reply), "12 12");

    // One byte too few: every operation gets the read's error.
    g.port->setScript([](const ByteVector& batch) {
        ByteVector out;
        for (std::size_t i = 0; i + 1 < batch.size(); i += 2) out.insert(out.end(), {batch[i], batch[i + 1], 0, 0});
        // Seven of eight bytes arrive. The first reply is complete, but a short read fails the
        // batch before any slice is handed out.
        out.pop_back();
        return out;
    });
    Operation more[2];
    Operation* pair[2] = {&more[0], &more[1]};
    more[0].message = message(2, 0x30, 2);
    more[1].message = message(2, 0x32, 2);
    const EcuError e = g.gateway.exchangeMany(pair, 2);
    EXPECT_EQ(e, ecu_error::kPartialRead | ecu_error::kReceive);
    EXPECT_EQ(more[0].error, e);
    EXPECT_EQ(more[1].error, e);
}

TEST(Gateway, TransferRateChangeWaitsOnlyWhenTheRateChanges) {
    OpenGateway g(9600);
    auto t0 = std::chrono::steady_clock::now();
    g.gateway.setTransferRate(9600);
    // The same rate must skip the wait of at least a second that a real change takes.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    t0 = std::chrono::steady_clock::now();
    g.gateway.setTransferRate(57600);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(g.gateway.transferRate(), 57600u);
}

// Code 0 caps the read at 2. Code 1 leaves 4 bytes of the packet for other use: 8 gives 4, and
// 0xFFFF gives 0xFFFB, which cuts 70000 but not 16. Code 2 ignores the packet size.
TEST(ConnectionLengths, NarrowedToWhatProtocolAndPortCarry) {
    struct Case {
        int code, read, write;
        uint32_t packet;
        int readOut, writeOut;
    } cases[] = {
        {0, 4, 1, 0xFFFF, 2, 1},
        {0, 2, 2, 8, 2, 2},
        {1, 64, 64, 8, 4, 4},
        {1, 64, 64, 0xFFFF, 64, 64},
        {1, 70000, 16, 0xFFFF, 0xFFFB, 16},
        {1, 64, 64, 4, 64, 64},  // packets of 4 or less leave the lengths
        {2, 64, 64, 8, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.read) + " " + std::to_string(c.packet));
        ConnectionProtocol p = ConnectionProtocol::fromCode(c.code);
        p.readLength = c.read;
        p.writeLength = c.write;
        comms::narrowConnectionLengths(p, c.packet);
        EXPECT_EQ(p.readLength, c.readOut);
        EXPECT_EQ(p.writeLength, c.writeOut);
    }
}

}  // namespace
}  // namespace vorncom::testing
