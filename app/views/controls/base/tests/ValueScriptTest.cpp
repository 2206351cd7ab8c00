// Value scripts over the fake script context and comms that are never
// connected.

#include "app/views/controls/base/ValueScript.h"

#include "app/editors/tables/base/EcuObjectWatch.h"
#include "app/editors/tables/base/ParameterHandler.h"
#include "app/editors/testsupport/tables/FakeScriptContext.h"
#include "app/editors/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

using jscript::ScriptValue;
using tables_test::FakeContext;
using tables_test::FakeScriptEngine;
using tables_test::FakeScriptThrow;
using vorn::String;

namespace {

// Records what the script hands to its owner, so the tests can count loads, values and error
// texts.
struct Owner : IValueScript {
    ScriptValue value = ScriptValue::of(3.0);
    std::vector<ScriptValue> taken;
    int loaded = 0, unloaded = 0;
    std::vector<String> errors;
    ScriptValue valueForScript() const override { return value; }
    void takeScriptValue(const ScriptValue& v) override { taken.push_back(v); }
    void scriptLoaded() override { ++loaded; }
    void scriptUnloaded() override { ++unloaded; }
    void scriptError(const String& message) override { errors.push_back(message); }
};

// The members' order matters: the script points to the owner and runs on the engine, so it is
// declared last and destroyed first.
struct ScriptWorld : tables_test::ItemGridWorld {
    FakeScriptEngine engine;
    Owner owner;
    ValueScript script{&owner, nullptr};
    int gets = 0, mins = 0, buttons = 0;

    ScriptWorld() {
        // Drops errors left by an earlier test, as the queue is shared and the tests check its
        // exact size.
        jscript::takeQueuedScriptErrors();
        // Reads RPM every time the value is asked for.
        engine.define(L"reader", [this](FakeContext& c) {
            c.defineFunction(L"onGetValue", [this](FakeContext&, const std::vector<ScriptValue>&) {
                ++gets;
                // Reports the two bytes of RPM as read, which is how the script comes to depend on
                // them; false marks a read, true a write.
                installedAddrSnoop()->snoop({0x8000, 2, 0}, false);
                return ScriptValue::of(42.0);
            });
            return ScriptValue::undefined();
        });
        engine.define(L"faulty", [this](FakeContext& c) {
            c.defineFunction(L"onGetValue", [](FakeContext&, const std::vector<ScriptValue>&) {
                // Reports Load as written, so this script ends with one written reference.
                installedAddrSnoop()->snoop({0x8002, 2, 0}, true);
                return ScriptValue::of(1.0);
            });
            c.defineFunction(L"onGetMin", [this](FakeContext&, const std::vector<ScriptValue>&) -> ScriptValue {
                // Counted before the throw, so the tests can tell a call that failed from one that
                // was not made.
                ++mins;
                throw FakeScriptThrow{String(L"min failed")};
            });
            c.defineFunction(L"onProgramButton", [this](FakeContext&, const std::vector<ScriptValue>&) -> ScriptValue {
                ++buttons;
                throw FakeScriptThrow{String(L"button failed")};
            });
            return ScriptValue::undefined();
        });
    }
    // The session belongs to the base, which is destroyed after these members; the script lets go
    // of it first.
    ~ScriptWorld() { script.setSession(nullptr); }
};

}  // namespace

// Setting the session only posts the preparation. The deferred run loads the script and evaluates
// onGetValue once, which gives the owner its single 42. Missing handlers yield no minimum or
// maximum and no error.
TEST(ValueScript, AScriptWithOnlyOnGetValue) {
    ScriptWorld w;
    w.script.setScript(String(L"reader"));
    w.script.setSession(w.session.get());
    EXPECT_EQ(w.owner.loaded, 0) << "prepared after the current event";
    w.runDeferred();
    EXPECT_EQ(w.owner.loaded, 1);
    ASSERT_EQ(w.owner.taken.size(), 1u);
    EXPECT_EQ(w.owner.taken[0].number, 42.0);
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_FALSE(w.script.getMax().first);
    // The missing onSetValue is noticed on the first call and latched, without queueing an error.
    w.script.setValue(ScriptValue::of(5.0));
    EXPECT_TRUE(w.script.isLatched(ValueScript::kSetValue)) << "no handler: latched";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0) << "silently";
    EXPECT_FALSE(w.script.programButton());
    EXPECT_NE(w.engine.lastContext(), nullptr);
    EXPECT_EQ(w.engine.lastContext()->applicationObjects[L"ecu"], String(L"Ecu"));
    EXPECT_EQ(w.engine.lastContext()->applicationObjects[L"vyn"], String(L"EcuDefinition"));
}

