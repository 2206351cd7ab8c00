/*
 * Exercises RunnableThread, a worker that takes queued Runnable tasks one at a time. Tasks record
 * into a shared Tally, and a SignalTask queued last fulfils a promise, so once its future is ready
 * the tasks before it are finished. One test holds the worker inside a GateTask, so that it knows
 * exactly what is still queued when the stop arrives. Ownership follows deleteAfterRun: flagged
 * tasks are made with new and left to the queue, unflagged ones live on the test's stack.
 */
#include "framework/services/threads/RunnableThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// Counts how often tasks of a test are destroyed, so that a double delete or
// a leak shows as a wrong count (and the sanitizers catch the first).
struct Tally {
    std::atomic<int> runs{0};
    std::atomic<int> deletes{0};
    // Tasks now between the start and the end of run(); with a single worker this does not pass 1.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Guards order alone; the counters are atomic.
    std::mutex lock;
    std::vector<std::string> order;
};

class CountingTask : public Runnable {
public:
    CountingTask(Tally& tally, std::string name, bool flagged) : m_tally(tally), m_name(std::move(name)) {
        deleteAfterRun = flagged;
    }
    ~CountingTask() override { m_tally.deletes.fetch_add(1); }

    void run() override {
        // fetch_add returns the value before the addition, so anything but 0 means another run has
        // not left yet.
        if (m_tally.inside.fetch_add(1) != 0) m_tally.overlaps.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(m_tally.lock);
            m_tally.order.push_back(m_name);
        }
        m_tally.runs.fetch_add(1);
        m_tally.inside.fetch_sub(1);
    }

private:
    Tally& m_tally;
    std::string m_name;
};

// Signals when it runs; the test waits on the future.
class SignalTask : public Runnable {
public:
    // Flagged because the tests create it with new and keep no pointer to delete.
    explicit SignalTask(std::promise<void>& done) : m_done(&done) { deleteAfterRun = true; }
    void run() override { m_done->set_value(); }

private:
    std::promise<void>* m_done;
};

// Holds the worker until the test opens the gate.
class GateTask : public Runnable {
public:
    void run() override {
        // Tells the test that the worker is occupied, so tasks queued from now on have to wait. A
        // promise can be fulfilled only once, so a gate serves a single run.
        started.set_value();
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate also covers an open() that comes before this wait, whose notification
        // would otherwise be lost.
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_cv.notify_all();
    }
    std::promise<void> started;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A separate void function, as ASSERT_EQ requires. A timeout ends this helper alone: the failure
// is recorded and the calling test carries on.
void waitFor(std::future<void>& future) {
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready) << "the worker did not get there";
}

TEST(RunnableThreadTest, RunsTasksOfTwoProducersInQueueOrderOneAtATime) {
    Tally tally;
    RunnableThread worker;
    worker.start();
    constexpr int kPerProducer = 2000;
    auto produce = [&](const char* prefix) {
        for (int i = 0; i < kPerProducer; ++i)
            worker.enqueue(new CountingTask(tally, prefix + std::to_string(i), true));
    };
    std::thread a(produce, "a");
    std::thread b(produce, "b");
    a.join();
    b.join();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Queued after both producers have been joined, so it is the last task and the counts below
    // are final.
    worker.enqueue(new SignalTask(done));
    waitFor(finished);

    EXPECT_EQ(tally.runs.load(), 2 * kPerProducer);
    EXPECT_EQ(tally.deletes.load(), 2 * kPerProducer);
    EXPECT_EQ(tally.overlaps.load(), 0);
    // Each producer's tasks keep their order among the interleaving.
    int nextA = 0, nextB = 0;
    // Read without the lock: the last writer ran before the signal task, and the ready future
    // makes its writes visible here.
    for (const std::string& name : tally.order) {
        // The first letter names the producer and the rest is its index, so b17 is accepted only
        // when nextB is 17.
        int& next = name[0] == 'a' ? nextA : nextB;
        ASSERT_EQ(std::stoi(name.substr(1)), next) << name;
        ++next;
    }
}

