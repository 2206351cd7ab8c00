// The live log-map handler fed timed samples through its own data
// listeners: a fake source keeps the listeners it registers and the test
// delivers raw bytes stamped with chosen times, as the comms thread would.
#include "app/base/pclog/LiveLogMapHandler.h"

#include "app/base/pclog/PcLoggingHandler.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using vorncom::SiteIndex;
using vorncom::Var;

// Stands in for the logging source the handler subscribes to. It moves no data itself: World::send
// walks the public listener list and calls the callbacks, so a test decides which bytes arrive, at
// what time and on which thread.
class FakeSource : public PCLoggingSource {
public:
    String ecuType() override { return String(); }
    String ecuVersion() override { return String(); }
    bool needsByteSwap() override { return false; }
    // Keeps a copy in order of registration, which lets a test read back the order in which the
    // handler subscribed.
    int addListener(const vorncom::DataListener& listener) override {
        listeners.push_back(listener);
        return 0;
    }
    // Counts calls, not erased entries: a removal that matches no listener still raises the count.
    void removeListener(const vorncom::DataListener& listener) override {
        std::erase(listeners, listener);
        ++removed;
    }
    std::vector<vorncom::DataListener> listeners;
    int removed = 0;
};

// Fuel (16 x 12, x 0.1, raw 100 + column + 16 row) over RPM (500 by 500)
// and Load (10 by 10); the log map "Lambda" logs "AFR" and may be gated by
// "Coolant".
struct World {
    // The order matters: byte order is set before any object is added, the log map needs the fuel
    // map it corrects, and the calibration is created from the finished definition before the fuel
    // cells are filled. The session gets the definition first and then the calibration that
    // belongs to it.
    World() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"LiveLogMap"));
        // The values and live bytes lie little-endian; the definition says so.
        d->setBigEndian(false);
        editors_test::addMainAndRam(*d);
        inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        const editors_test::LambdaLogMap lambda = editors_test::addLambdaLogMap(*d, *fuel);
        afr = lambda.afr;
        coolant = lambda.coolant;
        logMap = lambda.logMap;
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
    }
    // The handler goes first because it was built on the session and the log map; after that the
    // calibration is detached from the session while both still exist.
    ~World() {
        handler.reset();
        ecu.setCalibration(nullptr);
    }

    // Builds the handler from the log map and calibration as they stand now, and starts capturing
    // so that its listeners are in the source. Gates, limits and fuel values meant as starting
    // conditions must therefore be set before this call, while a change made after it tests how a
    // running handler reacts.
    LiveLogMapHandler& make() {
        handler = std::make_unique<LiveLogMapHandler>(logMap, &ecu, source);
        handler->setCapturing(true);
        return *handler;
    }

    // Delivers a raw value of the object at the time, then lets the GUI
    // side work through the queue.
    void send(vorncom::MetaObject* object, uint32_t raw, int64_t timeMs, bool process = true) {
        const vorncom::EcuDataRef ref = object->dataRef();
        for (const vorncom::DataListener& l : source->listeners) {
            // Listeners are matched by the whole data range, so one sample reaches each listener
            // registered on that object and no other.
            if (!(l.range == ref)) continue;
            const vorncom::EcuRaw bytes = object->toEcuRaw(Var(uint16_t(raw)));
            vorncom::DataNotification n;
            n.tag = l.tag;
            n.range = l.range;
            // Test times are in milliseconds and the notification carries microseconds: 1000
            // becomes 1000000.
            n.timeUs = uint64_t(timeMs) * 1000u;
            // The pointer leads into a local buffer that dies at the end of this pass of the loop.
            // A handler that queues the sample has to copy the bytes during the callback.
            n.bytes = bytes.data();
            // The listener holds its callback weakly, so one whose owner is gone is skipped.
            if (auto callback = l.callback.lock()) (*callback)(n);
        }
        if (process) handler->processPending();
    }
    // Puts the operating point on site (column, row) plus the fractions of
    // an interval given, at the time.
    void enter(double columnAt, double rowAt, int64_t timeMs) {
        send(inputs.rpm, uint32_t(500.0 + 500.0 * columnAt + 0.5), timeMs);
        send(inputs.load, uint32_t(10.0 + 10.0 * rowAt + 0.5), timeMs);
    }
    // A cell as a calibration file holds it.
    void setCell(int x, int y, float value, float weight, uint8_t state) {
        // Passing true creates the cells when the calibration has none yet; the getters below pass
        // false so that looking never creates them.
        vorncom::LogMapCells* cells = calibration->logMapCells(logMap, true);
        ASSERT_NE(cells, nullptr);
        const std::size_t k = cells->index(x, y);
        cells->value[k] = value;
        cells->weight[k] = weight;
        cells->state[k] = state;
    }
    // -1 (or 99 for the state) while the calibration has no cells.
    float cellWeight(int x, int y) const {
        const vorncom::LogMapCells* cells = calibration->logMapCells(logMap, false);
        return cells ? cells->weight[cells->index(x, y)] : -1.0f;
    }
    float cellValue(int x, int y) const {
        const vorncom::LogMapCells* cells = calibration->logMapCells(logMap, false);
        return cells ? cells->value[cells->index(x, y)] : -1.0f;
    }
    uint8_t cellState(int x, int y) const {
        const vorncom::LogMapCells* cells = calibration->logMapCells(logMap, false);
        return cells ? cells->state[cells->index(x, y)] : 99;
    }
    double fuelReal(int x, int y) const { return editors_test::realAt(*fuel, x, y, calibration.get()); }

    RefCountedGuardedPtr<vorncom::Vyn> definition;
    editors_test::RpmAndLoad inputs;
    vorncom::Map* fuel = nullptr;
    vorncom::Parameter* afr = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::LogMap* logMap = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    mutable vorncom::Ecu ecu;
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
    // Declared last so that it would be destroyed before the session, source and calibration it
    // works on, even without the explicit reset in the destructor.
    std::unique_ptr<LiveLogMapHandler> handler;
};

