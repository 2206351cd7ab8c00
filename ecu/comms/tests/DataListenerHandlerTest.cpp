/*
 * Drives DataListenerHandler by hand with a fake clock and replies made up by the tests. A
 * snapshot of read items is split into stream entries, whose codes are written into a table, and
 * single reads. Work comes from two sides: thread(h) builds the split and hands out the polls that
 * are due, and gui(h) hands out the table writes. With a table, the order is thread, gui, thread,
 * gui, then an answer to each write, and only then can a stream read be expected. Listeners in the
 * shared set receive the values from the replies.
 */
#include "ecu/comms/engine/DataListenerHandler.h"
#include "ecu/protocol/Protocol13bit.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/comms/requests/RwRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::DataListenerHandler;
using comms::ReadItem;
using comms::ScheduleEntry;

// Takes the engine's place for the handler and the COMOK request. It ignores what it is told,
// except that it counts the calls that drop operations.
class QuietEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override { ++drops; }
    void requestOperation(uint64_t, const EcuOperation&) override {}
    void requestError(uint64_t, EcuError) override {}
    void requestMessage(uint64_t, const vorn::String&, CommsMsgLevel) override {}
    void requestProgress(uint64_t, double) override {}
    void requestFinished(uint64_t, EcuError) override {}
    int drops = 0;
};

// A clock that stands still until a test sets ms, so a poll can be checked one millisecond before
// it is due and exactly on time.
struct Ticks : vorn::TickSource {
    uint32_t milliseconds() const override { return ms.load(); }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    std::atomic<uint32_t> ms{0};
};

// Writes a schedule as text: S3@2 is a stream read of the first 3 entries at rate exponent 2, and
// R0@0 is single read 0 at exponent 0.
std::string entries(const std::vector<ScheduleEntry>& s) {
    std::string out;
    for (const ScheduleEntry& e : s)
        out += (out.empty() ? "" : " ") + std::string(e.kind == ScheduleEntry::kStream ? "S" : "R") +
               std::to_string(e.index) + "@" + std::to_string(e.rate);
    return out;
}

// Writes an operation as type, hex address, decimal size and data. In these tests t2 is a single
// read, t3 a table write and t4 a stream read, whose address is a slot number and not a memory
// address.
std::string describe(const Operation& op) {
    char text[64];
    std::snprintf(text, sizeof text, "t%d %X/%u", int(op.message.type), unsigned(op.message.dataRef.address),
                  unsigned(op.message.dataRef.size));
    return text + (op.message.data.size() ? " " + hex(op.message.data) : std::string());
}

class DataListenerHandlerTest : public ::testing::Test {
protected:
    DataListenerHandlerTest() {
        definition = new Vyn;
        auto stream = std::make_unique<DataStream>(definition.get());
        // The table starts at 0x1800 and has 8 entries of 2 bytes, so its last slot, 7, lies at
        // 0x1800 + 7 * 2 = 0x180E.
        stream->setDataRef(EcuDataRef{0x1800, 2, 0});
        stream->setSampleCount(8);
        stream->setByteOrder(2);  // big-endian
        // The raw pointer stays usable after the move, because the definition then owns the same
        // object and the fixture holds the definition.
        streamObject = stream.get();
        definition->setDataStream(std::move(stream));
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String("COMOK"), EcuDataRef{0x1F, 1, 0}));
        definition->finishLoad();
        comok.bind(definition.get());
    }

    DataListenerHandler make() {
        DataListenerHandler::Links links;
        // Both links read the fixture when they are called, so a test can change protocol or
        // maxMessage after make() and the handler gets the new value.
        links.protocol = [this] { return protocol; };
        links.maxMessageSize = [this] { return maxMessage; };
        links.comok = &comok;
        links.ticks = &ticks;
        return DataListenerHandler(&engine, &set, links);
    }

    // The poll reads COMOK as 0: comms are OK until something rechecks.
    void comokReadsZero() {
        Operation read;
        read.error = 0;
        const uint8_t zero = 0;
        read.reply.assign(&zero, 1);
        bool keep = false, flush = false;
        comok.threadNotify(read, keep, flush);
    }

    // Hands out GUI-side operations until there are none.
    std::vector<Operation> gui(DataListenerHandler& h) {
        std::vector<Operation> ops;
        // op is made new in each round, so nothing of the last operation carries over into the
        // next.
        for (Operation op; h.nextOperation(op); op = Operation()) ops.push_back(op);
        return ops;
    }
    std::vector<Operation> thread(DataListenerHandler& h) {
        std::vector<Operation> ops;
        for (Operation op; h.hasThreadWork() && h.nextThreadOperation(op); op = Operation()) ops.push_back(op);
        return ops;
    }
    void answer(DataListenerHandler& h, Operation& op, EcuError error, std::vector<uint8_t> reply = {}) {
        op.error = error;
        op.reply.assign(reply.data(), uint32_t(reply.size()));
        op.timeStamp = 77;
        // Starts as true, so the check below proves that the handler itself clears it.
        bool retry = true;
        h.onReply(op, retry);
        EXPECT_FALSE(retry);
    }

    QuietEngine engine;
    comms::ComokRequest comok{&engine};
    AddressIntervalSet set;
    Ticks ticks;
    ConnectionProtocol protocol{&IProtocolVornExtended::instance(), 8, 8, false};
    uint32_t maxMessage = 64;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    DataStream* streamObject = nullptr;
};

