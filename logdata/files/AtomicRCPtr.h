#pragma once
// A cell holding a reference to an intrusively counted object, from which any
// thread takes a reference of its own without a lock while another thread
// replaces what the cell holds. Data sources publish their channel sets, lap
// tables and marker lists through such cells.

#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace vorn {

// The cell points at a box holding its own reference. A reader marks the
// cell busy (its lowest bit) for the few instructions it takes to copy that
// reference; a writer swaps only a cell that is not busy and frees the old
// box, and so its reference, after the swap. No reader therefore touches an
// object, or a box, that has been released.
template <class T>
class AtomicRCPtr {
public:
    AtomicRCPtr() noexcept = default;
    // Filled at once rather than swapped: nothing can read the cell yet.
    explicit AtomicRCPtr(RCPtr<T> value)
        : m_cell(value ? reinterpret_cast<uintptr_t>(new Box(std::move(value))) : uintptr_t(0)) {}
    AtomicRCPtr(const AtomicRCPtr&) = delete;
    AtomicRCPtr& operator=(const AtomicRCPtr&) = delete;
    ~AtomicRCPtr() { reset(); }

    // A new reference to the object in the cell, or null.
    RCPtr<T> load() const noexcept {
        for (;;) {
            uintptr_t bits = m_cell.load(std::memory_order_acquire);
            if (bits == 0) return RCPtr<T>();
            if (bits & kBusy) continue;
            if (!m_cell.compare_exchange_weak(bits, bits | kBusy, std::memory_order_acquire)) continue;
            RCPtr<T> result = *boxOf(bits);
            m_cell.store(bits, std::memory_order_release);
            return result;
        }
    }

    // Puts value in the cell; what was there is released after the swap.
    void store(RCPtr<T> value) { exchange(std::move(value)); }
    // Empties the cell and releases what was in it.
    void reset() noexcept {
        delete boxOf(swapIn(0));
    }
    // Puts value in the cell and hands back what was there.
    RCPtr<T> exchange(RCPtr<T> value) {
        Box* next = value ? new Box(std::move(value)) : nullptr;
        Box* old = boxOf(swapIn(reinterpret_cast<uintptr_t>(next)));
        RCPtr<T> previous;
        if (old) {
            previous = std::move(*old);
            delete old;
        }
        return previous;
    }

private:
    using Box = RCPtr<T>;
    static constexpr uintptr_t kBusy = 1;
    static_assert(alignof(Box) >= 2, "the busy mark needs the lowest pointer bit");

    static Box* boxOf(uintptr_t bits) noexcept { return reinterpret_cast<Box*>(bits & ~kBusy); }

    uintptr_t swapIn(uintptr_t next) noexcept {
        uintptr_t bits = m_cell.load(std::memory_order_relaxed);
        for (;;) {
            bits &= ~kBusy;
            if (m_cell.compare_exchange_weak(bits, next, std::memory_order_acq_rel)) return bits;
        }
    }

    mutable std::atomic<uintptr_t> m_cell{0};
};

}  // namespace vorn
