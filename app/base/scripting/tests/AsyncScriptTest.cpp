// Asynchronous scripts on V8, headless: the return codes of runs and calls,
// the cancel flag across runs, recompiling on a changed source with fresh
// globals, and the watchdog: the monitor interrupts a script that runs on,
// the script pauses with the pause host's yields on a fake clock, and the
// cancel ends it without an error row even through a script's catch. The
// pause host stands in for the GUI layer's window and event loop.
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptGlobals.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/Settings.h"
#include "framework/services/threads/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using jscript::AsyncScript;
using vorn::String;

// Time stands still unless the host's yield moves it, so the length of a pause can be counted in
// yields. The counter is atomic so that a read from another thread is well defined.
class FakeTick : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return now.load(); }
    vorn::LocalTimeOfDay localTime() const override { return {}; }
    std::atomic<uint32_t> now{0};
};

std::deque<vorn::SignalProxy<>>& postedCalls() {
    static std::deque<vorn::SignalProxy<>> calls;
    return calls;
}
// Stores the call instead of making it. Posted work therefore runs only inside deliverPosted, at a
// point the test chooses.
void queuePostedCall(const vorn::Signal<>& signal) { postedCalls().emplace_back(signal); }

class AsyncScripts : public ::testing::Test {
protected:
    void SetUp() override {
        script_tests::mainIsolate();
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::takePendingScriptErrors();
        vorn::setDeferredCallHandler(&queuePostedCall);
        postedCalls().clear();
        jscript::setAsyncScriptTickSource(&tick);
        jscript::AsyncScriptPauseHost host;
        // Asking again for the script that already has the window is not counted, so windowsShown
        // counts openings and not requests.
        host.showCancelWindow = [this](AsyncScript& script) {
            if (windowOf != &script) ++windowsShown;
            windowOf = &script;
        };
        // Only the script that owns the window closes it, so the end of a script nested in
        // another's pause leaves the outer one's window recorded.
        host.destroyCancelWindow = [this](AsyncScript& script) {
            if (windowOf == &script) windowOf = nullptr;
        };
        // The count and the clock move before onYield runs, so within a hook yields is the number
        // of the current yield, starting at 1, and its 10 ms have already passed.
        host.yield = [this](AsyncScript& script) {
            ++yields;
            tick.now += 10;
            if (onYield) onYield(script);
        };
        jscript::setAsyncScriptPauseHost(host);
    }
    void TearDown() override {
        // The host's functions capture this fixture and the tick source is one of its members, so
        // both are withdrawn before the fixture is destroyed.
        jscript::setAsyncScriptPauseHost({});
        jscript::setAsyncScriptTickSource(nullptr);
        vorn::setDeferredCallHandler(nullptr);
        postedCalls().clear();
        jscript::takePendingScriptErrors();
    }
    // Delivers the posted calls, as the event loop would.
    void deliverPosted() {
        while (!postedCalls().empty()) {
            // Copied and removed before the call, because a call may post another one and change
            // the queue. The loop goes on until calls posted along the way have been delivered
            // too.
            vorn::SignalProxy<> call = postedCalls().front();
            postedCalls().pop_front();
            call();
        }
    }
    // Posts the script and returns the finished signal's code, -1 when it
    // never came.
    int postAndWait(AsyncScript& script, vorn::Variant* result = nullptr) {
        int code = -1;
        // Connected before the script is posted, so the finished signal cannot be missed. The
        // caller's result is written only when the signal arrives; otherwise it keeps its old
        // value.
        vorn::SignalConnection connection = script.finished.connect([&](int finishedCode, const vorn::Variant& value) {
            code = finishedCode;
            if (result) *result = value;
        });
        script.post();
        deliverPosted();
        return code;
    }

    FakeTick tick;
    int yields = 0;
    int windowsShown = 0;
    AsyncScript* windowOf = nullptr;
    std::function<void(AsyncScript&)> onYield;
};

