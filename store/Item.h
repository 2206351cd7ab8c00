#pragma once
// The nodes of a document tree: items carry values and child groups; a group
// holds the ordered children of one type id. The records come from the
// session's pools and their arrays from its arena, so they are compact: an
// item holds only what every item needs, and the rarely used parts (groups
// set aside, a reference's resolution cache) hang off one pointer.

#include "store/PtrArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvane {

class SessionImpl;
class ItemGroup;
class ValueHandle;
struct ReferenceCache;

// What only some items have; made on first need, released with the item.
struct ItemExtras {
    ReferenceCache* referenceCache = nullptr; // owned; reference items only
    PtrArray<ItemGroup> spareGroups;          // groups set aside, each with its former index
};

class Item {
public:
    Item(SessionImpl* owner, ItemGroup* parent) : session(owner), parentGroup(parent) {}
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Kept first, so that the owner is a single read.
    SessionImpl* session;
    ItemGroup* parentGroup; // null only for the root; kept while detached
    uint64_t valuesHash = 0;
    uint64_t treeHash = 0;
    uint64_t blockPosition = 0;
    void* clientPtr = nullptr;
    ItemExtras* extras = nullptr;
    // Body size as the file writer lays it out; 0 = to be recomputed.
    uint32_t bodySize = 0;
    uint32_t storedBlockSize = 0;
    int32_t detachedIndex = -1; // position it had, while detached
    bool bookmarked = false;    // some bookmark may point here
    // The entries are still in the bytes of the opened file, at
    // blockPosition: read on first reach of the values or groups.
    bool unread = false;
    // Where the item last stood in its group's list (groups hold at most
    // 65535): checked before a search, so that asking the index of every
    // item of a large group is not quadratic. Relaxed atomic, as readers on
    // several threads may refresh it at once.
    mutable std::atomic<uint16_t> positionHint{0};

    // In list order.
    PtrArray<ItemGroup>& groups() const {
        if (unread)
            readEntries();
        return m_groups;
    }
    // In the order they were added.
    PtrArray<ValueHandle>& values() const {
        if (unread)
            readEntries();
        return m_values;
    }
    // The arrays as they are, unread or not: for taking the item apart.
    PtrArray<ItemGroup>& heldGroups() { return m_groups; }
    PtrArray<ValueHandle>& heldValues() { return m_values; }

    bool isRoot() const { return parentGroup == nullptr; }
    // The tid of the item's group; 0 for the root.
    uint16_t tid() const;
    Item* parent() const;
    ItemGroup* findGroup(uint16_t tid) const;
    ItemGroup* findSpareGroup(uint16_t tid) const;
    ValueHandle* findValue(uint16_t vid) const;
    int valuePosition(uint16_t vid) const;
    // True when the item or one of its ancestors is detached.
    bool isDetached() const;
    // True when dst lies within this item's subtree (this item included).
    bool contains(const Item* other) const;
    // The groups set aside; empty when there are none.
    const PtrArray<ItemGroup>& spareGroups() const;
    ReferenceCache* referenceCache() const { return extras ? extras->referenceCache : nullptr; }
    // Made on first use (throws std::bad_alloc).
    ItemExtras& ensureExtras();

private:
    void readEntries() const;

    mutable PtrArray<ItemGroup> m_groups;
    mutable PtrArray<ValueHandle> m_values;
};

class ItemGroup {
public:
    ItemGroup(Item* parentItem, uint16_t typeId) : parent(parentItem), tid(typeId) {}
    ItemGroup(const ItemGroup&) = delete;
    ItemGroup& operator=(const ItemGroup&) = delete;

    static constexpr size_t kMaxItems = 65535;

    Item* parent; // kept first
    PtrArray<Item> items;    // attached, index 0 first
    PtrArray<Item> detached; // in the order they were detached
    uint64_t treeHash = 0;
    int32_t spareIndex = -1; // former list position while set aside
    uint16_t tid;

    uint16_t count() const { return uint16_t(items.size()); }
    int position(const Item* item) const {
        const uint16_t hint = item->positionHint.load(std::memory_order_relaxed);
        if (hint < items.size() && items[hint] == item)
            return hint;
        // One pass sets every item's hint, so the rest of the group is found
        // directly until the list changes.
        int found = -1;
        for (uint32_t i = 0; i < items.size(); ++i) {
            items[i]->positionHint.store(uint16_t(i), std::memory_order_relaxed);
            if (found < 0 && items[i] == item)
                found = int(i);
        }
        return found;
    }
};

} // namespace corvane
