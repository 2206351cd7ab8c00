/*
 * Exercises the hand-over of a finished request from a worker to its poller, and event delivery by
 * type. A future is started with a request, an owner and an optional callback. Marking it done
 * lets the owner copy the results out under its lock, while releasing the last hold sends the
 * future to the owner's cancel path, which takes the request back into a pool. The last test sends
 * three events through a dispatcher to one view.
 */
#include "logdata/files/LogDataFuture.h"
#include "logdata/files/LogEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yev {
namespace {

// A log file's side of the futures: a pool of request records under a lock.
class FakeOwner : public LogDataFutureOwner {
public:
    bool futureResult(const LogDataFuture& future, LogDataRangeValue out[2]) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Results are copied only after the done flag is seen, so a poll that comes early leaves
        // out untouched. A done future without a request yields two default values and still
        // returns true.
        if (!future.isDone()) return false;
        const LogDataRequest* request = future.request();
        out[0] = request ? request->results[0] : LogDataRangeValue();
        out[1] = request ? request->results[1] : LogDataRangeValue();
        return true;
    }
    void cancelFuture(LogDataFuture& future) override {
        // Marking comes before the lock and the detach, so the future already reads as cancelled
        // when its request goes back to the pool.
        future.markCancelled();
        std::lock_guard<std::mutex> lock(mutex);
        if (future.request()) pool.push_back(future.request());
        future.detachRequest();
        ++cancels;
    }
    std::mutex mutex;
    std::vector<LogDataRequest*> pool;
    int cancels = 0;
};

TEST(LogDataFutureTest, ResultOnlyOnceDoneAndNoDeliveryAfterCancel) {
    FakeOwner owner;
    LogDataRequest request;
    request.results[0] = {1.5, 2.5, 7};
    request.results[1] = {3.0, 4.0, 8};
    LogDataFuture future;
    int delivered = 0;
    future.start(&request, &owner, [&](LogDataFuture* f) {
        EXPECT_EQ(f, &future);
        ++delivered;
    });
    LogDataRangeValue out[2];
    EXPECT_FALSE(future.result(out));
    EXPECT_EQ(future.markDone(), 0);
    // The return value tells whether the future was done before the call: 0 the first time, 1 the
    // second.
    EXPECT_EQ(future.markDone(), 1);
    ASSERT_TRUE(future.result(out));
    EXPECT_EQ(out[0].first, 1.5);
    EXPECT_EQ(out[1].extra, 8);
    future.deliver();
    EXPECT_EQ(delivered, 1);

    // Cancelled before the worker completes: never delivered.
    future.start(&request, &owner, [&](LogDataFuture*) { ++delivered; });
    EXPECT_FALSE(future.isDone());
    EXPECT_EQ(future.markCancelled(), 0);
    future.markDone();
    future.deliver();
    EXPECT_EQ(delivered, 1);
}

TEST(LogDataFutureTest, LastReleaseCancelsWhileTheOwnerLives) {
    auto owner = std::make_unique<FakeOwner>();
    LogDataRequest request;
    LogDataFuture future;
    future.start(&request, owner.get(), nullptr);
    future.hold();
    future.hold();
    future.release();
    EXPECT_EQ(owner->cancels, 0);
    future.release();
    EXPECT_EQ(owner->cancels, 1);
    EXPECT_TRUE(future.isCancelled());
    EXPECT_EQ(future.request(), nullptr);
    ASSERT_EQ(owner->pool.size(), 1u);
    EXPECT_EQ(owner->pool[0], &request);

    // The owner goes first: the last release and result do nothing.
    LogDataFuture orphan;
    orphan.start(&request, owner.get(), nullptr);
    orphan.hold();
    orphan.markDone();
    // Destroying the owner first means the later release has nobody to hand the request to, so
    // isCancelled stays false although the last hold is gone.
    owner.reset();
    LogDataRangeValue out[2];
    EXPECT_FALSE(orphan.result(out));
    orphan.release();
    EXPECT_FALSE(orphan.isCancelled());
}

TEST(LogDataFutureTest, WorkerMarksDoneWhileTheGuiThreadPolls) {
    FakeOwner owner;
    LogDataRequest request;
    request.results[0].first = 42;
    LogDataFuture future;
    future.start(&request, &owner, nullptr);
    std::thread worker([&] {
        {
            // The value is written under the owner's lock and before markDone. The poller copies
            // under the same lock and only once done, so it can't see done without the 9.
            std::lock_guard<std::mutex> lock(owner.mutex);
            request.results[1].second = 9;
        }
        future.markDone();
    });
    LogDataRangeValue out[2];
    while (!future.result(out)) std::this_thread::yield();
    worker.join();
    EXPECT_EQ(out[0].first, 42);
    EXPECT_EQ(out[1].second, 9);
}

// Log events reach views through the framework's dispatcher by their type.
class View : public vorn::GuardedObject,
             public vorn::EventHandler<events::ChannelChanged>,
             public vorn::EventHandler<events::LimitsChanged> {
public:
    void handle(const events::ChannelChanged& e) override { channels.push_back(e.channel.get()); }
    void handle(const events::LimitsChanged&) override { ++limits; }
    std::vector<LogChannel*> channels;
    int limits = 0;
};

TEST(LogEventsTest, ViewsReceiveTheEventsTheyHandle) {
    vorn::EventDispatcher dispatcher;
    View view;
    dispatcher.addListener(&view);
    dispatcher.send(events::ChannelChanged{});
    dispatcher.send(events::LimitsChanged{});
    dispatcher.send(events::PlotModeChanged{2});  // not handled: skipped
    // The event was sent with a default channel, so the one recorded entry is a null pointer; only
    // the number of deliveries counts here.
    EXPECT_EQ(view.channels.size(), 1u);
    EXPECT_EQ(view.limits, 1);
}

}  // namespace
}  // namespace yev