TEST_F(AsyncScripts, RunsAndCallsGiveTheirCodesAndReportOnlyRealErrors) {
    struct Case {
        const char* source;
        const char* function;  // null: a run
        int code;
        double value;
        bool reported;
    };
    // An empty source fails to compile but reports nothing, unlike a syntax error. A name that is
    // missing or holds something other than a function, as f does in "var f = 3;", gives
    // FunctionNotFound, also without a report. The last row asks for a function yet gives
    // RunFailed, since the source itself runs first and throws before f is looked up.
    const Case cases[] = {
        {"", nullptr, AsyncScript::CompileFailed, 0, false},
        {"1 +", nullptr, AsyncScript::CompileFailed, 0, true},
        {"throw new Error('boom')", nullptr, AsyncScript::RunFailed, 0, true},
        {"20 + 22", nullptr, AsyncScript::Success, 42, false},
        {"function f() { return 7; }", "f", AsyncScript::Success, 7, false},
        {"function f() { return 7; }", "g", AsyncScript::FunctionNotFound, 0, false},
        {"var f = 3;", "f", AsyncScript::FunctionNotFound, 0, false},
        {"function t() { throw 1; }", "t", AsyncScript::CallFailed, 0, true},
        {"throw 2;", "f", AsyncScript::RunFailed, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + (c.function ? c.function : "run"));
        AsyncScript script;
        script.setSource(String::FromUTF8(c.source));
        vorn::Variant result;
        int code = c.function ? script.callFunction(String::FromUTF8(c.function), result) : script.run(result);
        EXPECT_EQ(code, c.code);
        if (c.code == AsyncScript::Success) {
            EXPECT_DOUBLE_EQ(result.toDouble(), c.value);
        }
        EXPECT_EQ(!jscript::takePendingScriptErrors().empty(), c.reported);
    }
}

TEST_F(AsyncScripts, ACancelAskedBeforeARunIsForgottenAndAThrowingRunCompilesAgain) {
    AsyncScript script;
    // The global n counts the runs: the first gives 1, the second stores 2 and throws, the third
    // gives 3. The 3 shows that compiling again after the throw kept the global variables, as
    // fresh ones would have given 1.
    script.setSource(String(L"var n = (typeof n == 'undefined') ? 1 : n + 1; if (n == 2) throw 'second'; n"));
    vorn::Variant result;
    ASSERT_EQ(script.run(result), AsyncScript::Success);
    script.requestCancel();
    EXPECT_TRUE(script.cancelRequested());
    // The run clears the flag; the second turn throws and drops the script.
    EXPECT_EQ(script.run(result), AsyncScript::RunFailed);
    EXPECT_FALSE(script.compiled());
    jscript::takePendingScriptErrors();
    EXPECT_EQ(script.run(result), AsyncScript::Success);
    EXPECT_DOUBLE_EQ(result.toDouble(), 3);
}

TEST_F(AsyncScripts, AChangedSourceRecompilesAndMakesTheGlobalsOfNow) {
    int session = 1;
    // The provider reads session by reference each time it makes the global, so it has to be
    // unregistered before this variable goes out of scope.
    jscript::registerGlobalProvider(String(L"ecu"), [&session](jscript::Context& context) {
        context.setGlobal(String(L"ecu"), session);
    });
    {
        AsyncScript script;
        script.setSource(String(L"ecu"));
        vorn::Variant result;
        // Changed after setSource but before the first run. The run sees 2, so the globals are
        // made when the run compiles the source and not when the source is set.
        session = 2;
        ASSERT_EQ(script.run(result), AsyncScript::Success);
        EXPECT_DOUBLE_EQ(result.toDouble(), 2);
        session = 3;
        ASSERT_EQ(script.run(result), AsyncScript::Success);
        EXPECT_DOUBLE_EQ(result.toDouble(), 2) << "the same source keeps the globals of its compilation";
        // The same value by another text: adding 0 changes nothing but the source, which is enough
        // to compile again and pick up 3.
        script.setSource(String(L"ecu + 0"));
        ASSERT_EQ(script.run(result), AsyncScript::Success);
        EXPECT_DOUBLE_EQ(result.toDouble(), 3);
    }
    jscript::unregisterGlobalProvider(String(L"ecu"));
}

