/*
 * Checks the limits scan from the inside out. The first tests run a LimitsJob directly on
 * in-memory channels and compare the range, statistics, decimals and peak entries it stores on the
 * channel with worked numbers or a brute-force pass. The later ones send channels through a
 * LimitsQueue whose worker threads are set up with LimitsThread::install, and poll the channel's
 * peak data to learn that a job has ended. Where the moment matters, as with cancelling a job or
 * closing a log, a gate holds the worker at a known point until the test has made its move. Those
 * tests share flags between threads, so the order of the waits and releases is part of what they
 * check.
 */
#include "logdata/view/LimitsThread.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/testsupport/ConfigLogSource.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace yev {
namespace {

using viewtest::FailingChannel;
using viewtest::GateChannel;
using viewtest::TestChannel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

vorn::RCPtr<TestChannel> fixedChannel(std::vector<double> values, bool autoRange = true) {
    return vorn::RCPtr<TestChannel>(new TestChannel({}, std::move(values), 1000, 0, autoRange));
}

// The buffer is larger than the 1024 entries its caller expects, so the trimmed size is the count
// that the channel really delivered.
std::vector<PeakEntry> peaksOf(LogChannel& channel) {
    std::vector<PeakEntry> out(4096);
    out.resize(channel.readPeakData(0, out.data(), uint32_t(out.size())));
    return out;
}

TEST(LimitsThreadTest, EqualLimitsAreWidened) {
    struct Case {
        double a, b, low, high;
    };
    // Equal limits move apart by one on both sides but do not cross zero: 0.5 gives 0 to 1.5
    // rather than -0.5 to 1.5, and -0.5 gives -1.5 to 0. A reversed pair is only swapped. At 1e300
    // adding one does not change the double, so that pair stays equal.
    const Case cases[] = {
        {5, 5, 4, 6},       {0.5, 0.5, 0, 1.5}, {-0.5, -0.5, -1.5, 0}, {0, 0, 0, 1},
        {-3, -3, -4, -2},   {2, 1, 1, 2},       {1e300, 1e300, 1e300, 1e300},
    };
    for (const Case& c : cases) {
        const LimitsPair p = widenLimits(c.a, c.b);
        EXPECT_EQ(p.low, c.low) << c.a;
        EXPECT_EQ(p.high, c.high) << c.a;
    }
    // NaN does not order against 3, so the test pins down where it ends up: the number becomes the
    // low limit and the NaN the high one.
    const LimitsPair withNan = widenLimits(kNaN, 3);
    EXPECT_TRUE(std::isnan(withNan.high));
    EXPECT_EQ(withNan.low, 3.0);
}

TEST(LimitsThreadTest, PeakBlocksKeepAtLeast1024Entries) {
    struct Case {
        uint64_t samples;
        uint32_t block;
    };
    // The entries are the full blocks plus one trailing block, and the block is the largest that
    // still leaves 1024 of them. 8184 / 8 is 1023 full blocks, so 1024 entries; 8183 gives one
    // fewer and gets no peak data. 261887 / 256 would be 1022 full blocks, so it falls back to
    // 128. The block stops growing at 256, even for 100000000 samples.
    for (const Case& c : {Case{8183, 0}, Case{8184, 8}, Case{16367, 8}, Case{16368, 16}, Case{262143, 256},
                          Case{261887, 128}, Case{100000000, 256}, Case{0, 0}})
        EXPECT_EQ(peakBlockSize(c.samples), c.block) << c.samples;

    const PeakEntry e = peakEntry(1, 3);
    EXPECT_EQ(e.centre, 2.0f);
    EXPECT_EQ(e.halfRange, 1.0f);
    // A low above the high is how a block without finite samples arrives here; it becomes a NaN
    // centre with a half range of zero.
    EXPECT_TRUE(std::isnan(peakEntry(2, 1).centre));
    EXPECT_EQ(peakEntry(2, 1).halfRange, 0.0f);
    // Too narrow for a float, but not a single value.
    EXPECT_EQ(peakEntry(0, 1e-300).halfRange, 1.1920929e-7f);
    // Zero is kept for a block that holds one single value, which sets it apart from the very
    // narrow block above.
    EXPECT_EQ(peakEntry(5, 5).halfRange, 0.0f);
}

TEST(LimitsThreadTest, OnePassGivesLimitsStatisticsAndPeaks) {
    // 8184 samples: blocks of 8, 1023 full ones and the trailing empty one.
    std::vector<double> values(8184);
    // The values run from 0 to 99 * 0.25 = 24.75 in quarter steps, which gives the range and the
    // two decimals expected below.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 100) * 0.25;
    // Samples 10 to 12 lie inside block 1, which covers samples 8 to 15. Its smallest value
    // (sample 8, 2.0) and largest (sample 15, 3.75) are untouched, so its entry must look as if
    // the three were not there.
    values[10] = kNaN;
    // Both signs are needed: the two infinities cancel to NaN in the sum, while the range must
    // still come out finite.
    values[11] = kInf;
    values[12] = -kInf;
    // A block of NaN only.
    for (std::size_t i = 80; i < 88; ++i)
        values[i] = kNaN;
    auto channel = fixedChannel(values);
    LimitsJob job(channel);
    job.run();

    const LogChannelInfoPtr info = channel->info();
    EXPECT_EQ(info->dataRange.low, 0.0);
    EXPECT_EQ(info->dataRange.high, 24.75);
    EXPECT_EQ(info->decimals, 2);
    // Infinities reach the statistics, NaN does not.
    EXPECT_TRUE(std::isnan(info->mean));
    EXPECT_EQ(channel->peakDataSamplesPerEntry(), 8u);
    const std::vector<PeakEntry> peaks = peaksOf(*channel);
    ASSERT_EQ(peaks.size(), 1024u);
    EXPECT_EQ(peaks[0].centre, 0.875f);  // 0 .. 1.75
    EXPECT_EQ(peaks[0].halfRange, 0.875f);
    EXPECT_EQ(peaks[1].centre, 2.875f);  // 2 .. 3.75, NaN and infinities skipped
    EXPECT_EQ(peaks[1].halfRange, 0.875f);
    // Entry 10 covers samples 80 to 87, all NaN.
    EXPECT_TRUE(std::isnan(peaks[10].centre));
    // The last entry starts at sample 8184, one past the end, and so covers no samples at all.
    EXPECT_TRUE(std::isnan(peaks.back().centre));
    EXPECT_EQ(peaks.back().halfRange, 0.0f);

    // Without infinities the mean and deviation are the values'.
    std::vector<double> plain = {1, 2, 3, kNaN, 4};
    auto small = fixedChannel(plain);
    LimitsJob(small).run();
    // The NaN counts neither in the sum nor in the divisor: 10 / 4 = 2.5.
    EXPECT_DOUBLE_EQ(small->info()->mean, 2.5);
    // The resolution field carries the standard deviation over all values. The squared distances
    // add up to 5, and 5 / 4 = 1.25; dividing by one less than the count would give a different
    // root.
    EXPECT_DOUBLE_EQ(small->info()->resolution, std::sqrt(1.25));
    EXPECT_EQ(small->peakDataSamplesPerEntry(), 0u);  // under 8184 samples: none
}

// The same values as signed integer samples, so that the pass takes its
// path for samples that are not doubles.
class IntegerChannel : public TestChannel {
public:
    // The base class is initialised first and gets a copy, so the move into m_ints must stay on
    // the member. Moving into the base instead would leave m_ints empty.
    explicit IntegerChannel(std::vector<double> values) : TestChannel({}, values, 1000, 0), m_ints(std::move(values)) {}
    // The base fills the block and sets its start; the loop then replaces type and payload sample
    // by sample, with start + k as the index into the whole channel. The values must be finite,
    // because converting NaN or infinity to an integer is undefined.
    uint32_t readSamples(SampleBlock& block, uint64_t& next) override {
        const uint32_t n = TestChannel::readSamples(block, next);
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k].type = 0x88;
            // The signed step comes first so that a negative value such as -1700 keeps its two's
            // complement bits in the unsigned payload.
            block.samples[k].payload = uint64_t(int64_t(m_ints[block.start + k]));
        }
        return n;
    }

