// The script engine on V8 itself: the platform's start and stop, the main
// and a worker's isolate, compiling and running scripts, calling functions,
// the errors they post, and the value face that function and value scripts
// use.
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using jscript::Context;
using jscript::JSError;
using jscript::ScriptValue;
using vorn::String;

// After this call the script platform is running. The second-start test and the worker test rely
// on that and call it first, even where the returned isolate is not used.
v8::Isolate* mainIsolate() { return script_tests::mainIsolate()->isolate(); }

// The bytes are copied before the temporary from utf8_str() dies at the end of the statement.
// Reading from a plain pointer, the copy ends at the first zero character.
std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

// One context on the main isolate, entered for the test's length.
class OnV8 : public ::testing::Test {
protected:
    // The queue of pending errors outlives a single test, so it is emptied first and later counts
    // cover this test alone. The handle scope has to be open before the context is entered, since
    // work in the context creates local handles.
    void SetUp() override {
        isolate = mainIsolate();
        jscript::takePendingScriptErrors();
        context = std::make_unique<Context>(isolate);
        scope.emplace(isolate);
        context->enter();
    }
    // Undoes SetUp in reverse: the context is left while it still exists, the local handles go
    // next, and the Context is destroyed after them. The last drain keeps this test's errors from
    // the next one.
    void TearDown() override {
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    // The completion value's text, or "<failed>".
    std::string run(const char* source, const void* owner = nullptr) {
        // The owner goes in twice because errors can arise in both steps, in compiling here and in
        // running below. A source that does not compile posts its error here, and run() then fails
        // without posting another, so a syntax error still counts once.
        jscript::Script script(context.get(), String::FromUTF8(source), owner);
        v8::Local<v8::Value> result;
        if (!script.run(&result, owner)) return "<failed>";
        return jscript::JSValueToStdString(context->localContext(), result);
    }

    // Set by SetUp before anything else, as the context and the handle scope are both built on it.
    v8::Isolate* isolate = nullptr;
    std::unique_ptr<Context> context;
    // Optional, so that the scope can open in SetUp and close in TearDown instead of following one
    // block. V8 wants handle scopes closed in the reverse order of opening, so a test body may
    // nest its own but not outlast this one.
    std::optional<v8::HandleScope> scope;
};

TEST(ScriptPlatform, ASecondStartIsRefusedAndTheFirstKeepsRunning) {
    v8::Isolate* isolate = mainIsolate();
    try {
        jscript::initScriptPlatform();
        // FAIL() also returns from the test, so the checks below run after a refusal and not after
        // an accepted second start.
        FAIL() << "a second start was accepted";
    } catch (const vorn::InternalException& e) {
        EXPECT_EQ(e.message(), String(L"V8 Platform already initialized"));
    }
    // The refused start must not have replaced the main isolate. The script below then shows that
    // the isolate still compiles and runs code.
    EXPECT_EQ(jscript::JSMainThreadIsolate::get()->isolate(), isolate);
    v8::HandleScope scope(isolate);
    Context context(isolate);
    jscript::ContextScope entered(context);
    jscript::Script script(&context, String(L"'still ' + 'running'"), nullptr);
    v8::Local<v8::Value> result;
    ASSERT_TRUE(script.run(&result, nullptr));
    EXPECT_EQ(jscript::JSValueToStdString(context.localContext(), result), "still running");
}

// In a process of its own: before the start and after the stop the calls do
// nothing, and V8 is not started a second time.
TEST(ScriptPlatform, BeforeTheStartAndAfterTheStopTheCallsDoNothing) {
    // In this style the child runs the test program afresh up to this statement instead of
    // continuing a fork of the parent, so a platform started by earlier tests is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code is the number of steps that went wrong, so 0 means every one held. 90
    // is kept apart for a child that found the platform already running, where the count would
    // mean nothing.
    EXPECT_EXIT(
        {
            int faults = 0;
            if (jscript::scriptPlatformRunning()) _exit(90);  // the child must start clean
            faults += jscript::pumpScriptPlatform() ? 1 : 0;
            jscript::shutdownScriptPlatform();
            try {
                // Making an isolate needs the running platform and must throw here. The increment
                // after it is reached when the constructor wrongly succeeds.
                jscript::JSIsolate refused;
                ++faults;
            } catch (const vorn::InternalException&) {
            }
            jscript::initScriptPlatform();
            faults += jscript::scriptPlatformRunning() ? 0 : 1;
            faults += jscript::pumpScriptPlatform() ? 1 : 0;  // nothing queued
            jscript::shutdownScriptPlatform();
            faults += jscript::pumpScriptPlatform() ? 1 : 0;
            try {
                // After a stop the start is refused for good, because V8 cannot be initialized
                // again in a process that has disposed of it.
                jscript::initScriptPlatform();
                ++faults;
            } catch (const vorn::InternalException&) {
            }
            _exit(faults);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScriptPlatform, AWorkerCannotTakeTheMainIsolateButRunsScriptsInItsOwn) {
    // Called for its effect: without a running platform the worker's JSIsolate below would throw,
    // and an exception leaving a thread's function ends the process.
    mainIsolate();
    std::string refusal;
    std::string workerResult;
    std::thread worker([&] {
        try {
            jscript::JSMainThreadIsolate::get();
        } catch (const std::runtime_error& e) {
            refusal = e.what();
        }
        // Declared before the scopes, the context and the script, so it is destroyed after all of
        // them. An isolate must not be disposed of while it is entered or while handles into it
        // remain.
        jscript::JSIsolate own;
        v8::Isolate::Scope isolateScope(own.isolate());
        v8::HandleScope scope(own.isolate());
        Context context(own.isolate());
        jscript::ContextScope entered(context);
        jscript::Script script(&context, String(L"[1, 2, 3].map(x => x * 2).join()"), nullptr);
        v8::Local<v8::Value> result;
        // The result is turned into a std::string while the isolate lives, since the local handle
        // means nothing outside it. The main thread reads the string after join(), so it needs no
        // lock.
        if (script.run(&result, nullptr)) workerResult = jscript::JSValueToStdString(context.localContext(), result);
    });
    worker.join();
    EXPECT_EQ(refusal, "Can only get JSMainThreadIsolate from the main thread");
    EXPECT_EQ(workerResult, "2,4,6");
}

TEST(ScriptPlatform, KeptKeysReadTheirTextsAndEachIsolateKeepsItsOwn) {
    // The keys' texts on one isolate, twice over (the second time from what
    // it kept), with a private set through one key and read through another.
    auto keyTexts = [](v8::Isolate* isolate) {
        v8::HandleScope scope(isolate);
        // Each call makes a new plain context, so a key kept by an earlier call on the same
        // isolate must also work in a context that did not exist when it was made.
        v8::Local<v8::Context> local = v8::Context::New(isolate);
        v8::Context::Scope entered(local);
        std::vector<std::string> texts;
        for (int round = 0; round < 2; ++round) {
            // 12 is asked for first, so the lower indexes follow a higher one, and -1 could not be
            // a position in an array yet must still give "_object_-1".
            for (int index : {12, 0, 3, -1}) {
                v8::Local<v8::String> key = jscript::isolateIndexedString(isolate, "_object_", index);
                texts.push_back(jscript::JSValueToStdString(local, key));
            }
            texts.push_back(jscript::JSValueToStdString(local, jscript::isolateString(isolate, "maps")));
        }
        v8::Local<v8::Object> object = v8::Object::New(isolate);
        v8::Local<v8::Private> key = jscript::isolatePrivate(isolate, "test.kept");
        const bool set = object->SetPrivate(local, key, v8::Integer::New(isolate, 7)).FromMaybe(false);
        v8::Local<v8::Value> read;
        texts.push_back(set && object->GetPrivate(local, jscript::isolatePrivate(isolate, "test.kept")).ToLocal(&read)
                            ? jscript::JSValueToStdString(local, read)
                            : "<none>");
        return texts;
    };
    // Two rounds of five texts, four indexed and "maps", followed by the private's value: eleven
    // entries, with the second round equal to the first.
    const std::vector<std::string> expected{"_object_12", "_object_0", "_object_3", "_object_-1", "maps",
                                            "_object_12", "_object_0", "_object_3", "_object_-1", "maps", "7"};
    EXPECT_EQ(keyTexts(mainIsolate()), expected);
    std::vector<std::string> onWorker;
    std::thread worker([&] {
        jscript::JSIsolate own;
        // The worker enters its isolate before any V8 call. The handle scope is opened inside
        // keyTexts, so its handles are gone before the isolate is.
        v8::Isolate::Scope isolateScope(own.isolate());
        onWorker = keyTexts(own.isolate());
    });
    worker.join();
    EXPECT_EQ(onWorker, expected);
    EXPECT_EQ(keyTexts(mainIsolate()), expected) << "the main isolate's keys outlast the worker's isolate";
}

TEST(ScriptPlatform, ArrayBuffersComeZeroFilledFromTheCHeap) {
    jscript::JSIsolateArrayBufferAllocator allocator;
    // A script can read a new ArrayBuffer before writing to it, so V8 requires zeroed memory from
    // Allocate. All 64 bytes are counted below, and Free gets the same length back.
    unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
    allocator.Free(block, 64);
}

struct RunCase {
    const char* source;
    const char* completion;  // "<failed>" when the run fails
    // With 0 here the line, column and message of the row are not looked at, because the loop
    // moves on once the queue proves empty.
    int errors;
    int line;
    int column;
    // Compared as a whole, including the two line breaks that end each reported message.
    const char* message;
};

TEST_F(OnV8, ScriptsCompileRunAndReportEachFailureOnceWithItsOwnerAndPlace) {
    // The third row writes its zero as a script escape, so the C string is not cut short and the
    // script itself sees three characters.
    const RunCase cases[] = {
        {"", "undefined", 0, 0, 0, ""},
        {"6 * 7", "42", 0, 0, 0, ""},
        {"var s = 'a\\u0000b'; s.length", "3", 0, 0, 0, ""},
        {"var x = ;", "<failed>", 1, 1, 8, "SyntaxError: Unexpected token ';'\n\n"},
        {"1;\n\n  throw 'boom'", "<failed>", 1, 3, 2, "boom\n\n"},
        {"var o = {};\no.a.b", "<failed>", 1, 2, 4, "TypeError: Cannot read properties of undefined (reading 'b')\n\n"},
    };
    // Its address alone matters: it is a tag that each posted error must carry back, and its value
    // is never read.
    int owner = 0;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(run(c.source, &owner), c.completion);
        const std::vector<JSError> errors = jscript::takePendingScriptErrors();
        ASSERT_EQ(int(errors.size()), c.errors);
        if (errors.empty()) continue;
        EXPECT_EQ(errors[0].owner, &owner);
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_EQ(errors[0].column, c.column);
        EXPECT_EQ(utf8(errors[0].message), c.message);
    }
}

TEST_F(OnV8, AScriptThatAlwaysThrowsFailsEveryRunAndLeavesTheResultAlone) {
    jscript::Script script(context.get(), String(L"throw new Error('again')"), this);
    ASSERT_TRUE(script.compiled());
    // A known value put in beforehand. Three failed runs must neither clear nor replace it, which
    // the check for 7 proves.
    v8::Local<v8::Value> result = v8::Number::New(isolate, 7);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(script.run(&result, this));
    EXPECT_EQ(jscript::takePendingScriptErrors().size(), 3u);
    EXPECT_EQ(result.As<v8::Number>()->Value(), 7);
    // An uncompiled script fails silently.
    jscript::Script broken(context.get(), String(L"}"), this);
    // Drops the syntax error that compiling "}" posted, so the last check sees whatever run()
    // adds, which must be nothing.
    jscript::takePendingScriptErrors();
    EXPECT_FALSE(broken.compiled());
    EXPECT_FALSE(broken.run(&result, this));
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
}

TEST_F(OnV8, FunctionsAreCalledUnderACatchAndGlobalsLookedUpByName) {
    run("function twice(x) { return 2 * x; } function fails() { throw 'no'; }");
    v8::Global<v8::Value> handler;
    context->lookupGlobal(handler, "twice");
    ASSERT_FALSE(handler.IsEmpty());
    v8::Local<v8::Value> argument = v8::Number::New(isolate, 21);
    v8::Local<v8::Value> result;
    // The call multiplies 21 by 2. The function is held in a v8::Global and turned into a local
    // handle just for the call.
    context->callFunction(&result, context->localContext()->Global(), handler.Get(isolate).As<v8::Function>(), 1,
                          &argument, this);
    ASSERT_FALSE(result.IsEmpty());
    EXPECT_EQ(result.As<v8::Number>()->Value(), 42);

    v8::Global<v8::Value> failing;
    context->lookupGlobal(failing, "fails");
    // The result still holds 42 from the call before. Unlike Script::run, which leaves the result
    // alone on failure, this call must empty it, so a caller can tell a throw by IsEmpty().
    context->callFunction(&result, v8::Undefined(isolate), failing.Get(isolate).As<v8::Function>(), 0, nullptr, this);
    EXPECT_TRUE(result.IsEmpty());
    std::vector<JSError> errors = jscript::takePendingScriptErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].owner, this);

