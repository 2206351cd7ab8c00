/*
 * Puts the script object App in front of a native AppScriptOperations. A script call enters
 * through a member instantiation, passes QvJs_invoke to one of the small functions here, and
 * callWithThis gives that function the native object behind the receiver. The factory registered
 * at the end builds the object from the template filled by buildApp and stores the native in it.
 */
#include "app/scripting/base/AppScriptClass.h"

#include "app/scripting/base/JScriptContext.h"
#include "app/scripting/base/ScriptBinding.h"


namespace jscript {

JSCRIPT_TYPE_NAME(AppScriptOperations, "class AppScript");

namespace {

// Each construction overwrites this pointer. It is guarded, so it reads as null once that object
// is destroyed.
vorn::GuardedPtr<AppScriptOperations>& applicationOperations() {
    static vorn::GuardedPtr<AppScriptOperations> operations;
    return operations;
}

void connectEcu(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    callWithThis<AppScriptOperations>(info, [](AppScriptOperations* app) { app->requestConnect(); });
}

void verifyCal(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    callWithThis<AppScriptOperations>(info, [](AppScriptOperations* app) { app->requestVerify(); });
}

void beginUndoScope(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    callWithThis<AppScriptOperations>(info, [&](AppScriptOperations* app) {
        app->beginUndoScope(JSValueToString(info.GetIsolate()->GetCurrentContext(), info[0]));
    });
}

void endUndoScope(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    callWithThis<AppScriptOperations>(info, [](AppScriptOperations* app) { app->endUndoScope(); });
}

// Body and minimum are template arguments, so each instantiation is a plain function that V8
// accepts as a callback without extra data.
template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

void buildApp(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    setTemplateFunction(isolate, "connectEcu", objectTemplate, &member<&connectEcu, 0>);
    setTemplateFunction(isolate, "verifyCal", objectTemplate, &member<&verifyCal, 0>);
    // The minimum is 1 because beginUndoScope reads info[0]; the other three read no argument and
    // pass 0.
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
        // Without an application context the caller gets an empty handle, as it does when
        // NewInstance fails.
        if (!application) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::App, &buildApp);
        v8::Local<v8::Object> object;
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        // Lower layers define "app" without a native: it is the application's.
        AppScriptOperations* operations = static_cast<AppScriptOperations*>(native);
        // The native must have been an AppScriptOperations pointer when it became void*, since the
        // cast above checks nothing. With neither a native nor a living application object, null
        // is stored.
        JSSetPrivate(object, operations ? operations : AppScriptOperations::application());
        return object;
    });
}

}  // namespace jscript
