#include "logdata/config/XYPlotThread.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "logdata/files/ChannelSampleReader.h"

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
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_published = image;
        m_hasPublished = true;
        m_wantsImage.store(false);
    }
    vorn::GuardedPtr<XYPlotThread> self(this);
    vorn::postDelegate([self] {
        if (self) self->updated();
    });
}

void XYPlotThread::render(const XYPlotRequest& request) {
    const bool wholeLog = !(request.start < request.end);
    const TimeValue end = wholeLog ? TimeValue(std::numeric_limits<int64_t>::max()) : request.end;
    auto channel = [&](const vorn::String& name) {
        return name.empty() || !request.find ? LogChannelPtr() : request.find(name);
    };

    std::function<bool(XYPlotSample&)> next;
    LogMapAccumulator accumulator;
    ChannelSampleReader x, y, z;
    if (request.options) {
        accumulator.configure(*request.options, request.find);
        accumulator.setTimeRange(wholeLog ? TimeValue(0) : request.start, end);
        if (wholeLog)
            accumulator.reset();
        else
            accumulator.seekValue(request.start);
        next = [&](XYPlotSample& s) {
            LogMapSample m;
            if (!accumulator.nextSample(m)) return false;
            s.x = m.x;
            s.y = m.y;
            s.z = m.value;
            s.time = m.time;
            s.rejected = m.rejected;
            return true;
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
            next = [&](XYPlotSample& s) {
                if (x.atEnd()) return false;
                const TimeValue t = x.currentTime();
                if (t > end) return false;
                s.time = t;
                s.x = x.currentValue().toDouble();
                s.y = y.valueAt(t).toDouble();
                s.z = z.channel() ? z.valueAt(t).toDouble() : std::numeric_limits<double>::quiet_NaN();
                s.rejected = false;
                x.next();
                return true;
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
