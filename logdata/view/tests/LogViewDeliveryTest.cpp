/*
 * Checks that a LogViewAsync computes a trace on its workers and reports it through signals whose
 * slots run on the GUI thread. The first half requests a trace, pumps the event loop until
 * tracesReady arrives, then takes the result through the same future. The second half destroys a
 * view while its signals may still be queued, and uses a later delegate to know when the queue has
 * passed them.
 */
#include "logdata/view/LogViewAsync.h"
#include "logdata/view/tests/ViewTestChannels.h"

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/thread.h>

#include "framework/core/MessageDelegate.h"

#include <vector>

namespace yev {
namespace {

using vorn::testing_support::runLoopUntil;

bool evenSegments(TimeSegmentQuery& r, LogFile*) {
    const TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    // Stores columns + 1 boundaries, both ends included: for 0..20,000,000 ns and 100 columns they
    // lie 200,000 ns apart. Multiplying before dividing puts the last one exactly on t.end.
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

TEST(LogViewDeliveryTest, ResultsReachTheGuiThreadAsPostedSignals) {
    std::vector<double> values(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 37);
    LogChannelPtr channel(new viewtest::TestChannel({}, values, 1000, 0));
    LogViewAsync view(2, evenSegments);
    view.setPartialPeriod(-1);  // a partial result after every column
    view.start();

    int ready = 0, updated = 0, offThread = 0;
    LogTraceFuturePtr updatedFuture;
    vorn::SignalConnection readyConnection = view.tracesReady.connect([&] {
        ++ready;
        if (!wxIsMainThread()) ++offThread;
    });
    vorn::SignalConnection updatedConnection = view.traceUpdated.connect([&](LogTraceFuturePtr future) {
        ++updated;
        updatedFuture = future;
        if (!wxIsMainThread()) ++offThread;
    });

    TracePlotRequest r;
    r.channel = channel;
    r.columns = 100;
    r.viewRange = RangeVariant(TimeRange(TimeValue(0), TimeValue(20000 * 1000)));
    const LogTraceFuturePtr future = view.requestTrace(r);
    // Nothing is emitted on a worker thread: the slots run only from the loop.
    ASSERT_TRUE(runLoopUntil([&] { return ready > 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(offThread, 0);
    EXPECT_GT(updated, 0);
    EXPECT_EQ(updatedFuture.get(), future.get());
    TracePlotData out;
    ASSERT_TRUE(view.takeTrace(future, out));
    // Two points for each of the 100 columns.
    EXPECT_EQ(out.points.size(), 200u);

    // A view gone before its posted signals run: they are dropped.
    int heard = 0;
    {
        LogViewAsync gone(2, evenSegments);
        gone.start();
        vorn::SignalConnection c = gone.tracesReady.connect([&] { ++heard; });
        const LogTraceFuturePtr f = gone.requestTrace(r);
        // Waits without running the event loop, so whatever the trace posted is still queued when
        // the block ends and destroys the view.
        while (!f->isFinished())
            wxThread::Yield();
    }
    // Delegates run in the order posted: once this one ran, so had the
    // view's.
    bool flushed = false;
    vorn::MessageDelegateServer::instance().post(new vorn::MessageDelegate0([&] { flushed = true; }));
    ASSERT_TRUE(runLoopUntil([&] { return flushed; }));
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace yev
