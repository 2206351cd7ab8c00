#include "ecu/definition/NameIndex.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/TextConversion.h"

#include <xxhash.h>

namespace vorncom {

std::string NameIndex::key(const vorn::String& name, bool folded) {
    std::string bytes = vorn::toUtf8(name);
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

}  // namespace

void NameIndex::Table::clear() {
    for (auto& bucket : m_buckets) bucket.clear();
    m_count = 0;
}

void NameIndex::Table::insert(const std::string& key, VynItem* item) {
    auto& bucket = m_buckets[std::size_t(bucketOf(key))];
    for (Node& node : bucket) {
        if (node.key == key) {
            node.item = item;
            ++node.entries;
            return;
        }
    }
    bucket.push_back(Node{key, item, 1});
    ++m_count;
}

VynItem* NameIndex::Table::find(const std::string& key) const {
    if (key.empty()) return nullptr;
    for (const Node& node : m_buckets[std::size_t(bucketOf(key))])
        if (node.key == key) return node.item;
    return nullptr;
}

int NameIndex::Table::entries(const std::string& key) const {
    for (const Node& node : m_buckets[std::size_t(bucketOf(key))])
        if (node.key == key) return node.entries;
    return 0;
}

VynItem* NameIndex::Table::find(const std::string& key, int& entries) const {
    for (const Node& node : m_buckets[std::size_t(bucketOf(key))])
        if (node.key == key) {
            entries = node.entries;
            return node.item;
        }
    entries = 0;
    return nullptr;
}

VynItem* NameIndex::Table::find(std::string_view key, int bucket, int& entries) const {
    for (const Node& node : m_buckets[std::size_t(bucket)])
        if (node.key == key) {
            entries = node.entries;
            return node.item;
        }
    entries = 0;
    return nullptr;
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

void NameIndex::add(VynItem* item) {
    if (!item) return;
    if (!m_owner) m_owner = item->vyn();
    if (item->nameSourceIndex() >= 0) m_dynamicItems.push_back(item);
    const vorn::String& stored = item->plainName();
    m_names.insert(key(stored, false), item);
    m_foldedNames.insert(key(stored, true), item);
    for (const vorn::String& old : item->aliases()) {
        m_oldNames.insert(key(old, false), item);
        m_foldedOldNames.insert(key(old, true), item);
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
