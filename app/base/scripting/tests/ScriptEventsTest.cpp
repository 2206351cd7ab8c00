// Script listeners of views and of native signals on V8: what is called, in
// which order, during and after changes the listeners make themselves,
// what is refused, and what a listener of a gone context or view gets.
#include "app/base/scripting/ScriptEvents.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/Logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using jscript::Context;
using jscript::ScriptEventError;
using vorn::String;
using vorn::Variant;

// The smallest event source the tests need: its ID is the only thing it supplies, and all emitting
// and subscribing comes from the base class. An empty ID is allowed here because the refusal tests
// need a view without one.
class View : public jscript::ScriptEventSource {
public:
    explicit View(std::string id) : id(std::move(id)) {}
    std::string scriptEventId() override { return id; }
    std::string id;
};

// Each test gets a Context of its own on the shared isolate, entered for the whole test, so
// scripts and handles can be used in a test body without further setup. The script global `log` is
// the shared record: listeners push to it and calls() reads and empties it.
class ScriptEvents : public ::testing::Test {
public:
    void SetUp() override {
        // Several tests count the pending errors exactly, so one left over from an earlier test
        // would break them. TearDown takes them again for the same reason.
        jscript::takePendingScriptErrors();
        isolate = script_tests::mainIsolate()->isolate();
        context = std::make_unique<Context>(isolate);
        // An optional holds the scope in place, since V8 does not let a HandleScope be created
        // with new, and lets TearDown end it at a chosen moment. Local handles a test makes
        // directly stay valid until then.
        scope.emplace(isolate);
        context->enter();
        // logger(name) returns a new function on every call, which writes its name and arguments
        // as one entry: logger('a') called with 1 and 'x' logs "a(1,x)", and without arguments
        // "a()".
        run("var log = [];"
            "function logger(name) { return function() {"
            "  log.push(name + '(' + Array.prototype.slice.call(arguments).join(',') + ')'); }; }");
    }
    void TearDown() override {
        // The reverse of SetUp: the context is left first, then the local handles go, and only
        // then is the context destroyed, so no handle of the test is still in scope when its
        // context ends.
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // Runs the source in the fixture's context unless another is given, and returns its completion
    // value, so run("a") fetches the global function a itself. The result starts as undefined, so
    // the handle is not empty even if a run sets nothing.
    v8::Local<v8::Value> run(const char* source, Context* in = nullptr) {
        Context* target = in ? in : context.get();
        jscript::Script script(target, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(isolate);
        script.run(&result, nullptr);
        return result;
    }
    // The log of the calls so far, emptied.
    std::string calls() {
        // The text is taken before the log is replaced, so each call reports just what happened
        // since the previous one. Entries are joined by a space and an empty log gives "".
        std::string text = jscript::JSValueToStdString(context->localContext(), run("log.join(' ')"));
        run("log = [];");
        return text;
    }
    // Turns a refusal into its message so that failing and succeeding calls can be compared in one
    // table. Only ScriptEventError is caught; an exception of another type leaves this function
    // and fails the test.
    std::string failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const ScriptEventError& e) {
            return std::string(e.message().utf8_str());
        }
        return "no error";
    }
    // A new object on each call, so two calls never give the same target. Tests that later remove
    // by target must keep the handle.
    v8::Local<v8::Object> object() { return v8::Object::New(isolate); }

    v8::Isolate* isolate = nullptr;
    std::unique_ptr<Context> context;
    std::optional<v8::HandleScope> scope;
    // TearDown destroys the context before the fixture's members go, so this view outlives the
    // context that listened to it.
    View view{"view1"};
};

