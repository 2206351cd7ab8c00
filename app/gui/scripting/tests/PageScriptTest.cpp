// A work page's script on the engine under the real toolkit: a run posts
// the script with the page's globals made in their order by the registered
// script classes, the completion carries the result and code, and a page
// that goes while its script sleeps leaves the script to end its run first.
#include "app/base/scripting/JScriptContext.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/PageScript.h"

#include "app/base/scripting/ScriptCallback.h"

#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::ScriptGlobal;
using vorn::String;
using vorn::testing_support::runLoopUntil;

// The globals handed to a run are addresses of plain ints. The makers registered here ignore the
// native pointer they receive, so no real page or session has to exist behind it.
class PageScripts : public ::testing::Test {
protected:
    void SetUp() override {
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::installAsyncScriptPauseHost();
        jscript::takePendingScriptErrors();
        // Each maker captures this fixture and returns a bare object tagged with its class name. A
        // script can thus report through "kind" which maker built which global.
        for (const char* name : kClasses)
            jscript::registerScriptClass(String(name), [this, name](jscript::Context& context, void*) {
                made.push_back(name);
                v8::Local<v8::Object> object = v8::Object::New(context.isolate());
                EXPECT_TRUE(object->Set(context.localContext(), jscript::toV8String(context.isolate(), "kind"),
                                        jscript::toV8String(context.isolate(), name))
                                .FromMaybe(false));
                return object;
            });
    }
    void TearDown() override {
        // The makers hold a pointer to this fixture, so they must be out of the registry before it
        // is destroyed.
        for (const char* name : kClasses) jscript::unregisterScriptClass(String(name));
        jscript::setAsyncScriptPauseHost({});
        jscript::takePendingScriptErrors();
    }

    static constexpr const char* kClasses[] = {"Window", "App", "Ecu", "EcuDefinition"};
    // One entry per object built, in building order. A class that serves two globals therefore
    // appears twice.
    std::vector<std::string> made;
    int page = 0, app = 0, ecu = 0, definition = 0;
};

TEST_F(PageScripts, ARunPostsTheScriptWithThePagesGlobalsInOrder) {
    PageScript script(&page);
    script.setSource(String(L"[window.kind, app.kind, ecu.kind, vyn.kind, def.kind].join()"));
    int code = -1;
    vorn::Variant result;
    script.completed.connect([&](const vorn::Variant& value, int finished) {
        result = value;
        code = finished;
    });
    // Drops whatever was built before the run, so that the list below holds the run's own globals
    // and nothing else.
    made.clear();
    script.run({{"window", ScriptGlobal::Page, &page},
                {"app", ScriptGlobal::App, &app},
                {"ecu", ScriptGlobal::Ecu, &ecu},
                {"vyn", ScriptGlobal::Definition, &definition},
                {"def", ScriptGlobal::Definition, &definition}});
    EXPECT_EQ(script.state(), 1);
    // The completion has not fired yet, because no event loop has turned since run(). State 1
    // covers this posted stage as well as the run itself.
    EXPECT_EQ(code, -1) << "posted, not run inside the caller";
    ASSERT_TRUE(runLoopUntil([&] { return code != -1; }));
    EXPECT_EQ(code, jscript::AsyncScript::Success);
    EXPECT_EQ(result.toString(), String(L"Window,App,Ecu,EcuDefinition,EcuDefinition"));
    // "vyn" and "def" name the same native and the same class, yet two objects are built: makers
    // are called per entry, not per distinct native.
    EXPECT_EQ(made, (std::vector<std::string>{"Window", "App", "Ecu", "EcuDefinition", "EcuDefinition"}));
    EXPECT_EQ(script.state(), 0);

    // A later run without a session makes no ecu: the globals are those of now.
    code = -1;
    // typeof yields "undefined" for a name that does not exist instead of throwing, so the run
    // still completes and also shows that the first run's ecu did not linger.
    script.setSource(String(L"typeof ecu"));
    script.run({{"window", ScriptGlobal::Page, &page}, {"app", ScriptGlobal::App, &app}});
    ASSERT_TRUE(runLoopUntil([&] { return code != -1; }));
    EXPECT_EQ(result.toString(), String(L"undefined"));
}

