#include "store/Tree.h"

#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

// Clears cached tree hashes and block sizes from an item up to the root. A
// node's cache is filled only with those of its attached descendants, so the
// ancestors of a clear node are clear too and the walk stops there.
void pathChanged(Item* item) {
    while (item && (item->treeHash || item->bodySize)) {
        item->treeHash = 0;
        item->bodySize = 0;
        ItemGroup* g = item->parentGroup;
        if (!g)
            break;
        g->treeHash = 0;
        item = g->parent;
    }
}

// Takes a group out of its parent's list: set aside (keeping its former index)
// or released.
void takeOutOfList(ItemGroup* g, bool setAside) {
    Item* parent = g->parent;
    SessionImpl* s = parent->session;
    if (setAside) {
        // Room first, so that a failure leaves the group where it was.
        parent->ensureExtras().spareGroups.roomForOne(s->arena());
    }
    int32_t index = parent->groups().indexOf(g);
    parent->groups().erase(size_t(index));
    if (setAside) {
        g->spareIndex = index;
        parent->extras->spareGroups.push_back(s->arena(), g);
    } else {
        s->releaseGroup(g);
    }
}

// A set-aside group returns to the end of the list.
void revive(ItemGroup* g) {
    Item* parent = g->parent;
    parent->groups().roomForOne(parent->session->arena());
    parent->extras->spareGroups.eraseOne(g);
    parent->groups().push_back(parent->session->arena(), g);
    g->spareIndex = -1;
}

size_t attachedCount(const Item* item, uint16_t tid) {
    if (ItemGroup* g = item->findGroup(tid))
        return g->items.size();
    return 0;
}

// The group of tid to append to: the listed one, a revived one, or a new one
// at the end of the list.
ItemGroup* groupForAppend(Item* item, uint16_t tid) {
    if (ItemGroup* g = item->findGroup(tid))
        return g;
    if (ItemGroup* g = item->findSpareGroup(tid)) {
        revive(g);
        return g;
    }
    SessionImpl* s = item->session;
    item->groups().roomForOne(s->arena());
    ItemGroup* g = s->newGroup(item, tid);
    item->groups().push_back(s->arena(), g);
    return g;
}

// Gives the target count new items in its group of tid. Copying an empty
// group (a file may hold one) still gives the target that group, so that the
// copy has the source's shape and hash.
int appendCopies(Item* target, uint16_t tid, size_t count) {
    if (count > 0)
        return appendItems(target, tid, uint32_t(count));
    if (!target->findGroup(tid))
        childrenChanged(target, groupForAppend(target, tid));
    return 0;
}

// Depth first, from a work list rather than by recursion, so that a tree of
// any depth copies in a bounded stack. Each item's values are copied before
// its groups, and each group's items are appended before its first child is
// copied, as a recursive copy would. The target must not lie in the source's
// subtree; a failure leaves what was copied before it.
int copyContentsDirect(Item* source, Item* target) {
    struct Frame {
        Item* from;
        Item* to;
        size_t group = 0;          // the source group being copied
        ItemGroup* into = nullptr; // its counterpart once the items are appended
        size_t first = 0;          // where the appended items start in it
        size_t next = 0;           // the next child to copy
    };
    if (int code = copyValues(source, target))
        return code;
    std::vector<Frame> work;
    work.push_back({source, target});
    while (!work.empty()) {
        Frame& f = work.back();
        if (f.group == f.from->groups().size()) {
            work.pop_back();
            continue;
        }
        ItemGroup* g = f.from->groups()[f.group];
        if (!f.into) {
            f.first = attachedCount(f.to, g->tid);
            if (int code = appendCopies(f.to, g->tid, g->items.size()))
                return code;
            f.into = f.to->findGroup(g->tid);
            f.next = 0;
        }
        if (f.next == g->items.size()) {
            ++f.group;
            f.into = nullptr;
            continue;
        }
        Item* from = g->items[f.next];
        Item* to = f.into->items[f.first + f.next];
        ++f.next;
        if (int code = copyValues(from, to))
            return code;
        work.push_back({from, to}); // f is not used past this point
    }
    return 0;
}

} // namespace

