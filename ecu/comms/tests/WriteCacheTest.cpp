/*
 * Drives a write cache the way the comms engine would, with no ECU or thread behind it. Tests put
 * byte ranges into the cache, take operations out one at a time, and answer them by hand as
 * confirmed or failed. The fixture keeps the operations it took in a list, so a test confirms them
 * by index and in an order it chooses. A range passes from the current generation to in flight to
 * confirmed or dropped, and the tests pin what merges, what must wait and what is reported at each
 * stage. Split sizes come from a protocol object that a test may replace before it writes.
 */
#include "ecu/comms/engine/WriteCache.h"
#include "ecu/protocol/Protocol13bit.h"
#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/comms/requests/RwRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::WriteCache;

// Keeps the messages as level number, space, text, so one string comparison checks both; the other
// callbacks are ignored here.
class RecordingEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const EcuOperation&) override {}
    void requestError(uint64_t, EcuError) override {}
    void requestMessage(uint64_t, const vorn::String& text, CommsMsgLevel level) override {
        messages.push_back(std::to_string(int(level)) + " " + text.ToStdString());
    }
    void requestProgress(uint64_t, double) override {}
    void requestFinished(uint64_t, EcuError) override {}
    std::vector<std::string> messages;
};

// Bytes are held as int so that cases can use plain brace lists; the extension defaults to 0 and
// is spelled out where a case is about extensions.
struct Write {
    uint32_t address;
    std::vector<int> bytes;
    uint16_t extension = 0;
};

// The byte vector dies when this returns, yet the tests read the bytes back later, so they rely on
// the cache holding its own copy.
void put(WriteCache& cache, const Write& w) {
    std::vector<uint8_t> b(w.bytes.begin(), w.bytes.end());
    cache.write(EcuDataRef{w.address, uint32_t(b.size()), w.extension}, b.data());
}

// "ext:address=bytes" for each block of the current generation.
std::string blocks(const WriteCache& cache) {
    std::string out;
    // The key carries the extension in its top 16 bits and the address in its low 32, so
    // 0x0001000000000100 prints as "1:100". Expected strings therefore list extension 0 before
    // extension 1, whatever the order of the writes.
    for (const auto& [key, data] : cache.currentGeneration()) {
        char head[40];
        std::snprintf(head, sizeof head, "%s%u:%X=", out.empty() ? "" : " | ", unsigned(key >> 48),
                      unsigned(key & 0xFFFFFFFF));
        out += head + vorn::testing_support::hex(data.data(), data.size());
    }
    return out;
}

std::string describe(const Operation& op) {
    char head[40];
    std::snprintf(head, sizeof head, "%u:%X/%u=", unsigned(op.message.dataRef.extension),
                  unsigned(op.message.dataRef.address), unsigned(op.message.dataRef.size));
    return head + hex(op.message.data);
}

// The definition needs a COMOK channel and a finished load before the COMOK request is bound to
// it. The constructor body does this after all members exist.
class WriteCacheTest : public ::testing::Test {
protected:
    WriteCacheTest() {
        definition = new Vyn;
        definition->channels().append(
            std::make_unique<Parameter>(definition.get(), vorn::String("COMOK"), EcuDataRef{0x10, 1, 0}));
        definition->finishLoad();
        comok.bind(definition.get());
    }

    // One operation, described; "" when the cache hands out none.
    std::string next() {
        Operation op;
        // Starts from a non-zero error, so an operation that was handed out but not answered
        // cannot pass for a confirmed one.
        op.error = ecu_error::kNoCommandExecuted;
        if (!cache.nextOperation(op)) return "";
        EXPECT_EQ(op.message.type, message_type::kWrite);
        EXPECT_TRUE(op.needsCommsOk);
        ops.push_back(op);
        return describe(op);
    }

