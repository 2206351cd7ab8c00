#include "logdata/view/LogViewAsync.h"
#include "logdata/view/ViewLocks.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace yev {
namespace {

using viewtest::FailingChannel;
using viewtest::GateChannel;
using viewtest::TestChannel;

// Waits without sleeping for another thread's work, within a bound.
bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Equal column times over the request's time range, as a log file gives them.
bool evenSegments(TimeSegmentQuery& r, LogFile*) {
    const TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

std::vector<double> ramp(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = double(i % 1000);
    return v;
}

TracePlotRequest plotOf(const LogChannelPtr& channel, int32_t columns, int64_t end) {
    TracePlotRequest r;
    r.channel = channel;
    r.columns = columns;
    r.viewRange = RangeVariant(TimeRange(TimeValue(0), TimeValue(end)));
    return r;
}

TEST(LogViewAsyncTest, AThirdRequestWaitsForAFreeWorkerOfTwo) {
    vorn::RCPtr<GateChannel> channel(new GateChannel({}, ramp(5000), 1000, 0));
    channel->close();
    LogViewAsync view(2, evenSegments);
    view.start();
    const TracePlotRequest r = plotOf(LogChannelPtr(channel.get()), 50, 5000 * 1000);
    const LogTraceFuturePtr first = view.requestTrace(r);
    const LogTraceFuturePtr second = view.requestTrace(r);
    ASSERT_TRUE(spinUntil([&] { return view.counts().plotting == 2 && channel->waiters() == 2; }));
    const LogTraceFuturePtr third = view.requestTrace(r);
    // Not the head: cancelled, it waits until it reaches the head.
    const LogTraceFuturePtr fourth = view.requestTrace(r);
    fourth->cancel();
    ASSERT_TRUE(spinUntil([&] { return view.counts().pending == 2; }));
    EXPECT_EQ(view.counts().workers, 2u);
    EXPECT_FALSE(first->isFinished());

    channel->open();
    // A future is finished when its points are final; they are in the done
    // list once the worker has reported back.
    TracePlotData a, b, c;
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(first, a); }));
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(second, b); }));
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(third, c); }));
    EXPECT_TRUE(third->isFinished());
    ASSERT_EQ(a.points.size(), 100u);
    EXPECT_EQ(a.points.size(), c.points.size());
    // The cancelled request leaves the queue when a worker next looks at
    // its head, which may come after the third's points are taken.
    EXPECT_TRUE(spinUntil([&] { return view.counts().pending == 0; }));
    EXPECT_FALSE(fourth->isFinished());  // dropped at the head, never prepared
    EXPECT_EQ(view.counts().workers, 2u);
}

TEST(LogViewAsyncTest, ACancelInMidJobFinishesEmpty) {
    vorn::RCPtr<GateChannel> channel(new GateChannel({}, ramp(100000), 1000, 0));
    channel->close();
    LogViewAsync view(2, evenSegments);
    view.start();
    const LogTraceFuturePtr future = view.requestTrace(plotOf(LogChannelPtr(channel.get()), 200, 100000 * 1000));
    ASSERT_TRUE(spinUntil([&] { return channel->hasWaiter(); }));
    future->cancel();
    channel->open();
    TracePlotData out;
    out.points.resize(3);
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(future, out); }));
    EXPECT_TRUE(future->isFinished());
    EXPECT_TRUE(out.points.empty());

    // The worker plots the next request as usual.
    const LogTraceFuturePtr next = view.requestTrace(plotOf(LogChannelPtr(channel.get()), 20, 100000 * 1000));
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(next, out); }));
    EXPECT_EQ(out.points.size(), 40u);
}

TEST(LogViewAsyncTest, FailedReadsAndMissingFilesFinishEmpty) {
    LogViewAsync view(2, evenSegments);
    view.start();
    LogChannelPtr cut(new FailingChannel(1, ramp(50000)));
    const LogTraceFuturePtr failed = view.requestTrace(plotOf(cut, 100, 50000 * 1000));
    TracePlotData out;
    ASSERT_TRUE(spinUntil([&] { return view.takeTrace(failed, out); }));
    EXPECT_TRUE(failed->isFinished());
    EXPECT_TRUE(out.points.empty());

    // Without a file nothing can give the column times: finished at once.
    LogViewAsync fileless(2);
    fileless.start();
    const LogTraceFuturePtr nofile = fileless.requestTrace(plotOf(cut, 100, 1000));
    ASSERT_TRUE(spinUntil([&] { return fileless.takeTrace(nofile, out); }));
    EXPECT_EQ(fileless.counts().workers, 0u);  // the pool is made on first need
}

