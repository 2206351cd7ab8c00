#include "app/scripting/base/AppScriptClass.h"

#include "app/scripting/base/JScriptContext.h"
#include "app/scripting/base/ScriptBinding.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

namespace jscript {

namespace {

vorn::GuardedPtr<AppScriptOperations>& applicationOperations() {
    static vorn::GuardedPtr<AppScriptOperations> operations;
    return operations;
}

// The application's object, or "Invalid context" thrown when the program
// has none (a script run without a main frame).
AppScriptOperations& operationsOrThrow() {
    AppScriptOperations* operations = AppScriptOperations::application();
    if (!operations) throw vorn::Exception(vorn::tr("Invalid context"));
    return *operations;
}

void connectEcu(const v8::FunctionCallbackInfo<v8::Value>&, JScriptContext&) { operationsOrThrow().requestConnect(); }

void verifyCal(const v8::FunctionCallbackInfo<v8::Value>&, JScriptContext&) { operationsOrThrow().requestVerify(); }

void beginUndoScope(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    const vorn::String name = JSValueToString(info.GetIsolate()->GetCurrentContext(), info[0]);
    operationsOrThrow().beginUndoScope(name);
}

void endUndoScope(const v8::FunctionCallbackInfo<v8::Value>&, JScriptContext&) { operationsOrThrow().endUndoScope(); }

template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

void buildApp(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    setTemplateFunction(isolate, "connectEcu", objectTemplate, &member<&connectEcu, 0>);
    setTemplateFunction(isolate, "verifyCal", objectTemplate, &member<&verifyCal, 0>);
    setTemplateFunction(isolate, "beginUndoScope", objectTemplate, &member<&beginUndoScope, 1>);
    setTemplateFunction(isolate, "endUndoScope", objectTemplate, &member<&endUndoScope, 0>);
}

}  // namespace

AppScriptOperations::AppScriptOperations() { applicationOperations() = this; }

AppScriptOperations::~AppScriptOperations() = default;

AppScriptOperations* AppScriptOperations::application() { return applicationOperations().get(); }

void registerAppScriptClass() {
    registerScriptClass(vorn::String("App"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        if (!application) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::App, &buildApp);
        v8::Local<v8::Object> object;
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        JSSetPrivate(object, static_cast<AppScriptOperations*>(native));
        return object;
    });
}

}  // namespace jscript
