#pragma once
// Objects owned by their addresses, for holders of tens of thousands of them
// that are made and dropped one by one (a log's stream readers). A table of
// the addresses themselves, probed in order from a hash of the address:
// finding one costs a load or two from one array, where a node-based map
// walks a chain of separately allocated nodes and divides for every bucket
// it looks at. An address the set does not hold is left alone, so a caller
// may hand back one it closed before.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

template <class T>
class OwnedPointerSet {
public:
    OwnedPointerSet() = default;
    OwnedPointerSet(const OwnedPointerSet&) = delete;
    OwnedPointerSet& operator=(const OwnedPointerSet&) = delete;
    ~OwnedPointerSet() { clear(); }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // Takes the object over; answers its address.
    T* insert(std::unique_ptr<T> owned) {
        T* object = owned.get();
        if (!object) return nullptr;
        // At most half full, so that probes stay short.
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        std::size_t at = home(object);
        while (m_slots[at]) {
            // Held already: the set stays its one owner.
            if (m_slots[at] == object) return owned.release();
            at = (at + 1) & mask();
        }
        m_slots[at] = owned.release();
        ++m_count;
        return object;
    }

    bool contains(const T* object) const { return find(object) != kNone; }

    // Deletes the object if the set holds it; false otherwise.
    bool erase(const T* object) {
        std::size_t at = find(object);
        if (at == kNone) return false;
        T* owned = m_slots[at];
        // The entries after it in its run move back where their probes would
        // still reach them, so that no run has a gap.
        for (std::size_t next = (at + 1) & mask(); m_slots[next]; next = (next + 1) & mask()) {
            const std::size_t wanted = home(m_slots[next]);
            // Whether the slot freed lies on the way from `wanted` to `next`.
            const bool onTheWay = at <= next ? (wanted <= at || wanted > next) : (wanted <= at && wanted > next);
            if (onTheWay) {
                m_slots[at] = m_slots[next];
                at = next;
            }
        }
        m_slots[at] = nullptr;
        --m_count;
        delete owned;
        return true;
    }

    // Deletes every object.
    void clear() {
        std::vector<T*> slots = std::exchange(m_slots, {});
        m_count = 0;
        m_shift = 64;
        for (T* object : slots) delete object;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);

    std::size_t mask() const { return m_slots.size() - 1; }
    std::size_t home(const T* object) const {
        // Fibonacci hashing: the multiplication spreads the address's low,
        // aligned bits over the high ones, which pick the slot.
        return std::size_t((uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    std::size_t find(const T* object) const {
        if (!object || m_slots.empty()) return kNone;
        for (std::size_t at = home(object); m_slots[at]; at = (at + 1) & mask())
            if (m_slots[at] == object) return at;
        return kNone;
    }
    void grow() {
        std::vector<T*> old = std::exchange(m_slots, std::vector<T*>(m_slots.empty() ? 16 : m_slots.size() * 2));
        m_shift = 64;
        for (std::size_t n = m_slots.size(); n > 1; n >>= 1) --m_shift;
        for (T* object : old) {
            if (!object) continue;
            std::size_t at = home(object);
            while (m_slots[at]) at = (at + 1) & mask();
            m_slots[at] = object;
        }
    }

    std::vector<T*> m_slots;  // a power of two of them, or none
    std::size_t m_count = 0;
    unsigned m_shift = 64;  // 64 less the slots' bits
};

}  // namespace vorn