    // An empty function calls nothing and reports nothing.
    result = v8::Number::New(isolate, 1);
    // The result was just set to 1, so finding it empty shows that it was cleared even though no
    // function ran.
    context->callFunction(&result, v8::Undefined(isolate), v8::Local<v8::Function>(), 0, nullptr, this);
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());

    // A name the global object lacks clears a handle that held a function.
    context->lookupGlobal(handler, "onFrequencyChanged");
    // The handle still held "twice" from the first lookup. Were it left in place, a missing
    // handler would end up calling the function found earlier.
    EXPECT_TRUE(handler.IsEmpty());
}

TEST_F(OnV8, NativeCallbacksFindTheirOwnContextAndTheCancellationMarkerIsNeverShown) {
    // Static because V8 takes a plain function as callback, so the lambda cannot capture. It is
    // also reset by hand, since a static keeps its value when the test is repeated in one process.
    static Context* seen;
    seen = nullptr;
    context->setGlobalFunction("whoAmI", [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        seen = Context::current(info.GetIsolate());
    });
    context->setGlobalFunction("cancel", [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        // A thrown External holding null is the cancellation marker. It stops the script, so the
        // run fails, but no error is posted for it.
        info.GetIsolate()->ThrowException(v8::External::New(info.GetIsolate(), nullptr));
    });
    EXPECT_EQ(run("whoAmI(); 'called'"), "called");
    EXPECT_EQ(seen, context.get());
    EXPECT_EQ(run("cancel()"), "<failed>");
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty());
    // A context of another kind is no jscript::Context.
    v8::Local<v8::Context> plain = v8::Context::New(isolate);
    // The plain context is entered on top of the fixture's, so current() must examine the
    // innermost one and answer null instead of returning the outer Context.
    v8::Context::Scope inPlain(plain);
    EXPECT_EQ(Context::current(isolate), nullptr);
}

