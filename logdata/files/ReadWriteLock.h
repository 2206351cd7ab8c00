#pragma once
// The read/write lock of a log data source: up to 32 readers at once, a
// writer excludes them all, and a thread that asks again for a lock it holds
// (in either mode) gets an exception instead of a deadlock.
//
// A reader takes one of 32 permits; a writer first takes the writer mutex,
// so that two writers never each hold part of the permits, then all 32 one
// at a time. Every holder is registered in a table of thread ids. Each
// thread also keeps, for itself, the locks it holds and its entry in each
// table: the recursion check and the release look there, so that holders
// do not scan the entries other threads write. The entries lie on cache
// lines of their own, and a thread starts its search for a free one at an
// entry of its own.

#include "framework/core/Exception.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vorn {

class RwMutexRecursiveLockException : public Exception {
public:
    // "Recursive lock of RwMutex in thread 0x" and the id as 8 upper-case
    // hexadecimal digits.
    explicit RwMutexRecursiveLockException(uint32_t threadId);
};

}  // namespace vorn

namespace yev {

// A counting semaphore: permits are taken without a lock while there are
// any; a taker that finds none sleeps on a condition until a release. (The
// standard library's counting_semaphore of this toolchain can put a taker to
// sleep while permits are free, and then for good.)
class PermitSemaphore {
public:
    explicit PermitSemaphore(int permits) : m_count(permits) {}
    void acquire();
    // n permits, all at once when that many are free, else one by one as
    // acquire takes them.
    void acquire(int n);
    void release(int n = 1);

private:
    bool tryTake();
    bool tryTake(int n);

    std::atomic<int> m_count;
    std::atomic<int> m_waiters{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

class ReadWriteLock {
public:
    static constexpr int kPermits = 32;

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void lockRead();
    // Releases the calling thread's read hold; a thread that holds nothing
    // releases nothing, so no permit is ever returned twice.
    void unlockRead();
    void lockWrite();
    void unlockWrite();
    // Turns the calling thread's read hold into a write hold. The read permit
    // goes back first, so another writer may come in between.
    void upgradeToWrite();

    // Whether the calling thread holds the lock in either mode.
    bool heldByCurrentThread() const;
    // Whether the calling thread holds it for writing.
    bool writeHeldByCurrentThread() const;

    // The id a thread is registered by (the kernel's thread id).
    static uint32_t currentThreadId();

private:
    void refuseRecursion(uint32_t id) const;
    void registerHolder(uint32_t id);
    // False when the thread was not registered.
    bool clearHolder();

    struct alignas(64) Holder {
        std::atomic<uint32_t> id{0};
    };

    PermitSemaphore m_permits{kPermits};
    std::recursive_mutex m_writerMutex;
    std::atomic<uint32_t> m_writer{0};
    Holder m_holders[kPermits];
};

class ReadGuard {
public:
    explicit ReadGuard(ReadWriteLock& lock) : m_lock(lock) { m_lock.lockRead(); }
    ~ReadGuard() { m_lock.unlockRead(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    ReadWriteLock& m_lock;
};

class WriteGuard {
public:
    explicit WriteGuard(ReadWriteLock& lock) : m_lock(lock) { m_lock.lockWrite(); }
    ~WriteGuard() { m_lock.unlockWrite(); }
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    ReadWriteLock& m_lock;
};

// Reads, and may upgrade to a write hold; releases whichever it holds last.
class UpgradeableReadGuard {
public:
    explicit UpgradeableReadGuard(ReadWriteLock& lock) : m_lock(lock) { m_lock.lockRead(); }
    ~UpgradeableReadGuard() {
        if (m_upgraded)
            m_lock.unlockWrite();
        else
            m_lock.unlockRead();
    }
    UpgradeableReadGuard(const UpgradeableReadGuard&) = delete;
    UpgradeableReadGuard& operator=(const UpgradeableReadGuard&) = delete;

    void upgradeToWrite() {
        if (m_upgraded) return;
        m_lock.upgradeToWrite();
        m_upgraded = true;
    }
    bool upgraded() const { return m_upgraded; }

private:
    ReadWriteLock& m_lock;
    bool m_upgraded = false;
};

}  // namespace yev
