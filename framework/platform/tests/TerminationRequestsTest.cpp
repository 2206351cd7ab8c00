#include "framework/platform/TerminationRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace vorn::platform {
namespace {

TEST(TerminationRequests, TermAndIntReachTheHandlerOutsideSignalContext) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> seen;
    const auto caller = std::this_thread::get_id();
    bool onOtherThread = true;
    ASSERT_TRUE(installTerminationHandler([&](int signal) {
        std::lock_guard lock(mutex);
        seen.push_back(signal);
        onOtherThread = onOtherThread && std::this_thread::get_id() != caller;
        changed.notify_all();
    }));
    std::raise(SIGTERM);
    std::raise(SIGINT);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() == 2; }));
    }
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
    EXPECT_TRUE(onOtherThread);
    uninstallTerminationHandler();
    struct sigaction now = {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace vorn::platform
