// C interface: entries whose operations this version of the library does not
// have yet (files and read streams, block information, hashes, compression,
// references and the value index). Each fails with QX5_NOT_AVAILABLE,
// recorded where there is a session to record it on.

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

QX5_API int QX5_open(QX5_Session* session, const QX5_FileRef* source) {
    (void)source;
    return unavailable(session);
}

QX5_API int QX5_save(QX5_Session* session, const QX5_FileRef* target) {
    (void)target;
    return unavailable(session);
}

QX5_API uint64_t QX5_saveSize(QX5_Session* session, const QX5_FileRef* target) {
    (void)session, (void)target;
    return 0;
}

QX5_API QX5_Stream* QX5_createStream(QX5_Session* session) {
    unavailable(session);
    return nullptr;
}

QX5_API int QX5_readStream(QX5_Stream* stream, QX5_Value* value, uint32_t offsetLow,
                           uint32_t offsetHigh, void* buffer, uint32_t length) {
    (void)stream, (void)value, (void)offsetLow, (void)offsetHigh, (void)buffer, (void)length;
    return QX5_NOT_AVAILABLE;
}

QX5_API void QX5_destroyStream(QX5_Stream* stream) {
    (void)stream;
}

QX5_API int QX5_getBlockInfo(QX5_Item* item, QX5_BlockInfo* info) {
    if (info)
        *info = QX5_BlockInfo{};
    return unavailable(sessionOf(item));
}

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

QX5_API uint64_t QX5_getValueHash(QX5_Item* item, int vid) {
    (void)vid;
    unavailable(sessionOf(item));
    return 0;
}

QX5_API uint64_t QX5_getValuesHash(QX5_Item* item) {
    unavailable(sessionOf(item));
    return 0;
}

QX5_API uint64_t QX5_getTreeHash(QX5_Item* item) {
    unavailable(sessionOf(item));
    return 0;
}

QX5_API uint64_t QX5_getTreeHashForTid(QX5_Item* item, int tid) {
    (void)tid;
    unavailable(sessionOf(item));
    return 0;
}

QX5_API uint64_t QX5_getRootHash(QX5_Session* session) {
    unavailable(session);
    return 0;
}

QX5_API QX5_Value* QX5_invalidateValueHash(QX5_Item* item, int vid) {
    (void)vid;
    unavailable(sessionOf(item));
    return nullptr;
}

QX5_API uint64_t QX5_makeValueHash(int vid, const void* data, uint32_t length) {
    (void)vid, (void)data, (void)length;
    return 0;
}

QX5_API uint64_t QX5_makeValueHashUtf8(int vid, const char* text) {
    (void)vid, (void)text;
    return 0;
}

QX5_API uint64_t QX5_makeValueHashUtf16(QX5_Session* session, int vid, const char16_t* text) {
    (void)vid, (void)text;
    unavailable(session);
    return 0;
}

QX5_API uint32_t QX5_compress(const void* source, void* destination, uint32_t length) {
    (void)source, (void)destination, (void)length;
    return 0;
}

QX5_API uint32_t QX5_decompress(const void* source, void* destination, uint32_t length) {
    (void)source, (void)destination, (void)length;
    return 0;
}

} // extern "C"
