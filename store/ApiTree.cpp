// C interface: tree navigation, tree editing and find.

#include "store/Api.h"
#include "store/Find.h"
#include "store/Streams.h"
#include "store/Tree.h"
#include "store/framework/StoreText.h"

#include <algorithm>

using namespace corvane;

namespace {

QX5_Item* find(QX5_Item* item, int tid, int vid, const void* value, FindForm form, bool deep) {
    if (!item)
        return nullptr;
    SessionImpl* s = item->session;
    s->setError(0);
    if (!value && id16(vid) != 0) {
        s->setError(QX5_INVALID_PARAMETER);
        return nullptr;
    }
    FindQuery q{id16(tid), id16(vid), value, form};
    return guarded(s, static_cast<Item*>(nullptr),
                   [&] { return deep ? findDeep(item, q) : findShallow(item, q); });
}

QX5_Item* findUtf16(QX5_Item* item, int tid, int vid, const char16_t* text, bool deep) {
    if (!item)
        return nullptr;
    std::string utf8;
    if (text) {
        size_t n = 0;
        while (text[n])
            ++n;
        utf8 = vorn::utf16ToUtf8(text, n);
    }
    return find(item, tid, vid, text ? utf8.c_str() : nullptr, FindForm::Utf8, deep);
}

} // namespace

extern "C" {

// ---- Navigation

QX5_API QX5_Item* QX5_getRoot(QX5_Session* session) {
    return session ? session->root() : nullptr;
}

QX5_API QX5_Session* QX5_getItemSession(QX5_Item* item) {
    return item ? item->session : nullptr;
}

QX5_API QX5_Item* QX5_getParent(QX5_Item* item) {
    return item ? item->parent() : nullptr;
}

QX5_API uint16_t QX5_getTid(QX5_Item* item, int* index) {
    if (!item) {
        if (index)
            *index = -1;
        return 0;
    }
    ItemGroup* g = item->parentGroup;
    if (index)
        *index = !g ? 0 : item->detachedIndex >= 0 ? item->detachedIndex : g->position(item);
    return g ? g->tid : 0;
}

QX5_API QX5_Item* QX5_getItem(QX5_Item* item, int tid, uint32_t index) {
    if (!item)
        return nullptr;
    ItemGroup* g = item->findGroup(id16(tid));
    if (!g || g->items.empty()) {
        item->session->setError(QX5_TYPE_NOT_FOUND);
        return nullptr;
    }
    return g->items[std::min<size_t>(index, g->items.size() - 1)];
}

QX5_API uint16_t QX5_getItemCount(QX5_Item* item, int tid) {
    if (!item)
        return 0;
    ItemGroup* g = item->findGroup(id16(tid));
    return g ? g->count() : 0;
}

QX5_API QX5_Group* QX5_getGroup(QX5_Item* item, int tid) {
    if (!item)
        return nullptr;
    ItemGroup* g = item->findGroup(id16(tid));
    if (!g)
        item->session->setError(QX5_TYPE_NOT_FOUND);
    return g;
}

QX5_API QX5_Item* QX5_groupItem(QX5_Group* group, uint32_t index) {
    if (!group)
        return nullptr;
    SessionImpl* s = group->parent->session;
    if (index >= group->items.size()) {
        s->setError(QX5_INVALID_PARAMETER);
        return nullptr;
    }
    s->setError(0);
    return group->items[index];
}

QX5_API uint16_t QX5_groupItemCount(QX5_Group* group) {
    return group ? group->count() : 0;
}

QX5_API QX5_Item* QX5_groupParentItem(QX5_Group* group) {
    return group ? group->parent : nullptr;
}

QX5_API uint16_t QX5_groupTid(QX5_Group* group) {
    return group ? group->tid : 0;
}

QX5_API uint64_t QX5_groupIndex(QX5_Group* group) {
    if (!group)
        return 0;
    const auto& list = group->parent->groups();
    if (group->spareIndex >= 0)
        return uint64_t(list.size()) << 32 | 0xFFFFFFFFu;
    auto pos = uint64_t(list.indexOf(group));
    return pos << 32 | pos;
}

QX5_API QX5_Group* QX5_itemParentGroup(QX5_Item* item) {
    return item ? item->parentGroup : nullptr;
}

QX5_API uint16_t QX5_getTypeList(QX5_Item* item, uint16_t* buffer, uint32_t capacity) {
    if (!item)
        return 0;
    return listIds(item->session, item->groups(), [](ItemGroup* g) { return g->tid; }, buffer, capacity);
}

QX5_API uint16_t QX5_getTypeListItem(QX5_Item* item, uint32_t index) {
    if (!item)
        return 0;
    if (index >= item->groups().size()) {
        item->session->setError(QX5_INVALID_PARAMETER);
        return 0;
    }
    item->session->setError(0);
    return item->groups()[index]->tid;
}

QX5_API bool QX5_isItemDetached(QX5_Item* item) {
    return item && item->isDetached();
}

// ---- Editing

QX5_API int QX5_appendItems(QX5_Item* item, int tid, uint32_t count) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->appendItems(h, item, tid, count);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return appendItems(item, id16(tid), count); }));
}

