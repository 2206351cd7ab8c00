/*
 * Builds message texts: decimal turns a number into text, and fill puts such texts into the places
 * of a pattern.
 */
#pragma once
// Filling the %0 and %1 places of the maths messages.

#include "framework/core/String.h"

#include <cstdint>

namespace yev::mathtext {

inline vorn::String decimal(int64_t value) {
    return vorn::String(wxString::Format("%lld", static_cast<long long>(value)));
}

inline vorn::String fill(const char* pattern, const vorn::String& a) {
    vorn::String s(pattern);
    s.replaceAll("%0", a);
    return s;
}

inline vorn::String fill(const char* pattern, const vorn::String& a, const vorn::String& b) {
    vorn::String s = fill(pattern, a);
    // This second pass also sees any text that came in with a.
    s.replaceAll("%1", b);
    return s;
}

}  // namespace yev::mathtext
