#include "ecu/comms/requests/Request.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::comms;

// A request that hands out two operations and completes when both replied.
namespace {

class TwoReads : public VornCommsRequest {
public:
    using VornCommsRequest::VornCommsRequest;

    bool hasWork() override { return handedOut < 2; }
    bool nextOperation(Operation& op) override {
        if (handedOut == 2) return false;
        op.message.type = message_type::kRead;
        op.tag = handedOut++;
        queued.push_back(op.tag);
        return true;
    }
    void onReply(Operation& op, bool& retry) override {
        ++replies;
        retry = false;
        if (op.error) {
            reportError(op.error);
            complete(op.error);
        }
    }

    std::vector<int> queued;  // the engine's queue, as far as this test needs one
    int handedOut = 0;
    int replies = 0;
};

}  // namespace

namespace {

// Records what requests tell their engine, in order.
struct FakeEngine : RequestEngine {
    void dropOperations(VornCommsRequest& request) override {
        calls.push_back("drop");
        auto& reads = dynamic_cast<TwoReads&>(request);
        dropped += int(reads.queued.size());
        reads.queued.clear();
    }
    void requestOperation(uint64_t id, const EcuOperation&) override { calls.push_back("operation " + n(id)); }
    void requestError(uint64_t id, EcuError e) override { calls.push_back("error " + n(id) + " " + n(e)); }
    void requestMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        calls.push_back("message " + n(id) + " " + vorn::toUtf8(text) + " " + n(level));
    }
    void requestProgress(uint64_t id, double f) override { calls.push_back("progress " + n(id) + " " + n(f)); }
    void requestFinished(uint64_t id, EcuError e) override { calls.push_back("finished " + n(id) + " " + n(e)); }

    template <class T>
    static std::string n(T v) {
        return std::to_string(v);
    }

    std::vector<std::string> calls;
    int dropped = 0;
};

}  // namespace

TEST(Request, CancelDropsQueuedOperationsAndCompletesOnceAsAborted) {
    FakeEngine engine;
    TwoReads request(&engine, 7);
    std::vector<EcuError> finished;
    request.signals().finished->connect([&](EcuError e, int) { finished.push_back(e); });

    Operation a, b;
    ASSERT_TRUE(request.nextOperation(a));
    ASSERT_TRUE(request.nextOperation(b));
    EXPECT_FALSE(request.isComplete());

    request.cancel();
    request.cancel();
    request.complete(0);
    EXPECT_TRUE(request.isComplete());
    EXPECT_EQ(finished, std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_EQ(engine.dropped, 2);
    EXPECT_EQ(request.replies, 0);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"drop", "finished 7 16777216"}));
}

TEST(Request, ReportsReachTheEngineFirstThenTheAttachedObserverWithItsId) {
    FakeEngine engine;
    TwoReads request(&engine, 3);
    EcuCommsSignals observer;
    observer.observerId = 42;
    std::vector<std::string> seen;
    observer.progress->connect([&](double f, int id) { seen.push_back("progress " + std::to_string(f) + " @" + std::to_string(id)); });
    observer.message->connect([&](const vorn::String& t, CommsMsgLevel l, int id) {
        seen.push_back("message " + vorn::toUtf8(t) + " " + std::to_string(l) + " @" + std::to_string(id));
    });
    observer.error->connect([&](EcuError e, int id) { seen.push_back("error " + std::to_string(e) + " @" + std::to_string(id)); });
    observer.operation->connect([&](const EcuOperation& op, int id) {
        seen.push_back("operation " + std::to_string(op.reply.size()) + " @" + std::to_string(id));
        EXPECT_EQ(engine.calls.back(), "operation 3") << "the engine hears of it first";
    });
    observer.finished->connect([&](EcuError e, int id) { seen.push_back("finished " + std::to_string(e) + " @" + std::to_string(id)); });

    request.attachObserver(observer);
    request.reportProgress(0.5);
    request.reportMessage(vorn::String("1 of 2 bytes"), MsgStatus);
    Operation op;
    const uint8_t reply[] = {1, 2, 3};
    op.reply.assign(reply, 3);
    op.error = 0;
    request.reportOperation(EcuOperation(op));
    op.error = ecu_error::kReceive | ecu_error::kTimeout;
    bool retry = true;
    request.onReply(op, retry);
    EXPECT_FALSE(retry);

    EXPECT_EQ(seen, (std::vector<std::string>{"progress 0.500000 @42", "message 1 of 2 bytes 1 @42", "operation 3 @42",
                                              "error 67117056 @42", "finished 67117056 @42"}));

    // An observer attached after completion hears nothing more.
    EcuCommsSignals late;
    int lateCalls = 0;
    late.finished->connect([&](EcuError, int) { ++lateCalls; });
    late.progress->connect([&](double, int) { ++lateCalls; });
    request.attachObserver(late);
    request.reportProgress(1.0);
    EXPECT_EQ(lateCalls, 0);
}

TEST(Request, BaseDefaultsOfTheEngineContract) {
    FakeEngine engine;
    TwoReads request(&engine, 1);
    Operation op;
    op.message.type = message_type::kCustom;
    EXPECT_EQ(request.executeCustom(op), ecu_error::kOperationNotSupported);
    EXPECT_EQ(request.kind(), 0);
    EXPECT_FALSE(request.blocksQueue());
    EXPECT_FALSE(request.wantsExclusive());
    EXPECT_FALSE(request.hasThreadWork());
    EXPECT_FALSE(request.nextThreadOperation(op));
    EXPECT_FALSE(request.suspendsPolling());
    EXPECT_TRUE(request.allowsPolling());
    EXPECT_EQ(request.signals().observerId, -1);

    // A fresh operation is "not run yet", owned by no one, with its defaults.
    const Operation fresh;
    EXPECT_EQ(fresh.error, 1u);
    EXPECT_EQ(fresh.tag, -1);
    EXPECT_EQ(fresh.offset, -1);
    EXPECT_EQ(fresh.retryCount, 0u);
    EXPECT_TRUE(fresh.needsCommsOk);
}

TEST(EcuErrorText, PiecesForPhasesDetailsAndKinds) {
    using namespace ecu_error;
    struct Case {
        EcuError error;
        const char* text;
    } cases[] = {
        {0, "Successful"},
        {0x01000000, "Aborted"},
        {0x08000000, "Verify"},
        {0x10000000, "Unspecified"},
        {0x12000000, "TX"},
        {0x00002100, "Parity, Timeout"},
        {kSend | 60, "TX"},
        {kReceive | kTimeout | 18, "RX: Timeout: Write failed"},
        {kSend | kPartialRead | 31, "TX: Partial read: Port changed."},
        {16, "Operation not supported"},
        {49,
         "There was a change of the synchronization status inbetween the last upload of clock information and start "
         "of measurement"},
        {56, "Requested write exceeds transport layer limits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(vorn::toUtf8(ecuErrorText(c.error)), c.text);
    }
}
