// Automapping against the simulated ECU through the real comms engine: the
// test sets the engine's inputs and the logged reading in the simulator's
// memory, the engine reads them for the handler's listeners, and the base
// map of the session's calibration is corrected.
#include "app/base/pclog/LiveLogMapHandler.h"
#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/testsupport/pclog/PlaybackLogs.h"

#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;
using namespace std::chrono_literals;
using testing_support::runLoopUntil;
using vorncom::SiteIndex;
using vorncom::Var;

// The fixture ECU with a 4 x 4 map "Fuel" in its calibration region over
// the channels "X In" and "Y In" (sites 0 .. 3), and the log map "Fuel Log"
// logging "Reading" onto it.
struct AutomapRig {
    // The definition must be complete before the simulated ECU is built on it, so a static
    // function prepares it; no member of the rig exists yet at that point.
    AutomapRig() : sim(withLogMap()) {}

    static RefCountedGuardedPtr<vorncom::Vyn> withLogMap() {
        RefCountedGuardedPtr<vorncom::Vyn> d = fx::makeDefinition();
        auto channel = [&](const wchar_t* name, uint32_t address) {
            return static_cast<vorncom::Parameter*>(
                d->channels().append(new vorncom::Parameter(d.get(), String(name), {address, 2, 0})));
        };
        // The three channels are two bytes wide and lie side by side at 0x60, 0x62 and 0x64, so a
        // write to one leaves the others alone.
        vorncom::Parameter* x = channel(L"X In", 0x0060);
        vorncom::Parameter* y = channel(L"Y In", 0x0062);
        vorncom::Parameter* reading = channel(L"Reading", 0x0064);
        auto* map = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d.get(), String(L"Fuel"), {0x1F80, 2, 0})));
        // Four bins from 0.0 in steps of 1.0 make an input's raw value equal to its site number:
        // writing 2 to "Y In" selects row 2.
        editors_test::computedAxis(map->xAxis(), 4, 0.0, 1.0);
        // The axes and the log map refer to channels and maps by index, so these are read only
        // after the objects were appended to their lists.
        map->xAxis().setSourceIndex(x->vynIndex());
        editors_test::computedAxis(map->yAxis(), 4, 0.0, 1.0);
        map->yAxis().setSourceIndex(y->vynIndex());
        auto* logMap = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d.get(), String(L"Fuel Log"))));
        logMap->baseMapIndex = map->vynIndex();
        logMap->logParam = reading->vynIndex();
        // Every sample after the site's first counts fully.
        logMap->removeTimeMs = 0;
        logMap->weightTimeMs = 0;
        return d;
    }

    // Walks the channels until the definition returns null. drive() dereferences the result, so
    // the names it uses must match those given in withLogMap().
    vorncom::Parameter* find(const wchar_t* name) const {
        vorncom::Vyn* d = sim.definition.get();
        for (int i = 0; vorncom::Parameter* p = d->channel(i); ++i)
            if (p->name() == String(name)) return p;
        return nullptr;
    }
    vorncom::MetaObject* map() const { return logMap()->baseMap(); }
    vorncom::LogMap* logMap() const { return sim.definition->logMap(0); }
    double fuel(int x, int y) { return map()->getRaw(SiteIndex{uint32_t(x), uint32_t(y)}, nullptr, &sim.ecu()).toDouble(); }

    // Puts the operating point on the site with the reading, in the
    // simulator's memory.
    void drive(int x, int y, int reading) {
        // Each write is finished before the next is queued, and the reading goes last, once both
        // inputs stand on the site. Until then the memory mixes old and new inputs.
        for (auto [name, raw] : {std::pair{L"X In", x}, std::pair{L"Y In", y}, std::pair{L"Reading", reading}}) {
            const uint64_t id = sim.queueWrite(*find(name), raw);
            // A failed assertion here leaves only drive(), not the test that called it; the test
            // goes on with the failure recorded.
            ASSERT_TRUE(runLoopUntil([&] { return sim.mediator.finished(id); }, 10s));
        }
    }

    fx::SimEcu sim;
};

