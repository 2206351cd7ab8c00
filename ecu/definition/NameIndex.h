#pragma once
// The name index of one kind of object of a definition: exact and
// case-folded hash tables of the items' stored names and of their old names,
// and the list of items whose name is computed from an option, which are
// compared by their current names first. Lookups by name happen on every
// indirect axis, dynamic user scalar and comm-code text, so they are hashed.

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorncom {

class Vyn;
class VynItem;

// How a name is matched: with or without regard to case, and whether old
// names (aliases) count.
struct NameMatch {
    bool exactCase = false;
    bool includeAliases = true;
};

class NameIndex {
public:
    static constexpr int kBuckets = 1024;

    // Empties the dynamic-name list and all four tables.
    void clear();
    // Room for that many items' names, so that adding them grows nothing.
    void reserve(std::size_t items);
    // Takes the owner from the first item; enters the item's stored name and
    // each old name, exactly and folded. The last item added under a key
    // wins.
    void add(VynItem* item);
    // With dynamic names on in the owner, the items with computed names are
    // compared by their current names first; then the stored names; then,
    // when asked, the old names. Null when nothing matches; an empty name is
    // never found in the tables.
    VynItem* find(const vorn::String& name, NameMatch flags) const;
    // How many stored and old names were entered under the name's folded
    // key (an item's own name and alias count twice); a caller that must
    // have the first item of a name knows from it whether the table's last
    // one is the only one.
    int foldedEntryCount(const vorn::String& name) const;
    // find ignoring case with old names, for stored names only (no computed
    // names), with foldedEntryCount in entries: one key made for both.
    VynItem* findFolded(const vorn::String& name, int& entries) const;
    // The same for a name given as its folded key.
    VynItem* findFoldedKey(std::string_view folded, int& entries) const;
    // Whether some item's name is computed from an option.
    bool hasComputedNames() const { return !m_dynamicItems.empty(); }

    // The key of a name: its UTF-8 bytes, lowered byte by byte (A to Z only)
    // for the folded tables; and the bucket of a key, the low 10 bits of its
    // XXH32 with seed 0.
    static std::string key(const vorn::String& name, bool folded);
    static int bucketOf(const std::string& key);

private:
    // The nodes of all keys in one array, each bucket a chain through it
    // from its head: building the index makes no allocation per bucket.
    class Table {
    public:
        void clear();
        void reserve(std::size_t keys);
        void insert(std::string&& key, uint32_t hash, VynItem* item);
        VynItem* find(const std::string& key) const;
        int entries(const std::string& key) const;
        // The item and the entry count of the key; null and 0 for none.
        VynItem* find(const std::string& key, int& entries) const;
        // The same with the key's hash known.
        VynItem* find(std::string_view key, uint32_t hash, int& entries) const;
        int count() const { return int(m_nodes.size()); }

    private:
        static constexpr int32_t kEnd = -1;
        // A node keeps its key's whole hash: a chain is walked by it, and
        // only a key of the same hash is compared.
        struct Node {
            std::string key;
            VynItem* item;
            int entries;
            int32_t next;
            uint32_t hash;
        };
        // The key's node, kEnd for none.
        int32_t indexOf(std::string_view key, uint32_t hash) const;
        // Chains for a power of two of buckets at least the keys' count (the
        // low bits of the hash pick one), rebuilt when the keys outgrow them.
        void rechain(std::size_t buckets);
        std::vector<Node> m_nodes;
        std::vector<int32_t> m_heads = std::vector<int32_t>(kBuckets, kEnd);
    };

    Vyn* m_owner = nullptr;
    std::vector<VynItem*> m_dynamicItems;
    Table m_names, m_foldedNames;
    Table m_oldNames, m_foldedOldNames;
};

}  // namespace vorncom
