/*
 * Runs real shell commands and small programs through Process and startDetachedProcess, and checks
 * output, exit codes, statuses and failures. Most tests use Child, which turns the process's
 * signals into counters and last values. Those signals arrive while the event loop runs, so a test
 * starts a child, runs the loop until a condition holds, and then looks at the results.
 */
#include "framework/services/system/Process.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include <signal.h>

namespace fs = std::filesystem;
using namespace vorn;
using namespace std::chrono_literals;

namespace {

using vorn::testing_support::runLoopUntil;

// A child with its end reported on the GUI thread.
struct Child {
    Process process;
    int ends = 0;
    int exitCode = -1;
    ProcessStatus status = ProcessStatus::NotStarted;
    int outputSignals = 0;
    SignalConnection c1, c2;

    // The handlers capture this, so a Child must stay at the address where it was built.
    Child() {
        c1 = process.statusChanged().connect([this](int code, ProcessStatus s) {
            ++ends;
            exitCode = code;
            status = s;
        });
        c2 = process.outputAvailable().connect([this] { ++outputSignals; });
    }

    void start(const std::vector<String>& arguments) { process.startWithNotifications(arguments); }
    // The condition is true at once when an end was counted earlier. A test that starts the same
    // Child twice has to wait for the higher count itself.
    bool waitForEnd(std::chrono::milliseconds limit = 5s) {
        return runLoopUntil([this] { return ends > 0; }, limit);
    }
};

TEST(ProcessTest, CollectsOutputAndReportsTheExit) {
    Child child;
    child.start({L"/bin/echo", L"hello", L"world"});
    // The event loop has not run yet, so the process must still count as running even if echo is
    // already done.
    EXPECT_TRUE(child.process.isRunning());
    ASSERT_TRUE(child.waitForEnd());
    EXPECT_EQ(child.status, ProcessStatus::Exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_FALSE(child.process.isRunning());
    EXPECT_EQ(child.outputSignals, 1);
    EXPECT_EQ(child.process.takeOutput(), "hello world\n");
    // Taking the output empties it, so a second call finds nothing.
    EXPECT_EQ(child.process.takeOutput(), "");
    EXPECT_EQ(child.ends, 1);
}

TEST(ProcessTest, ArgumentsReachTheChildUnchanged) {
    const std::vector<String> tricky = {L"two words", L"it's", L"\"quoted\"", L"a;b && c", L"$(echo no)",
                                        L"`no`", L"back\\slash", L"", L"*", L"\u00e9t\u00e9"};
    // The word sh after the script becomes $0, so the tricky arguments start at $1 and "$@" passes
    // on each one whole. The brackets make an empty argument visible as [].
    std::vector<String> arguments = {L"/bin/sh", L"-c", L"for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", L"sh"};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    Child child;
    child.start(arguments);
    ASSERT_TRUE(child.waitForEnd());
    std::string expected;
    for (const String& a : tricky) expected += "[" + std::string(a.utf8_str()) + "]\n";
    EXPECT_EQ(child.process.takeOutput(), expected);
    EXPECT_EQ(child.status, ProcessStatus::Exited);
}

TEST(ProcessTest, ExitCodesAndCrashesAreTold) {
    // A crash code carries the signal in its low byte: SIGSEGV is 11 on Linux, which gives
    // 0xC000000B. That value does not fit a positive int, so the codes are held and compared as
    // unsigned.
    const struct {
        std::vector<String> arguments;
        uint32_t code;
        ProcessStatus status;
    } cases[] = {
        {{L"/bin/false"}, 1, ProcessStatus::Exited},
        {{L"/bin/sh", L"-c", L"exit 7"}, 7, ProcessStatus::Exited},
        {{L"/bin/sh", L"-c", L"kill -SEGV $$"}, 0xC000000Bu, ProcessStatus::Crashed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments.back().utf8_str()));
        Child child;
        child.start(c.arguments);
        ASSERT_TRUE(child.waitForEnd());
        EXPECT_EQ(static_cast<uint32_t>(child.exitCode), c.code);
        EXPECT_EQ(child.process.exitCode(), c.code);
        EXPECT_EQ(child.status, c.status);
    }
}

// A detached program is not waited for, but whoever asks learns how it
// ended: by itself with status 0, or not.
TEST(ProcessTest, ADetachedProgramsEndIsToldToWhoAsked) {
    const struct {
        std::vector<String> arguments;
        bool succeeded;
    } cases[] = {
        {{L"/bin/true"}, true},
        {{L"/bin/sh", L"-c", L"exit 3"}, false},
        {{L"/bin/sh", L"-c", L"kill -TERM $$"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arguments.back().utf8_str()));
        std::atomic<int> told{0};
        // Starts as the opposite of the expected answer, so a callback that never stores its
        // result cannot pass.
        std::atomic<bool> succeeded{!c.succeeded};
        startDetachedProcess(c.arguments, [&](bool ok) {
            // The result is stored before the count goes up; once the loop sees the count, the
            // result is there. The callback refers to locals, which is why the wait must succeed
            // before they go out of scope.
            succeeded = ok;
            ++told;
        });
        ASSERT_TRUE(runLoopUntil([&] { return told.load() > 0; }));
        EXPECT_EQ(succeeded.load(), c.succeeded);
        EXPECT_EQ(told.load(), 1);
    }
    // A program that cannot be started is told by an exception at the call, not through the
    // callback.
    EXPECT_THROW(startDetachedProcess({L"/no/such/program"}, [](bool) {}), WinApiException);
}

TEST(ProcessTest, HangingChildIsKilledOrClosed) {
    for (bool kill : {true, false}) {
        SCOPED_TRACE(kill ? "kill" : "close");
        Child child;
        const auto started = std::chrono::steady_clock::now();
        child.start({L"/bin/sleep", L"30"});
        // Shows that the child is still running after 150 ms, so the end seen later comes from
        // kill or close.
        EXPECT_FALSE(child.waitForEnd(150ms));
        if (kill)
            child.process.kill();
        else
            child.process.close();
        ASSERT_TRUE(child.waitForEnd());
        // The sleep would last 30 seconds by itself, so an end within 5 shows that it was cut
        // short.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        if (kill) {
            EXPECT_EQ(child.status, ProcessStatus::Killed);
            EXPECT_EQ(static_cast<uint32_t>(child.exitCode), kKilledExitCode);
        } else {
            EXPECT_EQ(child.status, ProcessStatus::Closed);
        }
    }
}

