// The follower of the ECU's operating point over a map whose axes follow two
// channels: the listeners it registers with the comms facade, the values it
// hears, the positions it reads on each axis, and a follow step applied to a
// selection from them.
#include "app/base/graphs/FollowEcuHandler.h"

#include "app/base/graphs/FollowSelection.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using vorncom::EcuDataRef;
using vorncom::Var;

// "Fuel" over RPM and Load, with Load scaled x 0.5.
struct FollowWorld {
    FollowWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"FollowTest"));
        // The live bytes delivered lie little-endian; the definition says so.
        d->setBigEndian(false);
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        load->setMultiplier(Var(0.5));
        fuel = editors_test::addFuelMap(*d, inputs);
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        session = std::make_unique<editors_test::TestSession>(&ecu);
    }
    ~FollowWorld() {
        session.reset();
        ecu.setCalibration(nullptr);
    }
    vorncom::AddressIntervalSet& listeners() { return dynamic_cast<vorncom::CommsApi*>(ecu.comms())->listeners(); }
    // A block as the comms engine hands it on when a read comes back.
    void deliver(uint32_t address, std::vector<uint8_t> bytes) {
        listeners().deliver(EcuDataRef{address, uint32_t(bytes.size()), 0}, 0, reinterpret_cast<uintptr_t>(bytes.data()),
                            0);
    }
    IMetaObjectModel* model() { return session->modelManager()->model(fuel); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Map* fuel = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::unique_ptr<editors_test::TestSession> session;
};

struct Delegate : IFollowEcuDelegate {
    void followValue(const FollowUpdate& update) override {
        ++told;
        lastAxis = update.axis;
    }
    int told = 0;
    int lastAxis = -1;
};

TEST(FollowEcuHandler, HearsTheAxisInputsAndReadsTheirPositions) {
    FollowWorld world;
    Delegate delegate;
    FollowEcuHandler follower;
    follower.bind(world.model(), &delegate);
    ASSERT_EQ(follower.axisCount(), 2);
    EXPECT_EQ(follower.inputChannel(0), world.rpm);
    EXPECT_EQ(follower.inputChannel(1), world.load);
    EXPECT_TRUE(follower.isSubscribed(0));
    EXPECT_TRUE(follower.isSubscribed(1));
    int index = -1;
    double fraction = -1;
    EXPECT_FALSE(follower.position(0, &index, &fraction)) << "no value yet";
    EXPECT_EQ(index, 0);
    EXPECT_EQ(fraction, 0.0);

    // 2600 rpm: nearest breakpoint 2500 (index 4), a fifth of a step above.
    world.deliver(0x8000, {0x28, 0x0A});
    EXPECT_EQ(delegate.told, 1);
    EXPECT_EQ(delegate.lastAxis, 0);
    EXPECT_TRUE(follower.isFresh(0));
    EXPECT_FALSE(follower.isFresh(1));
    EXPECT_DOUBLE_EQ(follower.latestValue(0).toDouble(), 2600.0);
    ASSERT_TRUE(follower.position(0, &index, &fraction));
    EXPECT_EQ(index, 4);
    EXPECT_NEAR(fraction, 0.2, 1e-9);
    EXPECT_FALSE(follower.isFresh(0)) << "read";
    // Load raw 90 x 0.5 = 45: between 40 and 50, nearest 40 (index 3) or 50.
    world.deliver(0x8002, {90, 0});
    EXPECT_EQ(delegate.lastAxis, 1);
    EXPECT_EQ(delegate.told, 2);
    ASSERT_TRUE(follower.position(1, &index, &fraction));
    EXPECT_DOUBLE_EQ(follower.latestValue(1).toDouble(), 45.0);
    EXPECT_NEAR(double(index) + fraction, 3.5, 1e-9);

    // The follow step from both positions: Soft Selection around (4.2, 3.5).
    WeightedSelection selection;
    selection.resize(16, 12);
    int i = 0, j = 0;
    double fx = 0, fy = 0;
    follower.position(0, &i, &fx);
    follower.position(1, &j, &fy);
    EXPECT_TRUE(followSelection(kFollowSoftSelection, selection, i, j, fx, fy));
    EXPECT_NEAR(selection.followX(), 4.2, 1e-9);
    EXPECT_NEAR(selection.followY(), 3.5, 1e-9);
}

TEST(FollowEcuHandler, UnsubscribingAndRebindingLeaveNoListenerBehind) {
    FollowWorld world;
    Delegate delegate;
    {
        FollowEcuHandler follower;
        follower.bind(world.model(), &delegate);
        follower.unsubscribe();
        EXPECT_FALSE(follower.isSubscribed(0));
        world.deliver(0x8000, {0x28, 0x0A});
        EXPECT_EQ(delegate.told, 0) << "nothing heard once unsubscribed";
        follower.subscribe();
        follower.subscribe();  // once only: a second registration would throw inside
        world.deliver(0x8000, {0x28, 0x0A});
        EXPECT_EQ(delegate.told, 1);
        // Bound to nothing: every listener goes.
        follower.bind(nullptr, &delegate);
        EXPECT_EQ(follower.axisCount(), 0);
        world.deliver(0x8000, {0x28, 0x0A});
        EXPECT_EQ(delegate.told, 1);
        follower.bind(world.model(), &delegate);
    }
    // The follower is gone with its listeners.
    world.deliver(0x8000, {0x28, 0x0A});
    world.deliver(0x8002, {90, 0});
    EXPECT_EQ(delegate.told, 1);
    FollowEcuHandler modes;
    EXPECT_EQ(modes.followMode(), kFollowDisabled);
    EXPECT_TRUE(modes.setFollowMode(kFollowHardSelection));
    EXPECT_FALSE(modes.setFollowMode(kFollowHardSelection));
}

}  // namespace