TEST(LiveLogMapHandler, ListenersFollowCapturingInRoleOrder) {
    World world;
    world.logMap->secondaryInUse = true;
    // The gate refers to its parameter by index in the definition, not by pointer. Both gate
    // fields are set before the handler is constructed.
    world.logMap->secondaryParam = world.coolant->vynIndex();
    LiveLogMapHandler handler(world.logMap, &world.ecu, world.source);
    EXPECT_TRUE(world.source->listeners.empty()) << "nothing before capturing";
    EXPECT_FALSE(handler.secondaryInRange()) << "a gate in use starts closed";
    EXPECT_TRUE(handler.tertiaryInRange()) << "an unused gate is open";
    handler.setCapturing(true);
    // The second call must add nothing: listeners registered twice would give eight addresses
    // instead of four in the comparison below.
    handler.setCapturing(true);
    std::vector<uint32_t> addresses;
    for (const auto& l : world.source->listeners) addresses.push_back(l.range.address);
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0x8004, 0x8000, 0x8002, 0x8006})) << "log, x, y, secondary";
    handler.setCapturing(false);
    EXPECT_TRUE(world.source->listeners.empty());
    // Stopping makes one removal call for each listener it had added.
    EXPECT_EQ(world.source->removed, 4);
}

TEST(LiveLogMapHandler, SamplesNearTheSiteEntryAreDroppedThenRampUp) {
    struct Case {
        int64_t elapsedMs;
        // For the first 200 ms after entering a site the weight is 0, then it climbs to 1 over the
        // next 200 ms. At 250 ms that gives (250 - 200) / 200 = 0.25, and from 400 ms on it stays
        // at 1.
        double weight;
    } const cases[] = {{100, 0.0}, {200, 0.0}, {250, 0.25}, {300, 0.5}, {400, 1.0}, {900, 1.0}};
    for (const Case& c : cases) {
        World world;
        LiveLogMapHandler& handler = world.make();
        int processed = 0;
        // Connected before the operating point is set, so the count also proves that the RPM and
        // load samples do not raise the signal themselves.
        SignalConnection counted = handler.changed.connect([&] { ++processed; });
        world.enter(1, 1, 10000);
        world.send(world.afr, 150, 10000 + c.elapsedMs);
        EXPECT_DOUBLE_EQ(handler.lastSampleWeight(), c.weight) << c.elapsedMs;
        // For a dropped sample this expects 0, not the -1 that stands for no cells, so the cells
        // exist by then even though nothing was averaged into them.
        EXPECT_FLOAT_EQ(world.cellWeight(1, 1), float(c.weight)) << c.elapsedMs;
        EXPECT_EQ(processed, c.weight > 0 ? 1 : 0) << "a dropped sample is not reported: " << c.elapsedMs;
        if (c.weight > 0) {
            EXPECT_FLOAT_EQ(world.cellValue(1, 1), 150.0f);
            EXPECT_EQ(world.cellState(1, 1), 1);
        }
    }
}

