/*
 * Drives a frame timer, its worker thread and the animations that run on it, checking rates, tick
 * hand-over and progress values. The worker posts a tick request and waits for the GUI thread to
 * answer, so a test steers it by either blocking the GUI thread or running the event loop. The
 * shared timer instances and the default rate are static state, so the tests that fetch those
 * instances or use the real clock call shutdownAll at both ends. The other animation tests set a
 * clock by hand and call step themselves, which makes their progress values exact.
 */
#include "framework/gui/grids/AnimTimer.h"

#include "framework/gui/shell/Throbber.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <thread>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Lets the worker run without the GUI thread answering.
void blockGuiThread(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

TEST(AnimTimer, RatesAndInstances) {
    AnimTimer::shutdownAll();
    RefCountedGuardedPtr<AnimTimer> fast = AnimTimer::fastInstance();
    EXPECT_EQ(AnimTimer::fastInstance().get(), fast.get());
    EXPECT_EQ(fast->thread().periodMicros(), 1000000 / 60);
    RefCountedGuardedPtr<AnimTimer> normal = AnimTimer::instance();
    // The rate of -1 stands for following the default: 24 frames per second give 1000000 / 24 =
    // 41666, and the change to 50 reaches the existing thread at once.
    EXPECT_EQ(normal->framesPerSecond(), -1);
    EXPECT_EQ(normal->thread().periodMicros(), 41666);
    AnimTimer::setDefaultFramesPerSecond(50);
    EXPECT_EQ(normal->thread().periodMicros(), 20000);
    AnimTimer::setDefaultFramesPerSecond(24);

    // 0 changes nothing; any other rate is limited to 1000 frames per second,
    // a negative one read as unsigned.
    const struct {
        int requested;
        int rate;
    } rates[] = {{5000, 1000}, {1000, 1000}, {999, 999}, {0, 999}, {-1, 1000}, {-24, 1000}, {30, 30}};
    // The order of the rows matters: 0 expects 999 because the row before it set that. As
    // unsigned, -1 is 4294967295, which the limit cuts to 1000.
    for (const auto& r : rates) {
        SCOPED_TRACE(r.requested);
        AnimTimer::setDefaultFramesPerSecond(r.requested);
        EXPECT_EQ(AnimTimer::defaultFramesPerSecond(), r.rate);
        EXPECT_EQ(normal->thread().periodMicros(), 1000000 / r.rate);
    }
    // The default rate outlives this test, so it is put back.
    AnimTimer::setDefaultFramesPerSecond(24);

    AnimTimer::shutdownAll();
    // Our references keep the old ones alive; the holders start anew.
    RefCountedGuardedPtr<AnimTimer> fresh = AnimTimer::fastInstance();
    EXPECT_NE(fresh.get(), fast.get());
    EXPECT_EQ(fresh->framesPerSecond(), 60);
    fast.reset();
    normal.reset();
    fresh.reset();
    AnimTimer::shutdownAll();
}

TEST(AnimTimerThread, OneTickOutstandingUntilTheGuiThreadAnswers) {
    AnimTimer timer(1000);  // a 1 ms period
    int ticks = 0;
    timer.tick.connect([&] { ++ticks; });
    blockGuiThread(150ms);
    // 150 ms hold about 150 periods, yet a single request went out, because the worker waits for
    // its answer before asking again.
    EXPECT_EQ(timer.thread().postedTicks(), 1);
    EXPECT_EQ(ticks, 0);
    runLoopUntil([&] { return ticks >= 10; }, 5s);
    EXPECT_GE(ticks, 10);
    // At most one request can be ahead of the ticks already delivered.
    EXPECT_LE(timer.thread().postedTicks(), ticks + 1);
    EXPECT_EQ(timer.thread().sleepMs(), 1);
}

TEST(AnimTimerThread, WaitForTheGuiThreadIsBounded) {
    AnimTimer timer(1000);
    // In use: a timer nobody listens to parks.
    timer.tick.connect([] {});
    timer.thread().setWaitLimitMs(100);
    runLoopFor(20ms);
    const int before = timer.thread().postedTicks();
    blockGuiThread(350ms);
    const int posted = timer.thread().postedTicks() - before;
    // With a 100 ms limit, 350 ms without an answer give about three requests. The bounds leave
    // room for scheduling.
    EXPECT_GE(posted, 2);
    EXPECT_LE(posted, 5);
}

TEST(AnimTimer, ParksWhileNobodyListensAndAConnectionWakesIt) {
    AnimTimer timer(1000);
    // The first tick finds nobody and parks the worker.
    ASSERT_TRUE(runLoopUntil([&] { return timer.thread().parked(); }, 30s));
    runLoopFor(20ms);
    const int parked = timer.thread().postedTicks();
    runLoopFor(200ms);
    EXPECT_EQ(timer.thread().postedTicks(), parked) << "a parked timer asks for no tick";
    int ticks = 0;
    SignalConnection connection = timer.tick.connect([&] { ++ticks; });
    // Checked before the loop runs again: connecting itself has to end the parked state, not a
    // later tick.
    EXPECT_FALSE(timer.thread().parked());
    EXPECT_TRUE(runLoopUntil([&] { return ticks >= 5; }, 30s)) << "a connection starts the ticks again";
    connection.disconnect();
    EXPECT_TRUE(runLoopUntil([&] { return timer.thread().parked(); }, 30s)) << "and without it they stop";
    // Taken only after the worker has parked, so no tick that was still due can change the count.
    const int seen = ticks;
    runLoopFor(100ms);
    EXPECT_EQ(ticks, seen);
}

TEST(AnimTimerThread, PeriodChangeWakesTheWaitingWorker) {
    AnimTimer timer(1);  // a 1 s period
    // Unanswered, the worker waits after its first request; the new period
    // ends the wait and is the sleep that follows, well under a second.
    blockGuiThread(50ms);
    EXPECT_EQ(timer.thread().postedTicks(), 1);
    timer.thread().setPeriodUs(300);
    blockGuiThread(200ms);
    // The second request is again left unanswered, so the remaining time brings no third one.
    EXPECT_EQ(timer.thread().postedTicks(), 2);
    EXPECT_EQ(timer.thread().sleepMs(), 1);  // shorter than 1 ms sleeps 1 ms
}

TEST(AnimTimer, ThrottlesWhileTheLoopExits) {
    AnimTimer timer(25);
    // Without a callback the worker's own ticks never reach the timer, which keeps the counts
    // below exact.
    timer.thread().setCallback(nullptr, {});  // ticks driven by hand
    int ticks = 0;
    timer.tick.connect([&] { ++ticks; });
    wxEventLoop loop;
    bool ran = false;
    // Queued so that it runs inside loop.Run(): the tick has to arrive while the loop is active
    // and already told to exit.
    wxTheApp->CallAfter([&] {
        loop.ScheduleExit();
        timer.onThreadTick();
        ran = true;
    });
    loop.Run();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(timer.throttled());
    // Throttled to 100 ms instead of the 1000000 / 25 = 40000 microseconds of its own rate, and
    // the tick is not passed on to listeners.
    EXPECT_EQ(timer.thread().periodMicros(), 100000);
    EXPECT_EQ(ticks, 0);
    // The loop has ended, so this tick restores the period and reaches the listener again.
    timer.onThreadTick();
    EXPECT_FALSE(timer.throttled());
    EXPECT_EQ(timer.thread().periodMicros(), 40000);
    EXPECT_EQ(ticks, 1);
}

TEST(AnimTimerThread, DeadCallbackObjectIsSkipped) {
    AnimTimerThread thread;
    int calls = 0;
    {
        // The receiver dies with this block while the thread keeps the callback. The second onTick
        // must notice that and not call it.
        GuardedObject receiver;
        thread.setCallback(&receiver, [&] { ++calls; });
        thread.onTick();
        EXPECT_EQ(calls, 1);
    }
    thread.onTick();
    EXPECT_EQ(calls, 1);
}

class FakeClock : public TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    LocalTimeOfDay localTime() const override { return {}; }
    // Starts away from 0, so progress taken from the absolute time would show up: 5050/200 instead
    // of 50/200.
    uint32_t now = 5000;
};