// Covers a missing program, an empty argument list and a start while a child is running. The
// refused start leaves the running child alone: it can still be killed and its end still arrives.
TEST(ProcessTest, StartFailuresAreReported) {
    Child child;
    EXPECT_THROW(child.start({L"/no/such/program"}), WinApiException);
    EXPECT_EQ(child.process.status(), ProcessStatus::FailedToStart);
    EXPECT_THROW(child.start({}), WinApiException);

    child.start({L"/bin/sleep", L"30"});
    try {
        child.start({L"/bin/echo"});
        ADD_FAILURE() << "a second start went through";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("Process already running"));
    }
    child.process.kill();
    ASSERT_TRUE(child.waitForEnd());
    // Once it has ended the process starts again.
    child.start({L"/bin/echo", L"again"});
    // The count is still 1 from the killed sleep, so waitForEnd would return before echo has
    // finished; the condition waits for 2.
    ASSERT_TRUE(runLoopUntil([&] { return child.ends == 2; }));
    EXPECT_EQ(child.process.takeOutput(), "again\n");
}

TEST(ProcessTest, ErrorOutputIsSeparateOrMerged) {
    const std::vector<String> arguments = {L"/bin/sh", L"-c", L"echo out; echo err >&2"};
    {
        Child child;
        child.start(arguments);
        ASSERT_TRUE(child.waitForEnd());
        EXPECT_EQ(child.process.takeOutput(), "out\n");
        EXPECT_EQ(child.process.takeErrorOutput(), "err\n");
    }
    {
        Child child;
        // Has to be set before the start. Both streams then arrive in the order they were written,
        // and the error output stays empty.
        child.process.setMergeError(true);
        child.start(arguments);
        ASSERT_TRUE(child.waitForEnd());
        EXPECT_EQ(child.process.takeOutput(), "out\nerr\n");
        EXPECT_EQ(child.process.takeErrorOutput(), "");
    }
}

