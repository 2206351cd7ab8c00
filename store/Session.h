#pragma once
// One open document: its tree, its last error, its undo hook and bookmarks,
// and the pools its records come from.

#include "store/Arena.h"
#include "store/Cipher.h"
#include "store/FileAccess.h"
#include "store/Item.h"
#include "store/ObjectPool.h"
#include "store/Value.h"
#include "store/ValueIndex.h"
#include "store/corvane5.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class StreamHandle;

// What the reading of items' entries works in, kept from item to item.
struct ReadScratch {
    std::vector<uint64_t> seen = std::vector<uint64_t>(65536 / 64); // ids met in the item, one bit each
    std::vector<uint16_t> ids;                                       // which bits to clear again
    std::vector<ValueHandle*> values;
    std::vector<ItemGroup*> groups;
    std::vector<uint16_t> counts; // declared item counts of the groups being read
};

// A checked document's bytes without the runs of its large values, which
// stay in the file: what a document whose values are left in the file keeps
// to read its items from as they are reached. It is held in the stretches
// it was checked in, which follow one another in the file; an item's
// entries never run from one stretch into the next.
struct CompactDocument {
    struct Stretch {
        uint64_t begin = 0; // file positions
        uint64_t end = 0;
        std::vector<uint8_t> bytes;
        std::vector<uint64_t> gapAt;     // file positions of the cut runs, rising
        std::vector<uint64_t> cutBefore; // bytes cut before each run; one more entry at the end
    };
    std::vector<uint64_t> begins; // of the stretches, rising
    std::vector<Stretch> stretches;
};

// An opened file's bytes (our own copy, whole or compact) from which the
// items not reached yet are read.
struct UnreadDocument {
    std::unique_ptr<SourceView> bytes;
    std::unique_ptr<CompactDocument> compact; // in place of bytes
    bool keepInSource = false;
    size_t items = 0; // items still unread
    ReadScratch scratch;
};

using UndoHook = QX5_UndoHook;

class SessionImpl {
public:
    SessionImpl();
    ~SessionImpl();
    SessionImpl(const SessionImpl&) = delete;
    SessionImpl& operator=(const SessionImpl&) = delete;

    // Throws std::runtime_error at count 0; destroys the session when the
    // count reaches 0. Returns the new count.
    static int release(SessionImpl* session);
    int addRef() { return ++m_refCount; }

    Item* root() const { return m_root; }

    // The last error: a plain store, read back by QX5_lastError.
    int lastError = 0;
    void setError(int code) { lastError = code; }
    const char* errorString();

    bool undoEnabled = true;
    UndoHook* hook = nullptr;
    // The hook that takes mutating calls now, or null.
    UndoHook* activeHook() const { return undoEnabled ? hook : nullptr; }

    uint16_t fileType = 0;

    // Bookmarks are session-only; ids start at 1 and are never reused.
    int32_t createBookmark(Item* item);
    // Null for an unknown id or a destroyed item; found tells which.
    Item* bookmark(int32_t id, bool* found) const;
    bool removeBookmark(int32_t id);

    ValueIndex index{this};
    // Holds the probe value of the containment lookups; made on first use.
    std::unique_ptr<SessionImpl> probe;
    std::vector<uint8_t> scratch; // content reads of the C interface

    // The file streamed values are read from; null when every value is in
    // memory. Read streams hold duplicates of it.
    std::unique_ptr<FileContext> file;
    std::vector<StreamHandle*> streams;
    // How a save without options enciphers: set while the document came
    // from (or was last saved over its own) enciphered file.
    std::unique_ptr<Encipherment> encipherment;
    std::string headerText;

    // The bytes of the opened file while some of its items are unread.
    std::unique_ptr<UnreadDocument> unread;
    // One unread item is gone or read: the bytes go with the last.
    void forgetUnread();

    // Replaces the tree by one built apart (opening a file). The reader
    // names the new tree's reference items; otherwise they are looked for.
    void adoptRoot(Item* root, const std::vector<Item*>* referenceItems = nullptr);
    // Releases the file once nothing is streamed from it.
    void closeFile();

    // Records of the tree, and the memory of their arrays and values.
    Arena& arena() { return m_arena; }
    Item* newItem(ItemGroup* parent) { return m_items.make(this, parent); }
    ItemGroup* newGroup(Item* parent, uint16_t tid) { return m_groups.make(parent, tid); }
    ValueHandle* newValue(uint16_t vid) { return m_values.make(vid); }
    // Gives back an empty group's record and arrays.
    void releaseGroup(ItemGroup* group);
    // Gives back a value with its bytes.
    void releaseValue(ValueHandle* value);
    // Destroys an item with its subtree (no index or hash bookkeeping).
    void destroyItem(Item* item);

private:
    std::atomic<int> m_refCount{0};
    Arena m_arena; // before the pools, which carve from it
    ObjectPool<Item> m_items{m_arena};
    ObjectPool<ItemGroup> m_groups{m_arena};
    ObjectPool<ValueHandle> m_values{m_arena};
    Item* m_root = nullptr;
    std::string m_errorText;
    std::map<int32_t, Item*> m_bookmarks;
    int32_t m_bookmarkCounter = 0;
};

// Texts of the result codes.
const char* errorText(int code);

} // namespace corvane