TEST(Animation, ProgressFollowsTheClockAndEndsAtExactlyOneThenStartsNext) {
    FakeClock clock;
    RefCountedGuardedPtr<Animation> first = new Animation(200, clock);
    RefCountedGuardedPtr<Animation> second = new Animation(100, clock);
    std::vector<double> seen;
    first->setOnProgress([&](double p) { seen.push_back(p); });
    first->setNext(second.get());
    first->start();
    ASSERT_TRUE(first->isRunning());
    clock.now += 50;
    first->step();
    clock.now += 100;
    first->step();
    // At 150 of 200 ms the first animation is unfinished, and only its completion may start the
    // next.
    EXPECT_FALSE(second->isRunning());
    clock.now += 120;  // past the end: reported as exactly 1, not 270/200
    first->step();
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.75, 1.0}));
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());

    // A completed animation starts again from 0.
    first->start();
    clock.now += 20;
    first->step();
    EXPECT_DOUBLE_EQ(seen.back(), 0.1);
    first->stop();
    second->stop();
}

TEST(Animation, StartWhileRunningKeepsTheStartTime) {
    FakeClock clock;
    RefCountedGuardedPtr<Animation> a = new Animation(100, clock);
    double last = -1;
    a->setOnProgress([&](double p) { last = p; });
    a->start();
    clock.now += 40;
    a->start();  // no restart
    clock.now += 10;
    a->step();
    // 40 + 10 of 100 ms. Had the second start restarted it, this would be 0.1.
    EXPECT_DOUBLE_EQ(last, 0.5);
    a->stop();
    EXPECT_FALSE(a->isRunning());
}

