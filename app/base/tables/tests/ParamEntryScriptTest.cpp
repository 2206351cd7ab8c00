// The channel script of a channel entry on the script engine: the
// top level once per ECU object, calculateRaw's value, the two errors that
// stop the script until its text changes, and removal by an empty text.

#include "app/base/tables/ParamEntryScript.h"

#include "app/base/scripting/ScriptTrust.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/TempFolder.h"

#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

using jscript::ScriptValue;
using scripting_test::TestScriptClass;
using scripting_test::TestScriptEngine;
using vorn::String;

namespace {

// The top level counts its runs through app.call(); calculateRaw asks the
// test for its answer through app.call("answer").
const wchar_t* const kAnswer = L"app.call();\nfunction calculateRaw() { return app.call('answer'); }";
const wchar_t* const kNoFunction = L"app.call();";
// Does not call app, so its runs do not show in topLevelRuns.
const wchar_t* const kThrows = L"function calculateRaw() { throw 'boom'; }";

// Members are built in this order and destroyed in reverse: the engine exists before the script
// classes and outlives them, and topLevelRuns and answer exist before the app callback that
// reaches them through this. The callback tells its two uses apart by whether there are arguments;
// the text 'answer' itself is not looked at.
struct ChannelScriptWorld : tables_test::ItemGridWorld {
    TestScriptEngine engine;
    std::unique_ptr<vorncom::Ecu> otherEcu = std::make_unique<vorncom::Ecu>();
    int topLevelRuns = 0;
    ScriptValue answer = ScriptValue::of(7.0);
    TestScriptClass app{L"App", [this](const std::vector<ScriptValue>& arguments) {
                            if (arguments.empty()) {
                                ++topLevelRuns;
                                return ScriptValue::undefined();
                            }
                            return answer;
                        }};
    TestScriptClass ecuClass{L"Ecu"};
    TestScriptClass definitionClass{L"EcuDefinition"};

    ChannelScriptWorld() {
        // The error queue is shared beyond this object, so it is emptied here and again on
        // destruction; errors left by one test would otherwise turn up in the exact lists another
        // one compares.
        jscript::takeQueuedScriptErrors();
        // Both ECU objects share one definition, so a second run of the top level comes from the
        // different object, not from a different definition.
        otherEcu->setVyn(definition.get());
    }
    ~ChannelScriptWorld() { jscript::takeQueuedScriptErrors(); }
};

}  // namespace

TEST(ChannelScript, CalculateRawGivesTheFunctionsNumberAfterOneRunOfTheTopLevel) {
    ChannelScriptWorld w;
    ParamEntryScriptData script;
    EXPECT_EQ(script.title(), String(L"Channel script"));
    int changes = 0;
    script.scriptChanged.connect([&] { ++changes; });
    script.setScript(String(kAnswer));
    EXPECT_EQ(changes, 1);
    EXPECT_DOUBLE_EQ(script.calculateRaw(&w.ecu), 7.0);
    EXPECT_DOUBLE_EQ(script.calculateRaw(&w.ecu), 7.0);
    EXPECT_EQ(w.topLevelRuns, 1) << "the top level runs once per ECU object";
    // Checks the globals a script sees: app, ecu and vyn each have the expected class, and ecu is
    // tied to a native object.
    EXPECT_EQ(w.engine.evaluate(L"[app.scriptClass, ecu.scriptClass, vyn.scriptClass, ecu.hasNative].join()").text,
              String(L"App,Ecu,EcuDefinition,true"));

    // Another ECU object: the globals again and the top level once more.
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 7.0);
    EXPECT_EQ(w.topLevelRuns, 2);
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 7.0);
    EXPECT_EQ(w.topLevelRuns, 2);

    // A text that reads as a number counts; one that does not is an error.
    w.answer = ScriptValue::of(String(L" 12.5 "));
    // The function is called anew for each calculation, so a changed answer counts without a new
    // script text. The blanks around the number are accepted.
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 12.5);
    w.answer = ScriptValue::of(String(L"abc"));
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 0.0);
    EXPECT_TRUE(script.hasFailed());
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), (std::vector<String>{String(L"Error in calculateRaw function")}));
    w.answer = ScriptValue::of(3.0);
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 0.0) << "failed: not run again";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
    // The same text as before: setting it is what clears the failure, not a difference in wording.
    script.setScript(String(kAnswer));
    EXPECT_DOUBLE_EQ(script.calculateRaw(w.otherEcu.get()), 3.0) << "a new text runs again";
}

