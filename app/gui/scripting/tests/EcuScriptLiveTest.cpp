// The Ecu script object over a session opened on the simulated ECU through
// the real comms engine: the connection state, a cached write that the wait
// sees through to the ECU's memory, and a wait on writes the ECU never
// answers, which ends at its time-out while the GUI thread keeps running
// its timers; an array clear run as the session's operation.
#include "app/gui/scripting/EcuScriptClass.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/services/threads/Timer.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/timer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using vorn::String;
namespace fx = vorncom::simfixture;

class EcuScriptLive : public ::testing::Test {
protected:
    void SetUp() override {
        sim = std::make_unique<fx::SimEcu>(fx::makeDefinition());
        jscript::registerEcuScriptClass();
        context = std::make_unique<jscript::JScriptContext>(jscript::JSMainThreadIsolate::get());
        context->defineApplicationObject(String(L"ecu"), String(L"Ecu"), &sim->ecu());
    }
    void TearDown() override {
        context.reset();
        sim->api().disconnect(true);
        sim.reset();
        jscript::takePendingScriptErrors();
    }
    std::string run(const std::string& source) {
        v8::Isolate* isolate = context->isolate();
        v8::HandleScope scope(isolate);
        jscript::ContextScope entered(*context);
        jscript::Script script(context.get(), String::FromUTF8(source.c_str()), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }

    std::unique_ptr<fx::SimEcu> sim;
    std::unique_ptr<jscript::JScriptContext> context;
};

TEST_F(EcuScriptLive, ACachedWriteIsPendingUntilTheWaitHasSeenItIntoTheEcu) {
    EXPECT_EQ(run("ecu.isConnected"), "false");
    ASSERT_EQ(sim->open(), 0u);
    EXPECT_EQ(run("ecu.isConnected"), "true");
    const uint8_t bytes[2] = {0x12, 0x34};
    const vorncom::EcuDataRef ref{fx::kMapValue, 2, 0};
    sim->api().engine()->writeCached(ref, bytes);
    EXPECT_EQ(run("[ecu.isAnyWritePending(), ecu.isWritePending(" + std::to_string(fx::kMapValue) + ", 2)].join()"),
              "true,true");
    EXPECT_EQ(run("[ecu.waitForWritesDone(), ecu.isAnyWritePending()].join()"), "true,false");
    uint8_t held[2] = {0, 0};
    sim->simulation()->image().readRange(ref, held);
    EXPECT_EQ(held[0], 0x12);
    EXPECT_EQ(held[1], 0x34);
}

TEST_F(EcuScriptLive, AValueAScriptWritesThroughAFinderGoesIntoTheSessionsCalibration) {
    ASSERT_EQ(sim->open(), 0u);
    EXPECT_EQ(run("var v = ecu.channel('MAP VALUE'); [v === ecu.def.channels.find('map value'), v.setRaw(4660),"
                  " ecu.waitForWritesDone(), ecu.isAnyWritePending(), v.raw].join()"),
              "true,true,true,false,4660");
    uint8_t held[2] = {0, 0};
    ASSERT_TRUE(sim->ecu().calibration().get());
    ASSERT_TRUE(sim->ecu().calibration()->peek(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, held, nullptr));
    EXPECT_EQ(held[0] << 8 | held[1], 0x1234) << "the session's calibration holds it, in the definition's byte order";
}

TEST_F(EcuScriptLive, AWaitOnWritesTheEcuNeverAnswersEndsAtItsTimeOutWhileTimersRun) {
    ASSERT_EQ(sim->open(), 0u);
    // The next read of the register silences the ECU: the write behind it
    // stays queued.
    const vorncom::EcuDataRef comok{fx::kComok, 1, 0};
    sim->simulation()->cutAfterServing(comok, 0);
    vorncom::CommsMessage read;
    read.type = vorncom::CommsMessage::kRead;
    read.dataRef = comok;
    sim->api().engine()->queueMessage(read, -1, -1);
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    const uint8_t bytes[2] = {0x56, 0x78};
    sim->api().engine()->writeCached(vorncom::EcuDataRef{fx::kMapValue, 2, 0}, bytes);
    vorn::Stopwatch stopwatch;
    EXPECT_EQ(run("ecu.waitForWritesDone(500)"), "false");
    const uint64_t elapsed = stopwatch.elapsed();
    timer.Stop();
    EXPECT_GE(elapsed, 490u);
    EXPECT_LT(elapsed, 3000u);
    EXPECT_GE(ticks, 5) << "the GUI thread ran its timers during the wait";
}

TEST_F(EcuScriptLive, AnArrayClearRunsAsTheSessionsOperationAndZeroesThatMemoryOnly) {
    ASSERT_EQ(sim->open(), 0u);
    vorncom::testing::ScriptedMediator runner;
    runner.ecu = &sim->ecu();
    jscript::EcuScriptHost host;
    host.operationRunner = [&](vorncom::Ecu& ecu) -> vorncom::IEcuTxnMediator* {
        return &ecu == runner.ecu ? &runner : nullptr;
    };
    jscript::setEcuScriptHost(std::move(host));
    struct HostReset {
        ~HostReset() { jscript::setEcuScriptHost({}); }
    } reset;
    const uint32_t start = fx::kMapValue + 0x10;
    auto held = [&](uint32_t address) {
        uint8_t byte = 0;
        sim->simulation()->image().readRange(vorncom::EcuDataRef{address, 1, 0}, &byte);
        return byte;
    };
    for (uint32_t a = start - 1; a <= start + 4; ++a) ASSERT_NE(held(a), 0) << "the fill holds no zero at " << a;
    EXPECT_EQ(run("typeof ecu.dbgClearArray(" + std::to_string(start) + ", 4)"), "undefined");
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !runner.completes.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(runner.completes, std::vector<vorncom::EcuError>{0});
    // The writes the operation queued reach the ECU behind it.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil(
        [&] { return held(start) == 0 && held(start + 1) == 0 && held(start + 2) == 0 && held(start + 3) == 0; },
        std::chrono::seconds(10)));
    EXPECT_EQ(held(start - 1), fx::patternByte(start - 1)) << "the byte before";
    EXPECT_EQ(held(start + 4), fx::patternByte(start + 4)) << "the byte after";
}

}  // namespace
