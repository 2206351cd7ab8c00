#include "ecu/definition/NameIndex.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/TextConversion.h"

#include <xxhash.h>

#include <type_traits>
#include <utility>

namespace vorncom {

std::string NameIndex::key(const vorn::String& name, bool folded) {
    // ASCII without NULs is its own UTF-8: narrowed (and folded) in one pass.
    const wchar_t* const chars = name.wc_str();
    const std::size_t length = name.length();
    std::string bytes(length, '\0');
    bool ascii = true;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = std::make_unsigned_t<wchar_t>(chars[i]);
        ascii = ascii && c - 1 < 0x7F;
        bytes[i] = static_cast<char>(folded && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (ascii) return bytes;
    bytes = vorn::toUtf8(name);
    if (folded)
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

int NameIndex::bucketOf(const std::string& key) {
    return static_cast<int>(XXH32(key.data(), key.size(), 0) & (kBuckets - 1));
}

namespace {

int bucketOfKey(std::string_view key) {
    return static_cast<int>(XXH32(key.data(), key.size(), 0) & (NameIndex::kBuckets - 1));
}

// The key with A to Z lowered.
std::string foldedCopy(const std::string& key) {
    std::string folded = key;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

void NameIndex::Table::clear() {
    m_nodes.clear();
    m_heads = emptyHeads();
}

int32_t NameIndex::Table::indexOf(std::string_view key, int bucket) const {
    int32_t at = m_heads[std::size_t(bucket)];
    while (at != kEnd && m_nodes[std::size_t(at)].key != key) at = m_nodes[std::size_t(at)].next;
    return at;
}

void NameIndex::Table::insert(std::string&& key, VynItem* item) {
    const int bucket = bucketOf(key);
    if (const int32_t at = indexOf(key, bucket); at != kEnd) {
        Node& same = m_nodes[std::size_t(at)];
        same.item = item;
        ++same.entries;
        return;
    }
    // New keys go to the front of their chain: each key is there once, so
    // the order in a chain changes nothing that is found.
    int32_t& head = m_heads[std::size_t(bucket)];
    m_nodes.push_back(Node{std::move(key), item, 1, head});
    head = int32_t(m_nodes.size() - 1);
}

VynItem* NameIndex::Table::find(const std::string& key) const {
    if (key.empty()) return nullptr;
    int entries = 0;
    return find(std::string_view(key), bucketOf(key), entries);
}

int NameIndex::Table::entries(const std::string& key) const {
    int entries = 0;
    find(std::string_view(key), bucketOf(key), entries);
    return entries;
}

VynItem* NameIndex::Table::find(const std::string& key, int& entries) const {
    return find(std::string_view(key), bucketOf(key), entries);
}

VynItem* NameIndex::Table::find(std::string_view key, int bucket, int& entries) const {
    const int32_t at = indexOf(key, bucket);
    if (at == kEnd) {
        entries = 0;
        return nullptr;
    }
    entries = m_nodes[std::size_t(at)].entries;
    return m_nodes[std::size_t(at)].item;
}

VynItem* NameIndex::findFolded(const vorn::String& name, int& entries) const {
    return findFoldedKey(key(name, true), entries);
}

VynItem* NameIndex::findFoldedKey(std::string_view folded, int& entries) const {
    // Both tables share the key's bucket: hashed once.
    const int bucket = bucketOfKey(folded);
    int names = 0, oldNames = 0;
    VynItem* found = m_foldedNames.find(folded, bucket, names);
    VynItem* old = m_foldedOldNames.find(folded, bucket, oldNames);
    entries = names + oldNames;
    return found ? found : old;
}

int NameIndex::foldedEntryCount(const vorn::String& name) const {
    const std::string folded = key(name, true);
    return m_foldedNames.entries(folded) + m_foldedOldNames.entries(folded);
}

void NameIndex::clear() {
    m_dynamicItems.clear();
    m_names.clear();
    m_foldedNames.clear();
    m_oldNames.clear();
    m_foldedOldNames.clear();
}

void NameIndex::reserve(std::size_t items) {
    m_names.reserve(items);
    m_foldedNames.reserve(items);
}

void NameIndex::add(VynItem* item) {
    if (!item) return;
    if (!m_owner) m_owner = item->vyn();
    if (item->nameSourceIndex() >= 0) m_dynamicItems.push_back(item);
    std::string exact = key(item->plainName(), false);
    m_foldedNames.insert(foldedCopy(exact), item);
    m_names.insert(std::move(exact), item);
    for (const vorn::String& old : item->aliases()) {
        std::string oldExact = key(old, false);
        m_foldedOldNames.insert(foldedCopy(oldExact), item);
        m_oldNames.insert(std::move(oldExact), item);
    }
}

VynItem* NameIndex::find(const vorn::String& name, NameMatch flags) const {
    if (m_owner && m_owner->dynamicNames()) {
        for (VynItem* item : m_dynamicItems) {
            const vorn::String current = item->name();
            if (flags.exactCase ? current == name : current.CmpNoCase(name) == 0) return item;
        }
    }
    VynItem* found = flags.exactCase ? m_names.find(key(name, false)) : m_foldedNames.find(key(name, true));
    if (!found && flags.includeAliases)
        found = flags.exactCase ? m_oldNames.find(key(name, false)) : m_foldedOldNames.find(key(name, true));
    return found;
}

}  // namespace vorncom
