#include "logdata/config/XYPlotThread.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "logdata/files/ChannelSampleReader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace yev {

XYPlotThread::XYPlotThread() : vorn::Thread("XY Plot") {}

XYPlotThread::~XYPlotThread() { stopAndJoin(); }

void XYPlotThread::request(XYPlotRequest request) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requestedWidth = request.render.width;
        m_requestedHeight = request.render.height;
        m_pending = std::move(request);
        m_hasPending.store(true);
        // Busy from here, so that no caller finds the thread idle before
        // it has taken the request up.
        m_busy.store(true);
    }
    if (isRunning())
        m_wake.notify_all();
    else
        start();
}

bool XYPlotThread::publishedFits() const {
    return m_hasPublished && m_published.width == m_requestedWidth && m_published.height == m_requestedHeight;
}

bool XYPlotThread::image(XYImage& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_hasPublished || m_busy.load()) m_wantsImage.store(true);
    if (!publishedFits()) return false;
    out = m_published;
    return true;
}

TimeValue XYPlotThread::timeAt(int32_t x, int32_t y) const {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!publishedFits()) return TimeValue(XYImage::kNoTime);
    return m_published.timeAt(x, y);
}

void XYPlotThread::stopRequest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hasPending.store(false);
    }
    m_wake.notify_all();
}

void XYPlotThread::run() {
    while (isRunning()) {
        XYPlotRequest active;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_hasPending.load() || !isRunning(); });
            if (!isRunning()) {
                m_busy.store(false);
                return;
            }
            active = std::move(m_pending);
            m_pending = XYPlotRequest();
            m_busy.store(true);
            m_hasPending.store(false);
        }
        try {
            render(active);
        } catch (const std::exception& e) {
            // A log cut or unreadable under the pass ends that pass, not the
            // program; the thread waits for the next request.
            vorn::logging::error(vorn::String("The XY plot could not read its log: ") + vorn::String(e.what()));
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_busy.store(m_hasPending.load());
    }
}

void XYPlotThread::publish(const XYImage& image) {
    // Copied before the lock: the GUI thread waits on it for the image.
    XYImage copy = image;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::swap(m_published, copy);
        m_hasPublished = true;
        m_wantsImage.store(false);
    }
    vorn::GuardedPtr<XYPlotThread> self(this);
    vorn::postDelegate([self] {
        if (self) self->updated();
    });
}

