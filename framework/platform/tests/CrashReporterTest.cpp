#include "framework/platform/CrashReporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace vorn::platform::crashreporter {
namespace {

TEST(CrashReporter, RecordsEachThreadsInstallAndUninstall) {
    const int before = installedThreadCount();
    bool seenInside = false;
    bool seenAfter = true;
    std::thread worker([&] {
        installThread(0);
        installThread(0);  // a second install is not counted twice
        seenInside = isThreadInstalled();
        uninstallThread();
        uninstallThread();
        seenAfter = isThreadInstalled();
    });
    worker.join();
    EXPECT_TRUE(seenInside);
    EXPECT_FALSE(seenAfter);
    EXPECT_FALSE(isThreadInstalled());
    EXPECT_EQ(installedThreadCount(), before);
}

void writeFlushMarker() {
    const char text[] = "diagnostic log flushed\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
}

TEST(CrashReporterDeathTest, FatalSignalRunsTheFlushHookThenEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setFlushHook(&writeFlushMarker);
            install();
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "diagnostic log flushed");
    EXPECT_EXIT(
        {
            setFlushHook(&writeFlushMarker);
            install();
            std::abort();
        },
        testing::KilledBySignal(SIGABRT), "diagnostic log flushed");
}

TEST(CrashReporter, UninstallPutsThePreviousHandlersBack) {
    struct sigaction before = {};
    sigaction(SIGSEGV, nullptr, &before);
    install();
    EXPECT_TRUE(isInstalled());
    uninstall();
    EXPECT_FALSE(isInstalled());
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vorn::platform::crashreporter
