/*
 * Scans the samples of one log channel at a time on a worker thread and stores the channel's
 * limits, mean, deviation, decimal places and peak entries. The queue hands over a task with
 * assign(); run() wakes, wraps the task's channel in a LimitsJob and asks the queue for more work
 * once the job returns. The job reads the channel block by block, lets BlockPass collect limits
 * and sums, and merges each block into the running statistics. Task, busy flag and running source
 * are shared with the queue's callers under m_lock, while the cancel flag is an atomic that the
 * job polls between blocks.
 */
#include "logdata/view/LimitsThread.h"

#include "framework/core/Logger.h"
#include "framework/platform/CurrentProcess.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogStatistics.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/logger/TaskProgress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace yev {

namespace {

// Limits start reversed, low at +kLargest and high at -kLargest, so low > high means that no
// finite value was seen yet.
constexpr double kLargest = std::numeric_limits<double>::max();

// Each worker calls this for itself; the exchange lets just the first refusal in the process reach
// the log.
void lowerPriorityOnce() {
    if (vorn::platform::lowerCurrentThreadPriority()) return;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) vorn::logging::warning(vorn::String("Limits threads run at normal priority: the system refused a lower one"));
}

// Finite values only: NaN fails both comparisons, infinities the bounds.
inline void widen(double v, double& lo, double& hi) {
    // Two separate tests, not an else: the first finite value has to set both ends, so 5 turns the
    // reversed start pair into 5..5.
    if (v < lo && v >= -kLargest) lo = v;
    if (v > hi && v <= kLargest) hi = v;
}

// The pass over one block, in loops of their own over the block's values
// (plain doubles, as the reader copies them out), each with its state in
// locals: in one loop over everything the compiler kept most of that state
// on the stack, a store and a load per sample. The order of the values
// within each loop is the samples' order, so sums and choices are those of
// a single pass.
struct BlockPass {
    bool fromData = true;
    uint32_t blockSize = 0;
    double lo = kLargest, hi = -kLargest;
    DecimalPlacesDetector places;
    // The unfinished peak block, carried from one run() to the next because the reader's blocks
    // need not end where peak blocks do.
    double blockLo = kLargest, blockHi = -kLargest;
    uint32_t blockCount = 0;
    // Not owned. Must be set before run() when blockSize is above 0, as it is used there without a
    // test.
    std::vector<PeakEntry>* entries = nullptr;
    // Of the last block: the sum and count of its non-NaN values and their
    // squared deviations from its mean.
    double sum = 0.0;
    uint64_t counted = 0;
    double squares = 0.0;

    // Finite limits lo..hi taken into the channel's (none when lo > hi).
    void fold(double l, double h) {
        if (l < lo) lo = l;
        if (h > hi) hi = h;
    }

    [[gnu::noinline]] void run(const double* values, uint32_t count) {
        // With peak blocks the channel's limits are their blocks' limits.
        if (fromData && blockSize == 0) {
            double l = lo, h = hi;
            for (uint32_t i = 0; i < count; ++i) widen(values[i], l, h);
            lo = l;
            hi = h;
        }
        {
            double total = 0.0;
            uint64_t n = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const double v = values[i];
                // False for NaN only, so such samples enter neither the mean nor the squares
                // below.
                if (v == v) {
                    total += v;
                    ++n;
                }
            }
            sum = total;
            counted = n;
        }
        {
            DecimalPlacesDetector p = places;
            for (uint32_t i = 0; i < count; ++i) p.add(values[i]);
            places = p;
        }
        if (blockSize > 0) {
            double l = blockLo, h = blockHi;
            uint32_t filled = blockCount;
            for (uint32_t i = 0; i < count;) {
                // Up to the end of the peak block or of the input, whichever comes first. With
                // blockSize 256, 200 samples carried over and 512 new ones, the steps are 56, 256
                // and 200: two entries are added and 200 samples carried on.
                const uint32_t take = std::min(count - i, blockSize - filled);
                for (const uint32_t end = i + take; i < end; ++i) widen(values[i], l, h);
                filled += take;
                // Unfinished blocks are folded in too, so interim limits cover every sample read
                // so far. Folding the same block again later does no harm, as limits only widen.
                if (fromData) fold(l, h);
                if (filled == blockSize) {
                    entries->push_back(peakEntry(l, h));
                    l = kLargest;
                    h = -kLargest;
                    filled = 0;
                }
            }
            blockLo = l;
            blockHi = h;
            blockCount = filled;
        }
        squares = 0.0;
        if (counted > 0) {
            // The squares need the finished mean, hence a second loop over the values after the
            // sum.
            const double mean = sum / double(counted);
            double q = 0.0;
            for (uint32_t i = 0; i < count; ++i) {
                const double v = values[i];
                if (v == v) q += (v - mean) * (v - mean);
            }
            squares = q;
        }
    }
};

}  // namespace

