// Step scripts on real V8 under the console event loop: condition scripts
// that run, skip or fail a step, the Script step's results, and the
// "sequencer" and "item" objects a step script works with.

#include "app/base/sequencer/tests/SequencerFixture.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/sequencer/SeqScript.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/ArchiveXml.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/MemorySettings.h"

#include <gtest/gtest.h>

namespace vorn::seq_tests {
namespace {

using testing_support::runLoopUntil;

// Fixture for scripts run on a live event loop. A test adds its steps to a Sequencer, starts a run
// and then turns the loop until the controller stops, because a started run has not finished when
// the call returns. Script errors some tests provoke on purpose are taken before and after a test,
// so they do not carry over into the next one.
class SeqScripts : public ::testing::Test {
protected:
    void SetUp() override {
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::takePendingScriptErrors();
    }
    void TearDown() override { jscript::takePendingScriptErrors(); }

    // A Script step named S with that source, run on its own.
    SeqItemScript* scriptStep(Sequencer& s, const char* source) {
        auto* step = new SeqItemScript(s.model.get());
        step->setName(String("S"));
        step->setScript(String(source));
        // The model keeps the step from here on. The raw pointer handed back is for reading the
        // step's results and is good only while the model holds the item.
        s.model->appendItem(SeqItemPtr(step));
        return step;
    }
    // ASSERT_TRUE leaves just this helper when the loop gives up waiting, so the caller's later
    // checks still run against whatever state the step has reached.
    void runToEnd(Sequencer& s, const ModelIndex& index) {
        s.controller->runSingle(index);
        ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
    }
};

TEST_F(SeqScripts, ConditionScriptsRunSkipOrFailTheirStep) {
    struct Case {
        const char* condition;
        SeqItemState state;
        const char* message;
    };
    // Only a returned true lets the step run. The string 'later' is truthy in JavaScript and still
    // skips, as does a missing return value. A script that does not compile, has no run function
    // or throws makes the step fail instead of skipping it, with a message that tells the three
    // apart.
    const Case cases[] = {
        {"function run() { return true; }", SeqItemState::Passed, ""},
        {"function run() { return false; }", SeqItemState::Skipped, ""},
        {"function run() { }", SeqItemState::Skipped, ""},
        {"function run() { return 'later'; }", SeqItemState::Skipped, ""},
        {"function run( {", SeqItemState::Failed, "Script compilation failed."},
        {"var x = 1;", SeqItemState::Failed, "Script does not have a 'run' function."},
        {"function run() { throw new Error('no'); }", SeqItemState::Failed, "Script run() call failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // A new Sequencer per case, so the variable "A" left by the passing first case cannot be
        // mistaken for the work of a later one.
        Sequencer s;
        s.build({{0, "ok", "A"}});
        SeqItem* item = s.item("A");
        item->setConditionScript(String(c.condition));
        s.controller->runAll();
        EXPECT_EQ(item->state(), SeqItemState::Running);  // the condition runs after this event
        ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
        EXPECT_EQ(item->state(), c.state);
        EXPECT_EQ(utf8(item->resultMessage()), c.message);
        // The step sets a variable with its own name when it executes. Its absence after a skip or
        // failure shows that the condition kept the step's body from running, beyond what the
        // state says.
        EXPECT_EQ(s.env->hasVariable(String("A")), c.state == SeqItemState::Passed);
        jscript::takePendingScriptErrors();
    }
}

TEST_F(SeqScripts, ScriptStepsPassOrFailByWhatRunReturns) {
    struct Case {
        const char* source;
        SeqItemState state;
        const char* message;
    };
    // A missing return value passes here, while the same script used as a condition skips its
    // step. Returning false is a failure with its own message, and a script whose function has
    // another name fails just as a condition does.
    const Case cases[] = {
        {"function run() { return true; }", SeqItemState::Passed, ""},
        {"function run() { }", SeqItemState::Passed, ""},
        {"function run() { return false; }", SeqItemState::Failed, "run() returned false"},
        {"function start() { return true; }", SeqItemState::Failed, "Script does not have a 'run' function."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Sequencer s;
        SeqItemScript* step = scriptStep(s, c.source);
        runToEnd(s, s.index("S"));
        EXPECT_EQ(step->state(), c.state);
        EXPECT_EQ(utf8(step->resultMessage()), c.message);
    }
}

TEST_F(SeqScripts, StepScriptsUseTheSequencerAndTheirItem) {
    Sequencer s;
    // Two steps share the name "Twin", so a jump to that name is ambiguous and must be refused.
    // These steps do not run themselves, since the test runs "S" alone.
    s.build({{0, "ok", "Twin"}, {0, "ok", "Twin"}, {0, "ok", "Target"}});
    s.env->setVariable(String("old"), Variant(3.0));
    int changedSignals = 0;
    int allSignals = 0;
    s.env->variableChanged.connect([&](const String&, const Variant&) { ++changedSignals; });
    s.env->variablesChanged.connect([&] { ++allSignals; });
    // The script gathers its findings in one array and stores it as JSON in the last variable it
    // sets. The caught values appear in that JSON as plain strings, so the messages are thrown as
    // strings; Error objects would be written as {}. Setting the unknown property 'no_such' sits
    // outside any try block, so a throw there would fail the step.
    SeqItemScript* step = scriptStep(s,
        "function run() {\n"
        "  var seen = [sequencer.has('fresh'), sequencer.get('fresh') === undefined];\n"
        "  sequencer.set('fresh', 0);\n"
        "  sequencer.set('fresh', 0);\n"
        "  seen.push(sequencer.has('fresh'), sequencer.get('fresh'));\n"
        "  sequencer.unset('old');\n"
        "  seen.push(sequencer.has('old'), sequencer.get('old') === undefined);\n"
        "  try { sequencer.gotoItem('Twin'); } catch (e) { seen.push(e); }\n"
        "  try { sequencer.gotoItem('Nobody'); } catch (e) { seen.push(e); }\n"
        "  try { sequencer.trace(); } catch (e) { seen.push(e); }\n"
        "  sequencer.clearTrace();\n"
        "  item.trace('from the step');\n"
        "  seen.push(item.getProperty('name'), item.getProperty('no_such') === undefined,\n"
        "            item.getProperty('fail_mode'));\n"
        "  item.setProperty('no_such', 5);\n"
        "  item.setProperty('repeat_count', 4);\n"
        "  sequencer.set('seen', JSON.stringify(seen));\n"
        "  return true;\n"
        "}\n");
    runToEnd(s, s.index("S"));
    ASSERT_EQ(step->state(), SeqItemState::Passed) << utf8(step->resultMessage());
    // In order: "fresh" is absent and undefined, then present with 0; "old" is gone and undefined;
    // then the two refused jumps and the trace call without arguments. The last three are the
    // item's name, an unknown property read as undefined, and fail_mode, which a script sees as
    // display text rather than a number.
    EXPECT_EQ(utf8(s.env->lookup(String("seen")).toString()),
              "[false,true,true,0,false,true,\"There are multiple items named 'Twin'.\","
              "\"Goto: Item 'Nobody' not found.\",\"Invalid number of arguments\",\"S\",true,\"Fail Sequence\"]");
    EXPECT_EQ(step->repeatCount(), 4u);
    // A change each of "fresh" and "seen"; the list changed with every
    // set and unset, the repeated one too.
    EXPECT_EQ(changedSignals, 2);
    EXPECT_EQ(allSignals, 4);
    EXPECT_TRUE(s.traced("from the step"));
}

TEST_F(SeqScripts, AJumpFromAStepScriptContinuesAtItsTarget) {
    Sequencer s;
    // Added before build() appends the others, so "S" is the first step and runAll() starts with
    // it. The order of these two calls decides the order of the sequence.
    SeqItemScript* step = scriptStep(s, "function run() { sequencer.gotoItem('Target'); return true; }");
    (void)step;
    s.build({{0, "ok", "Skipped"}, {0, "ok", "Target"}});
    s.controller->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
    // The statement after gotoItem still executes and "S" passes before the jump is taken. Without
    // the jump the text would also list "Skipped" between the two.
    EXPECT_EQ(s.startedText(), "S,Target");
    EXPECT_EQ(s.controller->runState(), SeqItemState::Passed);
}

TEST_F(SeqScripts, AForeignSequenceKeepsItsScriptsButDoesNotRunThem) {
    testing_support::MemorySettings settings;
    int asked = 0;
    // The callback stands for the user's answer, and returning false refuses the scripts of the
    // document being read.
    jscript::ScriptTrust trust(settings, {}, [&](const String&) {
        ++asked;
        return false;
    });
    // The setting is global and points at a local object, so it has to be cleared before this test
    // returns. No ASSERT stands between here and the clearing, so no early return can leave the
    // pointer behind.
    jscript::setScriptTrust(&trust);
    Sequencer source;
    SeqItemScript* step = scriptStep(source, "function run() { sequencer.set('ran', 1); return true; }");
    source.build({{0, "ok", "Guarded"}});
    source.item("Guarded")->setConditionScript(String("function run() { sequencer.set('ran', 2); return true; }"));
    ArchiveXml file(Archive::Save);
    {
        // The inner block closes the element before the text is taken from the archive. Reading
        // below opens an element of the same name to find the items again.
        ArchiveElement items(file, L"items");
        source.model->archive(file);
    }
    String text;
    file.toString(text, false);

    Sequencer foreign;
    {
        // Read as a file from elsewhere whose scripts the user refused.
        jscript::ScriptDocumentScope reading(String("/nonexistent/downloaded.sequence"));
        ArchiveXml read(Archive::Load);
        read.fromString(text);
        ArchiveElement items(read, L"items");
        foreign.model->archive(read);
    }
    // Cleared before the foreign steps run, so their failure comes from the refusal made while
    // reading and not from a question asked at run time.
    jscript::setScriptTrust(nullptr);
    foreign.controller->runSingle(foreign.index("S"));
    ASSERT_TRUE(runLoopUntil([&] { return !foreign.controller->running(); }));
    EXPECT_EQ(utf8(foreign.item("S")->resultMessage()), "Script compilation failed.");
    foreign.controller->runSingle(foreign.index("Guarded"));
    ASSERT_TRUE(runLoopUntil([&] { return !foreign.controller->running(); }));
    EXPECT_EQ(foreign.item("Guarded")->state(), SeqItemState::Failed);
    // "ran" would be set by either script, the step's own or the condition of "Guarded". "Guarded"
    // would be set by that step's body. With both missing, neither script had an effect and the
    // refused condition did not let its step through.
    EXPECT_FALSE(foreign.env->hasVariable(String("ran")));
    EXPECT_FALSE(foreign.env->hasVariable(String("Guarded")));
    // The texts stay, to be saved again; the source's steps still run.
    EXPECT_EQ(utf8(static_cast<SeqItemScript*>(foreign.item("S"))->script()), utf8(step->script()));
    // The same text runs here and sets 1, so the refusal belongs to the loaded copy and not to the
    // script's wording.
    runToEnd(source, source.index("S"));
    EXPECT_EQ(source.env->lookup(String("ran")).toInt64(), 1);
}

TEST_F(SeqScripts, CancelEndsAScriptStepBeforeItRuns) {
    Sequencer s;
    SeqItemScript* step = scriptStep(s, "function run() { sequencer.set('ran', true); return true; }");
    s.controller->runSingle(s.index("S"));
    // Called before the loop turns again, so the script has been started but not yet executed.
    // "ran" staying unset tells a cancel that stops the script from one that only changes the
    // reported state afterwards.
    s.controller->cancel();
    ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
    EXPECT_EQ(step->state(), SeqItemState::Canceled);
    EXPECT_EQ(s.controller->runState(), SeqItemState::Canceled);
    EXPECT_FALSE(s.env->hasVariable(String("ran")));
}

}  // namespace
}  // namespace vorn::seq_tests
