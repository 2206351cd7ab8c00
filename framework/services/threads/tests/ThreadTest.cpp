/*
 * Checks Thread and FunctionThread from outside: start, stop, join and restart, the crash
 * reporter's calls around a body, thread names, and what an exception leaving a body does.
 * WaitingThread acts as a long-lived worker that sleeps until stopRequest() wakes it, while
 * OneShotThread returns at once. State shared with a body is guarded by a mutex, atomic, or read
 * after the join. The death tests run the failing thread in a child process, so its end does not
 * take the test run with it.
 */
#include "framework/services/threads/Thread.h"

#include "framework/core/FsPath.h"
#include "framework/services/threads/FunctionThread.h"

#include "framework/core/Logger.h"
#include "framework/platform/CrashReporter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// A body that waits until its stop request wakes it, as the framework's
// workers do.
class WaitingThread : public Thread {
public:
    // The stop belongs in this destructor: the body uses this class's mutex, condition variable
    // and stopRequest() override, all gone by the time the base destructor runs.
    ~WaitingThread() override { stopAndJoin(); }

    int runs() {
        std::lock_guard lock(m_mutex);
        return m_runs;
    }
    int stopRequests() {
        std::lock_guard lock(m_mutex);
        return m_stopRequests;
    }
    bool sawCrashReporter() {
        std::lock_guard lock(m_mutex);
        return m_sawCrashReporter;
    }
    // The count covers all starts of this object, so a test that restarts the thread waits for 2.
    // Returns false after five seconds.
    bool waitUntilStarted(int runs) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 5s, [&] { return m_runs >= runs; });
    }

protected:
    void run() override {
        std::unique_lock lock(m_mutex);
        ++m_runs;
        m_sawCrashReporter = platform::crashreporter::isThreadInstalled();
        // Drops a wake-up left from an earlier run. The loop below relies on isRunning() being
        // false before stopRequest() is called: a body woken while it is still true clears the
        // flag and waits again.
        m_woken = false;
        m_changed.notify_all();
        while (isRunning()) m_changed.wait(lock, [&] { return m_woken; }), m_woken = false;
    }
    void stopRequest() override {
        // The body holds this mutex between testing the flag and going to sleep, so the wake-up
        // cannot fall into that gap.
        std::lock_guard lock(m_mutex);
        ++m_stopRequests;
        m_woken = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_runs = 0;
    int m_stopRequests = 0;
    bool m_woken = false;
    bool m_sawCrashReporter = false;
};

class OneShotThread : public Thread {
public:
    // Joins before the counter is destroyed, since the body may still be about to increment it.
    ~OneShotThread() override { stopAndJoin(); }
    std::atomic<int> runs{0};

protected:
    void run() override { runs.fetch_add(1); }
};

TEST(Thread, StopAndJoinWakesAWaitingBodyAndJoinsIt) {
    WaitingThread thread;
    thread.start();
    ASSERT_TRUE(thread.waitUntilStarted(1));
    EXPECT_TRUE(thread.isRunning());
    const auto begin = std::chrono::steady_clock::now();
    thread.stopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.stopRequests(), 1);
    EXPECT_TRUE(thread.sawCrashReporter());
}

TEST(Thread, StartWhileRunningStopsTheOldBodyFirst) {
    WaitingThread thread;
    thread.start();
    ASSERT_TRUE(thread.waitUntilStarted(1));
    // The old body gets its stop request and ends before the new one raises the run count to 2,
    // which is why exactly one request is expected.
    thread.start();
    ASSERT_TRUE(thread.waitUntilStarted(2));
    EXPECT_EQ(thread.stopRequests(), 1);
    EXPECT_TRUE(thread.isRunning());
}

TEST(Thread, StartAfterTheBodyReturnedRunsItAgainOnAFreshThread) {
    OneShotThread thread;
    thread.start();
    thread.join();
    // The body ended by itself: no stop was requested, yet the thread must no longer count as
    // running.
    EXPECT_FALSE(thread.isRunning());
    thread.start();  // releases the ended thread first
    thread.join();
    EXPECT_EQ(thread.runs.load(), 2);
}

TEST(Thread, BodiesRunBetweenTheCrashReportersPerThreadCalls) {
    const int before = platform::crashreporter::installedThreadCount();
    WaitingThread thread;
    thread.start();
    ASSERT_TRUE(thread.waitUntilStarted(1));
    // Compared with the earlier count and not with 1, because other threads of the process may be
    // installed too.
    EXPECT_EQ(platform::crashreporter::installedThreadCount(), before + 1);
    thread.stopAndJoin();
    EXPECT_EQ(platform::crashreporter::installedThreadCount(), before);
}

TEST(Thread, NeverStartedThreadIsDestroyedQuietly) {
    OneShotThread thread;
    EXPECT_FALSE(thread.isRunning());
    // With no system thread behind the object, both calls must simply return.
    thread.join();
    thread.stopAndJoin();
    EXPECT_EQ(thread.runs.load(), 0);
}

class ThrowingThread : public Thread {
protected:
    void run() override { throw std::runtime_error("boom"); }
};

