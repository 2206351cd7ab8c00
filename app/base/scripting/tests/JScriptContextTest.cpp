// The application's script context on V8: its global functions against a
// recording host, on the GUI thread and from a worker's isolate.
#include "app/base/scripting/JScriptContext.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using jscript::JScriptContext;
using vorn::String;
using vorn::testing_support::runLoopUntil;

using script_tests::mainIsolate;

// The string is built while the buffer from utf8_str() still exists; that temporary ends with the
// full expression, so a kept pointer would dangle.
std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

// What the globals handed to the host, in order, and on which thread.
struct HostLog {
    // One line per host call, in call order. A trace line carries its kind and panel flag, so
    // traceDetail('d', false) becomes "trace1- d".
    std::vector<std::string> calls;
    std::map<std::string, std::string> wizards;  // id -> source
    // The host lambdas read this at each call, so a test can switch the wizards off halfway
    // through.
    bool wizardsLoaded = true;
    bool printThrows = false;
};

// Each test gets a fresh context and a host that writes to log. Script text goes in through run,
// and the effects are read from log, at once for direct calls and after settles for those that
// wait for the event loop.
class Globals : public ::testing::Test {
protected:
    // The host is set before the context is made, because the context takes its script folders
    // from what the host gave. The handle scope opens before the context is entered and must
    // outlive every local handle a test holds.
    void SetUp() override {
        jscript::ScriptHost h;
        // A local pointer of the same name hides the member, so the lambdas capture the address of
        // the log and not the fixture. TearDown replaces the host before that address goes out of
        // use.
        HostLog* log = &this->log;
        h.print = [log](const String& text) {
            // Thrown before the line is added, so a jammed print leaves nothing in calls.
            if (log->printThrows) throw vorn::Exception(String(L"printer jammed"));
            log->calls.push_back("print " + utf8(text));
        };
        h.trace = [log](const String& text, int kind, bool showPanel) {
            // The thread is checked when the host is called, not when the script runs. A trace
            // delivered on another thread would end in " OFF-GUI" and fail the comparison.
            log->calls.push_back("trace" + std::to_string(kind) + (showPanel ? "+ " : "- ") + utf8(text) +
                                 (wxThread::IsMain() ? "" : " OFF-GUI"));
        };
        h.invokeAction = [log](const String& id, bool hasToggle, bool toggle) {
            // The toggle is written only when one was given, which keeps "no toggle" apart from
            // "toggle=0".
            log->calls.push_back("action " + utf8(id) + (hasToggle ? (toggle ? " toggle=1" : " toggle=0") : ""));
        };
        h.wizardsAvailable = [log] { return log->wizardsLoaded; };
        h.wizardScript = [log](const String& id, String& source) {
            // An unknown id answers false and leaves source as it was.
            auto found = log->wizards.find(utf8(id));
            if (found == log->wizards.end()) return false;
            source = String::FromUTF8(found->second.c_str());
            return true;
        };
        h.runWizard = [log](const String& id) { log->calls.push_back("wizard " + utf8(id)); };
        h.scriptFolders = [] { return std::vector<String>{String(L"/opt/calvix/script"), String(L"/home/u/js")}; };
        jscript::setScriptHost(std::move(h));
        // Drops errors left by earlier tests, so that a check for an empty list speaks of this
        // test alone.
        jscript::takePendingScriptErrors();
        isolate = mainIsolate();
        context = std::make_unique<JScriptContext>(isolate);
        scope.emplace(isolate->isolate());
        context->enter();
    }
    // Takes things down in reverse: leave the context, end the handles, then delete the context.
    // The empty host comes after that and drops the lambdas that point into this fixture's log.
    void TearDown() override {
        context->exit();
        scope.reset();
        context.reset();
        jscript::setScriptHost({});
        jscript::takePendingScriptErrors();
    }
    // A script that does not run through gives "<failed>", otherwise its last value comes back as
    // text. All calls in one test share the context, so a global set by one run is seen by the
    // next.
    std::string run(const char* source) {
        jscript::Script script(context.get(), String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result;
        if (!script.run(&result, nullptr)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }
    // Runs the event loop until the log holds n calls.
    bool settles(size_t n) {
        // Stops as soon as n lines are there, so surplus calls do not show here. Tests compare the
        // whole log afterwards to catch them.
        return runLoopUntil([&] { return log.calls.size() >= n; });
    }

    HostLog log;
    jscript::JSIsolate* isolate = nullptr;
    std::unique_ptr<JScriptContext> context;
    // Held in an optional so that TearDown can end it at a chosen point, before the context is
    // deleted.
    std::optional<v8::HandleScope> scope;
};

TEST_F(Globals, WithoutArgumentsEveryGlobalDoesNothingAndAnswersUndefined) {
    for (const char* call : {"print()", "trace()", "traceDetail()", "traceError()", "InvokeAction()", "RunWizard()",
                             "IncludeWizardScript()"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(run(call), "undefined");
    }
    // The condition never holds, so the loop runs for the full 50 ms. Without this wait a deferred
    // call could still be on its way and the empty log would prove nothing.
    runLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(log.calls.empty());
    // An include without an id must not create the list of included scripts either.
    EXPECT_EQ(run("typeof included_scripts"), "undefined");
    EXPECT_EQ(context->scriptFolders, (std::vector<String>{String(L"/opt/calvix/script"), String(L"/home/u/js")}));
}

TEST_F(Globals, PrintAndTheTracesReachTheHostWithTheirKindAndPanelFlag) {
    // A missing panel flag counts as on, and a given one goes by its truth value: false and 0 give
    // "-", 'yes' gives "+". The kinds are 0 for trace, 1 for traceDetail and 3 for traceError.
    run("print('one'); print(2); trace('t'); traceDetail('d', false); traceError('e', 0); trace('p', 'yes')");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"print one", "print 2", "trace0+ t", "trace1- d", "trace3- e",
                                                   "trace0+ p"}));
}

