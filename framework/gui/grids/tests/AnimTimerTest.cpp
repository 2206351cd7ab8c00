#include "framework/gui/grids/AnimTimer.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <thread>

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
    EXPECT_EQ(normal->framesPerSecond(), -1);
    EXPECT_EQ(normal->thread().periodMicros(), 41666);
    AnimTimer::setDefaultFramesPerSecond(50);
    EXPECT_EQ(normal->thread().periodMicros(), 20000);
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
    EXPECT_EQ(timer.thread().postedTicks(), 1);
    EXPECT_EQ(ticks, 0);
    runLoopUntil([&] { return ticks >= 10; }, 5s);
    EXPECT_GE(ticks, 10);
    EXPECT_LE(timer.thread().postedTicks(), ticks + 1);
    EXPECT_EQ(timer.thread().sleepMs(), 1);
}

TEST(AnimTimerThread, WaitForTheGuiThreadIsBounded) {
    AnimTimer timer(1000);
    timer.thread().setWaitLimitMs(100);
    runLoopFor(20ms);
    const int before = timer.thread().postedTicks();
    blockGuiThread(350ms);
    const int posted = timer.thread().postedTicks() - before;
    EXPECT_GE(posted, 2);
    EXPECT_LE(posted, 5);
}

TEST(AnimTimerThread, PeriodChangeWakesTheWaitingWorker) {
    AnimTimer timer(1);  // a 1 s period
    // Unanswered, the worker waits after its first request; the new period
    // ends the wait and is the sleep that follows, well under a second.
    blockGuiThread(50ms);
    EXPECT_EQ(timer.thread().postedTicks(), 1);
    timer.thread().setPeriodUs(300);
    blockGuiThread(200ms);
    EXPECT_EQ(timer.thread().postedTicks(), 2);
    EXPECT_EQ(timer.thread().sleepMs(), 1);  // shorter than 1 ms sleeps 1 ms
}

TEST(AnimTimer, ThrottlesWhileTheLoopExits) {
    AnimTimer timer(25);
    timer.thread().setCallback(nullptr, {});  // ticks driven by hand
    int ticks = 0;
    timer.tick.connect([&] { ++ticks; });
    wxEventLoop loop;
    bool ran = false;
    wxTheApp->CallAfter([&] {
        loop.ScheduleExit();
        timer.onThreadTick();
        ran = true;
    });
    loop.Run();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(timer.throttled());
    EXPECT_EQ(timer.thread().periodMicros(), 100000);
    EXPECT_EQ(ticks, 0);
    timer.onThreadTick();
    EXPECT_FALSE(timer.throttled());
    EXPECT_EQ(timer.thread().periodMicros(), 40000);
    EXPECT_EQ(ticks, 1);
}

TEST(AnimTimerThread, DeadCallbackObjectIsSkipped) {
    AnimTimerThread thread;
    int calls = 0;
    {
        GuardedObject receiver;
        thread.setCallback(&receiver, [&] { ++calls; });
        thread.onTick();
        EXPECT_EQ(calls, 1);
    }
    thread.onTick();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vorn::gui::wx
