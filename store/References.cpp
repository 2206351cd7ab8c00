/*
 * Resolves reference items through the session's value index, and creates, removes and checks
 * them. A reference holds its own id, the target's tid and a copy of one of the target's values,
 * the key; an item with that tid and an equivalent value is a candidate. resolveReference is the
 * centre: findAllReferences and checkIntegrity go through it, and it keeps its hits in a cache on
 * the reference item that lasts until the key's generation in the index changes. With several
 * candidates nearestCandidate decides, working in sets and a queue that belong to the index, so
 * one session can run one such search at a time.
 */
#include "store/References.h"

#include "store/Ids.h"
#include "store/Item.h"
#include "store/Session.h"
#include "store/Tree.h"
#include "store/Value.h"
#include "store/Values.h"

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

// The nearest of several candidates to the referring item: breadth-first
// from the referring item, then from each ancestor in turn up to the search
// root, entering only items that lie on a path to a candidate.
Item* nearestCandidate(SessionImpl* s, Item* from, Item* top, const std::vector<Item*>& found) {
    ValueIndex& index = s->index;
    index.candidates.clear();
    index.marked.clear();
    index.queue.clear();
    // Marks each candidate and its ancestors up to top. When an ancestor is marked already, so is
    // the rest of the way up, and the climb can stop.
    for (Item* c : found) {
        index.candidates.insert(c);
        for (Item* i = c; i; i = i->parent()) {
            if (!index.marked.insert(i).second || i == top)
                break;
        }
    }
    auto search = [&](Item* start) -> Item* {
        index.queue.clear();
        index.queue.push_back(start);
        while (!index.queue.empty()) {
            Item* item = index.queue.front();
            index.queue.pop_front();
            // Tested as the item leaves the queue, so the start itself can match at distance zero:
            // the owner of a reference may be its target.
            if (index.candidates.count(item))
                return item;
            // Erasing the mark on entry queues a child once over all starts, so moving up to the
            // next ancestor does not go through finished branches again. At equal depth the first
            // in group and list order wins.
            for (ItemGroup* g : item->groups())
                for (Item* child : g->items)
                    if (index.marked.erase(child))
                        index.queue.push_back(child);
        }
        return nullptr;
    };
    Item* result = nullptr;
    bool topSearched = false;
    for (Item* a = from; a && !result; a = a->parent()) {
        result = search(a);
        if (a == top) {
            topSearched = true;
            break;
        }
    }
    // A referring item outside the subtree searched meets it only here.
    if (!result && !topSearched)
        result = search(top);
    // Leaves no item pointers behind in the index, as the items may be destroyed before the next
    // search.
    index.candidates.clear();
    index.marked.clear();
    index.queue.clear();
    return result;
}

// Deletes a scratch item when it goes out of scope.
struct ScratchItem {
    SessionImpl* session;
    Item* item;
    ~ScratchItem() { session->destroyItem(item); }
};

} // namespace

// The low byte is stored first: bytes 2C 01 give 300. On false, out is left as it was.
bool readNumber16(Item* item, uint16_t vid, uint16_t* out) {
    ValueHandle* v = item->findValue(vid);
    uint8_t le[2];
    if (!v || v->size() != 2 || readStored(item->session, v, 0, le, 2))
        return false;
    *out = uint16_t(le[0] | le[1] << 8);
    return true;
}

Item* findReferenceItem(Item* item, uint16_t id) {
    ItemGroup* g = item->findGroup(TID_REFERENCE);
    if (!g)
        return nullptr;
    for (Item* r : g->items) {
        uint16_t own = 0;
        if (readNumber16(r, VID_REFERENCE_ID, &own) && own == id)
            return r;
    }
    return nullptr;
}

// Takes the first value that is neither the target tid nor the id, so it relies on the reference
// holding its key as the one further value.
uint16_t referenceKeyVid(const Item* reference) {
    for (const ValueHandle* v : reference->values())
        if (v->vid() != VID_REFERENCE_TID && v->vid() != VID_REFERENCE_ID)
            return v->vid();
    return 0;
}

