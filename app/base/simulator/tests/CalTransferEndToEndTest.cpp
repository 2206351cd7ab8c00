// Whole-calibration transfers against the simulated ECU: region by region
// and by block transfer, reading into a calibration and writing one back,
// with the texts the user sees; a cancelled write; a read cancelled once the
// ECU stopped answering; a read cut at a fixed byte by the ECU going silent;
// the unsecure-data read.
// Block transfers move every region that takes part in transfers, one
// after the other, and leave the others alone.

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/definition/Region.h"
#include "ecu/session/Calibration.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vorncom {
namespace {

namespace fx = simfixture;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

class Mediator : public fx::RecordingMediator {
public:
    void statusMessage(uint64_t id, const vorn::String& text, CommsMsgLevel level) override {
        if (level == MsgInformation) texts[id].push_back(text.ToStdString());
        if (level == MsgStatus) status[id].push_back(text.ToStdString());
    }
    bool showed(uint64_t id, const std::string& text) {
        return std::find(status[id].begin(), status[id].end(), text) != status[id].end();
    }
    std::map<uint64_t, std::vector<std::string>> texts;
    std::map<uint64_t, std::vector<std::string>> status;
};

struct Session {
    Mediator mediator;
    fx::SimRig rig;
    comms::VornComms* engine = nullptr;
    EcuSimulation* sim = nullptr;

    explicit Session(vorn::RefCountedGuardedPtr<Vyn> definition) : rig(definition, mediator) {
        engine = rig.engine.get();
        EXPECT_EQ(rig.connect(), 0u);
        // The comms thread makes the port, and with it starts the simulation.
        EXPECT_TRUE(runLoopUntil([&] { return rig.starter.started() != nullptr; }, 10s));
        sim = rig.starter.started();
    }
    ~Session() { engine->disconnect(true); }
    bool finished(uint64_t id) {
        return id != 0 && runLoopUntil([&] { return mediator.finished(id); }, 30s);
    }
};

std::vector<uint8_t> bytesOf(ICalibration& c, uint32_t address, uint32_t size) {
    std::vector<uint8_t> out(size);
    c.peek(EcuDataRef{address, size, 0}, out.data(), nullptr);
    return out;
}

// Every byte of the region changed, checksum brought up to date.
void changeRegion(ICalibration& c, uint32_t start, uint32_t size) {
    for (uint32_t a = start; a + 1 < start + size; ++a)
        c.write(EcuDataRef{a, 1, 0}, EcuRaw(uint8_t(fx::patternByte(a) ^ 0x5A), 1), 0, 1);
    c.updateChecksums();
}

TEST(CalTransferEndToEnd, ReadsAndWritesRegionByRegion) {
    auto definition = fx::makeDefinition();
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);

    auto read = Calibration::create(definition.get());
    const uint64_t r = s.engine->readCalibration(read.get());
    ASSERT_TRUE(s.finished(r));
    EXPECT_EQ(s.mediator.results[r], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[r],
              (std::vector<std::string>{"Reading calibration...", "Read calibration completed."}));
    EXPECT_TRUE(s.mediator.showed(r, "1024 of 1024 bytes"));
    for (auto [start, size] : {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}})
        EXPECT_EQ(bytesOf(*read, start, size), bytesOf(s.sim->image(), start, size)) << std::hex << start;

    changeRegion(*read, fx::kRegion0, fx::kRegion0Size);
    changeRegion(*read, fx::kRegion1, fx::kRegion1Size);
    const uint64_t w = s.engine->writeCalibration(read.get(), false);
    ASSERT_TRUE(s.finished(w));
    EXPECT_EQ(s.mediator.results[w], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[w],
              (std::vector<std::string>{"Writing calibration...", "Write calibration completed."}));
    for (auto [start, size] : {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}})
        EXPECT_EQ(bytesOf(s.sim->image(), start, size), bytesOf(*read, start, size)) << std::hex << start;

    // A write cancelled before it went out ends as aborted and the ECU keeps
    // its bytes.
    auto other = Calibration::create(definition.get());
    const uint64_t c = s.engine->writeCalibration(other.get(), true);
    s.engine->cancelRequest(c);
    ASSERT_TRUE(s.finished(c));
    EXPECT_EQ(s.mediator.results[c], std::vector<EcuError>{ecu_error::kAborted});
    EXPECT_EQ(s.mediator.texts[c].back(), "Clear calibration aborted.");
    EXPECT_EQ(bytesOf(s.sim->image(), fx::kRegion0, 16), bytesOf(*read, fx::kRegion0, 16));
}