private:
    std::vector<double> m_ints;
};

TEST(LimitsThreadTest, LimitsAndPeaksEqualABruteForcePassOverEverySample) {
    struct Case {
        std::size_t samples;
        bool integers;
        bool infinities;
    };
    // Sizes with a trailing part-block of peak data (8190: blocks of 8, the
    // last of 6) and of reader blocks; the extremes sit in that part-block
    // and inside a block.
    for (const Case c : {Case{8190, false, true}, Case{20005, false, false}, Case{262149, false, true},
                         Case{20005, true, false}}) {
        std::vector<double> values(c.samples);
        uint32_t noise = 7;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Unsigned arithmetic wraps by definition, so this sequence is the same in every run
            // and on every platform.
            noise = noise * 1103515245u + 12345u;
            // The remainder is 0 to 2000, giving whole numbers from -1000 to 1000, hence zero
            // decimals. It is made signed before the subtraction, which would otherwise wrap.
            values[i] = double(int32_t((noise >> 8) % 2001) - 1000);
            // Integer samples have no NaN, so the integer case goes without gaps.
            if (!c.integers && i % 97 == 5) values[i] = kNaN;
        }
        // Both planted extremes lie outside the noise, so the expected range is known without
        // searching. They are written after the NaN step, which could otherwise overwrite them.
        values.back() = 1500;
        values[values.size() / 2 + 3] = -1700;
        if (c.infinities) {
            values[1000] = kInf;
            values[2001] = -kInf;
        }
        vorn::RCPtr<TestChannel> channel = c.integers ? vorn::RCPtr<TestChannel>(new IntegerChannel(values))
                                                      : fixedChannel(values);
        LimitsJob(channel).run();
        const uint32_t block = peakBlockSize(values.size());
        // A block of zero would keep the loop below from advancing, so the test has to stop here.
        ASSERT_GT(block, 0u);
        std::vector<PeakEntry> want;
        double sum = 0;
        std::size_t counted = 0;
        // The bound is inclusive because the peak data has samples / block + 1 entries: when the
        // size is a multiple of the block, the last entry is an empty one.
        for (std::size_t first = 0; first <= values.size(); first += block) {
            // The start values are reversed on purpose. If no finite sample follows, low stays
            // above high and peakEntry makes the NaN entry.
            double lo = 1e300, hi = -1e300;
            for (std::size_t i = first; i < std::min(values.size(), first + block); ++i)
                if (std::isfinite(values[i])) {
                    lo = std::min(lo, values[i]);
                    hi = std::max(hi, values[i]);
                }
            want.push_back(peakEntry(lo, hi));
        }
        // The statistics drop NaN only, unlike the limits above, which drop infinities as well.
        for (double v : values)
            if (!std::isnan(v)) {
                sum += v;
                ++counted;
            }
        const LogChannelInfoPtr info = channel->info();
        EXPECT_EQ(info->dataRange.low, -1700.0) << c.samples;
        EXPECT_EQ(info->dataRange.high, 1500.0) << c.samples;
        EXPECT_EQ(info->decimals, 0) << c.samples;
        if (c.infinities)
            EXPECT_TRUE(std::isnan(info->mean)) << c.samples;
        else
            EXPECT_NEAR(info->mean, sum / double(counted), 1e-9) << c.samples;
        // Eight spare entries let a surplus entry show up as a wrong size instead of being cut off
        // by the buffer.
        std::vector<PeakEntry> got(want.size() + 8);
        got.resize(channel->readPeakData(0, got.data(), uint32_t(got.size())));
        ASSERT_EQ(got.size(), want.size()) << c.samples;
        for (std::size_t i = 0; i < want.size(); ++i) {
            // NaN is not equal to itself, so an empty block needs its own check.
            if (std::isnan(want[i].centre)) {
                EXPECT_TRUE(std::isnan(got[i].centre)) << c.samples << " entry " << i;
                continue;
            }
            EXPECT_EQ(got[i].centre, want[i].centre) << c.samples << " entry " << i;
            EXPECT_EQ(got[i].halfRange, want[i].halfRange) << c.samples << " entry " << i;
        }
    }
}

