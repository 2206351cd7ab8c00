// The run controller over flow steps, headless under the console event
// loop: run modes, repeats, disabled steps and groups, fail modes with
// their jumps and messages, the state of enclosing groups, cancel, and an
// endless loop of jumps that keeps the event loop served until Cancel.

#include "app/base/sequencer/tests/SequencerFixture.h"

#include "framework/services/threads/Timer.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace vorn::seq_tests {
namespace {

using testing_support::runLoopUntil;
constexpr auto Continue = SeqItemFailMode::Continue;
constexpr auto Goto = SeqItemFailMode::Goto;

// One run and its expected outcome. started lists the steps that really began, in order and with
// repeats; states lists each step once in row order. run is the outcome of the whole run, which
// can be Passed although a step failed, if that step's fail mode let the run go on.
struct Scenario {
    const char* title;
    std::vector<StepRow> steps;
    // "all", "from:X", "single:X" or "selection:X,Y" (in selection order).
    std::string command;
    const char* started;
    const char* states;
    SeqItemState run;
};

void runCommand(Sequencer& s, const std::string& command) {
    const auto colon = command.find(':');
    const std::string verb = command.substr(0, colon);
    // Without a colon the position is npos, and npos + 1 wraps to 0, so substr would return the
    // whole command. The check gives an empty rest instead.
    const std::string rest = colon == std::string::npos ? std::string() : command.substr(colon + 1);
    if (verb == "all") {
        s.controller->runAll();
    } else if (verb == "from") {
        s.controller->runFrom(s.index(rest.c_str()));
    } else if (verb == "single") {
        // Unlike runFrom, this run ends with the named step and its children.
        s.controller->runSingle(s.index(rest.c_str()));
    } else {
        ModelSelection selection;
        std::size_t at = 0;
        // For "C,A" the first pass cuts "C" at index 1 and moves to 2. The second finds no comma,
        // so min gives the length 3 and "A" is cut; at becomes 4 and the loop ends.
        while (at <= rest.size()) {
            const std::size_t comma = std::min(rest.find(',', at), rest.size());
            // Rows are added in the order written, C before A, so the scenario can show that the
            // controller sorts them into row order.
            selection.setCurrent(s.index(rest.substr(at, comma - at).c_str()));
            at = comma + 1;
        }
        s.controller->runSelection(selection);
    }
}

TEST(SeqController, RunsScenariosInTheirOrderWithTheirFinalStates) {
    // A step row holds nesting depth, kind, name, enabled flag, repeat count, fail mode and a
    // text. The text is the target of a goto step or of the Goto fail mode, and the duration of a
    // wait step.
    const Scenario scenarios[] = {
        {"a disabled step is skipped",
         {{0, "ok", "A"}, {0, "ok", "B", false}, {0, "ok", "C"}},
         "all", "A,C", "A:Passed B:Skipped C:Passed", SeqItemState::Passed},
        {"repeat count n runs n + 1 times",
         {{0, "ok", "A"}, {0, "ok", "B", true, 2}, {0, "ok", "C"}},
         "all", "A,B,B,B,C", "A:Passed B:Passed C:Passed", SeqItemState::Passed},
        {"the first step of a run does not repeat",
         {{0, "ok", "A"}, {0, "ok", "B", true, 2}, {0, "ok", "C"}},
         "from:B", "B,C", "A:Stopped B:Passed C:Passed", SeqItemState::Passed},
        {"a group repeats its children",
         {{0, "ok", "A"}, {0, "group", "G", true, 1}, {1, "ok", "X"}, {1, "ok", "Y"}, {0, "ok", "Z"}},
         "all", "A,G,X,Y,G,X,Y,Z", "A:Passed G:Passed X:Passed Y:Passed Z:Passed", SeqItemState::Passed},
        {"a failure with Continue goes on",
         {{0, "bad", "A", true, 0, Continue}, {0, "ok", "B"}},
         "all", "A,B", "A:Failed B:Passed", SeqItemState::Passed},
        {"a failure fails the enclosing groups",
         {{0, "group", "G1"}, {1, "group", "G2"}, {2, "bad", "F"}, {0, "ok", "After"}},
         "all", "G1,G2,F", "G1:Failed G2:Failed F:Failed After:Stopped", SeqItemState::Failed},
        {"an on-fail jump crosses into a group and leaves it after its last child",
         {{0, "bad", "A", true, 0, Goto, "$(next)"}, {0, "ok", "B"}, {0, "group", "G"}, {1, "ok", "T"},
          {0, "ok", "C"}},
         "all", "A,T,C", "A:Failed B:Stopped G:Stopped T:Passed C:Passed", SeqItemState::Passed},
        {"an on-fail jump to a missing step fails the run",
         {{0, "bad", "A", true, 0, Goto, "nowhere"}, {0, "ok", "B"}},
         "all", "A", "A:Failed B:Stopped", SeqItemState::Failed},
        {"a Goto continues inside another group",
         {{0, "goto", "J", true, 0, SeqItemFailMode::FailSequence, "T"}, {0, "ok", "skipped"}, {0, "group", "G"},
          {1, "ok", "T"}, {1, "ok", "U"}, {0, "ok", "V"}},
         "all", "J,T,U,V", "J:Passed skipped:Stopped G:Stopped T:Passed U:Passed V:Passed", SeqItemState::Passed},
        {"a Goto to a name two steps share fails by its fail mode",
         {{0, "goto", "J", true, 0, Continue, "D"}, {0, "ok", "D"}, {0, "ok", "D"}},
         "all", "J,D,D", "J:Failed D:Passed D:Passed", SeqItemState::Passed},
        {"a disabled group is skipped and its enabled children run",
         {{0, "group", "G", false}, {1, "ok", "X"}, {1, "ok", "Off", false}, {0, "ok", "Y"}},
         "all", "X,Y", "G:Skipped X:Passed Off:Skipped Y:Passed", SeqItemState::Passed},
        {"a single run starts a disabled step and skips its disabled children",
         {{0, "ok", "A"}, {0, "group", "G", false}, {1, "ok", "X"}, {1, "ok", "Off", false}, {0, "ok", "B"}},
         "single:G", "G,X", "A:Stopped G:Passed X:Passed Off:Skipped B:Stopped", SeqItemState::Passed},
        {"a selection runs in row order",
         {{0, "ok", "A"}, {0, "ok", "B"}, {0, "ok", "C"}},
         "selection:C,A", "A,C", "A:Passed B:Stopped C:Passed", SeqItemState::Passed},
        {"an empty group passes and the run goes on",
         {{0, "ok", "A"}, {0, "group", "G"}, {0, "ok", "B"}},
         "all", "A,G,B", "A:Passed G:Passed B:Passed", SeqItemState::Passed},
        {"a step without a name fails without running",
         {{0, "ok", "", true, 0, Continue}, {0, "ok", "B"}},
         "all", "B", ":Failed B:Passed", SeqItemState::Passed},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.title);
        // Each scenario has its own sequencer, so no step state, variable or trace carries over to
        // the next.
        Sequencer s;
        // The variable has to exist before the run because one scenario names its jump target as
        // $(next), which expands to T when the step fails.
        s.env->setVariable(String("next"), Variant(String("T")));
        s.build(scenario.steps);
        runCommand(s, scenario.command);
        // The run may need several turns of the event loop, so order and states are read only
        // after the controller reports that it has stopped.
        ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
        EXPECT_EQ(s.startedText(), scenario.started);
        EXPECT_EQ(s.statesText(), scenario.states);
        EXPECT_EQ(s.controller->runState(), scenario.run);
    }
}

