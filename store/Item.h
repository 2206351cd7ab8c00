#pragma once
// The nodes of a document tree: items carry values and child groups; a group
// holds the ordered children of one type id.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

class SessionImpl;
class ItemGroup;
class ValueHandle;
struct ReferenceCache;

class Item {
public:
    Item(SessionImpl* owner, ItemGroup* parent) : session(owner), parentGroup(parent) {}
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Kept first, so that the owner is a single read.
    SessionImpl* session;
    ItemGroup* parentGroup; // null only for the root; kept while detached
    // Body size as the file writer lays it out; 0 = to be recomputed.
    uint32_t bodySize = 0;
    std::vector<ItemGroup*> groups;      // in list order
    std::vector<ValueHandle*> values;    // in the order they were added
    uint64_t valuesHash = 0;
    uint64_t treeHash = 0;
    ReferenceCache* referenceCache = nullptr; // owned; reference items only
    void* clientPtr = nullptr;
    int32_t detachedIndex = -1;          // position it had, while detached
    std::vector<ItemGroup*> spareGroups; // groups set aside, each with its former index
    uint64_t blockPosition = 0;
    uint32_t storedBlockSize = 0;
    bool bookmarked = false; // some bookmark may point here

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
};

class ItemGroup {
public:
    ItemGroup(Item* parentItem, uint16_t typeId) : parent(parentItem), tid(typeId) {}
    ItemGroup(const ItemGroup&) = delete;
    ItemGroup& operator=(const ItemGroup&) = delete;

    static constexpr size_t kMaxItems = 65535;

    Item* parent; // kept first
    uint16_t tid;
    std::vector<Item*> items;    // attached, index 0 first
    uint64_t treeHash = 0;
    std::vector<Item*> detached; // in the order they were detached
    int32_t spareIndex = -1;     // former list position while set aside

    uint16_t count() const { return uint16_t(items.size()); }
    int position(const Item* item) const;
};

} // namespace corvane
