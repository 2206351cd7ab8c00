#pragma once
// Script arrays of one context, kept by handle between calls into scripts:
// a native hands the same array to a script function from call to call
// (the site coordinates of a function object) without holding engine
// handles itself. The context's thread; the context outlives the arrays,
// which go with their release or with this object.

#include "app/base/scripting/ScriptContext.h"

#include <cstdint>
#include <map>

namespace jscript {

class ScriptArrays {
public:
    // 0 is no array.
    using Handle = uint64_t;

    explicit ScriptArrays(Context& context) : m_context(context) {}
    ~ScriptArrays();
    ScriptArrays(const ScriptArrays&) = delete;
    ScriptArrays& operator=(const ScriptArrays&) = delete;

    // A new array of that length, its elements undefined, kept until
    // released.
    Handle newArray(uint32_t length);
    // 0 for a handle that names no array.
    uint32_t length(Handle array) const;
    // The element becomes the value as an unsigned integer number; an index
    // past the end lengthens the array, an unknown handle does nothing.
    void setUnsigned(Handle array, uint32_t index, uint32_t value);
    void release(Handle array);
    size_t count() const { return m_arrays.size(); }

    // The script's array (undefined for an unknown handle). The caller holds
    // a handle scope.
    v8::Local<v8::Value> value(Handle array) const;

private:
    Context& m_context;
    std::map<Handle, v8::Global<v8::Array>> m_arrays;
    Handle m_next = 1;
};

}  // namespace jscript