TEST_F(ScriptEvents, RefusesANullViewAViewWithoutIdAnEmptyEventAndAHandlerThatIsNoFunction) {
    View anonymous("");
    v8::Local<v8::Value> fn = run("logger('a')");
    v8::Local<v8::Value> notCallable = run("({})");
    // The calls are stored as functions so that each one runs inside failure(). The case with both
    // a null view and an empty event pins the order of the checks: the view is reported, not the
    // event.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"add, null", [&] { context->addEventListener(nullptr, object(), "change", fn); }, "View object is null"},
        {"add, no id", [&] { context->addEventListener(&anonymous, object(), "change", fn); },
         "Object has no script ID"},
        {"add, no event", [&] { context->addEventListener(&view, object(), "", fn); }, "Event name is empty"},
        {"add, null and no event", [&] { context->addEventListener(nullptr, object(), "", fn); },
         "View object is null"},
        {"add, an object as handler", [&] { context->addEventListener(&view, object(), "change", notCallable); },
         "Invalid argument"},
        {"add, a number as handler",
         [&] { context->addEventListener(&view, object(), "change", v8::Number::New(isolate, 3)); },
         "Invalid argument"},
        {"remove, no id", [&] { context->removeEventListener(&anonymous, "change", fn); }, "Object has no script ID"},
        {"remove, no event", [&] { context->removeEventListener(&view, "", fn); }, "Event name is empty"},
        {"remove all of event, null", [&] { context->removeEventListeners(nullptr, "change"); },
         "View object is null"},
        {"remove all of event, no event", [&] { context->removeEventListeners(&view, ""); },
         "Event name is empty"},
        {"remove all, no id", [&] { context->removeAllEventListeners(&anonymous); }, "Object has no script ID"},
        {"remove all, fine", [&] { context->removeAllEventListeners(&view); }, "no error"},
        {"emit, no id", [&] { context->emitEvent(&anonymous, "change", {}); }, "Object has no script ID"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.call), c.message) << c.what;
    EXPECT_FALSE(view.hasScriptSubscriber("change", context.get())) << "a refused handler subscribes nothing";
    EXPECT_EQ(context->eventListenerCount(&view, "change"), 0u);
}

TEST_F(ScriptEvents, AFunctionAddedTwiceIsCalledOncePerEmissionInTheOrderAddedWithAllItsArguments) {
    run("var a = logger('a'), b = logger('b');");
    context->addEventListener(&view, object(), "change", run("a"));
    context->addEventListener(&view, object(), "change", run("b"));
    // run("a") gives the same function object as before, so this is a duplicate: the count stays 2
    // and a keeps its first place. Had the second add moved it to the end, the log would read b
    // before a.
    context->addEventListener(&view, object(), "change", run("a"));
    EXPECT_EQ(context->eventListenerCount(&view, "change"), 2u);
    view.emitScriptEvent("change", {Variant(1), Variant(String(L"x"))});
    // Nobody listens to "other", so its argument 2 must not appear in the log.
    view.emitScriptEvent("other", {Variant(2)});
    EXPECT_EQ(calls(), "a(1,x) b(1,x)");

    // More arguments than a fixed table would hold all arrive.
    std::vector<Variant> many;
    std::string expected = "a(";
    for (int i = 0; i < 40; ++i) {
        many.emplace_back(i);
        expected += (i ? "," : "") + std::to_string(i);
    }
    view.emitScriptEvent("change", many);
    // expected holds "a(0,1,...,39" without the closing bracket; substr(1) drops the a, so the
    // same argument list is checked for b.
    EXPECT_EQ(calls(), expected + ") b" + expected.substr(1) + ")");
}

