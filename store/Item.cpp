#include "store/Item.h"

#include "store/DocumentReader.h"
#include "store/Value.h"

namespace corvane {

// A document holds millions of items: the record stays this small.
static_assert(sizeof(Item) <= 104);

namespace {
const PtrArray<ItemGroup> kNoGroups;
} // namespace

Item* Item::parent() const {
    return parentGroup ? parentGroup->parent : nullptr;
}

uint16_t Item::tid() const {
    return parentGroup ? parentGroup->tid : 0;
}

ItemGroup* Item::findGroup(uint16_t tid) const {
    for (ItemGroup* g : groups())
        if (g->tid == tid)
            return g;
    return nullptr;
}

ItemGroup* Item::findSpareGroup(uint16_t tid) const {
    for (ItemGroup* g : spareGroups())
        if (g->tid == tid)
            return g;
    return nullptr;
}

ValueHandle* Item::findValue(uint16_t vid) const {
    for (ValueHandle* v : values())
        if (v->vid() == vid)
            return v;
    return nullptr;
}

int Item::valuePosition(uint16_t vid) const {
    for (size_t i = 0; i < values().size(); ++i)
        if (values()[i]->vid() == vid)
            return int(i);
    return -1;
}

bool Item::isDetached() const {
    for (const Item* i = this; i; i = i->parent())
        if (i->detachedIndex >= 0)
            return true;
    return false;
}

bool Item::contains(const Item* other) const {
    for (const Item* i = other; i; i = i->parent())
        if (i == this)
            return true;
    return false;
}

const PtrArray<ItemGroup>& Item::spareGroups() const {
    return extras ? extras->spareGroups : kNoGroups;
}

void Item::readEntries() const {
    readUnreadItem(const_cast<Item*>(this));
}

ItemExtras& Item::ensureExtras() {
    if (!extras)
        extras = new ItemExtras;
    return *extras;
}

} // namespace corvane
