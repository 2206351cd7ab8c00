#pragma once
// The program's binding to the corvane5 store: sessions on documents, item
// handles with typed value access, a session with a cursor for the code that
// walks documents step by step, and the exception that carries the store's
// result codes. It is the only code of the program that calls QX5_ functions.
//
// Error convention: operations whose callers test a result (a code where
// they return int, 0 being success; false; a null item) report store
// failures that way and never throw for them, and the session keeps the
// code as its last error; check() turns such a code into an Exception.
// Operations that have no result to fail with throw Corvane5::Exception with
// the store's code and text: an exact child that does not exist, a value
// that does not fit the caller's buffer, a session that cannot be made.
// Any use of an item whose document was closed, reset or replaced by an open
// throws too (code 23) instead of touching freed memory. An item deleted
// through another wrapper cannot be recognised: drop wrappers of deleted
// items, as with any iterator.

#include "framework/core/Exception.h"
#include "store/corvane5.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Corvane5 {

class Exception : public vorn::Exception {
public:
    // text is the store's own ("Corvane Error 21: Insufficient buffer");
    // detail says which operation failed.
    Exception(int code, const vorn::String& text, const vorn::String& detail = vorn::String());
    int code() const { return m_code; }

    // The code with the store's text: the session's last error text when
    // the code is the session's last error.
    static Exception fromCode(QX5_Session* session, int code, const vorn::String& detail);

private:
    int m_code;
};

namespace detail {
// The life of one tree of a session: items taken from it hold it, and are
// stale once the tree is closed or replaced.
struct Tree;
using TreeRef = std::shared_ptr<Tree>;

// The value access behind the mix-in; each returns as the mix-in says.
bool setValue(QX5_Item* item, int vid, const void* data, uint32_t size);
bool getExact(QX5_Item* item, int vid, void* out, uint32_t size);
bool getValue(QX5_Item* item, int vid, void* buffer, uint32_t capacity, uint32_t* size);
bool hasValue(QX5_Item* item, int vid);
uint64_t valueSize(QX5_Item* item, int vid);
bool deleteValue(QX5_Item* item, int vid);
vorn::String getUtf16(QX5_Item* item, int vid, bool* found);
std::string getUtf8(QX5_Item* item, int vid, bool* found);
vorn::String getVersion(QX5_Item* item);
bool setVersion(QX5_Item* item, const vorn::String& text);
bool getData(QX5_Item* item, std::vector<uint8_t>& out);
const void* valuePointer(QX5_Item* item, int vid);
}  // namespace detail

// Typed reads and writes of the values of one item, shared by Item and by
// the cursor of LegacySession. Derived supplies storeItem() and says in
// kSizeFromStore whether a typed write passes size 0 (the width the value
// id fixes) or the size of the type.
template <class Derived>
class ReadWriteValueMixin {
public:
    // True when the store returned 0.
    template <class T>
        requires std::is_arithmetic_v<T>
    bool setValue(int vid, T value) {
        return detail::setValue(item(), vid, &value, Derived::kSizeFromStore ? 0 : uint32_t(sizeof(T)));
    }
    // The value when it has exactly the size of T; otherwise (missing, or of
    // another width) the default. found tells which.
    template <class T>
        requires std::is_arithmetic_v<T>
    T getValue(int vid, T defaultValue, bool* found = nullptr) const {
        T value{};
        const bool ok = detail::getExact(item(), vid, &value, uint32_t(sizeof(T)));
        if (found) *found = ok;
        return ok ? value : defaultValue;
    }
    // A whole-number default for another type, such as getValue<double>(vid, 0):
    // without this form the literal 0 would bind to the out-pointer form below
    // as a null pointer.
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, int>)
    T getValue(int vid, int defaultValue, bool* found = nullptr) const {
        return getValue<T>(vid, static_cast<T>(defaultValue), found);
    }
    // Copies the value into *out (zeroed first): true when a non-empty value
    // was copied; a value wider than T throws (QX5_INSUFFICIENT_BUFFER).
    template <class T>
        requires std::is_arithmetic_v<T>
    bool getValue(int vid, T* out) const {
        *out = T{};
        return getValue(vid, static_cast<void*>(out), uint32_t(sizeof(T)));
    }
    // Copies the whole value into the buffer: true when a non-empty value was
    // copied, its size in *size; a value larger than capacity throws.
    bool getValue(int vid, void* buffer, uint32_t capacity, uint32_t* size = nullptr) const {
        return detail::getValue(item(), vid, buffer, capacity, size);
    }
    // Stores size bytes (0: the width the value id fixes); true on success.
    bool setValue(int vid, const void* data, uint32_t size) { return detail::setValue(item(), vid, data, size); }
    // True when the value is exactly one byte.
    bool getByte(int vid, uint8_t* out) const { return detail::getExact(item(), vid, out, 1); }

    bool hasValue(int vid) const { return detail::hasValue(item(), vid); }
    uint64_t valueSize(int vid) const { return detail::valueSize(item(), vid); }
    bool deleteValue(int vid) { return detail::deleteValue(item(), vid); }

    // A text value (stored as UTF-8 or in the ANSI code page); empty when absent.
    vorn::String getUtf16(int vid, bool* found = nullptr) const { return detail::getUtf16(item(), vid, found); }
    // A text value as UTF-8 bytes; empty when absent.
    std::string getUtf8(int vid, bool* found = nullptr) const { return detail::getUtf8(item(), vid, found); }
    // The 5-character format version (value 1003), up to its first zero byte.
    vorn::String getVersion() const { return detail::getVersion(item()); }
    // Stores the first 5 characters of the text as value 1003.
    bool setVersion(const vorn::String& text) { return detail::setVersion(item(), text); }
    // The item's data block (value 1063, as long as its size value 1066
    // says); false when it has none.
    bool getData(std::vector<uint8_t>& out) const { return detail::getData(item(), out); }
    // The stored bytes of the value inside the store (a text's length prefix
    // included), valid until the value changes; null when it is missing or
    // not in memory.
    const void* valuePointer(int vid) const { return detail::valuePointer(item(), vid); }