TEST_F(ScriptEvents, ListenersChangingTheListDuringAnEmissionTakeEffectFromTheNextOne) {
    // a removes itself and adds late: b and a itself still run this time.
    run("var b = logger('b'), late = logger('late');"
        "function a() { log.push('a'); removeSelf(); }");
    v8::Local<v8::Value> a = run("a");
    v8::Local<v8::Object> global = context->localContext()->Global();
    // V8 takes a plain function pointer, so the lambda can capture nothing; the fixture reaches it
    // as the External given when the function is made.
    auto removeSelf = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        auto* self = static_cast<ScriptEvents*>(info.Data().As<v8::External>()->Value());
        // Fetching a by name gives the very function that is running, which is what the removal
        // compares. The target object of the added listener is a fresh one and plays no part in
        // the result.
        self->context->removeEventListener(&self->view, "change", self->run("a"));
        self->context->addEventListener(&self->view, self->object(), "change", self->run("late"));
    };
    // The script function a was compiled before removeSelf existed. That works because a global
    // name is looked up when the call runs, so it only has to be set before the first emission.
    ASSERT_TRUE(global
                    ->Set(context->localContext(), jscript::toV8String(isolate, "removeSelf"),
                          v8::Function::New(context->localContext(), removeSelf, v8::External::New(isolate, this))
                              .ToLocalChecked())
                    .FromMaybe(false));
    context->addEventListener(&view, object(), "change", a);
    context->addEventListener(&view, object(), "change", run("b"));
    view.emitScriptEvent("change", {Variant(1)});
    // a logs its bare name, so the entry has no brackets. late is missing although it was added
    // before b ran: the first emission keeps to the listeners it started with.
    EXPECT_EQ(calls(), "a b(1)");
    view.emitScriptEvent("change", {Variant(2)});
    // a is gone and late comes after b, because it was added at the end of the list.
    EXPECT_EQ(calls(), "b(2) late(2)");
}

TEST_F(ScriptEvents, RemovingTheLastListenerStopsTheViewTellingTheContext) {
    run("var a = logger('a'), b = logger('b');");
    context->addEventListener(&view, object(), "change", run("a"));
    context->addEventListener(&view, object(), "click", run("b"));
    EXPECT_TRUE(view.hasScriptSubscriber("change", context.get()));
    EXPECT_TRUE(view.hasScriptSubscriber("click", context.get()));
    view.emitScriptEvent("click", {});
    EXPECT_EQ(calls(), "b()");

    // This logger call makes a function that was never registered, so it matches no listener,
    // whatever its name or body.
    context->removeEventListener(&view, "change", run("logger('unknown')"));
    EXPECT_TRUE(view.hasScriptSubscriber("change", context.get())) << "a function never added removes nothing";
    context->removeEventListener(&view, "change", run("a"));
    EXPECT_FALSE(view.hasScriptSubscriber("change", context.get()));
    EXPECT_TRUE(view.hasScriptSubscriber("click", context.get())) << "an event with listeners left keeps them";

    // The function was removed just above, so this subscribes the view anew and gives the removal
    // by event name alone something to remove.
    context->addEventListener(&view, object(), "change", run("a"));
    context->removeEventListeners(&view, "change");
    EXPECT_FALSE(view.hasScriptSubscriber("change", context.get()));
    EXPECT_EQ(context->eventListenerCount(&view, "change"), 0u);

    // click still has b from the start of the test, so the removal of everything has two events to
    // clear.
    context->addEventListener(&view, object(), "change", run("a"));
    context->removeAllEventListeners(&view);
    EXPECT_FALSE(view.hasScriptSubscriber("change", context.get()));
    EXPECT_FALSE(view.hasScriptSubscriber("click", context.get()));
    view.emitScriptEvent("change", {});
    view.emitScriptEvent("click", {});
    EXPECT_EQ(calls(), "");
}

TEST_F(ScriptEvents, AThrowingListenerIsReportedOncePerEmissionAndTheOthersStillRun) {
    run("var after = logger('after'); function thrower() { log.push('thrower'); throw new Error('bad listener'); }");
    context->addEventListener(&view, object(), "change", run("thrower"));
    context->addEventListener(&view, object(), "change", run("after"));
    // The second round shows that a listener that threw stays registered and that its error is
    // reported again. Taking the errors empties the list, so each round must find exactly one.
    for (int emission = 0; emission < 2; ++emission) {
        SCOPED_TRACE(emission);
        view.emitScriptEvent("change", {});
        EXPECT_EQ(calls(), "thrower after()");
        const std::vector<jscript::JSError> errors = jscript::takePendingScriptErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::string(errors[0].message.utf8_str()).find("bad listener"), std::string::npos);
        EXPECT_EQ(errors[0].owner, nullptr);
    }
}

