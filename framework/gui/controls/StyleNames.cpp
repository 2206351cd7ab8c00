/*
 * Stores style names in hashed chains and offers two helpers for byte strings. An insert hashes
 * the key, searches its chain and links a new entry at the head. Entries never move, so a returned
 * StyleName pointer holds until clear or the table's destruction.
 */
#include "framework/gui/controls/StyleNames.h"

#include <xxhash.h>

#include <cstring>
#include <cwctype>

namespace vorn::gui::wx {

namespace {
int hashOf(const std::string& bytes) { return int(XXH32(bytes.data(), bytes.size(), 0)); }
}  // namespace

// The hash reads the member name, so name must stay declared before hash.
StyleName::StyleName(int id_, const char* name_) : name(name_ ? name_ : ""), id(id_), hash(hashOf(name)) {}

// A negative hash is fine: the mask keeps the low ten bits, so -1 gives bucket 1023. This needs
// kBuckets to be a power of two.
std::size_t StyleNameTable::bucketOf(const std::string& key) { return std::size_t(hashOf(key)) & (kBuckets - 1); }

StyleNameTable::Entry* StyleNameTable::find(const std::string& key, std::size_t bucket) const {
    if (bucket >= kBuckets) return nullptr;
    for (Entry* entry = m_buckets[bucket]; entry; entry = entry->next)
        if (sameBytes(entry->key, key)) return entry;
    return nullptr;
}

std::pair<StyleName*, bool> StyleNameTable::insert(const std::string& key, const StyleName& name) {
    const std::size_t bucket = bucketOf(key);
    // For a duplicate key the passed name is ignored.
    if (Entry* existing = find(key, bucket)) return {&existing->name, false};
    auto* entry = new Entry{m_buckets[bucket], key, name};
    m_buckets[bucket] = entry;
    ++m_count;
    return {&entry->name, true};
}

void StyleNameTable::clear() {
    for (Entry*& head : m_buckets) {
        while (head) {
            Entry* next = head->next;
            delete head;
            head = next;
        }
    }
    m_count = 0;
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size() && std::iswspace(static_cast<unsigned char>(text[begin]))) ++begin;
    // The search starts after the leading blanks; trailing ones before the NUL go next.
    std::size_t end = text.find('\0', begin);
    if (end == std::string::npos) end = text.size();
    while (end > begin && std::iswspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool sameBytes(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vorn::gui::wx
