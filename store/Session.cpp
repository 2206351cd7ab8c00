/*
 * Manages the life of a document: its root, its owners' count, its bookmarks and the return of its
 * records. destroyItem is the way out for items; it hands their groups, values and arrays back to
 * the pools and the arena and empties the bookmarks that pointed at them. The destructor and
 * adoptRoot both end in it.
 */
#include "store/Session.h"

#include "store/Cipher.h"
#include "store/FileAccess.h"
#include "store/References.h"
#include "store/Streams.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace corvane {

SessionImpl::SessionImpl() {
    m_root = newItem(nullptr);
}

// The streams go before the tree; the pools and the arena are members and so outlive this body.
SessionImpl::~SessionImpl() {
    for (StreamHandle* stream : streams)
        delete stream;
    destroyItem(m_root);
}

// The session and its index are moved to the new tree before the old one is destroyed.
void SessionImpl::adoptRoot(Item* root, const std::vector<Item*>* referenceItems) {
    Item* old = m_root;
    m_root = root;
    index.reset(referenceItems);
    destroyItem(old);
}

// Called once per item read or destroyed; with no unread document it does nothing.
void SessionImpl::forgetUnread() {
    if (unread && --unread->items == 0)
        unread.reset();
}

void SessionImpl::closeFile() {
    file.reset();
}

// A failed exchange reloads count, so the zero test is repeated on the fresh value and the count
// cannot drop below 0. When two threads release at count 2, one gets 1 and the other gets 0 and
// deletes.
int SessionImpl::release(SessionImpl* session) {
    int count = session->m_refCount.load();
    do {
        if (count == 0)
            throw std::runtime_error("Invalid reference count for call to Session::remRefCount");
    } while (!session->m_refCount.compare_exchange_weak(count, count - 1));
    if (count - 1 == 0)
        delete session;
    // Uses the local copy, since the session may be gone by now.
    return count - 1;
}

// The pointer is into m_errorText and holds until the next call or the end of the session.
const char* SessionImpl::errorString() {
    m_errorText = "Corvane Error " + std::to_string(lastError) + ": " + errorText(lastError);
    return m_errorText.c_str();
}

int32_t SessionImpl::createBookmark(Item* item) {
    int32_t id = ++m_bookmarkCounter;
    m_bookmarks[id] = item;
    item->bookmarked = true;
    return id;
}

Item* SessionImpl::bookmark(int32_t id, bool* found) const {
    auto it = m_bookmarks.find(id);
    *found = it != m_bookmarks.end();
    return *found ? it->second : nullptr;
}

// The item keeps its bookmarked flag, as another bookmark may point at it; a flag left over costs
// one lookup pass when the item is destroyed.
bool SessionImpl::removeBookmark(int32_t id) {
    return m_bookmarks.erase(id) != 0;
}

void SessionImpl::releaseGroup(ItemGroup* group) {
    group->items.release(m_arena);
    group->detached.release(m_arena);
    m_groups.release(group);
}

void SessionImpl::releaseValue(ValueHandle* value) {
    value->release(m_arena);
    m_values.release(value);
}

// Each item comes up twice: first to push its children, then, with those gone, to be released. A
// root with children A and B is destroyed in the order B, A, root.
void SessionImpl::destroyItem(Item* top) {
    // Iterative, so that a deep tree cannot exhaust the stack.
    std::vector<std::pair<Item*, bool>> work{{top, false}};
    // Bookmarks of the items going are cleared in one pass at the end: a
    // pass per bookmarked item made closing a document with a bookmark per
    // item quadratic.
    std::unordered_set<const Item*> bookmarked;
    while (!work.empty()) {
        // A copy, because the pushes below may move the vector's storage.
        auto [item, expanded] = work.back();
        if (!expanded) {
            work.back().second = true;
            for (const PtrArray<ItemGroup>* groups : {&std::as_const(item->heldGroups()), &item->spareGroups()})
                for (ItemGroup* g : *groups) {
                    for (Item* child : g->items)
                        work.emplace_back(child, false);
                    for (Item* child : g->detached)
                        work.emplace_back(child, false);
                }
            continue;
        }
        work.pop_back();
        if (item->bookmarked)
            bookmarked.insert(item);
        if (item->unread)
            forgetUnread();
        for (ItemGroup* g : item->heldGroups())
            releaseGroup(g);
        item->heldGroups().release(m_arena);
        if (ItemExtras* extras = item->extras) {
            for (ItemGroup* g : extras->spareGroups)
                releaseGroup(g);
            extras->spareGroups.release(m_arena);
            delete extras->referenceCache;
            delete extras;
            item->extras = nullptr;
        }
        for (ValueHandle* v : item->heldValues())
            releaseValue(v);
        item->heldValues().release(m_arena);
        // The record goes last, after everything reached through it.
        m_items.release(item);
    }
    // The entries stay with a null target, so bookmark() can tell a destroyed item from an unknown
    // id.
    if (!bookmarked.empty())
        for (auto& [id, target] : m_bookmarks)
            if (bookmarked.count(target) != 0)
                target = nullptr;
}

// Codes 20 and 24 have no text of their own and get the default.
const char* errorText(int code) {
    switch (code) {
    case 0: return "No error";
    case 1: return "Error accessing file";
    case 2: return "File type is not recognised";
    case 3: return "No default session has been specified";
    case 4: return "Session number is invalid";
    case 5: return "The specified type could not been found";
    case 6: return "Cannot seek past end of item block";
    case 7: return "The specified value could not be found";
    case 8: return "Cannot seek before first item block";
    case 9: return "The specified file does not exist";
    case 10: return "This item block referred to could not be found";
    case 11: return "The specified reference does not exist";
    case 12: return "The specified count is invalid";
    case 13: return "The bookmark does not exist";
    case 14: return "Cannot export to the specified file type";
    case 15: return "A rate is out of range for the current logger";
    case 16: return "The size of the data could not be determined";
    case 17: return "The specified type is not a data logger";
    case 18: return "An error occurred calculating the record table";
    case 19: return "Rates faster than 100Hz not supported with flash cards";
    case 21: return "Insufficient buffer";
    case 22: return "Item is streamed";
    case 23: return "Invalid parameter";
    case 25: return "File is in use by another application or operation";
    default: return "Unknown error";
    }
}

} // namespace corvane
