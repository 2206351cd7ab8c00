#pragma once
// The functions the maths language offers of itself: one descriptor per
// callable form (name, argument count, the call form and help the editor
// shows, what the call needs of the log), in the order catalogues list
// them, with the machine operation that computes it.

#include "logdata/maths/MathProgram.h"

#include <cstdint>
#include <vector>

namespace yev {

struct BuiltinDescriptor {
    MathOperation operation;
    int32_t argumentCount;  // -1: any number
    const char* name;
    const char* signature;
    const char* help;
    uint32_t flags;  // MathFunctionFlag bits
};

// Every form, built-ins of one name in a row; built on first use.
const std::vector<BuiltinDescriptor>& builtinDescriptors();

}  // namespace yev