// The cells hold what the Log Map Builder writes and the grid and Apply
// Corrections read: the log map's value of the parameter's real reading.
// A Lambda-like parameter (raw 1190 is 1.19) averaged by its raw count made
// a built site read 167.7.
TEST(LiveLogMapHandler, SamplesAreAveragedInTheRealValuesTheBuilderWrites) {
    struct Case {
        float builtValue, builtWeight;  // the site as built from a log; weight 0: not built
        // The weighted mean after one full-weight sample of real value 1.0. In the second row that
        // is (1.19 * 5 + 1) / 6, about 1.1583, which leaves a target error of about -0.1583.
        double expected;
    } const cases[] = {{0.0f, 0.0f, 1.0}, {1.19f, 5.0f, (1.19 * 5.0 + 1.0) / 6.0}};
    for (const Case& c : cases) {
        World world;
        // Set before the handler is made and before any reading is sent, so raw 1000 means 1.0
        // throughout.
        world.afr->setMultiplier(Var(0.001));
        if (c.builtWeight > 0.0f) world.setCell(1, 1, c.builtValue, c.builtWeight, 3);
        world.calibration->setLogMapTarget(world.logMap, 1, 1, Var(1.0));
        LiveLogMapHandler& handler = world.make();
        world.enter(1, 1, 0);
        world.send(world.afr, 1000, 1000);
        ASSERT_DOUBLE_EQ(handler.lastSampleWeight(), 1.0) << c.builtWeight;
        // The cell is read back through the log map's own conversion, as a reader of the
        // calibration would do it. The tolerance allows for the cell being stored as a float.
        const Var read = world.logMap->realFromRaw(Var(double(world.cellValue(1, 1))), vorncom::SiteIndex::empty(),
                                                   world.calibration.get());
        EXPECT_NEAR(read.toDouble(), c.expected, 1e-5) << c.builtWeight;
        EXPECT_NEAR(handler.targetError, 1.0 - c.expected, 1e-5) << c.builtWeight;
    }
}

TEST(LiveLogMapHandler, AxisWeightFallsWithTheDistanceFromTheSite) {
    // Site accuracy 75 and full weight within 25: half of each is the bound.
    struct Case {
        double columnAt;  // fraction of an interval past site 1
        // Between the two bounds of 0.125 and 0.375 of an interval the weight falls in a straight
        // line: (0.375 - distance) / 0.25. A distance of 0.25 gives 0.5 and 0.37 gives 0.02. The
        // distance counts alike on both sides of the site.
        double weight;
        bool onSite;
    } const cases[] = {
        {0.0, 1.0, true}, {0.124, 1.0, true}, {0.25, 0.5, true}, {-0.25, 0.5, true}, {0.37, 0.02, true}, {0.38, 0.0, false},
    };
    for (const Case& c : cases) {
        World world;
        LiveLogMapHandler& handler = world.make();
        int processed = 0;
        SignalConnection counted = handler.changed.connect([&] { ++processed; });
        world.enter(1 + c.columnAt, 1, 0);
        // The nearest site stays the current one even at 0.38, where the weight is already 0.
        ASSERT_EQ(handler.siteX(), 1) << c.columnAt;
        // One second after entry the time ramp is complete, so the weight seen here comes from the
        // distance alone.
        world.send(world.afr, 150, 1000);
        EXPECT_NEAR(handler.lastSampleWeight(), c.weight, 1e-9) << c.columnAt;
        EXPECT_NEAR(world.cellWeight(1, 1), c.weight, 1e-6) << c.columnAt;
        // This differs from a sample dropped for arriving too soon after the site entry, which
        // raises no signal: a sample too far from the site has weight 0 but is still announced.
        EXPECT_EQ(processed, 1) << "on or off the site, the sample is reported";
    }
    // Both axes multiply.
    World world;
    LiveLogMapHandler& handler = world.make();
    world.enter(1.25, 1.2, 0);
    EXPECT_EQ(handler.siteY(), 1);
    world.send(world.afr, 150, 1000);
    // Column distance 0.25 gives 0.5, and row distance 0.2 gives (0.375 - 0.2) / 0.25 = 0.7.
    EXPECT_NEAR(handler.lastSampleWeight(), 0.5 * 0.7, 1e-9);
}

