// The simulator's channel scripts on the script engine: calculateRaw per
// tick over a context that lives on between ticks, each failure reported
// once, and the evaluators kept by script text.

#include "app/gui/simulator/SimRawScripts.h"

#include "app/testsupport/scripting/ScriptEngineForTests.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using scripting_test::TestScriptEngine;
using vorn::String;

namespace vorncom {
namespace {

// Runs a table of scripts, each on a fresh evaluator that is called once per argument, and checks
// after each call both the number returned and the errors queued.
TEST(SimRawScripts, CalculateRawPerTickAndEachFailureReportedOnce) {
    // Arguments and raws are paired by index: the first case turns 4, -3 and 0 into 9, -5 and 1.
    // The failing cases call twice, so the second call can show that nothing is reported again.
    struct Case {
        const char* name;
        const wchar_t* script;
        std::vector<int32_t> arguments;
        std::vector<double> raws;
        // The errors of the first call (a prefix for each), none after.
        std::vector<const wchar_t*> errors;
    };
    const Case cases[] = {
        {"the argument is the channel's raw value", L"function calculateRaw(raw) { return raw * 2 + 1; }",
         {4, -3, 0}, {9, -5, 1}, {}},
        {"the top level runs once and its globals live on", L"var n = 10;\nfunction calculateRaw() { return ++n; }",
         {0, 0, 0}, {11, 12, 13}, {}},
        {"a text that reads as a number counts", L"function calculateRaw() { return ' 12.5 '; }", {1}, {12.5}, {}},
        {"true is 1", L"function calculateRaw(raw) { return raw > 2; }", {3, 1}, {1, 0}, {}},
        {"no function", L"var x = 1;", {5, 5}, {0, 0}, {L"function calculateRaw() is missing"}},
        {"a throwing function", L"function calculateRaw() { throw 'bad'; }", {5, 5}, {0, 0},
         {L"bad", L"Error in calculateRaw function"}},
        {"a value that is no number", L"function calculateRaw() { return 'abc'; }", {5, 5}, {0, 0},
         {L"Error in calculateRaw function"}},
        {"a syntax error", L"function calculateRaw( {", {5, 5}, {0, 0}, {L"SyntaxError"}},
        {"a throwing top level", L"throw 'top';\nfunction calculateRaw() { return 1; }", {5, 5}, {0, 0}, {L"top"}},
    };
    TestScriptEngine engine;
    // The error queue is shared beyond this test, so leftovers are taken out before the first case
    // counts its own errors.
    jscript::takeQueuedScriptErrors();
    for (const Case& c : cases) {
        EngineSimRawScript script{String(c.script)};
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_DOUBLE_EQ(script.calculateRaw(c.arguments[i]), c.raws[i]) << c.name << " call " << i;
            // Taking the errors also empties the queue, so the next call is judged on its own
            // messages.
            const std::vector<String> errors = jscript::takeQueuedScriptErrors();
            if (i > 0) {
                EXPECT_TRUE(errors.empty()) << c.name << ": reported again: " << errors.front();
                continue;
            }
            // The counts must agree before the loop below indexes both lists. A throwing function
            // queues two messages, the engine's own text and then the general one from
            // calculateRaw.
            ASSERT_EQ(errors.size(), c.errors.size()) << c.name;
            for (size_t e = 0; e < errors.size(); ++e)
                EXPECT_TRUE(errors[e].StartsWith(c.errors[e])) << c.name << ": " << errors[e];
        }
        EXPECT_EQ(script.hasFailed(), !c.errors.empty()) << c.name;
    }
    // The evaluator is local to the loop body, so its context is released at the end of each case.
    EXPECT_EQ(engine.contextsAlive(), 0) << "each script's context goes with it";
    // One context per case, although the cases call two or three times and some fail to compile:
    // calls after the first neither make nor retry one.
    EXPECT_EQ(engine.contextsMade(), int(std::size(cases)));
}

// No TestScriptEngine exists here, so making the context throws. prepare turns the exception into
// one queued message, and the failed mark answers the second call with 0.
TEST(SimRawScripts, WithoutAnEngineTheScriptReportsOnceAndGivesZero) {
    jscript::takeQueuedScriptErrors();
    EngineSimRawScript script{String(L"function calculateRaw() { return 1; }")};
    EXPECT_DOUBLE_EQ(script.calculateRaw(1), 0.0);
    EXPECT_DOUBLE_EQ(script.calculateRaw(1), 0.0);
    EXPECT_EQ(jscript::takeQueuedScriptErrors(), std::vector<String>{String(L"No script engine")});
}

TEST(SimRawScripts, EvaluatorsAreKeptByTextWhileARowAsksForThem) {
    TestScriptEngine engine;
    SimRawScripts scripts;
    const String counting(L"var n = 0; function calculateRaw() { return ++n; }");
    const String other(L"function calculateRaw() { return 7; }");
    // Two rows with the same text share one evaluator.
    std::shared_ptr<ISimRawScript> first = scripts.scriptFor(counting);
    // Same pointer, not just an equal result: the texts are equal, so both calls find the same map
    // entry.
    EXPECT_EQ(scripts.scriptFor(counting), first);
    // The script counts its own calls. This 1 and the 2 after the next tick together show that one
    // context served both.
    EXPECT_DOUBLE_EQ(first->calculateRaw(0), 1.0);
    EXPECT_DOUBLE_EQ(scripts.scriptFor(other)->calculateRaw(0), 7.0);
    // Both texts were asked for since the map was made, so this call removes nothing and only
    // clears their marks.
    scripts.dropUnused();
    EXPECT_EQ(scripts.size(), 2u);

    // The next tick asks for the counting text only: the other goes.
    EXPECT_DOUBLE_EQ(scripts.scriptFor(counting)->calculateRaw(0), 2.0) << "the same context as the last tick";
    scripts.dropUnused();
    EXPECT_EQ(scripts.size(), 1u);
    // The test's own share has to go as well; it would keep the evaluator and its context alive
    // after the map lets go, and the last check counts living contexts.
    first.reset();
    scripts.dropUnused();
    EXPECT_EQ(scripts.size(), 0u);
    EXPECT_EQ(engine.contextsAlive(), 0);
}

}  // namespace
}  // namespace vorncom
