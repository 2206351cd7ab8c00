/*
 * The tests send requests to a TrackCreator, which builds tracks on its own thread and reports
 * each result through trackReady. LineSource stands in for a log and feeds the builder artificial
 * fixes. The tests run the event loop until their count of signals has moved, and only then read
 * track(). Failures are results as well: they arrive as a track with an error text, so each
 * request that is not overtaken raises the count by one.
 */
#include "logdata/config/TrackCreator.h"

#include "framework/core/Exception.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

using namespace yev;
using vorn::testing_support::runLoopUntil;

namespace {

// Fixes along a meridian, one per second, for as long as the builder asks;
// `endless` keeps going until the build is cancelled.
class LineSource : public TrackSource {
public:
    explicit LineSource(bool endless) : m_endless(endless) {}

    // Atomic, because the builder's thread sets it while the test's thread polls it.
    std::atomic<bool> started{false};

    bool hasChannel(Channel) const override { return true; }
    bool hasData(Channel) const override { return true; }
    bool gpsUnitsConvertible(bool) const override { return true; }
    void forEachFix(TimeValue, TimeValue to, const std::function<bool(const GpsFix&)>& visit) override {
        for (int64_t i = 0;; ++i) {
            started = true;
            GpsFix fix;
            fix.time = TimeValue(i * 1000000000);
            // The latitude starts over every 1000 fixes, so it stays between 0.5 and 0.501 however
            // long an endless source runs.
            fix.latitude = 0.5 + double(i % 1000) * 1e-6;
            // For an endless source this is the only way out: the builder cancels by returning
            // false.
            if (!visit(fix)) return;
            // Tested after the visit, so one fix past the end is delivered too: with an end of 20
            // s the builder also sees 21 s and has to leave it out.
            if (!m_endless && fix.time > to) return;
        }
    }
    void forEachHeadingRate(TimeValue, TimeValue, const std::function<bool(TimeValue, double)>&) override {}
    double speedAt(TimeValue) override { return 0; }
    double distanceAt(TimeValue) override { return 0; }
    TimeValue distanceSampleTime(TimeValue t) override { return t; }

private:
    bool m_endless;
};

TrackRequest gpsRequest(std::shared_ptr<TrackSource> source, const char* name) {
    TrackRequest r;
    r.params.latitudeChannel = "Lat";
    r.params.longitudeChannel = "Long";
    // At one fix per second this end is a billion fixes away, so tests that need a finished track
    // set a shorter range.
    r.params.timeRange = {TimeValue(0), TimeValue(int64_t(1e18))};
    r.source = std::move(source);
    r.logName = name;
    return r;
}

}  // namespace

TEST(TrackCreatorTest, NewerRequestCancelsTheRunningBuild) {
    TrackCreator creator;
    int ready = 0;
    vorn::SignalConnection connection = creator.trackReady.connect([&] { ++ready; });

    auto endless = std::make_shared<LineSource>(true);
    creator.request(gpsRequest(endless, "first"));
    // Waits until the first build is really reading. Otherwise the second request could replace it
    // before it began, and cancelling a running build would go untested.
    ASSERT_TRUE(runLoopUntil([&] { return endless->started.load(); }));

    TrackRequest second = gpsRequest(std::make_shared<LineSource>(false), "second");
    second.params.timeRange = {TimeValue(0), TimeValue(int64_t(20) * 1000000000)};
    creator.request(second);
    ASSERT_TRUE(runLoopUntil([&] { return ready > 0; }));
    TrackPtr track = creator.track();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, "second");
    // The request carried the name only in logName; the creator puts it into the track's
    // parameters.
    EXPECT_EQ(track->params.logFileName, "second");
    EXPECT_TRUE(track->isGood()) << track->error.utf8_string();
    EXPECT_EQ(track->points.back().time, TimeValue(int64_t(20) * 1000000000));
    EXPECT_EQ(ready, 1);  // the cancelled build published nothing
}

TEST(TrackCreatorTest, FailuresAndMissingLogsArePublished) {
    TrackCreator creator;
    int ready = 0;
    vorn::SignalConnection connection = creator.trackReady.connect([&] { ++ready; });

    TrackRequest loading = gpsRequest(std::make_shared<LineSource>(false), "log");
    // A log still loading gives a track with a message and no points, so a listener is told
    // something at once.
    loading.loaded = false;
    creator.request(loading);
    ASSERT_TRUE(runLoopUntil([&] { return ready == 1; }));
    ASSERT_TRUE(creator.track());
    EXPECT_EQ(creator.track()->error, "Loading Log");
    EXPECT_TRUE(creator.track()->points.empty());

    TrackRequest unnamed = gpsRequest(std::make_shared<LineSource>(false), "log");
    unnamed.params.latitudeChannel.clear();
    creator.request(unnamed);
    ASSERT_TRUE(runLoopUntil([&] { return ready == 2; }));
    ASSERT_TRUE(creator.track());
    EXPECT_EQ(creator.track()->error, "Invalid Latitude Channel");

    // A request without a source is still answered with a signal, but track() is then null.
    creator.request(TrackRequest{});
    ASSERT_TRUE(runLoopUntil([&] { return ready == 3; }));
    EXPECT_FALSE(creator.track());

    // A log that fails while it is read gives a failed track, and the
    // thread goes on with the next request.
    struct Failing : LineSource {
        Failing() : LineSource(false) {}
        void forEachFix(TimeValue, TimeValue, const std::function<bool(const GpsFix&)>&) override {
            throw vorn::Exception(vorn::String("Log file closed"));
        }
    };
    // The exception leaves the source in the middle of the build, and its message must become the
    // track's error.
    creator.request(gpsRequest(std::make_shared<Failing>(), "log"));
    ASSERT_TRUE(runLoopUntil([&] { return ready == 4; }));
    ASSERT_TRUE(creator.track());
    EXPECT_EQ(creator.track()->error, "Log file closed");
    EXPECT_TRUE(creator.track()->points.empty());
    // Sent to the same creator, to show that the failure did not end its thread.
    TrackRequest next = gpsRequest(std::make_shared<LineSource>(false), "log");
    next.params.timeRange = {TimeValue(0), TimeValue(int64_t(20) * 1000000000)};
    creator.request(next);
    ASSERT_TRUE(runLoopUntil([&] { return ready == 5; }));
    ASSERT_TRUE(creator.track());
    EXPECT_TRUE(creator.track()->isGood());
}