QX5_API int QX5_deleteItem(QX5_Item* item) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (item->isRoot())
        return record(s, QX5_TYPE_NOT_FOUND);
    if (UndoHook* h = s->activeHook())
        return h->ops->deleteItem(h, item);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return deleteItem(item); }));
}

QX5_API int QX5_deleteItems(QX5_Item* item, int tid) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (QX5_getItemCount(item, tid) == 0)
        return record(s, 0);
    if (UndoHook* h = s->activeHook())
        return h->ops->deleteItems(h, item, tid);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return deleteItems(item, id16(tid)); }));
}

QX5_API int QX5_detachItem(QX5_Item* item) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->detachItem(h, item);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return detachItem(item); }));
}

QX5_API int QX5_restoreItem(QX5_Item* item) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->restoreItem(h, item);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return restoreItem(item); }));
}

QX5_API int QX5_moveItem(QX5_Item* item, uint32_t index) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (item->isRoot())
        return record(s, QX5_TYPE_NOT_FOUND);
    if (index >= item->parentGroup->items.size())
        return record(s, QX5_INVALID_COUNT);
    if (UndoHook* h = s->activeHook())
        return h->ops->moveItem(h, item, index);
    return record(s, moveItem(item, index));
}

QX5_API int QX5_moveGroupIndex(QX5_Group* group, uint32_t index) {
    if (!group)
        return QX5_INVALID_PARAMETER;
    return record(group->parent->session, moveGroupIndex(group, index));
}

QX5_API int QX5_changeTid(QX5_Item* item, int tid) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->changeTid(h, item, tid);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return changeTid(item, id16(tid)); }));
}

QX5_API QX5_Item* QX5_copyItem(QX5_Item* source, QX5_Item* parent) {
    if (!source || !parent)
        return nullptr;
    SessionImpl* s = parent->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->copyItem(h, source, parent);
    return guarded(s, static_cast<Item*>(nullptr), [&] {
        int code = 0;
        Item* made = copyItem(source, parent, &code);
        s->setError(code);
        return made;
    });
}

QX5_API int QX5_copyContents(QX5_Item* source, QX5_Item* target) {
    if (!source || !target)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = target->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->copyContents(h, source, target);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return copyContents(source, target); }));
}

QX5_API int QX5_copyValues(QX5_Item* source, QX5_Item* target) {
    if (!source || !target)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = target->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->copyValues(h, source, target);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return copyValues(source, target); }));
}

QX5_API int QX5_copyValue(int vid, QX5_Item* source, QX5_Item* target) {
    if (!source || !target)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = target->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->copyValue(h, vid, source, target);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return copyValue(id16(vid), source, target); }));
}

QX5_API int QX5_moveItemToRam(QX5_Item* item) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER,
                             [&] { return loadSubtree(item) ? 0 : QX5_FILE_ERROR; }));
}

// ---- Find

QX5_API QX5_Item* QX5_find(QX5_Item* item, int tid, int vid, const void* value) {
    return find(item, tid, vid, value, FindForm::Raw, true);
}

QX5_API QX5_Item* QX5_findUtf8(QX5_Item* item, int tid, int vid, const char* text) {
    return find(item, tid, vid, text, FindForm::Utf8, true);
}

QX5_API QX5_Item* QX5_findUtf16(QX5_Item* item, int tid, int vid, const char16_t* text) {
    return findUtf16(item, tid, vid, text, true);
}

QX5_API QX5_Item* QX5_findShallow(QX5_Item* item, int tid, int vid, const void* value) {
    return find(item, tid, vid, value, FindForm::Raw, false);
}

QX5_API QX5_Item* QX5_findShallowUtf8(QX5_Item* item, int tid, int vid, const char* text) {
    return find(item, tid, vid, text, FindForm::Utf8, false);
}

QX5_API QX5_Item* QX5_findShallowUtf16(QX5_Item* item, int tid, int vid, const char16_t* text) {
    return findUtf16(item, tid, vid, text, false);
}

} // extern "C"
