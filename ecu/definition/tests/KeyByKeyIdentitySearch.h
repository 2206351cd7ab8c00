// The identity object search as it reads, one "Name" key at a time: back to
// the nearest brace, on to its balanced end. Slow on purpose: the one-pass
// search is checked against it, by the tests and by the fuzz target.
#pragma once

#include "ecu/definition/FirmwarePackage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorncom::testing_support {

inline bool searchOneKeyAtATime(std::string_view bytes, std::size_t from, std::size_t& start, std::size_t& stop) {
    static constexpr std::string_view kKey = "\"Name\":";
    for (std::size_t at = bytes.find(kKey, from); at != std::string_view::npos; at = bytes.find(kKey, at + 1)) {
        const std::size_t brace = bytes.rfind('{', at);
        if (brace == std::string_view::npos || brace < from) continue;
        int64_t depth = 0;
        bool inString = false;
        for (std::size_t p = brace; p < bytes.size(); ++p) {
            const char c = bytes[p];
            if (inString) {
                if (c == '\\') ++p;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                if (p + 1 - brace > kMaxIdentityObjectBytes) break;
                start = brace;
                stop = p + 1;
                return true;
            }
        }
    }
    return false;
}

}  // namespace vorncom::testing_support
