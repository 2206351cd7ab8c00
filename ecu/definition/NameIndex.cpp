/*
 * Maps names to items through four hash tables: stored names and old names, each under an exact
 * and a folded key. add turns every name into both keys, and lookups must build theirs with the
 * same key function or they miss. A table holds its nodes in one array and links them by index, so
 * growing the array leaves the chains intact. Items with computed names are also listed apart,
 * because find has to compare their current names one by one.
 */
#include "ecu/definition/NameIndex.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/TextConversion.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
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
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so lowering A to Z cannot damage
    // them; accented capitals keep their case in the key.
    if (folded)
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return bytes;
}

// Masking with 1023 replaces a modulo because kBuckets is a power of two. A table that has grown
// masks with its own larger size, so this result fits only tables of kBuckets heads.
int NameIndex::bucketOf(const std::string& key) {
    return static_cast<int>(XXH32(key.data(), key.size(), 0) & (kBuckets - 1));
}

namespace {

uint32_t hashOf(std::string_view key) { return XXH32(key.data(), key.size(), 0); }

// The key with A to Z lowered.
std::string foldedCopy(const std::string& key) {
    std::string folded = key;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace

// The head array keeps its grown size; resetting each head to kEnd is essential, since old indices
// would point past the emptied nodes.
void NameIndex::Table::clear() {
    m_nodes.clear();
    std::fill(m_heads.begin(), m_heads.end(), kEnd);
}

void NameIndex::Table::reserve(std::size_t keys) {
    m_nodes.reserve(keys);
    // Rounded up to a power of two for the mask: 1500 keys give 2048 buckets, while 1024 or fewer
    // leave the initial array alone.
    if (keys > m_heads.size()) rechain(std::bit_ceil(keys));
}

// Relinks every node from its stored hash, so no key is hashed again and no node moves.
void NameIndex::Table::rechain(std::size_t buckets) {
    m_heads.assign(buckets, kEnd);
    const std::size_t mask = buckets - 1;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        int32_t& head = m_heads[m_nodes[i].hash & mask];
        m_nodes[i].next = head;
        head = int32_t(i);
    }
}

// Relies on m_heads never being empty and on its size being a power of two.
int32_t NameIndex::Table::indexOf(std::string_view key, uint32_t hash) const {
    int32_t at = m_heads[hash & (m_heads.size() - 1)];
    while (at != kEnd) {
        const Node& node = m_nodes[std::size_t(at)];
        if (node.hash == hash && node.key == key) break;
        at = node.next;
    }
    return at;
}

void NameIndex::Table::insert(std::string&& key, uint32_t hash, VynItem* item) {
    if (const int32_t at = indexOf(key, hash); at != kEnd) {
        // A repeated key adds no node: the newer item replaces the older and the count records
        // that there were several.
        Node& same = m_nodes[std::size_t(at)];
        same.item = item;
        ++same.entries;
        return;
    }
    // New keys go to the front of their chain: each key is there once, so
    // the order in a chain changes nothing that is found.
    int32_t& head = m_heads[hash & (m_heads.size() - 1)];
    // The new node takes the old head as its next before head is overwritten. The reference stays
    // valid because push_back grows m_nodes, not m_heads.
    m_nodes.push_back(Node{std::move(key), item, 1, head, hash});
    head = int32_t(m_nodes.size() - 1);
    // Keeps chains at two nodes on average at most: with 1024 buckets, the 2049th key doubles them
    // to 2048.
    if (m_nodes.size() > 2 * m_heads.size()) rechain(2 * m_heads.size());
}

VynItem* NameIndex::Table::find(const std::string& key) const {
    // Only this overload turns an empty key away; the ones that report entries look it up like any
    // other.
    if (key.empty()) return nullptr;
    int entries = 0;
    return find(std::string_view(key), hashOf(key), entries);
}

int NameIndex::Table::entries(const std::string& key) const {
    int entries = 0;
    find(std::string_view(key), hashOf(key), entries);
    return entries;
}

VynItem* NameIndex::Table::find(const std::string& key, int& entries) const {
    return find(std::string_view(key), hashOf(key), entries);
}

VynItem* NameIndex::Table::find(std::string_view key, uint32_t hash, int& entries) const {
    const int32_t at = indexOf(key, hash);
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
    // Both tables take the key's hash: hashed once.
    const uint32_t hash = hashOf(folded);
    int names = 0, oldNames = 0;
    VynItem* found = m_foldedNames.find(folded, hash, names);
    VynItem* old = m_foldedOldNames.find(folded, hash, oldNames);
    // The count spans both tables even when the stored name wins: two items named alike plus one
    // alias of that name give 3.
    entries = names + oldNames;
    return found ? found : old;
}

int NameIndex::foldedEntryCount(const vorn::String& name) const {
    const std::string folded = key(name, true);
    return m_foldedNames.entries(folded) + m_foldedOldNames.entries(folded);
}

// m_owner is kept, so items added afterwards do not replace it.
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
    const auto enter = [&](Table& exactTable, Table& foldedTable, const vorn::String& name) {
        std::string exact = key(name, false);
        std::string folded = foldedCopy(exact);
        // Both hashes must be taken before the moves below empty the strings. "Abc" needs two
        // hashes, "abc" just one.
        const uint32_t foldedHash = hashOf(folded);
        // A key without capitals is its own folded key: hashed once.
        const uint32_t exactHash = folded == exact ? foldedHash : hashOf(exact);
        foldedTable.insert(std::move(folded), foldedHash, item);
        exactTable.insert(std::move(exact), exactHash, item);
    };
    enter(m_names, m_foldedNames, item->plainName());
    for (const vorn::String& old : item->aliases()) enter(m_oldNames, m_foldedOldNames, old);
}

VynItem* NameIndex::find(const vorn::String& name, NameMatch flags) const {
    // The first match in order of adding wins here, whereas the tables return the last item added.
    // With no match the search goes on to the stored names, which computed-name items were entered
    // under too.
    if (m_owner && m_owner->dynamicNames()) {
        for (VynItem* item : m_dynamicItems) {
            const vorn::String current = item->name();
            if (flags.exactCase ? current == name : current.CmpNoCase(name) == 0) return item;
        }
    }
    VynItem* found = flags.exactCase ? m_names.find(key(name, false)) : m_foldedNames.find(key(name, true));
    // An old name counts only when no stored name matches, so an alias cannot hide another item's
    // own name.
    if (!found && flags.includeAliases)
        found = flags.exactCase ? m_oldNames.find(key(name, false)) : m_foldedOldNames.find(key(name, true));
    return found;
}

}  // namespace vorncom
