#pragma once
// The value table of an enumerated log channel: one row per value with its
// text, as a log file keeps it beside the channel's samples.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorncom {

struct LogValueTable {
    struct Row {
        uint16_t index = 0;
        uint64_t value = 0;
        vorn::String text;
        bool operator==(const Row& other) const = default;
    };
    std::vector<Row> rows;
    std::vector<Row> secondRows;
    bool flag = false;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
};

}  // namespace vorncom
