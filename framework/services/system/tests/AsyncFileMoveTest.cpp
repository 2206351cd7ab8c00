/*
 * Runs real moves in a temporary folder and checks them from two sides: what the mover reported to
 * a Recorder, and which files are left with what content. The callbacks lock the recorder's mutex,
 * while most checks read its fields without it, once stop() or the mover's destructor has waited
 * for the completion. A recorder is declared before its mover and so outlives it. The move between
 * file systems is tested only where /dev/shm is a different one from the temporary folder's.
 */
#include "framework/services/system/AsyncFileMove.h"

#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace vorn {
namespace {

// Records what the worker reports.
class Recorder : public SimpleAsyncFileOperation {
public:
    void onProgress(double fraction) override {
        std::lock_guard<std::mutex> lock(mutex);
        fractions.push_back(fraction);
        if (cancelAfterFirst) cancel();
    }
    void finished(bool ok, uint32_t code) override {
        // Sleeps before taking the mutex: if the mover's destructor did not wait, the test would
        // get the lock first and find calls still 0.
        if (slowFinish) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(mutex);
        calls++;
        succeeded = ok;
        error = code;
    }
    std::mutex mutex;
    std::vector<double> fractions;
    bool cancelAfterFirst = false;
    bool slowFinish = false;
    int calls = 0;
    bool succeeded = false;
    uint32_t error = 0;
};

class AsyncFileMoveTest : public testing::Test {
protected:
    String write(const std::string& name, const std::string& content) {
        std::ofstream(root + "/" + name, std::ios::binary) << content;
        return fromNativePath(root + "/" + name);
    }
    // A file that cannot be opened reads as an empty string, so absence is checked with fs::exists
    // instead.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A folder on another file system, when there is one.
    std::string otherVolume() {
        struct statfs a {}, b {};
        // Equal first words of the two ids, or a failing statfs, give an empty string, on which
        // the cross-volume test skips itself.
        if (statfs("/dev/shm", &b) != 0 || statfs(root.c_str(), &a) != 0 || a.f_fsid.__val[0] == b.f_fsid.__val[0])
            return {};
        return "/dev/shm";
    }
    // Must stay before root, which is initialised from it.
    testing_support::TempFolder folder{"asyncmove"};
    const std::string root = folder.str();
};

TEST_F(AsyncFileMoveTest, ReplacesAnExistingTarget) {
    Recorder recorder;
    const String target = write("target", "old");
    {
        AsyncFileMove move(write("source", "new"), target, &recorder);
        ASSERT_TRUE(move.start());
        EXPECT_FALSE(move.start());  // one run per mover
        move.stop();
        EXPECT_TRUE(move.isDone());
        EXPECT_TRUE(move.succeeded());
    }
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.succeeded);
    EXPECT_EQ(recorder.error, 0u);
    EXPECT_EQ(read(root + "/target"), "new");
    EXPECT_FALSE(fs::exists(root + "/source"));
}

TEST_F(AsyncFileMoveTest, MovesFilesNamedBeyondAscii) {
    // The second source holds a lone byte E9, which is not valid UTF-8; the name must come back
    // from String as that same byte for the file to be found. The literal is split after \x9C
    // because the b of "bung" would otherwise count as another hexadecimal digit.
    const struct {
        const char* source;
        const char* target;
    } names[] = {{"kalibrierung-\xC3\xA9.ZolTune", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune"},
                 {"caf\xE9.fin", "\xC3\x9C" "bung \xC3\xB8.fin"}};  // the first Latin-1, as copied from elsewhere
    for (const auto& name : names) {
        SCOPED_TRACE(name.target);
        Recorder recorder;
        std::ofstream(root + "/" + name.source, std::ios::binary) << name.source;
        {
            AsyncFileMove move(fromNativePath(root + "/" + name.source), fromNativePath(root + "/" + name.target),
                               &recorder);
            ASSERT_TRUE(move.start());
            move.stop();
            EXPECT_TRUE(move.succeeded());
        }
        EXPECT_EQ(recorder.error, 0u);
        EXPECT_EQ(read(root + "/" + name.target), name.source);
        EXPECT_FALSE(fs::exists(root + "/" + name.source));
    }
}

TEST_F(AsyncFileMoveTest, MissingSourceReportsFileNotFound) {
    Recorder recorder;
    AsyncFileMove move(fromNativePath(root + "/missing"), fromNativePath(root + "/t"), &recorder);
    // start() succeeds although the source is missing: the failure arrives through finished(), as
    // code 2, ERROR_FILE_NOT_FOUND.
    ASSERT_TRUE(move.start());
    move.stop();
    EXPECT_TRUE(move.isDone());
    EXPECT_FALSE(move.succeeded());
    EXPECT_FALSE(recorder.succeeded);
    EXPECT_EQ(recorder.error, 2u);
}

TEST_F(AsyncFileMoveTest, DestroyingWaitsForTheCompletion) {
    Recorder recorder;
    recorder.slowFinish = true;
    {
        AsyncFileMove move(write("s", "x"), fromNativePath(root + "/t"), &recorder);
        ASSERT_TRUE(move.start());
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.calls, 1);
    // This thread still holds the recorder's mutex, so neither stop() nor the destructor may
    // report here: finished() would lock it again.
    AsyncFileMove never(String("a"), String("b"), &recorder);
    never.stop();  // nothing started: nothing to do
}

TEST_F(AsyncFileMoveTest, CrossVolumeMoveReportsProgressAndCanBeCancelled) {
    const std::string other = otherVolume();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    // The process id keeps simultaneous test runs apart in the shared folder.
    const std::string target = other + "/asyncmove-" + std::to_string(getpid());
    const std::string big(4 * 1024 * 1024 + 5, 'b');

    Recorder cancelling;
    cancelling.cancelAfterFirst = true;
    {
        AsyncFileMove move(write("big", big), fromNativePath(target), &cancelling);
        ASSERT_TRUE(move.start());
    }
    EXPECT_FALSE(cancelling.succeeded);
    EXPECT_EQ(cancelling.error, 1235u);
    EXPECT_EQ(cancelling.fractions.size(), 1u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(read(root + "/big"), big);  // the source is kept

    Recorder empty;
    {
        AsyncFileMove move(write("empty", ""), fromNativePath(target), &empty);
        ASSERT_TRUE(move.start());
    }
    EXPECT_TRUE(empty.succeeded);
    // An empty file still gives one report, 0.0 and not 1.0. It now stands at the target, so the
    // next move also has to replace an existing file.
    EXPECT_EQ(empty.fractions, std::vector<double>{0.0});

    Recorder whole;
    {
        AsyncFileMove move(fromNativePath(root + "/big"), fromNativePath(target), &whole);
        ASSERT_TRUE(move.start());
    }
    EXPECT_TRUE(whole.succeeded);
    // back() on an empty vector is undefined, so the test ends here if nothing was reported.
    ASSERT_FALSE(whole.fractions.empty());
    EXPECT_DOUBLE_EQ(whole.fractions.back(), 1.0);
    EXPECT_EQ(read(target), big);
    EXPECT_FALSE(fs::exists(root + "/big"));
    // The target lies outside the temporary folder, so it is removed by hand.
    fs::remove(target);
}

}  // namespace
}  // namespace vorn
