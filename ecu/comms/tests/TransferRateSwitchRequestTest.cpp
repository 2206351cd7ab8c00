/*
 * Drives a TransferRateSwitchRequest by hand, without an engine or a thread, against a simulated
 * link. The run function takes each write from the request, passes it through Link::exchange and
 * hands the outcome back through threadNotify and then onReply. Meanwhile the request's rate
 * callback changes the port rate that the next exchange uses. Three scenarios then compare the
 * rate changes, the frame count and the reported result.
 */
#include "ecu/comms/requests/TransferRateSwitchRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::TransferRateSwitchRequest;

class RecordingEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const EcuOperation&) override {}
    void requestError(uint64_t, EcuError) override {}
    void requestMessage(uint64_t, const vorn::String&, CommsMsgLevel) override {}
    void requestProgress(uint64_t, double) override {}
    void requestFinished(uint64_t, EcuError e) override { finished.push_back(e); }
    // A list rather than a single value, so that a request which finishes twice fails the
    // comparison.
    std::vector<EcuError> finished;
};

constexpr unsigned kDefinitionRate = 19200;

// A link whose port rate the request switches, and an ECU that takes the
// rate its channel can hold from every write it hears and answers only at
// the rate it listens at (never at new rates when dead).
struct Link {
    unsigned portRate = kDefinitionRate;
    unsigned ecuRate = kDefinitionRate;
    // Becomes the ECU's rate after each write it hears, so once the first write is through, the
    // definition's rate no longer gets an answer.
    unsigned heldRate = 0;
    bool deadAtNewRates = false;
    std::vector<unsigned> changes;
    int frames = 0;

    EcuError exchange() {
        ++frames;
        // Rates must match exactly: a port at 115000 does not reach an ECU at 115200.
        if (portRate != ecuRate) return 55;
        if (deadAtNewRates && portRate != kDefinitionRate) return 55;
        ecuRate = heldRate;
        return 0;
    }
};

// Plays both sides of the request: the inner loop is the comms thread, onReply the GUI side. The
// limit of 100 operations ends the loop if the request keeps asking for work.
void run(TransferRateSwitchRequest& request, Link& link) {
    for (int n = 0; n < 100 && request.hasThreadWork(); ++n) {
        Operation op;
        if (!request.nextThreadOperation(op)) break;
        EXPECT_EQ(op.message.type, message_type::kWrite);
        EXPECT_EQ(op.message.dataRef.address, 0x16u);
        Operation extra;
        EXPECT_FALSE(request.nextThreadOperation(extra));  // one write at a time
        bool keep = true, flush = false;
        while (keep) {
            op.error = link.exchange();
            // Cleared before each notification, so the frame is repeated just when the request
            // asks for it again.
            keep = false;
            request.threadNotify(op, keep, flush);
        }
        bool retry = true;
        request.onReply(op, retry);  // on the GUI side once the thread let go
        EXPECT_FALSE(retry);
    }
}

TEST(TransferRateSwitchRequest, SwitchesCyclesAndFallsBack) {
    struct Case {
        const char* name;
        int rate;
        int effective;
        bool dead;
        std::vector<unsigned> changes;
        EcuError result;
        int frames;
    };
    // In the second case the write at 19200 is heard, five frames fail, and the one at 115200
    // succeeds: 7 frames. In the third, the first write is again heard and the other 24 fail.
    const std::vector<Case> cases = {
        {"the ECU answers at the new rate", 115200, 115200, false, {115200}, 0, 2},
        {"only the rate the channel holds works", 115000, 115200, false, {115000, 0, 115200}, 0, 7},
        {"the ECU never answers at a new rate",
         115000,
         115200,
         true,
         {115000, 0, 115200, 0, 115000, 0, 115200, 0, 115000},
         17,
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine engine;
        Link link;
        link.heldRate = unsigned(c.effective);
        link.deadAtNewRates = c.dead;
        const uint8_t raw[] = {0x12};
        SmallBuffer data;
        data.assign(raw, 1);
        TransferRateSwitchRequest request(&engine, 3, EcuDataRef{0x16, 1, 0}, data, c.rate, c.effective,
                                          [&](unsigned rate) {
                                              link.changes.push_back(rate);
                                              // Rate 0 means going back to the definition's rate,
                                              // here 19200.
                                              link.portRate = rate == 0 ? kDefinitionRate : rate;
                                          });
        EXPECT_TRUE(request.wantsExclusive());
        EXPECT_TRUE(request.blocksQueue());
        EXPECT_FALSE(request.nextOperation(*std::make_unique<Operation>()));
        run(request, link);
        EXPECT_EQ(link.changes, c.changes);
        EXPECT_EQ(engine.finished, std::vector<EcuError>{c.result});
        EXPECT_EQ(link.frames, c.frames);
        EXPECT_FALSE(request.hasThreadWork());
    }
}

}  // namespace
}  // namespace vorncom::testing