namespace {

// Runs one task at a time on a thread of its own, started with the first
// task and joined on destruction; wait() answers when the task has run and
// hands on its exception.
class SideTask {
public:
    SideTask() = default;
    ~SideTask() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    void start(std::function<void()> task) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_task = std::move(task);
            m_running = true;
        }
        if (m_thread.joinable())
            m_wake.notify_all();
        else
            m_thread = std::thread([this] { serve(); });
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return !m_running; });
        if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || (m_running && m_task); });
            if (m_stop) return;
            std::function<void()> task = std::exchange(m_task, nullptr);
            lock.unlock();
            std::exception_ptr error;
            try {
                task();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            m_error = error;
            m_running = false;
            m_wake.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<void()> m_task;
    bool m_running = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// Whether every sample of `other` stands at the time of the sample of `x`
// with the same index.
bool sameClock(ChannelSampleReader& x, ChannelSampleReader& other) {
    return other.hasFixedRate() && other.timeOfIndex(0) == x.timeOfIndex(0) &&
           other.timeOfIndex(1) == x.timeOfIndex(1);
}

// Where the channels share one fixed rate, the value of Y (and Z) at a
// sample of X is the sample of the same index: the values of X from its
// position on, up to `capacity` and stopping after `end`, are read into the
// columns with their times, and those of Y and Z of the same indexes beside
// them. Answers how many were written, as far as Y and Z have samples (X
// then stands after the last of them); 0 where the fast way does not apply.
// With a side task Y is read on it while X is read here, as far as X could
// reach; should that read fail, Y is read again here over the samples X
// gave, so that a fault past them fails the pass no more than before.
size_t alignedColumns(ChannelSampleReader& x, ChannelSampleReader& y, ChannelSampleReader* z, TimeValue end,
                      const XYColumnBatch& out, size_t from, bool& ended, SideTask* side) {
    if (x.atEnd() || !x.hasFixedRate() || !sameClock(x, y) || (z && !sameClock(x, *z))) return 0;
    const uint64_t at = x.position();
    size_t yRead = 0;
    bool yReadAhead = false;
    if (side) {
        const uint64_t count = x.sampleCount();
        const size_t most = count > at ? size_t(std::min<uint64_t>(out.capacity - from, count - at)) : 0;
        side->start([&y, &yRead, at, most, values = out.y + from] { yRead = y.readValues(at, most, values); });
        yReadAhead = true;
    }
    size_t read = 0;
    try {
        read = x.readValues(at, out.capacity - from, out.x + from, out.times + from);
    } catch (...) {
        // Y's reader is the side task's until it ends.
        if (yReadAhead) {
            try {
                side->wait();
            } catch (...) {
            }
        }
        throw;
    }
    size_t n = 0;
    while (n < read && !(out.times[from + n] > end)) ++n;
    const bool pastEnd = n < read;
    const size_t inRange = n;
    if (yReadAhead) {
        bool failed = false;
        try {
            side->wait();
        } catch (...) {
            failed = true;
        }
        if (failed) {
            // The block whose read threw stays behind as if read.
            y.dropBlock();
            yRead = y.readValues(at, n, out.y + from);
        }
        else if (yRead < n)
            // X reached past the count it had when Y set off.
            yRead += y.readValues(at + yRead, n - yRead, out.y + from + yRead);
        n = std::min(n, yRead);
    } else {
        n = std::min(n, y.readValues(at, n, out.y + from));
    }
    if (z) n = std::min(n, z->readValues(at, n, out.z + from));
    if (n < inRange) {
        // Y or Z ran out first: X goes on from there sample by sample.
        x.loadBlockFor(at + n);
    } else if (pastEnd) {
        ended = true;
    }
    return n;
}

// The readers of columns on X's fixed clock: X, Y and Z, and where the
// pass has them, Y's read beside X and a second reader of each of X and Y,
// which read the first half of a long run on side tasks of their own, so
// that four threads read a batch's two columns (each of those reads alone
// takes about as long as counting the batch on the counting threads).
struct ClockReaders {
    ChannelSampleReader& x;
    ChannelSampleReader& y;
    ChannelSampleReader* z = nullptr;
    int64_t period = 0;
    SideTask* yTask = nullptr;
    ChannelSampleReader* xFirst = nullptr;
    SideTask* xFirstTask = nullptr;
    ChannelSampleReader* yFirst = nullptr;
    SideTask* yFirstTask = nullptr;
    // A run is split where each part has at least this many samples, a
    // multiple of the readers' block.
    size_t splitStep = 4096;
};

// Where X, Y and Z share X's fixed clock, whose period is above 0, the
// columns from X's position on: the count of samples up to `end` is worked
// out from the clock, so X is read as values alone, like Y and Z, and the
// batch needs no times (the clock gives them). Answers how many were
// written, as far as Y and Z have samples (X then stands after the last of
// them); sets ended where the range ends before the batch does.
size_t clockColumns(ClockReaders& r, TimeValue end, const XYColumnBatch& out, size_t from, bool& ended) {
    ChannelSampleReader& x = r.x;
    if (x.atEnd()) return 0;
    const uint64_t at = x.position();
    const uint64_t count = x.sampleCount();
    if (at >= count) return 0;
    const size_t room = size_t(std::min<uint64_t>(out.capacity - from, count - at));
    const int64_t first = x.timeOfIndex(at).count;
    if (first > end.count) {
        ended = true;
        return 0;
    }
    // In 128 bits: the whole log's end is the largest time.
    const __int128 inRange = (__int128(end.count) - first) / r.period + 1;
    const size_t limit = inRange < __int128(room) ? size_t(inRange) : room;

    // Each channel's run in two parts where it has a second reader, the
    // first on a side task; Y's second part on a side task too, X's here.
    struct Part {
        ChannelSampleReader* reader = nullptr;
        SideTask* task = nullptr;
        uint64_t first = 0;
        size_t count = 0;
        double* out = nullptr;
        size_t read = 0;
    };
    const size_t split = limit / 2 / r.splitStep * r.splitStep;
    const bool xSplit = r.xFirst && r.xFirstTask && split > 0;
    const bool ySplit = r.yFirst && r.yFirstTask && split > 0;
    const size_t xAt = xSplit ? split : 0, yAt = ySplit ? split : 0;
    Part xFirst{r.xFirst, r.xFirstTask, at, xAt, out.x + from};
    Part yFirst{r.yFirst, r.yFirstTask, at, yAt, out.y + from};
    Part xRest{&x, nullptr, at + xAt, limit - xAt, out.x + from + xAt};
    Part yRest{&r.y, r.yTask, at + yAt, limit - yAt, out.y + from + yAt};
    Part* sides[3] = {};
    size_t started = 0;
    std::exception_ptr error;
    auto read = [](Part& p) { p.read = p.reader->readValues(p.first, p.count, p.out); };
    try {
        for (Part* p : {&xFirst, &yFirst, &yRest}) {
            if (p->count == 0 || !p->task) continue;
            p->task->start([p, read] { read(*p); });
            sides[started++] = p;
        }
        if (!yRest.task) read(yRest);
        read(xRest);
    } catch (...) {
        error = std::current_exception();
    }
    // Each reader is its task's until the task ends.
    for (size_t k = 0; k < started; ++k) {
        try {
            sides[k]->task->wait();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
    const size_t xRead = xFirst.read < xAt ? xFirst.read : xAt + xRest.read;
    const size_t yRead = yFirst.read < yAt ? yFirst.read : yAt + yRest.read;
    size_t n = std::min(xRead, yRead);
    if (r.z) n = std::min(n, r.z->readValues(at, n, out.z + from));
    // X stands after its own read unless a first part came short.
    const bool xThere = n == xRead && xFirst.read == xAt;
    if (!xThere)
        // Y or Z ran out first: X goes on from there sample by sample.
        x.loadBlockFor(at + n);
    else if (limit < room)
        ended = true;
    return n;
}

// Reads a pass's columns on a thread of its own, a few batches ahead of the
// drawing, so that a pass takes about the longer of reading and drawing
// rather than their sum. The readers the filling reads through are the
// reading thread's from the start until the read-ahead is destroyed, which
// stops and joins it; a read that throws ends the columns and its exception
// comes out of next(). For a density image counted on one thread the
// reading thread also works out the samples' pixels, which leaves the
// drawing thread only the counts.
class ColumnReadAhead {
public:
    ColumnReadAhead(XYColumnBatches fill, const XYRenderSettings& settings, bool withPixels)
        : m_fill(std::move(fill)), m_settings(settings), m_withPixels(settings.density && withPixels) {
        for (Slot& slot : m_slots) {
            slot.x.resize(kSlotSize);
            slot.y.resize(kSlotSize);
            slot.z.resize(kSlotSize);
            slot.times.resize(kSlotSize);
            if (m_withPixels) slot.pixels.resize(kSlotSize);
            m_free.push_back(&slot);
        }
        m_thread = std::thread([this] { produce(); });
    }
    ~ColumnReadAhead() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ColumnReadAhead(const ColumnReadAhead&) = delete;
    ColumnReadAhead& operator=(const ColumnReadAhead&) = delete;

    // Points the batch at the next filled slot; 0 at the end. The slot
    // handed out before goes back to the reading thread.
    size_t next(XYColumnBatch& out) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_handed) {
            m_free.push_back(m_handed);
            m_handed = nullptr;
            m_wake.notify_all();
        }
        m_wake.wait(lock, [this] { return !m_filled.empty() || m_done; });
        if (m_filled.empty()) {
            if (m_error) std::rethrow_exception(std::exchange(m_error, nullptr));
            return 0;
        }
        Slot* slot = m_filled.front();
        m_filled.pop_front();
        if (slot->count == 0) return 0;
        m_handed = slot;
        out = XYColumnBatch{slot->x.data(),
                            slot->y.data(),
                            slot->z.data(),
                            slot->clocked ? nullptr : slot->times.data(),
                            slot->count,
                            m_withPixels ? slot->pixels.data() : nullptr,
                            slot->firstTime,
                            slot->period};
        return slot->count;
    }

private:
    static constexpr size_t kSlots = 3;
    static constexpr size_t kSlotSize = 65536;
    struct Slot {
        std::vector<double> x, y, z;
        std::vector<TimeValue> times;
        std::vector<int64_t> pixels;
        size_t count = 0;
        // Times left out for a fixed clock's.
        bool clocked = false;
        TimeValue firstTime;
        int64_t period = 0;
    };

    void produce() {
        try {
            for (;;) {
                Slot* slot = nullptr;
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_wake.wait(lock, [this] { return !m_free.empty() || m_stop; });
                    if (m_stop) return;
                    slot = m_free.front();
                    m_free.pop_front();
                }
                XYColumnBatch batch{slot->x.data(), slot->y.data(), slot->z.data(), slot->times.data(), kSlotSize};
                slot->count = m_fill(batch);
                slot->clocked = !batch.times;
                slot->firstTime = batch.firstTime;
                slot->period = batch.period;
                if (m_withPixels)
                    xyDensityPixels(m_settings, slot->x.data(), slot->y.data(), slot->count, slot->pixels.data());
                std::lock_guard<std::mutex> lock(m_lock);
                m_filled.push_back(slot);
                if (slot->count == 0) m_done = true;
                m_wake.notify_all();
                if (m_done) return;
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_error = std::current_exception();
            m_done = true;
            m_wake.notify_all();
        }
    }

    XYColumnBatches m_fill;
    const XYRenderSettings& m_settings;
    const bool m_withPixels;
    Slot m_slots[kSlots];
    std::deque<Slot*> m_free, m_filled;
    Slot* m_handed = nullptr;
    bool m_stop = false;
    bool m_done = false;
    std::exception_ptr m_error;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
};

}  // namespace