TEST_F(ScriptEvents, ListenersOfAGoneContextAndRecordsOfAGoneViewAreSkipped) {
    // A second context listening too: once it is gone the view drops it and
    // calls only the live one.
    auto second = std::make_unique<Context>(isolate);
    // Globals belong to one context, so the second needs a log and a function of its own.
    run("var log = []; var s = function() { log.push('s'); };", second.get());
    second->addEventListener(&view, object(), "change", run("s", second.get()));
    context->addEventListener(&view, object(), "change", run("logger('a')"));
    // The context goes without removing its listener first, so the view still has it as a
    // subscriber when the next emission starts.
    second.reset();
    view.emitScriptEvent("change", {});
    EXPECT_EQ(calls(), "a()");
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 0u);

    // A function made in a third context, registered here: skipped once its
    // context is gone.
    auto third = std::make_unique<Context>(isolate);
    // The record belongs to the live context while the function comes from the third, so a check
    // of the registering context alone would not skip it. If it ran, its throw would leave a
    // pending error, which the count below would show.
    context->addEventListener(&view, object(), "click", run("(function() { throw 'never called'; })", third.get()));
    context->addEventListener(&view, object(), "click", run("logger('kept')"));
    third.reset();
    view.emitScriptEvent("click", {});
    EXPECT_EQ(calls(), "kept()");
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 0u);

    // A view that is gone: a new one with its ID starts without listeners.
    {
        View gone("view2");
        // The listener is not removed before the view goes out of scope, so its record is left
        // behind under "view2", the ID the next view takes.
        context->addEventListener(&gone, object(), "change", run("logger('old')"));
    }
    View successor("view2");
    // Emitted through the context because the successor has no subscriber yet; this asks directly
    // whether the old record is found under the same ID.
    context->emitEvent(&successor, "change", {});
    EXPECT_EQ(calls(), "");
    context->addEventListener(&successor, object(), "change", run("logger('new')"));
    successor.emitScriptEvent("change", {});
    EXPECT_EQ(calls(), "new()");
}

TEST_F(ScriptEvents, AListenerThatDestroysTheViewEndsTheEmission) {
    auto doomed = std::make_unique<View>("doomed");
    run("function killer() { log.push('killer'); destroyView(); } var after = logger('after');");
    // The External holds the address of the unique_ptr, not of the view, so reset() both destroys
    // the view and leaves the pointer null for the check below.
    auto destroyView = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        static_cast<std::unique_ptr<View>*>(info.Data().As<v8::External>()->Value())->reset();
    };
    ASSERT_TRUE(context->localContext()
                    ->Global()
                    ->Set(context->localContext(), jscript::toV8String(isolate, "destroyView"),
                          v8::Function::New(context->localContext(), destroyView, v8::External::New(isolate, &doomed))
                              .ToLocalChecked())
                    .FromMaybe(false));
    context->addEventListener(doomed.get(), object(), "click", run("killer"));
    context->addEventListener(doomed.get(), object(), "click", run("after"));
    // The view is destroyed while its own emitScriptEvent is still running, so neither the view
    // nor the rest of the list may be used once killer returns; after is therefore not called.
    doomed->emitScriptEvent("click", {});
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(calls(), "killer");
}

// ---- native signals ----

