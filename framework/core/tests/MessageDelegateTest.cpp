#include "framework/core/MessageDelegate.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/init.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;

using testing_support::runLoopFor;
using testing_support::runLoopUntil;

class MessageDelegateTest : public testing::Test {
protected:
    void SetUp() override { runLoopFor(5ms); }  // nothing left over from earlier tests
};

TEST_F(MessageDelegateTest, PostedDelegatesRunOnTheGuiThreadInPostingOrder) {
    constexpr int kThreads = 4;
    constexpr int kPosts = 50;
    std::mutex mutex;
    std::vector<std::vector<int>> order(kThreads);
    std::atomic<int> ran{0};
    std::atomic<int> offThread{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i)
                EXPECT_TRUE(postDelegate(
                    [&](int thread, int seq) {
                        if (!wxThread::IsMain()) offThread.fetch_add(1);
                        std::lock_guard lock(mutex);
                        order[thread].push_back(seq);
                        ran.fetch_add(1);
                    },
                    t, i));
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(ran.load(), 0);  // nothing runs before the event loop does
    ASSERT_TRUE(runLoopUntil([&] { return ran.load() == kThreads * kPosts; }));
    EXPECT_EQ(offThread.load(), 0);
    for (const auto& seqs : order) {
        ASSERT_EQ(seqs.size(), size_t(kPosts));
        for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seqs[i], i);
    }
}

TEST_F(MessageDelegateTest, SendOnTheGuiThreadRunsAtOnceAheadOfQueuedDelegates) {
    std::vector<std::string> log;
    postDelegate([&log] { log.push_back("posted"); });
    EXPECT_TRUE(MessageDelegateServer::instance().send(makeMessageDelegate([&log] { log.push_back("sent"); })));
    EXPECT_EQ(log, (std::vector<std::string>{"sent"}));
    ASSERT_TRUE(runLoopUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), "posted");
}

TEST_F(MessageDelegateTest, SendFromAWorkerReturnsAfterTheDelegateRanOnTheGuiThread) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> sawRun{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sendDelegate([&](const std::string& text) { ranOnMain = wxThread::IsMain() && text == "payload"; },
                     std::string("payload"));
        sawRun = ranOnMain.load();
        done = true;
    });
    ASSERT_TRUE(runLoopUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(sawRun);
}