void XYPlotThread::render(const XYPlotRequest& request) {
    const bool wholeLog = !(request.start < request.end);
    const TimeValue end = wholeLog ? TimeValue(std::numeric_limits<int64_t>::max()) : request.end;
    auto channel = [&](const vorn::String& name) {
        return name.empty() || !request.find ? LogChannelPtr() : request.find(name);
    };

    // The builder's samples come as records (they may be rejected); a
    // log's channels come as columns.
    XYSampleBatches next;
    XYColumnBatches columns;
    LogMapAccumulator accumulator;
    // Long blocks: a pass reads every sample, and each block costs the
    // source a read of its own.
    constexpr uint32_t kBlock = 4096;
    ChannelSampleReader x(LogChannelPtr(), kBlock), y(LogChannelPtr(), kBlock), z(LogChannelPtr(), kBlock);
    // Reads Y beside X where the two share a clock, and on X's fixed clock
    // the first parts of X's and Y's runs on readers of their own; joined
    // after the read-ahead that uses them.
    SideTask yReader, xFirstTask, yFirstTask;
    ChannelSampleReader xFirst(LogChannelPtr(), kBlock), yFirst(LogChannelPtr(), kBlock);
    if (request.options) {
        accumulator.configure(*request.options, request.find);
        accumulator.setTimeRange(wholeLog ? TimeValue(0) : request.start, end);
        if (wholeLog)
            accumulator.reset();
        else
            accumulator.seekValue(request.start);
        next = [&](XYPlotSample* out, size_t capacity) {
            size_t n = 0;
            LogMapSample m;
            while (n < capacity && accumulator.nextSample(m)) {
                XYPlotSample& s = out[n++];
                s.x = m.x;
                s.y = m.y;
                s.z = m.value;
                s.time = m.time;
                s.rejected = m.rejected;
            }
            return n;
        };
    } else {
        x.setChannel(channel(request.xChannel));
        y.setChannel(channel(request.yChannel));
        z.setChannel(channel(request.zChannel));
        const bool drawable = x.channel() && y.channel() && (z.channel() || request.render.density);
        if (drawable) {
            if (wholeLog) {
                x.rewind();
            } else {
                x.seek(request.start);
                while (!x.atEnd() && x.currentTime() < request.start) x.next();
            }
            // The density image does not depend on Z.
            ChannelSampleReader* values = z.channel() && !request.render.density ? &z : nullptr;
            const bool aligned = x.hasFixedRate() && sameClock(x, y) && (!values || sameClock(x, *values));
            // On X's clock of a period above 0 the columns need no times.
            const int64_t period =
                aligned ? int64_t(uint64_t(x.timeOfIndex(1).count) - uint64_t(x.timeOfIndex(0).count)) : 0;
            const bool clocked = period > 0;
            if (clocked) {
                xFirst.setChannel(x.channel());
                yFirst.setChannel(y.channel());
            }
            columns = [&, aligned, clocked, values, period, ended = false](XYColumnBatch& out) mutable {
                ClockReaders readers{x, y, values, period, &yReader, &xFirst, &xFirstTask, &yFirst, &yFirstTask,
                                     kBlock};
                size_t n = 0;
                // While the batch is one run of X's clock it keeps no times.
                bool byClock = clocked;
                uint64_t clockFrom = 0;
                auto keepTimes = [&] {
                    if (!byClock) return;
                    for (size_t k = 0; k < n; ++k)
                        out.times[k] = x.timeOfIndex(clockFrom + k);
                    byClock = false;
                };
                while (n < out.capacity && !ended) {
                    size_t run = 0;
                    if (byClock && !x.atEnd()) {
                        if (n == 0) clockFrom = x.position();
                        if (x.position() == clockFrom + n)
                            run = clockColumns(readers, end, out, n, ended);
                        else
                            keepTimes();
                    }
                    if (!byClock && aligned) run = alignedColumns(x, y, values, end, out, n, ended, &yReader);
                    if (run > 0) {
                        n += run;
                        continue;
                    }
                    if (ended || x.atEnd()) {
                        ended = true;
                        break;
                    }
                    keepTimes();
                    const TimeValue t = x.currentTime();
                    if (t > end) {
                        ended = true;
                        break;
                    }
                    out.times[n] = t;
                    out.x[n] = x.currentValue().toDouble();
                    out.y[n] = y.valueAt(t).toDouble();
                    out.z[n] = values ? values->valueAt(t).toDouble() : std::numeric_limits<double>::quiet_NaN();
                    ++n;
                    x.next();
                }
                if (byClock) {
                    out.times = nullptr;
                    out.firstTime = x.timeOfIndex(clockFrom);
                    out.period = period;
                }
                return n;
            };
        }
    }

    XYRenderControl control;
    control.aborted = [this] { return m_hasPending.load() || !isRunning(); };
    control.wantsImage = [this] { return m_wantsImage.load(); };
    control.publish = [this](const XYImage& partial) { publish(partial); };
    XYImage image;
    if (control.aborted()) return;
    bool drawn = false;
    if (columns) {
        // Where the counting is shared out, the counting threads also work
        // out the pixels, which leaves the reading thread only the reads.
        const int counting = !request.render.density        ? 1
                             : request.countingThreads > 0 ? request.countingThreads
                                                           : xyCountingThreads();
        ColumnReadAhead ahead(std::move(columns), request.render, counting == 1);
        drawn = renderXYColumns(
            request.render, [&ahead](XYColumnBatch& out) { return ahead.next(out); }, control, image, counting);
    } else {
        drawn = renderXYPlot(request.render, next, control, image);
    }
    if (!drawn) return;
    publish(image);
}

}  // namespace yev
