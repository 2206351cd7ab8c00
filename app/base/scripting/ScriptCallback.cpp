#include "app/base/scripting/ScriptCallback.h"

#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"

#include "framework/core/Translator.h"

#include <memory>

namespace jscript {

namespace {

// Calls the held function with the arguments made in its own context.
void callHeld(v8::Isolate* isolate, const v8::Global<v8::Function>& handle, const vorn::String* text) {
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope handles(isolate);
    if (handle.IsEmpty()) return;
    v8::Local<v8::Function> callee = handle.Get(isolate);
    v8::Local<v8::Context> creation;
    if (!callee->GetCreationContext().ToLocal(&creation)) return;
    // The callable does not keep its context alive: once that has ended
    // the function runs no more.
    if (!Context::of(creation)) {
        queueScriptError(vorn::tr("Invalid context"));
        return;
    }
    v8::Context::Scope entered(creation);
    ScriptRunScope running(isolate);
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Value> argument;
    if (text) argument = toV8String(isolate, *text);
    // The value is of no use to the caller; a throw is reported below.
    if (callee->Call(creation, v8::Null(isolate), text ? 1 : 0, text ? &argument : nullptr).IsEmpty())
        reportScriptError(Context::of(creation), tryCatch, nullptr);
}

}  // namespace

std::function<void()> JSFunctionToStdFunction(Context& context, v8::Local<v8::Function> function) {
    v8::Isolate* isolate = context.isolate();
    auto handle = std::make_shared<v8::Global<v8::Function>>(isolate, function);
    return [isolate, handle] { callHeld(isolate, *handle, nullptr); };
}

std::function<void(const vorn::String&)> JSFunctionToStdFunction1(Context& context, v8::Local<v8::Function> function) {
    v8::Isolate* isolate = context.isolate();
    auto handle = std::make_shared<v8::Global<v8::Function>>(isolate, function);
    return [isolate, handle](const vorn::String& text) { callHeld(isolate, *handle, &text); };
}

}  // namespace jscript
