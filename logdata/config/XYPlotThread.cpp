#include "logdata/config/XYPlotThread.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "logdata/files/ChannelSampleReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
            if (!isRunning()) return;
            active = std::move(m_pending);
            m_pending = XYPlotRequest();
            m_busy.store(true);
            m_hasPending.store(false);
        }
        render(active);
        m_busy.store(false);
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

// Whether every sample of `other` stands at the time of the sample of `x`
// with the same index.
bool sameClock(ChannelSampleReader& x, ChannelSampleReader& other) {
    return other.hasFixedRate() && other.timeOfIndex(0) == x.timeOfIndex(0) &&
           other.timeOfIndex(1) == x.timeOfIndex(1);
}

// Where the channels share one fixed rate, the value of Y (and Z) at a
// sample of X is the sample of the same index, read straight from the
// blocks: the samples of X from its position through the end of its block
// (or of those of Y and Z, or of the capacity), stopping after `end`.
// Answers how many were written; 0 where the fast way does not apply.
size_t alignedRun(ChannelSampleReader& x, ChannelSampleReader& y, ChannelSampleReader& z, TimeValue end,
                  XYPlotSample* out, size_t capacity, bool& ended) {
    if (x.atEnd() || !x.hasFixedRate() || !sameClock(x, y) || (z.channel() && !sameClock(x, z))) return 0;
    const uint64_t at = x.position();
    uint32_t count = 0;
    const PackedSample* xs = x.blockSamples(count);
    y.loadBlockFor(at);
    uint32_t yCount = 0;
    const PackedSample* ys = y.blockSamples(yCount);
    if (y.position() != at) return 0;
    count = std::min(count, yCount);
    const PackedSample* zs = nullptr;
    if (z.channel()) {
        z.loadBlockFor(at);
        uint32_t zCount = 0;
        zs = z.blockSamples(zCount);
        if (z.position() != at) return 0;
        count = std::min(count, zCount);
    }
    const size_t k = std::min<size_t>(count, capacity);
    const int64_t first = x.timeOfIndex(at).count;
    const int64_t period = x.timeOfIndex(at + 1).count - first;
    // The samples keep their own types, as the readers' values do without a transform.
    auto value = [](const PackedSample& s) { return vorncom::Var::fromPayload(s.type, s.payload).toDouble(); };
    size_t n = 0;
    for (; n < k; ++n) {
        const TimeValue t(first + int64_t(n) * period);
        if (t > end) {
            ended = true;
            break;
        }
        XYPlotSample& s = out[n];
        s.time = t;
        s.x = value(xs[n]);
        s.y = value(ys[n]);
        s.z = zs ? value(zs[n]) : std::numeric_limits<double>::quiet_NaN();
        s.rejected = false;
    }
    x.advance(n);
    return n;
}

}  // namespace

void XYPlotThread::render(const XYPlotRequest& request) {
    const bool wholeLog = !(request.start < request.end);
    const TimeValue end = wholeLog ? TimeValue(std::numeric_limits<int64_t>::max()) : request.end;
    auto channel = [&](const vorn::String& name) {
        return name.empty() || !request.find ? LogChannelPtr() : request.find(name);
    };

    XYSampleBatches next;
    LogMapAccumulator accumulator;
    // Long blocks: a pass reads every sample, and each block costs the
    // source a read of its own.
    constexpr uint32_t kBlock = 4096;
    ChannelSampleReader x(LogChannelPtr(), kBlock), y(LogChannelPtr(), kBlock), z(LogChannelPtr(), kBlock);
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
            const bool aligned = x.hasFixedRate() && sameClock(x, y) && (!z.channel() || sameClock(x, z));
            next = [&, aligned, ended = false](XYPlotSample* out, size_t capacity) mutable {
                size_t n = 0;
                while (n < capacity && !ended) {
                    const size_t run = aligned ? alignedRun(x, y, z, end, out + n, capacity - n, ended) : 0;
                    if (run > 0) {
                        n += run;
                        continue;
                    }
                    if (ended || x.atEnd()) {
                        ended = true;
                        break;
                    }
                    const TimeValue t = x.currentTime();
                    if (t > end) {
                        ended = true;
                        break;
                    }
                    XYPlotSample& s = out[n++];
                    s.time = t;
                    s.x = x.currentValue().toDouble();
                    s.y = y.valueAt(t).toDouble();
                    s.z = z.channel() ? z.valueAt(t).toDouble() : std::numeric_limits<double>::quiet_NaN();
                    s.rejected = false;
                    x.next();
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
    if (!renderXYPlot(request.render, next, control, image)) return;
    publish(image);
}

}  // namespace yev
