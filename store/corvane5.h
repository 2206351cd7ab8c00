/*
 * corvane5: a document kept as a tree of items with typed values.
 *
 * This header is the whole contract of libcorvane5.so; it compiles as C11 and
 * as C++. Every handle is an opaque pointer owned by the library: the caller
 * never frees one. Functions that can fail record a result code as the last
 * error of the session concerned (QX5_lastError); codes are listed below.
 * Functions that fill a caller's buffer take the buffer and its capacity and
 * return the size the whole result needs; when the capacity is smaller they
 * copy nothing and record QX5_INSUFFICIENT_BUFFER.
 *
 * Ids: value ids (vids) and type ids (tids) share one 16-bit space. Value ids
 * are 1000 to 13999; every other non-zero number is a type id. They are passed
 * as int and only the low 16 bits count.
 *
 * Text: UTF-16 is char16_t, UTF-8 and ANSI (Windows-1252) text is char.
 *
 * Threads: a session and everything in it is used by one thread at a time;
 * different sessions may be used from different threads.
 */
#ifndef CORVANE5_H
#define CORVANE5_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <uchar.h>
#endif

#if defined(CORVANE5_BUILDING)
#define QX5_API __attribute__((visibility("default")))
#else
#define QX5_API
#endif

#ifdef __cplusplus
namespace corvane {
class SessionImpl;
class Item;
class ItemGroup;
class ValueHandle;
class StreamHandle;
} // namespace corvane
typedef corvane::SessionImpl QX5_Session;
typedef corvane::Item QX5_Item;
typedef corvane::ItemGroup QX5_Group;
typedef corvane::ValueHandle QX5_Value;
typedef corvane::StreamHandle QX5_Stream;
extern "C" {
#else
typedef struct corvane_SessionImpl QX5_Session;
typedef struct corvane_Item QX5_Item;
typedef struct corvane_ItemGroup QX5_Group;
typedef struct corvane_ValueHandle QX5_Value;
typedef struct corvane_StreamHandle QX5_Stream;
#endif

/* Result codes. Their texts come from a fixed table (QX5_lastErrorString). */
#define QX5_OK 0
#define QX5_FILE_ERROR 1              /* "Error accessing file" */
#define QX5_UNKNOWN_FILE_TYPE 2       /* "File type is not recognised" */
#define QX5_TYPE_NOT_FOUND 5          /* no such group, or the root where a parent is needed */
#define QX5_VALUE_NOT_FOUND 7
#define QX5_FILE_NOT_FOUND 9
#define QX5_BLOCK_NOT_FOUND 10        /* no reference with that id */
#define QX5_NO_REFERENCE 11           /* reference does not resolve; no data source kind */
#define QX5_INVALID_COUNT 12          /* index or range past the end; not a text value */
#define QX5_NO_BOOKMARK 13
#define QX5_NOT_UTF8 14               /* text not marked as UTF-8 */
#define QX5_SIZE_UNKNOWN 16           /* text stored shortened; data block without its size */
#define QX5_INSUFFICIENT_BUFFER 21    /* also: sizes differ on copy, memory exhausted */
#define QX5_VALUE_STREAMED 22         /* the value's bytes are not in memory */
#define QX5_INVALID_PARAMETER 23
#define QX5_BAD_PASSWORD 24           /* wrong password or damaged enciphered file */
#define QX5_FILE_IN_USE 25

/* Value and type ids the library itself gives meaning to. */
#define QX5_VID_VERSION 1003
#define QX5_VID_REFERENCE_TID 1024
#define QX5_VID_REFERENCE_ID 1052
#define QX5_VID_DATA 1063
#define QX5_VID_DATA_SIZE 1066
#define QX5_TID_REFERENCE 112

/* QX5_FileRef.flags: one kind bit (the first set in the order 0x01, 0x02,
 * 0x04, 0x08 wins) and two modifiers; any bit from 0x40 up is refused. */
#define QX5_FILE_NARROW_PATH 0x01
#define QX5_FILE_WIDE_PATH 0x02
#define QX5_FILE_HANDLE 0x04
#define QX5_FILE_MEMORY 0x08
#define QX5_FILE_NO_SIGNATURE 0x10    /* bare item block: no header, no type detection */
#define QX5_FILE_KEEP_IN_SOURCE 0x20  /* leave large values in the source after opening */

/* QX5_FileOption.kind */
#define QX5_OPTION_HEADER_TEXT 1      /* bytes, length */
#define QX5_OPTION_PASSWORD 2         /* bytes, length */
#define QX5_OPTION_ENCIPHER 3         /* length is the on/off value */
#define QX5_OPTION_REGION 4           /* open: 16 bytes, the document's offset and length inside the
                                       * file (two little-endian 64-bit words); read where it lies */

typedef struct QX5_FileOption {
    uint32_t kind;
    uint32_t length;                  /* byte count, or the value of kind 3 */
    const void* data;
} QX5_FileOption;

typedef struct QX5_FileOptionList {
    uint32_t count;
    const QX5_FileOption* entries;
} QX5_FileOptionList;

/* The source or target of a file operation; the library copies it on entry. */
typedef struct QX5_FileRef {
    uint32_t flags;
    uint32_t lengthLow;               /* memory buffer size, or bytes to take from a file */
    uint32_t lengthHigh;              /* QX5_insertData only */
    union {
        const char* narrowPath;       /* ANSI code page */
        const char16_t* widePath;
        intptr_t handle;              /* an open file descriptor */
        void* buffer;                 /* memory: read by open, written by save */
    } target;
    QX5_Item* rootItem;               /* save: the item written as the root (null: the root); open: null */
    const QX5_FileOptionList* options;/* or null */
} QX5_FileRef;

/* Filled by QX5_getBlockInfo. */
typedef struct QX5_BlockInfo {
    uint64_t filePosition;            /* offset of the item's block as read; 0 when not read from a file */
    uint64_t storedBlockSize;         /* the size word read before that block; 0 likewise */
    uint64_t blockSize;               /* current body size plus the 4-byte size word */
    uint64_t bodySize;
    uint64_t valuesHash;
    uint64_t treeHash;
    uint8_t reserved[40];             /* zeros */
} QX5_BlockInfo;

/* QX5_maybeGetUtf8: the text between begin and end, where end is its NUL. */
typedef struct QX5_Utf8Range {
    const char* begin;
    const char* end;
} QX5_Utf8Range;

/* An undo hook receives every mutating call while undo is enabled: the call
 * is handed over with its arguments and the hook's result is returned; the
 * library changes nothing itself. The hook applies a change by calling the
 * same function again with undo disabled (QX5_enableUndo). Embed QX5_UndoHook
 * as the first member of your own record; every operation must be set. */
typedef struct QX5_UndoHook QX5_UndoHook;
typedef struct QX5_UndoHookOps {
    /* Asked once on installation; a negative answer refuses the hook. */
    int32_t (*query)(QX5_UndoHook* self);
    int (*setValue)(QX5_UndoHook* self, QX5_Item* item, int vid, const void* data, uint32_t size);
    int (*setUtf8)(QX5_UndoHook* self, QX5_Item* item, int vid, const char* text);
    int (*setUtf16)(QX5_UndoHook* self, QX5_Item* item, int vid, const char16_t* text);
    int (*allocData)(QX5_UndoHook* self, QX5_Item* item, uint32_t size, uint32_t reserved);
    int (*insertData)(QX5_UndoHook* self, QX5_Item* item, const QX5_FileRef* source,
                      uint32_t offsetLow, uint32_t offsetHigh);
    int (*deleteValue)(QX5_UndoHook* self, QX5_Item* item, int vid);
    int (*deleteItem)(QX5_UndoHook* self, QX5_Item* item);
    int (*deleteItems)(QX5_UndoHook* self, QX5_Item* item, int tid);
    int (*moveItem)(QX5_UndoHook* self, QX5_Item* item, uint32_t index);
    int (*appendItems)(QX5_UndoHook* self, QX5_Item* item, int tid, uint32_t count);
    QX5_Item* (*copyItem)(QX5_UndoHook* self, QX5_Item* source, QX5_Item* parent);
    int (*copyContents)(QX5_UndoHook* self, QX5_Item* source, QX5_Item* target);
    int (*copyValues)(QX5_UndoHook* self, QX5_Item* source, QX5_Item* target);
    int (*copyValue)(QX5_UndoHook* self, int vid, QX5_Item* source, QX5_Item* target);
    int (*changeTid)(QX5_UndoHook* self, QX5_Item* item, int tid);
    QX5_Item* (*createReference)(QX5_UndoHook* self, QX5_Item* item, int refId, int vid, QX5_Item* target);
    int (*removeReference)(QX5_UndoHook* self, QX5_Item* item, int refId);
    int (*writeValue)(QX5_UndoHook* self, QX5_Session* session, QX5_Value* value,
                      uint32_t offsetLow, uint32_t offsetHigh, const void* source, uint32_t length);
    int (*detachItem)(QX5_UndoHook* self, QX5_Item* item);
    int (*restoreItem)(QX5_UndoHook* self, QX5_Item* item);
} QX5_UndoHookOps;

struct QX5_UndoHook {
    const QX5_UndoHookOps* ops;
};

/* ---- Sessions, errors and global state ---------------------------------- */

/* A new empty session: reference count 0, a root without values or children,
 * undo enabled, no hook. Null when memory runs out. */
QX5_API QX5_Session* QX5_newSession(void);
/* Adds a reference (atomically); returns the new count. */
QX5_API int QX5_addRefCount(QX5_Session* session);
/* Drops a reference; at 0 the session and everything in it is destroyed.
 * Returns the new count. At count 0 it throws std::runtime_error (C++). */
QX5_API int QX5_remRefCount(QX5_Session* session);
/* The last result code recorded on the session. */
QX5_API int QX5_lastError(QX5_Session* session);
/* "Corvane Error N: text" for the last code; valid until the next call. */
QX5_API const char* QX5_lastErrorString(QX5_Session* session);
/* Sets the process-wide temporary folder; null or empty restores the system's. */
QX5_API void QX5_setGlobalTempDir(const char16_t* folder);
/* The library's product version text. */
QX5_API const char* QX5_version(void);
/* The type code detected by the last QX5_open; 0 for a new session. */
QX5_API uint16_t QX5_fileType(QX5_Session* session);
/* True while the session keeps its source file open to read values on demand. */
QX5_API bool QX5_isStreamed(QX5_Session* session);
/* Reads every value still in the source file into memory and releases the
 * file. Returns 0 and clears the last error. */
QX5_API int QX5_moveToRam(QX5_Session* session);
/* Resolves every reference of the tree, counting them in *resolved (when
 * given). 0 when all resolve, QX5_NO_REFERENCE at the first that does not. */
QX5_API int QX5_checkIntegrity(QX5_Session* session, int* resolved);
/* The caller's own pointer kept with an item (null at creation). */
QX5_API void* QX5_getClientPtr(QX5_Item* item);
/* Sets the caller's pointer; returns the item. */
QX5_API QX5_Item* QX5_setClientPtr(QX5_Item* item, void* pointer);

/* ---- Files and read streams ---------------------------------------------- */

/* Reads a document into the session, replacing its tree. Returns the code.
 * The tree is replaced only when the whole document was read: after a
 * failure (QX5_FILE_ERROR for a short or damaged file, QX5_BAD_PASSWORD for
 * a wrong password or a damaged enciphered file) the session keeps its tree
 * and its source. QX5_fileType reports the type detected either way.
 * Legacy logger set-up and data files are imported into a tree of their
 * channels, sensors, tables and recorded data; the source is not kept.
 * The enciphered form keeps casual readers out and tells a wrong password; it
 * is not strong protection: do not rely on it to keep data secret. */
QX5_API int QX5_open(QX5_Session* session, const QX5_FileRef* source);
/* Writes the session's tree (or target->rootItem). Returns the code. Saving
 * onto the file the session reads from goes through a temporary file in the
 * global temporary folder that then replaces it. An enciphered save always
 * writes a new salt with the cipher keyed for it. A bare body
 * (QX5_FILE_NO_SIGNATURE) is never enciphered. */
QX5_API int QX5_save(QX5_Session* session, const QX5_FileRef* target);
/* The number of bytes QX5_save would write with the same reference (null:
 * an all-zero reference). */
QX5_API uint64_t QX5_saveSize(QX5_Session* session, const QX5_FileRef* target);
/* A second reader over the session's source file; null when there is none. */
QX5_API QX5_Stream* QX5_createStream(QX5_Session* session);
/* Reads bytes of a value through the stream's own cursor. Returns the code. */
QX5_API int QX5_readStream(QX5_Stream* stream, QX5_Value* value, uint32_t offsetLow,
                           uint32_t offsetHigh, void* buffer, uint32_t length);
/* Closes the stream and removes it from its session. */
QX5_API void QX5_destroyStream(QX5_Stream* stream);

/* ---- Undo hook ------------------------------------------------------------ */

/* Sets whether mutating calls go to the installed hook; returns the flag. */
QX5_API bool QX5_enableUndo(QX5_Session* session, int on);
/* The undo flag (true for a new session). */
QX5_API bool QX5_isUndoEnabled(QX5_Session* session);
/* Installs a hook (null removes it). A hook whose query answers negative, or
 * with an operation missing, is refused with QX5_INVALID_PARAMETER. */
QX5_API int QX5_setUndoHook(QX5_Session* session, QX5_UndoHook* hook);
/* The installed hook or null. */
QX5_API QX5_UndoHook* QX5_getUndoHook(QX5_Session* session);

/* ---- Tree navigation ---------------------------------------------------- */

/* The root item; never null. */
QX5_API QX5_Item* QX5_getRoot(QX5_Session* session);
/* The session that owns the item. */
QX5_API QX5_Session* QX5_getItemSession(QX5_Item* item);
/* The parent item; null for the root. A detached item still has its parent. */
QX5_API QX5_Item* QX5_getParent(QX5_Item* item);
/* The tid of the item's group (0 for the root). *index (when given) receives
 * the item's position, for a detached item the position it had; a null item
 * gives 0 and -1. */
QX5_API uint16_t QX5_getTid(QX5_Item* item, int* index);
/* The index-th child of type tid; an index past the end gives the last child;
 * null (QX5_TYPE_NOT_FOUND) when there is no child of that type. */
QX5_API QX5_Item* QX5_getItem(QX5_Item* item, int tid, uint32_t index);
/* The number of children of type tid. */
QX5_API uint16_t QX5_getItemCount(QX5_Item* item, int tid);
/* The child group of type tid, or null (QX5_TYPE_NOT_FOUND). */
QX5_API QX5_Group* QX5_getGroup(QX5_Item* item, int tid);
/* The index-th item of the group; null and QX5_INVALID_PARAMETER past the end. */
QX5_API QX5_Item* QX5_groupItem(QX5_Group* group, uint32_t index);
/* The number of items in the group. */
QX5_API uint16_t QX5_groupItemCount(QX5_Group* group);
/* The item the group belongs to. */
QX5_API QX5_Item* QX5_groupParentItem(QX5_Group* group);
/* The group's type id. */
QX5_API uint16_t QX5_groupTid(QX5_Group* group);
/* The group's position among its parent's groups, in both 32-bit halves; a
 * group set aside gives 0xFFFFFFFF low and the number of groups high. */
QX5_API uint64_t QX5_groupIndex(QX5_Group* group);
/* The group holding the item; null for the root. */
QX5_API QX5_Group* QX5_itemParentGroup(QX5_Item* item);
/* The number of child groups; copies their tids when buffer holds them all. */
QX5_API uint16_t QX5_getTypeList(QX5_Item* item, uint16_t* buffer, uint32_t capacity);
/* The tid of the index-th child group; 0 and QX5_INVALID_PARAMETER when none. */
QX5_API uint16_t QX5_getTypeListItem(QX5_Item* item, uint32_t index);
/* True when the item or one of its ancestors is detached. */
QX5_API bool QX5_isItemDetached(QX5_Item* item);
/* Fills *info with the item's block position, sizes and hashes. Returns 0. */
QX5_API int QX5_getBlockInfo(QX5_Item* item, QX5_BlockInfo* info);

/* ---- Tree editing (hooked except QX5_moveGroupIndex, QX5_moveItemToRam) -- */

/* Appends count new empty children of type tid. */
QX5_API int QX5_appendItems(QX5_Item* item, int tid, uint32_t count);
/* Deletes the item with its subtree; the root gives QX5_TYPE_NOT_FOUND. */
QX5_API int QX5_deleteItem(QX5_Item* item);
/* Deletes every child of type tid (0 when there is none). */
QX5_API int QX5_deleteItems(QX5_Item* item, int tid);
/* Takes the item out of the tree, keeping it with its subtree for undo. */
QX5_API int QX5_detachItem(QX5_Item* item);
/* Puts a detached item back, at the end of its group. */
QX5_API int QX5_restoreItem(QX5_Item* item);
/* Moves the item to position index in its group (QX5_INVALID_COUNT past the end). */
QX5_API int QX5_moveItem(QX5_Item* item, uint32_t index);
/* Moves the group to position index among its parent's groups. */
QX5_API int QX5_moveGroupIndex(QX5_Group* group, uint32_t index);
/* Moves the item to its parent's group of another tid, at its end. */
QX5_API int QX5_changeTid(QX5_Item* item, int tid);
/* Appends a copy of source (values and subtree) under parent and returns it;
 * a root source is copied into parent itself, which is returned. */
QX5_API QX5_Item* QX5_copyItem(QX5_Item* source, QX5_Item* parent);
/* Copies source's values and children into target, after target's children. */
QX5_API int QX5_copyContents(QX5_Item* source, QX5_Item* target);
/* Copies all of source's values into target. */
QX5_API int QX5_copyValues(QX5_Item* source, QX5_Item* target);
/* Copies one value from source to target. */
QX5_API int QX5_copyValue(int vid, QX5_Item* source, QX5_Item* target);
/* Loads every value of the subtree still in the source file. Returns 0. */
QX5_API int QX5_moveItemToRam(QX5_Item* item);

/* ---- Values ------------------------------------------------------------- */

/* Stores a value from raw content; size 0 means the vid's natural size (for
 * text: up to and including the first NUL). Never reads more than size bytes
 * when size is given; a fixed-size value given fewer bytes is padded with zeros. */
QX5_API int QX5_setValue(QX5_Item* item, int vid, const void* data, uint32_t size);
/* The value's content size; copies the content (without its length prefix)
 * when it fits. A missing value gives 0 and QX5_VALUE_NOT_FOUND. */
QX5_API uint32_t QX5_getValue(QX5_Item* item, int vid, void* buffer, uint32_t capacity);
/* The value's content size (for QX5_VID_DATA the QX5_VID_DATA_SIZE value). */
QX5_API uint64_t QX5_getValueSize(QX5_Item* item, int vid);
/* The stored bytes (length prefix included), valid until the value changes;
 * null when missing, streamed (QX5_VALUE_STREAMED), or a data block still in
 * a file region (code 0). */
QX5_API const void* QX5_getValuePtr(QX5_Item* item, int vid);
/* Removes one value. */
QX5_API int QX5_deleteValue(QX5_Item* item, int vid);
/* The number of values; copies their vids when buffer holds them all. */
QX5_API uint16_t QX5_getValueList(QX5_Item* item, uint16_t* buffer, uint32_t capacity);
/* The index-th vid; 0 and QX5_INVALID_PARAMETER when none. */
QX5_API uint16_t QX5_getValueListItem(QX5_Item* item, uint32_t index);
/* Stores a NUL-terminated UTF-8 text, marked as UTF-8; QX5_SIZE_UNKNOWN when
 * it had to be shortened to fit (253 bytes short, 65533 long). */
QX5_API int QX5_setUtf8(QX5_Item* item, int vid, const char* text);
/* As QX5_setUtf8 for a NUL-terminated UTF-16 text. */
QX5_API int QX5_setUtf16(QX5_Item* item, int vid, const char16_t* text);
/* The text as UTF-8 with its NUL; returns its length in bytes, NUL counted. */
QX5_API uint32_t QX5_getUtf8(QX5_Item* item, int vid, char* buffer, uint32_t capacity);
/* The text as UTF-16 with its NUL; length and capacity in char16_t units. */
QX5_API uint32_t QX5_getUtf16(QX5_Item* item, int vid, char16_t* buffer, uint32_t capacity);
/* When the stored text is marked UTF-8, points *range at it inside the store
 * (valid until the value changes). QX5_NOT_UTF8 otherwise. */
QX5_API int QX5_maybeGetUtf8(QX5_Item* item, int vid, QX5_Utf8Range* range);
/* Whether some item holds text under vid. */
QX5_API bool QX5_containsUtf8ForVid(QX5_Session* session, int vid, const char* text);
/* Whether some item of type tid (0: any) holds text under vid. */
QX5_API bool QX5_containsUtf8ForTidAndVid(QX5_Session* session, int tid, int vid, const char* text);
/* Replaces the item's data block by size bytes, to be filled with
 * QX5_writeValue; reserved is only passed to the undo hook. */
QX5_API int QX5_allocData(QX5_Item* item, uint32_t size, uint32_t reserved);
/* Sets the item's data block from memory (QX5_FILE_MEMORY) or from a region
 * of a file (a path kind; the file is read when the session is saved) that
 * starts at the given 64-bit offset. QX5_NO_REFERENCE without a kind. */
QX5_API int QX5_insertData(QX5_Item* item, const QX5_FileRef* source, uint32_t offsetLow,
                           uint32_t offsetHigh);
/* The value's handle for piecewise access; null when missing. */
QX5_API QX5_Value* QX5_valueHandle(QX5_Item* item, int vid);
/* Reads length stored bytes from offset (low word only). QX5_INVALID_COUNT
 * past the end, QX5_FILE_ERROR when the file cannot be read. Not recorded. */
QX5_API int QX5_readValue(QX5_Session* session, QX5_Value* value, uint32_t offsetLow,
                          uint32_t offsetHigh, void* buffer, uint32_t length);
/* Overwrites length stored bytes at offset (low word only); the size never
 * changes. QX5_INSUFFICIENT_BUFFER past the end. Not recorded. */
QX5_API int QX5_writeValue(QX5_Session* session, QX5_Value* value, uint32_t offsetLow,
                           uint32_t offsetHigh, const void* source, uint32_t length);
/* Whether a and b hold the same vids with equal contents. */
QX5_API bool QX5_areValuesEqual(QX5_Item* a, QX5_Item* b);
/* As QX5_areValuesEqual, a UTF-8-marked text matching its legacy form. */
QX5_API bool QX5_areValuesEquivalent(QX5_Item* a, QX5_Item* b);
/* Whether both items hold vid with equal stored bytes. */
QX5_API bool QX5_isValueEqual(int vid, QX5_Item* a, QX5_Item* b);
/* Equal, or the same text once in UTF-8-marked and once in legacy form. */
QX5_API bool QX5_isValueEquivalent(int vid, QX5_Item* a, QX5_Item* b);

/* ---- Value-id classification --------------------------------------------- */

/* The stored size of a value of vid whose content is length bytes. */
QX5_API uint32_t QX5_vidSize(int vid, uint32_t length);
/* The type code callers use to interpret values of vid. */
QX5_API uint16_t QX5_vidType(int vid);
/* Whether values of vid carry a 1-byte length prefix (short text). */
QX5_API bool QX5_isVariableSize(int vid);
/* Whether values of vid carry a 2-byte length prefix (long text). */
QX5_API bool QX5_isLongVariableSize(int vid);
/* Whether items of tid are indexed for quick find. */
QX5_API bool QX5_isQuickFind(int tid);

/* ---- References and bookmarks ------------------------------------------- */

/* Makes item refer to target through target's value vid; returns the
 * reference item (a child of type QX5_TID_REFERENCE) or null. */
QX5_API QX5_Item* QX5_createReference(QX5_Item* item, int refId, int vid, QX5_Item* target);
/* The item the reference resolves to, or null. */
QX5_API QX5_Item* QX5_getReference(QX5_Item* item, int refId);
/* As QX5_getReference, considering only targets inside subtree. */
QX5_API QX5_Item* QX5_getReferenceSubtree(QX5_Item* item, int refId, QX5_Item* subtree);
/* The vid through which the reference points. */
QX5_API uint16_t QX5_getReferenceVid(QX5_Item* item, int refId);
/* Removes the reference; QX5_BLOCK_NOT_FOUND when there is none. */
QX5_API int QX5_removeReference(QX5_Item* item, int refId);
/* Points *items at a session-owned array of the reference items that resolve
 * to item (inside subtree when given) and sets *count; valid until the next
 * such call on the session. Returns 0. */
QX5_API int QX5_findAllReferences(QX5_Item* item, QX5_Item*** items, uint32_t* count,
                                  QX5_Item* subtree);
/* A new bookmark id (1, 2, 3, ... per session) for the item. */
QX5_API int QX5_createBookmark(QX5_Item* item);
/* The bookmarked item; null when the id is unknown or the item was deleted. */
QX5_API QX5_Item* QX5_getBookmark(QX5_Session* session, int id);
/* Forgets a bookmark; QX5_NO_BOOKMARK when the id is unknown. */
QX5_API int QX5_removeBookmark(QX5_Session* session, int id);

/* ---- Find: each clears the last error first; a child lacking vid records
 * QX5_VALUE_NOT_FOUND and the search goes on. vid 0 matches any child. ---- */

/* An item of type tid below item (never item itself) whose value vid matches. */
QX5_API QX5_Item* QX5_find(QX5_Item* item, int tid, int vid, const void* value);
/* As QX5_find with the value as UTF-8 text. */
QX5_API QX5_Item* QX5_findUtf8(QX5_Item* item, int tid, int vid, const char* text);
/* As QX5_find with the value as UTF-16 text. */
QX5_API QX5_Item* QX5_findUtf16(QX5_Item* item, int tid, int vid, const char16_t* text);
/* The first child of type tid whose value vid matches. */
QX5_API QX5_Item* QX5_findShallow(QX5_Item* item, int tid, int vid, const void* value);
/* As QX5_findShallow with the value as UTF-8 text. */
QX5_API QX5_Item* QX5_findShallowUtf8(QX5_Item* item, int tid, int vid, const char* text);
/* As QX5_findShallow with the value as UTF-16 text. */
QX5_API QX5_Item* QX5_findShallowUtf16(QX5_Item* item, int tid, int vid, const char16_t* text);

/* ---- Hashes (XXH64, 0 means none) ----------------------------------------- */

/* The hash of one value; 0 when the item has none. */
QX5_API uint64_t QX5_getValueHash(QX5_Item* item, int vid);
/* The hash of all the item's values. */
QX5_API uint64_t QX5_getValuesHash(QX5_Item* item);
/* The hash of the item's values and its whole subtree. */
QX5_API uint64_t QX5_getTreeHash(QX5_Item* item);
/* The tree hash of the item's group of tid; 0 when there is none. */
QX5_API uint64_t QX5_getTreeHashForTid(QX5_Item* item, int tid);
/* The tree hash of the root. */
QX5_API uint64_t QX5_getRootHash(QX5_Session* session);
/* Forgets one value's cached hash; returns its handle, or null when missing. */
QX5_API QX5_Value* QX5_invalidateValueHash(QX5_Item* item, int vid);
/* The hash a value of vid with this content (no length prefix) would have. */
QX5_API uint64_t QX5_makeValueHash(int vid, const void* data, uint32_t length);
/* The hash QX5_setUtf8 of text would give a value of vid; 0 for non-text vids. */
QX5_API uint64_t QX5_makeValueHashUtf8(int vid, const char* text);
/* As QX5_makeValueHashUtf8 for UTF-16 text, converted in the session's buffer. */
QX5_API uint64_t QX5_makeValueHashUtf16(QX5_Session* session, int vid, const char16_t* text);

/* ---- LZRW1 compression ---------------------------------------------------- */

/* Compresses length bytes into destination, which must hold length + 6
 * bytes; returns the size of the block (at most length + 1: a block that does
 * not shrink is stored as it is behind a flag byte). */
QX5_API uint32_t QX5_compress(const void* source, void* destination, uint32_t length);
/* Expands a block of length bytes into destination, which holds capacity
 * bytes; returns the expanded size. Nothing is written past capacity: output
 * that would not fit, like any corrupt block, throws (C++) an exception
 * derived from std::runtime_error, "Corrupted file in Decompress().". */
QX5_API uint32_t QX5_decompress(const void* source, void* destination, uint32_t length,
                                uint32_t capacity);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CORVANE5_H */
