// The program's crash layer: a fatal signal completes the diagnostic log,
// and the log file is what a report keeps.

#include "app/base/core/CrashReporting.h"

#include "app/base/core/LogFiles.h"
#include "framework/core/Logger.h"
#include "framework/platform/CrashReporter.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <csignal>
#include <memory>
#include <string>

namespace {

using vorn::String;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;
namespace crashreporter = vorn::platform::crashreporter;

TEST(CrashReportingDeathTest, AFatalSignalWritesOutTheBufferedLogBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_TRUE(checkCrashReporterVersion());
    EXPECT_EXIT(
        {
            // The log goes to the error output, which the test reads.
            vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(
                std::make_unique<vorn::logging::FileLoggerPolicy>(std::wstring(L"/dev/stderr"))));
            // Info lines wait in the log's buffer; only the crash handling
            // can have written this one out.
            vorn::logging::info(String("last words"));
            crashreporter::setFlushHook(nullptr);
            if (!installCrashReporter()) std::_Exit(3);
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "<Info> :last words");
}

TEST(CrashReporting, InstallsOnceAndTheCallbackLetsTheReportGoOn) {
    const bool wasInstalled = crashreporter::isInstalled();
    EXPECT_TRUE(installCrashReporter());
    EXPECT_TRUE(installCrashReporter());
    EXPECT_TRUE(crashreporter::isInstalled());
    EXPECT_EQ(crashCallback(), 1);
    if (!wasInstalled) crashreporter::uninstall();
}

TEST(CrashReporting, TheLogFileOfTheRunIsAttached) {
    TempFolder home;
    ScopedEnvironment env;
    env.set("HOME", home.str());
    env.set("XDG_CONFIG_HOME", home.file("config"));
    env.set("XDG_DATA_HOME", home.file("data"));
    const String previousPath = logFilePath;

    setUpLogging(nullptr);
    EXPECT_FALSE(logFilePath.empty());
    EXPECT_EQ(crashreporter::attachedFile("Log File"), logFilePath.utf8_string());

    // Attaching follows the current run's file.
    logFilePath = String::FromUTF8(home.file("other.log"));
    attachLogFile();
    EXPECT_EQ(crashreporter::attachedFile("Log File"), home.file("other.log"));

    delete wxLog::SetActiveTarget(nullptr);
    vorn::logging::Logger::install(nullptr);
    logFilePath = previousPath;
}

}  // namespace