LimitsPair widenLimits(double a, double b) {
    LimitsPair p{a < b ? a : b, a < b ? b : a};
    // Two NaN-free values in order, or any NaN: kept.
    if (std::isnan(p.low) || std::isnan(p.high) || p.low < p.high) return p;
    // Both values are equal from here on. A magnitude of 1 or more gets one unit on either side,
    // so -5 gives -6..-4; a smaller one gets zero as one end, so 0 gives 0..1.
    const double lo = p.low, hi = p.high;
    if (std::fabs(lo) >= 1) return {std::min(lo - 1, hi + 1), std::max(lo - 1, hi + 1)};
    if (lo >= 0) return hi + 1 < 0 ? LimitsPair{hi + 1, 0} : LimitsPair{0, hi + 1};
    return lo - 1 <= 0 ? LimitsPair{lo - 1, 0} : LimitsPair{0, lo - 1};
}

// n / b + 1 counts the full blocks plus the closing entry that LimitsJob::run() always appends.
// For 100000 samples, 256 gives 391 entries and 128 gives 782, both too few; 64 gives 1563 and is
// returned. Below 8184 samples even 8 is too coarse and the result is 0.
uint32_t peakBlockSize(uint64_t n) {
    uint32_t b = 256;
    while (n / b + 1 < 1024) {
        if (b < 16) return 0;
        b /= 2;
    }
    return b;
}

// The NaN centre tells an empty block from a flat one: no finite value gives {NaN, 0}, a constant
// 5 gives {5, 0}, and 2..6 gives {4, 2}.
PeakEntry peakEntry(double lo, double hi) {
    if (lo > hi) return PeakEntry{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    const double h = (hi - lo) * 0.5;
    PeakEntry e{float(lo + h), float(h)};
    // A span too narrow for a float still shows as one.
    if (e.halfRange == 0.0f && lo != hi) e.halfRange = 1.1920929e-7f;
    return e;
}

// Early returns leave what was stored so far in place; peak data is replaced only by a scan that
// got to its end, or at once when there is nothing to scan for.
void LimitsJob::run() {
    using Clock = std::chrono::steady_clock;
    LogChannel& channel = *m_channel;
    ProgressReporter progress(calculateLimitsTitle(channel.name()));
    if (channel.needsCompile() && !channel.compile().ok) return;

    auto watch = Clock::now();
    const LogChannelInfoPtr info = channel.info();
    const bool priority = info->flag(LogChannelInfo::LimitsRequested);
    ChannelSampleReader reader(m_channel, priority ? 1024 : 512);
    reader.setTransform(1.0, 0.0);
    reader.rewind();
    const uint64_t n = reader.sampleCount();
    if (n == 0) return;

    const bool fromData = info->flag(LogChannelInfo::AutoRange);
    // Declared limits need no samples, so they are stored as final before the scan, which then
    // serves the peak data alone.
    if (!fromData) {
        const LimitsPair p = widenLimits(info->declaredMinimum(), info->declaredMaximum());
        channel.setStatistics(p.low, p.high, 0, true, 0.0, 0.0);
    }
    const uint32_t blockSize = peakBlockSize(n);
    PeakData peaks;
    peaks.samplesPerEntry = blockSize;
    if (blockSize > 0) peaks.entries.reserve(std::size_t(n / blockSize + 1));
    // Limits are declared and the channel is too short for peak entries: nothing is left to read,
    // and the empty peak data replaces any older one.
    if (blockSize == 0 && !fromData) {
        channel.replacePeakData(peaks);
        return;
    }

    RunningStatistics moments;
    BlockPass pass;
    pass.fromData = fromData;
    pass.blockSize = blockSize;
    pass.entries = &peaks.entries;
    // Equal to the start values of the pass, so a scan without a finite value so far publishes no
    // interim pair.
    double publishedLo = kLargest, publishedHi = -kLargest;
    bool firstPending = true;
    std::vector<double> values;

    while (!reader.atEnd()) {
        if (stopped() || channel.isCancelled()) return;
        // The rest of the reader's block, so that the passes keep the
        // block's edges.
        uint32_t count = 0;
        reader.blockSamples(count);
        values.resize(count);
        // The number of values really read replaces the one asked for, so the pass sees no stale
        // values.
        count = uint32_t(reader.readValues(reader.position(), count, values.data()));
        pass.run(values.data(), count);
        // The block's deviations from its own mean go into the running
        // statistics in one step.
        if (pass.counted > 0) moments.merge(pass.counted, pass.sum / double(pass.counted), pass.squares);
        const uint64_t position = reader.atEnd() ? n : reader.position();
        progress.update64(int64_t(position), int64_t(n));

        const double lo = pass.lo, hi = pass.hi;
        if (!fromData || (lo == publishedLo && hi == publishedHi)) continue;
        if (channel.isCancelled() || channel.needsCompile()) return;
        // The published pair stays unchanged on this path, so limits that widened too early for
        // the period are still seen as new after a later block.
        if (!firstPending && Clock::now() - watch <= m_interimPeriod) continue;
        firstPending = false;
        publishedLo = lo;
        publishedHi = hi;
        const LimitsPair p = widenLimits(lo, hi);
        channel.setStatistics(p.low, p.high, pass.places.places(), false, moments.mean(), moments.deviation());
        ++m_interim;
        watch = Clock::now();
    }
    // Appended even when the last block came out full, and is then {NaN, 0}: 262144 samples give
    // 1024 entries of 256 and this one.
    if (blockSize > 0) peaks.entries.push_back(peakEntry(pass.blockLo, pass.blockHi));
    if (stopped()) {
        progress.setFraction(1.0);
        return;
    }
    if (fromData) {
        const LimitsPair p = widenLimits(pass.lo, pass.hi);
        channel.setStatistics(p.low, p.high, pass.places.places(), true, moments.mean(), moments.deviation());
    }
    // A channel that needs compiling again since the scan began keeps its old peak data, and
    // nothing is saved.
    if (!channel.needsCompile()) {
        channel.replacePeakData(peaks);
        channel.saveStatistics();
    }
    progress.setFraction(1.0);
}

// ---- the thread ----

LimitsThread::LimitsThread(LimitsQueue& owner) : vorn::Thread(vorn::String("Limits")), m_owner(owner) {}

// Joined here because run() uses this class's mutex and condition variables, which are gone once
// the base destructor runs.
LimitsThread::~LimitsThread() { stopAndJoin(); }

void LimitsThread::install(LimitsQueue& queue) {
    queue.setWorkerMaker([](LimitsQueue& q) {
        auto thread = std::make_shared<LimitsThread>(q);
        thread->start();
        return thread;
    });
}

bool LimitsThread::isBusy() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_busy;
}

