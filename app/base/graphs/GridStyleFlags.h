#pragma once
// The style bits of the older cell grid and of the axis headers' grids, with
// their names in layouts:
//   1 "MetaGridStyleDisplayAxes" (model axis 1 is the column axis),
//   2 "MetaGridStyleGradient", 4 "MetaGridStyleAutoSize".
// A flag set is written as the names of its named bits in increasing bit
// order joined by "|"; bits without a name are left out. Reading splits at
// "|", trims each part and ignores words it does not know.
//
// The name table is made on first use and lives for the process.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {
class Archive;
}

enum MetaGridStyle : int {
    kMetaGridStyleDisplayAxes = 1,
    kMetaGridStyleGradient = 2,
    kMetaGridStyleAutoSize = 4,
};

class MetaGridStyleNames {
public:
    struct Entry {
        vorn::String name;
        int value = 0;
    };

    static const MetaGridStyleNames& instance();

    vorn::String text(int flags) const;
    int flags(const vorn::String& text) const;
    // 0 when the name is unknown.
    int value(const vorn::String& name) const;
    // In registration order.
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    MetaGridStyleNames();
    void add(const wchar_t* name, int value);

    std::vector<Entry> m_entries;
};

// Archives a style under key as its text (as an integer in an archive of
// plain values); reading starts from 0.
void serializeMetaGridStyle(vorn::Archive& archive, const char* key, int& style);