void valuesChanged(Item* item) {
    item->valuesHash = 0;
    pathChanged(item);
}

void childrenChanged(Item* parent, ItemGroup* group) {
    if (group)
        group->treeHash = 0;
    pathChanged(parent);
}

void dataSizeRewritten(SessionImpl* session, const ValueHandle* dataSize) {
    // A handle does not know its item: the session's items are searched,
    // which only this rare write pays for.
    Item* owner = nullptr;
    forEachOwnedItem(session, [&](Item* item) {
        if (!owner && item->findValue(VID_DATA_SIZE) == dataSize)
            owner = item;
    });
    // A clear size has clear ancestors (sizes are filled children first).
    for (Item* item = owner; item && item->bodySize; item = item->parent())
        item->bodySize = 0;
}

int appendItems(Item* item, uint16_t tid, uint32_t count) {
    if (!isTid(tid))
        return QX5_INVALID_PARAMETER;
    if (count == 0)
        return 0;
    size_t existing = attachedCount(item, tid);
    if (!item->findGroup(tid))
        if (ItemGroup* spare = item->findSpareGroup(tid))
            existing = spare->items.size();
    if (count > ItemGroup::kMaxItems - existing)
        return QX5_INVALID_PARAMETER;
    ItemGroup* g = groupForAppend(item, tid);
    SessionImpl* s = item->session;
    g->items.roomFor(s->arena(), count);
    for (uint32_t i = 0; i < count; ++i)
        g->items.push_back(s->arena(), s->newItem(g));
    childrenChanged(item, g);
    return 0;
}

int deleteItem(Item* item) {
    ItemGroup* g = item->parentGroup;
    if (!g)
        return QX5_TYPE_NOT_FOUND;
    int pos = g->position(item);
    // A detached item is kept for undo; it goes when its owner is deleted.
    if (item->detachedIndex >= 0 || pos < 0)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    Item* parent = g->parent;
    s->index.subtreeRemoved(item);
    childrenChanged(parent, g);
    g->items.erase(size_t(pos));
    s->destroyItem(item);
    if (g->items.empty())
        takeOutOfList(g, !g->detached.empty());
    return 0;
}

int deleteItems(Item* item, uint16_t tid) {
    ItemGroup* g = item->findGroup(tid);
    if (!g || g->items.empty())
        return 0;
    SessionImpl* s = item->session;
    childrenChanged(item, g);
    PtrArray<Item> doomed;
    doomed.swap(g->items);
    for (Item* child : doomed) {
        s->index.subtreeRemoved(child);
        s->destroyItem(child);
    }
    doomed.release(s->arena());
    takeOutOfList(g, !g->detached.empty());
    return 0;
}

int detachItem(Item* item) {
    ItemGroup* g = item->parentGroup;
    if (!g || item->isDetached())
        return QX5_INVALID_PARAMETER;
    int pos = g->position(item);
    if (pos < 0)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    g->detached.roomForOne(s->arena());
    if (g->items.size() == 1 && g->spareIndex < 0)
        g->parent->ensureExtras().spareGroups.roomForOne(s->arena());
    s->index.subtreeRemoved(item);
    g->items.erase(size_t(pos));
    g->detached.push_back(s->arena(), item);
    childrenChanged(g->parent, g);
    if (g->items.empty() && g->spareIndex < 0)
        takeOutOfList(g, true);
    item->detachedIndex = pos;
    return 0;
}

int restoreItem(Item* item) {
    ItemGroup* g = item->parentGroup;
    if (!g || item->detachedIndex < 0)
        return QX5_INVALID_PARAMETER;
    if (g->items.size() >= ItemGroup::kMaxItems)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    g->items.roomForOne(s->arena());
    if (g->spareIndex >= 0)
        revive(g);
    g->detached.eraseOne(item);
    g->items.push_back(s->arena(), item);
    item->detachedIndex = -1;
    childrenChanged(g->parent, g);
    item->session->index.subtreeAdded(item);
    return 0;
}