LimitThreadTaskPtr LimitsThread::currentTask() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_task;
}

bool LimitsThread::isRunningTask(const LogChannel& channel) const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_task && m_task->channel.get() == &channel;
}

bool LimitsThread::runsPriorityTask() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_task && m_task->channel && m_task->channel->info()->flag(LogChannelInfo::LimitsRequested);
}

// The busy flag is set here, not when the worker wakes, so the thread counts as taken at once. A
// cancel flag left over from the previous task would make run() pass over this one.
void LimitsThread::assign(const LimitThreadTaskPtr& task) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_task = task;
    m_cancel.store(0);
    m_busy = true;
    m_wake.notify_all();
}

// A running job notices the flag before its next block, so it may still be working when this
// returns; waitWhileRunning() waits for it.
void LimitsThread::cancel() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_task) return;
    m_cancel.store(1);
    m_task.reset();
    m_wake.notify_all();
}

// Waits for the job but does not end it: without a cancel() first, the wait can last for the whole
// scan.
void LimitsThread::waitWhileRunning(const LogChannelSourceHooks& source) {
    std::unique_lock<std::mutex> hold(m_lock);
    // A job that closes its own source must not wait for itself.
    if (std::this_thread::get_id() == m_threadId) return;
    m_idle.wait(hold, [&] { return m_runningSource != &source; });
}

void LimitsThread::stopRequest() {
    // With the lock held, the wake cannot fall between the worker's isRunning() test and its wait,
    // where it would be lost.
    std::lock_guard<std::mutex> hold(m_lock);
    m_wake.notify_all();
}

void LimitsThread::run() {
    lowerPriorityOnce();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_threadId = std::this_thread::get_id();
    }
    while (isRunning()) {
        LimitThreadTaskPtr task;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_task) {
                m_busy = false;
                // Read under the lock, which a stop request takes to wake us.
                if (isRunning()) m_wake.wait(hold);
            }
            // After a wake without a task, task stays null and the round goes straight to the
            // cleanup below.
            if (m_task && m_cancel.load() == 0) {
                // The local copy keeps the task alive when cancel() resets m_task during the job.
                // The source is noted under the same lock, so waitWhileRunning() cannot miss a job
                // about to start.
                task = m_task;
                m_busy = true;
                m_runningSource = task->channel ? task->channel->dataSource() : nullptr;
            }
        }
        if (task && isRunning()) {
            LimitsJob job(task->channel);
            job.setStopped([this] { return !isRunning() || m_cancel.load() != 0; });
            try {
                job.run();
            } catch (const std::exception& e) {
                vorn::logging::error(vorn::String("Limits of '") + task->channel->name() + vorn::String("' failed: ") +
                                     vorn::String(e.what()));
            }
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Reached after a finished, cancelled or failed job alike, as exceptions were caught
            // above; otherwise waiters on m_idle would hang.
            m_runningSource = nullptr;
            m_idle.notify_all();
        }
        if (!isRunning()) return;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // A task assigned while the job ran differs from this one and stays for the next
            // round.
            if (m_task == task) m_task.reset();
            m_busy = false;
        }
        // Called with m_lock released: assign(), isBusy() and the other worker calls take that
        // mutex, which is not recursive.
        m_owner.scheduleLocked();
    }
}

}  // namespace yev
