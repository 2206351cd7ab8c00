// The limits a script runs under, each in a process of its own so that the
// test sees the program survive: a script that eats memory is stopped with
// "Script stopped: out of memory" whether it runs synchronously or posted,
// its globals are reset so the memory comes back, and the next script runs; a synchronous script that never ends is stopped
// at the time limit of the user setting (a wait for the user inside it not
// counting), while a monitored run is left to its monitor; a stored callback called after its context has ended runs
// nothing and reports "Invalid context".
#include "app/base/scripting/AppScriptClass.h"
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptCallback.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/tests/RecordingApp.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/Settings.h"
#include "framework/testsupport/MemorySettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using jscript::AsyncScript;
using vorn::String;

const char* const kEatMemory = "var keep = []; for (;;) keep.push(new Array(1000000).fill(1.5));";

std::deque<vorn::SignalProxy<>>& postedCalls() {
    static std::deque<vorn::SignalProxy<>> calls;
    return calls;
}
void queuePostedCall(const vorn::Signal<>& signal) { postedCalls().emplace_back(signal); }
void deliverPosted() {
    while (!postedCalls().empty()) {
        vorn::SignalProxy<> call = postedCalls().front();
        postedCalls().pop_front();
        call();
    }
}

std::string text(const String& s) { return vorn::toStdString(s); }

// The texts of the pending errors, joined.
std::string pendingErrors() {
    std::string joined;
    for (const jscript::JSError& error : jscript::takePendingScriptErrors()) joined += text(error.message) + "|";
    return joined;
}

// In the child: a failed check is written out and makes the exit code.
struct ChildChecks {
    int failures = 0;
    void expect(bool condition, const std::string& what) {
        if (condition) return;
        ++failures;
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
    }
    [[noreturn]] void end() {
        if (failures == 0) std::fprintf(stderr, "survived\n");
        std::fflush(stderr);
        _exit(failures);
    }
};

// A run through the value face, as grid functions and value scripts run:
// the completion's text, or "failed".
std::string runValue(jscript::Context& context, const char* source) {
    std::unique_ptr<jscript::Script> script = context.compile(String::FromUTF8(source), String(L"test"), nullptr);
    jscript::ScriptValue completion;
    if (!script || !script->run(completion, nullptr)) return "failed";
    if (completion.kind == jscript::ScriptValue::Text) return text(completion.text);
    char number[32];
    std::snprintf(number, sizeof number, "%g", completion.toNumber());
    return number;
}

[[noreturn]] void childAScriptThatEatsMemoryIsStoppedAndTheNextScriptRuns() {
    ChildChecks checks;
    // Small, so that the child reaches the limit at once.
    jscript::setScriptHeapLimit(96);
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    vorn::setDeferredCallHandler(&queuePostedCall);
    const std::string stopped = "Script stopped: out of memory; its global variables were reset|";

    // Synchronously, at the top level and in a function called by name.
    {
        std::unique_ptr<jscript::Context> context = jscript::makeContext();
        checks.expect(runValue(*context, kEatMemory) == "failed", "the top level ended");
        checks.expect(pendingErrors() == stopped, "one stop reported at the top level");
        checks.expect(runValue(*context, "6 * 7") == "42", "the same context runs again");
        // The script's globals went, and their memory with them; the
        // program's own globals stayed.
        checks.expect(runValue(*context, "typeof keep") == "undefined", "the script's global is gone");
        checks.expect(runValue(*context, "typeof print + typeof Array") == "functionfunction",
                      "the program's and the engine's globals stay");
        v8::HeapStatistics heap;
        context->isolate()->GetHeapStatistics(&heap);
        checks.expect(heap.used_heap_size() < (size_t(32) << 20), "the memory came back");
    }
    {
        std::unique_ptr<jscript::Context> context = jscript::makeContext();
        runValue(*context, (std::string("function eat() { ") + kEatMemory + " }").c_str());
        jscript::ScriptValue result;
        checks.expect(!context->callFunction(String(L"eat"), {}, result, nullptr), "the call ended");
        checks.expect(pendingErrors() == stopped, "one stop reported in the call");
    }
    // Posted, with its owner; the next posted script runs.
    const int owner = 0;
    for (const char* source : {kEatMemory, "'after'"}) {
        AsyncScript script(&owner);
        script.setSource(String::FromUTF8(source));
        int code = -1;
        vorn::Variant value;
        vorn::SignalConnection connection = script.finished.connect([&](int finished, const vorn::Variant& v) {
            code = finished;
            value = v;
        });
        script.post();
        deliverPosted();
        if (source == kEatMemory) {
            checks.expect(code == AsyncScript::RunFailed, "the posted run failed");
            std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
            checks.expect(errors.size() == 1 && text(errors[0].message) == "Script stopped: out of memory; its global variables were reset" &&
                              errors[0].owner == &owner,
                          "the posted stop reported with its owner");
        } else {
            checks.expect(code == AsyncScript::Success && text(value.toString()) == "after",
                          "the next posted script ran");
            checks.expect(pendingErrors().empty(), "nothing more reported");
        }
    }
    std::unique_ptr<jscript::Context> fresh = jscript::makeContext();
    checks.expect(runValue(*fresh, "[1, 2, 3].join()") == "1,2,3", "a fresh context runs");
    checks.end();
}

