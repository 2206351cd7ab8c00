/*
 * Keeps the objects in list order, with vynIndex equal to the position, and looks them up by name.
 * Objects come either from the heap or from the list's own blocks, and the deleter stored with
 * each one knows which. Changes to the list set m_dirty and raise m_changes; the next lookup then
 * rebuilds the name index, which holds plain pointers to the objects. Blocks are freed as a whole,
 * after the objects in them have been destroyed.
 */
#include "ecu/definition/EcuItemCollection.h"

#include "ecu/definition/VynItem.h"
#include "framework/core/Exception.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define VORN_ITEMS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ITEMS_ASAN 1
#endif
#endif
#if VORN_ITEMS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vorncom {

namespace {

// Room of the list's own storage that holds no object is unaddressable in
// sanitizer builds, so that a use after removal is caught as with the heap.
void poison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#if VORN_ITEMS_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

void unpoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#if VORN_ITEMS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

constexpr std::size_t kBlockBytes = std::size_t(1) << 18;
constexpr std::size_t kRoomAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

void EcuItemCollection::ItemDeleter::operator()(VynItem* item) const {
    // A heldSize of 0 marks a heap object. For any other size the memory belongs to a block, so
    // just the destructor runs and the room is poisoned until the block goes.
    if (!heldSize) {
        delete item;
        return;
    }
    item->~VynItem();
    poison(item, heldSize);
}

EcuItemCollection::~EcuItemCollection() {
    // The index points at the objects, so it is emptied before they are destroyed.
    m_nameIndex.clear();
    destroyItems();
}

void EcuItemCollection::destroyItems() {
    // Last made, first freed: the allocator then takes each object and its
    // texts back at the end of the heap instead of sorting them into its
    // free lists one by one.
    // Objects in the list's own storage lie side by side but each spans many
    // lines: the lines of one some places ahead are asked for while this one
    // is destroyed.
    constexpr std::size_t kAhead = 3;
    while (!m_items.empty()) {
        const std::size_t n = m_items.size();
        if (n > kAhead) {
            // With ten objects left, index 9 is destroyed while the lines of index 6 are fetched.
            // Heap objects have heldSize 0, so the loop does nothing for them.
            const Item& ahead = m_items[n - 1 - kAhead];
            const char* p = reinterpret_cast<const char*>(ahead.get());
            for (std::size_t at = 0; at < ahead.get_deleter().heldSize; at += 64) __builtin_prefetch(p + at);
        }
        m_items.pop_back();
    }
    // The poison marks must be lifted before the blocks return to the allocator, which may hand
    // the same memory out again.
    for (const Block& block : m_blocks) unpoison(block.bytes.get(), block.size);
    m_blocks.clear();
}

VynItem* EcuItemCollection::append(std::unique_ptr<VynItem> item) { return appendItem(Item(item.release())); }

VynItem* EcuItemCollection::appendItem(Item item) {
    m_dirty = true;
    ++m_changes;
    m_items.push_back(std::move(item));
    VynItem* added = m_items.back().get();
    added->setVynIndex(count() - 1);
    return added;
}

VynItem* EcuItemCollection::appendHeld(VynItem* item, std::size_t size) {
    return appendItem(Item(item, ItemDeleter{size}));
}

void* EcuItemCollection::holdRoom(std::size_t size) {
    // Rounding up keeps the next room aligned: with an alignment of 16, 100 bytes take 112.
    // releaseRoom must round the same way to find the end of the room.
    const std::size_t rounded = (size + kRoomAlignment - 1) / kRoomAlignment * kRoomAlignment;
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < rounded) {
        Block block;
        // An object larger than the usual 262,144 bytes gets a block of its own size. What was
        // left in the previous block stays unused.
        block.size = std::max(kBlockBytes, rounded);
        block.bytes.reset(new std::byte[block.size]);
        poison(block.bytes.get(), block.size);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    std::byte* room = block.bytes.get() + block.used;
    block.used += rounded;
    // Just the requested size is opened, so in sanitizer builds a write into the rounding bytes
    // can be caught.
    unpoison(room, size);
    return room;
}

void EcuItemCollection::releaseRoom(void* room, std::size_t size) {
    const std::size_t rounded = (size + kRoomAlignment - 1) / kRoomAlignment * kRoomAlignment;
    Block& block = m_blocks.back();
    // The room can be used again if it was the last one handed out; otherwise it stays taken until
    // the blocks are freed.
    if (static_cast<std::byte*>(room) + rounded == block.bytes.get() + block.used) block.used -= rounded;
    poison(room, size);
}

VynItem* EcuItemCollection::append(VynItem* item) { return append(std::unique_ptr<VynItem>(item)); }

VynItem* EcuItemCollection::insertAt(int position, std::unique_ptr<VynItem> item) {
    if (position < 0 || position >= count()) return append(std::move(item));
    m_dirty = true;
    ++m_changes;
    // The pointer is taken before release() empties the unique_ptr, because it is the return
    // value.
    VynItem* added = item.get();
    m_items.insert(m_items.begin() + position, Item(item.release()));
    renumberFrom(position);
    return added;
}

void EcuItemCollection::copyFrom(const EcuItemCollection& source, Vyn* definition) {
    m_nameIndex.clear();
    // The old content goes before the source is read, so source must be a different list. The
    // clones are heap objects, whatever storage the originals had.
    clear();
    m_dirty = true;
    ++m_changes;
    m_items.reserve(source.m_items.size());
    for (const auto& item : source.m_items) {
        Item copy(static_cast<VynItem*>(item->clone()));
        copy->setVyn(definition);
        m_items.push_back(std::move(copy));
    }
    renumberFrom(0);
    m_dirty = true;
    ++m_changes;
}

void EcuItemCollection::refreshNameIndex() {
    if (!m_dirty) return;
    m_nameIndex.clear();
    m_nameIndex.reserve(m_items.size());
    // The pass waits on memory: each item's fields are asked for eight
    // items ahead and its name's characters four ahead.
    const std::size_t n = m_items.size();
    // Items are added in list order, which decides the item kept for a shared key. m_dirty is
    // cleared after the loop, so an exception on the way leaves the index marked for a rebuild.
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 8 < n) {
            const VynItem* ahead = m_items[i + 8].get();
            __builtin_prefetch(&ahead->plainName());
            __builtin_prefetch(&ahead->aliases());
        }
        if (i + 4 < n) __builtin_prefetch(m_items[i + 4]->plainName().wc_str());
        m_nameIndex.add(m_items[i].get());
    }
    m_dirty = false;
}

