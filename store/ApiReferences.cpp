// C interface: references, the integrity check and containment lookups
// through the value index.

#include "store/Api.h"
#include "store/References.h"
#include "store/Values.h"

using namespace corvane;

namespace {

// The probe session's root carries the value looked for, stored as
// QX5_setUtf8 stores it, so that it is hashed and compared like a stored one.
bool containsText(SessionImpl* s, uint16_t tid, bool anyTid, uint16_t vid, const char* text) {
    if (!isVid(vid))
        return false;
    if (!s->probe)
        s->probe = std::make_unique<SessionImpl>();
    Item* probe = s->probe->root();
    int code = storeUtf8(probe, vid, text);
    if (code != 0 && code != QX5_SIZE_UNKNOWN)
        return false;
    s->index.require(vid);
    std::vector<Item*> found;
    s->index.equivalents(vid, tid, anyTid, probe, true, found);
    return !found.empty();
}

} // namespace

extern "C" {

QX5_API int QX5_checkIntegrity(QX5_Session* session, int* resolved) {
    if (resolved)
        *resolved = 0;
    if (!session)
        return QX5_INVALID_PARAMETER;
    return record(session, guarded(session, QX5_INSUFFICIENT_BUFFER,
                                   [&] { return checkIntegrity(session, resolved); }));
}

QX5_API bool QX5_containsUtf8ForVid(QX5_Session* session, int vid, const char* text) {
    return QX5_containsUtf8ForTidAndVid(session, 0, vid, text);
}

QX5_API bool QX5_containsUtf8ForTidAndVid(QX5_Session* session, int tid, int vid, const char* text) {
    if (!session)
        return false;
    return guarded(session, false,
                   [&] { return containsText(session, id16(tid), id16(tid) == 0, id16(vid), text); });
}

QX5_API QX5_Item* QX5_createReference(QX5_Item* item, int refId, int vid, QX5_Item* target) {
    if (!item)
        return nullptr;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->createReference(h, item, refId, vid, target);
    if (!target) {
        s->setError(QX5_INVALID_PARAMETER);
        return nullptr;
    }
    return guarded(s, static_cast<Item*>(nullptr), [&] {
        int code = 0;
        Item* made = createReference(item, id16(refId), id16(vid), target, &code);
        s->setError(code);
        return made;
    });
}

QX5_API int QX5_removeReference(QX5_Item* item, int refId) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->removeReference(h, item, refId);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return removeReference(item, id16(refId)); }));
}

QX5_API QX5_Item* QX5_getReferenceSubtree(QX5_Item* item, int refId, QX5_Item* subtree) {
    if (!item)
        return nullptr;
    SessionImpl* s = item->session;
    if (subtree && subtree->session != s) {
        s->setError(QX5_INVALID_PARAMETER);
        return nullptr;
    }
    return guarded(s, static_cast<Item*>(nullptr), [&]() -> Item* {
        Item* r = findReferenceItem(item, id16(refId));
        if (!r) {
            s->setError(QX5_NO_REFERENCE);
            return nullptr;
        }
        int code = 0;
        Item* target = resolveReference(r, subtree, &code);
        if (code)
            s->setError(code);
        return target;
    });
}

QX5_API QX5_Item* QX5_getReference(QX5_Item* item, int refId) {
    return QX5_getReferenceSubtree(item, refId, nullptr);
}

QX5_API uint16_t QX5_getReferenceVid(QX5_Item* item, int refId) {
    if (!item)
        return 0;
    SessionImpl* s = item->session;
    Item* r = findReferenceItem(item, id16(refId));
    if (!r) {
        s->setError(QX5_NO_REFERENCE);
        return 0;
    }
    uint16_t vid = referenceKeyVid(r);
    s->setError(vid ? 0 : QX5_VALUE_NOT_FOUND);
    return vid;
}

QX5_API int QX5_findAllReferences(QX5_Item* item, QX5_Item*** items, uint32_t* count,
                                  QX5_Item* subtree) {
    if (items)
        *items = nullptr;
    if (count)
        *count = 0;
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (subtree && subtree->session != s)
        return record(s, QX5_INVALID_PARAMETER);
    int code = guarded(s, QX5_INSUFFICIENT_BUFFER, [&] {
        findAllReferences(item, subtree);
        return 0;
    });
    if (code == 0) {
        if (items)
            *items = s->index.results.data();
        if (count)
            *count = uint32_t(s->index.results.size());
    }
    return record(s, code);
}

} // extern "C"