TEST(LiveLogMapHandler, GatingWindowsAreReadFromTheLogMapInRealUnits) {
    World world;
    // With a multiplier of 0.5 a raw count is half a real unit. Comparing raw counts with the
    // window of 40 to 60 would reject raw 80 to 120, the values that belong inside.
    world.coolant->setMultiplier(Var(0.5));
    world.logMap->secondaryInUse = true;
    world.logMap->secondaryParam = world.coolant->vynIndex();
    world.logMap->secondaryMin = 40;  // raw 80
    world.logMap->secondaryMax = 60;  // raw 120
    LiveLogMapHandler& handler = world.make();
    struct Case {
        uint32_t raw;
        // Both ends of the window belong to it: raw 80 and 120 pass, while 79 and 121 do not.
        bool inRange;
    } const cases[] = {{79, false}, {80, true}, {100, true}, {120, true}, {121, false}};
    for (const Case& c : cases) {
        world.send(world.coolant, c.raw, 0);
        EXPECT_EQ(handler.secondaryInRange(), c.inRange) << c.raw;
    }
    world.enter(1, 1, 0);
    // Raw 130 is 65 in real units, above the window, so the next reading gets no weight although
    // it lies on the site and past the ramp.
    world.send(world.coolant, 130, 0);
    world.send(world.afr, 150, 1000);
    EXPECT_EQ(handler.lastSampleWeight(), 0.0) << "out of the window";
    world.send(world.coolant, 100, 1000);
    world.send(world.afr, 150, 1000);
    // Opening the gate does not restart the ramp. The time still counts from the site entry at 0,
    // so a reading at 1000 has full weight at once.
    EXPECT_EQ(handler.lastSampleWeight(), 1.0);
}

TEST(LiveLogMapHandler, TheSiteWeightIsCappedAndOldValuesGiveWay) {
    World world;
    LiveLogMapHandler& handler = world.make();
    // Changed on a handler that is already running, so the cap has to be read when samples are
    // processed and not just at construction.
    handler.weightBeforeChange = 3.0;
    world.enter(1, 1, 0);
    for (int i = 0; i < 3; ++i) world.send(world.afr, 100, 1000 + i);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), 100.0f);
    // Full weight 1 over a full site: one unit of the old average gives way.
    world.send(world.afr, 160, 2000);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 3.0f);
    // The old average keeps weight 2 and the sample adds 1: (100 * 2 + 160) / 3 = 120. Without the
    // cap it would be (100 * 3 + 160) / 4 = 115, and old values would count for more with each
    // sample.
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), 120.0f);
    EXPECT_DOUBLE_EQ(handler.captureWeight, 3.0);
    // A weight above the cap in a file is brought back to the cap.
    world.setCell(1, 1, 500.0f, 9.0f, 1);
    world.send(world.afr, 160, 3000);
    // The stored weight of 9 is first cut to 3, then one unit gives way to the sample: (500 * 2 +
    // 160) / 3, about 386.67.
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), (500.0f * 2.0f + 160.0f) / 3.0f);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 3.0f);
    // A damaged weight counts as none.
    world.setCell(1, 1, 500.0f, std::numeric_limits<float>::quiet_NaN(), 1);
    world.send(world.afr, 160, 4000);
    // A NaN weight taken into the average would make value and weight NaN for good. Treated as 0,
    // it lets the sample replace the old value completely.
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), 160.0f);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 1.0f);
}

TEST(LiveLogMapHandler, AutomappingCorrectsOnceAtTheCapThenStartsTheSiteAgain) {
    World world;
    LiveLogMapHandler& handler = world.make();
    ASSERT_TRUE(handler.setAutomapping(true));
    // Target 140 under a reading of 150: -10 %, from 11.7 to 10.53.
    ASSERT_TRUE(world.ecu.setLogMapTarget(world.logMap, 1, 1, Var(140.0)));
    world.enter(1, 1, 0);
    int writes = 0;
    // Connected after the target was set, so that edit is not counted. The count then stays at 0
    // through 99 samples, which shows that averaging into the cells does not raise this signal.
    SignalConnection counted = world.calibration->calibrationDataChanged.connect(
        [&](const vorncom::ICalibration::Changes&) { ++writes; });
    // The cap is left at its default of 100, so 99 full-weight samples stay one short of a
    // correction.
    for (int i = 0; i < 99; ++i) world.send(world.afr, 150, 1000 + i);
    EXPECT_EQ(writes, 0);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 99.0f);
    EXPECT_NEAR(handler.targetError, -10.0, 1e-9);
    world.send(world.afr, 150, 1099);
    EXPECT_EQ(writes, 1);
    // The proposal of 10.53 lies between two raw steps of 0.1 and is stored as raw 105, hence the
    // tolerance of about half a step.
    EXPECT_NEAR(world.fuelReal(1, 1), 10.5, 0.051);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 0.0f) << "the site starts again";
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), 150.0f) << "the average is kept";
    EXPECT_EQ(world.cellState(1, 1), 1);
    // The site's ramp starts again at the correcting sample.
    world.send(world.afr, 150, 1100);
    EXPECT_EQ(handler.lastSampleWeight(), 0.0);
    // The ramp now counts from the correcting sample at 1099: the sample at 1100 comes 1 ms after
    // it and gets no weight, while this one comes 401 ms after it and has full weight again.
    world.send(world.afr, 150, 1099 + 401);
    EXPECT_EQ(handler.lastSampleWeight(), 1.0);
    EXPECT_EQ(writes, 1);
}

