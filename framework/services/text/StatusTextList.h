#pragma once
// The list of entries (code, bit mask, text) through which channel and
// definition objects decode a status value into texts.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

class StatusTextList {
public:
    struct Entry {
        uint16_t code = 0;
        uint64_t mask = 0;
        String text;
    };

    // Replaces the entries (kept in the given order) and rebuilds the sorted copy.
    void setEntries(std::vector<Entry> list);
    void addEntry(const Entry& entry);
    // Rebuilds the copy ordered by code.
    void sortEntries();

    const std::vector<Entry>& entries() const { return m_entries; }
    const std::vector<Entry>& sortedEntries() const { return m_sorted; }

    bool flag = false;
    uint64_t mask = 0;

private:
    std::vector<Entry> m_entries;  // in stored order
    std::vector<Entry> m_sorted;   // by code, ascending
};

}  // namespace vorn