TEST_F(ScriptEvents, SignalConnectionsAreRemovedByTargetEventAndFunctionAndEndWithTheirRecord) {
    vorn::Signal<> reset;
    vorn::Signal<int> rpm;
    vorn::Signal<std::string> step;
    run("var a = logger('a'), b = logger('b'), c = logger('c'), d = logger('d');");
    v8::Local<v8::Object> ecu = object();
    v8::Local<v8::Object> gauge = object();
    jscript::connectSignalToJsEvent1(*context, ecu, "rpm", rpm, run("a"));
    jscript::connectSignalToJsEvent1(*context, ecu, "rpm", rpm, run("b"));
    // Connected twice on purpose: unlike addEventListener, which ignores a duplicate, each
    // connection gets a record of its own.
    jscript::connectSignalToJsEvent(*context, ecu, "calReset", reset, run("c"));
    jscript::connectSignalToJsEvent(*context, ecu, "calReset", reset, run("c"));
    jscript::connectSignalToJsEvent1(*context, gauge, "step", step, run("d"));
    EXPECT_EQ(failure([&] { jscript::connectSignalToJsEvent(*context, ecu, "calReset", reset, run("5")); }),
              "Invalid argument");
    // a, b, c twice and d make five; the refused handler 5 added no record.
    EXPECT_EQ(context->eventConnectionCount(), 5u);
    rpm(1);
    reset();
    step("two");
    EXPECT_EQ(calls(), "a(1) b(1) c() c() d(two)") << "the same function connected twice runs twice";

    // One removal with the function ends both of its connections.
    context->removeEventConnections(ecu, "calReset", run("c"));
    context->removeEventConnections(ecu, "rpm", run("b"));
    // An undefined function matches no connection and does not stand for all of them, so a stays
    // connected.
    context->removeEventConnections(ecu, "rpm", v8::Undefined(isolate));
    // Five less both of c and one of b leaves a on rpm and d on step.
    EXPECT_EQ(context->eventConnectionCount(), 2u);
    rpm(3);
    reset();
    step("four");
    EXPECT_EQ(calls(), "a(3) d(four)");
    context->removeEventConnections(ecu, "step");  // another target's event
    // Without an event name, everything connected for that target is removed: d here, a in the
    // next call.
    context->removeEventConnections(gauge);
    context->removeEventConnections(ecu);
    EXPECT_EQ(context->eventConnectionCount(), 0u);
    rpm(5);
    step("six");
    EXPECT_EQ(calls(), "");
}

TEST_F(ScriptEvents, ASignalOutlivingItsContextOrTargetCallsNothingAndDeadRecordsAreSwept) {
    vorn::Signal<int> rpm;
    {
        // Declared after the signal and in an inner block, so the context ends first while rpm can
        // still be emitted.
        Context other(isolate);
        v8::Local<v8::Value> fn = run("(function() { throw 'never called'; })", &other);
        jscript::connectSignalToJsEvent1(other, object(), "rpm", rpm, fn);
    }
    rpm(1);
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 0u);

    // A signal destroyed first leaves a dead record, swept by the next removal.
    auto gone = std::make_unique<vorn::Signal<>>();
    jscript::connectSignalToJsEvent(*context, object(), "calReset", *gone, run("logger('x')"));
    gone.reset();
    // The record still counts although its signal is gone; destroying the signal alone does not
    // remove it.
    EXPECT_EQ(context->eventConnectionCount(), 1u);
    // The fresh object matches no record, so only the sweep can bring the count to zero.
    context->removeEventConnections(object());
    EXPECT_EQ(context->eventConnectionCount(), 0u);
}

TEST_F(ScriptEvents, TheChangeSignalsPassTheirRecordsAsArraysOrNothing) {
    jscript::ChangeSignal changed;
    // onChange adds its argument count plus one, so two calls without arguments give 2. A passed
    // argument would raise the sum and a missed call would lower it.
    run("var details = []; var plain = 0;"
        "function onDetails(list) { details.push(JSON.stringify(list)); }"
        "function onChange() { plain += arguments.length + 1; }");
    jscript::connectCalChangeDetailsSignalToJsEvent(*context, object(), "changed_details", changed, run("onDetails"));
    jscript::connectCalChangeSignalToJsEvent(*context, object(), "change", changed, run("onChange"));
    changed({vorncom::ChangeDetail(0x1000, 4, 0)});
    // Each record arrives with its second value first, then the first one read as unsigned:
    // int32_t(0xFFFFFFF0) is -16 but must reach the script as 4294967280. A third value of 0 is
    // left out, while 3 is appended.
    changed({vorncom::ChangeDetail(0x1000, 4, 3), vorncom::ChangeDetail(int32_t(0xFFFFFFF0), 2, 0)});
    EXPECT_EQ(jscript::JSValueToStdString(context->localContext(), run("details.join(' ')")),
              "[[4,4096]] [[4,4096,3],[2,4294967280]]");
    EXPECT_EQ(jscript::JSValueToStdString(context->localContext(), run("plain")), "2") << "no arguments, twice";
}

