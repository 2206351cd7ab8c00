// The script engine's call paths against bare V8: 1,000,000 calls of a
// one-line function through jscript::Context::callFunction against
// v8::Function::Call, and 1,000,000 script calls of a wrapped getter through
// the operation wrapper against a bare FunctionTemplate callback; and a
// 10,000,000-turn loop run as an asynchronous script under the monitor
// against the same script run by a bare v8::Script::Run.
#include "app/scripting/base/AsyncScript.h"
#include "app/scripting/base/JScriptContext.h"
#include "app/scripting/base/ScriptBinding.h"
#include "app/scripting/base/ScriptEngine.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCalls = 1000000;

class Gauge : public vorn::GuardedObject {
public:
    double value = 41;
};

}  // namespace

namespace jscript {
JSCRIPT_TYPE_NAME(Gauge, "class Gauge");
}  // namespace jscript

namespace {

struct World {
    World() {
        jscript::initScriptPlatform();
        isolate = jscript::JSMainThreadIsolate::get();
        context = std::make_unique<jscript::JScriptContext>(isolate);
    }
    ~World() {
        context.reset();
        jscript::shutdownScriptPlatform();
    }
    jscript::JSIsolate* isolate;
    std::unique_ptr<jscript::JScriptContext> context;
};

World& world() {
    static World w;
    return w;
}

v8::Local<v8::Value> runSource(jscript::Context& context, const char* source) {
    jscript::Script script(&context, vorn::String::FromUTF8(source), nullptr);
    v8::Local<v8::Value> result;
    script.run(&result, nullptr);
    return result;
}

void BM_ContextCallFunction(benchmark::State& state) {
    jscript::Context& context = *world().context;
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(context);
    v8::Local<v8::Function> f = runSource(context, "(function (x) { return x + 1; })").As<v8::Function>();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            v8::HandleScope call(isolate);
            v8::Local<v8::Value> argument = v8::Integer::New(isolate, i);
            v8::Local<v8::Value> result;
            context.callFunction(&result, v8::Undefined(isolate), f, 1, &argument, nullptr);
            benchmark::DoNotOptimize(result);
        }
    }
}

void BM_BareFunctionCall(benchmark::State& state) {
    jscript::Context& context = *world().context;
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(context);
    v8::Local<v8::Function> f = runSource(context, "(function (x) { return x + 1; })").As<v8::Function>();
    v8::Local<v8::Context> local = context.localContext();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            v8::HandleScope call(isolate);
            v8::Local<v8::Value> argument = v8::Integer::New(isolate, i);
            v8::MaybeLocal<v8::Value> result = f->Call(local, v8::Undefined(isolate), 1, &argument);
            benchmark::DoNotOptimize(result);
        }
    }
}

void wrappedValue(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(
        info, [](const v8::FunctionCallbackInfo<v8::Value>& call, jscript::JScriptContext&) {
            jscript::callWithThis<Gauge>(call, [&](Gauge* gauge) { call.GetReturnValue().Set(gauge->value); });
        },
        0);
}

void bareValue(const v8::FunctionCallbackInfo<v8::Value>& info) { info.GetReturnValue().Set(41.0); }

void loopOver(benchmark::State& state, const char* name, v8::FunctionCallback callback, bool wrapped) {
    jscript::JScriptContext& context = *world().context;
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(context);
    v8::Local<v8::ObjectTemplate> objectTemplate = v8::ObjectTemplate::New(isolate);
    jscript::setTemplateFunction(isolate, "value", objectTemplate, callback);
    static Gauge gauge;
    if (wrapped)
        jscript::newWrappedObject(context, v8::Local<v8::Object>(), &gauge, name, objectTemplate);
    else
        context.newObjectInstance(nullptr, v8::Local<v8::Object>(), name, objectTemplate);
    const std::string loop = std::string("(function () { var s = 0; for (var i = 0; i < 1000000; ++i) s += ") + name +
                             ".value(); return s; })";
    v8::Local<v8::Function> f = runSource(context, loop.c_str()).As<v8::Function>();
    for (auto _ : state) {
        v8::Local<v8::Value> result;
        context.callFunction(&result, v8::Undefined(isolate), f, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(result);
    }
}

constexpr const char* kLoop = "var s = 0; for (var i = 0; i < 10000000; ++i) s += i & 7; s";

void BM_MonitoredAsyncScript(benchmark::State& state) {
    world();
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::AsyncScript script;
    script.setSource(vorn::String(kLoop));
    const jscript::AsyncScriptCounters before = jscript::asyncScriptCounters();
    for (auto _ : state) {
        vorn::Variant result;
        // The posted run's body: a monitor scope around the run.
        benchmark::DoNotOptimize(script.runMonitored(result));
    }
    // Every 100 ms of monitored running pauses 50 ms, by design.
    state.counters["pauses"] = double(jscript::asyncScriptCounters().pauses - before.pauses);
}

void BM_BareScriptRun(benchmark::State& state) {
    jscript::Context& context = *world().context;
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(context);
    v8::Local<v8::Context> local = context.localContext();
    v8::Local<v8::Script> script = v8::Script::Compile(local, jscript::toV8String(isolate, kLoop)).ToLocalChecked();
    for (auto _ : state) {
        v8::HandleScope run(isolate);
        benchmark::DoNotOptimize(script->Run(local));
    }
}

void BM_WrappedGetter(benchmark::State& state) { loopOver(state, "wrapped", wrappedValue, true); }
void BM_BareCallback(benchmark::State& state) { loopOver(state, "bare", bareValue, false); }

}  // namespace

BENCHMARK(BM_ContextCallFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFunctionCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappedGetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitoredAsyncScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScriptRun)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    world();
    return bench::runWithRatios(
        argc, argv,
        {{"1,000,000 calls through Context::callFunction / v8::Function::Call", "BM_ContextCallFunction",
          "BM_BareFunctionCall", 2},
         {"1,000,000 wrapped getter calls through QvJs_invoke / bare callback", "BM_WrappedGetter", "BM_BareCallback",
          2},
         {"10,000,000 loop turns as a monitored asynchronous script / v8::Script::Run", "BM_MonitoredAsyncScript",
          "BM_BareScriptRun", 1.2}});
}
