#pragma once
// Script values as native code keeps them: persistent handles to values of
// one engine isolate with their kind, array elements, object properties by
// a key made once per isolate, function calls with a receiver, and
// conversion to and from variants. Each operation opens its own scopes and
// works in the value's own context, so callers need not be inside one.
// GUI thread (the thread of the value's isolate).

#include "framework/core/Variant.h"

#include <v8.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
class MetaObject;
}

namespace vorn {

class ScriptIsolate;
class ScriptValue;
using ScriptValuePtr = std::shared_ptr<ScriptValue>;

// A property name as a persistent script string of one isolate.
class ScriptKey {
public:
    ScriptKey(v8::Isolate* isolate, const std::string& name);
    ScriptKey(const ScriptKey&) = delete;
    ScriptKey& operator=(const ScriptKey&) = delete;
    v8::Local<v8::String> local(v8::Isolate* isolate) const { return m_name.Get(isolate); }

private:
    v8::Global<v8::String> m_name;
};
using ScriptKeyPtr = std::shared_ptr<ScriptKey>;

class ScriptValue {
public:
    // Arrays and functions are their own kinds, not Object.
    enum Kind : int { Undefined, Null, Boolean, Number, Text, Array, Object, Function, Other };

    // The value in the context (empty: the isolate's current one, or the
    // value's creation context for objects).
    ScriptValue(v8::Isolate* isolate, v8::Local<v8::Value> value, v8::Local<v8::Context> context = {});
    ScriptValue(const ScriptValue&) = delete;
    ScriptValue& operator=(const ScriptValue&) = delete;
    // Null for an empty handle.
    static ScriptValuePtr of(v8::Isolate* isolate, v8::Local<v8::Value> value, v8::Local<v8::Context> context = {});

    Kind kind() const { return m_kind; }
    // The value face of its isolate.
    ScriptIsolate* isolate() const;
    v8::Isolate* engine() const { return m_isolate; }
    v8::Local<v8::Value> local() const { return m_value.Get(m_isolate); }
    // The same script value (strict identity).
    bool sameAs(const ScriptValue& other) const;

    // Arrays: the length and element i (null past the end); 0 and null for
    // any other kind.
    std::size_t length() const;
    ScriptValuePtr element(std::size_t index) const;
    // Objects: the property (null when it does not exist or its read threw).
    ScriptValuePtr property(const ScriptKey& key) const;
    // Functions: the result of calling with the receiver (null: undefined)
    // and the arguments; null when the call threw (reported as a script
    // error without owner) or the value is no function.
    ScriptValuePtr call(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>& arguments) const;
    // Null for null, Empty for undefined; arrays to lists, objects to maps.
    Variant toVariant() const;
    // The ECU object a script wrapper stands for; null for other values and
    // once the object is gone.
    vorncom::MetaObject* metaObject() const;

private:
    v8::Local<v8::Context> context() const;

    v8::Isolate* m_isolate;
    v8::Global<v8::Value> m_value;
    v8::Global<v8::Context> m_context;
    Kind m_kind = Undefined;
};

// The value face of one engine isolate, made on first use and kept until
// the isolate is disposed (JSIsolate forgets it first).
class ScriptIsolate {
public:
    explicit ScriptIsolate(v8::Isolate* isolate) : m_isolate(isolate) {}
    ~ScriptIsolate();
    ScriptIsolate(const ScriptIsolate&) = delete;
    ScriptIsolate& operator=(const ScriptIsolate&) = delete;

    // The isolate's face; null for a null isolate. Any thread.
    static ScriptIsolate* of(v8::Isolate* isolate);
    static void forget(v8::Isolate* isolate);

    v8::Isolate* engine() const { return m_isolate; }
    ScriptKeyPtr makeKey(const std::string& name);
    // In the isolate's current context, else in a context of its own.
    ScriptValuePtr fromVariant(const Variant& value);

private:
    v8::Isolate* m_isolate;
    v8::Global<v8::Context> m_scratch;
};

}  // namespace vorn