private:
    QX5_Item* item() const { return static_cast<const Derived*>(this)->storeItem(); }
};

class ChildRange;

// One item of a document: a handle that is null or refers to an item of a
// live tree. Copies refer to the same item.
class Item : public ReadWriteValueMixin<Item> {
public:
    static constexpr bool kSizeFromStore = false;

    Item() = default;
    // An item of a session the binding did not make; its staleness cannot
    // be told.
    explicit Item(QX5_Item* handle) : m_handle(handle) {}

    bool isNull() const { return m_handle == nullptr; }
    explicit operator bool() const { return m_handle != nullptr; }
    // Whether the item's document was closed, reset or replaced since the
    // item was taken.
    bool isStale() const;
    // The store handle (null for a null item); throws when stale.
    QX5_Item* handle() const;
    QX5_Item* storeItem() const { return handle(); }
    bool operator==(const Item& other) const { return m_handle == other.m_handle; }

    // The tid of the item's group; 0 for the root.
    uint16_t tid() const;
    // The position in its group; -1 for the root.
    int index() const;
    // The parent; null for the root.
    Item parent() const;
    bool isDetached() const;

    uint16_t childCount(uint16_t tid) const;
    // The tids of the item's child groups, in store order.
    std::vector<uint16_t> childTypes() const;
    // The first child of the group; null when there is none.
    Item firstChild(uint16_t tid) const;
    Item lastChild(uint16_t tid) const;
    // The child at the index; throws when there is none.
    Item child(uint16_t tid, uint32_t index) const;
    // The child at the index; null when there is none.
    Item childAt(uint16_t tid, uint32_t index) const;
    // The first child of the group whose text value vid equals the text;
    // null when none does.
    Item findChild(uint16_t tid, int vid, const vorn::String& text) const;
    // The children of the group in store order.
    ChildRange children(uint16_t tid) const;

    // Appends one child and returns it; null when appending fails.
    Item appendChild(uint16_t tid) const;
    // The store's code.
    int appendChildren(uint16_t tid, uint32_t count) const;
    int deleteChildren(uint16_t tid) const;
    // Deletes the item with its subtree; this wrapper becomes null.
    int remove();
    // Appends a copy of the item (values and subtree) under parent, also in
    // another document; null when copying fails.
    Item copyInto(const Item& parent) const;
    // Whether the two items, of any documents, hold the same values and,
    // group by group in store order, children equal in the same way.
    bool equalsDeep(const Item& other) const;
    // Gives the item another kind: the store's code.
    int changeTid(uint16_t tid);
    // Moves the item to the position in its group: the store's code.
    int moveTo(uint32_t index);

    // A reference from this item to target (of the same document), keyed by
    // the target's value vid: the reference item, null when it cannot be made.
    Item createReference(int refId, int vid, const Item& target) const;
    // The item the reference points to; null when there is none.
    Item reference(int refId) const;
    // Removes the reference: the store's code.
    int removeReference(int refId) const;