    // The poll reads COMOK as 0: comms are OK until something rechecks.
    void comokReadsZero() {
        // Plays the part of a successful poll by passing a one-byte zero reply straight to the
        // COMOK request; the two output flags do not matter to these tests.
        Operation read;
        read.error = 0;
        const uint8_t zero = 0;
        read.reply.assign(&zero, 1);
        bool keep = false, flush = false;
        comok.threadNotify(read, keep, flush);
    }

    // Confirms the operation handed out at index i.
    void confirm(std::size_t i) {
        ops[i].error = 0;
        // Starts as true so that the check below proves onReply cleared it.
        bool retry = true;
        cache.onReply(ops[i], retry);
        EXPECT_FALSE(retry);
    }

    // Declaration order matters: the COMOK request and the cache take pointers to members above
    // them, and destruction in reverse order removes the cache first.
    RecordingEngine engine;
    comms::ComokRequest comok{&engine};
    vorn::RefCountedGuardedPtr<Vyn> definition;
    ConnectionProtocol protocol{&IProtocolVornExtended::instance(), 64, 64, false};
    std::vector<std::string> errors;
    // The first callback reads the protocol member at each call, so a test changes the piece size
    // by assigning that member.
    WriteCache cache{&engine, &comok, [this] { return protocol; },
                     [this](const Operation& op) { errors.push_back(describe(op)); }};
    std::vector<Operation> ops;
};

