#include "logdata/files/ReadWriteLock.h"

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

void ReadWriteLock::refuseRecursion(uint32_t id) const {
    for (const auto& holder : m_holders)
        if (holder.load(std::memory_order_acquire) == id) throw vorn::RwMutexRecursiveLockException(id);
}

void ReadWriteLock::registerHolder(uint32_t id) {
    // Every registered thread holds at least one permit, so with 32 permits
    // the table always has a free entry; the loop only covers a race for one.
    for (;;) {
        for (auto& holder : m_holders) {
            uint32_t expected = 0;
            if (holder.load(std::memory_order_relaxed) == 0 &&
                holder.compare_exchange_strong(expected, id, std::memory_order_acq_rel))
                return;
        }
    }
}

bool ReadWriteLock::clearHolder(uint32_t id) {
    for (auto& holder : m_holders) {
        uint32_t expected = id;
        if (holder.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return true;
    }
    return false;
}

bool ReadWriteLock::heldByCurrentThread() const {
    const uint32_t id = currentThreadId();
    for (const auto& holder : m_holders)
        if (holder.load(std::memory_order_acquire) == id) return true;
    return false;
}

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
    if (clearHolder(currentThreadId())) m_permits.release();
}

void ReadWriteLock::lockWrite() {
    const uint32_t id = currentThreadId();
    refuseRecursion(id);
    m_writerMutex.lock();
    for (int i = 0; i < kPermits; ++i)
        m_permits.acquire();
    m_writer.store(id, std::memory_order_release);
    registerHolder(id);
}

void ReadWriteLock::unlockWrite() {
    const uint32_t id = currentThreadId();
    // Only the writer itself releases: the permits and the mutex are its own.
    if (m_writer.load(std::memory_order_acquire) != id) return;
    clearHolder(id);
    m_writer.store(0, std::memory_order_release);
    m_permits.release(kPermits);
    m_writerMutex.unlock();
}

void ReadWriteLock::upgradeToWrite() {
    const uint32_t id = currentThreadId();
    if (clearHolder(id)) m_permits.release();
    m_writerMutex.lock();
    for (int i = 0; i < kPermits; ++i)
        m_permits.acquire();
    m_writer.store(id, std::memory_order_release);
    registerHolder(id);
}

}  // namespace yev