TEST(RunnableThreadTest, CompanionThatWantsTheTaskGetsItInsteadOfRun) {
    struct Companion : Runnable::Companion {
        bool wants = false;
        std::vector<Runnable*> handled;
        bool query() override { return wants; }
        void handle(Runnable* task) override { handled.push_back(task); }
    };
    Tally tally;
    Companion taker, passer;
    taker.wants = true;
    auto* taken = new CountingTask(tally, "taken", true);
    taken->companion = &taker;
    // On the stack and therefore unflagged; a delete by the worker would hit memory that did not
    // come from new.
    CountingTask run(tally, "run", false);
    // This companion's query() answers false, so the worker must go on to run() and leave handle()
    // uncalled.
    run.companion = &passer;

    RunnableThread worker;
    worker.start();
    worker.enqueue(taken);
    worker.enqueue(&run);
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    worker.enqueue(new SignalTask(done));
    waitFor(finished);

    ASSERT_EQ(taker.handled.size(), 1u);
    // Only the address is compared, since the flagged task has been deleted by now and must not be
    // dereferenced.
    EXPECT_EQ(taker.handled[0], taken);
    EXPECT_TRUE(passer.handled.empty());
    EXPECT_EQ(tally.order, std::vector<std::string>{"run"});
    EXPECT_EQ(tally.deletes.load(), 1);  // the taken task, flagged, after its handler
}

TEST(RunnableThreadTest, StopLeavesTheRestUnrunAndDeletesFlaggedTasksOnce) {
    Tally tally;
    // Declared outside the block so that it outlives the queue holding its pointer.
    CountingTask keptUnflagged(tally, "kept", false);
    {
        RunnableThread worker;
        worker.start();
        auto* gate = new GateTask;
        gate->deleteAfterRun = true;
        std::future<void> started = gate->started.get_future();
        worker.enqueue(gate);
        waitFor(started);
        for (int i = 0; i < 5; ++i) worker.enqueue(new CountingTask(tally, "flagged", true));
        worker.enqueue(&keptUnflagged);

        // The stop comes before the gate opens. The other way round, the worker could take further
        // tasks before it saw the request, and the zero run count would depend on timing.
        worker.requestStop();
        gate->open();
        worker.join();
        EXPECT_EQ(tally.runs.load(), 0);
        EXPECT_EQ(tally.deletes.load(), 0);  // still queued until the queue goes

        // Queued after the stop: never run either.
        worker.enqueue(new CountingTask(tally, "late", true));
    }
    EXPECT_EQ(tally.runs.load(), 0);
    // The five flagged tasks and the late one. The gate does not use the tally, and the unflagged
    // task is left alone.
    EXPECT_EQ(tally.deletes.load(), 6);
}

TEST(RunnableThreadTest, StopWakesAnIdleWorker) {
    RunnableThread worker;
    worker.start();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    worker.enqueue(new SignalTask(done));
    waitFor(finished);  // the worker has been round once and is waiting again
    // The stop runs on a second thread so that this one can put a limit on the wait.
    auto stopped = std::async(std::launch::async, [&] { worker.stopAndJoin(); });
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready) << "the stop did not wake the worker";
    EXPECT_FALSE(worker.isRunning());
}

TEST(RunnableThreadTest, ClearPendingDeletesOnlyFlaggedTasks) {
    Tally tally;
    CountingTask unflagged(tally, "unflagged", false);
    RunnableThread worker;  // not started: everything stays pending
    worker.enqueue(new CountingTask(tally, "a", true));
    worker.enqueue(&unflagged);
    worker.enqueue(new CountingTask(tally, "b", true));
    worker.clearPending();
    EXPECT_EQ(tally.deletes.load(), 2);
    worker.clearPending();
    EXPECT_EQ(tally.deletes.load(), 2);
    EXPECT_EQ(tally.runs.load(), 0);
}

TEST(RunnableThreadTest, RefusesTasksBeyondTheLengthLimit) {
    Tally tally;
    // The argument is the queue's length limit. The worker is not started, so nothing drains the
    // queue while it fills.
    RunnableThread worker(3);
    for (int i = 0; i < 3; ++i) worker.enqueue(new CountingTask(tally, "queued", true));
    CountingTask refused(tally, "refused", false);
    try {
        worker.enqueue(&refused);
        ADD_FAILURE() << "a fourth task was queued";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "list too long");
    }
    worker.clearPending();
    EXPECT_EQ(tally.deletes.load(), 3);  // the refused task was never the queue's
    worker.enqueue(&refused);             // room again after clearing
    worker.clearPending();
    EXPECT_EQ(tally.deletes.load(), 3);
    EXPECT_EQ(RunnableThread::kPendingLimit, 357913941u);
}

}  // namespace
}  // namespace vorn