VynItem* EcuItemCollection::find(const vorn::String& name, NameMatch flags) {
    refreshNameIndex();
    return m_nameIndex.find(name, flags);
}

VynItem* EcuItemCollection::findFirst(const vorn::String& name) {
    if (name.isEmpty()) return nullptr;
    refreshNameIndex();
    // The index folds ASCII letters only and keeps the last item of a key.
    bool ascii = true;
    for (const auto c : name) ascii = ascii && c.GetValue() < 128;
    // The index can answer if the name is pure ASCII, no item has a computed name and at most one
    // entry has the key. With two entries it would give the last one while the first is wanted, so
    // the list is walked.
    if (ascii && !m_nameIndex.hasComputedNames()) {
        int entries = 0;
        VynItem* found = m_nameIndex.findFolded(name, entries);
        if (entries <= 1) return found;
    }
    for (const auto& item : m_items) {
        if (item->name().CmpNoCase(name) == 0) return item.get();
        for (const vorn::String& old : item->aliases())
            if (old.CmpNoCase(name) == 0) return item.get();
    }
    return nullptr;
}

bool EcuItemCollection::findFirstFolded(std::string_view folded, VynItem*& found) {
    refreshNameIndex();
    // On false, found is not a usable answer and the caller has to fall back to findFirst.
    if (m_nameIndex.hasComputedNames()) return false;
    int entries = 0;
    found = m_nameIndex.findFoldedKey(folded, entries);
    return entries <= 1;
}

void EcuItemCollection::erase(VynItem* item) {
    const int position = item ? item->vynIndex() : -1;
    // Comparing the pointer as well as the range stops an object of another list, or one with an
    // outdated index, from removing whatever sits at that position. Null arrives here as -1 and
    // throws too.
    if (position < 0 || position >= count() || m_items[std::size_t(position)].get() != item)
        throw vorn::Exception(vorn::String(L"EcuItemCollection::erase: Object index was not valid."));
    removeAt(position);
}

void EcuItemCollection::removeAt(int position) {
    // The index keeps a pointer to the removed object until its next rebuild, so m_dirty has to be
    // set for lookups to go through refreshNameIndex. The change count rises even if the position
    // is outside the list.
    m_dirty = true;
    ++m_changes;
    if (position < 0 || position >= count()) return;
    m_items.erase(m_items.begin() + position);
    // Removing position 2 of five moves the objects at 3 and 4 to 2 and 3, and their indices
    // follow.
    renumberFrom(position);
}

void EcuItemCollection::clear() {
    m_dirty = true;
    ++m_changes;
    destroyItems();
}

void EcuItemCollection::renumberFrom(int position) {
    for (int i = position; i < count(); ++i) m_items[std::size_t(i)]->setVynIndex(i);
}

}  // namespace vorncom