TEST_F(MessageDelegateTest, TimedOutSendRunsLaterOnceAndItsStaleWakeUpReachesNoLaterSender) {
    std::mutex mutex;
    std::vector<std::string> events;
    auto note = [&](const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    };
    std::atomic<bool> firstReturned{false};
    std::atomic<bool> done{false};
    bool firstAnswered = true;
    // Blocks the GUI thread until the first send has given up.
    postDelegate([&] {
        while (!firstReturned.load()) std::this_thread::sleep_for(1ms);
    });
    std::thread worker([&] {
        firstAnswered = MessageDelegateServer::instance().send(
            makeMessageDelegate([&] { note("stale ran"); }), 50ms);
        note("stale send returned");
        firstReturned = true;
        const bool second = MessageDelegateServer::instance().send(makeMessageDelegate([&] {
            std::this_thread::sleep_for(20ms);  // a wake-up from the stale delegate would come first
            note("second ran");
        }));
        note(second ? "second send returned true" : "second send returned false");
        done = true;
    });
    ASSERT_TRUE(runLoopUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_FALSE(firstAnswered);
    EXPECT_EQ(events, (std::vector<std::string>{"stale send returned", "stale ran", "second ran",
                                                "second send returned true"}));
}

TEST_F(MessageDelegateTest, DelegateThatThrowsWakesItsSenderWithFailure) {
    // The exception leaves the delegate into the loop, which goes on.
    testing_support::TestConsoleApp& app = testing_support::consoleApp();
    app.escaped.clear();
    app.collectEscaped = true;
    std::atomic<int> answer{-1};
    std::chrono::steady_clock::duration waited{};
    std::thread worker([&] {
        const auto begin = std::chrono::steady_clock::now();
        answer = MessageDelegateServer::instance().send(
            makeMessageDelegate([] { throw std::runtime_error("delegate failed"); }), 20s);
        waited = std::chrono::steady_clock::now() - begin;
    });
    ASSERT_TRUE(runLoopUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    EXPECT_LT(waited, 5s);
    app.collectEscaped = false;
    EXPECT_EQ(app.escaped, (std::vector<std::string>{"delegate failed"}));
}

TEST_F(MessageDelegateTest, DelegateForATargetThatDiedMeanwhileStillRunsAndSeesNull) {
    struct Target : GuardedObject {};
    auto* target = new Target;
    std::atomic<int> outcome{-1};
    std::thread worker([&, guarded = GuardedPtr<Target>(target)] {
        postDelegate([&outcome](const GuardedPtr<Target>& p) { outcome = p.get() ? 1 : 0; }, guarded);
    });
    worker.join();
    delete target;
    ASSERT_TRUE(runLoopUntil([&] { return outcome.load() != -1; }));
    EXPECT_EQ(outcome.load(), 0);
}

TEST_F(MessageDelegateTest, SignalProxyDelegateEmitsOnlyWhileTheSignalLives) {
    std::vector<int> received;
    auto live = std::make_unique<Signal<int>>();
    auto doomed = std::make_unique<Signal<int>>();
    live->connect([&received](int v) { received.push_back(v); });
    doomed->connect([&received](int v) { received.push_back(-v); });
    std::thread worker([proxyLive = SignalProxy<int>(*live), proxyDoomed = SignalProxy<int>(*doomed)] {
        postDelegate(proxyDoomed, 1);
        postDelegate(proxyLive, 2);
    });
    worker.join();
    doomed.reset();
    EXPECT_TRUE(runLoopUntil([&] { return !received.empty(); })) << "the live signal's delegate never ran";
    runLoopFor(30ms);  // room for the doomed one's, which must not run
    EXPECT_EQ(received, (std::vector<int>{2}));
}

TEST_F(MessageDelegateTest, RegisteringTheSameDelegateTwiceIsRefused) {
    int runs = 0;
    MessageDelegate* delegate = makeMessageDelegate([&runs] { ++runs; });
    auto& server = MessageDelegateServer::instance();
    EXPECT_TRUE(server.post(delegate));
    EXPECT_THROW(server.post(delegate), MessageDelegateServerCorruptedException);
    EXPECT_TRUE(runLoopUntil([&] { return runs > 0; })) << "the delegate never ran";
    runLoopFor(20ms);  // room for a second run, which must not come
    EXPECT_EQ(runs, 1);
}

TEST(MessageDelegateTypeName, IsReadable) {
    EXPECT_EQ(delegateTypeName(typeid(SignalProxy<int>)), "vorn::SignalProxy<int>");
    const SendDelegateFailure failure(String(delegateTypeName(typeid(int)).c_str()));
    EXPECT_STREQ(failure.what(), "SendDelegateFailure: int");
}

struct ReportsItsFate {
    ReportsItsFate() = default;
    ReportsItsFate(const ReportsItsFate&) = default;
    ~ReportsItsFate() {
        if (*armed && !*ran) std::fputs("queued delegate deleted without running\n", stderr);
    }
    void operator()() const { *ran = true; }
    std::shared_ptr<bool> ran = std::make_shared<bool>(false);
    std::shared_ptr<bool> armed = std::make_shared<bool>(false);
};

TEST(MessageDelegateDeathTest, DelegatesStillQueuedAtExitAreDeletedUnrun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ReportsItsFate functor;
            postDelegate(functor);
            *functor.armed = true;
            wxEntryCleanup();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "queued delegate deleted without running");
}

// Many workers post and send at once while the GUI thread runs its loop and
// the object their delegates point at dies half-way.
TEST_F(MessageDelegateTest, ManyThreadsPostAndSendWhileTheTargetDies) {
    struct Target : GuardedObject {
        int hits = 0;
    };
    constexpr int kPosters = 6, kPosts = 300, kSenders = 4, kSends = 40;
    auto* target = new Target;
    std::atomic<int> ran{0}, sentOk{0}, finished{0}, sawDead{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kPosters; ++t)
        workers.emplace_back([&, guarded = GuardedPtr<Target>(target)] {
            for (int i = 0; i < kPosts; ++i)
                postDelegate(
                    [&](const GuardedPtr<Target>& p) {
                        if (Target* live = p.get())
                            ++live->hits;
                        else
                            sawDead.fetch_add(1);
                        ran.fetch_add(1);
                    },
                    guarded);
            finished.fetch_add(1);
        });
    for (int t = 0; t < kSenders; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < kSends; ++i)
                if (MessageDelegateServer::instance().send(makeMessageDelegate([&] { ran.fetch_add(1); })))
                    sentOk.fetch_add(1);
            finished.fetch_add(1);
        });
    const int total = kPosters * kPosts + kSenders * kSends;
    // One loop throughout: the toolkit's wake-up of its active loop is not
    // safe against the loop being replaced while workers post.
    ASSERT_TRUE(runLoopUntil(
        [&] {
            if (target && ran.load() >= total / 2) {
                delete target;
                target = nullptr;
            }
            return finished.load() == kPosters + kSenders && ran.load() == total;
        },
        10s));
    for (auto& w : workers) w.join();
    EXPECT_EQ(sentOk.load(), kSenders * kSends);
    EXPECT_EQ(ran.load(), total);
}

}  // namespace
}  // namespace vorn
