// C interface: sessions, errors, global state, undo hook and bookmarks.

#include "store/Api.h"
#include "store/Global.h"

using namespace corvane;

namespace {

bool hasEveryOperation(const QX5_UndoHookOps* o) {
    return o && o->query && o->setValue && o->setUtf8 && o->setUtf16 && o->allocData &&
           o->insertData && o->deleteValue && o->deleteItem && o->deleteItems && o->moveItem &&
           o->appendItems && o->copyItem && o->copyContents && o->copyValues && o->copyValue &&
           o->changeTid && o->createReference && o->removeReference && o->writeValue &&
           o->detachItem && o->restoreItem;
}

} // namespace

extern "C" {

QX5_API QX5_Session* QX5_newSession(void) {
    try {
        return new SessionImpl();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

QX5_API int QX5_addRefCount(QX5_Session* session) {
    return session ? session->addRef() : 0;
}

QX5_API int QX5_remRefCount(QX5_Session* session) {
    return session ? SessionImpl::release(session) : 0;
}

QX5_API int QX5_lastError(QX5_Session* session) {
    return session ? session->lastError : QX5_INVALID_PARAMETER;
}

QX5_API const char* QX5_lastErrorString(QX5_Session* session) {
    if (!session)
        return "Corvane Error 23: Invalid parameter";
    return session->errorString();
}

QX5_API void QX5_setGlobalTempDir(const char16_t* folder) {
    corvane::setGlobalTempDir(folder ? std::u16string(folder) : std::u16string());
}

QX5_API const char* QX5_version(void) {
    return versionText();
}

QX5_API uint16_t QX5_fileType(QX5_Session* session) {
    return session ? session->fileType : 0;
}

QX5_API void* QX5_getClientPtr(QX5_Item* item) {
    return item ? item->clientPtr : nullptr;
}

QX5_API QX5_Item* QX5_setClientPtr(QX5_Item* item, void* pointer) {
    if (item)
        item->clientPtr = pointer;
    return item;
}

QX5_API bool QX5_enableUndo(QX5_Session* session, int on) {
    if (!session)
        return false;
    session->undoEnabled = on != 0;
    return session->undoEnabled;
}

QX5_API bool QX5_isUndoEnabled(QX5_Session* session) {
    return session && session->undoEnabled;
}

QX5_API int QX5_setUndoHook(QX5_Session* session, QX5_UndoHook* hook) {
    if (!session)
        return QX5_INVALID_PARAMETER;
    if (!hook) {
        session->hook = nullptr;
        return 0;
    }
    if (!hasEveryOperation(hook->ops) || hook->ops->query(hook) < 0)
        return QX5_INVALID_PARAMETER;
    session->hook = hook;
    return 0;
}

QX5_API QX5_UndoHook* QX5_getUndoHook(QX5_Session* session) {
    return session ? session->hook : nullptr;
}

QX5_API int QX5_createBookmark(QX5_Item* item) {
    if (!item)
        return 0;
    SessionImpl* s = item->session;
    return guarded(s, 0, [&] {
        int id = s->createBookmark(item);
        s->setError(0);
        return id;
    });
}

QX5_API QX5_Item* QX5_getBookmark(QX5_Session* session, int id) {
    if (!session)
        return nullptr;
    bool found = false;
    Item* item = session->bookmark(id, &found);
    if (!found)
        session->setError(QX5_NO_BOOKMARK);
    return item;
}

QX5_API int QX5_removeBookmark(QX5_Session* session, int id) {
    if (!session)
        return QX5_INVALID_PARAMETER;
    return record(session, session->removeBookmark(id) ? 0 : QX5_NO_BOOKMARK);
}

} // extern "C"
