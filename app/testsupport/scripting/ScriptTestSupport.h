#pragma once
// The script engine in tests: V8 starts once per process and cannot start
// again after its stop, so the first test that needs it starts it and the
// end of the program stops it. ScriptTestContext is a context entered on
// the GUI thread's isolate with a handle scope open, for tests that hand
// script functions to native code.

#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace script_tests {

class ScriptPlatformEnvironment : public ::testing::Environment {
public:
    void TearDown() override { jscript::shutdownScriptPlatform(); }
};

inline ::testing::Environment* const g_scriptPlatform =
    ::testing::AddGlobalTestEnvironment(new ScriptPlatformEnvironment);

// The GUI thread's isolate, the platform started first when it is not.
inline jscript::JSIsolate* mainIsolate() {
    if (!jscript::scriptPlatformRunning()) jscript::initScriptPlatform();
    return jscript::JSMainThreadIsolate::get();
}

// A plain context, entered while this lives; the pending errors are
// emptied at both ends.
class ScriptTestContext {
public:
    ScriptTestContext() : isolate(mainIsolate()->isolate()) {
        jscript::takePendingScriptErrors();
        context = std::make_unique<jscript::Context>(isolate);
        scope.emplace(isolate);
        context->enter();
    }
    ~ScriptTestContext() {
        context->exit();
        scope.reset();
        context.reset();
        jscript::takePendingScriptErrors();
    }
    ScriptTestContext(const ScriptTestContext&) = delete;
    ScriptTestContext& operator=(const ScriptTestContext&) = delete;

    // The completion value; undefined when it failed.
    v8::Local<v8::Value> run(const char* source) {
        jscript::Script script(context.get(), vorn::String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(isolate);
        script.run(&result, nullptr);
        return result;
    }
    std::string text(const char* source) { return jscript::JSValueToStdString(context->localContext(), run(source)); }
    v8::Local<v8::Object> object() { return v8::Object::New(isolate); }

    v8::Isolate* isolate;
    std::unique_ptr<jscript::Context> context;
    std::optional<v8::HandleScope> scope;
};

}  // namespace script_tests
