#pragma once
// Enumeration settings archived by the name of their value, so that stored
// settings survive a renumbering and read an unknown name as the default.
// Binary archives keep the number.
#include "framework/core/Archive.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"

#include <cstdint>

namespace vorn {

enum class EnumNameMatch { Exact, IgnoreCase };

template <class E>
void archiveEnumByName(Archive& archive, E& value, const EnumTable<E>& table = EnumRegistry<E>::instance(),
                       EnumNameMatch match = EnumNameMatch::Exact) {
    if (archive.isBinary()) {
        int32_t number = static_cast<int32_t>(value);
        Archive::transferValue(archive, number);
        if (archive.isLoading()) value = static_cast<E>(number);
        return;
    }
    if (archive.isLoading()) {
        String name;
        archive.readString(name);
        value = match == EnumNameMatch::IgnoreCase ? table.parseIgnoringCase(name) : table.parse(name);
    } else {
        // An unknown value is written as the empty name, which reads back as
        // the default.
        archive.writeString(table.text(value));
    }
}

}  // namespace vorn
