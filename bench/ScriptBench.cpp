// The script engine's call paths against bare V8: 1,000,000 calls of a
// one-line function through jscript::Context::callFunction against
// v8::Function::Call, and 1,000,000 script calls of a wrapped getter through
// the operation wrapper against a bare FunctionTemplate callback; and a
// 10,000,000-turn loop run as an asynchronous script under the monitor
// against the same script run by a bare v8::Script::Run; and, over a
// definition of 5,000 objects, 100,000 ecu.map(name).getReal(site) reads of
// a 16 x 12 map against the same reads through the C++ interface, and
// 100,000 ecu.map(name) lookups against the definition's findMapByName; and
// a work page's script writing and reading its label view's text 100,000
// times against the label's own setLabel and label() (those two rows start
// the toolkit, so they need a display: xvfb-run -a).
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/gui/controls/LabelView.h"
#include "app/gui/controls/tests/PageViewWorld.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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

// An axis of a number of sites, and a map over two of them.
class BenchAxis : public vorncom::VynItem {
public:
    explicit BenchAxis(int sites) : vorncom::VynItem(nullptr, vorn::String(L"axis")), m_sites(sites) {}
    vorncom::MetaObject* clone() const override { return new BenchAxis(*this); }
    int objectId() const override { return vorncom::kObjVirtualObject; }
    int axisCount(vorncom::ICalibration* = nullptr) const override { return 1; }
    int64_t siteCount(vorncom::ICalibration* = nullptr) const override { return m_sites; }

private:
    int m_sites;
};

class BenchMap : public vorncom::ComType {
public:
    BenchMap(vorncom::Vyn* vyn, const BenchAxis* x, const BenchAxis* y)
        : vorncom::ComType(vyn, vorn::String(L"Fuel Map"), vorncom::EcuDataRef{0x1100, 1, 0}), m_x(x), m_y(y) {}
    vorncom::MetaObject* clone() const override { return new BenchMap(*this); }
    int objectId() const override { return vorncom::kObjMap; }
    int axisCount(vorncom::ICalibration* = nullptr) const override { return 2; }
    vorncom::MetaObject* axis(int index, vorncom::ICalibration* = nullptr) const override {
        return const_cast<BenchAxis*>(index == 0 ? m_x : index == 1 ? m_y : nullptr);
    }

private:
    const BenchAxis* m_x;
    const BenchAxis* m_y;
};

// A definition of 5,000 objects: 4,999 options and the map "Fuel Map" of
// 16 x 12 sites, last in the lists' walk, with a calibration.
struct Definition {
    Definition() : vyn(new vorncom::Vyn) {
        vyn->regions().append(new vorncom::Region(vyn.get(), 0x400, vorncom::EcuDataRef{0x1000, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"cal"), 0));
        for (int i = 0; i < 4999; ++i)
            vyn->options().append(new vorncom::Option(
                vyn.get(), vorn::String::FromUTF8(("Option " + std::to_string(i)).c_str()), vorncom::EcuDataRef{0x1000, 1, 0}));
        map = new BenchMap(vyn.get(), &x, &y);
        vyn->maps().append(map);
        ecu.setVyn(vyn.get());
        calibration = ecu.newCalibration();
        jscript::registerEcuScriptClass();
        v8::HandleScope scope(world().isolate->isolate());
        jscript::ContextScope entered(*world().context);
        world().context->defineApplicationObject(vorn::String(L"ecu"), vorn::String(L"Ecu"), &ecu);
    }
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    BenchAxis x{16}, y{12};
    BenchMap* map = nullptr;
    vorncom::Ecu ecu;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
};

Definition& definition() {
    static Definition d;
    return d;
}

void runInWorld(benchmark::State& state, const char* source) {
    definition();
    v8::Isolate* isolate = world().isolate->isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    jscript::ContextScope entered(*world().context);
    for (auto _ : state) benchmark::DoNotOptimize(runSource(*world().context, source));
}

void BM_ScriptMapReads(benchmark::State& state) {
    runInWorld(state, "var s = 0; for (var i = 0; i < 100000; ++i) s += ecu.map('Fuel Map').getReal([i % 16, i % 12]); s");
}