TEST(ScriptErrors, PostsFromFourThreadsArriveEachOnceAndDeliveryIsAskedForEach) {
    jscript::takePendingScriptErrors();
    static std::atomic<int> deliveries;
    deliveries = 0;
    // The hook can be called from four threads at once, hence the atomic counter.
    jscript::setScriptErrorDelivery([] { ++deliveries; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                JSError error;
                // Line and column serve as labels here, the posting thread and its running number,
                // so that each error can be traced to its post.
                error.line = t;
                error.column = i;
                jscript::postScriptError(error);
            }
        });
    for (std::thread& thread : threads) thread.join();
    // Cleared after the joins, when no thread can still be posting, so errors from later tests do
    // not reach this counter.
    jscript::setScriptErrorDelivery(nullptr);
    const std::vector<JSError> errors = jscript::takePendingScriptErrors();
    EXPECT_EQ(deliveries.load(), 100);
    ASSERT_EQ(errors.size(), 100u);
    // Each thread's posts keep their order, and none is lost or doubled.
    std::vector<int> next(4, 0);
    for (const JSError& error : errors) {
        // Threads may interleave freely, but within one thread the numbers must run on without
        // gaps. If thread 2 has delivered 0 to 3, its next error must have column 4: a 5 means one
        // was lost, a 3 that one came twice.
        ASSERT_EQ(error.column, next[error.line]);
        ++next[error.line];
    }
    EXPECT_EQ(next, (std::vector<int>{25, 25, 25, 25}));
}

