// The channel script of a channel entry over the tests' script engine: the
// top level once per ECU object, calculateRaw's value, the two errors that
// stop the script until its text changes, and removal by an empty text.

#include "app/editors/tables/base/ParamEntryScript.h"

#include "app/editors/testsupport/tables/FakeScriptContext.h"
#include "app/editors/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

using jscript::ScriptValue;
using tables_test::FakeContext;
using tables_test::FakeScriptEngine;
using vorn::String;

namespace {

// Tests how a script's text becomes a raw number, with named fake programs in place of real script
// source. The world registers each program under the text that selects it, so setScript picks the
// program, and calculateRaw runs its top level and then the function that the top level defined.
// The run counter and the answer live in the world and are shared with the lambdas, which lets a
// test count runs and change results midway. Errors go to a queue outside the world, so tests take
// them out before they compare.
struct ChannelScriptWorld : tables_test::ItemGridWorld {
    FakeScriptEngine engine;
    std::unique_ptr<vorncom::Ecu> otherEcu = std::make_unique<vorncom::Ecu>();
    int topLevelRuns = 0;
    ScriptValue answer = ScriptValue::of(7.0);

    ChannelScriptWorld() {
        // The error queue outlives a single world, so leftovers from an earlier test would spoil
        // the exact comparisons below; the destructor drains it again for the next test.
        jscript::takeQueuedScriptErrors();
        otherEcu->setVyn(definition.get());
        engine.define(L"answer", [this](FakeContext& c) {
            ++topLevelRuns;
            // The function reads answer when it is called, not when it is defined, so a test can
            // change the result without another top-level run.
            c.defineFunction(L"calculateRaw", [this](FakeContext&, const std::vector<ScriptValue>& arguments) {
                EXPECT_TRUE(arguments.empty());
                return answer;
            });
            return ScriptValue::undefined();
        });
        engine.define(L"no function", [this](FakeContext&) {
            ++topLevelRuns;
            return ScriptValue::undefined();
        });
        engine.define(L"throws", [](FakeContext& c) {
            // The body only throws, so without the written return type the lambda would return
            // void and not fit a function that gives a ScriptValue.
            c.defineFunction(L"calculateRaw", [](FakeContext&, const std::vector<ScriptValue>&) -> ScriptValue {
                throw tables_test::FakeScriptThrow{String(L"boom")};
            });
            return ScriptValue::undefined();
        });
    }
    ~ChannelScriptWorld() { jscript::takeQueuedScriptErrors(); }
};

}  // namespace

TEST(ChannelScript, CalculateRawGivesTheFunctionsNumberAfterOneRunOfTheTopLevel) {
    ChannelScriptWorld w;
    ParamEntryScriptData script;
    EXPECT_EQ(script.scriptTitle(), String(L"Channel script"));
    int changes = 0;
    script.scriptChanged.connect([&] { ++changes; });
    script.setScript(String(L"answer"));
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(script.calculateRaw(&w.ecu), 7.0);
    EXPECT_DOUBLE_EQ(script.calculateRaw(&w.ecu), 7.0);
    EXPECT_EQ(w.topLevelRuns, 1) << "the top level runs once per ECU object";
    FakeContext* context = w.engine.lastContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->applicationObjects[L"app"], String(L"App"));
    EXPECT_EQ(context->applicationObjects[L"ecu"], String(L"Ecu"));
    EXPECT_EQ(context->applicationObjects[L"vyn"], String(L"EcuDefinition"));

    // Another ECU object: the globals again and the top level once more.
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 7.0);
    EXPECT_EQ(w.topLevelRuns, 2);
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 7.0);
    EXPECT_EQ(w.topLevelRuns, 2);

    // A text that reads as a number counts; one that does not is an error.
    w.answer = ScriptValue::of(String(L" 12.5 "));
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 12.5);
    w.answer = ScriptValue::of(String(L"abc"));
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 0.0);
    EXPECT_TRUE(script.hasFailed());
    // Taking the errors also empties the queue, so the count of zero after the next call shows
    // that the failed script added nothing.
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), (std::vector<String>{String(L"Error in calculateRaw function")}));
    w.answer = ScriptValue::of(3.0);
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 0.0) << "failed: not run again";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    // The text is the same as before, yet setting it clears the failure: the next call gives 3
    // instead of 0.
    script.setScript(String(L"answer"));
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 3.0) << "a new text runs again";
}

TEST(ChannelScript, AMissingFunctionOrAThrowingOneReportsOnceAndStops) {
    ChannelScriptWorld w;
    ParamEntryScriptData missing;
    missing.setScript(String(L"no function"));
    EXPECT_DOUBLE_EQ(missing.calculateRaw(&w.ecu), 0.0);
    EXPECT_DOUBLE_EQ(missing.calculateRaw(&w.ecu), 0.0);
    EXPECT_EQ(w.topLevelRuns, 1) << "not run again until the text changes";
    // Two calls, one message: the first finds no calculateRaw and marks the script failed, the
    // second returns 0 without running the top level.
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), (std::vector<String>{String(L"function calculateRaw() is missing")}));

    ParamEntryScriptData throwing;
    throwing.setScript(String(L"throws"));
    EXPECT_DOUBLE_EQ(throwing.calculateRaw(&w.ecu), 0.0);
    const std::vector<String> errors = jscript::takeQueuedScriptErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), String(L"Error in calculateRaw function"));

    // A text that does not compile computes nothing and reports nothing more.
    ParamEntryScriptData broken;
    broken.setScript(String(L"not a registered script"));
    jscript::takeQueuedScriptErrors();
    EXPECT_DOUBLE_EQ(broken.calculateRaw(&w.ecu), 0.0);
    EXPECT_DOUBLE_EQ(broken.calculateRaw(&w.ecu), 0.0);
}

TEST(ChannelScript, AnEntrysScriptIsRemovedByAnEmptyTextAndNeedsNoEngineToBeKept) {
    tables_test::ItemGridWorld world;
    ParamEntryBase entry;
    int told = 0;
    entry.scriptsChanged = [&] { ++told; };
    // No engine: the text is kept and nothing is computed.
    entry.setScript(String(L"answer"));
    EXPECT_EQ(entry.scriptText(), String(L"answer"));
    EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 0.0);
    {
        // The engine lives in this block while the entry outlives it; the empty text removes the
        // script before the engine goes.
        FakeScriptEngine engine;
        int runs = 0;
        engine.define(L"answer", [&](FakeContext& c) {
            ++runs;
            c.defineFunction(L"calculateRaw",
                             [](FakeContext&, const std::vector<ScriptValue>&) { return ScriptValue::of(9.0); });
            return ScriptValue::undefined();
        });
        // Having had no engine earlier is not a lasting failure: the same text now computes
        // without being set again.
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 9.0) << "the engine came later";
        EXPECT_EQ(runs, 1);
        entry.setScript(String());
        EXPECT_FALSE(entry.hasScriptData());
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 0.0);
    }
    // One notice for the text and one for its removal; the calls to calculateRaw send none.
    EXPECT_EQ(told, 2);
}
