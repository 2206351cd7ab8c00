// Value scripts on the script engine over comms that are never connected.

#include "app/base/controls/ValueScript.h"

#include "app/base/scripting/ScriptTrust.h"
#include "framework/core/Command.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/TempFolder.h"

#include "app/base/tables/EcuObjectWatch.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/testsupport/scripting/ScriptEngineForTests.h"
#include "app/testsupport/tables/ItemGridWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

using jscript::ScriptValue;
using scripting_test::TestScriptClass;
using scripting_test::TestScriptEngine;
using vorn::String;

namespace {

// Stands in for the view that owns a value script. It records what the script hands over and
// counts the notifications, so a test can tell a call that came from one that did not.
struct Owner : IValueScript {
    ScriptValue value = ScriptValue::of(3.0);
    std::vector<ScriptValue> taken;
    int loaded = 0, unloaded = 0;
    std::vector<String> errors;
    bool numbers = false;
    ScriptValue valueForScript() const override { return value; }
    void takeScriptValue(const ScriptValue& v) override { taken.push_back(v); }
    // Left false, the owner accepts any answer. Set to true before the script runs, answers that
    // are not numbers are turned into errors.
    bool takesNumbers() const override { return numbers; }
    void scriptLoaded() override { ++loaded; }
    void scriptUnloaded() override { ++unloaded; }
    void scriptError(const jscript::JSError& error) override { errors.push_back(error.message); }
};

// Reads RPM every time the value is asked for.
const wchar_t* const kReader = L"function onGetValue() { ecu.call('read'); return 42; }";
// Writes a word; its minimum and its button fail.
const wchar_t* const kFaulty =
    L"function onGetValue() { ecu.call('write'); return 1; }\n"
    L"function onGetMin() { ecu.call('min'); throw 'min failed'; }\n"
    L"function onProgramButton() { ecu.call('button'); throw 'button failed'; }";

struct ScriptWorld : tables_test::ItemGridWorld {
    // Optional so that a test can take the engine away. It is declared before the script, so it is
    // destroyed after it.
    std::optional<TestScriptEngine> engine{std::in_place};
    Owner owner;
    ValueScript script{&owner, nullptr};
    int gets = 0, mins = 0, buttons = 0;
    // The ECU object's script class stands for the object reads and writes
    // the engine's ECU binding reports to the running value script.
    TestScriptClass ecuClass{L"Ecu", [this](const std::vector<ScriptValue>& arguments) {
                                 const String what = arguments.empty() ? String() : arguments[0].text;
                                 if (what == L"read") {
                                     ++gets;
                                     // Reports a read of the two-byte word at 0x8000, as the last
                                     // argument is false. That makes the running script depend on
                                     // this address.
                                     installedAddrSnoop()->snoop({0x8000, 2, 0}, false);
                                 } else if (what == L"write") {
                                     // The true marks a write, which the script keeps apart from
                                     // its reads.
                                     installedAddrSnoop()->snoop({0x8002, 2, 0}, true);
                                 } else if (what == L"min") {
                                     ++mins;
                                 } else if (what == L"button") {
                                     ++buttons;
                                 } else if (what == L"edit") {
                                     // One byte of calibration memory, through the session's history.
                                     const uint8_t value = uint8_t(arguments.at(2).number);
                                     ecu.writeWithState({0x1000 + uint32_t(arguments.at(1).number), 1, 0}, &value,
                                                        nullptr, 1);
                                 }
                                 return ScriptValue::undefined();
                             }};
    TestScriptClass definitionClass{L"EcuDefinition"};

    // The queue of script errors is shared by the whole process, so it is emptied before and after
    // each world to keep one test's errors from being counted in another.
    ScriptWorld() { jscript::takeQueuedScriptErrors(); }
    ~ScriptWorld() {
        // Detaching the session in the destructor's body happens while every member still exists,
        // before the first of them is destroyed.
        script.setSession(nullptr);
        jscript::takeQueuedScriptErrors();
    }
};

}  // namespace

TEST(ValueScript, AScriptWithOnlyOnGetValue) {
    ScriptWorld w;
    w.script.setScript(String(kReader));
    w.script.setSession(w.session.get());
    EXPECT_EQ(w.owner.loaded, 0) << "prepared after the current event";
    w.runDeferred();
    EXPECT_EQ(w.owner.loaded, 1);
    ASSERT_EQ(w.owner.taken.size(), 1u);
    EXPECT_EQ(w.owner.taken[0].number, 42.0);
    // The first part of the pair tells whether the script gave a limit. Without onGetMin and
    // onGetMax there is none.
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_FALSE(w.script.getMax().first);
    w.script.setValue(ScriptValue::of(5.0));
    EXPECT_TRUE(w.script.isLatched(ValueScript::kSetValue)) << "no handler: latched";
    EXPECT_EQ(jscript::queuedScriptErrorCount(), 0) << "silently";
    EXPECT_FALSE(w.script.programButton());
    EXPECT_EQ(w.engine->evaluate(L"[ecu.scriptClass, vyn.scriptClass, typeof app].join()").text,
              String(L"Ecu,EcuDefinition,undefined"))
        << "no layer registered App: left out";
}