TEST(ScriptLimits, AScriptThatEatsMemoryIsStoppedAndTheNextScriptRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childAScriptThatEatsMemoryIsStoppedAndTheNextScriptRuns(), ::testing::ExitedWithCode(0), "survived");
}

// One synchronous way into a context whose function "spin" never returns.
struct SpinCase {
    const char* way;
    std::function<void(jscript::Context&)> run;
};

[[noreturn]] void childASynchronousRunThatNeverEndsIsStoppedAtTheSettingsTimeLimit() {
    ChildChecks checks;
    static vorn::testing_support::MemorySettings settings;
    settings.setValue(String(jscript::kScriptTimeLimitSetting), vorn::Variant(0.3));
    vorn::setAppSettingsAccessor([]() -> vorn::ISettings* { return &settings; });
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    const std::string stopped =
        "Script stopped: it ran longer than the time limit of 0.3 seconds (setting "
        "\"scripting/time_limit_seconds\")|";
    const SpinCase cases[] = {
        {"top level", [](jscript::Context& c) { runValue(c, "spin()"); }},
        {"call by name",
         [](jscript::Context& c) {
             jscript::ScriptValue result;
             c.callFunction(String(L"spin"), {}, result, nullptr);
         }},
        {"stored callback",
         [](jscript::Context& c) {
             jscript::ContextScope entered(c);
             v8::HandleScope scope(c.isolate());
             v8::Local<v8::Value> spin = c.globalProperty("spin");
             jscript::JSFunctionToStdFunction(c, spin.As<v8::Function>())();
         }},
        // Each short run arms and disarms the watch: the watchdog must still
        // be woken for the run that does not end.
        {"call by name after 10,000 short runs",
         [](jscript::Context& c) {
             runValue(c, "function one() { return 1; }");
             jscript::ScriptValue result;
             for (int i = 0; i < 10000; ++i) c.callFunction(String(L"one"), {}, result, nullptr);
             c.callFunction(String(L"spin"), {}, result, nullptr);
         }},
        {"synchronous AsyncScript run",
         [](jscript::Context&) {
             AsyncScript script;
             script.setSource(String(L"while (true) {}"));
             vorn::Variant result;
             script.run(result);
         }},
    };
    for (const SpinCase& c : cases) {
        std::unique_ptr<jscript::Context> context = jscript::makeContext();
        runValue(*context, "function spin() { while (true) {} }");
        const auto start = std::chrono::steady_clock::now();
        c.run(*context);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        checks.expect(seconds >= 0.3 && seconds < 5.0, std::string(c.way) + ": stopped at the limit");
        const std::string errors = pendingErrors();
        checks.expect(errors == stopped, std::string(c.way) + ": reported " + errors);
        checks.expect(runValue(*context, "'next'") == "next", std::string(c.way) + ": the next run");
    }
    // A wait for the user (a modal box) inside a run does not count.
    {
        std::unique_ptr<jscript::Context> context = jscript::makeContext();
        {
            v8::HandleScope scope(context->isolate());
            jscript::ContextScope entered(*context);
            context->setGlobalFunction("askUser", [](const v8::FunctionCallbackInfo<v8::Value>& info) {
                jscript::ScriptWaitScope waiting(info.GetIsolate());
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            });
        }
        // The loop after the wait meets the engine's interrupt checks.
        checks.expect(runValue(*context, "askUser(); var t = Date.now(); while (Date.now() - t < 100) {} 'answered'") ==
                          "answered",
                      "a wait for the user is not stopped");
        checks.expect(pendingErrors().empty(), "nothing reported for the wait");
        runValue(*context, "function spin() { askUser(); while (true) {} }");
        runValue(*context, "spin()");
        checks.expect(pendingErrors() == stopped, "the limit counts again after the wait");
    }
    // A monitored run is its monitor's: it runs past the limit.
    AsyncScript monitored;
    monitored.setSource(String(L"var t = Date.now(); while (Date.now() - t < 600) {} 'done'"));
    vorn::Variant result;
    checks.expect(monitored.runMonitored(result) == AsyncScript::Success && text(result.toString()) == "done",
                  "a monitored run is not stopped");
    // Turned off, a run ends on its own however long it takes.
    settings.setValue(String(jscript::kScriptTimeLimitSetting), vorn::Variant(0.0));
    std::unique_ptr<jscript::Context> context = jscript::makeContext();
    checks.expect(runValue(*context, "var t = Date.now(); while (Date.now() - t < 600) {} 'long'") == "long",
                  "no limit when turned off");
    checks.expect(pendingErrors().empty(), "nothing reported without a limit");
    checks.end();
}

