#pragma once
// The owning list of one kind of object of a definition. Every object's
// position is its vynIndex; objects are found by name through a name index
// rebuilt on the first lookup after a change; removals keep positions and
// indices in step, and renumberReferences tells the objects of another list
// which index replaced which.

#include "ecu/definition/NameIndex.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <new>
#include <utility>
#include <vector>

namespace vorncom {

class Vyn;
class VynItem;

class EcuItemCollection {
public:
    EcuItemCollection() = default;
    EcuItemCollection(const EcuItemCollection&) = delete;
    EcuItemCollection& operator=(const EcuItemCollection&) = delete;
    // Destroys the name index, then every object from the last to the first.
    ~EcuItemCollection();

    // Takes the object; its vynIndex becomes its position. Returns it.
    VynItem* append(std::unique_ptr<VynItem> item);
    VynItem* append(VynItem* item);
    // Makes a T in the list's own storage and appends it: objects made one
    // after the other, as a reader makes them, lie side by side there, and
    // their room is given back all at once when the list is cleared or
    // destroyed (a removed one's room stays held until then).
    template <class T, class... Args>
    T* emplace(Args&&... args) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        void* room = holdRoom(sizeof(T));
        T* item = nullptr;
        try {
            item = ::new (room) T(std::forward<Args>(args)...);
        } catch (...) {
            releaseRoom(room, sizeof(T));
            throw;
        }
        return static_cast<T*>(appendHeld(item, sizeof(T)));
    }
    // Inserts at a position (appends for a position outside the list) and
    // gives every object from there on its new position.
    VynItem* insertAt(int position, std::unique_ptr<VynItem> item);
    // Replaces the content by clones of source's objects bound to definition.
    void copyFrom(const EcuItemCollection& source, Vyn* definition);
    // The object of that name; rebuilds the name index first when the list
    // changed.
    VynItem* find(const vorn::String& name, NameMatch flags = NameMatch());
    // The first item in list order whose current name or one of whose old
    // names equals the text ignoring case; null for none or an empty text.
    // Hashed when the name is unambiguous, else a walk of the list.
    VynItem* findFirst(const vorn::String& name);
    // findFirst for a non-empty ASCII name given as its folded key (see
    // NameIndex::key): true with the answer in found when the index decides
    // alone; false when findFirst must compare the names.
    bool findFirstFolded(std::string_view folded, VynItem*& found);
    // Removes the object at the position its vynIndex names; throws
    // vorn::Exception "EcuItemCollection::erase: Object index was not valid."
    // (removing nothing) when that position does not hold it.
    void erase(VynItem* item);
    // Destroys the object at the position and renumbers the ones after it;
    // a position outside the list removes nothing.
    void removeAt(int position);
    // Removes every object for which keep answers false, from the end.
    template <class Keep>
    void removeIf(Keep keep) {
        for (int i = count() - 1; i >= 0; --i)
            if (!keep(*m_items[std::size_t(i)])) removeAt(i);
    }
    void clear();
    // After the object at removedIndex was removed from this list: for k
    // from removedIndex to count() (inclusive), every object of the
    // referring list, in order, gets operation(object, k, p) with p = -1
    // for k = removedIndex and k - 1 after it.
    template <class Operation>
    void renumberReferences(EcuItemCollection& referring, int removedIndex, Operation operation) const {
        const int n = count();
        for (int k = removedIndex; k <= n; ++k) {
            const int replacement = k == removedIndex ? -1 : k - 1;
            for (int i = 0; i < referring.count(); ++i) operation(*referring.at(i), k, replacement);
        }
    }

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // Null for a position outside the list.
    VynItem* at(int position) const {
        return position < 0 || position >= count() ? nullptr : m_items[std::size_t(position)].get();
    }
    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    // Counts additions and removals; caches over the objects compare it.
    uint64_t changeCount() const { return m_changes; }

private:
    // Deletes an object from the heap, or only destroys one in the list's
    // own storage (heldSize its size there).
    struct ItemDeleter {
        std::size_t heldSize = 0;
        void operator()(VynItem* item) const;
    };
    using Item = std::unique_ptr<VynItem, ItemDeleter>;
    struct Block {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t used = 0;
        std::size_t size = 0;
    };

    void renumberFrom(int position);
    void destroyItems();
    void refreshNameIndex();
    void* holdRoom(std::size_t size);
    // Gives back the room of an object whose construction failed.
    void releaseRoom(void* room, std::size_t size);
    VynItem* appendHeld(VynItem* item, std::size_t size);
    VynItem* appendItem(Item item);

    std::vector<Item> m_items;
    std::vector<Block> m_blocks;
    bool m_dirty = true;
    uint64_t m_changes = 0;
    NameIndex m_nameIndex;
};

}  // namespace vorncom