TEST(CalTransferEndToEnd, MovesTheCalibrationByBlockTransferWhenTheEcuAnnouncesIt) {
    auto definition = fx::makeDefinition();
    definition->region(1)->setKind(5);  // one region moves
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);
    comms::IdentityBlock header = fx::makeHeader(2).bytes;
    header[comms::kIdentityFlagsByte] |= 0x01;  // calibration block transfer
    s.engine->storeIdentity(header, EcuIdentity(), EcuIdentity());

    auto read = Calibration::create(definition.get());
    const uint64_t r = s.engine->readCalibration(read.get());
    ASSERT_TRUE(s.finished(r));
    EXPECT_EQ(s.mediator.results[r], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[r].front(), "Reading calibration...");
    EXPECT_EQ(s.mediator.texts[r].back(), "Read calibration completed.");
    EXPECT_TRUE(s.mediator.showed(r, "Block 12 of 12"));  // 768 bytes in blocks of 64
    EXPECT_EQ(bytesOf(*read, fx::kRegion0, fx::kRegion0Size), bytesOf(s.sim->image(), fx::kRegion0, fx::kRegion0Size));
    // The region left out of transfers is not touched.
    EXPECT_EQ(bytesOf(*read, fx::kRegion1, 4), std::vector<uint8_t>(4, 0));

    changeRegion(*read, fx::kRegion0, fx::kRegion0Size);
    const uint64_t w = s.engine->writeCalibration(read.get(), false);
    ASSERT_TRUE(s.finished(w));
    EXPECT_EQ(s.mediator.results[w], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[w].back(), "Write calibration completed.");
    EXPECT_TRUE(s.mediator.showed(w, "Block 12 of 12"));
    EXPECT_EQ(bytesOf(s.sim->image(), fx::kRegion0, fx::kRegion0Size), bytesOf(*read, fx::kRegion0, fx::kRegion0Size));
}

TEST(CalTransferEndToEnd, BlockTransfersMoveEveryRegionBothWays) {
    auto definition = fx::makeDefinition();
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);
    comms::IdentityBlock header = fx::makeHeader(2).bytes;
    header[comms::kIdentityFlagsByte] |= 0x01;
    s.engine->storeIdentity(header, EcuIdentity(), EcuIdentity());
    const std::pair<uint32_t, uint32_t> regions[] = {{fx::kRegion0, fx::kRegion0Size}, {fx::kRegion1, fx::kRegion1Size}};

    auto read = Calibration::create(definition.get());
    const uint64_t r = s.engine->readCalibration(read.get());
    ASSERT_TRUE(s.finished(r));
    EXPECT_EQ(s.mediator.results[r], std::vector<EcuError>{0});
    EXPECT_TRUE(s.mediator.showed(r, "Block 16 of 16"));  // 1024 bytes in blocks of 64
    for (auto [start, size] : regions)
        EXPECT_EQ(bytesOf(*read, start, size), bytesOf(s.sim->image(), start, size)) << std::hex << start;

    for (auto [start, size] : regions) changeRegion(*read, start, size);
    const uint64_t w = s.engine->writeCalibration(read.get(), false);
    ASSERT_TRUE(s.finished(w));
    EXPECT_EQ(s.mediator.results[w], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[w].back(), "Write calibration completed.");
    for (auto [start, size] : regions)
        EXPECT_EQ(bytesOf(s.sim->image(), start, size), bytesOf(*read, start, size)) << std::hex << start;
}

TEST(CalTransferEndToEnd, ClearWritesTheBlankCalibrationItIsGivenOverEveryRegion) {
    auto definition = fx::makeDefinition();
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);
    ASSERT_NE(bytesOf(s.sim->image(), fx::kRegion0, 16), std::vector<uint8_t>(16, 0));
    auto blank = Calibration::create(definition.get());
    const uint64_t c = s.engine->clearCalibration(blank.get());
    ASSERT_TRUE(s.finished(c));
    EXPECT_EQ(s.mediator.results[c], std::vector<EcuError>{0});
    EXPECT_EQ(s.mediator.texts[c], (std::vector<std::string>{"Clearing calibration...", "Clear calibration completed."}));
    for (auto [start, size] : {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}})
        EXPECT_EQ(bytesOf(s.sim->image(), start, size), std::vector<uint8_t>(size, 0)) << std::hex << start;
}

