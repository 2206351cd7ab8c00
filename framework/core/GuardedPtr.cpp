#include "framework/core/GuardedPtr.h"

namespace vorn {

void addGuardRef(GuardWord* word) {
    uint32_t value = word->load(std::memory_order_relaxed);
    // A compare-and-swap loop, so that two threads racing at the limit cannot
    // carry the count into the alive bit.
    do {
        if ((value & kGuardRefMask) == kGuardRefMask) throw EBadGuardedPtr();
    } while (!word->compare_exchange_weak(value, value + 1, std::memory_order_relaxed));
}

void releaseGuard(GuardWord* word) noexcept {
    if (word->fetch_sub(1, std::memory_order_acq_rel) == 1) delete word;
}

GuardWord* GuardedObject::guard() const {
    GuardWord* word = m_guard.load(std::memory_order_acquire);
    if (word) return word;
    auto* created = new GuardWord(kGuardAlive);
    if (m_guard.compare_exchange_strong(word, created, std::memory_order_acq_rel, std::memory_order_acquire))
        return created;
    delete created;  // another thread installed its word first
    return word;
}

GuardedObject::~GuardedObject() {
    GuardWord* word = m_guard.load(std::memory_order_acquire);
    if (!word) return;
    uint32_t value = word->load(std::memory_order_relaxed);
    while (!word->compare_exchange_weak(value, value & ~kGuardAlive, std::memory_order_acq_rel,
                                        std::memory_order_relaxed)) {
    }
    if ((value & kGuardRefMask) == 0) delete word;
}

}  // namespace vorn