TEST(ValueScript, AFailingHandlerLatchesUntilTheScriptIsSetAgainButTheButtonNever) {
    ScriptWorld w;
    w.script.setScript(String(L"faulty"));
    w.script.setSession(w.session.get());
    w.runDeferred();
    EXPECT_FALSE(w.script.getMin().first);
    // The first call throws and latches the handler; the second returns without calling it, so the
    // count stays at 1.
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_EQ(w.mins, 1);
    EXPECT_TRUE(w.script.isLatched(ValueScript::kGetMin));
    std::vector<String> queued = jscript::takeQueuedScriptErrors();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], String(L"Error in onGetMin function"));
    // The queue gets a fixed text naming the function, while the owner gets the thrown message
    // itself.
    EXPECT_EQ(w.owner.errors, std::vector<String>{String(L"min failed")}) << "the owner is the error sink";

    // True although the handler throws: the result tells that a handler exists, as the script
    // without one gives false.
    EXPECT_TRUE(w.script.programButton());
    EXPECT_TRUE(w.script.programButton());
    EXPECT_EQ(w.buttons, 2) << "called, and reported, every time";
    // One error from onGetMin and two from the button.
    EXPECT_EQ(w.owner.errors.size(), 3u);

    // Setting the very same text still starts afresh and clears the latch, so the next getMin
    // reaches the handler again.
    w.script.setScript(String(L"faulty"));
    w.runDeferred();
    EXPECT_FALSE(w.script.isLatched(ValueScript::kGetMin));
    w.script.getMin();
    EXPECT_EQ(w.mins, 2);
}

TEST(ValueScript, ChangesOfTouchedMemoryReEvaluateOncePerBurst) {
    ScriptWorld w;
    w.script.setScript(String(L"reader"));
    w.script.setSession(w.session.get());
    w.runDeferred();
    ASSERT_EQ(w.gets, 1);
    EXPECT_EQ(w.script.readReferenceCount(), 1);
    EXPECT_EQ(w.script.watchCount(), 1);
    // Two different values arrive before the queue runs, yet one evaluation is posted, taking the
    // count from 1 to 2.
    w.deliver(0x8000, {0, 1});
    w.deliver(0x8000, {0, 2});
    EXPECT_EQ(w.deferredCount(), 1);
    w.runDeferred();
    EXPECT_EQ(w.gets, 2);
    EXPECT_EQ(w.script.watchCount(), 1) << "a reference already read is not watched again";

    // The first change covers the second byte of RPM (0x8000 to 0x8001) and the second covers
    // both; 0x9000 touches nothing read. Together they cause one more evaluation.
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8001, 1, 0)});
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x9000, 2, 0)});
    w.runDeferred();
    EXPECT_EQ(w.gets, 3);

    // A new script: every watch goes, the context is made again.
    const int made = w.engine.contextsMade();
    // The old watches and context go at once, before any deferred call runs, so the old script's
    // references cannot trigger the new one.
    w.script.setScript(String(L"faulty"));
    EXPECT_EQ(w.script.watchCount(), 0);
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
    EXPECT_EQ(w.engine.contextsMade(), made + 1);
    EXPECT_EQ(w.engine.contextsAlive(), 1);
    w.runDeferred();
    EXPECT_EQ(w.script.writtenReferenceCount(), 1);
    // One byte at 0x8002 overlaps the two bytes the script wrote, which is enough to post an
    // evaluation.
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8002, 1, 0)});
    EXPECT_EQ(w.deferredCount(), 1) << "a written reference changed";
}

TEST(ValueScript, CompileAndTopLevelFailuresGiveTheirTexts) {
    ScriptWorld w;
    w.engine.defineThrowingCompile(L"bad", L"unexpected token");
    w.script.setScript(String(L"bad"));
    w.script.setSession(w.session.get());
    // Compiling happens as soon as the session is set, so its error is there without running the
    // queue.
    EXPECT_EQ(w.script.errorText(), String(L"There was an error compiling the script:\n\nunexpected token"));
    w.engine.define(L"throws", [](FakeContext&) -> ScriptValue { throw FakeScriptThrow{String(L"top")}; });
    w.script.setScript(String(L"throws"));
    // The new script compiles, so the old text is gone; its own failure shows only once the
    // deferred run executes the top level. The owner is then not told of a load.
    EXPECT_EQ(w.script.errorText(), String());
    w.runDeferred();
    EXPECT_EQ(w.script.errorText(), String(L"There was an error executing the script."));
    EXPECT_FALSE(w.script.hasHandler(ValueScript::kGetValue));
    EXPECT_EQ(w.owner.loaded, 0);
}
