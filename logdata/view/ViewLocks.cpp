#include "logdata/view/ViewLocks.h"

#include <stdexcept>

namespace yev {

namespace {

// Bit (level - 1) for each level held.
thread_local uint32_t t_held = 0;

[[noreturn]] void violation() { throw std::logic_error("Lock ordering violation"); }

}  // namespace

void ViewLockOrder::acquire(ViewLockLevel level) {
    const uint32_t bit = 1u << (uint32_t(level) - 1);
    // Any lock at this level or above it already held breaks the order.
    if (t_held >= bit) violation();
    t_held |= bit;
}

void ViewLockOrder::release(ViewLockLevel level) { t_held &= ~(1u << (uint32_t(level) - 1)); }

void ViewLockOrder::expectNoneHeld() {
    if (t_held != 0) violation();
}

bool ViewLockOrder::holdsAny() { return t_held != 0; }

}  // namespace yev
