#include "framework/services/system/DirectoryWatcher.h"

#include "framework/core/MessageDelegate.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ConsoleApp.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace vorn {
namespace {

using namespace std::chrono_literals;


// Runs the GUI thread's event loop for the given time.
void runLoopFor(std::chrono::milliseconds duration) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        while (loop.Pending()) loop.Dispatch();
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(5ms);
    }
}

// Runs the loop until done() holds or the limit passes.
bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) runLoopFor(10ms);
    return done();
}

class DirectoryWatcherTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dirwatch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root + "/Watched/sub");
    }
    void TearDown() override {
        watcher.stop();
        fs::remove_all(root);
    }
    String path(const std::string& relative) const { return String((root + "/" + relative).c_str()); }
    void touch(const std::string& relative) { std::ofstream(root + "/" + relative) << "x"; }

    std::string root;
    DirectoryWatcher watcher;
};

TEST_F(DirectoryWatcherTest, ListenersRunOnTheGuiThreadOncePerBurst) {
    std::vector<String> calls;
    SignalConnection connection = watcher.watch(path("Watched"), [&](const String& p) {
        EXPECT_TRUE(wxThread::IsMain());
        calls.push_back(p);
    });
    ASSERT_TRUE(connection.isConnected());
    // Several changes before the GUI thread runs: one notice.
    touch("Watched/a");
    touch("Watched/sub/b");
    touch("Watched/c");
    // Long enough for the watcher thread to see every change even on a
    // loaded machine, before the GUI thread runs.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(runLoopUntil([&] { return !calls.empty(); }));
    runLoopFor(100ms);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], path("Watched"));

    // The notice is delivered: the next change gives the next call.
    touch("Watched/sub/d");
    EXPECT_TRUE(runLoopUntil([&] { return calls.size() == 2; }));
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
    EXPECT_TRUE(runLoopUntil([&] { return first >= 1 && second >= 1; }));
    EXPECT_EQ(first, second);
}

TEST_F(DirectoryWatcherTest, DroppedListenersCloseTheirFolderAtTheNextWatch) {
    fs::create_directories(root + "/other");
    int calls = 0;
    {
        SignalConnection gone = watcher.watch(path("Watched"), [&](const String&) { ++calls; });
        ASSERT_TRUE(gone.isConnected());
    }
    SignalConnection kept = watcher.watch(path("other"), [](const String&) {});
    EXPECT_EQ(watcher.thread()->entryCount(), 1u);
    touch("Watched/x");
    runLoopFor(200ms);
    EXPECT_EQ(calls, 0);
}

TEST_F(DirectoryWatcherTest, DeletedFolderDropsItsEntryAndCallsNobody) {
    int calls = 0;
    SignalConnection connection = watcher.watch(path("Watched"), [&](const String&) { ++calls; });
    ASSERT_TRUE(connection.isConnected());
    fs::remove_all(root + "/Watched");
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (watcher.thread()->entryCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(watcher.thread()->entryCount(), 0u);
    runLoopFor(100ms);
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