TEST(SeqController, FailuresLeaveTheirMessagesOnTheStepAndItsGroups) {
    Sequencer s;
    s.build({{0, "group", "G1"}, {1, "group", "G2"}, {2, "bad", "F"}});
    s.controller->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
    EXPECT_EQ(utf8(s.item("F")->resultMessage()), "Parse failure of variable value.  Line 1, col 0");
    // The groups get a general message, and the cause stays on the step that failed. Both levels
    // are checked because the failure has to travel up through G2 to G1.
    EXPECT_EQ(utf8(s.item("G1")->resultMessage()), "Child test failed");
    EXPECT_EQ(utf8(s.item("G2")->resultMessage()), "Child test failed");
    EXPECT_TRUE(s.traced("Failed: Parse failure of variable value."));

    Sequencer missing;
    missing.build({{0, "bad", "A", true, 0, Goto, "nowhere"}});
    missing.controller->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return !missing.controller->running(); }));
    // The missing jump target is looked for in the trace, which is where a user learns why the run
    // didn't go on.
    EXPECT_TRUE(missing.traced("Goto: Item 'nowhere' not found."));

    Sequencer unnamed;
    unnamed.build({{0, "ok", ""}});
    unnamed.controller->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return !unnamed.controller->running(); }));
    // The step has no name to search by, so it is fetched by position: row 0, column 0 at the top
    // level.
    EXPECT_EQ(utf8(unnamed.model->itemAt(unnamed.model->index(0, 0, ModelIndex()))->resultMessage()),
              "Error: Test name not set.");
    // An unnamed step must not leave a variable behind under the empty name.
    EXPECT_FALSE(unnamed.env->hasVariable(String("")));

    Sequencer twice;
    twice.build({{0, "goto", "J", true, 0, SeqItemFailMode::FailSequence, "D"}, {0, "ok", "D"}, {0, "ok", "D"}});
    twice.controller->runAll();
    ASSERT_TRUE(runLoopUntil([&] { return !twice.controller->running(); }));
    // A name shared by two steps is refused and not resolved to the first of them. With
    // FailSequence this ends the whole run, where the same jump with Continue in the scenarios
    // above lets it go on.
    EXPECT_EQ(utf8(twice.item("J")->resultMessage()), "There are multiple items named 'D'.");
    EXPECT_EQ(twice.controller->runState(), SeqItemState::Failed);
}