TEST(LimitsThreadTest, DecimalsAndConstantChannels) {
    auto quarters = fixedChannel({0.5, 0.25, 0.5});
    LimitsJob(quarters).run();
    EXPECT_EQ(quarters->info()->decimals, 2);
    // 3e-10 would need ten decimals; the expected answer is then -1 and not a count.
    auto tiny = fixedChannel({0.5, 3e-10, 0.125});
    LimitsJob(tiny).run();
    EXPECT_EQ(tiny->info()->decimals, -1);
    // A constant channel stores the widened pair, the same 4 to 6 that widenLimits gives for 5 and
    // 5.
    auto constant = fixedChannel({5, 5, 5});
    LimitsJob(constant).run();
    EXPECT_EQ(constant->info()->dataRange.low, 4.0);
    EXPECT_EQ(constant->info()->dataRange.high, 6.0);
    // Nothing to scan: nothing stored.
    auto empty = fixedChannel({});
    LimitsJob(empty).run();
    EXPECT_EQ(empty->info()->dataRange.low, 0.0);
    EXPECT_EQ(empty->info()->dataRange.high, 0.0);
}

TEST(LimitsThreadTest, InterimLimitsWaitForTheirPeriod) {
    // Rising values: every 512-sample block has a new maximum.
    std::vector<double> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i);
    auto channel = fixedChannel(values);
    LimitsJob often(channel);
    // Elapsed time is never below a negative period, so the wait is over at each check: 4096 / 512
    // = 8 blocks, each with a new maximum, give 8 interim pairs.
    often.setInterimPeriod(std::chrono::microseconds(-1));
    often.run();
    EXPECT_EQ(often.interimPublications(), 8);
    LimitsJob seldom(channel);
    seldom.run();
    EXPECT_EQ(seldom.interimPublications(), 1);  // only the first within 6 s
    // The final limits do not depend on how many interim pairs went out before them.
    EXPECT_EQ(channel->info()->dataRange.high, 4095.0);

    // A declared range is stored at once and final; no interim pairs.
    auto declared = fixedChannel(values, false);
    // The new settings go into a clone that is then published, rather than into the info the
    // channel currently hands out.
    LogChannelInfoPtr info = LogChannelInfo::cloneBare(*declared->info());
    info->setFlag(LogChannelInfo::AutoRange, false);
    info->range.set(-10, 10);
    declared->publishInfo(info);
    LimitsJob fixedRange(declared);
    fixedRange.setInterimPeriod(std::chrono::microseconds(-1));
    fixedRange.run();
    EXPECT_EQ(fixedRange.interimPublications(), 0);
    // The samples reach 4095, far outside -10 to 10, so an unchanged range shows that the scan did
    // not overrule the declared one.
    EXPECT_EQ(declared->info()->dataRange.low, -10.0);
    EXPECT_EQ(declared->info()->dataRange.high, 10.0);
}

