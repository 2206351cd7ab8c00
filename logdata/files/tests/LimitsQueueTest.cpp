/*
 * Checks the queue that hands channels to workers for their limits, and the statistics computed
 * for a channel's samples. The queue tests replace the real workers with recording ones, so
 * nothing runs in the background: a task lasts until the test calls finish, and the shared log
 * shows what the queue asked and in what order. A queue without a worker maker starts nothing,
 * which lets a test look at the waiting order alone. The statistics tests need no queue and call
 * computeStatistics or the decimal places detector directly.
 */
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/LogStatistics.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace yev {
namespace {

using logtest::MemoryChannel;

LogChannelInfoPtr channelInfo(const char* name, bool priority = false, uint64_t count = 0) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    info->setFlag(LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(LogChannelInfo::OwnData, true);
    info->rate = SampleRate::fromNanoseconds(1000);
    info->sampleCount = count;
    // The queue tests mark a channel as urgent through this flag.
    info->setFlag(LogChannelInfo::LimitsRequested, priority);
    return info;
}

LogChannelPtr channel(const char* name, bool priority = false) {
    return LogChannelPtr(new MemoryChannel(channelInfo(name, priority), {}, {}, 1000));
}

std::string nameOf(const LogChannel* c) { return c ? vorn::toUtf8(c->name()) : "-"; }

// A worker that only records what the queue asks; the test finishes its task.
class RecordingWorker : public LimitsWorker {
public:
    // The worker keeps references to the queue and the log, so both must outlive any call to it.
    RecordingWorker(LimitsQueue& queue, std::vector<std::string>& log, int number)
        : m_queue(queue), m_log(log), m_number(number) {}
    bool isBusy() const override { return m_busy; }
    LimitThreadTaskPtr currentTask() const override { return m_task; }
    void assign(const LimitThreadTaskPtr& task) override {
        m_task = task;
        m_busy = true;
        m_log.push_back(std::to_string(m_number) + " runs " + nameOf(task->channel.get()));
    }
    // Cancelling drops the task but leaves the worker busy, as a thread would be until it notices.
    // The queue therefore can't give it new work before finish.
    void cancel() override {
        m_log.push_back(std::to_string(m_number) + " cancels " + nameOf(m_task ? m_task->channel.get() : nullptr));
        m_task.reset();
    }
    void stop() override { m_log.push_back(std::to_string(m_number) + " stops"); }
    void waitWhileRunning(const LogChannelSourceHooks&) override {}
    // The worker's thread ends its task and asks for the next.
    void finish() {
        // The worker must be free before the queue is asked to schedule, or it would be passed
        // over for the next task.
        m_task.reset();
        m_busy = false;
        m_queue.scheduleLocked();
    }

private:
    LimitsQueue& m_queue;
    std::vector<std::string>& m_log;
    int m_number;
    bool m_busy = false;
    LimitThreadTaskPtr m_task;
};

struct LimitsQueueTest : ::testing::Test {
    // The log and the workers belong to the fixture, so they outlive the queue that each test
    // creates locally.
    std::vector<std::string> log;
    std::vector<std::shared_ptr<RecordingWorker>> workers;

    void giveWorkers(LimitsQueue& queue) {
        queue.setWorkerMaker([this](LimitsQueue& q) {
            // The number is taken from the size before the new worker is added, so the first one
            // is 1. The test keeps its own pointer to each worker in order to finish its tasks
            // later.
            workers.push_back(std::make_shared<RecordingWorker>(q, log, int(workers.size()) + 1));
            return workers.back();
        });
    }
    static std::vector<std::string> waiting(const LimitsQueue& queue) {
        std::vector<std::string> out;
        for (LogChannel* c : queue.waitingChannels())
            out.push_back(nameOf(c));
        return out;
    }
};

TEST_F(LimitsQueueTest, OneWaitingTaskPerChannelWithPriorityFirst) {
    LimitsQueue queue(1);  // no workers yet: everything waits
    const LogChannelPtr a = channel("A"), b = channel("B"), urgent = channel("Urgent", true);
    queue.enqueue(a);
    queue.enqueue(b);
    queue.enqueue(a);
    EXPECT_EQ(waiting(queue), (std::vector<std::string>{"B", "A"})) << "a new request replaces and goes last";
    queue.enqueue(urgent);
    EXPECT_EQ(waiting(queue), (std::vector<std::string>{"Urgent", "B", "A"}));
    // Prioritising moves a waiting task to the very front, ahead of a channel that was urgent from
    // the start.
    queue.prioritise(*a);
    EXPECT_EQ(waiting(queue), (std::vector<std::string>{"A", "Urgent", "B"}));
    queue.withdraw(*urgent);
    EXPECT_EQ(waiting(queue), (std::vector<std::string>{"A", "B"}));
    // A cancelled channel's task is dropped when it comes to the head.
    a->cancel();
    giveWorkers(queue);
    queue.scheduleLocked();
    EXPECT_EQ(log, std::vector<std::string>{"1 runs B"});
    EXPECT_TRUE(waiting(queue).empty());
}

// A whole log queued at once waits as the same requests one by one would,
// cancels a running channel among them, and starts the workers once.
TEST_F(LimitsQueueTest, ChannelsQueuedTogetherWaitAsQueuedOneByOne) {
    const LogChannelPtr a = channel("A"), b = channel("B"), c = channel("C"), urgent = channel("Urgent", true);
    // Starting with B waiting, the requests lead to B A, then A B, then Urgent A B, then Urgent A
    // B C, and the second A ends as Urgent B C A. The null entry is skipped.
    const std::vector<LogChannelPtr> batch{a, b, nullptr, urgent, c, a};
    LimitsQueue oneByOne(1), together(1);
    oneByOne.enqueue(b);
    together.enqueue(b);
    for (const LogChannelPtr& each : batch) oneByOne.enqueue(each);
    together.enqueueAll(batch);
    EXPECT_EQ(waiting(together), waiting(oneByOne));
    EXPECT_EQ(waiting(together), (std::vector<std::string>{"Urgent", "B", "C", "A"}));

    LimitsQueue running(2);
    giveWorkers(running);
    running.enqueue(b);
    ASSERT_EQ(log, std::vector<std::string>{"1 runs B"});
    running.enqueueAll({a, b, c});
    // The cancel is logged before A starts, which shows that the whole batch is queued before any
    // worker is started. Worker 1 is still busy with its cancelled task, so A goes to slot 2 while
    // B and C wait.
    EXPECT_EQ(log, (std::vector<std::string>{"1 runs B", "1 cancels B", "2 runs A"}));
    EXPECT_EQ(waiting(running), (std::vector<std::string>{"B", "C"}));
    // Ten thousand channels, each once, in order.
    std::vector<LogChannelPtr> wide;
    for (int k = 0; k < 10000; ++k) wide.push_back(channel(("W" + std::to_string(k)).c_str()));
    LimitsQueue big(1);
    big.enqueueAll(wide);
    // The second round replaces all the waiting tasks, and as each goes to the back in turn the
    // order comes out unchanged.
    big.enqueueAll(wide);
    const std::vector<LogChannel*> order = big.waitingChannels();
    ASSERT_EQ(order.size(), wide.size());
    for (std::size_t k = 0; k < wide.size(); ++k) ASSERT_EQ(order[k], wide[k].get()) << k;
}

TEST_F(LimitsQueueTest, ARunningChannelIsCancelledWhenItIsRequestedAgainOrWithdrawn) {
    LimitsQueue queue(1);
    giveWorkers(queue);
    const LogChannelPtr a = channel("A"), b = channel("B");
    queue.enqueue(a);
    queue.enqueue(b);
    queue.enqueue(a);  // A runs: its worker is told to cancel, a new task waits
    ASSERT_EQ(workers.size(), 1u);
    // The first finish ends the cancelled A and starts B; the second ends B and starts the A that
    // was queued again.
    workers[0]->finish();
    workers[0]->finish();
    // Requested while A runs, then withdrawn before its turn: A goes on.
    queue.enqueue(b);
    // B is only waiting at this point, so withdrawing it removes its task and the running A is not
    // cancelled.
    queue.withdraw(*b);
    EXPECT_EQ(log, (std::vector<std::string>{"1 runs A", "1 cancels A", "1 runs B", "1 runs A"}));
    EXPECT_TRUE(waiting(queue).empty());
    workers[0]->finish();

    log.clear();
    queue.enqueue(a);
    // Now A is running, so withdrawing it cancels its worker, and no new task is left waiting.
    queue.withdraw(*a);
    EXPECT_EQ(log, (std::vector<std::string>{"1 runs A", "1 cancels A"}));
    EXPECT_EQ(workers[0]->currentTask(), nullptr);
}

TEST_F(LimitsQueueTest, PriorityWorkHoldsBackOrdinaryTasks) {
    LimitsQueue queue(3);
    giveWorkers(queue);
    const LogChannelPtr urgent = channel("Urgent", true), plain = channel("Plain"), other = channel("Other");
    queue.enqueue(urgent);
    queue.enqueue(plain);
    queue.enqueue(other);
    // Two of the three slots are empty, yet the ordinary channels wait for as long as the urgent
    // one runs.
    EXPECT_EQ(log, std::vector<std::string>{"1 runs Urgent"});
    EXPECT_EQ(waiting(queue), (std::vector<std::string>{"Plain", "Other"}));
    workers[0]->finish();
    // An empty slot gets a new worker in preference to an idle one.
    EXPECT_EQ(log, (std::vector<std::string>{"1 runs Urgent", "2 runs Plain", "3 runs Other"}));
    EXPECT_EQ(workers.size(), 3u);
}

TEST_F(LimitsQueueTest, ShutdownStopsTheWorkersAndTheQueue) {
    LimitsQueue queue(2);
    giveWorkers(queue);
    const LogChannelPtr a = channel("A"), b = channel("B"), c = channel("C");
    queue.enqueue(a);
    queue.enqueue(b);
    queue.enqueue(c);
    queue.shutdown();
    // Shutdown tells both workers to stop, and C, which was waiting, never starts.
    EXPECT_EQ(log, (std::vector<std::string>{"1 runs A", "2 runs B", "1 stops", "2 stops"}));
    EXPECT_FALSE(queue.isEnabled());
    // A queue that was shut down ignores new requests, and the earlier task for C is gone as well.
    queue.enqueue(c);
    EXPECT_TRUE(waiting(queue).empty());
    EXPECT_GE(LimitsQueue::defaultSlotCount(), 2u);
}

// ---- statistics ----

vorn::RCPtr<MemoryChannel> valued(std::vector<double> values, bool autoRange = true) {
    // The count is read from the values before they are moved into the channel below.
    LogChannelInfoPtr info = channelInfo("Values", false, values.size());
    info->setFlag(LogChannelInfo::AutoRange, autoRange);
    return vorn::RCPtr<MemoryChannel>(new MemoryChannel(info, {}, std::move(values), 1000));
}

TEST(LogStatisticsTest, StatisticsOfTheSamples) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        double low, high, mean, deviation;
        int32_t decimals;
    };
    // The deviation divides by the number of samples: for 1 to 4 the squares 2.25, 0.25, 0.25 and
    // 2.25 add up to 5, and 5 / 4 is 1.25 before the root. NaN samples are left out, so -2 and 6
    // give mean 2 and deviation 4. A channel without samples still succeeds, with zeros
    // throughout.
    const Case cases[] = {
        {{1, 2, 3, 4}, 1, 4, 2.5, std::sqrt(1.25), 0},
        {{1.5, 2.25}, 1.5, 2.25, 1.875, 0.375, 2},
        {{3, 1}, 1, 3, 2, 1, 0},
        {{0.000000005, 1}, 0.000000005, 1, 0.5000000025, 0.4999999975, -1},
        {{nan, -2, nan, 6}, -2, 6, 2, 4, 0},
        {{}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values));
        auto ch = valued(c.values);
        ASSERT_TRUE(ch->computeStatistics());
        const LogChannelInfoPtr info = ch->info();
        EXPECT_DOUBLE_EQ(info->secondaryRange.low, c.low);
        EXPECT_DOUBLE_EQ(info->secondaryRange.high, c.high);
        EXPECT_DOUBLE_EQ(info->dataRange.low, c.low);
        EXPECT_DOUBLE_EQ(info->dataRange.high, c.high);
        EXPECT_DOUBLE_EQ(info->mean, c.mean);
        // The field named resolution holds the standard deviation.
        EXPECT_NEAR(info->resolution, c.deviation, 1e-12);
        EXPECT_EQ(info->decimals, c.decimals);
    }
}

