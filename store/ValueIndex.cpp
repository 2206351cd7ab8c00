/*
 * Keeps, for each indexed vid, the items of each tid grouped by value hash, and beside that a list
 * of reference items by the tid they name, which is kept whether or not any vid is indexed.
 * Notifications take an item out under what was remembered when it was entered, then enter it
 * again under its present value. A lookup expects require to have built the vid's entry;
 * equivalents then picks a run by hash and confirms each item by comparing values.
 */
#include "store/ValueIndex.h"

#include "store/Hash.h"
#include "store/Ids.h"
#include "store/Item.h"
#include "store/References.h"
#include "store/Session.h"
#include "store/Streams.h"
#include "store/Value.h"
#include "store/Values.h"

#include <algorithm>

namespace corvane {
namespace {

uint16_t tidOf(const Item* item) {
    return item->tid();
}

bool isReferenceItem(const Item* item) {
    return item->tid() == TID_REFERENCE;
}

// The target tid a reference item names; 0 when it names none.
uint16_t referenceKeyOf(Item* item) {
    uint16_t key = 0;
    return readNumber16(item, VID_REFERENCE_TID, &key) ? key : 0;
}

} // namespace

void ValueIndex::ItemSet::insert(Item* item, uint64_t hash) {
    // Must come before the run is looked up: if the item is alone in the run of this same hash,
    // remove erases that run, and a reference taken earlier would dangle.
    remove(item);
    Run& run = byHash[hash];
    Entry& e = entries.emplace(item, Entry{item, hash}).first->second;
    e.previous = run.last;
    (run.last ? run.last->next : run.first) = &e;
    run.last = &e;
}

void ValueIndex::ItemSet::append(Item* item, uint64_t hash) {
    // A single search both tests for the item and adds it, which is what makes this cheaper than
    // insert during a bulk build.
    const auto [it, fresh] = entries.try_emplace(item, Entry{item, hash});
    if (!fresh) {
        insert(item, hash);
        return;
    }
    Entry& e = it->second;
    Run& run = byHash[hash];
    e.previous = run.last;
    (run.last ? run.last->next : run.first) = &e;
    run.last = &e;
}

bool ValueIndex::ItemSet::remove(Item* item) {
    auto it = entries.find(item);
    if (it == entries.end())
        return false;
    Entry& e = it->second;
    // The run is found by the remembered hash, since the item's value may have changed by now. A
    // run left without items is erased, so a run found in byHash has a first entry.
    auto run = byHash.find(e.hash);
    if (run != byHash.end()) {
        (e.previous ? e.previous->next : run->second.first) = e.next;
        (e.next ? e.next->previous : run->second.last) = e.previous;
        if (!run->second.first)
            byHash.erase(run);
    }
    entries.erase(it);
    return true;
}

// Climbs to the top of the item's tree. A detached item anywhere on the way rules it out, and so
// does ending at a root other than the session's.
bool ValueIndex::inTree(const Item* item) const {
    for (const Item* i = item;; i = i->parent()) {
        if (i->detachedIndex >= 0)
            return false;
        if (!i->parentGroup)
            return i == m_session->root();
    }
}

template <class F>
void ValueIndex::forSubtree(Item* top, F&& f) {
    // An explicit stack keeps deep trees off the call stack. The last pushed is visited first, so
    // children A, B, C of one group come out as C, B, A, and runs filled from this walk are not in
    // document order.
    std::vector<Item*> work{top};
    while (!work.empty()) {
        Item* item = work.back();
        work.pop_back();
        f(item);
        for (ItemGroup* g : item->groups())
            work.insert(work.end(), g->items.begin(), g->items.end());
    }
}

// Does not test whether the item is attached; callers settle that first. An item without the value
// changes nothing, and the generation stays as it was.
void ValueIndex::enter(VidEntry& entry, Item* item, uint16_t vid, uint16_t tid) {
    ValueHandle* v = item->findValue(vid);
    if (!v)
        return;
    entry.tids[tid].insert(item, valueHash(item, v));
    bump(entry);
}

bool ValueIndex::leave(VidEntry& entry, Item* item, uint16_t tid) {
    auto set = entry.tids.find(tid);
    if (set == entry.tids.end() || !set->second.remove(item))
        return false;
    bump(entry);
    return true;
}

// Leaving first keeps an item under one key at most, and an item whose key is now 0 ends up
// unlisted.
void ValueIndex::enterReference(Item* item) {
    leaveReference(item);
    uint16_t key = referenceKeyOf(item);
    if (key == 0)
        return;
    m_references[key].insert(item);
    m_referenceKey.emplace(item, key);
}

void ValueIndex::leaveReference(Item* item) {
    auto it = m_referenceKey.find(item);
    if (it == m_referenceKey.end())
        return;
    // Uses the remembered key, because the item's value may already name another tid. Emptied sets
    // are erased, so referencesTo gives null rather than an empty set.
    auto set = m_references.find(it->second);
    if (set != m_references.end()) {
        set->second.erase(item);
        if (set->second.empty())
            m_references.erase(set);
    }
    m_referenceKey.erase(it);
}

// Needs no check that the item is attached: taking out one that was never entered does nothing.
void ValueIndex::valueAboutToChange(Item* item, uint16_t vid) {
    if (vid == VID_REFERENCE_TID)
        leaveReference(item);
    auto entry = m_vids.find(vid);
    if (entry != m_vids.end())
        leave(entry->second, item, tidOf(item));
}

void ValueIndex::valueChanged(Item* item, uint16_t vid) {
    bool referenceKey = vid == VID_REFERENCE_TID && isReferenceItem(item);
    auto entry = m_vids.find(vid);
    // The cheap tests come before inTree, which walks up to the root.
    if (!referenceKey && entry == m_vids.end())
        return;
    if (!inTree(item))
        return;
    if (referenceKey)
        enterReference(item);
    if (entry != m_vids.end())
        enter(entry->second, item, vid, tidOf(item));
}

// A handle does not know its item, so the owner is found by scanning the entered items, at a cost
// that grows with their number.
void ValueIndex::valueRewritten(ValueHandle* value) {
    uint16_t vid = value->vid();
    if (vid == VID_REFERENCE_TID) {
        for (auto& [item, key] : m_referenceKey)
            if (item->findValue(vid) == value) {
                // Copied because enterReference erases the map element that item refers to; the
                // loop must also end here, its iterator being gone.
                Item* owner = item;
                enterReference(owner);
                break;
            }
    }
    auto entry = m_vids.find(vid);
    if (entry == m_vids.end())
        return;
    for (auto& [tid, set] : entry->second.tids)
        for (auto& held : set.entries)
            if (held.first->findValue(vid) == value) {
                // Copied for the same reason: remove destroys the entry behind held, and the
                // return leaves both loops before they advance.
                Item* owner = held.first;
                uint16_t ownerTid = tid;
                set.remove(owner);
                enter(entry->second, owner, vid, ownerTid);
                return;
            }
}

// Must run while the items are still alive and the subtree's groups still linked, as the walk
// reads both. Whether top itself is still attached makes no difference.
void ValueIndex::subtreeRemoved(Item* top) {
    if (m_vids.empty() && m_referenceKey.empty())
        return;
    forSubtree(top, [&](Item* item) {
        leaveReference(item);
        uint16_t tid = tidOf(item);
        for (ValueHandle* v : item->values()) {
            auto entry = m_vids.find(v->vid());
            if (entry != m_vids.end())
                leave(entry->second, item, tid);
        }
    });
}

void ValueIndex::subtreeAdded(Item* top) {
    // Testing the top is enough, since the items below it hang from the same path to the root.
    if (!inTree(top))
        return;
    forSubtree(top, [&](Item* item) {
        uint16_t tid = tidOf(item);
        if (tid == TID_REFERENCE)
            enterReference(item);
        // Ends only this item's turn; the walk goes on to find further reference items.
        if (m_vids.empty())
            return;
        for (ValueHandle* v : item->values()) {
            auto entry = m_vids.find(v->vid());
            if (entry != m_vids.end())
                enter(entry->second, item, v->vid(), tid);
        }
    });
}

void ValueIndex::tidChanged(Item* item, uint16_t oldTid) {
    uint16_t tid = tidOf(item);
    if (oldTid == TID_REFERENCE)
        leaveReference(item);
    for (ValueHandle* v : item->values()) {
        auto entry = m_vids.find(v->vid());
        // The sets are keyed by tid and the item already reports the new one, so it has to be
        // looked for under the old.
        if (entry != m_vids.end())
            leave(entry->second, item, oldTid);
    }
    if (!inTree(item))
        return;
    if (tid == TID_REFERENCE)
        enterReference(item);
    for (ValueHandle* v : item->values()) {
        auto entry = m_vids.find(v->vid());
        if (entry != m_vids.end())
            enter(entry->second, item, v->vid(), tid);
    }
}

void ValueIndex::reset(const std::vector<Item*>* referenceItems) {
    // Cleared before the walk below, so that subtreeAdded finds no indexed vid and enters
    // reference items only. The old items are not touched, just their pointers dropped.
    m_vids.clear();
    m_references.clear();
    m_referenceKey.clear();
    candidates.clear();
    marked.clear();
    queue.clear();
    results.clear();
    if (!referenceItems) {
        subtreeAdded(m_session->root());
        return;
    }
    for (Item* item : *referenceItems)
        enterReference(item);
}

void ValueIndex::require(uint16_t vid) {
    if (isIndexed(vid))
        return;
    VidEntry& entry = m_vids[vid];
    try {
        // The items are gathered first, so that each type's sets are sized
        // once for all its items and filled without a search per item: a
        // document of tens of thousands of named items is indexed whole on
        // its first look-up.
        struct Found {
            Item* item;
            ValueHandle* value;
            uint64_t hash;
            uint16_t tid;
        };
        std::vector<Found> found;
        std::vector<ValueHandle*> toLoad;
        std::unordered_map<uint16_t, std::size_t> perTid;
        forSubtree(m_session->root(), [&](Item* item) {
            if (ValueHandle* v = item->findValue(vid)) {
                found.push_back({item, v, 0, tidOf(item)});
                ++perTid[found.back().tid];
                // Larger streamed values, and those with a cached hash, are left out of the joint
                // load.
                if (!v->hash && v->isStreamed() && v->size() < kHashLoadsBelow)
                    toLoad.push_back(v);
            }
        });
        // The hashes would load these one read each (a name per item of a
        // document left in its file).
        loadValuesTogether(m_session, std::move(toLoad));
        // Hashing waits until the joint load is done; otherwise each small streamed value would be
        // read singly.
        for (Found& f : found)
            f.hash = valueHash(f.item, f.value);
        for (const auto& [tid, count] : perTid) {
            ItemSet& set = entry.tids[tid];
            set.entries.reserve(count);
            set.byHash.reserve(count);
        }
        for (const Found& f : found) entry.tids[f.tid].append(f.item, f.hash);
    } catch (...) {  // rethrown without the half-built index
        m_vids.erase(vid); // half an index would answer wrongly
        throw;
    }
    // Done even when no item holds the vid, so that an indexed vid has a nonzero generation.
    bump(entry);
}

uint64_t ValueIndex::generation(uint16_t vid) const {
    auto entry = m_vids.find(vid);
    return entry == m_vids.end() ? 0 : entry->second.generation;
}

// Matches are added to out, which is not cleared here, and the probe itself is not filtered out.
void ValueIndex::equivalents(uint16_t vid, uint16_t tid, bool anyTid, Item* probe, bool firstOnly,
                             std::vector<Item*>& out) {
    auto entry = m_vids.find(vid);
    ValueHandle* pv = probe->findValue(vid);
    if (entry == m_vids.end() || !pv)
        return;
    uint64_t hash = valueHash(probe, pv);
    auto search = [&](ItemSet& set) {
        auto run = set.byHash.find(hash);
        if (run == set.byHash.end())
            return false;
        for (const ItemSet::Entry* e = run->second.first; e; e = e->next)
            if (Item* item = e->item; isValueEquivalent(vid, item, probe)) {
                out.push_back(item);
                if (firstOnly)
                    return true;
            }
        return false;
    };
    if (!anyTid) {
        auto set = entry->second.tids.find(tid);
        if (set != entry->second.tids.end())
            search(set->second);
        return;
    }
    // search returns true only when firstOnly has its match, so otherwise the loop visits every
    // tid. Their order is that of an unordered map, so which match comes first across tids is
    // unspecified.
    for (auto& [t, set] : entry->second.tids)
        if (search(set))
            return;
}

// The set belongs to the index and is erased with its last item, so the pointer should not be held
// across changes to the tree.
const std::unordered_set<Item*>* ValueIndex::referencesTo(uint16_t tid) const {
    auto it = m_references.find(tid);
    return it == m_references.end() ? nullptr : &it->second;
}

} // namespace corvane