TEST(ProcessTest, LargeOutputAndWorkingDirectory) {
    Child child;
    // Far more than a pipe holds, so the child blocks until it is read.
    child.start({L"/bin/sh", L"-c", L"i=0; while [ $i -lt 3000 ]; do echo 0123456789012345678901234567890123456789; "
                                    L"i=$((i+1)); done"});
    std::string collected;
    // The condition drains the output on each turn, which lets the blocked child go on writing.
    ASSERT_TRUE(runLoopUntil([&] {
        collected += child.process.takeOutput();
        return child.ends > 0;
    }));
    // Picks up what came in after the last take inside the loop.
    collected += child.process.takeOutput();
    // Each line is 40 digits and a newline, so 3000 lines make 123,000 bytes.
    EXPECT_EQ(collected.size(), 3000u * 41);

    // pwd prints the real folder, so links in the temporary path are resolved first; otherwise the
    // two texts could differ.
    const fs::path folder = fs::canonical(fs::temp_directory_path());
    Child pwd;
    pwd.process.setWorkingDirectory(fromFsPath(folder));
    pwd.start({L"/bin/pwd"});
    ASSERT_TRUE(pwd.waitForEnd());
    EXPECT_EQ(pwd.process.takeOutput(), folder.string() + "\n");

    // Folders and arguments named in the users' own letters, and a folder
    // copied from elsewhere whose name is not UTF-8: the child gets the bytes.
    testing_support::TempFolder named;
    const fs::path base = fs::canonical(named.path());
    // The literals are split because a hex escape takes in all hex digits that follow: \x9C
    // directly before "bung" would swallow the b. The lone byte FC in the last name is not valid
    // UTF-8.
    for (const char* name :
         {"\xC3\x9C" "bung \xC3\xB8", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC", "Pr\xFC" "fstand"}) {
        SCOPED_TRACE(name);
        fs::create_directories(base / name);
        Child inside;
        inside.process.setWorkingDirectory(fromFsPath(base / name));
        // The folder's path is also passed as $0, so each name is tested twice: as working
        // directory and as argument.
        inside.start({L"/bin/sh", L"-c", L"/bin/pwd; printf '%s\\n' \"$0\"", fromFsPath(base / name)});
        ASSERT_TRUE(inside.waitForEnd());
        EXPECT_EQ(inside.process.takeOutput(), (base / name).string() + "\n" + (base / name).string() + "\n");
    }
}

// A child that writes far more than its owner takes waits in its write:
// what waits to be taken stays within the limit, and nothing is lost.
TEST(ProcessTest, AFastChildWaitsForItsOwnerAndLosesNothing) {
    // Six times the limit, so the child cannot finish while nothing is taken.
    constexpr std::size_t kWritten = 6 * kProcessOutputLimit;
    Child child;
    child.process.setMergeError(true);
    child.start({L"/bin/sh", L"-c", String(L"head -c ") + String(std::to_wstring(kWritten)) + L" /dev/zero"});
    ASSERT_TRUE(runLoopUntil([&] { return child.outputSignals > 0; }));
    // Nothing taken meanwhile: the child cannot have written it all.
    EXPECT_FALSE(runLoopUntil([&] { return child.ends > 0; }, 500ms));
    std::size_t collected = 0;
    std::size_t largest = 0;
    ASSERT_TRUE(runLoopUntil([&] {
        // The size of a single take shows how much had piled up since the one before, and the
        // largest is kept for the check against the limit.
        const std::size_t taken = child.process.takeOutput().size();
        collected += taken;
        largest = std::max(largest, taken);
        return child.ends > 0;
    }, 20s));
    const std::size_t last = child.process.takeOutput().size();
    collected += last;
    largest = std::max(largest, last);
    EXPECT_EQ(collected, kWritten);
    // Allows 1 MiB above the limit for data already on its way when the limit is reached.
    EXPECT_LE(largest, kProcessOutputLimit + (std::size_t(1) << 20));
    EXPECT_EQ(child.status, ProcessStatus::Exited);
}

TEST(ProcessTest, DestroyingARunningProcessEndsTheChild) {
    int pid = -1;
    {
        Process process;
        process.startWithNotifications({L"/bin/sleep", L"30"});
        pid = process.processId();
        ASSERT_GT(pid, 0);
    }
    // Reaped, not only killed: no such child any more.
    EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