// The value face, as function and value scripts use it.
class RecordingSink : public jscript::ErrorSink {
public:
    // Keeps the text alone, in order of arrival, so a test can compare it after the failing call
    // has returned.
    void scriptError(const jscript::JSError& error) override { messages.push_back(utf8(error.message)); }
    std::vector<std::string> messages;
};

class Counter : public jscript::NativeObject {
public:
    String scriptClassName() const override { return String(L"Counter"); }
    // Has three ways out: true with a result, false for a name it does not know, which the script
    // sees as a thrown "No method ...", or a ScriptException, whose text the script can catch.
    bool callMethod(const String& method, const std::vector<ScriptValue>& arguments, ScriptValue& result) override {
        if (method == String(L"add")) {
            for (const ScriptValue& a : arguments) total += a.toNumber();
            // Gives back the running total, not the sum of this call's arguments: add(2, 3) yields
            // 5 and a following add(4) yields 9.
            result = ScriptValue::of(total);
            return true;
        }
        if (method == String(L"fail")) throw jscript::ScriptException(String(L"counter broke"));
        return false;
    }
    double total = 0;
};

TEST_F(OnV8, ATextBecomesTheNumberTheEngineMakesOfIt) {
    // Texts with something after a number, the forms only the definition's
    // value texts know, and every literal form the engine itself reads.
    const wchar_t* const texts[] = {
        L"12abc", L"1,5",     L"10h",       L"@4u:7",    L"$1F",       L"b101",      L"1Fh",      L"12 3",
        L"12",    L" 12\t\n", L"\u00a012\u2028", L"-1.5e3",    L"+.5",      L"5.",
        L".",     L"1e",      L"1e+",       L"e5",       L"0x1F",      L"0X1f",      L"0x",       L"-0x10",
        L"0o17",  L"0b101",   L"0b102",     L"0o8",      L"Infinity",  L"-Infinity", L"infinity", L"+Infinity",
        L"-0",    L"1e309",   L"-1e309",    L"1e-400",   L"4.9e-324",  L"0.1",       L"007",      L"1_000",
        L"0x1fffffffffffff",  L"123456789012345678901234567890",    L"0.000001e-320",          L"NaN",
        L"1.7976931348623157e308",          L"00.5e1",   L"--1",       L"1e5.5",
    };
    // The engine is the judge, so the table holds no expected numbers. By its rules "0x1F" is 31,
    // "007" is 7 and "1e309" is Infinity, while "1,5", "-0x10" and "1_000" are NaN.
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(utf8(String(text)));
        context->setGlobal(String(L"t"), ScriptValue::of(String(text)));
        context->setGlobal(String(L"n"), ScriptValue::of(ScriptValue::of(String(text)).toNumber()));
        // Object.is, because === would call two NaNs different and would take -0 for 0. On a
        // mismatch the completion text names both numbers.
        EXPECT_EQ(run("Object.is(Number(t), n) ? 'same' : String(Number(t)) + ' against ' + String(n)"), "same");
    }
    // Number() makes 0 of blanks; as a value given to the program that
    // would be a zero nobody gave.
    for (const wchar_t* blank : {L"", L"   ", L"\t\n"})
        EXPECT_TRUE(std::isnan(ScriptValue::of(String(blank)).toNumber())) << utf8(String(blank));
}

