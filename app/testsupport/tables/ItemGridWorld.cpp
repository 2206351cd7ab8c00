/*
 * Builds a small ECU definition in code, puts a calibration and an ECU object over it, and lets a
 * test drive them by hand. The constructor fills the definition first, then attaches it and the
 * calibration to the ECU, and only then opens the session. Live bytes enter through the listeners
 * of the comms facade, and calls posted for later wait in a queue that runs when the test asks for
 * it.
 */
#include "app/testsupport/tables/ItemGridWorld.h"

#include "app/base/tables/EcuObjectWatch.h"
#include "ecu/definition/Table.h"

namespace tables_test {

namespace {

std::unique_ptr<vorncom::Ecu> makeEcu(std::unique_ptr<vorncom::CommsApi> facade) {
    return std::make_unique<vorncom::Ecu>(facade ? std::move(facade) : std::make_unique<vorncom::CommsApi>());
}

}  // namespace

// The facade moves into the ECU object, so it is reached again through the ECU. The cast to a
// reference throws std::bad_cast if the ECU's comms were of another type.
ItemGridWorld::ItemGridWorld(std::unique_ptr<vorncom::CommsApi> facade)
    : definition(new vorncom::Vyn()), ecuObject(makeEcu(std::move(facade))), ecu(*ecuObject),
      comms(*dynamic_cast<vorncom::CommsApi*>(ecuObject->comms())) {
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"ItemGridTest"));
    // The world's memory lies little-endian (the values written and the live
    // bytes delivered); the definition says so, as its objects read it.
    d->setBigEndian(false);
    editors_test::addMainAndRam(*d);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
    rpm = inputs.rpm;
    load = inputs.load;
    coolant = static_cast<vorncom::Parameter*>(
        d->channels().append(new vorncom::Parameter(d, vorn::String(L"Coolant"), {0x8004, 2, 0})));
    coolant->setMultiplier(vorncom::Var(0.5));
    idle = static_cast<vorncom::Option*>(
        d->options().append(new vorncom::Option(d, vorn::String(L"Idle Control"), {0x1010, 1, 0})));
    boost = static_cast<vorncom::Option*>(
        d->options().append(new vorncom::Option(d, vorn::String(L"boost control"), {0x1011, 1, 0})));
    launch = static_cast<vorncom::Option*>(
        d->options().append(new vorncom::Option(d, vorn::String(L"Launch"), {0x1012, 1, 0})));
    launch->setReadOnly(true);
    fuel = editors_test::addFuelMap(*d, inputs, 0x1100);
    calibration = vorncom::Calibration::create(d);
    editors_test::fillFuelMap(*fuel, *calibration);
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    session = std::make_unique<editors_test::TestSession>(&ecu);
    setDeferredPoster([this](std::function<void()> call) { deferred.push_back(std::move(call)); });
}

ItemGridWorld::~ItemGridWorld() {
    // The poster captures this world, so it is cleared before anything else goes.
    setDeferredPoster({});
    session.reset();
    ecu.setCalibration(nullptr);
}

void ItemGridWorld::deliver(uint32_t address, std::vector<uint8_t> bytes) {
    const vorncom::EcuDataRef block{address, uint32_t(bytes.size()), 0};
    // The listeners get the address of the local buffer, valid only during this call.
    comms.listeners().deliver(block, 0, reinterpret_cast<uintptr_t>(bytes.data()), 0);
}

void ItemGridWorld::runDeferred() {
    // Each round swaps the queue out, so calls posted meanwhile wait for the next round. After 100
    // rounds a chain that keeps reposting itself is left in the queue.
    for (int guard = 0; guard < 100 && !deferred.empty(); ++guard) {
        std::vector<std::function<void()>> now;
        now.swap(deferred);
        for (auto& call : now) call();
    }
}

}  // namespace tables_test
