#pragma once
// The script engine of the tests that run scripts: V8's platform, started
// by the first engine a test program makes and stopped when the program
// exits (V8 cannot start twice in a process), and the program's kind of
// context maker installed for the life of a TestScriptEngine, which counts
// the contexts it made. GUI thread.

#include "app/base/scripting/ScriptContext.h"

#include <functional>
#include <memory>
#include <vector>

namespace scripting_test {

class TestScriptEngine {
public:
    TestScriptEngine();
    ~TestScriptEngine();
    TestScriptEngine(const TestScriptEngine&) = delete;
    TestScriptEngine& operator=(const TestScriptEngine&) = delete;

    int contextsMade() const { return m_counts->made; }
    int contextsAlive() const { return m_counts->alive; }
    // The context made last while it lives, else null.
    jscript::Context* lastContext() const { return m_counts->last; }
    // Runs the source in the last context: its completion value, undefined
    // without a context or when it threw (the error is dropped).
    jscript::ScriptValue evaluate(const wchar_t* source) const;

    // Shared with the contexts, which may outlive the engine object (a
    // window that keeps its scripts past the test).
    struct Counts {
        int made = 0;
        int alive = 0;
        jscript::Context* last = nullptr;
    };

private:
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};

// A class of the application's objects ("App", "Ecu", ...) registered for
// the life of the object. Its script objects carry "scriptClass" (the name)
// and "hasNative" (whether the native handed over was not null), and a
// method "call" that hands its arguments to the callable.
class TestScriptClass {
public:
    using Method = std::function<jscript::ScriptValue(const std::vector<jscript::ScriptValue>&)>;
    explicit TestScriptClass(const wchar_t* name, Method method = {});
    ~TestScriptClass();
    TestScriptClass(const TestScriptClass&) = delete;
    TestScriptClass& operator=(const TestScriptClass&) = delete;

    int made() const { return m_made; }

private:
    vorn::String m_name;
    Method m_method;
    int m_made = 0;
};

}  // namespace scripting_test