TEST_F(OnV8, AResultIsReadOnlyWhenTheScriptGaveOneThatIsNotNull) {
    // The flags are separate because a result can be present without being defined: null counts as
    // absent, while undefined counts as present but carries no value. The value is compared when
    // both flags are true.
    struct Case {
        const wchar_t* script;
        bool present;
        bool defined;
        double value;
    };
    const Case cases[] = {
        {L"result = 5;", true, true, 5},
        {L"var other = 1;", false, false, 0},
        {L"result = null;", false, false, 0},
        {L"result = undefined;", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(String(c.script)));
        // All rows share one context, so without this the second row would still find the 5 left
        // by the first. It works because the scripts assign without var: a global declared with
        // var cannot be deleted.
        context->deleteGlobal(String(L"result"));
        std::unique_ptr<jscript::Script> script = context->compile(String(c.script), String(L"result"), nullptr);
        ASSERT_TRUE(script);
        ScriptValue completion;
        ASSERT_TRUE(script->run(completion, nullptr));
        // No row produces -1, so finding it afterwards proves that an absent result wrote nothing.
        vorncom::Var result(-1.0);
        EXPECT_EQ(context->getGlobalVar(String(L"result"), result), c.present);
        if (!c.present) {
            EXPECT_EQ(result.toDouble(), -1.0) << "an absent result leaves the caller's value";
        } else {
            EXPECT_EQ(result.isDefined(), c.defined);
            if (c.defined) {
                EXPECT_EQ(result.toDouble(), c.value);
            }
        }
    }
}