TEST_F(AsyncScripts, TheMonitorPausesALongRunAndCancelEndsItWithoutAnErrorRow) {
    // The second source's catch and finally may not outlive the cancel.
    for (const char* source : {"while (true) {}", "while (true) { try { while (true) {} } catch (e) {} finally { for(;;){} } }"}) {
        SCOPED_TRACE(source);
        yields = 0;
        windowsShown = 0;
        AsyncScript script;
        script.setSource(String::FromUTF8(source));
        int yieldsAtFirstCancel = -1;
        auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration firstPause{};
        jscript::AsyncScriptCounters before = jscript::asyncScriptCounters();
        onYield = [&](AsyncScript& running) {
            // Two clocks are at work: the monitor lets the script run for real time, while the
            // pause is measured on the fake clock. Only the first can be timed here, and the
            // bounds below leave room around the monitor's 100 ms for a coarse timer or a slow
            // machine.
            if (yields == 1) firstPause = std::chrono::steady_clock::now() - started;
            // One whole pause of 50 ms on the fake clock, then a second
            // interrupt whose first yield asks to cancel.
            if (yields == 6) {
                // Yields 1 to 5 take the fake clock through the first 50 ms pause, after which the
                // script runs on. Yield 6 can come only from a second interrupt, so the cancel
                // also shows that the monitor starts again after a pause.
                yieldsAtFirstCancel = yields;
                running.requestCancel();
            }
        };
        EXPECT_EQ(postAndWait(script), AsyncScript::Cancelled);
        onYield = nullptr;
        EXPECT_EQ(yieldsAtFirstCancel, 6);
        EXPECT_EQ(yields, 6) << "five yields make the first 50 ms pause, the cancel ends the second";
        EXPECT_EQ(windowsShown, 1);
        EXPECT_EQ(windowOf, nullptr) << "the window goes with the run";
        // Counted as a difference, because the counters run on across scripts and tests. A lower
        // bound is enough, as the number of interrupts depends on real timing.
        EXPECT_GE(jscript::asyncScriptCounters().interrupts - before.interrupts, 2u);
        EXPECT_GE(firstPause, std::chrono::milliseconds(80));
        EXPECT_LT(firstPause, std::chrono::milliseconds(2000));
        EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
        // The next run is not hit by the termination of this one.
        script.setSource(String(L"'again'"));
        // Uses the same AsyncScript object on purpose: a termination still pending in the engine
        // would end this run as well, although its source is harmless.
        vorn::Variant result;
        EXPECT_EQ(postAndWait(script, &result), AsyncScript::Success);
        EXPECT_EQ(result.toString(), String(L"again"));
    }
}

TEST_F(AsyncScripts, SleepPausesOnlyInAPostedRun) {
    AsyncScript script;
    script.setSource(String(L"sleep(200); 'woke'"));
    vorn::Variant result;
    EXPECT_EQ(script.run(result), AsyncScript::Success);
    EXPECT_EQ(yields, 0) << "a synchronous run outside any posted run does not sleep";
    EXPECT_EQ(postAndWait(script, &result), AsyncScript::Success);
    EXPECT_EQ(result.toString(), String(L"woke"));
    EXPECT_EQ(yields, 20) << "200 ms at 10 ms a yield";
    EXPECT_EQ(windowsShown, 1);

    struct Case {
        const char* source;
        const char* message;
    };
    // Without an argument, sleep throws an error whose message is checked. A Symbol cannot be
    // converted to a number, so that call throws as well; the script answers with a word of its
    // own, which leaves the message open. Both count as Success, since the script caught the
    // error.
    for (const Case& c : {Case{"try { sleep(); } catch (e) { e.message }", "Invalid number of arguments"},
                          Case{"try { sleep(Symbol()); 'slept' } catch (e) { 'refused' }", "refused"}}) {
        SCOPED_TRACE(c.source);
        script.setSource(String::FromUTF8(c.source));
        EXPECT_EQ(postAndWait(script, &result), AsyncScript::Success);
        EXPECT_EQ(result.toString(), String::FromUTF8(c.message));
    }
}

TEST_F(AsyncScripts, ASecondSleeperIsRefusedWhileTheFirstSleepsOn) {
    AsyncScript outer;
    outer.setSource(String(L"sleep(100); 'outer woke'"));
    AsyncScript inner;
    inner.setSource(String(L"try { sleep(10); 'inner slept' } catch (e) { e.message }"));
    vorn::Variant innerResult;
    int innerCode = -1;
    onYield = [&](AsyncScript&) {
        // Runs the second script once, in the middle of the outer sleep. Without this test each
        // later yield would run it again.
        if (yields != 2) return;
        // An event handled by the outer pause runs the second script.
        innerCode = inner.runMonitored(innerResult);
    };
    vorn::Variant result;
    EXPECT_EQ(postAndWait(outer, &result), AsyncScript::Success);
    onYield = nullptr;
    EXPECT_EQ(result.toString(), String(L"outer woke"));
    // 100 ms at 10 ms a yield. An inner sleep that had really paused would have added yields of
    // its own or used up the outer one's time.
    EXPECT_EQ(yields, 10) << "the outer sleep ran its whole time";
    // The refusal reaches the inner script as an exception that it catches, so its run succeeds
    // and its value is the message.
    EXPECT_EQ(innerCode, AsyncScript::Success);
    EXPECT_EQ(innerResult.toString(), jscript::nestedSleepText());
}

