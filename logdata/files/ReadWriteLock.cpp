#include "logdata/files/ReadWriteLock.h"

#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace vorn {

RwMutexRecursiveLockException::RwMutexRecursiveLockException(uint32_t threadId)
    : Exception(String("Recursive lock of RwMutex in thread 0x%0").arg(threadId, 8, 16, '0')) {}

}  // namespace vorn

namespace yev {

bool PermitSemaphore::tryTake() {
    int c = m_count.load();
    while (c > 0)
        if (m_count.compare_exchange_weak(c, c - 1)) return true;
    return false;
}

bool PermitSemaphore::tryTake(int n) {
    int c = m_count.load();
    while (c >= n)
        if (m_count.compare_exchange_weak(c, c - n)) return true;
    return false;
}

void PermitSemaphore::acquire(int n) {
    // A free lock costs one exchange instead of one per permit.
    if (tryTake(n)) return;
    for (int i = 0; i < n; ++i)
        acquire();
}

void PermitSemaphore::acquire() {
    if (tryTake()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counted before the count is looked at again: a release that comes
    // after that look sees the waiter and wakes it under the mutex.
    m_waiters.fetch_add(1);
    m_wake.wait(lock, [this] { return tryTake(); });
    m_waiters.fetch_sub(1);
}

void PermitSemaphore::release(int n) {
    m_count.fetch_add(n);
    if (m_waiters.load() > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake.notify_all();
    }
}

uint32_t ReadWriteLock::currentThreadId() {
    // Asked on every lock and unlock: the system call is made once a thread.
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

namespace {

// The locks the calling thread holds, each with its entry in that lock's
// table. A thread holds few locks at a time.
struct HeldLock {
    const ReadWriteLock* lock;
    int entry;
};

std::vector<HeldLock>& heldLocks() {
    thread_local std::vector<HeldLock> held;
    return held;
}

const HeldLock* findHeld(const ReadWriteLock* lock) {
    for (const HeldLock& h : heldLocks())
        if (h.lock == lock) return &h;
    return nullptr;
}

}  // namespace

void ReadWriteLock::refuseRecursion(uint32_t id) const {
    if (findHeld(this)) throw vorn::RwMutexRecursiveLockException(id);
}

void ReadWriteLock::registerHolder(uint32_t id) {
    // Every registered thread holds at least one permit, so with 32 permits
    // the table always has a free entry; the loop only covers a race for one.
    const int first = static_cast<int>(id % kPermits);
    for (;;) {
        for (int k = 0; k < kPermits; ++k) {
            const int entry = (first + k) % kPermits;
            std::atomic<uint32_t>& holder = m_holders[entry].id;
            uint32_t expected = 0;
            if (holder.load(std::memory_order_relaxed) == 0 &&
                holder.compare_exchange_strong(expected, id, std::memory_order_acq_rel)) {
                heldLocks().push_back(HeldLock{this, entry});
                return;
            }
        }
    }
}

bool ReadWriteLock::clearHolder() {
    std::vector<HeldLock>& held = heldLocks();
    for (size_t k = 0; k < held.size(); ++k) {
        if (held[k].lock != this) continue;
        // The entry is the thread's own until it is cleared.
        m_holders[held[k].entry].id.store(0, std::memory_order_release);
        held[k] = held.back();
        held.pop_back();
        return true;
    }
    return false;
}

bool ReadWriteLock::heldByCurrentThread() const { return findHeld(this) != nullptr; }

bool ReadWriteLock::writeHeldByCurrentThread() const {
    return m_writer.load(std::memory_order_acquire) == currentThreadId();
}

void ReadWriteLock::lockRead() {
    const uint32_t id = currentThreadId();
    refuseRecursion(id);
    m_permits.acquire();
    registerHolder(id);
}

void ReadWriteLock::unlockRead() {
    // A permit goes back only for a hold there was: an extra one would admit
    // a 33rd reader, and past its maximum the semaphore is undefined.
    if (clearHolder()) m_permits.release();
}

void ReadWriteLock::lockWrite() {
    const uint32_t id = currentThreadId();
    refuseRecursion(id);
    m_writerMutex.lock();
    m_permits.acquire(kPermits);
    m_writer.store(id, std::memory_order_release);
    registerHolder(id);
}

void ReadWriteLock::unlockWrite() {
    const uint32_t id = currentThreadId();
    // Only the writer itself releases: the permits and the mutex are its own.
    if (m_writer.load(std::memory_order_acquire) != id) return;
    clearHolder();
    m_writer.store(0, std::memory_order_release);
    m_permits.release(kPermits);
    m_writerMutex.unlock();
}

void ReadWriteLock::upgradeToWrite() {
    const uint32_t id = currentThreadId();
    if (clearHolder()) m_permits.release();
    m_writerMutex.lock();
    m_permits.acquire(kPermits);
    m_writer.store(id, std::memory_order_release);
    registerHolder(id);
}

}  // namespace yev
