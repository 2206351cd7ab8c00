/*
 * Tests the timing classes in two groups. The clocks, stopwatch and frame timers read FakeTicks,
 * so the 32-bit millisecond tick can be placed just before its wrap and results worked out
 * exactly. The TimerService tests use the one shared service in real time: shots report through
 * their fired signal while the event loop runs, so these tests pump it with runLoopUntil and check
 * order and time bounds, not exact moments.
 */
#include "framework/services/threads/Timer.h"

#include <gtest/gtest.h>

#include "framework/testsupport/EventLoopSupport.h"

#include "framework/testsupport/ConsoleApp.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

class FakeTicks : public TickSource {
public:
    uint32_t milliseconds() const override { return tick; }
    LocalTimeOfDay localTime() const override { return local; }
    uint32_t tick = 0;
    LocalTimeOfDay local;
};

TEST(MonotonicMs, AdvancesByTheTrueElapsedTimeAcrossTheTickWrap) {
    struct Step {
        uint32_t tick;
        uint64_t expected;
    };
    // The last step moves from 0x80000000 to 5, a distance of 0x80000005. That is more than half
    // the range and must still count as forward, so the difference has to be taken unsigned.
    const Step steps[] = {
        {0xFFFFFF00u, 0xFFFFFF00ull},
        {0xFFFFFFF0u, 0xFFFFFFF0ull},
        {0x00000010u, 0x100000010ull},  // wrapped: +0x20, carried into the high word
        {0x00000010u, 0x100000010ull},
        {0x80000000u, 0x180000000ull},
        {0x00000005u, 0x200000005ull},
    };
    FakeTicks ticks;
    MonotonicMs clock(ticks);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        ticks.tick = step.tick;
        EXPECT_EQ(clock.now(), step.expected);
    }
}

TEST(Stopwatch, MeasuresFromItsFirstReadingAcrossTheWrap) {
    FakeTicks ticks;
    ticks.tick = 0xFFFFFFFEu;
    Stopwatch watch(ticks);
    ticks.tick = 3;
    // Unsigned subtraction carries over the wrap: 3 - 0xFFFFFFFE is 5 modulo 2^32.
    EXPECT_EQ(watch.elapsed(), 5u);
}

TEST(FrameTimer, FollowsTheTickAndResynchronisesWhenItGoesBack) {
    FakeTicks ticks;
    ticks.local = {10, 0, 0, 0};
    ticks.tick = 5000;
    FrameTimer timer(ticks);
    timer.restart();
    // Milliseconds since midnight: 10 hours * 3600000.
    EXPECT_EQ(timer.now(), 36000000);
    ticks.tick = 6500;
    EXPECT_EQ(timer.update(), 36001500);
    EXPECT_EQ(timer.latestTick(), 6500u);

    ticks.tick = 100;  // wrapped or went back
    ticks.local = {10, 0, 2, 250};
    // A tick below the last one says nothing about the time passed, so the timer takes the local
    // time afresh, 10:00:02.250, and counts on from tick 100. Tick 130 then adds 30.
    EXPECT_EQ(timer.update(), 36002250);
    EXPECT_EQ(timer.startTick(), 100u);
    ticks.tick = 130;
    EXPECT_EQ(timer.update(), 36002280);
}

TEST(FrameTimerMicros, CountsMicrosecondsSinceMidnightAndRestartsOnAWrap) {
    FakeTicks ticks;
    ticks.local = {10, 0, 0, 0};
    // 4096 ms short of the wrap, so the 1500 added below still stays under it.
    ticks.tick = 0xFFFFF000u;
    FrameTimerMicros timer(ticks);
    timer.restart();
    ticks.tick += 1500;
    timer.update();
    EXPECT_EQ(timer.now(), 36001500000ull);
    // Start and latest tick are kept in microseconds here, so 1500 ms appear as 1500000.
    EXPECT_EQ(timer.latestTick() - timer.startTick(), 1500000u);

    ticks.tick = 200;  // the millisecond tick wrapped between two updates
    ticks.local = {10, 0, 5, 0};
    timer.update();
    EXPECT_EQ(timer.now(), 36005000000ull);
    EXPECT_EQ(timer.startTick(), 200000u);
}

TEST(FrameTimerWithStart, StampsItsStartInMicroseconds) {
    FakeTicks ticks;
    ticks.local = {0, 1, 0, 0};
    ticks.tick = 4000000;
    FrameTimerWithStart timer(ticks);
    // The constructor has already started the timer, with no restart() call. The tick of 4000000
    // ms is scaled by 1000, while now() gives the one minute since midnight in milliseconds.
    EXPECT_EQ(timer.startMicros(), 4000000000ull);
    EXPECT_EQ(timer.timer().now(), 60000);
}


