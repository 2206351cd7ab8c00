#include "ecu/protocol/ProtocolFrames.h"
#include "ecu/comms/requests/BlobRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::BlobRequest;

class RecordingEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const EcuOperation&) override {}
    void requestError(uint64_t, EcuError) override {}
    void requestMessage(uint64_t, const vorn::String& text, CommsMsgLevel level) override {
        if (level != MsgStatus) messages.push_back(std::to_string(int(level)) + " " + text.ToStdString());
    }
    void requestProgress(uint64_t, double) override {}
    void requestFinished(uint64_t, EcuError e) override { finished.push_back(e); }
    std::vector<std::string> messages;
    std::vector<EcuError> finished;
};

// A blob store answering blob frames; failEvery > 0 fails each n-th frame once.
struct Store {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(64, 0);
    std::vector<std::string> frames;
    int failEvery = 0;
    int count = 0;

    EcuError exchange(Operation& op) {
        ++count;
        const uint32_t a = op.message.dataRef.address, n = op.message.dataRef.size;
        frames.push_back(std::to_string(op.message.type) + "@" + std::to_string(a) + "/" + std::to_string(n));
        if (failEvery && count % failEvery == 0) return 55;
        op.reply.clear();
        if (op.message.type == frames::kBlobRead) op.reply.assign(bytes.data() + a, n);
        if (op.message.type == frames::kBlobWrite) std::copy_n(op.message.data.data(), n, bytes.begin() + a);
        return 0;
    }
};

// The engine's part: thread frames with their repeats, then the GUI side.
void run(BlobRequest& request, Store& store) {
    for (int n = 0; n < 200 && !request.isComplete(); ++n) {
        Operation gui;
        request.nextOperation(gui);
        Operation op;
        if (!request.hasThreadWork() || !request.nextThreadOperation(op)) continue;
        bool keep = true, flush = false;
        while (keep) {
            op.error = store.exchange(op);
            keep = false;
            request.threadNotify(op, keep, flush);
            if (keep) {
                bool retry = false;
                Operation failed = op;
                request.onReply(failed, retry);  // the failed attempt is reported
            }
        }
        bool retry = true;
        request.onReply(op, retry);
        EXPECT_FALSE(retry);
    }
}

TEST(BlobRequest, WritesThenReadsBackInPowerOfTwoFramesWithTheLengthHeader) {
    RecordingEngine engine;
    Store store;
    store.failEvery = 4;
    const Vyn::Blob blob{vorn::String("space"), 1, 64};
    auto data = std::make_shared<std::vector<uint8_t>>();
    for (int i = 0; i < 13; ++i) data->push_back(uint8_t(0xA0 + i));
    BlobRequest write(&engine, 1, blob, BlobRequest::kWrite, data, [](BlobRequest::Direction) { return 6u; });
    run(write, store);
    EXPECT_EQ(engine.finished, std::vector<EcuError>{0});
    // Header 17 little-endian, then frames of 4 (6 rounded down) and 1.
    EXPECT_EQ(hex(SmallBuffer(std::vector<uint8_t>(store.bytes.begin(), store.bytes.begin() + 18))),
              "11 00 00 00 A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC 00");
    EXPECT_EQ(store.frames.back(), "23@17/0");
    EXPECT_NE(std::find(engine.messages.begin(), engine.messages.end(), "3 Error writing blob at address 0000000C."),
              engine.messages.end());

    auto back = std::make_shared<std::vector<uint8_t>>();
    BlobRequest read(&engine, 2, blob, BlobRequest::kRead, back, [](BlobRequest::Direction) { return 8u; });
    run(read, store);
    EXPECT_EQ(engine.finished, (std::vector<EcuError>{0, 0}));
    EXPECT_EQ(*back, *data);
    EXPECT_EQ(engine.messages.back(), "0 Blob read completed.");
}

TEST(BlobRequest, EmptyBlobsFullBlobsAndCancelledTransfers) {
    const Vyn::Blob blob{vorn::String("space"), 1, 16};
    {
        RecordingEngine engine;
        Store store;
        store.bytes.assign(64, 0xFF);  // an erased header reads as empty
        BlobRequest read(&engine, 1, blob, BlobRequest::kRead, nullptr, [](BlobRequest::Direction) { return 4u; });
        run(read, store);
        EXPECT_EQ(engine.finished, std::vector<EcuError>{12});
        EXPECT_EQ(engine.messages, (std::vector<std::string>{"0 Nothing to download",
                                                             "3 Blob read failed with code 0x0000000C."}));
    }
    {
        RecordingEngine engine;
        Store store;
        auto data = std::make_shared<std::vector<uint8_t>>(13, 1);  // 13 + 4 > 16
        BlobRequest write(&engine, 1, blob, BlobRequest::kWrite, data, [](BlobRequest::Direction) { return 4u; });
        run(write, store);
        EXPECT_EQ(engine.finished, std::vector<EcuError>{BlobRequest::kAborted});
        EXPECT_TRUE(store.frames.empty());
        EXPECT_EQ(engine.messages.front(), "3 Attempting to write more data than will fit into the blob.");
    }
    {
        RecordingEngine engine;
        Store store;
        auto data = std::make_shared<std::vector<uint8_t>>(8, 1);
        BlobRequest write(&engine, 1, blob, BlobRequest::kWrite, data, [](BlobRequest::Direction) { return 4u; });
        write.cancel();
        run(write, store);
        EXPECT_EQ(store.frames, std::vector<std::string>{"23@0/4"});  // the blob is closed at once
        EXPECT_EQ(engine.finished, std::vector<EcuError>{BlobRequest::kAborted});
        EXPECT_EQ(engine.messages.back(), "0 Blob write aborted.");
    }
}

}  // namespace
}  // namespace vorncom::testing