TEST(CalTransferEndToEnd, ReadsTheUnsecureDataIntoTheCalibration) {
    auto definition = fx::makeDefinition();
    // One page over the start of region 0 and the password characters'
    // neighbourhood.
    definition->unsecurePages().push_back(EcuDataRef{0x1F00, 256, 0});
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);
    auto target = Calibration::create(definition.get());
    const uint64_t u = s.engine->downloadUnsecureData(target.get());
    ASSERT_TRUE(s.finished(u));
    EXPECT_EQ(s.mediator.results[u], std::vector<EcuError>{0});
    EXPECT_EQ(bytesOf(*target, fx::kRegion0, 0xE1), bytesOf(s.sim->image(), fx::kRegion0, 0xE1));
}

// The ECU stops answering in the middle of a read, and the user cancels it.
// While the link is down each pass of the comms thread waits out a
// time-out under the send lock, which the cancel needs too: the cancel gets
// the next turn, so that the window that called it is held for one pass at
// most, and the read ends as aborted straight after. (Without a turn, the
// comms thread took the lock back pass after pass, for up to fifty seconds.)
TEST(CalTransferLostLink, ACancelAfterTheEcuStopsAnsweringReturnsWithinAPassAndEndsTheRead) {
    // Three reads cut by the stop; a read that ended before the stop came
    // (a busy machine) does not count.
    int cut = 0;
    for (int attempt = 0; attempt < 10 && cut < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        auto definition = fx::makeDefinition();
        Session s(definition);
        ASSERT_NE(s.sim, nullptr);
        auto read = Calibration::create(definition.get());
        const uint64_t r = s.engine->readCalibration(read.get());
        ASSERT_TRUE(runLoopUntil([&] {
            for (const std::string& text : s.mediator.status[r])
                if (text != "0 of 1024 bytes" && text.find(" of 1024 bytes") != std::string::npos) return true;
            return false;
        }, 10s));
        s.sim->stopAndJoin();
        const auto asked = std::chrono::steady_clock::now();
        s.engine->cancelRequest(r);
        const auto returned = std::chrono::steady_clock::now();
        EXPECT_LT(returned - asked, 5s);
        ASSERT_TRUE(runLoopUntil([&] { return s.mediator.finished(r); }, 30s));
        if (s.mediator.results[r] == std::vector<EcuError>{0}) continue;
        ++cut;
        EXPECT_EQ(s.mediator.results[r], std::vector<EcuError>{ecu_error::kAborted});
        EXPECT_EQ(s.mediator.texts[r].back(), "Read calibration aborted.");
    }
    EXPECT_EQ(cut, 3);
}


// The ECU goes silent once it has served half of the first region: the
// read stops there whatever the timing, no answer comes after the cut, and
// a restarted ECU answers again.
TEST(CalTransferLostLink, AnEcuCutAfterHalfTheFirstRegionEndsTheReadUnfinished) {
    auto definition = fx::makeDefinition();
    Session s(definition);
    ASSERT_NE(s.sim, nullptr);
    const uint32_t half = fx::kRegion0Size / 2;
    s.sim->cutAfterServing(EcuDataRef{fx::kRegion0, fx::kRegion0Size, 0}, half);
    EXPECT_FALSE(s.sim->isSilenced());
    auto read = Calibration::create(definition.get());
    const uint64_t r = s.engine->readCalibration(read.get());
    ASSERT_TRUE(runLoopUntil([&] { return s.sim->isSilenced(); }, 20s));
    auto mostShown = [&] {
        unsigned long most = 0;
        for (const std::string& text : s.mediator.status[r])
            if (const auto of = text.find(" of 1024 bytes"); of != std::string::npos)
                most = std::max(most, std::stoul(text.substr(0, of)));
        return most;
    };
    // The progress has reached the bytes served before the cut, and stays
    // at or below them.
    EXPECT_TRUE(runLoopUntil([&] { return mostShown() > 0; }, 10s));
    s.engine->cancelRequest(r);
    ASSERT_TRUE(runLoopUntil([&] { return s.mediator.finished(r); }, 30s));
    EXPECT_NE(s.mediator.results[r], std::vector<EcuError>{0}) << "the read cannot succeed";
    EXPECT_GT(mostShown(), 0u);
    EXPECT_LE(mostShown(), half);

    // A restart lifts the silence; the cut fired once and is gone.
    s.sim->stopAndJoin();
    s.sim->start();
    EXPECT_FALSE(s.sim->isSilenced());
    auto again = Calibration::create(definition.get());
    const uint64_t a = s.engine->readCalibration(again.get());
    ASSERT_TRUE(s.finished(a));
    EXPECT_EQ(s.mediator.results[a], std::vector<EcuError>{0});
    EXPECT_EQ(bytesOf(*again, fx::kRegion0, fx::kRegion0Size), bytesOf(s.sim->image(), fx::kRegion0, fx::kRegion0Size));
}

}  // namespace
}  // namespace vorncom
