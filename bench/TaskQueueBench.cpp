// 1,000,000 empty tasks through the runnable-task queue (each allocated,
// queued from this thread, run on the worker and deleted there), beside the
// same tasks handed over through a bare mutex, condition variable and deque
// as the yardstick of what the queue itself costs.
//   build/bench/task_queue_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench/BenchRatios.h"

#include "framework/services/threads/RunnableThread.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr int kTasks = 1000000;

// The flag set in the constructor tells the queue's worker to delete the task once it has run. The
// hand-written loop in the other benchmark doesn't look at it and deletes each task itself, so
// both sides pay one allocation and one deletion a task.
class EmptyTask : public vorn::Runnable {
public:
    EmptyTask() { deleteAfterRun = true; }
    void run() override {}
};

// Queued after the million empty tasks, so with tasks taken in order its promise is fulfilled when
// the others have already run.
class DoneTask : public vorn::Runnable {
public:
    explicit DoneTask(std::promise<void>& done) : m_done(done) { deleteAfterRun = true; }
    void run() override { m_done.set_value(); }

private:
    std::promise<void>& m_done;
};

void BM_RunnableThreadMillionTasks(benchmark::State& state) {
    for (auto _ : state) {
        vorn::RunnableThread worker;
        worker.start();
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        for (int i = 0; i < kTasks; ++i) worker.enqueue(new EmptyTask);
        worker.enqueue(new DoneTask(done));
        // Starting the worker and destroying it at the end of the iteration are timed along with
        // the tasks, as thread creation and join are in the bare version.
        finished.wait();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTasks);
}
// Wall time counts here because the work is split over two threads; the CPU time of the calling
// thread would leave out the worker's share.
BENCHMARK(BM_RunnableThreadMillionTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareHandOffMillionTasks(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<vorn::Runnable*> pending;
        bool stop = false;
        std::thread worker([&] {
            for (;;) {
                vorn::Runnable* task = nullptr;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    // The predicate covers spurious wake-ups and tasks pushed while the worker was
                    // busy, whose notification found nobody waiting.
                    wake.wait(guard, [&] { return stop || !pending.empty(); });
                    // Testing the deque and not stop means that the worker drains what is still
                    // queued before it leaves.
                    if (pending.empty()) return;
                    task = pending.front();
                    pending.pop_front();
                }
                // Run with the lock released, so that the pushing thread can go on queueing
                // meanwhile.
                task->run();
                delete task;
            }
        });
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        auto push = [&](vorn::Runnable* task) {
            {
                std::lock_guard<std::mutex> guard(lock);
                pending.push_back(task);
            }
            wake.notify_one();
        };
        for (int i = 0; i < kTasks; ++i) push(new EmptyTask);
        push(new DoneTask(done));
        finished.wait();
        {
            // Changed under the lock, because otherwise it could fall between the worker's test of
            // the predicate and its going to sleep; the notification would be lost and join would
            // wait forever.
            std::lock_guard<std::mutex> guard(lock);
            stop = true;
        }
        wake.notify_one();
        worker.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTasks);
}
BENCHMARK(BM_BareHandOffMillionTasks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"1,000,000 empty tasks vs a bare hand-off",
                                              "BM_RunnableThreadMillionTasks", "BM_BareHandOffMillionTasks", 0}});
}