TEST(LiveLogMapHandler, NoAutomaticCorrectionWithinTheAccuracyOrWhileALogPlays) {
    struct Case {
        const char* what;
        // Against the reading of 150, a target of 150.05 leaves an error of 0.05, inside the
        // default accuracy of 0.1. A target of 140 would call for a correction, so in that row
        // playback alone holds it back.
        double target;
        bool playing;
    } const cases[] = {{"error within the accuracy", 150.05, false}, {"a log plays", 140.0, true}};
    for (const Case& c : cases) {
        World world;
        LiveLogMapHandler& handler = world.make();
        ASSERT_TRUE(handler.setAutomapping(true));
        bool playing = c.playing;
        // Installed after automapping was switched on, so this exercises the check made when a
        // correction falls due, not the refusal at switch-on tested below.
        handler.setPlaybackQuery([&] { return playing; });
        ASSERT_TRUE(world.ecu.setLogMapTarget(world.logMap, 1, 1, Var(c.target)));
        handler.weightBeforeChange = 2;
        world.enter(1, 1, 0);
        for (int i = 0; i < 4; ++i) world.send(world.afr, 150, 1000 + i);
        EXPECT_NEAR(world.fuelReal(1, 1), 11.7, 1e-9) << c.what;
        // The weight rests at the cap instead of going back to 0, since the site starts again only
        // after a correction was written.
        EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 2.0f) << c.what;
    }
    World world;
    LiveLogMapHandler& handler = world.make();
    handler.setPlaybackQuery([] { return true; });
    EXPECT_FALSE(handler.setAutomapping(true)) << "refused while a log plays";
    EXPECT_FALSE(handler.enabled);
    // Switching automapping off is accepted during playback; only switching it on is refused.
    EXPECT_TRUE(handler.setAutomapping(false));
}

TEST(LiveLogMapHandler, CorrectionsAreLimitedAroundTheFirstSeenValues) {
    // Additive, error x 1: the correction is target - reading (100). The
    // site starts at raw 117 (11.7).
    struct Case {
        const char* what;
        double correction;
        double currentReal;  // the map's value after the handler was made
        // Each row sets the other kind of limit far out of reach, so that a single one decides the
        // result. Positive and negative limits differ in the absolute downward row to show that
        // each direction uses its own.
        double maxAbs, maxAbsNeg, maxPercent, maxPercentNeg;
        double newReal, absChange, percentChange;
    } const cases[] = {
        {"inside every limit", 1.0, 11.7, 10, 10, 50, 50, 12.7, 1.0, 100.0 * 10 / 117},
        {"absolute, upward", 20.0, 11.7, 10, 10, 1000, 1000, 21.7, 10.0, 100.0 * 100 / 117},
        {"absolute, downward", -20.0, 11.7, 10, 5, 1000, 1000, 6.7, -5.0, -100.0 * 50 / 117},
        {"percent, upward", 20.0, 11.7, 1000, 1000, 20, 20, 14.0, 2.3, 100.0 * 23 / 117},
        {"percent, downward", -5.0, 11.7, 1000, 1000, 10, 10, 10.5, -1.2, -100.0 * 12 / 117},
        {"around the first value, not the current", 20.0, 15.0, 10, 10, 1000, 1000, 21.7, 10.0, 100.0 * 100 / 117},
    };
    for (const Case& c : cases) {
        World world;
        LiveLogMapHandler& handler = world.make();
        // Done after make(), when the handler has already taken 11.7 as its baseline. Setting it
        // earlier would make this value the baseline and the last row would lose its point.
        ASSERT_TRUE(editors_test::setRealAt(*world.fuel, 1, 1, c.currentReal, world.calibration.get()));
        handler.modMethod = LogMapModMethod::Additive;
        handler.maxValueChangePositive = c.maxAbs;
        handler.maxValueChangeNegative = c.maxAbsNeg;
        handler.maxPercentChangePositive = c.maxPercent;
        handler.maxPercentChangeNegative = c.maxPercentNeg;
        ASSERT_TRUE(world.ecu.setLogMapTarget(world.logMap, 1, 1, Var(100.0 + c.correction)));
        world.enter(1, 1, 0);
        world.send(world.afr, 100, 1000);
        EXPECT_NEAR(handler.correction(), c.correction, 1e-9) << c.what;
        const LogMapCorrection proposal = handler.computeCorrection();
        EXPECT_NEAR(proposal.baselineRealValue, 11.7, 1e-9) << c.what;
        EXPECT_NEAR(proposal.newRealValue, c.newReal, 1e-9) << c.what;
        EXPECT_NEAR(proposal.absoluteChange, c.absChange, 1e-9) << c.what;
        EXPECT_NEAR(proposal.percentChange, c.percentChange, 1e-9) << c.what;
        EXPECT_NEAR(handler.adjustment, c.absChange, 1e-9) << "the figure the view shows: " << c.what;
        EXPECT_NEAR(handler.adjustmentRawPercent, c.percentChange, 1e-9) << c.what;
        handler.applyOneAdjustment();
        EXPECT_NEAR(world.fuelReal(1, 1), c.newReal, 1e-9) << c.what;
        // A correction applied by hand starts the site again just as an automatic one does.
        EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 0.0f) << c.what;
    }
}

