#pragma once
// A view's script object in an application script context, under a global
// name, as scripts meet it; sources run in that context.

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/gui/workspace/AppView.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorn::testing_support {

// The view's script object in an application context under that global
// name, as scripts meet it.
struct ScriptedView {
    jscript::JScriptContext context{script_tests::mainIsolate()};
    std::optional<v8::HandleScope> scope;

    ScriptedView(AppView* view, GuardedObject* native, const char* name) {
        jscript::takePendingScriptErrors();
        scope.emplace(context.isolate());
        context.enter();
        v8::Local<v8::ObjectTemplate> made = context.instanceTemplate(*view->scriptTemplate(context));
        EXPECT_FALSE(jscript::newWrappedObject(context, v8::Local<v8::Object>(), native, name, made).IsEmpty());
    }
    ~ScriptedView() {
        context.exit();
        scope.reset();
        jscript::takePendingScriptErrors();
    }
    v8::Local<v8::Value> run(const char* source) {
        jscript::Script script(&context, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(context.isolate());
        if (!script.run(&result, nullptr)) return v8::Local<v8::Value>();
        return result;
    }
    std::string text(const char* source) {
        v8::Local<v8::Value> result = run(source);
        return result.IsEmpty() ? "(threw)" : jscript::JSValueToStdString(context.localContext(), result);
    }
};

}  // namespace vorn::testing_support