TEST(LogViewAsyncTest, AbandonedResultsGoWithTheNextTake) {
    LogViewAsync view(2, evenSegments);
    view.start();
    LogChannelPtr channel(new TestChannel({}, ramp(1000), 1000, 0));
    LogTraceFuturePtr dropped = view.requestTrace(plotOf(channel, 10, 1000 * 1000));
    const LogTraceFuturePtr kept = view.requestTrace(plotOf(channel, 10, 1000 * 1000));
    ASSERT_TRUE(spinUntil([&] { return view.counts().done == 2; }));
    dropped = LogTraceFuturePtr();
    TracePlotData out;
    // The worker lets go of the request's handle just after reporting back.
    ASSERT_TRUE(spinUntil([&] {
        EXPECT_FALSE(view.takeTrace(LogTraceFuturePtr(), out));
        return view.counts().done == 1;  // the one still wanted stays
    }));
    EXPECT_TRUE(view.takeTrace(kept, out));
    EXPECT_EQ(view.counts().done, 0u);
}

TEST(LogViewAsyncTest, ATakeOfAFutureNoLongerListedLeavesTheResultAlone) {
    LogViewAsync view(2, evenSegments);
    view.start();
    LogChannelPtr channel(new TestChannel({}, ramp(1000), 1000, 0));
    const LogTraceFuturePtr future = view.requestTrace(plotOf(channel, 10, 1000 * 1000));
    ASSERT_TRUE(spinUntil([&] { return view.counts().done == 1; }));
    TracePlotData first;
    ASSERT_TRUE(view.takeTrace(future, first));
    ASSERT_FALSE(first.points.empty());

    // Taken once, the request is gone: a second take and a stranger's
    // future find nothing and keep what the caller holds.
    TracePlotData kept = first;
    EXPECT_FALSE(view.takeTrace(future, kept));
    EXPECT_EQ(kept.points.size(), first.points.size());
    EXPECT_EQ(kept.samples, first.samples);
    const LogTraceFuturePtr stranger(new LogTraceFuture(&view));
    EXPECT_FALSE(view.takeTrace(stranger, kept));
    EXPECT_EQ(kept.points.size(), first.points.size());
}

TEST(LogViewAsyncTest, TwentyViewsPlotOneChannelAtOnce) {
    LogChannelPtr channel(new TestChannel({}, ramp(100000), 1000, 0));
    std::vector<std::unique_ptr<LogViewAsync>> views;
    std::vector<LogTraceFuturePtr> futures;
    for (int i = 0; i < 20; ++i) {
        views.push_back(std::make_unique<LogViewAsync>(2, evenSegments));
        views.back()->start();
    }
    for (int round = 0; round < 2; ++round)
        for (auto& view : views)
            futures.push_back(view->requestTrace(plotOf(channel, 300, 100000 * 1000)));
    TracePlotData reference;
    ASSERT_TRUE(spinUntil([&] { return views[0]->takeTrace(futures[0], reference); }));
    ASSERT_EQ(reference.points.size(), 600u);
    for (std::size_t i = 1; i < futures.size(); ++i) {
        TracePlotData out;
        ASSERT_TRUE(spinUntil([&] { return views[i % views.size()]->takeTrace(futures[i], out); }));
        ASSERT_EQ(out.points.size(), reference.points.size());
        for (std::size_t k = 0; k < out.points.size(); ++k)
            EXPECT_EQ(out.points[k].value, reference.points[k].value);
    }
}

// A gate that counts its reads, may close itself at a given read, and may
// fail the read it next lets through.
class CountingGate : public GateChannel {
public:
    using GateChannel::GateChannel;
    int reads() {
        std::lock_guard<std::mutex> hold(m_countLock);
        return m_reads;
    }
    void closeAtRead(int n) {
        std::lock_guard<std::mutex> hold(m_countLock);
        m_closeAt = n;
    }
    void failNextRead() {
        std::lock_guard<std::mutex> hold(m_countLock);
        m_fail = true;
    }

protected:
    void beforeRead() override {
        {
            std::lock_guard<std::mutex> hold(m_countLock);
            if (++m_reads == m_closeAt) close();
        }
        GateChannel::beforeRead();
        std::lock_guard<std::mutex> hold(m_countLock);
        if (m_fail) {
            m_fail = false;
            throw std::runtime_error("log file cut short");
        }
    }

private:
    std::mutex m_countLock;
    int m_reads = 0;
    int m_closeAt = 0;
    bool m_fail = false;
};

// The points of a lone plot and the channel reads it took.
struct LonePlot {
    TracePlotData data;
    int reads = 0;
};

LonePlot lonePlot(CountingGate& channel, TracePlotRequest r) {
    evenSegments(r, nullptr);
    LonePlot lone;
    const int before = channel.reads();
    EXPECT_TRUE(plotTrace(r, lone.data, {}));
    lone.reads = channel.reads() - before;
    return lone;
}