TEST(Animation, ZeroDurationReportsOneOnTheFirstTickOfTheRealClock) {
    AnimTimer::shutdownAll();
    RefCountedGuardedPtr<Animation> zero = new Animation(0);
    // Long enough to be still running when it is checked and destroyed below.
    RefCountedGuardedPtr<Animation> next = new Animation(60000);
    std::vector<double> seen;
    zero->setOnProgress([&](double p) { seen.push_back(p); });
    zero->setNext(next.get());
    zero->start();
    runLoopUntil([&] { return !seen.empty(); }, 5s);
    EXPECT_EQ(seen, (std::vector<double>{1.0}));
    EXPECT_FALSE(zero->isRunning());
    EXPECT_TRUE(next->isRunning());
    // Destroying a running animation takes it off the clock.
    next.reset();
    runLoopFor(100ms);
    EXPECT_EQ(seen.size(), 1u);
    AnimTimer::shutdownAll();
}

TEST(Animation, ACallbackThatDropsTheLastReferenceEndsTheStep) {
    FakeClock clock;
    RefCountedGuardedPtr<Animation> next = new Animation(100, clock);
    RefCountedGuardedPtr<Animation> owner = new Animation(10, clock);
    owner->setNext(next.get());
    // The callback destroys the animation in the middle of its own step, so step may not touch the
    // object after the call without checking that it still exists.
    owner->setOnProgress([&](double) { owner.reset(); });
    owner->start();
    clock.now += 20;
    // The call goes through a plain pointer because owner is emptied during it. The pointer
    // dangles afterwards.
    Animation* raw = owner.get();
    raw->step();
    EXPECT_FALSE(owner.isAlive());
    // 20 ms are past the 10 ms duration, but the destroyed animation no longer starts its
    // successor.
    EXPECT_FALSE(next->isRunning());
}

TEST(ThrobberPhase, AdvancesWithThePeriodAndWraps) {
    struct Case {
        double now, expected;
    };
    // Only the remainder within the period counts: 12300 leaves 300 of 1000, so 0.3.
    for (const Case& c : {Case{0, 0.0}, Case{100, 0.1}, Case{500, 0.5}, Case{900, 0.9}, Case{1000, 0.0},
                          Case{12300, 0.3}}) {
        EXPECT_NEAR(Throbber::phase(1000, c.now), c.expected, 1e-9) << c.now;
    }
    // Without a time the phase comes from the running clock, so only its range can be checked.
    const double p = Throbber::phase(1000);
    EXPECT_GE(p, 0.0);
    EXPECT_LT(p, 1.0);
}

}  // namespace
}  // namespace vorn::gui::wx
