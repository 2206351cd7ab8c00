#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include "framework/testsupport/EventLoopSupport.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// GTK and its libraries keep allocations until exit that the leak checker
// reports; the sanitizer builds check these tests for everything else.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        wxApp::SetInstance(new App);
        static char name[] = "framework_gui_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

App& app() { return *static_cast<App*>(wxTheApp); }

using vorn::testing_support::runLoopUntil;

TEST(CallAfter, RaisesQueuedSignalsLaterOnTheGuiThreadInQueueOrder) {
    std::vector<std::string> log;
    Signal<> a, b;
    a.connect([&log] { log.push_back(wxThread::IsMain() ? "a" : "a off the GUI thread"); });
    b.connect([&log] { log.push_back("b"); });
    app().callAfter(a);
    app().callAfter(b);
    app().callAfter(a);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(runLoopUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(CallAfter, SignalDestroyedBeforeTheQueueRunsIsSkipped) {
    std::vector<std::string> log;
    auto doomed = std::make_unique<Signal<>>();
    Signal<> kept;
    doomed->connect([&log] { log.push_back("doomed"); });
    kept.connect([&log] { log.push_back("kept"); });
    app().callAfter(*doomed);
    app().callAfter(kept);
    doomed.reset();
    ASSERT_TRUE(runLoopUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
}

TEST(CallAfter, SignalQueuedAgainFromItsSlotIsRaisedOnALaterPass) {
    int raised = 0;
    Signal<> again;
    again.connect([&] {
        if (++raised < 3) app().callAfter(again);
    });
    app().callAfter(again);
    ASSERT_TRUE(runLoopUntil([&] { return raised == 3; }));
}

TEST(CallAfter, QueuesFromManyWorkerThreadsAreAllDeliveredOnTheGuiThread) {
    constexpr int kThreads = 8, kCalls = 100;
    std::vector<std::unique_ptr<Signal<>>> signals;
    std::vector<int> counts(kThreads, 0);
    int offThread = 0;
    for (int t = 0; t < kThreads; ++t) {
        signals.push_back(std::make_unique<Signal<>>());
        signals.back()->connect([&, t] {
            ++counts[t];
            if (!wxThread::IsMain()) ++offThread;
        });
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) app().callAfter(*signals[t]);
        });
    for (auto& w : workers) w.join();
    ASSERT_TRUE(runLoopUntil([&] {
        for (int c : counts)
            if (c != kCalls) return false;
        return true;
    }));
    EXPECT_EQ(offThread, 0);
}

}  // namespace
}  // namespace vorn::gui::wx