TEST_F(DataListenerHandlerTest, SplitsSortsAndWritesTheStreamTableIntoItsTopSlots) {
    auto h = make();
    h.configure(*streamObject);
    // An item is address, size, address space and rate exponent. It is due every base interval
    // times 2^exponent: every 10 ms at exponent 0 and every 40 ms at exponent 2.
    h.setSnapshot({{0x30, 1, 0, 2},
                   {0x10, 1, 0, 0},
                   {0x20, 1, 0, 0},
                   {0x40, 4, 0, 0},     // too large for the table
                   {0x2000, 1, 0, 0},   // beyond com codes
                   {0x50, 1, 1, 0},     // another address space
                   {0x60, 16, 0, 1}});  // larger than a read: never read
    EXPECT_TRUE(thread(h).empty());  // the table comes first
    EXPECT_TRUE(gui(h).empty());     // nothing split yet: nothing to write
    EXPECT_EQ(h.state(), DataListenerHandler::kPolling);
    ASSERT_TRUE(thread(h).empty());  // builds the schedule
    // Entries are sorted by exponent first, so a fast group is the front part of a slower one: S2
    // covers 0x10 and 0x20, and S3 adds 0x30. R0 to R2 are 0x50, 0x2000 and 0x40. The 16-byte item
    // is in neither list.
    EXPECT_EQ(entries(h.schedule()), "S3@2 S2@0 R0@0 R1@0 R2@0");
    const std::vector<ReadItem> stream = h.streamEntries();
    ASSERT_EQ(stream.size(), 3u);
    EXPECT_EQ(stream[0].address, 0x10u);
    EXPECT_EQ(stream[1].address, 0x20u);
    EXPECT_EQ(stream[2].address, 0x30u);

    // Slots 5, 6 and 7 of 2-byte codes in big-endian order, the first
    // entry in the last slot; the protocol cuts the write into frames.
    std::vector<Operation> writes = gui(h);
    // Three codes are 6 bytes, which go out as 4 bytes at 0x180A and 2 at 0x180E.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(describe(writes[0]), "t3 180A/4 C0 30 C0 20");
    EXPECT_EQ(describe(writes[1]), "t3 180E/2 C0 10");
    EXPECT_EQ(writes[0].tag, DataListenerHandler::kTableWrite);
    // The replies may come in either order. Polling waits for the last one, since a stream read
    // before that would go through a half-written table.
    answer(h, writes[1], 0);
    EXPECT_EQ(h.state(), DataListenerHandler::kTableWriting);  // one still outstanding
    answer(h, writes[0], 0);
    EXPECT_EQ(h.state(), DataListenerHandler::kPolling);

    ticks.ms = 10;  // exponent 0 is due, exponent 2 not yet
    std::vector<std::string> sent;
    for (const Operation& op : thread(h)) sent.push_back(describe(op));
    // t4 6/2 starts at slot 8 - 2 = 6 and returns 2 bytes, one for each value. At 40 ms three
    // entries are wanted, so the read starts at slot 8 - 3 = 5.
    EXPECT_EQ(sent, (std::vector<std::string>{"t4 6/2", "t2 50/1", "t2 2000/1", "t2 40/4"}));
    ticks.ms = 40;  // the slowest stream read brings the fast ones too
    sent.clear();
    for (const Operation& op : thread(h)) sent.push_back(describe(op));
    EXPECT_EQ(sent, (std::vector<std::string>{"t4 5/3", "t2 50/1", "t2 2000/1", "t2 40/4"}));
}