TEST(ScriptLimits, ASynchronousRunThatNeverEndsIsStoppedAtTheSettingsTimeLimit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childASynchronousRunThatNeverEndsIsStoppedAtTheSettingsTimeLimit(), ::testing::ExitedWithCode(0), "survived");
}

// The watch of one run does not meet another's: a run that never ends in
// a nested call is stopped once, at the outer run's limit; and one on an
// isolate of its own on another thread (as definition searches run) is
// stopped at the limit while the GUI thread arms and disarms its watch for
// thousands of short runs.
[[noreturn]] void childATimeLimitHoldsForNestedRunsAndOnEveryThread() {
    ChildChecks checks;
    static vorn::testing_support::MemorySettings settings;
    settings.setValue(String(jscript::kScriptTimeLimitSetting), vorn::Variant(0.3));
    vorn::setAppSettingsAccessor([]() -> vorn::ISettings* { return &settings; });
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    const std::string stopped =
        "Script stopped: it ran longer than the time limit of 0.3 seconds (setting "
        "\"scripting/time_limit_seconds\")|";
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::unique_ptr<jscript::Context> context = jscript::makeContext();
    static jscript::Context* nesting = nullptr;
    nesting = context.get();
    {
        v8::HandleScope scope(context->isolate());
        jscript::ContextScope entered(*context);
        context->setGlobalFunction("callSpin", [](const v8::FunctionCallbackInfo<v8::Value>&) {
            jscript::ScriptValue result;
            nesting->callFunction(String(L"spin"), {}, result, nullptr);
        });
    }
    runValue(*context, "function spin() { while (true) {} } function one() { return 1; }");
    const auto start = Clock::now();
    const std::string nested = runValue(*context, "callSpin(); 'went on'");
    const double seconds = secondsSince(start);
    checks.expect(nested == "failed", "the nested run ends the outer one: " + nested);
    checks.expect(seconds >= 0.3 && seconds < 5.0, "the nested run is stopped at the limit");
    checks.expect(pendingErrors() == stopped, "the nested stop is reported once");
    checks.expect(runValue(*context, "'next'") == "next", "the run after the nested one");

    std::atomic<bool> workerDone{false};
    std::string workerShort, workerSpin, workerNext;
    double workerSeconds = 0.0;
    std::thread worker([&] {
        jscript::JSIsolate own;
        v8::Isolate::Scope isolateScope(own.isolate());
        {
            jscript::JScriptContext search(&own);
            runValue(search, "function one() { return 1; } function spin() { while (true) {} }");
            for (int i = 0; i < 10000; ++i) workerShort = runValue(search, "one()");
            const auto spun = Clock::now();
            workerSpin = runValue(search, "spin()");
            workerSeconds = secondsSince(spun);
            workerNext = runValue(search, "'next'");
        }
        workerDone.store(true);
    });
    // Meanwhile the GUI thread's own short runs, for at most 20 seconds.
    const auto began = Clock::now();
    jscript::ScriptValue result;
    int shortRuns = 0;
    while (!workerDone.load() && secondsSince(began) < 20.0)
        for (int i = 0; i < 100; ++i, ++shortRuns) context->callFunction(String(L"one"), {}, result, nullptr);
    worker.join();
    checks.expect(shortRuns > 0 && result.toNumber() == 1.0, "the GUI thread's short runs ran");
    checks.expect(workerShort == "1", "the other thread's short runs ran");
    checks.expect(workerSpin == "failed", "the other thread's endless run is stopped: " + workerSpin);
    checks.expect(workerSeconds >= 0.3 && workerSeconds < 5.0, "the other thread's run is stopped at the limit");
    checks.expect(workerNext == "next", "the run after it on the other thread");
    checks.expect(pendingErrors() == stopped, "the other thread's stop is reported once");
    checks.end();
}