TEST_F(WriteCacheTest, MergesOverlappingAndTouchingWritesButNeverAcrossExtensions) {
    struct Case {
        const char* name;
        std::vector<Write> writes;
        std::string blocks;
    };
    // In the first case 0x100..0x103 meets 0x102..0x105: 01 02 survive from the old write and 07
    // 08 09 0A come from the new one. In the last case the end after 0xFFFFFFFF must neither wrap
    // to 0 nor count as the start of extension 1.
    const std::vector<Case> cases = {
        {"overlap keeps the newest bytes",
         {{0x100, {1, 2, 3, 4}}, {0x102, {7, 8, 9, 10}}},
         "0:100=01 02 07 08 09 0A"},
        {"touching ranges merge", {{0x100, {1, 2}}, {0x102, {3, 4}}}, "0:100=01 02 03 04"},
        {"touching from below merges backwards", {{0x104, {5}}, {0x102, {3, 4}}}, "0:102=03 04 05"},
        {"a gap keeps blocks apart", {{0x100, {1}}, {0x102, {3}}}, "0:100=01 | 0:102=03"},
        {"a write bridging two blocks joins them",
         {{0x100, {1}}, {0x104, {5}}, {0x101, {2, 3, 4}}},
         "0:100=01 02 03 04 05"},
        {"a write inside a block replaces its bytes only",
         {{0x100, {1, 2, 3, 4}}, {0x101, {9}}},
         "0:100=01 09 03 04"},
        {"a write covering several blocks swallows them",
         {{0x101, {1}}, {0x103, {3}}, {0x100, {9, 9, 9, 9, 9}}},
         "0:100=09 09 09 09 09"},
        {"the same address in two extensions stays two blocks",
         {{0x100, {1, 2}}, {0x100, {3, 4}, 1}},
         "0:100=01 02 | 1:100=03 04"},
        {"touching ranges of different extensions stay apart",
         {{0x100, {1, 2}, 1}, {0x102, {3}, 2}, {0x102, {4}, 0}},
         "0:102=04 | 1:100=01 02 | 2:102=03"},
        {"the top of one address space does not reach the next",
         {{0xFFFFFFFF, {1}, 0}, {0x0, {2}, 1}},
         "0:FFFFFFFF=01 | 1:0=02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own cache, because blocks left by an earlier case would merge with
        // the new writes. No operation is answered here, so the error callback stays empty.
        WriteCache fresh(&engine, &comok, [this] { return protocol; }, {});
        for (const Write& w : c.writes) put(fresh, w);
        EXPECT_EQ(blocks(fresh), c.blocks);
    }
}

TEST_F(WriteCacheTest, PendingRangesAreAnsweredPerExtension) {
    put(cache, {0x100, {1, 2, 3, 4}});
    put(cache, {0x200, {1, 2}, 3});
    struct Case {
        EcuDataRef range;
        bool pending;
    };
    // The two ends are treated differently. For the block 0x100..0x103, a range starting at 0x104
    // counts as pending although it shares no byte, while one ending at 0xFF does not.
    const std::vector<Case> cases = {
        {{0x104, 4, 0}, true},   // starts right at the block's end
        {{0x105, 3, 0}, false},  // past it
        {{0xFC, 4, 0}, false},   // ends where the block starts
        {{0xFD, 4, 0}, true},
        {{0x100, 4, 1}, false},  // same address, another extension
        {{0x201, 1, 3}, true},
        {{0x201, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.range.address << " ext " << c.range.extension);
        EXPECT_EQ(cache.isPending(c.range), c.pending);
    }
    // In flight still counts as pending, and only its own extension.
    EXPECT_EQ(next(), "0:100/4=01 02 03 04");
    EXPECT_TRUE(cache.isPending({0x102, 1, 0}));
    EXPECT_EQ(next(), "3:200/2=01 02");
    EXPECT_TRUE(cache.isPending({0x201, 1, 3}));
    EXPECT_FALSE(cache.isPending({0x201, 1, 0}));
    confirm(0);
    EXPECT_FALSE(cache.isPending({0x102, 1, 0}));
    confirm(1);
    EXPECT_TRUE(cache.isEmpty());
}

TEST_F(WriteCacheTest, OneByteWriteLengthSendsEachByteAndInFlightKeepsTheCacheBusy) {
    protocol = ConnectionProtocol(&IProtocolVorn13bit::instance(), 1, 1, false);
    put(cache, {0x100, {1, 2, 3}});
    EXPECT_EQ(next(), "0:100/1=01");
    EXPECT_EQ(next(), "0:101/1=02");
    EXPECT_EQ(next(), "0:102/1=03");
    EXPECT_EQ(next(), "");
    // hasWork asks whether bytes are still to be handed out, while isEmpty also waits for
    // confirmations. Code that must know the ECU has everything needs isEmpty.
    EXPECT_FALSE(cache.hasWork());
    EXPECT_FALSE(cache.isEmpty());  // both generations empty, pieces in flight
    for (std::size_t i = 0; i < 3; ++i) confirm(i);
    EXPECT_TRUE(cache.isEmpty());
}

TEST_F(WriteCacheTest, BytesInFlightWaitWhileTheRestOfTheirBlockIsSent) {
    protocol = ConnectionProtocol(&IProtocolVornExtended::instance(), 2, 2, false);
    put(cache, {0x102, {1, 2}});
    EXPECT_EQ(next(), "0:102/2=01 02");
    // Newer bytes over the piece in flight, and around it.
    put(cache, {0x100, {9, 9, 8, 8, 7, 7}});
    EXPECT_EQ(blocks(cache), "0:100=09 09 08 08 07 07");
    EXPECT_EQ(next(), "0:100/2=09 09");  // before the piece
    EXPECT_EQ(next(), "0:104/2=07 07");  // after it
    EXPECT_EQ(next(), "");               // the rest waits for the piece
    // Work can exist while nextOperation yields nothing: the two bytes at 0x102 are held back so
    // that two writes to the same address are not in flight together. A caller must not loop on
    // hasWork alone.
    EXPECT_TRUE(cache.hasWork());
    confirm(0);
    EXPECT_EQ(next(), "0:102/2=08 08");  // sent again, with the newer bytes
    for (std::size_t i = 1; i < ops.size(); ++i) confirm(i);
    EXPECT_TRUE(cache.isEmpty());
}

TEST_F(WriteCacheTest, GenerationsAfterAFlushAndWithCachingOffAreSentInOrder) {
    put(cache, {0x100, {1}});
    cache.flush();
    cache.flush();  // an empty generation is not doubled
    put(cache, {0x100, {2}});
    // Touches the write before it in the same generation, so the two go out as one piece of two
    // bytes, 02 03.
    put(cache, {0x101, {3}});
    EXPECT_EQ(cache.laterGenerations(), 1u);
    EXPECT_EQ(next(), "0:100/1=01");
    EXPECT_EQ(next(), "");  // the next generation waits for the confirmation
    confirm(0);
    EXPECT_EQ(next(), "0:100/2=02 03");
    confirm(1);
    EXPECT_TRUE(cache.isEmpty());

    // With caching off, the second write to 0x100 does not replace the first: 04 and 05 are both
    // sent, the second after the first is confirmed. Operation indexes go on from 2 because the
    // list is not cleared.
    cache.setEnabled(false);
    put(cache, {0x100, {4}});
    put(cache, {0x100, {5}});
    EXPECT_EQ(next(), "0:100/1=04");
    confirm(2);
    EXPECT_EQ(next(), "0:100/1=05");
    confirm(3);
    EXPECT_TRUE(cache.isEmpty());
}

TEST_F(WriteCacheTest, APieceFailingSixTimesIsReportedDroppedAndTheNextGenerationGoes) {
    put(cache, {0x1234, {1, 2}});
    cache.flush();
    put(cache, {0x2000, {3}, 2});
    EXPECT_EQ(next(), "0:1234/2=01 02");
    // Refers into the operation list, which next() may reallocate, so it must not be used after
    // the call to next() at the end.
    Operation& op = ops[0];
    for (uint32_t attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        // Comms OK is set again before each failure; otherwise the check that the failure cleared
        // it would pass from the second round on without proving anything.
        comokReadsZero();
        ASSERT_EQ(comok.ok(), 1);
        op.retryCount = attempt;
        op.error = 55;
        bool retry = false;
        cache.onReply(op, retry);
        // Retry counts 0 to 4 ask for another try and 5 ends it, which makes six sends in all. The
        // range stays pending exactly as long as retries go on.
        EXPECT_EQ(retry, attempt < 5);
        EXPECT_EQ(comok.ok(), 0);  // every failure has comms OK checked again
        EXPECT_EQ(cache.isPending({0x1234, 1, 0}), attempt < 5);
    }
    EXPECT_EQ(op.error, WriteCache::kWriteGivenUp);
    EXPECT_EQ(engine.messages, std::vector<std::string>{"3 Write failed to address 0x00001234, size 2"});
    EXPECT_EQ(errors, std::vector<std::string>{"0:1234/2=01 02"});
    // Dropping a piece releases the next generation just as a confirmation does, so one dead
    // address does not block later writes.
    EXPECT_EQ(next(), "2:2000/1=03");
}

TEST_F(WriteCacheTest, ConfirmedPiecesAreSignalledWithTheirExtensionAndProgress) {
    std::vector<std::string> seen;
    cache.written.connect([&](const EcuDataRef& ref, const uint8_t* data) {
        seen.push_back(std::to_string(ref.extension) + ":" + std::to_string(ref.address) + "/" +
                       std::to_string(ref.size) + (data ? " data" : " none"));
    });
    put(cache, {0x10, {1, 2}, 1});
    put(cache, {0x20, {3, 4}, 0});
    EXPECT_EQ(cache.pendingBytes(), 4u);
    next();
    next();
    confirm(0);
    // Progress counts bytes: two of the four are confirmed here.
    EXPECT_DOUBLE_EQ(cache.progress(), 0.5);
    confirm(1);
    EXPECT_DOUBLE_EQ(cache.progress(), 1.0);
    // Extension 0 was written second but is handed out first, so its address 0x20, printed as 32,
    // leads. The signal carries size 0 and a null data pointer, so a listener must not read
    // through it.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:32/0 none", "1:16/0 none"}));
}

}  // namespace
}  // namespace vorncom::testing
