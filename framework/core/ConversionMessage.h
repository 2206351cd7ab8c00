#pragma once
// The message of a text that gives no value of its type, as the number
// readings (fromString and the archives' integer reads) report it.

#include "framework/core/String.h"

#include <cstdint>
#include <type_traits>

namespace vorn {

// The type names conversion messages give; fixed, so they do not depend on
// the compiler's type information.
template <class T>
constexpr const char* conversionTypeName() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, signed char>) return "signed char";
    else if constexpr (std::is_same_v<T, unsigned char>) return "unsigned char";
    else if constexpr (std::is_same_v<T, int16_t>) return "short";
    else if constexpr (std::is_same_v<T, uint16_t>) return "unsigned short";
    else if constexpr (std::is_same_v<T, int>) return "int";
    else if constexpr (std::is_same_v<T, unsigned int>) return "unsigned int";
    else if constexpr (std::is_same_v<T, int64_t>) return "__int64";
    else if constexpr (std::is_same_v<T, uint64_t>) return "unsigned __int64";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else return "double";
}

// The message of a text that gives no value of the named type:
// Converting: "text" to type: name.
String conversionFailureMessage(const String& text, const char* typeName);

}  // namespace vorn
