#pragma once
// A script context for the tests that needs no script engine: a "script" is
// a C++ callable registered under its source text, run over the context's
// globals. A callable throws FakeScriptThrow to stand for an exception in
// the script; the run then fails and the error goes to the sink (or the
// context's own list). Sources nobody registered do not compile.
//
// The maker is installed for the life of a FakeScriptEngine.

#include "app/scripting/base/ScriptContext.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tables_test {

class FakeContext;

struct FakeScriptThrow {
    vorn::String message;
};

using FakeBody = std::function<jscript::ScriptValue(FakeContext&)>;
using FakeFunction = std::function<jscript::ScriptValue(FakeContext&, const std::vector<jscript::ScriptValue>&)>;

class FakeContext : public jscript::Context {
public:
    explicit FakeContext(class FakeScriptEngine& engine);
    ~FakeContext() override;

    void enter() override { ++depth; }
    void exit() override { --depth; }
    void setGlobal(const vorn::String& name, const jscript::ScriptValue& value) override;
    using jscript::Context::setGlobal;
    bool getGlobal(const vorn::String& name, jscript::ScriptValue& out) const override;
    void deleteGlobal(const vorn::String& name) override;
    void newWrappedObject(const vorn::String& name, jscript::NativeObject* object) override;
    void defineApplicationObject(const vorn::String& name, const vorn::String& scriptClass, void* native) override;
    std::unique_ptr<jscript::Script> compile(const vorn::String& source, const vorn::String& origin,
                                             jscript::ErrorSink* sink) override;
    bool hasFunction(const vorn::String& name) const override;
    bool callFunction(const vorn::String& name, const std::vector<jscript::ScriptValue>& arguments,
                      jscript::ScriptValue& result, jscript::ErrorSink* sink) override;

    // ---- for the callables ----
    double number(const wchar_t* name) const;
    // Calls a method of a wrapped object; a ScriptException becomes a
    // FakeScriptThrow, as the engine turns it into a script exception.
    jscript::ScriptValue callMethod(const wchar_t* object, const wchar_t* method,
                                    const std::vector<jscript::ScriptValue>& arguments);
    void defineFunction(const wchar_t* name, FakeFunction function) { functions[vorn::String(name)] = std::move(function); }
    void report(jscript::ErrorSink* sink, const vorn::String& message);

    int depth = 0;
    std::map<std::wstring, jscript::ScriptValue> globals;
    std::map<std::wstring, jscript::NativeObject*> wrapped;
    std::map<std::wstring, vorn::String> applicationObjects;
    std::map<vorn::String, FakeFunction> functions;
    std::vector<vorn::String> errors;

private:
    FakeScriptEngine& m_engine;
};

class FakeScriptEngine {
public:
    FakeScriptEngine();
    ~FakeScriptEngine();

    void define(const wchar_t* source, FakeBody body) { m_bodies[std::wstring(source)] = std::move(body); }
    // Compiling this source throws a framework exception with the text.
    void defineThrowingCompile(const wchar_t* source, const wchar_t* text) { m_compileThrows[std::wstring(source)] = text; }

    int contextsMade() const { return m_made; }
    int contextsAlive() const { return m_alive; }
    FakeContext* lastContext() const { return m_last; }

private:
    friend class FakeContext;
    std::map<std::wstring, FakeBody> m_bodies;
    std::map<std::wstring, std::wstring> m_compileThrows;
    int m_made = 0;
    int m_alive = 0;
    FakeContext* m_last = nullptr;
};

}  // namespace tables_test