TEST(LogStatisticsTest, OnlyAnAutomaticRangeNotYetKnownIsComputed) {
    auto manual = valued({1, 2}, false);
    EXPECT_FALSE(manual->computeStatistics());
    // The refused computation leaves the range unset, which shows as a low that is not below the
    // high.
    EXPECT_FALSE(manual->info()->dataRange.low < manual->info()->dataRange.high);

    auto known = valued({1, 2});
    ASSERT_TRUE(known->computeStatistics());
    EXPECT_FALSE(known->computeStatistics()) << "the range is set now";

    // A cancelled channel stores nothing, even past a whole block.
    std::vector<double> many(10000, 1.0);
    many[5000] = 7.0;
    // The vector is passed by value, so many is copied here and can be used again for the channel
    // below.
    auto cancelled = valued(many);
    cancelled->cancel();
    EXPECT_FALSE(cancelled->computeStatistics());
    EXPECT_EQ(cancelled->info()->dataRange.high, 0.0);

    // Many blocks: every sample counts.
    auto big = valued(many);
    ASSERT_TRUE(big->computeStatistics());
    // The 7 is at index 5000, so a computation that looked only at the first samples would report
    // a high of 1.
    EXPECT_EQ(big->info()->dataRange.high, 7.0);
}

TEST(LogStatisticsTest, TheDecimalPlacesDetector) {
    struct Case {
        std::vector<double> values;
        int32_t places;
    };
    // The result is the largest number of places any of the values needs, so 1.5 and 2.25 give 2.
    // The values that need nine places, 0.000000005 and 0.123456789, give -1 instead of a count.
    // 0x1p63 is the first power of two that no longer fits a signed 64-bit integer, while 0x1p62
    // still does.
    const Case cases[] = {
        {{1.5, 2.25}, 2}, {{1, 3}, 0}, {{0.000000005}, -1}, {{-0.125}, 3}, {{0.1, 0.1, 0.1}, 1}, {{0.123456789}, -1},
        // Whole numbers of any size, and infinities, need no places and
        // leave the places of later values alone.
        {{-7, 1e17, 0x1p62, 0x1p63, 1e300, std::numeric_limits<double>::infinity(), -1e300}, 0},
        {{-7, 1e17, 0x1p63, -std::numeric_limits<double>::infinity(), 0.5}, 1},
        {{12345678.75, 4.0}, 2},
    };
    for (const Case& c : cases) {
        DecimalPlacesDetector detector;
        for (double v : c.values)
            detector.add(v);
        EXPECT_EQ(detector.places(), c.places) << ::testing::PrintToString(c.values);
    }
}

}  // namespace
}  // namespace yev