TEST_F(DataListenerHandlerTest, CapacityAndTheMessageSizeLimitTheStream) {
    auto h = make();
    h.configure(*streamObject);
    std::vector<ReadItem> items;
    for (uint32_t i = 0; i < 10; ++i) items.push_back({0x100 + i * 2, 2, 0, 0});
    struct Case {
        uint32_t maxMessage;
        std::size_t stream;
    };
    for (const Case& c : {Case{64, 8}, Case{8, 3}}) {  // capacity 8; 7 bytes carry three 2-byte values
        SCOPED_TRACE(c.maxMessage);
        maxMessage = c.maxMessage;
        // Puts the handler back to its start, so that the same thread, gui, thread order works for
        // the second case too.
        h.reset();
        h.setSnapshot(items);
        thread(h);
        gui(h);
        thread(h);
        EXPECT_EQ(h.streamEntries().size(), c.stream);
        // The items share one rate, so there is one stream read, and each item that found no place
        // in the table becomes a single read: 1 + 2 = 3 with 8 entries in the table, 1 + 7 = 8
        // with 3.
        EXPECT_EQ(h.schedule().size(), 1 + (10 - c.stream));
    }
}

TEST_F(DataListenerHandlerTest, DueTimesHoldAcrossTheClockWrap) {
    auto h = make();  // no table: single reads only
    // This is 16 ms before the 32-bit counter wraps. Exponent 3 means 10 * 8 = 80 ms, so the first
    // due time is the counter value 64, after the wrap.
    ticks.ms = 0xFFFFFFF0u;
    h.setSnapshot({{0x10, 1, 0, 3}});
    EXPECT_TRUE(thread(h).empty());
    EXPECT_EQ(entries(h.schedule()), "R0@3");
    for (uint32_t t : {0xFFFFFFF0u + 79, 0xFFFFFFF0u + 80, 0xFFFFFFF0u + 159, 0xFFFFFFF0u + 160}) {
        SCOPED_TRACE(t);
        ticks.ms = t;
        // Unsigned subtraction gives the true elapsed time across the wrap: 64 - 0xFFFFFFF0 is 80.
        // Comparing the raw counter values would make 64 look earlier than the start.
        const bool due = (t - 0xFFFFFFF0u) % 80 == 0;
        EXPECT_EQ(thread(h).size(), due ? 1u : 0u);
    }
    h.setBaseInterval(5);  // re-timed at once: every 40 ms from now
    const uint32_t t0 = ticks.ms;
    ticks.ms = t0 + 39;
    EXPECT_TRUE(thread(h).empty());
    ticks.ms = t0 + 40;
    EXPECT_EQ(thread(h).size(), 1u);
}

