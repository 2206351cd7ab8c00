/*
 * Wraps V8 values in persistent handles, so native code can read, call and convert them after the
 * handle scope they came from has closed. A ScriptValue fixes its kind and context when it is
 * made; its operations check these first, then enter the isolate and context, and wrap what they
 * read as new ScriptValues in the same context. Script exceptions are caught here and become null
 * results. ScriptIsolate holds what is shared per isolate: it makes property keys and turns
 * variants into values, and must be forgotten before its isolate is disposed.
 */
#include "app/base/scripting/ScriptValue.h"

#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"

#include <map>
#include <mutex>

namespace vorn {

namespace {

// The order matters: V8 also reports arrays and functions as objects, so both are tested before
// IsObject. Symbols and big integers end as Other, while a boxed number such as new Number(5) is
// an Object.
ScriptValue::Kind kindOf(v8::Local<v8::Value> value) {
    if (value->IsUndefined()) return ScriptValue::Undefined;
    if (value->IsNull()) return ScriptValue::Null;
    if (value->IsBoolean()) return ScriptValue::Boolean;
    if (value->IsNumber()) return ScriptValue::Number;
    if (value->IsString()) return ScriptValue::Text;
    if (value->IsArray()) return ScriptValue::Array;
    if (value->IsFunction()) return ScriptValue::Function;
    if (value->IsObject()) return ScriptValue::Object;
    return ScriptValue::Other;
}

// The scopes every operation of a kept value runs in.
struct ValueScope {
    ValueScope(v8::Isolate* isolate, v8::Local<v8::Context> context)
        : isolateScope(isolate), entered(context) {}
    // Declared before the context scope so that the isolate is entered first and left last;
    // members are destroyed in reverse order.
    v8::Isolate::Scope isolateScope;
    v8::Context::Scope entered;
};

}  // namespace

ScriptKey::ScriptKey(v8::Isolate* isolate, const std::string& name) {
    v8::HandleScope scope(isolate);
    m_name.Reset(isolate, jscript::toV8String(isolate, name.c_str()));
}

ScriptValue::ScriptValue(v8::Isolate* isolate, v8::Local<v8::Value> value, v8::Local<v8::Context> context)
    : m_isolate(isolate) {
    m_value.Reset(isolate, value);
    m_kind = kindOf(value);
    v8::Local<v8::Context> own = context;
    // The context is chosen in this order: the one given, the one an object was created in, then
    // the isolate's current one. If none is found m_context stays empty, and element, property,
    // call and metaObject then answer null.
    if (own.IsEmpty() && value->IsObject()) {
        v8::Local<v8::Context> created;
        if (value.As<v8::Object>()->GetCreationContext().ToLocal(&created)) own = created;
    }
    if (own.IsEmpty() && isolate->InContext()) own = isolate->GetCurrentContext();
    if (!own.IsEmpty()) m_context.Reset(isolate, own);
}

ScriptValuePtr ScriptValue::of(v8::Isolate* isolate, v8::Local<v8::Value> value, v8::Local<v8::Context> context) {
    if (value.IsEmpty()) return nullptr;
    return std::make_shared<ScriptValue>(isolate, value, context);
}

ScriptIsolate* ScriptValue::isolate() const { return ScriptIsolate::of(m_isolate); }

v8::Local<v8::Context> ScriptValue::context() const {
    return m_context.IsEmpty() ? v8::Local<v8::Context>() : m_context.Get(m_isolate);
}

bool ScriptValue::sameAs(const ScriptValue& other) const {
    // Handles of different isolates cannot be compared, so this test comes first.
    if (other.m_isolate != m_isolate) return false;
    v8::HandleScope scope(m_isolate);
    // Follows the script's === rules: two separate texts with the same characters match, and NaN
    // does not match even itself.
    return local()->StrictEquals(other.local());
}

std::size_t ScriptValue::length() const {
    if (m_kind != Array) return 0;
    v8::HandleScope scope(m_isolate);
    return local().As<v8::Array>()->Length();
}

ScriptValuePtr ScriptValue::element(std::size_t index) const {
    if (m_kind != Array || m_context.IsEmpty()) return nullptr;
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Array> array = local().As<v8::Array>();
    // Checked at full width before the index is narrowed to 32 bits; otherwise index 4294967296
    // would become 0 and read the first element.
    if (index >= array->Length()) return nullptr;
    v8::Local<v8::Context> own = context();
    ValueScope entered(m_isolate, own);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Value> read;
    // A hole in the array reads as undefined, which gives a value of kind Undefined and not a null
    // pointer.
    if (!array->Get(own, uint32_t(index)).ToLocal(&read)) return nullptr;
    return of(m_isolate, read, own);
}

ScriptValuePtr ScriptValue::property(const ScriptKey& key) const {
    if (m_kind != Object || m_context.IsEmpty()) return nullptr;
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> own = context();
    ValueScope entered(m_isolate, own);
    v8::Local<v8::Object> object = local().As<v8::Object>();
    v8::Local<v8::String> name = key.local(m_isolate);
    v8::TryCatch tryCatch(m_isolate);
    // Has tells a missing property from one that holds undefined, and it also finds inherited
    // properties. The try-catch is already open because a proxy can run script code here.
    if (!object->Has(own, name).FromMaybe(false)) return nullptr;
    v8::Local<v8::Value> read;
    if (!object->Get(own, name).ToLocal(&read)) return nullptr;
    return of(m_isolate, read, own);
}

ScriptValuePtr ScriptValue::call(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>& arguments) const {
    if (m_kind != Function || m_context.IsEmpty()) return nullptr;
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> own = context();
    ValueScope entered(m_isolate, own);
    std::vector<v8::Local<v8::Value>> argv;
    argv.reserve(arguments.size());
    // A null argument, or one from another isolate, becomes undefined instead of being dropped, so
    // the arguments after it keep their positions.
    for (const ScriptValuePtr& argument : arguments)
        argv.push_back(argument && argument->m_isolate == m_isolate ? argument->local()
                                                                     : v8::Undefined(m_isolate).As<v8::Value>());
    // With undefined as the receiver, a non-strict function sees the global object as "this",
    // while a strict one sees undefined.
    v8::Local<v8::Value> self =
        receiver && receiver->m_isolate == m_isolate ? receiver->local() : v8::Undefined(m_isolate).As<v8::Value>();
    jscript::ScriptRunScope running(m_isolate);
    v8::TryCatch tryCatch(m_isolate);
    v8::Local<v8::Value> result;
    if (!local().As<v8::Function>()->Call(own, self, int(argv.size()), argv.data()).ToLocal(&result)) {
        // The report needs tryCatch while it still holds the exception, so it is made before the
        // scope ends.
        jscript::reportScriptError(jscript::Context::of(own), tryCatch, nullptr);
        return nullptr;
    }
    return of(m_isolate, result, own);
}

Variant ScriptValue::toVariant() const {
    // Undefined and null are answered from the kind alone and need no context; any other kind
    // without a context gives the same null variant as null.
    if (m_kind == Undefined) return Variant::empty();
    if (m_kind == Null) return Variant();
    v8::HandleScope scope(m_isolate);
    if (m_context.IsEmpty()) return Variant();
    ValueScope entered(m_isolate, context());
    v8::TryCatch tryCatch(m_isolate);
    return jscript::valueToVariant(local(), m_isolate);
}

vorncom::MetaObject* ScriptValue::metaObject() const {
    if (m_kind != Object || m_context.IsEmpty()) return nullptr;
    v8::HandleScope scope(m_isolate);
    ValueScope entered(m_isolate, context());
    v8::Local<v8::Object> object = local().As<v8::Object>();
    // A plain script object has no internal fields, so it is turned away here before the cast is
    // tried.
    if (object->InternalFieldCount() < 2) return nullptr;
    // A failed cast throws into the script; here it only answers null.
    v8::TryCatch tryCatch(m_isolate);
    return jscript::JSPrivateCast<vorncom::MetaObject>(m_isolate, object);
}

// ---- the isolate's face ----

namespace {

// The map is keyed by the isolate's address and guarded by the lock. The faces are held by
// pointer, so one handed out stays valid while others are added or removed.
struct ScriptIsolates {
    std::mutex lock;
    std::map<v8::Isolate*, std::unique_ptr<ScriptIsolate>> faces;
};

ScriptIsolates& scriptIsolates() {
    static ScriptIsolates isolates;
    return isolates;
}

}  // namespace

ScriptIsolate::~ScriptIsolate() { m_scratch.Reset(); }

ScriptIsolate* ScriptIsolate::of(v8::Isolate* isolate) {
    if (!isolate) return nullptr;
    ScriptIsolates& all = scriptIsolates();
    std::lock_guard<std::mutex> locked(all.lock);
    std::unique_ptr<ScriptIsolate>& face = all.faces[isolate];
    if (!face) face = std::make_unique<ScriptIsolate>(isolate);
    return face.get();
}

void ScriptIsolate::forget(v8::Isolate* isolate) {
    // Declared before the lock guard so that it is destroyed after it: the face releases its
    // context handle once the mutex is free.
    std::unique_ptr<ScriptIsolate> gone;
    ScriptIsolates& all = scriptIsolates();
    std::lock_guard<std::mutex> locked(all.lock);
    auto found = all.faces.find(isolate);
    if (found == all.faces.end()) return;
    gone = std::move(found->second);
    all.faces.erase(found);
}

ScriptKeyPtr ScriptIsolate::makeKey(const std::string& name) {
    v8::Isolate::Scope isolateScope(m_isolate);
    return std::make_shared<ScriptKey>(m_isolate, name);
}

ScriptValuePtr ScriptIsolate::fromVariant(const Variant& value) {
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> context;
    // Creating script arrays and objects needs an entered context. The current one is preferred,
    // so that the new value belongs to the running script's own context.
    if (m_isolate->InContext()) {
        context = m_isolate->GetCurrentContext();
    } else {
        // Made once on first need and then reused, so values converted outside any script share
        // one context.
        if (m_scratch.IsEmpty()) m_scratch.Reset(m_isolate, v8::Context::New(m_isolate));
        context = m_scratch.Get(m_isolate);
    }
    v8::Context::Scope entered(context);
    return ScriptValue::of(m_isolate, jscript::variantToValue(value, m_isolate), context);
}

}  // namespace vorn