TEST(ValueScript, AFailingHandlerLatchesUntilTheScriptIsSetAgainButTheButtonNever) {
    ScriptWorld w;
    w.script.setScript(String(kFaulty));
    w.script.setSession(w.session.get());
    w.runDeferred();
    // The first call throws and latches the handler, the second comes back without running it, so
    // the count stays at 1.
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_EQ(w.mins, 1);
    EXPECT_TRUE(w.script.isLatched(ValueScript::kGetMin));
    EXPECT_TRUE(jscript::takeQueuedScriptErrors().empty()) << "the handler's failure goes to the owner as well";
    // One failure makes two entries: the thrown text first, then the name of the function it came
    // from.
    EXPECT_EQ(w.owner.errors, (std::vector<String>{String(L"min failed\n\n"), String(L"Error in onGetMin function")}))
        << "the owner is the error sink";

    // True means that the script has a button handler and it was called, even though the handler
    // threw.
    EXPECT_TRUE(w.script.programButton());
    EXPECT_TRUE(w.script.programButton());
    EXPECT_EQ(w.buttons, 2) << "called, and reported, every time";
    // Each press adds one entry to the two from onGetMin: 2 + 2 = 4.
    EXPECT_EQ(w.owner.errors.size(), 4u);

    // Setting even the same text again starts afresh and clears the latches, but the handlers can
    // be called only after the deferred preparation has run.
    w.script.setScript(String(kFaulty));
    w.runDeferred();
    EXPECT_FALSE(w.script.isLatched(ValueScript::kGetMin));
    w.script.getMin();
    EXPECT_EQ(w.mins, 2);
}

// A view that shows a number is never given an answer that is none: the
// answer is an error naming the function and what it returned, and
// onGetValue is latched as after a throw.
TEST(ValueScript, AnAnswerThatIsNoNumberIsAnErrorForAViewOfNumbers) {
    // The second column is the answer as the error message quotes it: texts and objects in quotes,
    // null and NaN without. A text such as '7.5' and the value true are taken, because they
    // convert to 7.5 and 1. null is refused, although JavaScript would convert it to 0.
    const struct {
        const wchar_t* answer;
        const wchar_t* said;  // null: taken
        double taken;
    } cases[] = {
        {L"'seven'", L"'seven'", 0},         {L"null", L"null", 0},
        {L"({idle: 7})", L"'[object Object]'", 0}, {L"NaN", L"NaN", 0},
        {L"1 / 0", L"Infinity", 0},          {L"'7.5'", nullptr, 7.5},
        {L"12", nullptr, 12},                 {L"true", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.answer).utf8_string());
        ScriptWorld w;
        // This has to be set before the deferred run, in which onGetValue is called for the first
        // time.
        w.owner.numbers = true;
        w.script.setScript(String(L"function onGetValue() { return ") + c.answer + L"; }");
        w.script.setSession(w.session.get());
        w.runDeferred();
        // The handler did not throw here, so the complaint is looked for in the shared queue and
        // not among the owner's errors.
        const std::vector<String> queued = jscript::takeQueuedScriptErrors();
        if (!c.said) {
            ASSERT_EQ(w.owner.taken.size(), 1u);
            EXPECT_EQ(w.owner.taken[0].toNumber(), c.taken);
            EXPECT_TRUE(queued.empty());
            continue;
        }
        EXPECT_TRUE(w.owner.taken.empty());
        ASSERT_EQ(queued.size(), 1u);
        EXPECT_EQ(queued[0], String(L"Error in onGetValue function: it returned ") + c.said + L", which is not a number");
        EXPECT_TRUE(w.script.isLatched(ValueScript::kGetValue));
    }
    // A view of texts takes any answer.
    ScriptWorld w;
    w.script.setScript(String(L"function onGetValue() { return 'seven'; }"));
    w.script.setSession(w.session.get());
    w.runDeferred();
    ASSERT_EQ(w.owner.taken.size(), 1u);
    EXPECT_EQ(w.owner.taken[0].text, String(L"seven"));
    EXPECT_TRUE(std::isnan(w.owner.taken[0].toNumber())) << "no number, as in JavaScript";
}