void expectSamePlot(const TracePlotData& got, const TracePlotData& want) {
    ASSERT_EQ(got.points.size(), want.points.size());
    EXPECT_EQ(got.samples, want.samples);
    for (std::size_t k = 0; k < got.points.size(); ++k) {
        EXPECT_EQ(got.points[k].index, want.points[k].index) << k;
        EXPECT_EQ(got.points[k].value, want.points[k].value) << k;
    }
}

// Two views with two workers each, the first one's plot held at the gate
// and the second one's identical request waiting for it.
struct SharedPlotViews {
    vorn::RCPtr<CountingGate> channel{new CountingGate({}, ramp(100000), 1000, 0)};
    TracePlotRequest request = plotOf(LogChannelPtr(channel.get()), 100, 100000 * 1000);
    LonePlot lone = lonePlot(*channel, request);
    std::unique_ptr<LogViewAsync> first = started(), second = started();
    LogTraceFuturePtr leading, waiting;

    // A failed check leaves no plot held at the gate while the views stop.
    ~SharedPlotViews() { channel->open(); }

    static std::unique_ptr<LogViewAsync> started(int64_t partialPeriod = 1000000) {
        auto view = std::make_unique<LogViewAsync>(2, evenSegments);
        view->setPartialPeriod(partialPeriod);
        view->start();
        return view;
    }
    // With partialPeriod 0 the views offer partial points after every column.
    void ask(int64_t partialPeriod = 1000000) {
        first->setPartialPeriod(partialPeriod);
        second->setPartialPeriod(partialPeriod);
        channel->close();
        leading = first->requestTrace(request);
        ASSERT_TRUE(spinUntil([&] { return channel->waiters() == 1; }));
        waiting = second->requestTrace(request);
        ASSERT_TRUE(spinUntil([&] { return LogTraceAsync::sharedPlotWaiters() == 1; }));
        EXPECT_EQ(channel->waiters(), 1);  // the second view reads nothing
    }
    TracePlotData take(LogViewAsync& view, const LogTraceFuturePtr& future) {
        TracePlotData out;
        EXPECT_TRUE(spinUntil([&] { return view.takeTrace(future, out); }));
        EXPECT_TRUE(future->isFinished());
        return out;
    }
};

TEST(LogViewAsyncTest, ViewsAskingTheSamePlotAtOnceReadTheSamplesOnce) {
    SharedPlotViews views;
    ASSERT_GT(views.lone.reads, 1);
    // A third view asks for other columns of the same channel: its own plot.
    TracePlotRequest other = plotOf(LogChannelPtr(views.channel.get()), 70, 100000 * 1000);
    const LonePlot otherLone = lonePlot(*views.channel, other);
    const int before = views.channel->reads();
    views.ask();
    std::unique_ptr<LogViewAsync> third = SharedPlotViews::started();
    const LogTraceFuturePtr own = third->requestTrace(other);
    ASSERT_TRUE(spinUntil([&] { return views.channel->waiters() == 2; }));
    EXPECT_EQ(LogTraceAsync::sharedPlotWaiters(), 1u);
    views.channel->open();
    expectSamePlot(views.take(*views.first, views.leading), views.lone.data);
    expectSamePlot(views.take(*views.second, views.waiting), views.lone.data);
    expectSamePlot(views.take(*third, own), otherLone.data);
    EXPECT_EQ(views.channel->reads() - before, views.lone.reads + otherLone.reads);
    EXPECT_EQ(LogTraceAsync::sharedPlotWaiters(), 0u);
}

TEST(LogViewAsyncTest, AWaitingViewGetsThePartialPointsOfThePlotItWaitsFor) {
    SharedPlotViews views;
    ASSERT_GT(views.lone.reads, 3);
    views.ask(0);
    // Let the plot run to its third read and hold it there.
    const int held = views.channel->reads() + 2;
    views.channel->closeAtRead(held);
    views.channel->open();
    ASSERT_TRUE(spinUntil([&] { return views.channel->reads() == held && views.channel->waiters() == 1; }));
    TracePlotData partial;
    views.second->peekTrace(views.waiting, partial);
    ASSERT_FALSE(partial.points.empty());
    ASSERT_LT(partial.points.size(), views.lone.data.points.size());
    for (std::size_t k = 0; k < partial.points.size(); ++k)
        EXPECT_EQ(partial.points[k].value, views.lone.data.points[k].value) << k;
    EXPECT_FALSE(views.waiting->isFinished());
    views.channel->open();
    expectSamePlot(views.take(*views.second, views.waiting), views.lone.data);
    expectSamePlot(views.take(*views.first, views.leading), views.lone.data);
}