TEST_F(Globals, AWorkersTraceIsWrittenOnTheGuiThreadOnceItsPostArrives) {
    std::thread worker([] {
        // A V8 isolate may be used by one thread at a time, so the worker makes its own. The
        // declarations below end in reverse order, which leaves the context before the isolate
        // goes.
        jscript::JSIsolate own;
        v8::Isolate::Scope isolateScope(own.isolate());
        v8::HandleScope scope(own.isolate());
        JScriptContext context(&own);
        jscript::ContextScope entered(context);
        jscript::Script script(&context, String(L"traceError('from the worker')"), nullptr);
        v8::Local<v8::Value> result;
        script.run(&result, nullptr);
    });
    // After the join the script has certainly run, so the empty log shows that its trace is still
    // queued and not merely late.
    worker.join();
    EXPECT_TRUE(log.calls.empty()) << "nothing before the event loop delivers it";
    ASSERT_TRUE(settles(1));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"trace3+ from the worker"}));
}

TEST_F(Globals, AWorkersContextTakesTheFoldersTheHostGaveOnTheGuiThreadWithoutAskingIt) {
    // Starts from the host made in SetUp and changes one callback, so the others keep working.
    jscript::ScriptHost h = jscript::scriptHost();
    HostLog* log = &this->log;
    h.scriptFolders = [log] {
        log->calls.push_back(wxThread::IsMain() ? "folders" : "folders OFF-GUI");
        return std::vector<String>{String(L"/srv/scripts")};
    };
    // Setting the host is what asks for the folders, here on the GUI thread. The worker's context
    // later finds the answer already stored.
    jscript::setScriptHost(std::move(h));
    std::vector<String> workerFolders;
    std::thread worker([&] {
        jscript::JSIsolate own;
        v8::Isolate::Scope isolateScope(own.isolate());
        v8::HandleScope scope(own.isolate());
        JScriptContext context(&own);
        // Written by the worker and read after join, which orders the two accesses without a lock.
        workerFolders = context.scriptFolders;
    });
    worker.join();
    EXPECT_EQ(workerFolders, std::vector<String>{String(L"/srv/scripts")});
    EXPECT_EQ(log->calls, std::vector<std::string>{"folders"}) << "asked once, when the host was set";
}

TEST_F(Globals, InvokeActionRunsLaterUnlessToldNotToAndPassesTheToggleWhenGiven) {
    // atOnce holds the lines expected before the event loop runs, later those that it adds.
    struct Case {
        const char* call;
        std::vector<std::string> atOnce;
        std::vector<std::string> later;
    };
    const Case cases[] = {
        {"InvokeAction('view/full', {deferred: false, toggle: true})", {"action view/full toggle=1"}, {}},
        {"InvokeAction('view/full', {toggle: false})", {}, {"action view/full toggle=0"}},
        {"InvokeAction('file/save')", {}, {"action file/save"}},
        {"InvokeAction('file/save', 5)", {}, {"action file/save"}},
        {"InvokeAction('file/save', {deferred: 0})", {"action file/save"}, {}},
    };
    // Deferring is the default and ends with any false value, so {deferred: 0} acts at once. A
    // second argument that is no object, such as 5, is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        log.calls.clear();
        EXPECT_EQ(run(c.call), "undefined");
        EXPECT_EQ(log.calls, c.atOnce);
        std::vector<std::string> all = c.atOnce;
        all.insert(all.end(), c.later.begin(), c.later.end());
        // Already satisfied when nothing is due later. The 20 ms after it would reveal a call that
        // arrives twice.
        settles(all.size());
        runLoopUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(log.calls, all);
    }
}