TEST(LimitsThreadTest, AStoppedJobGivesNoPeakData) {
    std::vector<double> values(20000, 1.0);
    auto channel = fixedChannel(values);
    LimitsJob job(channel);
    int checks = 0;
    // The first three checks let the job go on and the fourth stops it: late enough for an interim
    // pair, too early for a finished pass.
    job.setStopped([&] { return ++checks > 3; });
    job.run();
    // A completed pass over 20000 samples would have left blocks of 16, so zero here means the
    // pass was given up.
    EXPECT_EQ(channel->peakDataSamplesPerEntry(), 0u);
    // The interim pair stays; no final pair was stored.
    EXPECT_EQ(channel->info()->secondaryRange.high, 2.0);
    // The final range still has its initial zero. The interim 2.0 above is the constant 1.0 after
    // widening to 0 to 2.
    EXPECT_EQ(channel->info()->dataRange.high, 0.0);
}

TEST(LimitsThreadTest, ThreadsOfTheQueueComputeQueuedChannels) {
    LimitsQueue queue(2);
    LimitsThread::install(queue);
    std::vector<double> values(10000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 50);
    std::vector<vorn::RCPtr<TestChannel>> channels;
    for (int i = 0; i < 3; ++i)
        channels.push_back(fixedChannel(values));
    // A channel whose file is cut under it: the task ends, the thread lives.
    vorn::RCPtr<FailingChannel> cut(new FailingChannel(2, values));
    // The failing channel goes in ahead of the good ones, so the failure happens while other work
    // still depends on the queue.
    queue.enqueue(LogChannelPtr(cut.get()));
    for (const auto& c : channels)
        queue.enqueue(LogChannelPtr(c.get()));
    // The deadline only bounds a hang; the loop below ends as soon as the work is done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Peak data serves as the sign of a finished job. That works because 10000 samples are enough
    // to have some; a channel under 8184 samples would stay at zero and run into the deadline.
    const auto allDone = [&] {
        for (const auto& c : channels)
            if (c->peakDataSamplesPerEntry() == 0) return false;
        return true;
    };
    while (!allDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(allDone());
    for (const auto& c : channels)
        EXPECT_EQ(c->info()->dataRange.high, 49.0);
    EXPECT_EQ(cut->peakDataSamplesPerEntry(), 0u);
    // The shutdown comes while the channels still exist; they are declared after the queue and so
    // are destroyed before it.
    queue.shutdown();
}

TEST(LimitsThreadTest, CancellingARunningTaskFreesTheThread) {
    LimitsQueue queue(1);
    LimitsThread::install(queue);
    std::vector<double> values(10000, 3.0);
    vorn::RCPtr<GateChannel> held(new GateChannel({}, values, 1000, 0));
    // The gate must be shut before the channel is queued, or the worker could read it to the end
    // before the test cancels.
    held->close();
    queue.enqueue(LogChannelPtr(held.get()));
    auto next = fixedChannel(values);
    queue.enqueue(LogChannelPtr(next.get()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A waiter at the gate proves that the job is running and no longer queued, which is the state
    // cancelRunning is tested in.
    while (!held->hasWaiter() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(held->hasWaiter());
    // The queue was made for one worker and the held job occupies it, so the second channel has to
    // be still waiting.
    EXPECT_EQ(queue.waitingChannels().size(), 1u);
    // Cancel first, open second. The other way round the job could finish and store peak data
    // before the cancel reached it.
    queue.cancelRunning(*held);
    held->open();
    while (next->peakDataSamplesPerEntry() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(next->peakDataSamplesPerEntry(), 8u);
    EXPECT_EQ(held->peakDataSamplesPerEntry(), 0u);
    queue.shutdown();
}

// Where a limits job is held inside its call back to the log's owner, and
// where the closing thread says it waits for the workers.
struct CloseGate {
    // This mutex guards all the flags below; they are read and written only while it is held.
    std::mutex lock;
    std::condition_variable changed;
    // The flags go from false to true and are not reset, so a waiter that arrives late still sees
    // what has happened.
    bool entered = false;
    bool open = false;
    bool callReturned = false;
    bool closerWaits = false;
    bool closerDone = false;

    // Returns the predicate's last answer, so false means that 20 seconds passed. The predicate
    // runs with the lock held: it may read the flags, but calling set() from it would deadlock.
    template <class P>
    bool await(P ready) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(20), ready);
    }
    // Takes a pointer to member so that one function serves all flags. Writing under the lock
    // keeps a waiter from missing the change between testing its predicate and going to sleep.
    void set(bool CloseGate::*flag) {
        std::lock_guard<std::mutex> hold(lock);
        this->*flag = true;
        changed.notify_all();
    }
};

// The log's owner: the job that stores the peak data of "Held" waits here,
// past the job's last check of its stop flag, with its reads and stores
// still to come.
class GatedHost : public LogDataSourceHost {
public:
    explicit GatedHost(CloseGate& gate) : m_gate(gate) {}
    void notifyChannelChanged(LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    // Runs on the worker thread, inside the job. The result of await is ignored, so after a failed
    // test the worker goes on when the time is up instead of hanging for good.
    void notifyPeakDataChanged(LogChannel& channel) override {
        if (channel.name() != vorn::String("Held")) return;
        m_gate.set(&CloseGate::entered);
        m_gate.await([this] { return m_gate.open; });
        // Raised just before control goes back to the job, so a close that returns while this is
        // still false cannot have waited for the job.
        m_gate.set(&CloseGate::callReturned);
    }
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String("gated.log"); }

private:
    CloseGate& m_gate;
};

class GatedLog : public configtest::ConfigLog {
public:
    GatedLog(GatedHost& host, configtest::Kinds& kinds, LogLimitsQueue* limits) : ConfigLog(&host, kinds, limits) {
        configtest::Record r;
        r.info = configtest::doubleChannel(vorn::String("Held"), 100);
        // With automatic range on, the job has to scan the samples instead of taking a declared
        // range.
        r.info->setFlag(LogChannelInfo::AutoRange, true);
        for (int i = 0; i < 100; ++i) {
            r.times.push_back(int64_t(i) * 1000000);
            r.values.push_back(double(i));
        }
        records.push_back(std::move(r));
        // The duration ends at the time of the last sample, 99 steps after the first.
        logDuration = TimeValue(99 * 1000000);
    }
};

// The process queue as the log sees it; the gate hears when the log's close
// starts waiting for the workers.
class ObservedQueue : public LogLimitsQueue {
public:
    ObservedQueue(LimitsQueue& queue, CloseGate& gate) : m_queue(queue), m_gate(gate) {}
    void enqueue(const LogChannelPtr& channel) override { m_queue.enqueue(channel); }
    void withdraw(LogChannel& channel) override { m_queue.withdraw(channel); }
    void prioritise(LogChannel& channel) override { m_queue.prioritise(channel); }
    // The flag must go up before the forwarded call, which blocks until the job ends. The job ends
    // only after the test has seen this flag and opened the gate, so the reverse order would stall
    // until a wait timed out.
    void waitUntilIdle(const LogChannelSourceHooks& source) override {
        m_gate.set(&CloseGate::closerWaits);
        m_queue.waitUntilIdle(source);
    }

private:
    LimitsQueue& m_queue;
    CloseGate& m_gate;
};

TEST(LimitsThreadTest, ClosingALogWaitsForTheJobRunningOnItsChannel) {
    LimitsQueue queue(2);
    LimitsThread::install(queue);
    CloseGate gate;
    ObservedQueue limits(queue, gate);
    GatedHost host(gate);
    configtest::Kinds kinds;
    vorn::RCPtr<GatedLog> log(new GatedLog(host, kinds, &limits));
    vorn::String error;
    ASSERT_TRUE(log->open(vorn::String("gated.log"), &error)) << error.ToStdString();
    log->setActivation(true);
    // A failed assertion leaves the test here, before the closer thread exists.
    ASSERT_TRUE(gate.await([&] { return gate.entered; })) << "no limits job finished the channel";

    // The owner closes the log and lets it go, as a log file does.
    bool returnedBeforeClose = false;
    // From here to the join only EXPECT checks are used: an ASSERT would return early and destroy
    // a joinable std::thread, which terminates the program.
    std::thread closer([&] {
        log->close();
        {
            std::lock_guard<std::mutex> hold(gate.lock);
            // Sampled straight after close() returns, under the gate's lock because the worker
            // writes the flag.
            returnedBeforeClose = gate.callReturned;
        }
        // The last reference is dropped on this thread, so the log is destroyed as soon as its
        // close is over.
        log.reset();
        gate.set(&CloseGate::closerDone);
    });
    // Released once the close waits (or, were it not to wait, has finished).
    EXPECT_TRUE(gate.await([&] { return gate.closerWaits || gate.closerDone; }));
    gate.set(&CloseGate::open);
    // returnedBeforeClose is a plain bool; the join is what makes reading it on this thread valid.
    closer.join();
    EXPECT_TRUE(returnedBeforeClose) << "the close returned while a job still ran on the log";
    queue.shutdown();
}

}  // namespace
}  // namespace yev
