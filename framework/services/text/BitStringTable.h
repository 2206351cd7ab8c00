#pragma once
// Turns a raw integer value into a text: a status word into the name of its
// active state (bit mode) or an enumerated value into its label (value mode).

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

class Archive;

struct BitStringItem {
    uint16_t priority = 0;  // items are tried in ascending priority
    uint64_t mask = 0;      // bits that must be set, or the value to match
    String string;

    void serialize(Archive& archive);
};

class BitStringTable {
public:
    // Appends a copy; finalise() makes it visible to lookups.
    void addItem(const BitStringItem& item) { items.push_back(item); }
    // Rebuilds the lookup order from the items, by priority.
    void finalise();

    // The text of the first matching item in priority order; null when none matches.
    const String* find(uint64_t value) const;
    // The text find() gives, or the empty String.
    String text(uint64_t value) const;

    // Both directions; owners call it inside their own "bit_string" element.
    void serialize(Archive& archive);

    std::vector<BitStringItem> items;   // in the order added or loaded; archived
    std::vector<BitStringItem> lookup;  // items by priority; read by lookups
    bool matchOnValue = false;
    uint64_t mask = 0;  // when not 0, values are ANDed with it first
};

}  // namespace vorn