Item* createReference(Item* item, uint16_t id, uint16_t vid, Item* target, int* code) {
    if (!target->findValue(vid)) {
        *code = QX5_VALUE_NOT_FOUND;
        return nullptr;
    }
    SessionImpl* s = item->session;
    // Read now because target may be destroyed along with the old reference below; it is not
    // touched after that.
    uint16_t targetTid = target->tid();
    // The key is taken aside first: the target may lie inside the reference
    // this one replaces.
    ScratchItem key{s, s->newItem(nullptr)};
    if ((*code = copyValue(vid, target, key.item)) != 0)
        return nullptr;
    if (Item* old = findReferenceItem(item, id))
        deleteItem(old);
    if ((*code = appendItems(item, TID_REFERENCE, 1)) != 0)
        return nullptr;
    Item* r = item->findGroup(TID_REFERENCE)->items.back();
    const uint8_t idBytes[2] = {uint8_t(id), uint8_t(id >> 8)};
    const uint8_t tidBytes[2] = {uint8_t(targetTid), uint8_t(targetTid >> 8)};
    if ((*code = storeRaw(r, VID_REFERENCE_ID, idBytes, 2)) != 0 ||
        (*code = storeRaw(r, VID_REFERENCE_TID, tidBytes, 2)) != 0 ||
        (*code = copyValue(vid, key.item, r)) != 0)
        return nullptr;
    return r;
}

int removeReference(Item* item, uint16_t id) {
    Item* r = findReferenceItem(item, id);
    return r ? deleteItem(r) : QX5_BLOCK_NOT_FOUND;
}

Item* resolveReference(Item* reference, Item* subtree, int* code) {
    SessionImpl* s = reference->session;
    uint16_t targetTid = 0;
    uint16_t keyVid = referenceKeyVid(reference);
    if (!readNumber16(reference, VID_REFERENCE_TID, &targetTid) || targetTid == 0 || keyVid == 0) {
        *code = QX5_NO_REFERENCE;
        return nullptr;
    }
    s->index.require(keyVid);
    uint64_t generation = s->index.generation(keyVid);
    // A reference to the pointer in the item's extras, so the new cache is stored there at once
    // and is deleted by destroyItem with the item.
    ReferenceCache*& cache = reference->ensureExtras().referenceCache;
    if (!cache)
        cache = new ReferenceCache;
    // A change in any of the three makes the answers for every subtree stale, so the whole map
    // goes.
    if (cache->generation != generation || cache->keyVid != keyVid || cache->targetTid != targetTid) {
        cache->targets.clear();
        cache->generation = generation;
        cache->keyVid = keyVid;
        cache->targetTid = targetTid;
    }
    auto cached = cache->targets.find(subtree);
    if (cached != cache->targets.end())
        return cached->second;

    std::vector<Item*> found;
    s->index.equivalents(keyVid, targetTid, false, reference, false, found);
    if (subtree)
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](Item* c) { return !subtree->contains(c); }),
                    found.end());
    // A miss is not cached; the next call asks the index again.
    if (found.empty())
        return nullptr;
    Item* target = found.size() == 1
                       ? found.front()
                       : nearestCandidate(s, reference->parent(), subtree ? subtree : s->root(), found);
    if (target)
        cache->targets.emplace(subtree, target);
    return target;
}

void findAllReferences(Item* target, Item* subtree) {
    SessionImpl* s = target->session;
    // Cleared before the early return, so that a target nobody refers to gives an empty list and
    // not the previous one.
    s->index.results.clear();
    const auto* referring = s->index.referencesTo(target->tid());
    if (!referring || target->isRoot())
        return;
    // Resolving may enter work areas of the index, never this set; a copy
    // keeps the walk safe all the same.
    std::vector<Item*> candidates(referring->begin(), referring->end());
    std::vector<Item*> matches;
    for (Item* r : candidates) {
        if (subtree && !subtree->contains(r))
            continue;
        int code = 0;
        // Equal keys are not enough: of two equivalent items, a reference counts for the one it
        // resolves to from its own place.
        if (resolveReference(r, subtree, &code) == target)
            matches.push_back(r);
    }
    s->index.results = std::move(matches);
}

int checkIntegrity(SessionImpl* s, int* resolved) {
    if (resolved)
        *resolved = 0;
    std::vector<Item*> work{s->root()};
    while (!work.empty()) {
        Item* item = work.back();
        work.pop_back();
        uint16_t id = 0;
        if (item->tid() == TID_REFERENCE && readNumber16(item, VID_REFERENCE_ID, &id)) {
            Item* owner = item->parent();
            // Looks the reference up by id, as a caller would. If an owner has two references with
            // id 7, both checks resolve the first.
            Item* r = findReferenceItem(owner, id);
            int code = 0;
            if (!r || !resolveReference(r, nullptr, &code))
                return QX5_NO_REFERENCE;
            if (resolved)
                ++*resolved;
        }
        // Children go on in reverse so that they come off in list order.
        for (auto g = item->groups().rbegin(); g != item->groups().rend(); ++g)
            for (auto c = (*g)->items.rbegin(); c != (*g)->items.rend(); ++c)
                work.push_back(*c);
    }
    return 0;
}

} // namespace corvane
