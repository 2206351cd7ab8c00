#include "app/base/session/CommsErrorThrottle.h"

#include <utility>

namespace {
// Errors closer together than this count as one burst.
constexpr uint64_t kBurstGapMs = 250;
// How long the closed throttle stays silent.
constexpr uint64_t kSilenceMs = 1000;
// The count at which the throttle closes; reports stop at the one before.
constexpr uint32_t kClosingCount = 4;
}  // namespace

CommsErrorThrottle::CommsErrorThrottle(Clock clock) : m_clock(std::move(clock)) {}

uint64_t CommsErrorThrottle::now() { return m_clock ? m_clock() : m_monotonic.now(); }

bool CommsErrorThrottle::admit() {
    const uint64_t t = now();
    if (m_count == 0) {
        m_lastTime = t;
        m_count = 1;
        return true;
    }
    if (m_count < kClosingCount) {
        if (t - m_lastTime < kBurstGapMs)
            ++m_count;
        else
            m_count = 0;
        m_lastTime = t;
        return true;
    }
    if (m_count == kClosingCount) {
        m_count = kClosingCount + 1;
        m_lastTime = t;
        return false;
    }
    // Closed: the silence is measured from the closing error, and the error
    // that ends it is not reported either.
    if (t - m_lastTime > kSilenceMs) m_count = 0;
    return false;
}