TEST_F(OnV8, TheValueFaceReadsWritesAndCallsThroughTheEngine) {
    context->setGlobal(String(L"limit"), 5);
    context->setGlobal(String(L"name"), ScriptValue::of(String(L"rpm")));
    std::unique_ptr<jscript::Script> script = context->compile(
        String(L"function scaled(x) { return x * limit; } var label = name + '!'; var nothing = null;"),
        String(L"value"), nullptr);
    ASSERT_TRUE(script);
    ScriptValue completion;
    ASSERT_TRUE(script->run(completion, nullptr));

    ScriptValue value;
    ASSERT_TRUE(context->getGlobal(String(L"label"), value));
    EXPECT_EQ(utf8(value.text), "rpm!");
    int limit = 0;
    EXPECT_TRUE(context->getGlobalInt(String(L"limit"), limit));
    EXPECT_EQ(limit, 5);
    vorncom::Var var;
    EXPECT_FALSE(context->getGlobalVar(String(L"nothing"), var)) << "null reads as absent";

    EXPECT_TRUE(context->hasFunction(String(L"scaled")));
    EXPECT_FALSE(context->hasFunction(String(L"limit")));
    ScriptValue result;
    // 3 times the global limit of 5 gives 15. The function reads limit when it is called, so this
    // has to come before limit is deleted.
    ASSERT_TRUE(context->callFunction(String(L"scaled"), {ScriptValue::of(3.0)}, result, nullptr));
    EXPECT_EQ(result.number, 15);
    // What setGlobal made can go again.
    context->deleteGlobal(String(L"limit"));
    EXPECT_FALSE(context->getGlobal(String(L"limit"), value));

    RecordingSink sink;
    EXPECT_FALSE(context->callFunction(String(L"absent"), {}, result, &sink));
    EXPECT_FALSE(context->compile(String(L"function ("), String(L"value"), &sink));
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0], "function absent() is missing");
    // Searching backwards from position 0 makes this a test of the beginning alone, leaving the
    // rest of the wording to the engine.
    EXPECT_EQ(sink.messages[1].rfind("SyntaxError", 0), 0u) << sink.messages[1];
    EXPECT_TRUE(jscript::takePendingScriptErrors().empty()) << "a sink hears the errors instead";
}

TEST_F(OnV8, AWrappedNativeIsCalledByNameAndItsExceptionsReachTheScriptAsText) {
    Counter counter;
    // The script's object refers to this very Counter, which lives on the test's stack and so must
    // outlast every script call made on it. That is why total can be read directly below.
    context->newWrappedObject(String(L"counter"), &counter);
    EXPECT_EQ(run("counter.add(2, 3); counter.add(4)"), "9");
    EXPECT_EQ(counter.total, 9);
    // The script catches a plain string, not an Error object, so a script that reads e.message
    // would get undefined.
    EXPECT_EQ(run("try { counter.fail(); 'no' } catch (e) { typeof e + ':' + e }"), "string:counter broke");
    EXPECT_EQ(run("try { counter.missing(); 'no' } catch (e) { e }"), "No method missing");
    // An unregistered class name is reported to the native caller as an exception, not to a
    // script.
    EXPECT_THROW(context->defineApplicationObject(String(L"app"), String(L"NoSuchClass"), nullptr), vorn::Exception);
    jscript::registerScriptClass(String(L"Probe"), [](Context& c, void*) {
        v8::Local<v8::Object> object = v8::Object::New(c.isolate());
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return an object. That object's handle lives in the caller's scope, as none is opened
        // here.
        EXPECT_TRUE(object->Set(c.localContext(), jscript::toV8String(c.isolate(), "kind"),
                                jscript::toV8String(c.isolate(), "probe"))
                        .FromMaybe(false));
        return object;
    });
    context->defineApplicationObject(String(L"app"), String(L"Probe"), nullptr);
    // The object was already built when app was defined, so reading app.kind no longer needs the
    // registration. Removing it also keeps the name from leaking into other tests.
    jscript::unregisterScriptClass(String(L"Probe"));
    EXPECT_EQ(run("app.kind"), "probe");
}

}  // namespace