TEST(LogViewAsyncTest, AWaitingViewPlotsForItselfWhenThePlotItWaitsForStopsOrFails) {
    enum class End { Cancelled, Failed };
    for (const End end : {End::Cancelled, End::Failed}) {
        SCOPED_TRACE(end == End::Cancelled ? "cancelled" : "failed");
        SharedPlotViews views;
        views.ask();
        if (end == End::Cancelled)
            views.leading->cancel();
        else
            views.channel->failNextRead();
        views.channel->open();
        EXPECT_TRUE(views.take(*views.first, views.leading).points.empty());
        expectSamePlot(views.take(*views.second, views.waiting), views.lone.data);
        EXPECT_EQ(LogTraceAsync::sharedPlotWaiters(), 0u);
    }
}

TEST(LogViewAsyncTest, AViewClosedWhileItWaitsForAnotherViewsPlotGoesAtOnce) {
    SharedPlotViews views;
    views.ask();
    views.second.reset();  // its worker stops waiting and ends
    EXPECT_EQ(LogTraceAsync::sharedPlotWaiters(), 0u);
    EXPECT_EQ(views.channel->waiters(), 1);
    views.channel->open();
    expectSamePlot(views.take(*views.first, views.leading), views.lone.data);
}

TEST(LogViewAsyncTest, LocksTakenAgainstTheOrderThrow) {
    OrderedMutex plotting(ViewLockLevel::PlottingThread);
    OrderedMutex worker(ViewLockLevel::ViewWorker);
    {
        std::lock_guard<OrderedMutex> a(plotting);
        std::lock_guard<OrderedMutex> b(worker);  // the allowed order
        EXPECT_THROW(ViewLockOrder::expectNoneHeld(), std::logic_error);
    }
    EXPECT_NO_THROW(ViewLockOrder::expectNoneHeld());
    {
        std::lock_guard<OrderedMutex> b(worker);
        try {
            std::lock_guard<OrderedMutex> a(plotting);
            FAIL() << "a plotting lock was taken under the view worker's";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Lock ordering violation");
        }
    }
    EXPECT_FALSE(ViewLockOrder::holdsAny());
}

LogDataMarker marker(int64_t time, uint8_t kind, bool lapBoundary, bool plotted) {
    LogDataMarker m;
    m.time = TimeValue(time);
    m.kind = kind;
    m.enabled = lapBoundary ? 1 : 0;
    m.active = plotted ? 1 : 0;
    return m;
}

TEST(LogViewAsyncTest, MarkersFallIntoTheirColumns) {
    const std::deque<LogDataMarker> markers = {
        marker(5, 255, true, false),    // before the view, a lap boundary: column -1
        marker(8, 3, true, true),       // before the view, not a beacon: dropped
        marker(10, 1, false, true),     // exactly at the first boundary: column 0
        marker(15, 1, false, false),    // not plotted
        marker(20, 2, false, true),     // column 1
        marker(30, 2, false, true),     // at the last boundary: after the view
        marker(31, 255, true, false),   // after the view, a lap boundary: column N
    };
    std::deque<PlottedMarker> out;
    std::vector<int64_t> visited;
    placeMarkers(markers, viewtest::columnTimes({10, 20, 30}), 3, [](TimeValue t) { return double(t.count) * 2; },
                 out, [&](int64_t done, int64_t) { visited.push_back(done); });
    ASSERT_EQ(out.size(), 4u);
    struct Want {
        int64_t time;
        int32_t column;
    };
    const Want want[] = {{5, -1}, {10, 0}, {20, 1}, {31, 3}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].marker.time.count, want[i].time);
        EXPECT_EQ(out[i].column, want[i].column);
        EXPECT_EQ(out[i].distance, double(want[i].time) * 2);
    }
    EXPECT_EQ(visited.size(), markers.size());
    placeMarkers(markers, {}, 3, {}, out);
    EXPECT_TRUE(out.empty());
}

TEST(LogViewAsyncTest, MarkerRequestsWithoutAnOpenFileFinishEmpty) {
    LogViewAsync view(2, evenSegments);
    view.start();
    LogViewMarkers markers(view);
    const RangeVariant range(TimeRange(TimeValue(0), TimeValue(100)));
    markers.update({}, range, 10, false, TimeValue());
    const LogTraceFuturePtr first = markers.future();
    ASSERT_TRUE(first);
    markers.update({}, range, 10, false, TimeValue());
    EXPECT_EQ(markers.future().get(), first.get());  // the same question is not asked again
    ASSERT_TRUE(spinUntil([&] {
        markers.collect();
        return !markers.future();
    }));
    std::deque<PlottedMarker> out(2);
    markers.markers(out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace yev
