// The script class Ecu over a session object with a calibration of a small
// definition: file settings and their key rule, raw writes reaching the
// comms as one raw frame (or nothing), the counters without a comms engine,
// the change listeners' arrays, unknown events, and the receiver check.
#include "app/gui/scripting/EcuScriptClass.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/AppScript.h"
#include "ecu/protocol/Operation.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/Command.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PostedWork.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vorn::String;

// Comms whose store in non-volatile memory is counted.
class StoringComms : public vorncom::testing::FakeComms {
public:
    uint64_t programEe() override {
        ++stores;
        return 1;
    }
    int stores = 0;
};

class EcuScriptInContext : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<StoringComms>();
        comms = fake.get();
        ecu = std::make_unique<vorncom::Ecu>(std::move(fake));
        ecu->setVyn(definition.get());
        ecu->newCalibration();
        jscript::registerEcuScriptClass();
        context = std::make_unique<jscript::JScriptContext>(jscript::JSMainThreadIsolate::get());
        context->defineApplicationObject(String(L"ecu"), String(L"Ecu"), ecu.get());
    }
    void TearDown() override {
        context.reset();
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
    // The thrown text of a statement, or "no throw".
    std::string thrown(const std::string& statement) {
        return run("(function(){ try { " + statement + "; return 'no throw'; } catch (e) { return String(e); } })()");
    }

    vorncom::test::Definition definition;
    StoringComms* comms = nullptr;
    std::unique_ptr<vorncom::Ecu> ecu;
    std::unique_ptr<jscript::JScriptContext> context;
};

TEST_F(EcuScriptInContext, FileSettingsChangeOnceAndMissingOnesAreUndefinedOrTheDefault) {
    EXPECT_EQ(run("ecu.setFileSetting('custom/area/my_setting', 5)"), "true");
    EXPECT_EQ(run("ecu.setFileSetting('custom/area/my_setting', 5)"), "false");
    EXPECT_EQ(run("ecu.getFileSetting('custom/area/my_setting')"), "5");
    EXPECT_EQ(run("typeof ecu.getFileSetting('custom/never')"), "undefined");
    EXPECT_EQ(run("ecu.getFileSetting('custom/never', 'fallback')"), "fallback");
    EXPECT_EQ(vorn::String(ecu->valueForKey(String(L"custom/area/my_setting"), vorn::Variant()).toString()), String(L"5"))
        << "the setting lives in the calibration";
    // Reading and clearing take any key.
    EXPECT_EQ(run("ecu.clearFileSetting('custom/area/my_setting'); typeof ecu.getFileSetting('custom/area/my_setting')"),
              "undefined");
    EXPECT_EQ(thrown("ecu.getFileSetting('a//b'); ecu.clearFileSetting(' 9x')"), "no throw");
}

TEST_F(EcuScriptInContext, MalformedSettingKeysThrowAndStoreNothing) {
    const char* keys[] = {"", "a//b", "/a", "a/", "9a/b", "a b", "caf\\u00e9"};
    for (const char* key : keys) {
        EXPECT_EQ(thrown(std::string("ecu.setFileSetting('") + key + "', 1)"), "Invalid key format") << key;
    }
    EXPECT_EQ(thrown("ecu.setFileSetting('_ok/A1_b', 1)"), "no throw");
    EXPECT_EQ(thrown("ecu.setFileSetting('x')"), "Invalid number of arguments");
}

TEST_F(EcuScriptInContext, RawWriteSendsEvenHexAsOneRawFrameAndAnythingElseNothing) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {{"0aF", "false"}, {"0g", "false"}, {"0a FF", "false"}, {"0aFF", "true"}};
    for (const auto& c : cases) EXPECT_EQ(run(std::string("ecu.rawWrite('") + c.text + "')"), c.result) << c.text;
    ASSERT_EQ(comms->requests.size(), 1u) << "only the good text sent anything";
    const vorncom::CommsMessage& message = comms->requests.begin()->second.message;
    EXPECT_EQ(message.type, vorncom::message_type::kRawFrame);
    ASSERT_EQ(message.data.size(), 2u);
    EXPECT_EQ(message.data.data()[0], 0x0A);
    EXPECT_EQ(message.data.data()[1], 0xFF);
}

TEST_F(EcuScriptInContext, WithoutACommsEngineTheCountersAreZeroAndNoWriteIsPending) {
    EXPECT_EQ(run("[ecu.isConnected, ecu.currentBaudRate, ecu.commsOpsPerSec, ecu.isAnyWritePending(),"
                  " ecu.isWritePending(4096, 2)].join()"),
              "false,0,0,false,false");
    EXPECT_EQ(run("ecu.waitForWritesDone()"), "true");
    EXPECT_EQ(run("ecu.waitForWritesDone(-5)"), "true");
}

TEST_F(EcuScriptInContext, ChangeDetailListenersGetSizeAddressAndANonZeroExtension) {
    run("var seen = []; ecu.on('changed_cal_details', function (a) { seen.push(JSON.stringify(a)); });"
        "var plain = 0; ecu.on('changed_cal', function () { plain = arguments.length + 1; });");
    ecu->calibrationDataChanged({vorncom::ChangeDetail(4096, 2, 0)});
    ecu->calibrationDataChanged({vorncom::ChangeDetail(4096, 2, 1), vorncom::ChangeDetail(8192, 4, 0)});
    EXPECT_EQ(run("seen.join(' ')"), "[[2,4096]] [[2,4096,1],[4,8192]]");
    EXPECT_EQ(run("plain"), "1") << "the plain event has no arguments";
    run("ecu.removeAllListeners('changed_cal_details')");
    ecu->calibrationDataChanged({vorncom::ChangeDetail(1, 1, 0)});
    EXPECT_EQ(run("seen.length"), "2");
}

