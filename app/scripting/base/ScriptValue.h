#pragma once
// The script values a view reads as the scripting engine hands them over:
// persistent handles with their kind, array elements, object properties by
// a key made once per isolate, function calls with a receiver, and
// conversion to and from variants. The engine implements these over its
// own handles; views depend on nothing else of it. GUI thread only.

#include "framework/core/Variant.h"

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
    virtual ~ScriptKey() = default;
};
using ScriptKeyPtr = std::shared_ptr<ScriptKey>;

class ScriptValue {
public:
    // Arrays and functions are their own kinds, not Object.
    enum Kind : int { Undefined, Null, Boolean, Number, Text, Array, Object, Function, Other };

    virtual ~ScriptValue() = default;
    virtual Kind kind() const = 0;
    virtual ScriptIsolate* isolate() const = 0;
    // Arrays: the length and element i (null past the end); 0 and null for
    // any other kind.
    virtual std::size_t length() const = 0;
    virtual ScriptValuePtr element(std::size_t index) const = 0;
    // Objects: the property (null when it does not exist).
    virtual ScriptValuePtr property(const ScriptKey& key) const = 0;
    // Functions: the result of calling with the receiver and the arguments;
    // null when the call threw (the engine reports the script error).
    virtual ScriptValuePtr call(const ScriptValuePtr& receiver, const std::vector<ScriptValuePtr>& arguments) const = 0;
    // Null for null, Empty for undefined.
    virtual Variant toVariant() const = 0;
    // The ECU object a script wrapper stands for; null for other values.
    virtual vorncom::MetaObject* metaObject() const { return nullptr; }
};

class ScriptIsolate {
public:
    virtual ~ScriptIsolate() = default;
    virtual ScriptKeyPtr makeKey(const std::string& name) = 0;
    virtual ScriptValuePtr fromVariant(const Variant& value) = 0;
};

}  // namespace vorn