// A user's one change of the value is one undo step, however many writes
// its handler makes; a handler that writes nothing leaves none.
TEST(ValueScript, TheWritesOfOneOnSetValueAreOneUndoStep) {
    ScriptWorld w;
    vorn::CommandHistory history;
    w.ecu.setUndoHandler(&history);
    // Given 7, the handler writes seven separate bytes, 7 to 13, at offsets 0 to 6. Given 0, its
    // loop never runs.
    w.script.setScript(String(L"function onSetValue(v) { for (var i = 0; i < v; ++i) ecu.call('edit', i, 7 + i); }"));
    w.script.setSession(w.session.get());
    w.runDeferred();
    // The bytes from before the change are what a single undo has to bring back.
    uint8_t before[7] = {};
    w.ecu.peek({0x1000, 7, 0}, before, nullptr);
    w.script.setValue(ScriptValue::of(7.0));
    EXPECT_EQ(history.entries().size(), 1u);
    uint8_t bytes[7] = {};
    w.ecu.peek({0x1000, 7, 0}, bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 13}));
    history.undo();
    w.ecu.peek({0x1000, 7, 0}, bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 7), std::vector<uint8_t>(before, before + 7)) << "undone together";
    history.redo();
    w.script.setValue(ScriptValue::of(0.0));
    EXPECT_EQ(history.entries().size(), 1u) << "nothing written, no step";
    // A change without writes must not leave its group of commands open either, or later edits
    // would be collected into it.
    EXPECT_FALSE(history.isMacroOpen());
    // The history is declared after the world and is destroyed first, so the ECU must let go of it
    // here.
    w.ecu.setUndoHandler(nullptr);
}

TEST(ValueScript, ChangesOfTouchedMemoryReEvaluateOncePerBurst) {
    ScriptWorld w;
    w.script.setScript(String(kReader));
    w.script.setSession(w.session.get());
    w.runDeferred();
    ASSERT_EQ(w.gets, 1);
    // The one read of 0x8000 gives one remembered reference and one watch on the comms.
    EXPECT_EQ(w.script.readReferenceCount(), 1);
    EXPECT_EQ(w.script.watchCount(), 1);
    // Two deliveries arrive before the deferred work runs. The second finds an evaluation already
    // waiting, so the script is run once for both.
    w.deliver(0x8000, {0, 1});
    w.deliver(0x8000, {0, 2});
    EXPECT_EQ(w.deferredCount(), 1);
    w.runDeferred();
    EXPECT_EQ(w.gets, 2);
    EXPECT_EQ(w.script.watchCount(), 1) << "a reference already read is not watched again";

    // The first change touches just the second byte of the word at 0x8000, and an overlap like
    // this is enough. The three changes together lead to one more evaluation, from 2 to 3.
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8001, 1, 0)});
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x9000, 2, 0)});
    w.runDeferred();
    EXPECT_EQ(w.gets, 3);

    // A new script: every watch goes, the context is made again.
    const int made = w.engine->contextsMade();
    w.script.setScript(String(kFaulty));
    EXPECT_EQ(w.script.watchCount(), 0);
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0);
    EXPECT_EQ(w.engine->contextsMade(), made + 1);
    EXPECT_EQ(w.engine->contextsAlive(), 1);
    w.runDeferred();
    // The new script writes 0x8002 when its value is asked for. A later change to the first byte
    // of that word schedules an evaluation, just as a change to memory it has read does.
    EXPECT_EQ(w.script.writtenReferenceCount(), 1);
    w.ecu.calibrationDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8002, 1, 0)});
    EXPECT_EQ(w.deferredCount(), 1) << "a written reference changed";
}

TEST(ValueScript, CompileAndTopLevelFailuresGiveTheirTexts) {
    ScriptWorld w;
    // A syntax error goes to the owner; nothing is prepared.
    w.script.setScript(String(L"function onGetValue( {"));
    w.script.setSession(w.session.get());
    w.runDeferred();
    ASSERT_EQ(w.owner.errors.size(), 1u);
    EXPECT_TRUE(w.owner.errors[0].StartsWith(L"SyntaxError")) << w.owner.errors[0];
    EXPECT_FALSE(w.script.hasHandler(ValueScript::kGetValue));

    // The text compiles, so errorText stays empty until the deferred run executes it. The throw
    // then comes after onGetValue was declared, and the handler is still not taken from a script
    // whose top level failed.
    w.script.setScript(String(L"function onGetValue() { return 1; }\nthrow 'top'"));
    EXPECT_EQ(w.script.errorText(), String());
    w.runDeferred();
    EXPECT_EQ(w.script.errorText(), String(L"There was an error executing the script."));
    ASSERT_EQ(w.owner.errors.size(), 2u);
    EXPECT_EQ(w.owner.errors[1], String(L"top\n\n"));
    EXPECT_FALSE(w.script.hasHandler(ValueScript::kGetValue));
    // Neither the script that did not compile nor the one that failed while running counts as
    // loaded.
    EXPECT_EQ(w.owner.loaded, 0);
}

