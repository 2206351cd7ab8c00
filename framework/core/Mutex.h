#pragma once
// The framework's recursive mutex. owner and recursion are kept for
// diagnostics and ownership tests and change only while the lock is held.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vorn {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    bool tryLock();

    // The id of the owning thread (0 when free) and the depth of its locks.
    uint32_t owner() const { return m_owner.load(std::memory_order_relaxed); }
    uint32_t recursion() const { return m_recursion.load(std::memory_order_relaxed); }
    bool isLockedByCurrentThread() const;

    class Lock {
    public:
        explicit Lock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->lock(); }
        ~Lock() { m_mutex->unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Mutex* m_mutex;
    };

private:
    std::recursive_mutex m_section;
    std::atomic<uint32_t> m_owner{0};
    // Atomic like m_owner: other threads may read it for diagnostics.
    std::atomic<uint32_t> m_recursion{0};
};

// A small non-zero number for the calling thread, stable for its lifetime.
uint32_t currentThreadId();

}  // namespace vorn