using vorn::testing_support::runLoopUntil;

struct Fired {
    std::string name;
    uint64_t at;
};

class TimerServiceTest : public testing::Test {
protected:
    // Shared by the whole process. Each test waits until its own shots have fired, because their
    // handlers point into this fixture and must not run after it is gone.
    TimerService& service = TimerService::instance();
    std::vector<Fired> fired;

    // Callers may drop the returned reference at once, as most of the tests do; the service keeps
    // the shot until it fires.
    RefCountedGuardedPtr<TimerSingleShot> shot(const std::string& name, uint32_t ms) {
        auto s = service.singleShot(ms);
        s->fired.connect([this, name] { fired.push_back({name, service.now()}); });
        return s;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& f : fired) out.push_back(f.name);
        return out;
    }
};

TEST_F(TimerServiceTest, ShotsFireInDeadlineOrderAndNoneEarly) {
    // Taken before any shot is made, so each measured delay can only come out longer than the one
    // asked for.
    const uint64_t start = service.now();
    // Shots due in the same tick fire in creation order, so the deadlines lie
    // far enough apart that a loaded machine still ticks between them.
    shot("500", 500);
    shot("10", 10);
    shot("250", 250);
    ASSERT_TRUE(runLoopUntil([&] { return fired.size() == 3; }));
    EXPECT_EQ(names(), (std::vector<std::string>{"10", "250", "500"}));
    // The name doubles as the delay in milliseconds.
    for (const auto& f : fired) EXPECT_GE(f.at - start, std::stoull(f.name)) << f.name;
}

TEST_F(TimerServiceTest, ShotsDueTogetherFireInCreationOrderInOneTick) {
    // One absolute deadline for all three. Separate delays could straddle a tick and give them
    // different deadlines.
    const uint64_t due = service.now() + 15;
    for (const char* name : {"a", "b", "c"}) {
        auto s = service.singleShotAt(due);
        s->fired.connect([this, name] { fired.push_back({name, service.now()}); });
    }
    ASSERT_TRUE(runLoopUntil([&] { return fired.size() == 3; }));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TimerServiceTest, ZeroDelayFiresFromTheLoopAndShotsMadeWhileFiringWaitForALaterTick) {
    auto first = shot("first", 0);
    // Added as a second handler to a shot that already records its name. The shot made in here
    // also has no delay, yet it must come after "second", which was already pending.
    first->fired.connect([this] {
        auto later = service.singleShot(0);
        later->fired.connect([this] { fired.push_back({"made while firing", 0}); });
    });
    shot("second", 0);
    EXPECT_TRUE(fired.empty());  // never inside singleShot
    ASSERT_TRUE(runLoopUntil([&] { return fired.size() == 3; }));
    EXPECT_EQ(names(), (std::vector<std::string>{"first", "second", "made while firing"}));
}

TEST_F(TimerServiceTest, EarlierShotRestartsTheRunningTimer) {
    const uint64_t start = service.now();
    shot("late", 400);
    shot("early", 10);
    ASSERT_TRUE(runLoopUntil([&] { return !fired.empty(); }));
    EXPECT_EQ(fired[0].name, "early");
    // 300 lies between the two delays: had the timer kept its first 400 ms interval, the early
    // shot would arrive too late for this bound.
    EXPECT_LT(fired[0].at - start, 300u);
    ASSERT_TRUE(runLoopUntil([&] { return fired.size() == 2; }));
    EXPECT_GE(fired[1].at - start, 400u);
}

TEST_F(TimerServiceTest, ReleasingTheCallersReferenceDoesNotCancelButADeadReceiverIsSkipped) {
    struct Listener : GuardedObject {
        void onFired() { ++calls; }
        int calls = 0;
    };
    auto gone = std::make_unique<Listener>();
    Listener kept;
    {
        auto s = service.singleShot(5);
        s->fired.connect(gone.get(), &Listener::onFired);
        s->fired.connect(&kept, &Listener::onFired);
        // Observes the shot without keeping it alive, so a non-null pointer after s.reset() shows
        // that someone else holds a reference.
        GuardedPtr<TimerSingleShot> watch(s.get());
        s.reset();
        EXPECT_FALSE(watch.isNull());  // the service holds it
    }
    // Destroyed after connecting but before the loop runs. The dead receiver was connected first,
    // so the call to kept also shows that skipping it does not stop the rest.
    gone.reset();
    ASSERT_TRUE(runLoopUntil([&] { return kept.calls == 1; }));
}

}  // namespace
}  // namespace vorn