TEST_F(ScriptEvents, TheCommsStatusWordGivesItsSixFlags) {
    struct Case {
        uint32_t word;
        const char* flags;  // active connecting identified secured errors offline
    };
    // Traced through the table: 0x01 alone gives active and connecting, and adding 0x02 turns
    // connecting into identified. 0x07 adds secured, 0x09 is 0x01 with errors, and 0x13 is 0x03
    // with offline.
    const Case cases[] = {
        {0x00, "000000"}, {0x01, "110000"}, {0x03, "101000"}, {0x07, "101100"}, {0x09, "110010"}, {0x13, "101001"},
    };
    // Writes 1 or 0 only for a real boolean and '?' for anything else, so a flag that is missing
    // or given as a number fails the comparison.
    v8::Local<v8::Function> format = run(
                                         "(function(s) { return ['active','connecting','identified','secured',"
                                         "'errors','offline'].map(function(k) { return s[k] === true ? 1 : "
                                         "(s[k] === false ? 0 : '?'); }).join(''); })")
                                         .As<v8::Function>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        v8::Local<v8::Value> status = jscript::commsStatusToScript(isolate, c.word);
        v8::Local<v8::Value> text;
        ASSERT_TRUE(format->Call(context->localContext(), v8::Null(isolate), 1, &status).ToLocal(&text));
        EXPECT_EQ(jscript::JSValueToStdString(context->localContext(), text), c.flags);
    }
}

TEST(EcuScriptEvents, NamesAreExactAndAnUnknownOneIsOneWarningEndingInTheName) {
    // Collects the log in memory instead of writing it out, so the test can read exactly what was
    // logged.
    struct Lines : vorn::logging::LoggerPolicy {
        void write(const std::string& line) override { text += line; }
        void flush() override {}
        std::string text;
    };
    auto policy = std::make_unique<Lines>();
    // The logger takes ownership of the policy, so this plain pointer is good only while that
    // logger stays installed.
    Lines* lines = policy.get();
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::move(policy)));
    EXPECT_EQ(jscript::ecuScriptEvent("changed_details"), jscript::EcuScriptEvent::ChangedDetails);
    EXPECT_EQ(jscript::ecuScriptEvent("calReset"), jscript::EcuScriptEvent::CalReset);
    EXPECT_EQ(jscript::ecuScriptEvent("changed_logmap"), jscript::EcuScriptEvent::ChangedLogMap);
    // Flushed before the text is read, so that a line still held by the logger would not be
    // missed.
    vorn::logging::flush();
    EXPECT_EQ(lines->text, "") << "known names write nothing";
    EXPECT_EQ(jscript::ecuScriptEvent("Change"), jscript::EcuScriptEvent::Invalid);
    vorn::logging::flush();
    // Copied while the logger that owns the policy is still installed; after install(nullptr) the
    // test uses only the copy.
    const std::string text = lines->text;
    vorn::logging::Logger::install(nullptr);
    EXPECT_NE(text.find("Scripting: Ecu::addListener: Invalid event nameChange"), std::string::npos) << text;
    EXPECT_NE(text.find("Warning"), std::string::npos) << text;
    // The second search starts one character past the first match, so finding nothing means the
    // prefix occurs once.
    EXPECT_EQ(text.find("Scripting", text.find("Scripting") + 1), std::string::npos) << "one line";
}

}  // namespace
