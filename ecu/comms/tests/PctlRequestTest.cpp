/*
 * Drives a PctlRequest by hand, without a comms thread or a real clock, and checks the frames it
 * asks for and the events it reports. makeDefinition chooses which registers the ECU defines, and
 * run plays the ECU: it takes each operation from the request, fills in the reply and hands it
 * back through onReply. Both sides share one Ticks object, which run moves forward 100 ms an
 * exchange, so time limits of up to 30 s are tested at once and exactly. RecordingEngine turns the
 * request's callbacks into one ordered list of texts.
 */
#include "ecu/comms/requests/PctlRequest.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorncom::testing {
namespace {

using comms::PctlRequest;

// Stands in for the engine and keeps messages, progress and completion in the order they came.
// Operations and request errors are dropped, so failed exchanges leave no entry of their own in
// events.
class RecordingEngine : public comms::RequestEngine {
public:
    void dropOperations(comms::VornCommsRequest&) override {}
    void requestOperation(uint64_t, const EcuOperation&) override {}
    void requestError(uint64_t, EcuError) override {}
    void requestMessage(uint64_t, const vorn::String& text, CommsMsgLevel level) override {
        // Texts at status level are left out, so the expected lists need not follow their wording.
        // Others are stored with the level in front, as in "0 PCTL is not defined for this ECU".
        if (level != MsgStatus) events.push_back(std::to_string(int(level)) + " " + text.ToStdString());
    }
    // Progress is a fraction: 0.25 is stored as "progress 25".
    void requestProgress(uint64_t, double p) override { events.push_back("progress " + std::to_string(int(p * 100))); }
    void requestFinished(uint64_t, EcuError e) override { events.push_back("finished " + std::to_string(e)); }
    std::vector<std::string> events;
};

struct Ticks : vorn::TickSource {
    uint32_t milliseconds() const override { return ms; }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    // Starts away from zero, so elapsed time is ms - 1000.
    uint32_t ms = 1000;
};

// A scripted ECU: each read of PCTL answers the next scripted value (the
// last one repeats), PACK answers its value; time moves 100 ms an exchange.
struct Peer {
    std::vector<int> pctl;
    int pack = 0x80;
    bool failing = false;
};

// Each flag leaves one item out of the definition. The PCTL address 0x20 is also what run uses to
// tell the two registers apart, so the two places must change together. The status channel is
// found to matter through time: with it the request waits 30 s for PCTL to clear, without it 5 s.
vorn::RefCountedGuardedPtr<Vyn> makeDefinition(bool pctl, bool pack, bool status) {
    vorn::RefCountedGuardedPtr<Vyn> d(new Vyn);
    if (pctl) d->ecuRegister(0)->setDataRef({0x20, 1, 0});
    if (pack) d->ecuRegister(1)->setDataRef({0x22, 1, 0});
    if (status)
        d->channels().append(
            std::make_unique<Parameter>(d.get(), vorn::String("Stat Prog EE"), EcuDataRef{0x15, 1, 0}));
    d->finishLoad();
    return d;
}

// Runs the request against the peer until it completes or 2000 exchanges;
// the frames it sent.
std::vector<std::string> run(PctlRequest& request, const Peer& peer, Ticks& ticks) {
    // A peer whose PCTL is read needs at least one scripted value, since the index is clamped to
    // size - 1. The limit of 2000 exchanges equals 200 s of simulated time, well beyond the
    // longest wait of 30 s, and stops a request that would never complete.
    std::vector<std::string> frames;
    std::size_t nextPctl = 0;
    Operation op;
    for (int n = 0; n < 2000 && !request.isComplete();) {
        if (!request.hasWork()) break;
        op = Operation();
        if (!request.nextOperation(op)) break;
        bool retry = true;
        // The same operation is sent again for as long as onReply leaves retry set, with
        // retryCount raised in between as the request may rely on it. Resent exchanges count
        // towards the limit and move the clock too.
        while (retry && n++ < 2000) {
            ticks.ms += 100;
            const bool isPctl = op.message.dataRef.address == 0x20;
            frames.push_back(std::string(op.message.type == 3 ? "W" : "R") + (isPctl ? "PCTL" : "PACK"));
            op.error = peer.failing ? 55 : 0;
            uint8_t value = 0;
            if (op.message.type == 2) {
                if (isPctl) {
                    // With {1, 1, 0, 0} the reads give 1, 1, 0, 0 and then 0 for good; with {1}
                    // PCTL never clears.
                    value = uint8_t(peer.pctl[std::min(nextPctl, peer.pctl.size() - 1)]);
                    ++nextPctl;
                } else {
                    value = uint8_t(peer.pack);
                }
            } else {
                // The one value the request may write is the single byte 0x80.
                EXPECT_EQ(hex(op.message.data), "80");
            }
            op.reply.assign(&value, 1);
            request.onReply(op, retry);
            if (retry) ++op.retryCount;
        }
    }
    return frames;
}

TEST(PctlRequest, CommitsAfterPctlClearsAndPackAcknowledges) {
    auto definition = makeDefinition(true, true, true);
    RecordingEngine engine;
    Ticks ticks;
    PctlRequest request(&engine, 1, definition.get(), &ticks);
    EXPECT_TRUE(request.blocksQueue());
    // The reads return 1, 1 and 0, and only the 0 lets the write go out. The next read gives the
    // second 0, and PACK's default of 0x80 then completes the request.
    const std::vector<std::string> frames = run(request, Peer{{1, 1, 0, 0}}, ticks);
    EXPECT_EQ(frames, (std::vector<std::string>{"RPCTL", "RPCTL", "RPCTL", "WPCTL", "RPCTL", "RPACK"}));
    EXPECT_EQ(engine.events,
              (std::vector<std::string>{"progress 25", "progress 50", "progress 75", "progress 100", "finished 0"}));
}

TEST(PctlRequest, EndsWithItsCodeWhenTheEcuDoesNotFollow) {
    struct Case {
        const char* name;
        bool pctl, pack, status;
        Peer peer;
        std::string last;
        uint32_t minElapsed;  // ms the request waited at least
        uint32_t maxElapsed;
    };
    // The upper bounds leave two exchanges of 100 ms above the limit. The cases without a register
    // must end after 0 ms, that is, before any exchange.
    const std::vector<Case> cases = {
        {"PCTL never clears, with status", true, true, true, {{1}, 0x80, false}, "finished 8192", 30000, 30200},
        {"PCTL never clears, without status", true, true, false, {{1}, 0x80, false}, "finished 8192", 5000, 5200},
        {"PACK does not acknowledge", true, true, false, {{0}, 0x7F, false}, "finished 17", 0, 1000},
        {"exchanges keep failing", true, true, true, {{0}, 0x80, true}, "finished 16", 5000, 5200},
        {"no PCTL", false, true, true, {{0}, 0x80, false}, "finished 16", 0, 0},
        {"no PACK", true, false, true, {{0}, 0x80, false}, "finished 16", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto definition = makeDefinition(c.pctl, c.pack, c.status);
        RecordingEngine engine;
        Ticks ticks;
        PctlRequest request(&engine, 1, definition.get(), &ticks);
        run(request, c.peer, ticks);
        ASSERT_TRUE(request.isComplete());
        EXPECT_EQ(engine.events.back(), c.last);
        // Completion must be reported once; a second report would be missed by looking at the last
        // event alone.
        EXPECT_EQ(std::count_if(engine.events.begin(), engine.events.end(),
                                [](const std::string& e) { return e.rfind("finished", 0) == 0; }),
                  1);
        EXPECT_GE(ticks.ms - 1000, c.minElapsed);
        EXPECT_LE(ticks.ms - 1000, c.maxElapsed);
        if (!c.pctl) {
            EXPECT_EQ(engine.events.front(), "0 PCTL is not defined for this ECU");
        }
        if (!c.pack) {
            EXPECT_EQ(engine.events.front(), "0 PACK is not defined for this ECU");
        }
        EXPECT_FALSE(request.hasWork());
    }
}

}  // namespace
}  // namespace vorncom::testing
