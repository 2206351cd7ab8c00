#pragma once
// The per-session index of values by vid and tid, kept current by the tree's
// notifications. A vid is indexed only once a lookup has asked for it; until
// then the notifications have nothing to update. Only items attached to the
// session's tree are entered: detached subtrees, set-aside groups and the
// scratch copies the copy operations make stay out.

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane {

class Item;
class SessionImpl;
class ValueHandle;

class ValueIndex {
public:
    explicit ValueIndex(SessionImpl* owner) : m_session(owner) {}
    ValueIndex(const ValueIndex&) = delete;
    ValueIndex& operator=(const ValueIndex&) = delete;

    // ---- Notifications of the tree operations
    void valueAboutToChange(Item* item, uint16_t vid);
    void valueChanged(Item* item, uint16_t vid);
    // Bytes of a value were overwritten in place (through its handle).
    void valueRewritten(ValueHandle* value);
    // An item with its subtree leaves the tree (destroyed or detached).
    void subtreeRemoved(Item* item);
    // An item with its subtree comes back (restored).
    void subtreeAdded(Item* item);
    // The item already sits in its group of the new tid.
    void tidChanged(Item* item, uint16_t oldTid);
    // The whole tree was replaced (a file was opened): every vid entry goes
    // and the new tree's reference items are entered: those given, or all
    // found by a walk of the tree.
    void reset(const std::vector<Item*>* referenceItems = nullptr);

    // ---- Lookups
    bool isIndexed(uint16_t vid) const { return m_vids.count(vid) != 0; }
    // Builds the entry of vid when there is none yet.
    void require(uint16_t vid);
    // Changes whenever the entry of vid changes; 0 while it is not indexed.
    uint64_t generation(uint16_t vid) const;
    // The attached items of tid (every tid when anyTid) whose value vid is
    // equivalent to probe's; stops at the first when firstOnly. vid must be
    // indexed and probe must hold it.
    void equivalents(uint16_t vid, uint16_t tid, bool anyTid, Item* probe, bool firstOnly,
                     std::vector<Item*>& out);
    // Reference items whose target tid is tid; null when there are none.
    const std::unordered_set<Item*>* referencesTo(uint16_t tid) const;

    // ---- Work areas of reference resolution
    std::unordered_set<Item*> candidates;
    std::unordered_set<Item*> marked;
    std::deque<Item*> queue;
    std::vector<Item*> results; // the list QX5_findAllReferences hands out

private:
    // Items of one tid whose values of one vid are alike, by value hash, in
    // the order they were entered; each item also remembers the hash it was
    // entered under, so that it can be taken out whatever its value holds by
    // then. The items of one hash are a list threaded through their entries,
    // so that taking one out costs the same however many values are alike.
    struct ItemSet {
        struct Entry {
            Item* item;
            uint64_t hash;
            Entry* previous = nullptr;
            Entry* next = nullptr;
        };
        struct Run {
            Entry* first = nullptr;
            Entry* last = nullptr;
        };
        std::unordered_map<uint64_t, Run> byHash;
        std::unordered_map<Item*, Entry> entries; // elements keep their place on rehashing
        void insert(Item* item, uint64_t hash);
        // As insert, for an item the set does not hold yet (one it holds is
        // moved to the end of its run, as insert does).
        void append(Item* item, uint64_t hash);
        bool remove(Item* item);
    };
    struct VidEntry {
        uint64_t generation = 0;
        std::unordered_map<uint16_t, ItemSet> tids;
    };

    bool inTree(const Item* item) const;
    void bump(VidEntry& entry) { entry.generation = ++m_changes; }
    void enter(VidEntry& entry, Item* item, uint16_t vid, uint16_t tid);
    bool leave(VidEntry& entry, Item* item, uint16_t tid);
    void enterReference(Item* item);
    void leaveReference(Item* item);
    // Calls f for every attached item of the subtree, the top included.
    template <class F>
    void forSubtree(Item* top, F&& f);

    SessionImpl* m_session;
    uint64_t m_changes = 0; // never repeats, so a stale generation never matches again
    std::unordered_map<uint16_t, VidEntry> m_vids;
    std::unordered_map<uint16_t, std::unordered_set<Item*>> m_references;
    std::unordered_map<Item*, uint16_t> m_referenceKey;
};

} // namespace corvane
