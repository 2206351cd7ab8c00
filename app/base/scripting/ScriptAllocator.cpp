// Compiled without RTTI, as V8 is: a class deriving from one of V8's would
// otherwise name type information the library does not have.
#include "app/base/scripting/ScriptEngine.h"

#include <cstdlib>
#include <cstring>

namespace jscript {

void* JSIsolateArrayBufferAllocator::AllocateUninitialized(size_t length) { return std::malloc(length); }

void* JSIsolateArrayBufferAllocator::Allocate(size_t length) {
    void* block = AllocateUninitialized(length);
    if (block) std::memset(block, 0, length);
    return block;
}

void JSIsolateArrayBufferAllocator::Free(void* data, size_t) { std::free(data); }

}  // namespace jscript
