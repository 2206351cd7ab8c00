#pragma once
// Renders XY plots on a worker thread. The GUI hands in a request; a newer
// one aborts the running pass between samples. The finished image is
// published under the lock and `updated` is raised on the GUI thread; while a
// long pass runs, an image the viewer asked for is published at most every
// two seconds. A log's channels are read into columns on a second thread,
// a few batches ahead of the drawing, for as long as a pass runs; where X
// and Y share a clock, Y is read beside X on a third, and on a fixed clock
// the first half of each of their runs on a thread of its own. A density
// image is counted on a few threads at once.

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/Signal.h"
#include "framework/services/threads/Thread.h"
#include "logdata/config/LogMapAccumulator.h"
#include "logdata/config/XYPlotRender.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace yev {

struct XYPlotRequest {
    XYRenderSettings render;
    // With options the plot shows the samples the log-map builder uses.
    std::shared_ptr<const LogMapBuilderOptions> options;
    LogMapAccumulator::ChannelLookup find;
    vorn::String xChannel, yChannel, zChannel;
    // In the log's time; start not before end means the whole log.
    TimeValue start, end;
    // The threads that count a density image; 0 as the machine's cores
    // allow (xyCountingThreads).
    int countingThreads = 0;
};

class XYPlotThread : public vorn::Thread {
public:
    XYPlotThread();
    ~XYPlotThread() override;

    void request(XYPlotRequest request);
    // From a request until the thread has drawn it (or its pass has
    // ended) with no newer one waiting.
    bool isBusy() const { return m_busy.load(); }
    // The published image when its size is that of the last request; asks
    // for a fresh one when there is none or a pass is running.
    bool image(XYImage& out);
    // The time of the drawn pixel nearest to the point; -1 without an image.
    TimeValue timeAt(int32_t x, int32_t y) const;

    vorn::Signal<> updated;

protected:
    void run() override;
    void stopRequest() override;

private:
    void render(const XYPlotRequest& request);
    void publish(const XYImage& image);
    bool publishedFits() const;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    XYPlotRequest m_pending;
    std::atomic<bool> m_hasPending{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_wantsImage{false};
    int32_t m_requestedWidth = 0, m_requestedHeight = 0;
    XYImage m_published;
    bool m_hasPublished = false;
};

}  // namespace yev