TEST(SeqController, CancelEndsAWaitAndTheGroupsAroundIt) {
    Sequencer s;
    // The duration is far longer than the test takes, so only the cancel can end the wait.
    s.build({{0, "group", "G"}, {1, "wait", "W", true, 0, SeqItemFailMode::FailSequence, "600000"}, {0, "ok", "N"}});
    std::vector<SeqItemState> runStates;
    // Connected before runAll, because the change to Running is reported during that call.
    s.controller->runStateChanged.connect([&](SeqItemState state) { runStates.push_back(state); });
    s.controller->runAll();
    auto* wait = static_cast<SeqItemWait*>(s.item("W"));
    // No event loop has turned since runAll, so the group and its first child were started inside
    // the call itself.
    ASSERT_EQ(wait->state(), SeqItemState::Running);
    ASSERT_TRUE(wait->timerPending());

    // Commands while running are ignored.
    s.controller->runSingle(s.index("N"));
    s.controller->runAll();
    EXPECT_EQ(s.startedText(), "G,W");

    // Cancel takes full effect before it returns: the checks below need no turn of the loop to
    // find the wait, its timer, the group and the run all ended.
    s.controller->cancel();
    EXPECT_EQ(wait->state(), SeqItemState::Canceled);
    EXPECT_FALSE(wait->timerPending());
    EXPECT_EQ(s.controller->runState(), SeqItemState::Canceled);
    EXPECT_EQ(s.item("G")->state(), SeqItemState::Canceled);
    EXPECT_EQ(utf8(s.item("G")->resultMessage()), "Child test canceled");
    EXPECT_EQ(utf8(wait->resultMessage()), "Canceled.");
    // The run reports two states only. A canceled step also passes through Canceling, as the zero
    // wait test shows.
    EXPECT_EQ(runStates, (std::vector<SeqItemState>{SeqItemState::Running, SeqItemState::Canceled}));
    EXPECT_EQ(s.item("N")->state(), SeqItemState::Stopped);
}

TEST(SeqController, CancelEndsARunWhoseRunningStepWasRemoved) {
    Sequencer s;
    s.build({{0, "wait", "W", true, 0, SeqItemFailMode::FailSequence, "600000"}, {0, "ok", "N"}});
    s.controller->runAll();
    ASSERT_TRUE(s.controller->running());
    // The step is taken out of the model while its wait is still pending, so the controller is
    // left running with no row for its current step.
    s.model->removeRows(ModelSelection(s.index("W")));
    // Cancel has to end the run even though the running step is no longer there to report its own
    // end; otherwise the controller would refuse further runs.
    s.controller->cancel();
    EXPECT_FALSE(s.controller->running());
    EXPECT_EQ(s.controller->runState(), SeqItemState::Canceled);
    // A new run can start.
    s.controller->runAll();
    // Only N is left, and it passes within runAll, so the result can be read without turning the
    // loop.
    EXPECT_EQ(s.controller->runState(), SeqItemState::Passed);
    EXPECT_EQ(s.statesText(), "N:Passed");
}

