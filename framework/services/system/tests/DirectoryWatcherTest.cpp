#include "framework/services/system/DirectoryWatcher.h"

#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <wx/thread.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Longer than any notice takes even on a loaded machine; the tests wait for
// events, so a fast machine never waits this long.
constexpr auto kPatience = 10s;

class DirectoryWatcherTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(root + "/Watched/sub"); }
    void TearDown() override { watcher.stop(); }
    String path(const std::string& relative) const { return fromNativePath(root + "/" + relative); }
    void touch(const std::string& relative) { std::ofstream(root + "/" + relative) << "x"; }

    // Waits, without running the GUI thread's loop, until the watcher thread
    // has dropped entries down to count.
    bool waitForEntryCount(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (watcher.thread()->entryCount() != count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        return watcher.thread()->entryCount() == count;
    }
    // Waits, without running the GUI thread's loop, until the watcher thread
    // has seen every change made so far: the system reports changes in
    // order, so once the watcher has dropped a folder deleted after them it
    // has seen them.
    void waitUntilTheWatcherSawEverything() {
        const std::size_t count = watcher.thread()->entryCount();
        fs::create_directories(root + "/marker");
        SignalConnection marker = watcher.watch(path("marker"), [](const String&) {});
        ASSERT_TRUE(marker.isConnected());
        fs::remove_all(root + "/marker");
        ASSERT_TRUE(waitForEntryCount(count));
    }
    // Runs the GUI thread until every notice the watcher thread has posted
    // so far has been handled. The watcher posts under the lock that
    // entryCount() takes, so once that returns, what it handled is queued;
    // the queue runs in order, so the marker posted after it runs last.
    bool handlePostedNotices() {
        watcher.thread()->entryCount();
        auto marker = std::make_shared<bool>(false);
        postDelegate([marker] { *marker = true; });
        return runLoopUntil([&] { return *marker; }, kPatience);
    }

    testing_support::TempFolder folder{"dirwatch"};
    const std::string root = folder.str();
    DirectoryWatcher watcher;
};

TEST_F(DirectoryWatcherTest, ListenersRunOnTheGuiThreadOncePerBurst) {
    std::vector<String> calls;
    SignalConnection connection = watcher.watch(path("Watched"), [&](const String& p) {
        EXPECT_TRUE(wxThread::IsMain());
        calls.push_back(p);
    });
    ASSERT_TRUE(connection.isConnected());
    // Several changes, each seen by the watcher thread before the GUI thread
    // runs: one notice.
    for (const char* file : {"Watched/a", "Watched/sub/b", "Watched/c"}) {
        touch(file);
        ASSERT_NO_FATAL_FAILURE(waitUntilTheWatcherSawEverything());
    }
    ASSERT_TRUE(handlePostedNotices());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], path("Watched"));

    // The notice is delivered: the next change gives the next call. The
    // file's creation and its write may come as one notice or two, and the
    // loop may run both before it looks.
    touch("Watched/sub/d");
    EXPECT_TRUE(runLoopUntil([&] { return calls.size() >= 2; }, kPatience)) << calls.size() << " calls";
}

TEST_F(DirectoryWatcherTest, OneEntryServesTheSameFolderInAnotherCase) {
    fs::create_directories(root + "/watched");  // may be the same folder on a case-folding file system
    int first = 0, second = 0;
    SignalConnection a = watcher.watch(path("Watched"), [&](const String&) { ++first; });
    SignalConnection b = watcher.watch(path("WATCHED"), [&](const String&) { ++second; });
    ASSERT_TRUE(a.isConnected());
    ASSERT_TRUE(b.isConnected());
    EXPECT_EQ(watcher.thread()->entryCount(), 1u);
    touch("Watched/x");
    // The file's creation and its write may come as one notice or two.
    EXPECT_TRUE(runLoopUntil([&] { return first >= 1 && second >= 1; }, kPatience));
    EXPECT_EQ(first, second);
}

TEST_F(DirectoryWatcherTest, DroppedListenersCloseTheirFolderAtTheNextWatch) {
    fs::create_directories(root + "/other");
    int calls = 0;
    {
        SignalConnection gone = watcher.watch(path("Watched"), [&](const String&) { ++calls; });
        ASSERT_TRUE(gone.isConnected());
    }
    int keptCalls = 0;
    SignalConnection kept = watcher.watch(path("other"), [&](const String&) { ++keptCalls; });
    EXPECT_EQ(watcher.thread()->entryCount(), 1u);
    touch("Watched/x");
    // A change in the folder still watched comes after: by the time its
    // notice is handled, one for the dropped folder would have been too.
    touch("other/y");
    ASSERT_TRUE(runLoopUntil([&] { return keptCalls > 0; }, kPatience));
    ASSERT_TRUE(handlePostedNotices());
    EXPECT_EQ(calls, 0);
}

TEST_F(DirectoryWatcherTest, DeletedFolderDropsItsEntryAndCallsNobody) {
    int calls = 0;
    SignalConnection connection = watcher.watch(path("Watched"), [&](const String&) { ++calls; });
    ASSERT_TRUE(connection.isConnected());
    fs::remove_all(root + "/Watched");
    EXPECT_TRUE(waitForEntryCount(0));
    ASSERT_TRUE(handlePostedNotices());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(connection.isConnected());  // the entry and its signal are gone
}

TEST_F(DirectoryWatcherTest, MissingFolderGivesAnEmptyConnection) {
    SignalConnection connection = watcher.watch(path("missing"), [](const String&) {});
    EXPECT_FALSE(connection.isConnected());
    watcher.stop();
    watcher.stop();
    EXPECT_EQ(watcher.thread(), nullptr);
}

}  // namespace
}  // namespace vorn