TEST(ScriptLimits, ATimeLimitHoldsForNestedRunsAndOnEveryThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childATimeLimitHoldsForNestedRunsAndOnEveryThread(), ::testing::ExitedWithCode(0), "survived");
}

using CountingApp = script_tests::RecordingApp;

[[noreturn]] void childAStoredCallbackCalledAfterItsContextEndedRunsNothing() {
    ChildChecks checks;
    script_tests::mainIsolate();
    jscript::registerAppScriptClass();
    CountingApp app;
    v8::Isolate* isolate = script_tests::mainIsolate()->isolate();
    std::vector<std::function<void()>> callbacks;
    v8::Global<v8::Object> kept;
    {
        auto context = std::make_unique<jscript::JScriptContext>(script_tests::mainIsolate());
        context->defineApplicationObject(String(L"app"), String(L"App"), &app);
        jscript::ContextScope entered(*context);
        v8::HandleScope scope(isolate);
        for (const char* source : {"(function () { app.verifyCal(); })", "(function () { throw new Error('x'); })"}) {
            jscript::Script script(context.get(), String::FromUTF8(source), nullptr);
            v8::Local<v8::Value> function;
            script.run(&function, nullptr);
            callbacks.push_back(jscript::JSFunctionToStdFunction(*context, function.As<v8::Function>()));
        }
        kept.Reset(isolate, context->globalProperty("app").As<v8::Object>());
        callbacks.front()();
        checks.expect(app.calls.size() == 1, "the callback runs while its context lives");
    }
    jscript::takePendingScriptErrors();
    for (const std::function<void()>& callback : callbacks) {
        callback();
        checks.expect(pendingErrors() == "Invalid context|", "a late call reports Invalid context");
    }
    checks.expect(app.calls.size() == 1, "a late call runs nothing");
    // The script object kept past its context casts to nothing.
    {
        script_tests::ScriptTestContext other;
        v8::TryCatch tryCatch(isolate);
        const bool cast = jscript::JSPrivateCast<vorn::GuardedObject>(isolate, kept.Get(isolate)) != nullptr;
        checks.expect(!cast && tryCatch.HasCaught(), "the kept object's cast fails");
        checks.expect(jscript::JSValueToStdString(other.context->localContext(), tryCatch.Exception()) ==
                          "JSPrivateCast<class vorn::GuardedObject> failed: Null internal field.",
                      "with the null field's message");
    }
    kept.Reset();
    checks.end();
}

TEST(ScriptLimits, AStoredCallbackCalledAfterItsContextEndedRunsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(childAStoredCallbackCalledAfterItsContextEndedRunsNothing(), ::testing::ExitedWithCode(0), "survived");
}

}  // namespace
