#include "logdata/files/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;

// Long enough that a lock which should come never fails a test on a busy
// machine; short enough that one which never comes fails it.
constexpr auto kPatience = 20s;
// How long a thread that must wait is watched for not getting through.
constexpr auto kStillWaiting = 200ms;

std::string hexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

// A thread that takes the lock once asked to and gives it back once told.
class Holder {
public:
    enum Mode { Read, Write };
    Holder(ReadWriteLock& lock, Mode mode) : m_thread([this, &lock, mode] {
        if (mode == Read)
            lock.lockRead();
        else
            lock.lockWrite();
        m_took.set_value();
        m_release.get_future().wait();
        if (mode == Read)
            lock.unlockRead();
        else
            lock.unlockWrite();
    }) {}
    ~Holder() {
        release();
        m_thread.join();
    }
    bool took(std::chrono::milliseconds within) { return m_tookFuture.wait_for(within) == std::future_status::ready; }
    void release() {
        if (!m_released.exchange(true)) m_release.set_value();
    }

private:
    std::promise<void> m_took;
    std::future<void> m_tookFuture = m_took.get_future();
    std::promise<void> m_release;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

TEST(ReadWriteLockTest, RecursionInEitherModeThrowsAndTakesNothing) {
    ReadWriteLock lock;
    const std::string id = hexId(ReadWriteLock::currentThreadId());
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first == 0 ? "holding for reading" : "holding for writing");
        if (first == 0)
            lock.lockRead();
        else
            lock.lockWrite();
        for (int again = 0; again < 2; ++again) {
            try {
                if (again == 0)
                    lock.lockRead();
                else
                    lock.lockWrite();
                ADD_FAILURE() << "a second lock was granted";
            } catch (const vorn::RwMutexRecursiveLockException& e) {
                EXPECT_EQ(e.message(), vorn::String(("Recursive lock of RwMutex in thread 0x" + id).c_str()));
            }
        }
        if (first == 0)
            lock.unlockRead();
        else
            lock.unlockWrite();
        EXPECT_FALSE(lock.heldByCurrentThread());
        // Had a refused call kept a permit or the writer mutex, no writer
        // could come in now.
        Holder writer(lock, Holder::Write);
        EXPECT_TRUE(writer.took(kPatience));
    }
}

TEST(ReadWriteLockTest, HoldsOfSeveralLocksAreKeptApart) {
    ReadWriteLock a, b, c;
    a.lockRead();
    b.lockWrite();
    c.lockRead();
    EXPECT_THROW(b.lockRead(), vorn::RwMutexRecursiveLockException);
    a.unlockRead();  // the middle of three holds goes first
    EXPECT_FALSE(a.heldByCurrentThread());
    EXPECT_TRUE(b.heldByCurrentThread());
    EXPECT_TRUE(b.writeHeldByCurrentThread());
    EXPECT_TRUE(c.heldByCurrentThread());
    EXPECT_THROW(c.lockWrite(), vorn::RwMutexRecursiveLockException);
    a.unlockRead();  // holds nothing of a any more
    {
        Holder writer(a, Holder::Write);
        EXPECT_TRUE(writer.took(kPatience)) << "a's permit came back";
    }
    c.unlockRead();
    b.unlockWrite();
    EXPECT_FALSE(b.heldByCurrentThread());
    EXPECT_FALSE(c.heldByCurrentThread());
    Holder writer(b, Holder::Write);
    EXPECT_TRUE(writer.took(kPatience));
}

TEST(ReadWriteLockTest, MessageGivesTheIdInEightUpperCaseDigits) {
    EXPECT_EQ(vorn::RwMutexRecursiveLockException(6700).message(),
              vorn::String("Recursive lock of RwMutex in thread 0x00001A2C"));
}

TEST(ReadWriteLockTest, ThirtyTwoReadersAndTheThirtyThirdWaits) {
    ReadWriteLock lock;
    std::vector<std::unique_ptr<Holder>> readers;
    for (int i = 0; i < ReadWriteLock::kPermits; ++i) {
        readers.push_back(std::make_unique<Holder>(lock, Holder::Read));
        ASSERT_TRUE(readers.back()->took(kPatience)) << "reader " << i;
    }
    Holder last(lock, Holder::Read);
    EXPECT_FALSE(last.took(kStillWaiting));
    readers.front()->release();
    EXPECT_TRUE(last.took(kPatience));
}

TEST(ReadWriteLockTest, UnlockWithoutAHoldReturnsNoPermit) {
    ReadWriteLock lock;
    // This thread holds nothing; had either call returned permits, a writer
    // would leave one over and a reader would come in beside it.
    lock.unlockRead();
    lock.unlockWrite();
    Holder writer(lock, Holder::Write);
    ASSERT_TRUE(writer.took(kPatience));
    Holder reader(lock, Holder::Read);
    EXPECT_FALSE(reader.took(kStillWaiting)) << "a reader came in beside the writer";
    writer.release();
    EXPECT_TRUE(reader.took(kPatience));
}

TEST(ReadWriteLockTest, WriterExcludesReadersAndOtherWriters) {
    ReadWriteLock lock;
    std::atomic<int> readers{0}, writers{0};
    std::atomic<bool> overlap{false};
    int shared = 0;  // written only under the write lock
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if ((i + t) % 5 == 0) {
                    WriteGuard guard(lock);
                    if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
                    ++shared;
                    writers.fetch_sub(1);
                } else {
                    ReadGuard guard(lock);
                    readers.fetch_add(1);
                    if (writers.load() != 0) overlap = true;
                    volatile int seen = shared;
                    (void)seen;
                    readers.fetch_sub(1);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(shared, 6 * 2000 / 5);
}

TEST(ReadWriteLockTest, UpgradeableGuardReleasesWhatItHolds) {
    for (bool upgrade : {false, true}) {
        SCOPED_TRACE(upgrade ? "upgraded" : "not upgraded");
        ReadWriteLock lock;
        std::unique_ptr<Holder> reader;
        {
            UpgradeableReadGuard guard(lock);
            if (upgrade) {
                guard.upgradeToWrite();
                EXPECT_TRUE(lock.writeHeldByCurrentThread());
                reader = std::make_unique<Holder>(lock, Holder::Read);
                EXPECT_FALSE(reader->took(kStillWaiting));
            } else {
                reader = std::make_unique<Holder>(lock, Holder::Read);  // readers share
                EXPECT_TRUE(reader->took(kPatience));
            }
            EXPECT_THROW(lock.lockRead(), vorn::RwMutexRecursiveLockException);
        }
        EXPECT_FALSE(lock.heldByCurrentThread());
        EXPECT_TRUE(reader->took(kPatience));
        reader.reset();
        // Every permit and the writer mutex are back: a writer on another
        // thread, and then this thread again, get in.
        {
            Holder writer(lock, Holder::Write);
            EXPECT_TRUE(writer.took(kPatience));
        }
        WriteGuard again(lock);
        EXPECT_TRUE(lock.writeHeldByCurrentThread());
    }
}

}  // namespace
}  // namespace yev
