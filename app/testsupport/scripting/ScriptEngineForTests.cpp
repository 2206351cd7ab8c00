/*
 * Gives tests a running script platform, contexts that count themselves, and script classes that
 * call back into the test. While an engine exists, the context maker hands out counted contexts,
 * and evaluate runs its source in the one made last. A script class registers a factory under its
 * name; the objects it makes carry a call function that leads to the test's method.
 */
#include "app/testsupport/scripting/ScriptEngineForTests.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"

#include <cstdlib>

using jscript::ScriptValue;
using vorn::String;

namespace scripting_test {

namespace {

class CountedScriptContext : public jscript::JScriptContext {
public:
    explicit CountedScriptContext(std::shared_ptr<TestScriptEngine::Counts> counts)
        : jscript::JScriptContext(jscript::JSMainThreadIsolate::get()), m_counts(std::move(counts)) {
        ++m_counts->made;
        ++m_counts->alive;
        m_counts->last = this;
    }
    ~CountedScriptContext() override {
        --m_counts->alive;
        // Destroying an older context leaves last alone. Destroying the newest clears it, even if
        // older ones are still alive: with A then B made, deleting B gives null, not A.
        if (m_counts->last == this) m_counts->last = nullptr;
    }

private:
    // Shared with the engine and the context maker, so a context that outlives the engine can
    // still count itself out.
    std::shared_ptr<TestScriptEngine::Counts> m_counts;
};

}  // namespace

TestScriptEngine::TestScriptEngine() {
    // The platform stays up from one engine to the next, because V8 cannot be initialised again in
    // a process once it has been disposed.
    if (!jscript::scriptPlatformRunning()) {
        jscript::initScriptPlatform();
        // Every test's contexts are gone by then.
        std::atexit([] { jscript::shutdownScriptPlatform(); });
    }
    jscript::setContextMaker([counts = m_counts] { return std::make_unique<CountedScriptContext>(counts); });
}

TestScriptEngine::~TestScriptEngine() { jscript::setContextMaker({}); }

ScriptValue TestScriptEngine::evaluate(const wchar_t* source) const {
    jscript::Context* last = m_counts->last;
    if (!last) return ScriptValue::undefined();
    jscript::ContextScope scope(*last);
    std::unique_ptr<jscript::Script> script = last->compile(String(source), String(L"test"), nullptr);
    ScriptValue completion;
    // A failed compile or run gives undefined, as does having no context, so callers cannot tell
    // these from a script that yields undefined.
    if (!script || !script->run(completion, nullptr)) completion = ScriptValue::undefined();
    // Takes the errors this source left pending, so they do not show up in a later check.
    jscript::takePendingScriptErrors();
    return completion;
}

namespace {

void callTestMethod(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    auto* method = static_cast<TestScriptClass::Method*>(info.Data().As<v8::External>()->Value());
    std::vector<ScriptValue> arguments;
    for (int i = 0; i < info.Length(); ++i) arguments.push_back(jscript::toScriptValue(isolate, info[i]));
    ScriptValue result;
    // An empty method is allowed; the script then gets a default ScriptValue.
    if (*method) result = (*method)(arguments);
    info.GetReturnValue().Set(jscript::toV8Value(isolate, result));
}

}  // namespace

TestScriptClass::TestScriptClass(const wchar_t* name, Method method) : m_name(name), m_method(std::move(method)) {
    jscript::registerScriptClass(m_name, [this](jscript::Context& context, void* native) {
        ++m_made;
        v8::Isolate* isolate = context.isolate();
        v8::Local<v8::Context> local = context.localContext();
        v8::Local<v8::Object> object = v8::Object::New(isolate);
        object->Set(local, jscript::toV8String(isolate, "scriptClass"), jscript::toV8String(isolate, m_name)).Check();
        object->Set(local, jscript::toV8String(isolate, "hasNative"), v8::Boolean::New(isolate, native != nullptr))
            .Check();
        v8::Local<v8::Function> call;
        // The function carries the address of m_method, so this object must outlive every script
        // call to it.
        if (v8::Function::New(local, callTestMethod, v8::External::New(isolate, &m_method)).ToLocal(&call))
            object->Set(local, jscript::toV8String(isolate, "call"), call).Check();
        return object;
    });
}

// The registered factory captures this, so it has to be removed with the object.
TestScriptClass::~TestScriptClass() { jscript::unregisterScriptClass(m_name); }

}  // namespace scripting_test
