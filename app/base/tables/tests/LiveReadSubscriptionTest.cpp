// The live-read subscription of a map or table view over a definition built
// in code and a session with a comms facade (no engine: the listener set is
// what the engine would read).
#include "app/base/tables/LiveReadSubscription.h"

#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Range = LiveReadSubscription::Range;

// "Main" (calibration) at 0x1000 with the Fuel map, "Ram" (live) at 0x8000
// with RPM, Load, a 5-element byte table and a 3-element word table.
struct LiveWorld {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Map* fuel = nullptr;
    vorncom::Table* bytes = nullptr;
    vorncom::Table* words = nullptr;
    vorncom::Parameter* rpm = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};

    LiveWorld() {
        vorncom::Vyn* d = definition.get();
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        rpm = inputs.rpm;
        bytes = static_cast<vorncom::Table*>(
            d->tables().append(new vorncom::Table(d, vorn::String(L"Live Bytes"), {0x8010, 1, 0})));
        editors_test::computedAxis(bytes->xAxis(), 5, 0.0, 1.0);
        words = static_cast<vorncom::Table*>(
            d->tables().append(new vorncom::Table(d, vorn::String(L"Live Words"), {0x8020, 2, 0})));
        editors_test::computedAxis(words->xAxis(), 3, 0.0, 1.0);
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
    }
    ~LiveWorld() { ecu.setCalibration(nullptr); }

    vorncom::CommsApi& facade() { return *dynamic_cast<vorncom::CommsApi*>(ecu.comms()); }
    bool heard(const Range& r) { return facade().listeners().covers(r.address, uint16_t(r.qualifier), r.size); }
};

}  // namespace

TEST(LiveReadSubscription, ByteElementsArePairedWithATrailingSingleByte) {
    LiveWorld w;
    LiveReadSubscription live;
    live.setTarget(w.bytes, &w.ecu);
    EXPECT_TRUE(live.ranges().empty()) << "nothing before the view is shown";
    live.setEnabled(true);
    const std::vector<Range> expected{{0x8010, 2, 0}, {0x8012, 2, 0}, {0x8014, 1, 0}};
    EXPECT_EQ(live.ranges(), expected);
    for (const Range& r : expected) EXPECT_TRUE(w.heard(r)) << r.address;

    // Hidden and shown again: exactly the same ranges, removed and back.
    live.setEnabled(false);
    EXPECT_TRUE(live.ranges().empty());
    EXPECT_TRUE(w.facade().listeners().isEmpty());
    live.setEnabled(true);
    EXPECT_EQ(live.ranges(), expected);
    live.setEnabled(true);
    EXPECT_EQ(live.ranges(), expected) << "the same state again changes nothing";
}

TEST(LiveReadSubscription, TargetsChangeAndCalibrationMemoryIsLeftOut) {
    LiveWorld w;
    {
        LiveReadSubscription live;
        live.setEnabled(true);
        live.setTarget(w.words, &w.ecu);
        const std::vector<Range> words{{0x8020, 2, 0}, {0x8022, 2, 0}, {0x8024, 2, 0}};
        EXPECT_EQ(live.ranges(), words);

        // The same object again registers its ranges once more.
        live.setTarget(w.words, &w.ecu);
        EXPECT_EQ(live.ranges().size(), 6u);

        // Another object: the old ranges go first.
        live.setTarget(w.bytes, &w.ecu);
        EXPECT_EQ(live.ranges().size(), 3u);
        EXPECT_FALSE(w.heard(Range{0x8024, 2, 0}));

        // A map in the calibration region is read from the calibration.
        live.setTarget(w.fuel, &w.ecu);
        EXPECT_TRUE(live.ranges().empty());
        EXPECT_TRUE(w.facade().listeners().isEmpty());

        live.setTarget(w.words, &w.ecu);
        EXPECT_FALSE(w.facade().listeners().isEmpty());
    }
    EXPECT_TRUE(w.facade().listeners().isEmpty()) << "destruction removes every range";

    // A session without comms registers nothing and fails nothing.
    vorncom::Ecu offline;
    offline.setVyn(w.definition.get());
    LiveReadSubscription live;
    live.setEnabled(true);
    live.setTarget(w.words, &offline);
    EXPECT_TRUE(live.ranges().empty());
}

TEST(LiveReadSubscription, AChannelIsLeftOutWithEverythingBelowIt) {
    LiveWorld w;
    vorncom::Parameter* rpm = w.rpm;
    ASSERT_NE(rpm, nullptr);
    LiveReadSubscription live;
    live.setEnabled(true);
    live.setTarget(rpm, &w.ecu);
    EXPECT_TRUE(live.ranges().empty());
    EXPECT_TRUE(w.facade().listeners().isEmpty());
    live.setTarget(w.bytes, &w.ecu);
    EXPECT_EQ(live.ranges().size(), 3u) << "other objects still register";
}
