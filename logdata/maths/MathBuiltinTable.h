#pragma once
// The table the built-in catalogue is built from: one descriptor per
// callable form, in catalogue order.

#include "logdata/files/MathInfo.h"

#include <cstdint>
#include <vector>

namespace yev {

struct BuiltinDescriptor {
    MathOperation operation;
    int32_t argumentCount;
    const char* name;
    const char* signature;
    const char* help;
    uint32_t flags;
};

const std::vector<BuiltinDescriptor>& builtinDescriptors();

}  // namespace yev
