#pragma once
// How often comms errors reach the user: a burst of errors in quick
// succession is reported up to its fourth, then the throttle stays silent
// until a second has passed since it closed; the first error after that
// only reopens it. Errors far enough apart (250 ms) keep it open.

#include "framework/services/threads/Timer.h"

#include <cstdint>
#include <functional>

class CommsErrorThrottle {
public:
    // Milliseconds on a monotonic clock.
    using Clock = std::function<uint64_t()>;

    // Without a clock the system's monotonic milliseconds.
    explicit CommsErrorThrottle(Clock clock = {});

    // Counts one error; true when it is to be reported.
    bool admit();

    uint32_t count() const { return m_count; }
    uint64_t lastErrorTime() const { return m_lastTime; }

private:
    uint64_t now();

    Clock m_clock;
    vorn::MonotonicMs m_monotonic;
    uint32_t m_count = 0;
    uint64_t m_lastTime = 0;
};