TEST_F(PageScripts, APageClosedWhileItsScriptSleepsGoesAfterTheRun) {
    auto script = std::make_unique<PageScript>(&page);
    script->setSource(String(L"sleep(300); 'woke'"));
    // Does not own the script. It turns null when the AsyncScript is destroyed, which is how the
    // test sees that end.
    vorn::GuardedPtr<jscript::AsyncScript> running(&script->script());
    int completions = 0;
    script->completed.connect([&](const vorn::Variant&, int) { ++completions; });
    bool aliveAtClose = false;
    // The page goes from an event handled during the script's sleep.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Ticks before the run has begun are skipped. The test of script comes first because
        // running may already be null on ticks after the reset, and must not be followed then.
        if (!script || !running->running()) return;
        script.reset();
        // Read straight after the PageScript is destroyed, while this handler is still nested
        // inside the script's sleep.
        aliveAtClose = bool(running);
    });
    closer.Start(20);
    script->run({{"window", ScriptGlobal::Page, &page}});
    EXPECT_TRUE(runLoopUntil([&] { return !running; }));
    closer.Stop();
    EXPECT_EQ(script, nullptr);
    EXPECT_TRUE(aliveAtClose) << "kept while its run was on the stack";
    EXPECT_EQ(completions, 0) << "the page that would hear it is gone";
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(PageScripts, APagesRefreshCallbackWhoseFunctionThrowsReportsEachTickAndIsCalledAgain) {
    vorn::testing_support::TestFrame frame("refresh");
    auto* page = new vorn::WorkPage(frame.frame);
    std::unique_ptr<jscript::Context> context = jscript::makeContext();
    {
        v8::HandleScope handles(context->isolate());
        jscript::ContextScope entered(*context);
        // The script's value is its last expression, the function. The counter is a global so that
        // it can be read from outside, and it rises before the throw: call 2 throws "tick 2".
        jscript::Script script(context.get(), String(L"var calls = 0; (function () { calls++; throw 'tick ' + calls; })"),
                               nullptr);
        v8::Local<v8::Value> function;
        ASSERT_TRUE(script.run(&function, nullptr));
        ASSERT_TRUE(function->IsFunction());
        // The local handle ends with this block, while the callback is called on later ticks.
        page->setRefreshCallback(jscript::JSFunctionToStdFunction(*context, function.As<v8::Function>()));
    }
    const auto calls = [&context] {
        int n = 0;
        context->getGlobalInt(String(L"calls"), n);
        return n;
    };
    std::vector<jscript::JSError> errors;
    const bool called = runLoopUntil([&] {
        for (jscript::JSError& error : jscript::takePendingScriptErrors()) errors.push_back(error);
        return calls() >= 3;
    }, std::chrono::seconds(10));
    // The callback goes before the last drain. Otherwise another tick could add a call whose error
    // is not yet collected, and the counts below would differ.
    page->setRefreshCallback({});
    for (jscript::JSError& error : jscript::takePendingScriptErrors()) errors.push_back(error);
    ASSERT_TRUE(called) << "a function that threw is called again on the next tick";
    ASSERT_EQ(int(errors.size()), calls()) << "one error a call";
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(errors[i].message.find(String::Format("tick %d", int(i) + 1)), wxString::npos)
            << errors[i].message;
    // Removed: no more calls.
    const int callsWhenRemoved = calls();
    // Three further ticks of the animation timer give a callback that was still attached the
    // chance to show itself in the count.
    int ticks = 0;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> timer = vorn::gui::wx::AnimTimer::instance();
    vorn::SignalConnection counting = timer->tick.connect([&ticks] { ++ticks; });
    ASSERT_TRUE(runLoopUntil([&] { return ticks >= 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(calls(), callsWhenRemoved);
}

}  // namespace