TEST(ValueScript, WithoutAnEngineTheScriptIsNotCompiled) {
    ScriptWorld bare;
    // The engine goes before the script is set, and the error is there without any deferred run.
    bare.engine.reset();
    bare.script.setScript(String(kReader));
    bare.script.setSession(bare.session.get());
    EXPECT_EQ(bare.script.errorText(), String(L"There was an error compiling the script:\n\nNo script engine"));
}

TEST(ValueScript, AScriptFromAFileWhoseScriptsMayNotRunBehavesAsAnEmptyOne) {
    vorn::testing_support::TempFolder folder{"value-trust"};
    folder.put("shared.ZolLayout", "<template/>");
    const String path = String::FromUTF8(folder.file("shared.ZolLayout").c_str());
    vorn::Settings answers;
    // The callback answers no for any path it is asked about, so scripts from the file below may
    // not run.
    jscript::ScriptTrust gate(answers, {}, [](const String&) { return false; });
    // The gate is installed for the whole process and is a local object, so it is taken out again
    // at the end of the test, before it is destroyed.
    jscript::setScriptTrust(&gate);
    ScriptWorld w;
    {
        // While this scope lives, a script that is set counts as coming from the file at this
        // path. The block ends it before the session arrives, yet the script remains barred.
        jscript::ScriptDocumentScope reading(path);
        w.script.setScript(String(kReader));
    }
    w.script.setSession(w.session.get());
    w.runDeferred();
    // The text is still returned in full, so saving the layout does not lose a script that was not
    // allowed to run.
    EXPECT_EQ(w.script.script(), String(kReader)) << "kept for saving";
    EXPECT_EQ(w.gets, 0);
    EXPECT_EQ(w.owner.loaded, 0);
    EXPECT_FALSE(w.script.hasHandler(ValueScript::kGetValue));
    EXPECT_EQ(w.script.errorText(), String());
    // Set again by the user, outside any file, it runs.
    w.script.setScript(String(kReader));
    w.runDeferred();
    EXPECT_EQ(w.gets, 1);
    jscript::setScriptTrust(nullptr);
}


// A view can outlive the session it was given (its layout closes after the
// calibration's session): its script then runs nothing, touches nothing of
// the session and takes its watch off the ECU, which may live on.
TEST(ValueScript, ASessionThatEndsFirstLeavesTheScriptRunningNothing) {
    ScriptWorld w;
    w.script.setScript(String(kReader));
    w.script.setSession(w.session.get());
    w.runDeferred();
    ASSERT_EQ(w.gets, 1);
    // One watch is in place before the session ends, so there is something to be taken off later.
    ASSERT_EQ(w.comms.listeners().nodeCount(), 1);

    // The script still has this session when it is destroyed; afterwards it must report none
    // instead of keeping a dangling pointer.
    w.session.reset();
    EXPECT_EQ(w.script.session(), nullptr);
    // Each way into the script is tried in turn. They must return quietly, with no value, no
    // handler call and no error.
    w.script.getValue();
    w.script.setValue(ScriptValue::of(5.0));
    EXPECT_FALSE(w.script.getMin().first);
    EXPECT_FALSE(w.script.programButton());
    EXPECT_FALSE(w.script.callOptional(String(L"onGetValue"), {}));
    // The ECU and its comms live on and still announce changes to the watched word. Neither kind
    // of change may start an evaluation.
    w.ecu.volatileDataChanged(vorncom::ICalibration::Changes{vorncom::ChangeDetail(0x8000, 2, 0)});
    w.deliver(0x8000, {0, 1});
    w.runDeferred();
    EXPECT_EQ(w.gets, 1) << "nothing ran once the session was gone";

    // Setting a new script clears the old one's watch even without a session. The new one is not
    // prepared, so the loaded count stays at 1.
    w.script.setScript(String(kFaulty));
    w.runDeferred();
    EXPECT_EQ(w.comms.listeners().nodeCount(), 0) << "the watch left the ECU's comms";
    EXPECT_EQ(w.script.watchCount(), 0);
    EXPECT_EQ(w.owner.loaded, 1);
    EXPECT_TRUE(w.owner.errors.empty());
}

// What a view's serialising flag rests on: the flag is back to what it was
// when the scope ends, also when an exception ends it.
TEST(FlagScope, PutsBackThePreviousStateAlsoWhenAnExceptionPasses) {
    // Both starting values are needed: a scope that simply set the flag to false at its end would
    // pass for false and fail for true.
    for (const bool before : {false, true}) {
        bool flag = before;
        {
            FlagScope scope(flag);
            EXPECT_TRUE(flag);
        }
        EXPECT_EQ(flag, before);
        // The exception leaves the inner block, so the scope's destructor has already run when the
        // handler is reached and the flag can be checked after it.
        try {
            FlagScope scope(flag);
            throw std::runtime_error("archive broke");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(flag, before);
    }
}
