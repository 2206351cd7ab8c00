/*
 * Maps numeric handles to arrays held by persistent engine references, which keep the arrays alive
 * while no script refers to them. Handles come from a counter that only goes up, so a released
 * number is not given to a later array and a late call with it takes the unknown-handle branch.
 * The methods that create, measure or fill an array enter the isolate and open their own handle
 * scope.
 */
#include "app/base/scripting/ScriptArrays.h"

namespace jscript {

ScriptArrays::~ScriptArrays() {
    for (auto& entry : m_arrays) entry.second.Reset();
}

ScriptArrays::Handle ScriptArrays::newArray(uint32_t length) {
    v8::Isolate* isolate = m_context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Context::Scope entered(m_context.localContext());
    v8::Local<v8::Array> array = v8::Array::New(isolate, int(length));
    const Handle handle = m_next++;
    m_arrays[handle].Reset(isolate, array);
    return handle;
}

uint32_t ScriptArrays::length(Handle array) const {
    const auto found = m_arrays.find(array);
    if (found == m_arrays.end()) return 0;
    v8::Isolate* isolate = m_context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    return found->second.Get(isolate)->Length();
}

void ScriptArrays::setUnsigned(Handle array, uint32_t index, uint32_t value) {
    const auto found = m_arrays.find(array);
    if (found == m_arrays.end()) return;
    v8::Isolate* isolate = m_context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = m_context.localContext();
    v8::Context::Scope entered(context);
    // A plain array takes every element; a failure would leave V8's own
    // exception pending for the caller's catch.
    if (found->second.Get(isolate)->Set(context, index, v8::Integer::NewFromUnsigned(isolate, value)).IsNothing())
        return;
}

// The reference is reset before its entry goes; the engine may collect the array once no script
// holds it either.
void ScriptArrays::release(Handle array) {
    const auto found = m_arrays.find(array);
    if (found == m_arrays.end()) return;
    found->second.Reset();
    m_arrays.erase(found);
}

// Opens no handle scope of its own: the returned local handle would die with it.
v8::Local<v8::Value> ScriptArrays::value(Handle array) const {
    v8::Isolate* isolate = m_context.isolate();
    const auto found = m_arrays.find(array);
    if (found == m_arrays.end()) return v8::Undefined(isolate);
    return found->second.Get(isolate);
}

}  // namespace jscript
