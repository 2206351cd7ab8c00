// Hot-plug recovery through the comms thread's device watcher: a lost
// device whose reads only time out is noticed when the device manager
// reports a change (a failed write needs no event), the port is made again
// every 500 ms until the device is back, and the transfer then completes.

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/tests/FakeDeviceEvents.h"
#include "ecu/comms/tests/ProtocolTestSupport.h"
#include "ecu/comms/tests/ScriptedPort.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace vorncom::testing {
namespace {

using vorn::platform::DeviceAction;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using namespace std::chrono_literals;

class Mediator : public IEcuMediator {
public:
    void onRequestOperation(uint64_t id, const EcuOperation& op) override { data[id] = hex(op.reply); }
    void onRequestFinished(uint64_t id, EcuError e) override { finished[id].push_back(e); }
    void onRequestError(uint64_t, EcuError e) override { errors.push_back(e); }
    void onCommsStatusChanged(uint32_t status) override { statuses.push_back(status); }
    uint64_t nextRequestId() override { return ++last; }

    std::map<uint64_t, std::string> data;
    std::map<uint64_t, std::vector<EcuError>> finished;
    std::vector<EcuError> errors;
    std::vector<uint32_t> statuses;
    uint64_t last = 0;
};

class Hotplug : public ::testing::Test {
protected:
    void SetUp() override {
        factory->script = answer13bit;
        settings.mediator = &mediator;
        settings.deviceEvents = events.opener();
        definition = new Vyn;
        // The toolkit sets its event loop up before a thread posts to it.
        runLoopFor(1ms);
        engine = std::make_unique<comms::VornComms>(settings, factory);
        engine->onEcuDefinitionLoaded(definition.get());
        ASSERT_EQ(engine->connect(), 0u);
        ASSERT_TRUE(runLoopUntil([&] { return factory->last != nullptr; }));
        port = factory->last;
    }
    void TearDown() override {
        engine.reset();
        CommsApi::setHotplug(true);
    }
    // The thread took every queued event (it pumps its watcher each cycle).
    bool eventsTaken() { return runLoopUntil([&] { return events.waiting() == 0; }, 2s); }
    // The device goes: nothing answers, it is not present and cannot open.
    void pullOut() {
        port->setScript({});
        port->present = false;
        port->openResult = 5;
    }
    void plugIn() {
        port->setScript(answer13bit);
        port->present = true;
        port->openResult = 0;
    }

    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
    FakeDeviceEvents events;
    Mediator mediator;
    EngineSettings settings;
    vorn::RefCountedGuardedPtr<Vyn> definition;
    std::unique_ptr<comms::VornComms> engine;
    ScriptedPort* port = nullptr;
};

TEST_F(Hotplug, ADeviceEventRecreatesASilentPortUntilTheDeviceIsBack) {
    EXPECT_EQ(events.opened(), 1) << "the comms thread starts one watcher";

    // While the link works a device change is ignored.
    events.push(DeviceAction::Add);
    ASSERT_TRUE(eventsTaken());
    runLoopFor(150ms);
    EXPECT_EQ(port->opens.load(), 1);
    EXPECT_EQ(engine->consecutiveErrors(), 0);

    pullOut();
    const uint64_t id = engine->queueMessage(message(2, 0x40, 4), -1, -1);
    // Reads that time out are no reason to look for the device.
    ASSERT_TRUE(runLoopUntil([&] { return engine->consecutiveErrors() > 1; }, 30s));
    runLoopFor(300ms);
    EXPECT_EQ(port->opens.load(), 1);

    // The device manager reports the removal: the port is made again every
    // 500 ms while the device is gone.
    events.push(DeviceAction::Remove);
    ASSERT_TRUE(runLoopUntil([&] { return port->opens.load() >= 3; }, 30s));
    EXPECT_TRUE(std::count(mediator.errors.begin(), mediator.errors.end(), EcuError(31)) == 0)
        << "Port changed is the thread's own count, not a request's error";
    EXPECT_TRUE(mediator.finished[id].empty());

    plugIn();
    ASSERT_TRUE(runLoopUntil([&] { return !mediator.finished[id].empty(); }, 30s));
    EXPECT_EQ(mediator.finished[id], std::vector<EcuError>{0});
    EXPECT_EQ(mediator.data[id], "40 40 42 42");
    EXPECT_TRUE(std::any_of(mediator.statuses.begin(), mediator.statuses.end(),
                            [](uint32_t s) { return s & comms_status::kUnstable; }));
}

TEST_F(Hotplug, WithHotplugOffDeviceEventsAreNotPumpedAndThePortStays) {
    CommsApi::setHotplug(false);
    pullOut();
    engine->queueMessage(message(2, 0x40, 4), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return engine->consecutiveErrors() > 1; }, 30s));
    events.push(DeviceAction::Remove);
    runLoopFor(700ms);
    EXPECT_EQ(events.waiting(), 1);
    EXPECT_EQ(port->opens.load(), 1);
}

TEST_F(Hotplug, DisconnectWhileWaitingForTheDeviceDoesNotHang) {
    pullOut();
    engine->queueMessage(message(2, 0x40, 4), -1, -1);
    ASSERT_TRUE(runLoopUntil([&] { return engine->consecutiveErrors() > 1; }, 30s));
    events.push(DeviceAction::Remove);
    ASSERT_TRUE(runLoopUntil([&] { return port->opens.load() >= 2; }, 30s));
    const auto t0 = std::chrono::steady_clock::now();
    engine->disconnect(true);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);
    EXPECT_EQ(mediator.finished[0], std::vector<EcuError>{ecu_error::kDisconnected});
}

}  // namespace
}  // namespace vorncom::testing