void BM_NativeMapReads(benchmark::State& state) {
    Definition& d = definition();
    for (auto _ : state) {
        double sum = 0;
        for (uint32_t i = 0; i < 100000; ++i) {
            vorncom::Var value;
            d.map->getReal(value, vorncom::SiteIndex{i % 16, i % 12}, nullptr, &d.ecu);
            sum += value.toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ScriptMapLookups(benchmark::State& state) {
    runInWorld(state, "var m; for (var i = 0; i < 100000; ++i) m = ecu.map('fuel map'); m");
}

void BM_NativeMapLookups(benchmark::State& state) {
    Definition& d = definition();
    const vorn::String name(L"fuel map");
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(d.vyn->findMapByName(name));
}

namespace {

// The page's script: its label found by title as page scripts find views,
// then 100,000 writes and reads of the label's text through its script
// object; the last text read is the run's value.
constexpr const char* kLabelLoop =
    "var v = window.findViewByTitle('Label'); var s;"
    " for (var i = 0; i < 100000; ++i) { v.text = 'a' + (i & 7); s = v.text; } s";

// The toolkit with the framework's application object, whose call-after
// queue posts page scripts; started by the first label row only, so the
// other rows keep running without a display.
bool toolkitStarted() {
    static const bool started = [] {
        if (!bench::startToolkit(new vorn::gui::wx::App, "script_bench", ": the toolkit did not start (no display?)"))
            return false;
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
        return true;
    }();
    return started;
}

// The page view tests' world: a work page in a frame over a session, its
// script on the engine, one label view titled "Label" on it, and the page's
// script (the loop above) run once as the page runs it, posted.
struct LabelPage : vorn::PageViewWorld {
    vorn::WorkPageHooks saved = vorn::workPageHooks();
    vorn::LabelView* label = nullptr;
    PageScript* script = nullptr;

    LabelPage() {
        world();
        jscript::setContextMaker(jscript::applicationContextMaker());
        jscript::installPageScripts();
        vorn::WorkPageHooks hooks = vorn::workPageHooks();
        hooks.currentSession = [this] { return session.get(); };
        vorn::setWorkPageHooks(std::move(hooks));
        vorn::AppView* made = nullptr;
        const vorn::DockedViewPtr docked =
            vorn::createDockedView(vorn::String("LabelView"), session.get(), page, vorn::String(L"Label"), &made);
        label = dynamic_cast<vorn::LabelView*>(made);
        if (!docked || !label) return;
        page->addWindow(docked.get());
        label->setTitle(vorn::String(L"Label"));
        bench::settle();
        page->setScript(vorn::String::FromUTF8(kLabelLoop));
        script = dynamic_cast<PageScript*>(page->pageScript());
        if (!script ||
            !vorn::testing_support::runLoopUntil([this] { return script->state() == 0; }, std::chrono::seconds(60)) ||
            label->label() != vorn::String(L"a7"))
            script = nullptr;
    }
    ~LabelPage() {
        frame.frame->DestroyChildren();
        vorn::setWorkPageHooks(saved);
    }
};

std::unique_ptr<LabelPage>& labelPageSlot() {
    static std::unique_ptr<LabelPage> page;
    return page;
}

// The page, made by the first row that asks; null, with the row skipped,
// when there is no display or the page's first run did not end as it should.
LabelPage* labelPage(benchmark::State& state) {
    if (!toolkitStarted()) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return nullptr;
    }
    std::unique_ptr<LabelPage>& slot = labelPageSlot();
    if (!slot) slot = std::make_unique<LabelPage>();
    if (!slot->script) {
        state.SkipWithError("the page's script did not set the label's text");
        return nullptr;
    }
    return slot.get();
}

// The page's own script run again, synchronously: the posted run's body
// without the watchdog, whose pauses the monitored row above counts.
void BM_PageScriptLabelText(benchmark::State& state) {
    LabelPage* p = labelPage(state);
    if (!p) return;
    jscript::AsyncScript& script = p->script->script();
    for (auto _ : state) {
        vorn::Variant result;
        if (script.run(result) != jscript::AsyncScript::Success) {
            state.SkipWithError("the page's script failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    if (p->label->label() != vorn::String(L"a7")) state.SkipWithError("the script did not write the label's text");
}

// A C++ caller holding the label: the same texts made, set and read back.
void BM_NativeLabelText(benchmark::State& state) {
    LabelPage* p = labelPage(state);
    if (!p) return;
    vorn::LabelView& label = *p->label;
    for (auto _ : state) {
        vorn::String s;
        for (int i = 0; i < 100000; ++i) {
            vorn::String text(L"a");
            text += wchar_t(L'0' + (i & 7));
            label.setLabel(text);
            s = label.label();
        }
        benchmark::DoNotOptimize(s);
    }
    if (label.label() != vorn::String(L"a7")) state.SkipWithError("the label's text was not set");
}

}  // namespace

BENCHMARK(BM_ContextCallFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFunctionCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrappedGetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitoredAsyncScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScriptRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptMapReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeMapReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptMapLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeMapLookups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScriptLabelText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeLabelText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    world();
    const int status = bench::runWithRatios(
        argc, argv,
        {{"1,000,000 calls through Context::callFunction / v8::Function::Call", "BM_ContextCallFunction",
          "BM_BareFunctionCall", 2},
         {"1,000,000 wrapped getter calls through QvJs_invoke / bare callback", "BM_WrappedGetter", "BM_BareCallback",
          2},
         {"10,000,000 loop turns as a monitored asynchronous script / v8::Script::Run", "BM_MonitoredAsyncScript",
          "BM_BareScriptRun", 1.2},
         {"100,000 ecu.map(name).getReal(site) on a 16 x 12 map / MetaObject::getReal", "BM_ScriptMapReads",
          "BM_NativeMapReads", 10},
         {"100,000 ecu.map(name) lookups / Vyn::findMapByName", "BM_ScriptMapLookups", "BM_NativeMapLookups", 3},
         {"100,000 label text writes and reads, page script / LabelView", "BM_PageScriptLabelText",
          "BM_NativeLabelText", 5}});
    // The page's windows and script contexts go while the toolkit and the
    // engine still run.
    labelPageSlot().reset();
    if (wxTheApp) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return status;
}