TEST(LiveLogMapEndToEnd, TheBaseMapIsCorrectedOnceAtTheCapWithinTheLimits) {
    AutomapRig rig;
    ASSERT_EQ(rig.sim.open(), 0u);
    vorncom::Ecu& ecu = rig.sim.ecu();
    // The starting value 100 is written before the change counter is connected, so the counter
    // sees only what the handler writes.
    ASSERT_TRUE(rig.map()->setRaw(Var(uint16_t(100)), SiteIndex{1, 2}, 1, &ecu));
    ASSERT_TRUE(ecu.setLogMapTarget(rig.logMap(), 1, 2, Var(300.0)));

    LiveLogMapHandler handler(rig.logMap(), &ecu);
    // The site has to gather a weight of 3 before a correction is proposed. As the rig gives full
    // weight to each sample after the first, a few samples are enough.
    handler.weightBeforeChange = 3;
    ASSERT_TRUE(handler.setAutomapping(true));
    int writes = 0;
    SignalConnection counted =
        ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++writes; });
    handler.setCapturing(true);
    rig.drive(1, 2, 150);

    // Target 300 over a reading of 150 asks for +150 %: the limits hold it
    // to 10 above the first value (and within 50 %).
    ASSERT_TRUE(runLoopUntil(
        [&] {
            handler.processPending();
            return writes > 0;
        },
        20s));
    EXPECT_EQ(handler.siteX(), 1);
    EXPECT_EQ(handler.siteY(), 2);
    // From 100 the absolute limit allows 110 and the 50 % limit 150, so the tighter one decides.
    EXPECT_EQ(rig.fuel(1, 2), 110.0);
    EXPECT_EQ(writes, 1);
    // Further full sites propose the same limited value and write nothing.
    int samples = 0;
    SignalConnection heard = handler.changed.connect([&] { ++samples; });
    ASSERT_TRUE(runLoopUntil(
        [&] {
            handler.processPending();
            // Eight more samples leave room for the site to reach weight 3 again, so an unchanged
            // count shows that the limited value was not written twice.
            return samples >= 8;
        },
        20s));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(rig.fuel(1, 2), 110.0);
    handler.setCapturing(false);
}

// Turns the load event into flags a test can wait for. Success is kept apart from loaded, so that
// a failed load ends the wait as well and is then reported by its own assertion.
class LoadWatch : public GuardedObject, public EventHandler<yev::events::LogLoaded> {
public:
    void handle(const yev::events::LogLoaded& e) override {
        loaded = true;
        success = e.success;
    }
    bool loaded = false;
    bool success = false;
};

// Automapping is switched on first and the playback added afterwards, which checks two things: a
// new request is refused during playback, and one granted earlier is kept but held back.
TEST(LiveLogMapEndToEnd, NoAutomaticWriteWhileALogIsPlayedIntoTheSession) {
    yev::registerLogFormats();
    testing_support::TempFolder folder{"calvix-automap-e2e"};
    // The played channel is none of the three that the rig adds, so the reading of 150 comes from
    // the simulator and not from the log.
    playbacktest::LogChannelPlan plan{"Other", {{0, 1}, {10, 2}}};
    const String path = String::FromUTF8(folder.file("played.ZolPcLog").c_str());
    ASSERT_TRUE(playbacktest::writePlaybackLog(path, {plan}));
    LoadWatch watch;
    RCPtr<yev::LogFile> file(new yev::LogFile(RefCountedGuardedPtr<yev::LogFile>()));
    file->setFileName(path);
    // Registered before open(), so the event cannot arrive while nobody listens.
    file->addEventHandler(&watch);
    file->open();
    ASSERT_TRUE(runLoopUntil([&] { return watch.loaded; }));
    ASSERT_TRUE(watch.success);

    AutomapRig rig;
    ASSERT_EQ(rig.sim.open(), 0u);
    vorncom::Ecu& ecu = rig.sim.ecu();
    ASSERT_TRUE(ecu.setLogMapTarget(rig.logMap(), 1, 2, Var(300.0)));
    // No starting value is set in this test, so the cell is compared with what it held before
    // instead of with a fixed number.
    const double before = rig.fuel(1, 2);
    LiveLogMapHandler handler(rig.logMap(), &ecu);
    handler.weightBeforeChange = 3;
    ASSERT_TRUE(handler.setAutomapping(true)) << "on while nothing plays";

    LogPlaybackHandler playback;
    playback.load(file->dataSource(), &ecu);
    // Being loaded and registered with the comms engine is the state in which the handler is
    // expected to see an active playback.
    rig.sim.api().addCommsHandler(&playback);
    EXPECT_TRUE(handler.playbackActive());
    EXPECT_FALSE(handler.setAutomapping(true)) << "refused while a log plays";
    EXPECT_TRUE(handler.enabled) << "switched on before, it stays on; its corrections wait";

    int samples = 0;
    SignalConnection heard = handler.changed.connect([&] { ++samples; });
    handler.setCapturing(true);
    rig.drive(1, 2, 150);
    ASSERT_TRUE(runLoopUntil(
        [&] {
            handler.processPending();
            // Six samples are more than the weight of 3 asks for, so an unchanged map cannot be
            // put down to missing data.
            return samples >= 6;
        },
        20s));
    EXPECT_EQ(rig.fuel(1, 2), before) << "the played values may not correct the map";
    const vorncom::LogMapCells* cells = rig.sim.calibration()->logMapCells(rig.logMap(), false);
    ASSERT_NE(cells, nullptr);
    // The weight stands at exactly 3 after at least six samples: it stops at the bound and is kept
    // while the correction waits.
    EXPECT_FLOAT_EQ(cells->weight[cells->index(1, 2)], 3.0f) << "the site still fills";
    handler.setCapturing(false);

    // The playback is taken out of the engine before it is closed, and the file whose data source
    // it was given is closed last.
    rig.sim.api().removeCommsHandler(&playback);
    playback.close();
    EXPECT_FALSE(handler.playbackActive());
    EXPECT_TRUE(handler.setAutomapping(true));
    file->close();
}

}  // namespace
}  // namespace vorn