TEST_F(DataListenerHandlerTest, SingleReadsTakeSizesTheProtocolCanSendAndNeverAliasMemory) {
    std::vector<std::string> heard;
    auto callback = std::make_shared<DataListenerCallback>([&](const DataNotification& n) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(n.u);
        heard.push_back(std::to_string(n.range.address) + "=" + vorn::testing_support::hex(data + n.offset, n.range.size));
    });
    DataListener l;
    l.callback = callback;
    l.range = EcuDataRef{0x100, 3, 0};
    set.add(l);

    // A read that cannot be sent whole is left out, not shortened. With 13 address bits, 2 bytes
    // at 0x1FFE end on 0x1FFF and go out, while 2 bytes at 0x1FFF would need 0x2000. In the
    // expected lists shorter reads come first.
    struct Case {
        ConnectionProtocol protocol;
        std::vector<ReadItem> items;
        std::vector<std::string> reads;
    } cases[] = {
        // Long frames carry powers of two: 3 and 5 bytes go as 4 and 8; a
        // 4-byte read at 0xFFFE would run past the 16-bit addresses.
        {ConnectionProtocol(&IProtocolVornExtended::instance(), 8, 8, false),
         {{0x100, 3, 0, 0}, {0x200, 5, 0, 0}, {0x300, 8, 0, 0}, {0xFFFE, 3, 0, 0}, {0xFFFF, 1, 0, 0}},
         {"t2 FFFF/1", "t2 100/4", "t2 200/8", "t2 300/8"}},
        // 13 address bits: nothing above 0x1FFF.
        {ConnectionProtocol(&IProtocolVorn13bit::instance(), 2, 2, false),
         {{0x1FFE, 2, 0, 0}, {0x1FFF, 2, 0, 0}, {0x2000, 1, 0, 0}},
         {"t2 1FFE/2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads.front());
        protocol = c.protocol;
        auto h = make();  // no table: single reads only
        ticks.ms = 0;
        h.setSnapshot(c.items);
        EXPECT_TRUE(thread(h).empty());
        ticks.ms = 10;
        std::vector<Operation> ops = thread(h);
        std::vector<std::string> sent;
        for (const Operation& op : ops) sent.push_back(describe(op));
        EXPECT_EQ(sent, c.reads);
        // The first case is the one with four reads, and ops[1] is its 4-byte read at 0x100, where
        // the listener's range begins.
        if (ops.size() != 4) continue;
        // The listener hears its three bytes out of the four read.
        answer(h, ops[1], 0, {0x11, 0x22, 0x33, 0x44});
        // 0x44 was read just to fill up the size of 4 and is not passed on. 256 is 0x100 in
        // decimal.
        EXPECT_EQ(heard, std::vector<std::string>{"256=11 22 33"});
    }
}

TEST_F(DataListenerHandlerTest, StreamRepliesDeliverEachValueAndStaleGenerationsAreIgnored) {
    std::vector<std::string> heard;
    auto callback = std::make_shared<DataListenerCallback>([&](const DataNotification& n) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(n.u);
        heard.push_back(std::to_string(n.range.address) + "=" + vorn::testing_support::hex(data, n.range.size) +
                        " at " + std::to_string(n.w));
    });
    for (uint32_t address : {0x10u, 0x20u, 0x30u}) {
        DataListener l;
        l.callback = callback;
        l.range = EcuDataRef{address, address == 0x20 ? 2u : 1u, 0};
        set.add(l);
    }
    auto h = make();
    h.configure(*streamObject);
    h.setSnapshot({{0x10, 1, 0, 0}, {0x20, 2, 0, 0}, {0x30, 1, 0, 1}});
    thread(h);
    gui(h);  // no entries yet: straight to polling
    thread(h);
    std::vector<Operation> writes = gui(h);
    ASSERT_EQ(writes.size(), 2u);
    for (Operation& w : writes) answer(h, w, 0);
    ticks.ms = 20;
    std::vector<Operation> reads = thread(h);
    // At 20 ms the entry with exponent 1 is due, and its stream read includes the two faster ones:
    // slot 8 - 3 = 5, and 1 + 2 + 1 = 4 bytes.
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(describe(reads[0]), "t4 5/4");
    // Echo, then the values with the first entry last.
    answer(h, reads[0], 0, {0x99, 0x03, 0x02, 0x02, 0x01});
    // Slot 5 holds the last entry, so after the echo 0x99 the reply begins with 03 for 0x30, then
    // 02 02 for 0x20 and 01 for 0x10. The listeners still hear the values in entry order, stamped
    // with the time of the operation.
    EXPECT_EQ(heard, (std::vector<std::string>{"16=01 at 77", "32=02 02 at 77", "48=03 at 77"}));

    // A new snapshot: replies stamped with the old one are dropped.
    Operation stale = reads[0];
    h.setSnapshot({{0x10, 1, 0, 0}});
    heard.clear();
    // The new snapshot still contains 0x10, but these bytes are laid out for the old table. Read
    // by the new one, which has a single entry, the first value 03 would be taken for that of
    // 0x10.
    answer(h, stale, 0, {0x99, 0x03, 0x02, 0x02, 0x01});
    EXPECT_TRUE(heard.empty());
}