    QX5_Value* valueHandle(int vid) const;
    // Texts: the store's code. An empty text given to setUtf16OrDelete
    // deletes the value.
    int setUtf16(int vid, const vorn::String& text);
    int setUtf16(int vid, const std::wstring& text);
    int setUtf16(int vid, const wchar_t* text);
    int setUtf16OrDelete(int vid, const vorn::String& text);
    int setUtf8(int vid, const std::string& utf8);
    // The data block from memory (values 1063 and 1066): the store's code.
    int setData(const void* bytes, uint32_t size);
    int setData(const std::vector<uint8_t>& bytes) { return setData(bytes.data(), uint32_t(bytes.size())); }
    int insertData(const QX5_FileRef& source, uint32_t offsetLow, uint32_t offsetHigh);

private:
    friend class Session;
    friend class LegacySession;
    friend class ChildRange;
    Item(QX5_Item* handle, detail::TreeRef tree) : m_handle(handle), m_tree(std::move(tree)) {}
    Item related(QX5_Item* handle) const { return Item(handle, m_tree); }

    QX5_Item* m_handle = nullptr;
    detail::TreeRef m_tree;
};

// The children of one group of an item, in store order; the range is its
// own iterator. It ends early at an item that is no longer there (children
// deleted while iterating).
class ChildRange {
public:
    ChildRange() = default;
    ChildRange(const Item& parent, uint16_t tid);

    ChildRange begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    bool operator==(std::default_sentinel_t) const { return m_current.isNull(); }

    const Item& operator*() const { return m_current; }
    const Item* operator->() const { return &m_current; }
    ChildRange& operator++();
    uint32_t index() const { return m_index; }
    uint32_t count() const { return m_count; }

private:
    Item m_parent;
    uint16_t m_tid = 0;
    uint32_t m_index = 0;
    uint32_t m_count = 0;
    Item m_current;
};

using ItemIterator = ChildRange;

// Header text, password and enciphering of an open or a save.
class FileOptions {
public:
    FileOptions& setHeaderText(const std::string& bytes);
    // The key text of an enciphered file.
    FileOptions& setPassword(const std::string& bytes);
    // Whether a save writes the enciphered form.
    FileOptions& setEncipher(bool on);
    // An open reads the document from the length bytes at offset in the
    // file, where they lie.
    FileOptions& setRegion(uint64_t offset, uint64_t length);
    const QX5_FileOptionList* list() const;

private:
    std::string m_header, m_password;
    bool m_hasHeader = false, m_hasPassword = false, m_hasEncipher = false, m_encipher = false;
    bool m_hasRegion = false;
    std::array<uint8_t, 16> m_region{};
    mutable std::vector<QX5_FileOption> m_entries;
    mutable QX5_FileOptionList m_list{};
};

// One reference on a store session holding a document.
class Session {
public:
    // A new empty document; throws Exception "Failed to create session".
    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Null after close.
    QX5_Session* handle() const { return m_handle; }
    bool isOpen() const { return m_handle != nullptr; }
    // Closes, then makes a new empty document; throws Exception "Failed to
    // create session".
    virtual void createSession();
    void reset() { createSession(); }
    // Drops the reference; answers the references left (0 without a session).
    // Items taken from the document are stale afterwards.
    virtual int close();

    // The root item; null without a session.
    Item root() const;

    // Read a document into the session, or write it: the store's code. A
    // successful open replaces the tree, which makes items taken before stale.
    virtual int open(const QX5_FileRef& source);
    virtual int save(const QX5_FileRef& target);
    // A file by path (wide path; flags may add QX5_FILE_KEEP_IN_SOURCE).
    int open(const vorn::String& path, uint32_t extraFlags = 0, const FileOptions* options = nullptr);
    int open(const wchar_t* path) { return open(vorn::String(path)); }
    int save(const vorn::String& path, const FileOptions* options = nullptr);
    int save(const wchar_t* path) { return save(vorn::String(path)); }
    // A document in memory: open reads size bytes from data; save writes into
    // the size bytes at data (saveSize tells how many it needs).
    int open(const void* data, uint64_t size);
    int save(void* data, uint64_t size);
    // The number of bytes a save to memory writes.
    uint64_t saveSize() const;
    // Reads length bytes of a value from offset: length when done, else 0
    // with the store's code in *code (the store does not record it).
    uint32_t readValue(QX5_Value* value, uint64_t offset, void* buffer, uint32_t length, int* code = nullptr) const;
    // A second reader over the document's source file, for one thread at a
    // time; null when the document is not streamed. Destroy it before the
    // session closes.
    QX5_Stream* createStream() const;
    static void destroyStream(QX5_Stream* stream);
    // Reads length bytes of a value from offset through the stream: length
    // when done, else 0 with the store's code in *code.
    static uint32_t readStream(QX5_Stream* stream, QX5_Value* value, uint64_t offset, void* buffer, uint32_t length,
                               int* code = nullptr);

