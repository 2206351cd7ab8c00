#include "framework/services/text/BitStringTable.h"

#include "framework/core/Archive.h"

#include <algorithm>

namespace vorn {

namespace {

template <class T>
void attribute(Archive& archive, const wchar_t* name, T& value) {
    ArchiveAttribute scope(archive, String(name));
    if (scope.exists()) Archive::transferValue(archive, value);
}

}  // namespace

void BitStringItem::serialize(Archive& archive) {
    attribute(archive, L"priority", priority);
    attribute(archive, L"mask", mask);
    archiveStringAttribute(archive, L"string", string);
}

void BitStringTable::finalise() {
    lookup = items;
    std::sort(lookup.begin(), lookup.end(),
              [](const BitStringItem& a, const BitStringItem& b) { return a.priority < b.priority; });
}

const String* BitStringTable::find(uint64_t value) const {
    const uint64_t v = mask != 0 ? value & mask : value;
    for (const BitStringItem& item : lookup) {
        const bool matches = matchOnValue ? item.mask == v : (v & item.mask) == item.mask;
        if (matches) return &item.string;
    }
    return nullptr;
}

String BitStringTable::text(uint64_t value) const {
    const String* found = find(value);
    return found ? *found : String();
}

void BitStringTable::serialize(Archive& archive) {
    attribute(archive, L"match_on_value", matchOnValue);
    attribute(archive, L"mask", mask);
    {
        ArchiveElement element(archive, L"items");
        if (element.entered()) Archive::serializeList(archive, items);
    }
    if (archive.isLoading()) finalise();
}

}  // namespace vorn