TEST_F(DataListenerHandlerTest, RepeatedStreamFailuresFallBackToSingleReadsUntilCleared) {
    auto h = make();
    h.configure(*streamObject);
    // One round from a new snapshot to an answered table. The failure count has to outlive it,
    // because each round starts with setSnapshot.
    auto polling = [&] {
        h.setSnapshot({{0x10, 1, 0, 0}});
        thread(h);
        gui(h);
        thread(h);
        std::vector<Operation> writes = gui(h);
        for (Operation& w : writes) answer(h, w, 0);
    };
    for (int failure = 1; failure <= 9; ++failure) {
        SCOPED_TRACE(failure);
        polling();
        ticks.ms += 10;
        std::vector<Operation> reads = thread(h);
        ASSERT_EQ(reads.size(), 1u);
        ASSERT_EQ(reads[0].message.type, message_type::kStreamRead);
        comokReadsZero();
        answer(h, reads[0], 55);
        EXPECT_EQ(comok.ok(), 0);  // the failure has the link checked again
        EXPECT_EQ(h.streamFailures(), failure);
    }
    // Round 9 still got a stream read, so eight failures leave the table in use and the ninth
    // turns it off.
    EXPECT_EQ(h.state(), DataListenerHandler::kStreamDisabled);
    h.setSnapshot({{0x10, 1, 0, 0}});
    thread(h);
    gui(h);
    // A new snapshot does not bring the table back; 0x10 is polled by a single read until
    // configure is called.
    EXPECT_EQ(entries(h.schedule()), "R0@0");
    EXPECT_TRUE(h.streamEntries().empty());
    h.configure(*streamObject);  // clears the count: the table is used again
    polling();
    EXPECT_EQ(entries(h.schedule()), "S1@0");
}

TEST_F(DataListenerHandlerTest, AFailedTableWriteDropsTheRestAndStartsOverWhileAnEmptySetSendsNothing) {
    auto h = make();
    h.configure(*streamObject);
    EXPECT_FALSE(h.hasWork());  // nobody listens
    EXPECT_TRUE(gui(h).empty());
    EXPECT_TRUE(thread(h).empty());

    h.reset();
    h.setSnapshot({{0x10, 1, 0, 0}, {0x11, 1, 0, 0}, {0x12, 1, 0, 0}});
    thread(h);
    gui(h);
    thread(h);
    std::vector<Operation> writes = gui(h);
    ASSERT_EQ(writes.size(), 2u);
    comokReadsZero();
    answer(h, writes[0], 55);
    EXPECT_EQ(engine.drops, 1);  // the other piece of the table goes too
    EXPECT_EQ(comok.ok(), 0);
    EXPECT_EQ(h.state(), DataListenerHandler::kTableToWrite);
    // The schedule goes with the table, so nothing is polled through slots that may be half
    // written.
    EXPECT_TRUE(h.schedule().empty());
    // After a new snapshot, a late reply to the old table is ignored.
    h.setSnapshot({{0x10, 1, 0, 0}});
    answer(h, writes[1], 0);
    // If the late success counted, the handler could go on to poll although the new table has not
    // been written.
    EXPECT_EQ(h.state(), DataListenerHandler::kTableToWrite);
}

}  // namespace
}  // namespace vorncom::testing