TEST_F(Globals, RunWizardAlwaysWaitsForTheEventLoopAndNeedsTheWizards) {
    run("RunWizard('calibrate')");
    EXPECT_TRUE(log.calls.empty());
    ASSERT_TRUE(settles(1));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"wizard calibrate"}));
    log.wizardsLoaded = false;
    log.calls.clear();
    // The print shows that RunWizard without wizards is passed over quietly: an exception would
    // have ended the script before it.
    run("RunWizard('calibrate'); print('after')");
    ASSERT_TRUE(settles(1));
    runLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"print after"}));
}

TEST_F(Globals, AWizardScriptIsIncludedOnceAndABrokenOneIsNotTriedAgain) {
    log.wizards["helpers"] = "var counted = (typeof counted === 'number' ? counted : 0) + 1; function helper() { return 'h'; }";
    log.wizards["broken"] = "function (";
    // A second inclusion would raise counted to 2 and give "h2".
    EXPECT_EQ(run("IncludeWizardScript('helpers'); IncludeWizardScript('helpers'); helper() + counted"), "h1");
    EXPECT_EQ(run("included_scripts.join()"), "helpers");
    EXPECT_EQ(run("try { IncludeWizardScript('broken'); 'no' } catch (e) { (e instanceof Error) + ' ' + e.message }"),
              "true Failed to compile script included from broken");
    // The failed id stays in included_scripts, so the second attempt is skipped and throws
    // nothing.
    EXPECT_EQ(run("IncludeWizardScript('broken'); included_scripts.join()"), "helpers,broken");
    // An exception of the included script passes on to the includer.
    log.wizards["throws"] = "throw 'inside'";
    EXPECT_EQ(run("try { IncludeWizardScript('throws'); 'no' } catch (e) { e }"), "inside");
    log.wizardsLoaded = false;
    EXPECT_EQ(run("try { IncludeWizardScript('other'); 'no' } catch (e) { e.message }"), "UserWizardModel not available");
}

TEST_F(Globals, AProgramExceptionInAGlobalReachesTheScriptAsItsText) {
    log.printThrows = true;
    // The script catches a plain string, not an Error object, hence typeof e.
    EXPECT_EQ(run("try { print('x'); 'no' } catch (e) { typeof e + ': ' + e }"), "string: printer jammed");
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(Globals, ClassTemplatesAreBuiltOnceAndHaveTwoFields) {
    // Static so that build needs no capture, and set back to 0 because a static keeps its value if
    // the test is repeated in one process.
    static int builds;
    builds = 0;
    auto build = [](JScriptContext& c, v8::Local<v8::ObjectTemplate> t) {
        ++builds;
        jscript::setTemplateFunction(c.isolate(), "ping", t, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
            info.GetReturnValue().Set(jscript::toV8String(info.GetIsolate(), "pong"));
        });
    };
    v8::Local<v8::ObjectTemplate> first = context->classTemplate(jscript::ScriptClass::App, build);
    v8::Local<v8::ObjectTemplate> second = context->classTemplate(jscript::ScriptClass::App, build);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first->InternalFieldCount(), 2);
    v8::Local<v8::Object> object;
    // With an empty parent the object becomes a global, which is how the script below finds app.
    context->newObjectInstance(&object, v8::Local<v8::Object>(), "app", first);
    ASSERT_FALSE(object.IsEmpty());
    EXPECT_EQ(JScriptContext::of(object), context.get());
    EXPECT_EQ(run("app.ping()"), "pong");
    EXPECT_EQ(run("app.constructor.name"), "App") << "named after its class";

    // One cache: the class asked for by name is the same one.
    vorn::ScriptClassTemplatePtr byName = context->classTemplate("App", 2, {});
    EXPECT_TRUE(context->instanceTemplate(*byName) == first);
    EXPECT_EQ(builds, 1);
}

}  // namespace