int changeTid(Item* item, uint16_t tid) {
    ItemGroup* old = item->parentGroup;
    if (!old)
        return QX5_TYPE_NOT_FOUND;
    if (tid == old->tid)
        return 0;
    if (!isTid(tid) || item->detachedIndex >= 0)
        return QX5_INVALID_PARAMETER;
    Item* parent = old->parent;
    size_t existing = attachedCount(parent, tid);
    if (!parent->findGroup(tid))
        if (ItemGroup* spare = parent->findSpareGroup(tid))
            existing = spare->items.size();
    if (existing >= ItemGroup::kMaxItems)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    ItemGroup* to = groupForAppend(parent, tid);
    to->items.roomForOne(s->arena());
    if (old->items.size() == 1)
        parent->ensureExtras().spareGroups.roomForOne(s->arena());
    to->items.push_back(s->arena(), item);
    item->parentGroup = to;
    old->items.eraseOne(item);
    item->session->index.tidChanged(item, old->tid);
    childrenChanged(parent, old);
    childrenChanged(parent, to);
    if (old->items.empty())
        takeOutOfList(old, true);
    return 0;
}

int moveItem(Item* item, uint32_t index) {
    ItemGroup* g = item->parentGroup;
    if (!g)
        return QX5_TYPE_NOT_FOUND;
    if (index >= g->items.size())
        return QX5_INVALID_COUNT;
    int pos = g->position(item);
    if (pos < 0)
        return QX5_INVALID_PARAMETER;
    g->items.erase(size_t(pos));
    g->items.insert(item->session->arena(), index, item);
    childrenChanged(g->parent, g);
    return 0;
}

int moveGroupIndex(ItemGroup* group, uint32_t index) {
    Item* parent = group->parent;
    if (group->spareIndex >= 0 || index >= parent->groups().size())
        return QX5_INVALID_PARAMETER;
    size_t pos = size_t(parent->groups().indexOf(group));
    if (pos == index)
        return 0;
    parent->groups().erase(pos);
    parent->groups().insert(parent->session->arena(), index, group);
    childrenChanged(parent, nullptr);
    return 0;
}

Item* copyItem(Item* source, Item* parent, int* code) {
    *code = 0;
    if (source->isRoot()) {
        copyContents(source, parent);
        return parent;
    }
    // Copying into its own subtree works from a snapshot taken first, so the
    // copy is of the source as it was.
    SessionImpl* s = source->session;
    Item* snapshot = nullptr;
    if (source->contains(parent)) {
        snapshot = s->newItem(nullptr);
        copyContentsDirect(source, snapshot);
    }
    uint16_t tid = source->parentGroup->tid;
    Item* made = nullptr;
    *code = appendItems(parent, tid, 1);
    if (*code == 0) {
        made = parent->findGroup(tid)->items.back();
        copyContentsDirect(snapshot ? snapshot : source, made);
    }
    if (snapshot)
        s->destroyItem(snapshot);
    return made;
}

int copyContents(Item* source, Item* target) {
    if (!source->contains(target))
        return copyContentsDirect(source, target);
    SessionImpl* s = source->session;
    Item* snapshot = s->newItem(nullptr);
    int code = copyContentsDirect(source, snapshot);
    if (code == 0)
        code = copyContentsDirect(snapshot, target);
    s->destroyItem(snapshot);
    return code;
}

int copyValues(Item* source, Item* target) {
    if (source == target)
        return 0;
    // The source's list as it stands when the copy starts.
    std::vector<ValueHandle*> values(source->values().begin(), source->values().end());
    for (ValueHandle* v : values)
        if (int code = copyValue(v->vid(), source, target))
            return code;
    return 0;
}

int copyValue(uint16_t vid, Item* source, Item* target) {
    ValueHandle* from = source->findValue(vid);
    if (!from)
        return QX5_VALUE_NOT_FOUND;
    if (source == target)
        return 0;
    return copyStoredValue(from, source->session, target);
}

} // namespace corvane