TEST(LiveLogMapHandler, PercentageAndAdditiveProposals) {
    struct Case {
        LogMapModMethod method;
        double correction;
        double proposedReal;
    } const cases[] = {
        {LogMapModMethod::Percentage, 5.0, 21.0},
        {LogMapModMethod::Percentage, -10.0, 18.0},
        {LogMapModMethod::Additive, 5.0, 25.0},
        {LogMapModMethod(7), 5.0, 0.0},
    };
    for (const Case& c : cases) {
        World world;
        // Site (1, 1) at 20 before the handler takes its first values.
        ASSERT_TRUE(editors_test::setRealAt(*world.fuel, 1, 1, 20.0, world.calibration.get()));
        LiveLogMapHandler& handler = world.make();
        handler.modMethod = c.method;
        handler.modMultiplier = 0.5;
        handler.modOffset = 1.0;
        // (target - reading) x 0.5 + 1.
        ASSERT_TRUE(world.ecu.setLogMapTarget(world.logMap, 1, 1, Var(100.0 + (c.correction - 1.0) * 2.0)));
        world.enter(1, 1, 0);
        world.send(world.afr, 100, 1000);
        const LogMapCorrection proposal = handler.computeCorrection();
        if (c.proposedReal == 0.0) {
            EXPECT_FALSE(proposal.proposedReal.isDefined()) << "an unknown method proposes nothing";
            handler.applyOneAdjustment();
            EXPECT_NEAR(world.fuelReal(1, 1), 20.0, 1e-9) << "and writes nothing";
            continue;
        }
        // The proposed value is checked here, the step before limits and raw steps come in: 20
        // plus 5 percent is 21, while 20 plus 5 units is 25.
        EXPECT_NEAR(proposal.proposedReal.toDouble(), c.proposedReal, 1e-9) << int(c.method) << " " << c.correction;
    }
}

TEST(LiveLogMapHandler, RestartClearsWeightsKeepsValuesAndTellsEachSite) {
    World world;
    LiveLogMapHandler& handler = world.make();
    struct Cell {
        int x, y;
        float value, weight;
        uint8_t state;
    } const cells[] = {{0, 0, 5.0f, 2.5f, 1}, {3, 2, 7.0f, 0.0f, 3}, {15, 11, 9.0f, 100.0f, 3}};
    for (const Cell& c : cells) world.setCell(c.x, c.y, c.value, c.weight, c.state);
    std::vector<std::pair<int, int>> told;
    SignalConnection connection = handler.cellChanged.connect([&](int x, int y) { told.emplace_back(x, y); });
    // The result is not the number of cleared cells, which is two here; it equals the map's 12
    // rows.
    EXPECT_EQ(handler.restartCapturing(), 12);
    for (const Cell& c : cells) {
        EXPECT_FLOAT_EQ(world.cellValue(c.x, c.y), c.value);
        EXPECT_FLOAT_EQ(world.cellWeight(c.x, c.y), 0.0f);
        EXPECT_EQ(world.cellState(c.x, c.y), c.weight != 0.0f ? 0 : c.state) << "an empty site keeps its state";
    }
    // Once from the handler's walk; the state change also reaches it from
    // the session's cell signal.
    std::sort(told.begin(), told.end());
    // Sorting comes first because std::unique drops just neighbouring repeats. The check then
    // holds however often and in whatever order a site was announced.
    told.erase(std::unique(told.begin(), told.end()), told.end());
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 0}, {15, 11}}));
}