// A file that cannot be opened gives an empty string, so a missing log fails the caller's search
// instead of raising an error here.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ThreadDeathTest, EscapingExceptionIsLoggedFlushedAndEndsTheProcess) {
    // In this style the child starts the test binary afresh and runs this test again up to the
    // death statement. The lines before it therefore execute in both processes and must arrive at
    // the same log path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path log = std::filesystem::path(testing::TempDir()) / "vorn-thread-death.log";
    // A log left by an earlier run could satisfy the search below.
    std::filesystem::remove(log);
    EXPECT_DEATH(
        {
            logging::Logger::install(std::make_unique<logging::Logger>(
                std::make_unique<logging::FileLoggerPolicy>(toStdWString(fromFsPath(log)))));
            ThrowingThread thread;
            thread.start();
            thread.join();
        },
        "boom");
    // Read by the parent once the child is gone, so the text is found only if it was flushed
    // before the process ended.
    const std::string text = readFile(log);
    EXPECT_NE(text.find("Unhandled thread exception:boom"), std::string::npos) << text;
}

TEST(Thread, SetNameNamesTheCallingThread) {
    std::string name;
    std::thread worker([&] {
        Thread::setName(String("vorn-comms-engine-1"));  // longer than the system keeps
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
    });
    worker.join();
    // Linux keeps 15 characters of a thread name plus the terminator, so the 19 given are cut to
    // these 15.
    EXPECT_EQ(name, "vorn-comms-engi");
}

std::string currentThreadName() {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

TEST(Thread, ANamedThreadsBodyRunsUnderItsNameAnUnnamedOneUnderTheInheritedName) {
    const std::string process = currentThreadName();
    std::string named;
    std::string unnamed;
    FunctionThread first(String("vorn-raw-log-writer"), [&] { named = currentThreadName(); });
    FunctionThread second(String(), [&] { unnamed = currentThreadName(); });
    // The object keeps the full name; only the system's copy is shortened.
    EXPECT_EQ(first.name(), String("vorn-raw-log-writer"));
    first.start();
    second.start();
    first.join();
    second.join();
    EXPECT_EQ(named, "vorn-raw-log-wr");
    // A new Linux thread takes over the name of the thread that creates it, here the test's own.
    EXPECT_EQ(unnamed, process);
}

TEST(FunctionThread, RunsItsBodyOnceAStartBetweenTheCrashReportersCalls) {
    const int before = platform::crashreporter::installedThreadCount();
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int runs = 0;
    // -1 means the body never ran, as distinct from 0, a body that ran without the crash reporter
    // installed.
    int installedInside = -1;
    std::thread::id bodyThread;
    {
        FunctionThread thread(String("vorn-test"), [&] {
            std::unique_lock lock(mutex);
            ++runs;
            installedInside = platform::crashreporter::isThreadInstalled() ? 1 : 0;
            bodyThread = std::this_thread::get_id();
            changed.notify_all();
            // Keeps the body alive while the test reads the installed count. The wait gives up the
            // mutex, which lets the test look at runs.
            changed.wait(lock, [&] { return release; });
        });
        thread.start();
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return runs == 1; }));
            EXPECT_EQ(platform::crashreporter::installedThreadCount(), before + 1);
            release = true;
            changed.notify_all();
        }
        // The destructor joins a body that may still run.
    }
    // The destructor has joined the body, so its results can be read without the mutex. They are
    // declared outside the block because the body refers to them.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(installedInside, 1);
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_EQ(platform::crashreporter::installedThreadCount(), before);
}

TEST(FunctionThreadDeathTest, AnEscapingExceptionEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            FunctionThread thread(String("vorn-test"), [] { throw std::runtime_error("function body failed"); });
            thread.start();
            thread.join();
        },
        "function body failed");
}

TEST(Thread, DeadlineAfterCarriesIntoTheSeconds) {
    // 999 ms passes a full second whenever the clock already stands 1 ms or more into the current
    // one, so the sum has to carry. 1999 ms adds a whole second on top of that.
    for (uint32_t ms : {0u, 1u, 999u, 1000u, 1999u, 123456u}) {
        SCOPED_TRACE(ms);
        timespec before{};
        clock_gettime(CLOCK_REALTIME, &before);
        const timespec deadline = Thread::deadlineAfter(ms);
        EXPECT_GE(deadline.tv_nsec, 0);
        EXPECT_LE(deadline.tv_nsec, 999999999);
        // Both times become 64-bit nanoseconds, so a deadline in a later second can be subtracted
        // directly.
        const int64_t beforeNs = int64_t(before.tv_sec) * 1000000000 + before.tv_nsec;
        const int64_t deadlineNs = int64_t(deadline.tv_sec) * 1000000000 + deadline.tv_nsec;
        EXPECT_GE(deadlineNs - beforeNs, int64_t(ms) * 1000000);
        EXPECT_LT(deadlineNs - beforeNs, int64_t(ms) * 1000000 + 1000000000);
    }
}

}  // namespace
}  // namespace vorn
