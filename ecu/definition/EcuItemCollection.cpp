#include "ecu/definition/EcuItemCollection.h"

#include "ecu/definition/VynItem.h"
#include "framework/core/Exception.h"

namespace vorncom {

EcuItemCollection::~EcuItemCollection() {
    m_nameIndex.clear();
    destroyItems();
}

void EcuItemCollection::destroyItems() {
    // Last made, first freed: the allocator then takes each object and its
    // texts back at the end of the heap instead of sorting them into its
    // free lists one by one.
    while (!m_items.empty()) m_items.pop_back();
}

VynItem* EcuItemCollection::append(std::unique_ptr<VynItem> item) {
    m_dirty = true;
    ++m_changes;
    m_items.push_back(std::move(item));
    VynItem* added = m_items.back().get();
    added->setVynIndex(count() - 1);
    return added;
}

VynItem* EcuItemCollection::append(VynItem* item) { return append(std::unique_ptr<VynItem>(item)); }

VynItem* EcuItemCollection::insertAt(int position, std::unique_ptr<VynItem> item) {
    if (position < 0 || position >= count()) return append(std::move(item));
    m_dirty = true;
    ++m_changes;
    VynItem* added = item.get();
    m_items.insert(m_items.begin() + position, std::move(item));
    renumberFrom(position);
    return added;
}

void EcuItemCollection::copyFrom(const EcuItemCollection& source, Vyn* definition) {
    m_nameIndex.clear();
    clear();
    m_dirty = true;
    ++m_changes;
    m_items.reserve(source.m_items.size());
    for (const auto& item : source.m_items) {
        std::unique_ptr<VynItem> copy(static_cast<VynItem*>(item->clone()));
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
    for (const auto& item : m_items) m_nameIndex.add(item.get());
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

void EcuItemCollection::erase(VynItem* item) {
    const int position = item ? item->vynIndex() : -1;
    if (position < 0 || position >= count() || m_items[std::size_t(position)].get() != item)
        throw vorn::Exception(vorn::String(L"EcuItemCollection::erase: Object index was not valid."));
    removeAt(position);
}

void EcuItemCollection::removeAt(int position) {
    m_dirty = true;
    ++m_changes;
    if (position < 0 || position >= count()) return;
    m_items.erase(m_items.begin() + position);
    renumberFrom(position);
}

void EcuItemCollection::clear() {
    m_dirty = true;
    ++m_changes;
    destroyItems();
}

VynItem* EcuItemCollection::at(int position) const {
    if (position < 0 || position >= count()) return nullptr;
    return m_items[std::size_t(position)].get();
}

void EcuItemCollection::renumberFrom(int position) {
    for (int i = position; i < count(); ++i) m_items[std::size_t(i)]->setVynIndex(i);
}

}  // namespace vorncom