TEST_F(AsyncScripts, AScriptDestroyedDuringItsPauseGoesOnlyAfterItsRun) {
    auto owned = std::make_unique<AsyncScript>();
    owned->setSource(String(L"sleep(50); var after = 'ran on'; after"));
    // Follows the object without owning it. The test still needs it after ownership has been
    // handed over, and the pointer turns null when the script is destroyed.
    vorn::GuardedPtr<AsyncScript> watch(owned.get());
    onYield = [&](AsyncScript&) {
        // Closing the owner from an event handled during the pause.
        if (owned) AsyncScript::destroy(std::move(owned));
        // Checked at every yield of the 50 ms sleep, including those after destroy was called.
        // Deleting the script at once would free it while its own run is still on the stack.
        EXPECT_TRUE(watch) << "kept while it runs";
    };
    int code = -1;
    vorn::Variant result;
    vorn::SignalConnection connection = watch->finished.connect([&](int finishedCode, const vorn::Variant& value) {
        code = finishedCode;
        result = value;
    });
    watch->post();
    deliverPosted();
    onYield = nullptr;
    EXPECT_EQ(code, AsyncScript::Success);
    EXPECT_EQ(result.toString(), String(L"ran on"));
    // No further step is needed after deliverPosted: the finished signal has come with its value,
    // and the delayed destruction has happened as well.
    EXPECT_FALSE(watch) << "destroyed once the run had ended";
}

TEST_F(AsyncScripts, AGlobalFunctionEndsAtTheMonitorsCheckpoint) {
    AsyncScript script;
    script.setSource(String(L"print('first'); print('second'); 'done'"));
    std::vector<String> printed;
    jscript::AsyncScriptCounters before{};
    int printsAtFirstYield = -1;
    uint64_t interruptsAtFirstYield = 0;
    const jscript::ScriptHost saved = jscript::scriptHost();
    jscript::ScriptHost host = saved;
    host.print = [&](const String& text) {
        printed.push_back(text);
        // Only the first print waits. The second returns at once, so it does not use up a new 100
        // ms and cause another pause.
        if (printed.size() != 1) return;
        // The first print outlasts the monitor's 100 ms: its time is up
        // before the script runs on.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The wait ends when the monitor reports the time as up. It also ends without a scope or
        // after five seconds, so a monitor that does not work makes the test fail instead of hang.
        jscript::AsyncScriptMonitorScope* scope = jscript::AsyncScriptMonitorScope::current();
        while (scope && !scope->timedOut() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    };
    jscript::setScriptHost(host);
    onYield = [&](AsyncScript&) {
        // Keeps the state at the first of the five yields; later ones would overwrite it with
        // counts from after the pause had begun.
        if (printsAtFirstYield != -1) return;
        printsAtFirstYield = int(printed.size());
        interruptsAtFirstYield = jscript::asyncScriptCounters().interrupts;
    };
    before = jscript::asyncScriptCounters();
    vorn::Variant result;
    EXPECT_EQ(postAndWait(script, &result), AsyncScript::Success);
    onYield = nullptr;
    jscript::setScriptHost(saved);
    EXPECT_EQ(result.toString(), String(L"done"));
    EXPECT_EQ(printsAtFirstYield, 1) << "paused as the first print ended";
    // No new interrupt had been counted when the pause began, so it was the return from print that
    // noticed the time was up.
    EXPECT_EQ(interruptsAtFirstYield, before.interrupts) << "at the checkpoint, before the engine's interrupt";
    EXPECT_EQ(yields, 5) << "one pause of 50 ms; the interrupt that follows finds the time no longer up";
    EXPECT_EQ(windowsShown, 1);
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(AsyncScripts, AFreshMonitoredCallRunsItsWhole100msWhateverTheMonitorCountedBefore) {
    // Each script runs on for a wall-clock time; the second starts while the
    // monitor still counts the 100 ms it began for the first.
    AsyncScript first, second;
    // The two loops take 60 and 70 ms of real time, each below the 100 ms limit but 130 ms
    // together. If the second run inherited the count begun for the first, it would be paused
    // after about 40 ms of its own.
    first.setSource(String(L"var t = Date.now(); while (Date.now() - t < 60) {} 'first'"));
    second.setSource(String(L"var t = Date.now(); while (Date.now() - t < 70) {} 'second'"));
    vorn::Variant result;
    const jscript::AsyncScriptCounters before = jscript::asyncScriptCounters();
    ASSERT_EQ(first.runMonitored(result), AsyncScript::Success);
    ASSERT_EQ(second.runMonitored(result), AsyncScript::Success);
    EXPECT_EQ(result.toString(), String(L"second"));
    // Compares pauses and not interrupts: an interrupt left from the first count may still arrive,
    // but it must find that the current script's time is not up.
    EXPECT_EQ(jscript::asyncScriptCounters().pauses, before.pauses) << "neither ran 100 ms on its own";
    EXPECT_EQ(yields, 0);
}

}  // namespace
