// C interface: entries whose operations this version of the library does not
// have yet (references, the value index and the integrity check). Each fails
// with QX5_NOT_AVAILABLE, recorded where there is a session to record it on.

#include "store/Api.h"

using namespace corvane;

namespace {

int unavailable(SessionImpl* s) {
    if (s)
        s->setError(QX5_NOT_AVAILABLE);
    return QX5_NOT_AVAILABLE;
}

SessionImpl* sessionOf(Item* item) {
    return item ? item->session : nullptr;
}

} // namespace

extern "C" {

QX5_API int QX5_checkIntegrity(QX5_Session* session, int* resolved) {
    if (resolved)
        *resolved = 0;
    return unavailable(session);
}

QX5_API bool QX5_containsUtf8ForVid(QX5_Session* session, int vid, const char* text) {
    (void)vid, (void)text;
    unavailable(session);
    return false;
}

QX5_API bool QX5_containsUtf8ForTidAndVid(QX5_Session* session, int tid, int vid, const char* text) {
    (void)tid, (void)vid, (void)text;
    unavailable(session);
    return false;
}

QX5_API QX5_Item* QX5_createReference(QX5_Item* item, int refId, int vid, QX5_Item* target) {
    if (!item)
        return nullptr;
    if (UndoHook* h = item->session->activeHook())
        return h->ops->createReference(h, item, refId, vid, target);
    unavailable(item->session);
    return nullptr;
}

QX5_API QX5_Item* QX5_getReference(QX5_Item* item, int refId) {
    (void)refId;
    unavailable(sessionOf(item));
    return nullptr;
}

QX5_API QX5_Item* QX5_getReferenceSubtree(QX5_Item* item, int refId, QX5_Item* subtree) {
    (void)refId, (void)subtree;
    unavailable(sessionOf(item));
    return nullptr;
}

QX5_API uint16_t QX5_getReferenceVid(QX5_Item* item, int refId) {
    (void)refId;
    unavailable(sessionOf(item));
    return 0;
}

QX5_API int QX5_removeReference(QX5_Item* item, int refId) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    if (UndoHook* h = item->session->activeHook())
        return h->ops->removeReference(h, item, refId);
    return unavailable(item->session);
}

QX5_API int QX5_findAllReferences(QX5_Item* item, QX5_Item*** items, uint32_t* count,
                                  QX5_Item* subtree) {
    (void)subtree;
    if (items)
        *items = nullptr;
    if (count)
        *count = 0;
    return unavailable(sessionOf(item));
}

} // extern "C"
