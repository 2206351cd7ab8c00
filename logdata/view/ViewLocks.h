#pragma once
// The lock order of the log view's workers: a plotting thread's lock before
// the view worker's, never the reverse, and neither held while time
// segments are read or a worker calls back. Each thread counts the view
// locks it holds; taking them against the order, or reaching a lock-free
// step with one held, throws std::logic_error "Lock ordering violation".
// The check is a thread-local word, so it stays on in every build.

#include <cstdint>
#include <mutex>

namespace yev {

enum class ViewLockLevel : uint8_t { PlottingThread = 1, ViewWorker = 2 };

class ViewLockOrder {
public:
    // Throws when a lock of this level or a higher one is held already.
    static void acquire(ViewLockLevel level);
    static void release(ViewLockLevel level);
    // Throws when any view lock is held.
    static void expectNoneHeld();
    static bool holdsAny();
};

// A std::mutex taken in the view's order.
class OrderedMutex {
public:
    explicit OrderedMutex(ViewLockLevel level) : m_level(level) {}
    void lock() {
        ViewLockOrder::acquire(m_level);
        m_mutex.lock();
    }
    void unlock() {
        m_mutex.unlock();
        ViewLockOrder::release(m_level);
    }
    std::mutex& native() { return m_mutex; }

private:
    ViewLockLevel m_level;
    std::mutex m_mutex;
};

}  // namespace yev