TEST(ChannelScript, AMissingFunctionOrAThrowingOneReportsOnceAndStops) {
    ChannelScriptWorld w;
    ParamEntryScriptData missing;
    missing.setScript(String(kNoFunction));
    EXPECT_DOUBLE_EQ(missing.calculateRaw(&w.ecu), 0.0);
    EXPECT_DOUBLE_EQ(missing.calculateRaw(&w.ecu), 0.0);
    // The top level itself succeeds and is counted; that the function is missing is a failure of
    // its own, which keeps the second calculation from running the top level again.
    EXPECT_EQ(w.topLevelRuns, 1) << "not run again until the text changes";
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), (std::vector<String>{String(L"function calculateRaw() is missing")}));

    ParamEntryScriptData throwing;
    throwing.setScript(String(kThrows));
    EXPECT_DOUBLE_EQ(throwing.calculateRaw(&w.ecu), 0.0);
    // Two entries in this order: first the thrown text, then the line that says which function
    // failed.
    EXPECT_EQ(jscript::takeQueuedScriptErrors(),
              (std::vector<String>{String(L"boom\n\n"), String(L"Error in calculateRaw function")}));
    EXPECT_DOUBLE_EQ(throwing.calculateRaw(&w.ecu), 0.0);
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0) << "reported once";

    // A text that does not compile computes nothing and reports nothing more.
    ParamEntryScriptData broken;
    broken.setScript(String(L"this is not a script"));
    // With an engine present setScript compiles at once, so the syntax error is queued before any
    // calculation.
    const std::vector<String> syntax = jscript::takeQueuedScriptErrors();
    ASSERT_EQ(syntax.size(), 1u);
    EXPECT_TRUE(syntax[0].StartsWith(L"SyntaxError")) << syntax[0];
    EXPECT_DOUBLE_EQ(broken.calculateRaw(&w.ecu), 0.0);
    EXPECT_DOUBLE_EQ(broken.calculateRaw(&w.ecu), 0.0);
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0);
}

TEST(ChannelScript, AnEntrysScriptIsRemovedByAnEmptyTextAndNeedsNoEngineToBeKept) {
    tables_test::ItemGridWorld world;
    ParamEntryBase entry;
    int told = 0;
    entry.scriptsChanged = [&] { ++told; };
    // No engine: the text is kept and nothing is computed.
    const String text(L"app.call(); function calculateRaw() { return 9; }");
    entry.setScript(text);
    EXPECT_EQ(entry.script(), text);
    EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 0.0);
    {
        TestScriptEngine engine;
        int runs = 0;
        TestScriptClass app(L"App", [&](const std::vector<ScriptValue>&) {
            ++runs;
            return ScriptValue::undefined();
        });
        // The text kept since before the engine existed is compiled now; no second setScript is
        // needed, and told does not count this.
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 9.0) << "the engine came later";
        EXPECT_EQ(runs, 1);
        entry.setScript(String());
        EXPECT_FALSE(entry.hasScriptData());
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&world.ecu), 0.0);
    }
    EXPECT_EQ(told, 2);
}

TEST(ChannelScript, AScriptFromAFileWhoseScriptsMayNotRunKeepsItsTextAndComputesNothing) {
    vorn::testing_support::TempFolder folder{"channel-trust"};
    folder.put("shared.ZolLayout", "<template><script>calculateRaw</script></template>");
    const String path = String::FromUTF8(folder.file("shared.ZolLayout").c_str());
    // Outlives both passes of the loop, so the answer kept under the file's key is removed at the
    // end of each pass; otherwise the second pass could be answered from here and asked would stay
    // 0.
    vorn::Settings answers;
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "Run Scripts" : "Don't Run");
        ChannelScriptWorld w;
        int asked = 0;
        jscript::ScriptTrust gate(answers, {}, [&](const String&) {
            ++asked;
            return allowed;
        });
        jscript::setScriptTrust(&gate);
        ParamEntryBase entry;
        {
            // Ties the setScript inside it to the file, and the question is asked there, before
            // any calculation. The later setScript, outside the scope, does not depend on the
            // file's answer.
            jscript::ScriptDocumentScope reading(path);
            entry.setScript(String(kAnswer));
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(entry.script(), String(kAnswer)) << "kept for saving";
        EXPECT_EQ(entry.runnableScriptText(), allowed ? String(kAnswer) : String());
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&w.ecu), allowed ? 7.0 : 0.0);
        EXPECT_EQ(w.topLevelRuns, allowed ? 1 : 0);
        EXPECT_EQ(w.engine.contextsMade(), allowed ? 1 : 0) << "nothing is compiled for a script that may not run";

        // The user's own edit of the script, outside any file, runs.
        entry.setScript(String(kAnswer));
        EXPECT_DOUBLE_EQ(entry.calculateRaw(&w.ecu), 7.0);
        // The gate is local to this pass and was handed over by pointer, so it has to be unset
        // before the pass ends and the gate is destroyed.
        jscript::setScriptTrust(nullptr);
        answers.remove(jscript::ScriptTrust::answerKey(path));
    }
}

