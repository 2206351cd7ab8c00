#pragma once
// The accessors of the control views' script classes: the holder is
// resolved by the class's checked cast (a view that is gone, or an object of
// another class, reports the cast's failure to the script and a getter reads
// null), then the view's own getter or setter runs with the value
// converted. A conversion that throws leaves its exception pending and the
// setter does not run. GUI thread.

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ViewScriptClass.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace vorn::view_script {

template <class T, auto Read>
void getter(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    T* view = jscript::JSPrivateCast<T>(info.GetIsolate(), info.Holder());
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(Read(info.GetIsolate(), *view));
}

template <class T, auto Write>
void setter(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    if (T* view = jscript::JSPrivateCast<T>(info.GetIsolate(), info.Holder())) Write(info.GetIsolate(), *view, value);
}

// The conversions of assigned values; false with the exception pending.
inline bool numberOf(v8::Isolate* isolate, v8::Local<v8::Value> value, double& out) {
    return value->NumberValue(isolate->GetCurrentContext()).To(&out);
}

inline bool textOf(v8::Isolate* isolate, v8::Local<v8::Value> value, String& out) {
    v8::Local<v8::String> text;
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return false;
    out = jscript::JSValueToString(isolate->GetCurrentContext(), text);
    return true;
}

struct Accessor {
    const char* name;
    v8::AccessorNameGetterCallback get;
    v8::AccessorNameSetterCallback set;  // null: read-only
};
struct Method {
    const char* name;
    v8::FunctionCallback call;
};

// The named class of the context: made on first use with View's members,
// then these; later the same one.
inline ScriptClassTemplatePtr viewClass(jscript::JScriptContext& context, const char* name,
                                        std::initializer_list<Accessor> accessors,
                                        std::initializer_list<Method> methods = {}) {
    const bool fresh = !context.hasClassTemplate(name);
    std::vector<std::string> members;
    for (const Accessor& a : accessors) members.emplace_back(a.name);
    for (const Method& m : methods) members.emplace_back(m.name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, members);
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    for (const Accessor& a : accessors) instance->SetAccessor(jscript::toV8String(isolate, a.name), a.get, a.set);
    for (const Method& m : methods)
        instance->Set(jscript::toV8String(isolate, m.name), v8::FunctionTemplate::New(isolate, m.call));
    return made;
}

}  // namespace vorn::view_script