    // Bookmarks: ids from 1 (0 for an item of another document);
    // bookmarkedItem is null for an unknown id or a deleted item.
    int createBookmark(const Item& item);
    Item bookmarkedItem(int id) const;
    int removeBookmark(int id);

    // The type code the last open detected (21 the enciphered form); 0 for
    // a new document or without a session.
    uint16_t fileType() const;
    // Whether values are still read from the source file on demand.
    bool isStreamed() const;
    // Reads every value still in the source file into memory: the store's code.
    int moveToMemory();

    int lastError() const;
    vorn::String lastErrorText() const;
    // Throws Exception with the code and the store's text unless code is 0.
    void check(int code, const vorn::String& operation = vorn::String()) const;

protected:
    detail::TreeRef tree() const { return m_tree; }

private:
    void endTree();

    QX5_Session* m_handle = nullptr;
    detail::TreeRef m_tree;
};

// A session with a cursor on one item, for code that walks a document step
// by step. Navigation answers whether it moved; a failed move leaves the
// cursor where it was. The value operations of the mix-in act on the cursor.
class LegacySession : public Session, public ReadWriteValueMixin<LegacySession> {
public:
    static constexpr bool kSizeFromStore = true;
    static constexpr uint32_t kLastChild = 0xFFFF;

    // A new empty document with the cursor on its root.
    LegacySession();

    using Session::open;
    using Session::save;
    // A successful open puts the cursor on the new root.
    int open(const QX5_FileRef& source) override;
    // The cursor becomes null.
    int close() override;
    // The cursor goes to the new root.
    void createSession() override;

    const Item& current() const { return m_cursor; }
    QX5_Item* storeItem() const { return m_cursor.handle(); }

    bool gotoRoot();
    // The index-th child of the group; kLastChild for its last child.
    bool gotoChild(uint16_t tid, uint32_t index);
    bool gotoLastChild(uint16_t tid) { return gotoChild(tid, kLastChild); }
    bool gotoParent();
    // The item after or before the cursor in its group.
    bool gotoNext();
    bool gotoPrevious();
    // The first child of the group whose name (value 1002) equals the text.
    bool gotoChildNamed(uint16_t tid, const vorn::String& name);
    bool findChildByName(uint16_t tid, const vorn::String& name) { return gotoChildNamed(tid, name); }
    // The first child of the group whose value vid equals the bytes.
    bool gotoChildWithValue(uint16_t tid, int vid, const void* value);
    // An item of this session's document.
    bool gotoItem(const Item& item);
    int bookmarkCurrent() { return createBookmark(m_cursor); }
    bool gotoBookmark(int id);

    // The cursor's tid (0 for the root) and, when asked, its index; false on
    // the root.
    bool typeId(uint16_t& tid, int* index = nullptr) const;
    int index() const { return m_cursor.index(); }
    uint16_t childCount(uint16_t tid) const { return m_cursor.childCount(tid); }

    bool appendItems(uint16_t tid, uint32_t count);
    // Appends one child and moves to it.
    bool appendAndSelect(uint16_t tid);
    // Deletes the cursor item and moves to its parent; false on the root.
    bool deleteCurrent();
    // Deletes the cursor item and moves to the item before it in its group,
    // or to the parent when it was the first; false on the root.
    bool deleteCurrentAndStepBack();
    bool deleteChild(uint16_t tid, uint32_t index);

    // A reference from the cursor item to a bookmarked item, keyed by the
    // target's value vid.
    bool createReference(int bookmark, int refId, int vid = 1002);
    // The item a reference of the cursor item points to; null when none.
    Item getReference(int refId) const;
    // Moves to the referenced item when there is one; *found tells. Always true.
    bool gotoReference(bool* found, int refId);

    bool setUtf16(int vid, const vorn::String& text) { return m_cursor.setUtf16(vid, text) == 0; }
    bool setUtf8(int vid, const std::string& utf8) { return m_cursor.setUtf8(vid, utf8) == 0; }
    bool setData(const void* bytes, uint32_t size) { return m_cursor.setData(bytes, size) == 0; }
    bool setData(const std::vector<uint8_t>& bytes) { return m_cursor.setData(bytes) == 0; }

private:
    bool moveTo(const Item& item);

    Item m_cursor;
};

// The store's process-wide folder for temporary files, through which a save
// onto a document's own file goes; empty gives back the system's folder.
void setGlobalTempFolder(const vorn::String& folder);

}  // namespace Corvane5