TEST_F(EcuScriptInContext, AnUnknownEventNeitherThrowsNorCalls) {
    EXPECT_EQ(thrown("ecu.on('changed', function () { throw 'called'; })"), "no throw");
    ecu->calibrationDataChanged({vorncom::ChangeDetail(1, 1, 0)});
    ecu->changed();
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 0u);
}

TEST_F(EcuScriptInContext, MembersOnAForeignReceiverThrowAndPropertiesReadNull) {
    EXPECT_EQ(thrown("ecu.isAnyWritePending.call({})"), "Invalid object type, expected class vorncom::Ecu");
    EXPECT_EQ(thrown("ecu.rawWrite.call({}, '00')"), "Invalid object type, expected class vorncom::Ecu");
    EXPECT_TRUE(comms->requests.empty());
    EXPECT_EQ(run("Object.create(ecu).isConnected === null && Object.create(ecu).currentBaudRate === null"), "true");
}

TEST_F(EcuScriptInContext, AnArrayClearWithoutTheSessionsRunnerIsNoConnection) {
    // No runner at all, then one for another session only.
    EXPECT_EQ(thrown("ecu.dbgClearArray(16384, 4)"), "No connection");
    vorncom::testing::ScriptedMediator other;
    vorncom::Ecu elsewhere;
    other.ecu = &elsewhere;
    jscript::EcuScriptHost host;
    host.operationRunner = [&](vorncom::Ecu& ecu) -> vorncom::IEcuTxnMediator* {
        return &ecu == other.ecu ? &other : nullptr;
    };
    jscript::setEcuScriptHost(std::move(host));
    struct HostReset {
        ~HostReset() { jscript::setEcuScriptHost({}); }
    } reset;
    EXPECT_EQ(thrown("ecu.dbgClearArray(16384, 4)"), "No connection");
    EXPECT_EQ(thrown("ecu.dbgClearArray(16384)"), "Invalid number of arguments");
    EXPECT_TRUE(comms->order.empty()) << "nothing was asked of the comms";
    EXPECT_TRUE(other.completes.empty());
}

TEST_F(EcuScriptInContext, StoreChangesWithoutAMediatorAsksTheCommsAndGivesUndefined) {
    EXPECT_EQ(run("typeof ecu.storeChanges() + ' ' + typeof ecu.commitCalibration()"), "undefined undefined");
    EXPECT_EQ(comms->stores, 2);
}

TEST_F(EcuScriptInContext, ConnectIsTheApplicationsConnectAndRunsAfterTheScript) {
    vorn::CommandHistory history;
    int connects = 0;
    AppScript app(history, [&] { ++connects; }, {});
    EXPECT_EQ(run("ecu.connect(); ecu.isConnected"), "false");
    EXPECT_EQ(connects, 0) << "the connect starts after the script";
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return connects == 1; }));
    EXPECT_EQ(thrown("ecu.connect.call({})"), "Invalid object type, expected class vorncom::Ecu");
}

// A connect the save question kept, as every failure of a native member,
// reaches the script's catch as the reason, thrown as a plain string.
TEST_F(EcuScriptInContext, AKeptConnectReachesTheScriptsCatchAsItsReason) {
    vorn::CommandHistory history;
    int connects = 0;
    AppScript app(history, [&] { ++connects; }, {});
    AppScriptServices services;
    services.askToSaveBeforeConnect = [] { return false; };
    app.setServices(services);
    const std::string reason = "The ECU was not connected: the modified calibration was kept as it is.";
    const auto caught = [&](const std::string& statement) {
        return run("(function(){ try { " + statement +
                   "; return 'no throw'; } catch (e) { return [e instanceof Error, typeof e, String(e)].join('|'); } })()");
    };
    EXPECT_EQ(caught("ecu.connect()"), "false|string|" + reason);
    // The binding's own refusals and the other ways a native member throws.
    EXPECT_EQ(caught("ecu.connect.call({})"), "false|string|Invalid object type, expected class vorncom::Ecu");
    EXPECT_EQ(caught("ecu.setFileSetting('bad key', 1)").substr(0, 13), "false|string|");
    ASSERT_TRUE(vorn::testing_support::runPostedDelegates());
    EXPECT_EQ(connects, 0) << "the kept connect does not start later either";
}

TEST(EcuScriptStore, WithoutAProtocolLayerTheFacadesFailureReachesTheScript) {
    vorncom::Ecu ecu(std::make_unique<vorncom::testing::FakeComms>());
    jscript::registerEcuScriptClass();
    jscript::JScriptContext context(jscript::JSMainThreadIsolate::get());
    context.defineApplicationObject(String(L"ecu"), String(L"Ecu"), &ecu);
    v8::HandleScope scope(context.isolate());
    jscript::ContextScope entered(context);
    jscript::Script script(&context, String(L"try { ecu.storeChanges(); 'no throw' } catch (e) { String(e) }"), nullptr);
    v8::Local<v8::Value> result;
    ASSERT_TRUE(script.run(&result, nullptr));
    EXPECT_EQ(jscript::JSValueToStdString(context.localContext(), result), "Comms protocol layer not created");
}

}  // namespace
