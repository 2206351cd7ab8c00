/*
 * Runs registered C++ callables in place of scripts, with the source text as the key. A context
 * looks its source up in the engine when compiling, and the script it returns calls the found body
 * with that context. A FakeScriptThrow from a body or function ends as a false result and a
 * reported message. The engine must outlive its contexts, since they refer to it and update its
 * counters when destroyed.
 */
#include "app/editors/testsupport/tables/FakeScriptContext.h"

#include "framework/core/Exception.h"

using jscript::ScriptValue;
using vorn::String;

namespace tables_test {

namespace {

// Keeps its own copy of the body but only a reference to the context, so a script must not be run
// after its context is gone.
class FakeScript : public jscript::Script {
public:
    FakeScript(FakeContext& context, FakeBody body) : m_context(context), m_body(std::move(body)) {}
    bool run(ScriptValue& completion, jscript::ErrorSink* sink) override {
        try {
            completion = m_body(m_context);
            return true;
        } catch (const FakeScriptThrow& thrown) {
            m_context.report(sink, thrown.message);
            return false;
        }
    }

private:
    FakeContext& m_context;
    FakeBody m_body;
};

}  // namespace

FakeContext::FakeContext(FakeScriptEngine& engine) : m_engine(engine) {
    ++m_engine.m_made;
    ++m_engine.m_alive;
    m_engine.m_last = this;
}

FakeContext::~FakeContext() {
    --m_engine.m_alive;
    // Only the newest context clears the pointer, and no older one takes its place: with A made
    // before B, destroying B leaves null although A is still alive.
    if (m_engine.m_last == this) m_engine.m_last = nullptr;
}

void FakeContext::setGlobal(const String& name, const ScriptValue& value) { globals[name.ToStdWstring()] = value; }

bool FakeContext::getGlobal(const String& name, ScriptValue& out) const {
    const auto it = globals.find(name.ToStdWstring());
    if (it == globals.end()) return false;
    out = it->second;
    return true;
}

void FakeContext::deleteGlobal(const String& name) { globals.erase(name.ToStdWstring()); }

void FakeContext::newWrappedObject(const String& name, jscript::NativeObject* object) {
    wrapped[name.ToStdWstring()] = object;
}

void FakeContext::defineApplicationObject(const String& name, const String& scriptClass, void*) {
    applicationObjects[name.ToStdWstring()] = scriptClass;
}

std::unique_ptr<jscript::Script> FakeContext::compile(const String& source, const String&, jscript::ErrorSink* sink) {
    const auto thrown = m_engine.m_compileThrows.find(source.ToStdWstring());
    // Throwing sources are looked up first, so a source registered both ways throws. This
    // exception goes to the caller and not to the sink.
    if (thrown != m_engine.m_compileThrows.end()) throw vorn::Exception(String(thrown->second.c_str()));
    const auto it = m_engine.m_bodies.find(source.ToStdWstring());
    if (it == m_engine.m_bodies.end()) {
        report(sink, String(L"SyntaxError: ") + source);
        return nullptr;
    }
    return std::make_unique<FakeScript>(*this, it->second);
}

bool FakeContext::hasFunction(const String& name) const { return functions.count(name) != 0; }

bool FakeContext::callFunction(const String& name, const std::vector<ScriptValue>& arguments, ScriptValue& result,
                               jscript::ErrorSink* sink) {
    const auto it = functions.find(name);
    // An unknown name gives false with no message, while a function that throws gives false and
    // reports one.
    if (it == functions.end()) return false;
    try {
        result = it->second(*this, arguments);
        return true;
    } catch (const FakeScriptThrow& thrown) {
        report(sink, thrown.message);
        return false;
    }
}

double FakeContext::number(const wchar_t* name) const {
    // A missing global reads as 0, just like a stored 0; getGlobal tells the two apart.
    const auto it = globals.find(name);
    return it == globals.end() ? 0.0 : it->second.toNumber();
}

ScriptValue FakeContext::callMethod(const wchar_t* object, const wchar_t* method,
                                    const std::vector<ScriptValue>& arguments) {
    const auto it = wrapped.find(object);
    // A name wrapped around a null object is treated like an unknown name.
    if (it == wrapped.end() || !it->second) throw FakeScriptThrow{String(L"ReferenceError: ") + String(object)};
    ScriptValue result;
    try {
        // The TypeError thrown here passes the handler below, which takes only ScriptException.
        if (!it->second->callMethod(String(method), arguments, result))
            throw FakeScriptThrow{String(L"TypeError: not a function")};
    } catch (const jscript::ScriptException& e) {
        throw FakeScriptThrow{e.message()};
    }
    return result;
}

void FakeContext::report(jscript::ErrorSink* sink, const String& message) {
    if (sink)
        sink->scriptError(message);
    else
        errors.push_back(message);
}

FakeScriptEngine::FakeScriptEngine() {
    // The maker captures this engine's address, so the destructor has to replace it with an empty
    // one.
    jscript::setContextMaker([this] { return std::make_unique<FakeContext>(*this); });
}

FakeScriptEngine::~FakeScriptEngine() { jscript::setContextMaker({}); }

}  // namespace tables_test