TEST(LiveLogMapHandler, SamplesQueuedOnAnotherThreadWaitForTheGuiSideInOrder) {
    World world;
    LiveLogMapHandler& handler = world.make();
    // Creates the cells up front, so that the weight read before processing is a real 0 and not
    // the -1 for no cells.
    world.setCell(1, 1, 0.0f, 0.0f, 0);
    world.enter(1, 1, 0);
    int processed = 0;
    SignalConnection counted = handler.changed.connect([&] { ++processed; });
    std::thread comms([&] {
        // Moves to site 2 half way: the samples after it start a new ramp.
        for (int i = 0; i < 10; ++i) world.send(world.afr, 100 + uint32_t(i), 1000 + i, false);
        // RPM 1500 is column 2. The move has to keep its place in the queue: handled early or
        // late, it would put readings of one site into the other.
        world.send(world.inputs.rpm, 1500, 1010, false);
        // The first of these comes 490 ms after the move at 1010, past the 400 ms ramp, so all ten
        // count in full.
        for (int i = 0; i < 10; ++i) world.send(world.afr, 200, 1500 + i, false);
    });
    comms.join();
    EXPECT_EQ(processed, 0) << "nothing is handled on the delivering thread";
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 0.0f);
    // Ten readings, one RPM sample and ten more readings make 21 queued entries, of which the 20
    // readings raise the signal.
    EXPECT_EQ(handler.processPending(), 21u);
    EXPECT_EQ(processed, 20);
    EXPECT_FLOAT_EQ(world.cellWeight(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(world.cellValue(1, 1), 104.5f);
    EXPECT_FLOAT_EQ(world.cellWeight(2, 1), 10.0f);
    EXPECT_FLOAT_EQ(world.cellValue(2, 1), 200.0f);
}

TEST(LiveLogMapHandler, SettingsArchiveAndDamagedValuesKeepTheirDefaults) {
    World world;
    // These two limits differ from the defaults the others keep, so the test can tell a limit
    // taken from the log map from a fixed default.
    world.logMap->maxAbsoluteChange = 4;
    world.logMap->maxPercentChangeNeg = 30;
    String text;
    {
        LiveLogMapHandler handler(world.logMap, &world.ecu, world.source);
        handler.targetAccuracy = 0.25;
        handler.weightBeforeChange = 40;
        handler.modMethod = LogMapModMethod::Additive;
        handler.modOffset = -1.5;
        handler.modMultiplier = 2;
        handler.maxValueChangePositive = 3;
        handler.maxValueChangeNegative = 2;
        handler.maxPercentChangePositive = 20;
        handler.maxPercentChangeNegative = 15;
        ArchiveXml archive(Archive::Save);
        {
            ArchiveElement element(archive, L"log_map_handler");
            handler.serialize(archive);
        }
        archive.toString(text, true);
    }
    const std::vector<std::wstring> order = {L"target_accuracy", L"err_weight", L"mod_method", L"err_m", L"err_c",
                                             L"max_abs_change", L"max_abs_change_neg", L"max_percent_change",
                                             L"max_percent_change_neg"};
    int last = -1;
    for (const std::wstring& name : order) {
        // The angle brackets are part of the search so that a name which begins another one, such
        // as max_abs_change, does not match the longer element. A name that is absent gives -1 and
        // fails the comparison, as does one out of order.
        const int at = text.Find(String(L"<") + String(name.c_str()) + L">");
        EXPECT_GT(at, last) << name;
        last = at;
    }
    auto load = [&](const String& xml) {
        // A fresh handler for each load, so a setting that was not read shows its constructed
        // value and not a leftover.
        auto handler = std::make_unique<LiveLogMapHandler>(world.logMap, &world.ecu, world.source);
        ArchiveXml archive(Archive::Load);
        archive.fromString(xml);
        ArchiveElement element(archive, L"log_map_handler");
        if (element) handler->serialize(archive);
        return handler;
    };
    {
        auto handler = load(text);
        EXPECT_DOUBLE_EQ(handler->targetAccuracy, 0.25);
        EXPECT_DOUBLE_EQ(handler->weightBeforeChange, 40);
        EXPECT_EQ(handler->modMethod, LogMapModMethod::Additive);
        EXPECT_DOUBLE_EQ(handler->modOffset, -1.5);
        EXPECT_DOUBLE_EQ(handler->modMultiplier, 2);
        EXPECT_DOUBLE_EQ(handler->maxValueChangePositive, 3);
        EXPECT_DOUBLE_EQ(handler->maxValueChangeNegative, 2);
        EXPECT_DOUBLE_EQ(handler->maxPercentChangePositive, 20);
        EXPECT_DOUBLE_EQ(handler->maxPercentChangeNegative, 15);
    }
    {
        // Damaged, out of range and missing values: the defaults stand,
        // the limits being the log map's own.
        auto handler = load(String(L"<log_map_handler><target_accuracy>abc</target_accuracy>"
                                   L"<err_weight>0</err_weight><mod_method>5</mod_method><err_m>nan</err_m>"
                                   L"<err_c>1e999</err_c><max_abs_change>-3</max_abs_change>"
                                   L"<max_percent_change>12 oops</max_percent_change></log_map_handler>"));
        EXPECT_DOUBLE_EQ(handler->targetAccuracy, 0.1);
        EXPECT_DOUBLE_EQ(handler->weightBeforeChange, 100);
        EXPECT_EQ(handler->modMethod, LogMapModMethod::Percentage);
        EXPECT_DOUBLE_EQ(handler->modOffset, 0);
        EXPECT_DOUBLE_EQ(handler->modMultiplier, 1);
        // 4 and, for the negative percentage, 30 come from the log map as set above; 10 and 50 are
        // the values it had without being told.
        EXPECT_DOUBLE_EQ(handler->maxValueChangePositive, 4);
        EXPECT_DOUBLE_EQ(handler->maxValueChangeNegative, 10);
        EXPECT_DOUBLE_EQ(handler->maxPercentChangePositive, 50);
        EXPECT_DOUBLE_EQ(handler->maxPercentChangeNegative, 30);
    }
}

TEST(LiveLogMapHandler, WithoutABaseMapNothingHappens) {
    World world;
    // Set before make(), so the handler never finds a map at this index.
    world.logMap->baseMapIndex = 99;
    LiveLogMapHandler& handler = world.make();
    EXPECT_FALSE(handler.hasBaseMap());
    EXPECT_FALSE(handler.setAutomapping(true));
    int processed = 0;
    SignalConnection counted = handler.changed.connect([&] { ++processed; });
    world.send(world.afr, 150, 1000);
    EXPECT_EQ(processed, 0);
    const LogMapCorrection c = handler.computeCorrection();
    EXPECT_FALSE(c.currentRaw.isDefined());
    EXPECT_EQ(c.absoluteChange, 0.0);
    // Nothing is compared after this call; it has to return without touching a map.
    handler.applyOneAdjustment();
    EXPECT_EQ(handler.restartCapturing(), 0);
}

TEST(LiveLogMapHandler, ALogMapRemovedFromTheDefinitionLeavesAHandlerThatDoesNothing) {
    World world;
    LiveLogMapHandler& handler = world.make();
    world.enter(1, 1, 0);
    world.send(world.afr, 150, 1000);
    ASSERT_EQ(handler.lastSampleWeight(), 1.0);
    // From here until definitionReset() the handler has not yet been told that its log map is
    // gone, so no sample may be delivered or processed in between.
    world.definition->logMaps().erase(world.logMap);
    world.logMap = nullptr;
    // The session announces the changed definition; the handler lets go.
    world.ecu.definitionReset();
    EXPECT_FALSE(handler.hasBaseMap());
    EXPECT_TRUE(world.source->listeners.empty()) << "its listeners are gone with the objects";
    int processed = 0;
    SignalConnection counted = handler.changed.connect([&] { ++processed; });
    // No listener is left to match, so the sample reaches nobody, and working through the queue
    // afterwards must be harmless too.
    world.send(world.afr, 150, 2000);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(handler.restartCapturing(), 0);
    handler.applyOneAdjustment();
}

}  // namespace
}  // namespace vorn
