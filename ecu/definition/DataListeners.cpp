/*
 * Keeps listeners grouped by the start of their range in a vector sorted by a 64-bit key,
 * extension in the high half and address in the low half, so that a start is found by binary
 * search. Each node also carries the furthest end reached by the nodes before it, which lets
 * covers answer from one neighbour; add and remove must refresh that value whenever a node's
 * largest size changes. Delivery queues its notifications before calling anyone, because a
 * callback may change the set. The revision counter is how a running delivery notices such a
 * change.
 */
#include "ecu/definition/DataListeners.h"

#include <algorithm>
#include <limits>

namespace vorncom {

namespace {

// Compares owners instead of locking, so an expired callback still matches its own entries and no
// other receiver's.
bool sameCallback(const std::weak_ptr<DataListenerCallback>& a, const std::weak_ptr<DataListenerCallback>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// The level counts too: the same callback and range at another level is a separate entry, and
// remove must be given the level that was registered.
bool DataListener::operator==(const DataListener& other) const {
    return sameCallback(callback, other.callback) && range == other.range && tag == other.tag &&
           level == other.level && passive == other.passive;
}

bool GlobalDataListener::operator==(const GlobalDataListener& other) const {
    return sameCallback(callback, other.callback) && tag == other.tag && passive == other.passive;
}

// Rescans the whole list, since removing the largest entry leaves no way to tell the next largest.
// Listeners with levels 3 and 7 and sizes 4 and 16 give 3, 7 and 16.
void AddressIntervalSet::Bucket::recompute() {
    if (listeners.empty()) {
        minLevel = maxLevel = 0;
        maxSize = 0;
        return;
    }
    minLevel = std::numeric_limits<int32_t>::max();
    maxLevel = 0;
    maxSize = 0;
    for (const DataListener& l : listeners) {
        minLevel = std::min(minLevel, l.level);
        maxLevel = std::max(maxLevel, l.level);
        maxSize = std::max(maxSize, l.range.size);
    }
}

// The furthest end among this node and all nodes before it, not just the end of its own range.
uint64_t AddressIntervalSet::Node::end() const { return std::max(priorEnd, key + bucket->maxSize); }

std::vector<AddressIntervalSet::Node>::iterator AddressIntervalSet::lowerBound(uint64_t key) {
    return std::lower_bound(m_nodes.begin(), m_nodes.end(), key, [](const Node& n, uint64_t k) { return n.key < k; });
}

std::vector<AddressIntervalSet::Node>::const_iterator AddressIntervalSet::lowerBound(uint64_t key) const {
    return std::lower_bound(m_nodes.begin(), m_nodes.end(), key, [](const Node& n, uint64_t k) { return n.key < k; });
}

// With nodes at 0x100 (size 0x80), 0x120 (size 0x10) and 0x200, the prior ends are 0, 0x180 and
// 0x180: the short second range does not hide the longer first one. The node at position never
// stops the pass, because a new first node already holds 0 while its followers still have to learn
// its end.
void AddressIntervalSet::updatePriorEnds(std::size_t position) {
    for (std::size_t i = position; i < m_nodes.size(); ++i) {
        const uint64_t prior = i == 0 ? 0 : m_nodes[i - 1].end();
        // Past a node that keeps its value every later one keeps its value.
        if (i > position && m_nodes[i].priorEnd == prior) break;
        m_nodes[i].priorEnd = prior;
    }
}

void AddressIntervalSet::add(const DataListener& listener) {
    if (listener.range.address == kNoEcuAddress) return;
    ++m_revision;
    const uint64_t key = keyOf(listener.range.address, listener.range.extension);
    auto it = lowerBound(key);
    if (it != m_nodes.end() && it->key == key) {
        auto& listeners = it->bucket->listeners;
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            throw DuplicateDataListenerException();
        listeners.push_back(listener);
    } else {
        // The prior end of 0 is a placeholder until updatePriorEnds runs below.
        Node node{key, 0, std::make_unique<Bucket>()};
        node.bucket->listeners.push_back(listener);
        it = m_nodes.insert(it, std::move(node));
    }
    // Must come before updatePriorEnds, which reads the bucket's maxSize through end().
    it->bucket->recompute();
    updatePriorEnds(std::size_t(it - m_nodes.begin()));
}

void AddressIntervalSet::remove(const DataListener& listener) {
    const uint64_t key = keyOf(listener.range.address, listener.range.extension);
    auto it = lowerBound(key);
    if (it == m_nodes.end() || it->key != key) return;
    ++m_revision;
    auto& listeners = it->bucket->listeners;
    const uint32_t sizeBefore = it->bucket->maxSize;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    it->bucket->recompute();
    std::size_t position = std::size_t(it - m_nodes.begin());
    // After the erase, position names the node that followed, whose prior end must be taken from
    // its new neighbour.
    if (listeners.empty()) {
        m_nodes.erase(it);
    } else {
        // Later nodes depend on this bucket only through its maxSize, so an unchanged size leaves
        // their prior ends right. Otherwise the update starts one further on, as a node's own size
        // does not affect its own prior end.
        if (it->bucket->maxSize == sizeBefore) return;
        ++position;
    }
    updatePriorEnds(position);
}

// Global listeners stay registered.
void AddressIntervalSet::clear() {
    ++m_revision;
    m_nodes.clear();
}

bool AddressIntervalSet::changeGlobalListeners(const GlobalDataListener& entry) {
    ++m_revision;
    if (std::find(m_globalListeners.begin(), m_globalListeners.end(), entry) != m_globalListeners.end()) return false;
    m_globalListeners.push_back(entry);
    return true;
}

bool AddressIntervalSet::covers(uint32_t address, uint16_t extension, uint32_t size) const {
    if (m_nodes.empty()) return false;
    const uint64_t key = keyOf(address, extension);
    const auto it = lowerBound(key);
    if (it != m_nodes.end() && it->key == key && it->bucket->maxSize >= size) return true;
    // The previous node starts below key, as do those before it, so whichever of them supplied
    // this end spans the range alone. A node at 0x100 of size 0x40 ends at 0x140 and covers 0x110
    // with size 0x10, which needs 0x120.
    return it != m_nodes.begin() && std::prev(it)->end() >= key + size;
}

void AddressIntervalSet::levels(const EcuDataRef& start, int32_t* minLevel, int32_t* maxLevel) const {
    const uint64_t key = keyOf(start.address, start.extension);
    const auto it = lowerBound(key);
    const bool found = it != m_nodes.end() && it->key == key;
    if (minLevel) *minLevel = found ? it->bucket->minLevel : 0;
    if (maxLevel) *maxLevel = found ? it->bucket->maxLevel : 0;
}

void AddressIntervalSet::buildRequests(std::vector<DataRequest>& list, const DataRequestLimits& limits) const {
    list.clear();
    DataRequestListBuilder builder(list, limits);
    for (const Node& node : m_nodes)
        builder.add(uint32_t(node.key), uint16_t(node.key >> 32), node.bucket->maxSize, node.bucket->minLevel);
    std::sort(list.begin(), list.end());
}

// Looks for the callback alone, under any tag, range or level.
bool AddressIntervalSet::isRegistered(const std::weak_ptr<DataListenerCallback>& callback) const {
    for (const Node& node : m_nodes)
        for (const DataListener& l : node.bucket->listeners)
            if (sameCallback(l.callback, callback)) return true;
    for (const GlobalDataListener& g : m_globalListeners)
        if (sameCallback(g.callback, callback)) return true;
    return false;
}

namespace {

// What a listener of the node at part is told; false when the part holds
// nothing of its range.
bool notificationFor(const DataListener& l, const EcuDataRef& part, uint32_t offset, uint32_t firstOffset,
                     uintptr_t u, uintptr_t w, const uint8_t* data, uint64_t timeUs, DataNotification& n) {
    n = DataNotification{l.tag, part, offset, u, w, timeUs, nullptr};
    if (!(l.range == part)) {
        n.range = EcuDataRef::intersection(l.range, part);
        if (l.range.address > part.address) n.offset = offset + (l.range.address - part.address);
    }
    // data points at the block's first byte even when the delivery began at a nonzero offset,
    // hence the subtraction. For a block at 0x1000 delivered with offset 0x40, a part at 0x1010
    // has offset 0x50 and bytes at data + 0x10.
    if (data) n.bytes = data + (n.offset - firstOffset);
    return !(n.range.address == kNoEcuAddress || n.range.size == 0);
}

}  // namespace

// The test on the next node must match the one that ends the walk in deliver; if they differed,
// the short path could pass over nodes the walk would visit.
bool AddressIntervalSet::isLone(std::vector<Node>::const_iterator it, uint64_t blockEnd) const {
    if (!m_globalListeners.empty() || it->bucket->listeners.size() != 1) return false;
    const auto next = std::next(it);
    return next == m_nodes.end() || next->key + next->bucket->maxSize > blockEnd;
}

void AddressIntervalSet::deliverEach(const EcuDataRef& block, std::size_t n,
                                     const std::function<bool(std::size_t, BlockValue&)>& next) {
    const uint64_t key = keyOf(block.address, block.extension);
    std::size_t i = 0;
    while (i < n) {
        const auto it = lowerBound(key);
        if (it == m_nodes.end() || it->key != key || !isLone(it, key + block.size)) break;
        // Copies of what the values need: a callback's change may take the
        // entry away.
        const DataListener& l = it->bucket->listeners.front();
        DataNotification base;
        const bool reaches =
            block.size >= l.range.size && notificationFor(l, block, 0, 0, 0, 0, nullptr, 0, base);
        const bool passive = l.passive;
        const std::shared_ptr<DataListenerCallback> callback = reaches ? l.callback.lock() : nullptr;
        const int32_t revision = m_revision;
        // The index has already moved on when a changed revision ends this loop, so the new lookup
        // resumes with the next value and none goes out twice. next is called even when nobody
        // will be told, as in the loop below. The active-only flag is read for each value because
        // setting it does not raise the revision.
        for (; i < n && m_revision == revision; ++i) {
            BlockValue v;
            if (!next(i, v)) continue;
            // Held only here: the receiver has let its callback go.
            if (!callback || callback.use_count() == 1 || (passive && m_activeOnly)) continue;
            DataNotification note = base;
            note.u = v.u;
            note.w = v.w;
            note.timeUs = v.timeUs;
            if (v.data) note.bytes = v.data + note.offset;
            (*callback)(note);
        }
    }
    // Takes over the remaining values once the block has no node or more than one listener to
    // tell; deliver then looks the block up for each value.
    for (; i < n; ++i) {
        BlockValue v;
        if (next(i, v)) deliver(block, 0, v.u, v.w, v.data, v.timeUs);
    }
}

void AddressIntervalSet::deliver(const EcuDataRef& block, uint32_t offset, uintptr_t u, uintptr_t w,
                                 const uint8_t* data, uint64_t timeUs) {
    const uint32_t firstOffset = offset;
    auto it = lowerBound(keyOf(block.address, block.extension));
    // A block that starts at no node ends here, before global listeners are queued.
    if (it == m_nodes.end() || it->key != keyOf(block.address, block.extension)) return;
    const uint64_t blockEnd = keyOf(block.address, block.extension) + block.size;

    // A block for one listener, reaching no further node, and no global
    // listener (a played value, a single channel read): the listener is
    // called from its entry. Nothing is called after it, so the list that
    // keeps a longer delivery safe from the callbacks' changes is not needed.
    if (isLone(it, blockEnd)) {
        const DataListener& l = it->bucket->listeners.front();
        DataNotification n;
        if (block.size < l.range.size || (l.passive && m_activeOnly) ||
            !notificationFor(l, block, offset, firstOffset, u, w, data, timeUs, n))
            return;
        if (const auto callback = l.callback.lock()) (*callback)(n);
        return;
    }

    m_pending.clear();
    for (const GlobalDataListener& g : m_globalListeners)
        if (!(g.passive && m_activeOnly))
            m_pending.push_back({g.callback, {g.tag, block, offset, u, w, timeUs, data}});

    EcuDataRef part = block;
    while (true) {
        for (const DataListener& l : it->bucket->listeners) {
            if (part.size < l.range.size || (l.passive && m_activeOnly) || l.callback.expired()) continue;
            DataNotification n;
            if (!notificationFor(l, part, offset, firstOffset, u, w, data, timeUs, n)) continue;
            m_pending.push_back({l.callback, n});
        }
        // Steps to the next node while its largest range still ends within the block, so advance
        // never exceeds part.size. For a block at 0x1000 of size 0x20 and a next node at 0x1010 of
        // size 8, the part becomes 0x1010 with size 0x10 and the offset grows by 0x10.
        const auto next = std::next(it);
        if (next == m_nodes.end() || next->key + next->bucket->maxSize > blockEnd) break;
        const auto advance = uint32_t(next->key - it->key);
        part.address += advance;
        part.size -= advance;
        offset += advance;
        it = next;
    }

    // The queue is moved to a local so that a callback which delivers another block fills
    // m_pending without touching the list being walked here.
    std::vector<Pending> calls;
    calls.swap(m_pending);
    const int32_t revision = m_revision;
    for (const Pending& p : calls) {
        // Once the set has changed, active-only mode drops the rest of the queue; otherwise each
        // remaining callback must still be registered to be called.
        if (m_revision != revision) {
            if (m_activeOnly) break;
            if (!isRegistered(p.callback)) continue;
        }
        // Locked again here, since an earlier callback may have released this receiver after it
        // was queued.
        if (const auto callback = p.callback.lock()) (*callback)(p.notification);
    }
    // Hands the emptied vector back so that the next delivery can reuse its storage.
    if (m_pending.empty()) {
        calls.clear();
        m_pending.swap(calls);
    }
}

}  // namespace vorncom
