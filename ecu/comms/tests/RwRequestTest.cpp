#include "ecu/protocol/ProtocolExtended.h"
#include "ecu/comms/requests/RwRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::RwRequest;

// Records what requests report, in order.
class FakeEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override { events.push_back("drop"); }
    void requestOperation(uint64_t, const EcuOperation& op) override { events.push_back("operation " + hex(op.reply)); }
    void requestError(uint64_t, EcuError e) override { events.push_back("error " + std::to_string(e)); }
    void requestMessage(uint64_t, const vorn::String&, CommsMsgLevel) override {}
    void requestProgress(uint64_t, double p) override { events.push_back("progress " + std::to_string(int(p * 10))); }
    void requestFinished(uint64_t, EcuError e) override { events.push_back("finished " + std::to_string(e)); }
    std::vector<std::string> events;
};

ConnectionProtocol extended() {
    return ConnectionProtocol(&IProtocolVornExtended::instance(), 64, 64, false);
}

// Hands out every operation the request gives.
std::vector<Operation> drain(RwRequest& request) {
    std::vector<Operation> ops;
    while (request.hasWork()) {
        Operation op;
        if (!request.nextOperation(op)) break;
        ops.push_back(std::move(op));
    }
    return ops;
}

TEST(RwRequest, ChunksAtTheLimitAndCollectsRepliesInPlace) {
    FakeEngine engine;
    RwRequest request(&engine, 7, message(2, 0x100, 10, {}, CommsMessage::kLongForm | CommsMessage::kBatchable), 4,
                      extended);
    std::vector<Operation> ops = drain(request);
    ASSERT_EQ(ops.size(), 3u);
    const uint32_t sizes[] = {4, 4, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ops[i].message.dataRef.size, sizes[i]);
        EXPECT_EQ(ops[i].offset, i * 4);
        EXPECT_EQ(ops[i].message.dataRef.address, 0x100u + uint32_t(i) * 4);
        EXPECT_FALSE(ops[i].needsCommsOk);  // reads run while comms are not OK
    }
    EXPECT_TRUE(request.partial());
    // Replies in a different order still land at their offsets.
    for (int i : {2, 0, 1}) {
        std::vector<uint8_t> data(ops[i].message.dataRef.size, uint8_t(0xA0 + i));
        ops[i].reply.assign(data.data(), uint32_t(data.size()));
        ops[i].error = 0;
        bool retry = true;
        request.onReply(ops[i], retry);
        EXPECT_FALSE(retry);
    }
    EXPECT_EQ(engine.events, (std::vector<std::string>{"progress 8", "progress 0", "progress 4",
                                                       "operation A0 A0 A0 A0 A1 A1 A1 A1 A2 A2", "finished 0"}));
    EXPECT_TRUE(request.isComplete());
}

TEST(RwRequest, SingleChunkTakesTheReplyAsItIsAndWritesCarryTheirData) {
    FakeEngine engine;
    RwRequest read(&engine, 1, message(2, 0x10, 2), -1, extended);
    auto ops = drain(read);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FALSE(read.partial());
    ops[0].error = 0;
    ops[0].reply.assign(std::vector<uint8_t>{1, 2, 3}.data(), 3);
    bool retry = false;
    read.onReply(ops[0], retry);
    EXPECT_EQ(engine.events[1], "operation 01 02 03");

    RwRequest write(&engine, 2, message(3, 0x100, 6, {1, 2, 3, 4, 5, 6}, CommsMessage::kLongForm), 4, extended);
    ops = drain(write);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(hex(ops[0].message.data), "01 02 03 04");
    EXPECT_EQ(hex(ops[1].message.data), "05 06");
    EXPECT_TRUE(ops[0].needsCommsOk);  // writes wait for comms OK

    // A raw frame is one operation that never waits.
    RwRequest raw(&engine, 3, message(40, 0, 1, {9, 8, 7}), -1, extended);
    ops = drain(raw);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FALSE(ops[0].needsCommsOk);
    EXPECT_EQ(hex(ops[0].message.data), "09 08 07");
    EXPECT_FALSE(raw.hasWork());
}

TEST(RwRequest, FailedChunkRetriesUntilTheLimitThenCompletesWithItsError) {
    for (int32_t maxRetries : {0, 3, 16}) {
        SCOPED_TRACE(maxRetries);
        FakeEngine engine;
        RwRequest request(&engine, 1, message(2, 0x10, 2), -1, extended);
        request.maxRetries = maxRetries;
        auto ops = drain(request);
        Operation& op = ops[0];
        int sends = 0;
        for (;;) {
            ++sends;
            op.error = ecu_error::kTimeout | ecu_error::kReceive;
            bool retry = false;
            request.onReply(op, retry);
            if (!retry) break;
            ++op.retryCount;  // as the engine does before it queues the chunk again
            ASSERT_LT(sends, 100);
        }
        EXPECT_EQ(sends, maxRetries + 1);
        EXPECT_EQ(engine.events, std::vector<std::string>{"finished " + std::to_string(ecu_error::kTimeout |
                                                                                        ecu_error::kReceive)});
    }
    // Without a limit the chunk is retried until the request is cancelled.
    FakeEngine engine;
    RwRequest endless(&engine, 1, message(2, 0x10, 2), -1, extended);
    endless.maxRetries = -1;
    auto ops = drain(endless);
    ops[0].retryCount = 1000;
    ops[0].error = 0x2000;
    bool retry = false;
    endless.onReply(ops[0], retry);
    EXPECT_TRUE(retry);
    endless.cancel();
    EXPECT_EQ(engine.events, (std::vector<std::string>{"drop", "finished " + std::to_string(ecu_error::kAborted)}));
}

TEST(ComokRequest, InactiveWithoutADefinitionChannel) {
    FakeEngine engine;
    comms::ComokRequest poll(&engine);
    EXPECT_EQ(poll.ok(), 1);
    poll.bind(nullptr);
    EXPECT_FALSE(poll.active());
    EXPECT_EQ(poll.ok(), 1);
    poll.forceRecheck();
    EXPECT_EQ(poll.ok(), 1);
    Operation op;
    EXPECT_FALSE(poll.nextThreadOperation(op));
}

}  // namespace
}  // namespace vorncom::testing