TEST(SeqController, AZeroWaitPassesAtTheNextTickAndACanceledWaitNeverFires) {
    Sequencer s;
    s.build({{0, "wait", "W", true, 0, SeqItemFailMode::FailSequence, "0"}, {0, "wait", "Long", true, 0,
                                                                              SeqItemFailMode::FailSequence, "0"}});
    auto* wait = static_cast<SeqItemWait*>(s.item("W"));
    s.controller->runSingle(s.index("W"));
    EXPECT_EQ(wait->state(), SeqItemState::Running);  // not inside run
    ASSERT_TRUE(runLoopUntil([&] { return wait->state() == SeqItemState::Passed; }));
    EXPECT_EQ(s.controller->runState(), SeqItemState::Passed);

    // Canceled before its tick: a later 0 ms shot fires, this one does not.
    auto* other = static_cast<SeqItemWait*>(s.item("Long"));
    std::vector<SeqItemState> states;
    // The signal reports every step of the model, so the states are filtered down to the step that
    // gets canceled.
    s.model->stateChanged.connect([&](SeqItem* item, SeqItemState state) {
        if (item == other) states.push_back(state);
    });
    s.controller->runSingle(s.index("Long"));
    // Follows the start with no turn of the loop between, so the wait's tick cannot have come yet.
    s.controller->cancel();
    bool fired = false;
    auto later = TimerService::instance().singleShot(0);
    later->fired.connect([&] { fired = true; });
    ASSERT_TRUE(runLoopUntil([&] { return fired; }));
    // The full list is compared because a tick that still fired would show up as a further state
    // after Canceled.
    EXPECT_EQ(states, (std::vector<SeqItemState>{SeqItemState::Running, SeqItemState::Canceling,
                                                 SeqItemState::Canceled}));
}

TEST(SeqController, AnEndlessLoopOfJumpsServesTheEventLoopUntilCanceled) {
    Sequencer s;
    s.build({{0, "ok", "S"}, {0, "goto", "J", true, 0, SeqItemFailMode::FailSequence, "S"}});
    // Counts S and J alike, so two passes make one round of the loop.
    int passes = 0;
    // How far the stack grows below the first notification: steps started
    // from inside one another would add frames with every step.
    std::uintptr_t first = 0;
    std::uintptr_t deepest = 0;
    s.model->stateChanged.connect([&](SeqItem*, SeqItemState state) {
        if (state == SeqItemState::Passed) ++passes;
        char marker = 0;
        // The address of a local variable shows how deep the stack is at this notification. The
        // measure relies on a stack that grows towards lower addresses, so a deeper call gives a
        // smaller number.
        const auto here = reinterpret_cast<std::uintptr_t>(&marker);
        // Zero stands for not yet set; the first notification becomes the base that later ones are
        // measured from.
        if (!first) first = here;
        if (here < first) deepest = std::max(deepest, first - here);
    });
    s.controller->runAll();
    EXPECT_TRUE(s.controller->running());
    // The loop's own timer is served while the sequence runs.
    ASSERT_TRUE(runLoopUntil([&] { return passes >= 10000; }, std::chrono::seconds(60))) << passes;
    EXPECT_TRUE(s.controller->running());
    s.controller->cancel();
    // The loop is turned after the cancel, so the run may finish in a later turn instead of within
    // the call.
    ASSERT_TRUE(runLoopUntil([&] { return !s.controller->running(); }));
    EXPECT_EQ(s.controller->runState(), SeqItemState::Canceled);
    // Spread over 10000 steps, 64 KiB is about 6.5 bytes each. Steps started from inside one
    // another would need far more than that, so staying below the limit shows that the stack
    // unwinds between steps.
    EXPECT_LT(deepest, std::uintptr_t(64 * 1024));
}

}  // namespace
}  // namespace vorn::seq_tests
