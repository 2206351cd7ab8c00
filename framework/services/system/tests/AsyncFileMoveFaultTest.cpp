// The cross-volume path of AsyncFileMove without a second file system: the
// platform layer's rename is made to fail with EXDEV
// (framework/platform/FaultInjection.h), so the move copies and deletes.

#include "framework/services/system/AsyncFileMove.h"

#include "framework/core/FsPath.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace pf = platform;

// Keeps the mover's reports for the tests. cancel() is called with the mutex held, and std::mutex
// is not recursive, so cancel() must not call finished() on the same thread.
class Recorder : public SimpleAsyncFileOperation {
public:
    void onProgress(double fraction) override {
        std::lock_guard<std::mutex> lock(mutex);
        fractions.push_back(fraction);
        if (cancelAfterFirst) cancel();
    }
    void finished(bool ok, uint32_t code) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        succeeded = ok;
        error = code;
    }
    std::mutex mutex;
    std::vector<double> fractions;
    bool cancelAfterFirst = false;
    int calls = 0;
    bool succeeded = false;
    uint32_t error = 0;
};

class AsyncFileMoveFaultTest : public testing_support::TempFolderTest {
protected:
    // Faults are cleared first, so none armed by a test is left when the base class tears down.
    void TearDown() override {
        pf::resetFileFaults();
        TempFolderTest::TearDown();
    }

    String file(const char* name) const { return fromFsPath(m_dir / name); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            out.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets the tests compare whole listings, which
        // would also show a leftover partial copy.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs one move to its end.
    static void run(const String& source, const String& target, Recorder& recorder) {
        // stop() has to wait for the move, not cut it short, since the tests read the recorder
        // without its lock right afterwards. A failed ASSERT_TRUE leaves run() only, not the
        // calling test.
        AsyncFileMove move(source, target, &recorder);
        ASSERT_TRUE(move.start());
        move.stop();
    }

    // 4,194,309 bytes: at 1 MiB a chunk, four full ones and a tail of five bytes.
    const std::string big = std::string(4 * 1024 * 1024 + 5, 'b');
};

TEST_F(AsyncFileMoveFaultTest, ACrossVolumeMoveReportsProgressAndCanBeCancelled) {
    put("big", big);
    put("target", "old target");

    Recorder cancelling;
    cancelling.cancelAfterFirst = true;
    {
        pf::ScopedFileFault crossVolume(pf::FileCall::Rename, 1, EXDEV);
        run(file("big"), file("target"), cancelling);
        EXPECT_TRUE(crossVolume.fired());
    }
    EXPECT_FALSE(cancelling.succeeded);
    EXPECT_EQ(cancelling.error, 1235u);  // ERROR_REQUEST_ABORTED
    // The recorder cancels during the first report, so a single fraction means the worker stopped
    // before reporting again.
    EXPECT_EQ(cancelling.fractions.size(), 1u);
    EXPECT_EQ(get("target"), "old target");
    EXPECT_EQ(get("big"), big);
    EXPECT_EQ(names(), (std::vector<std::string>{"big", "target"}));

    // The cancelled move left both files as they were, so this one starts from the same state.
    Recorder whole;
    {
        pf::ScopedFileFault crossVolume(pf::FileCall::Rename, 1, EXDEV);
        run(file("big"), file("target"), whole);
        EXPECT_TRUE(crossVolume.fired());
    }
    EXPECT_TRUE(whole.succeeded);
    EXPECT_GE(whole.fractions.size(), 5u);  // five chunks
    EXPECT_DOUBLE_EQ(whole.fractions.back(), 1.0);
    EXPECT_EQ(get("target"), big);
    EXPECT_EQ(names(), std::vector<std::string>{"target"});
}

TEST_F(AsyncFileMoveFaultTest, ACrossVolumeMoveFailedAtAnyWriteKeepsTargetAndSource) {
    // Round n fails the n-th write, until a move needs fewer than n writes and succeeds. With five
    // writes, rounds 1 to 5 would fail and round 6 would end the loop.
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 20u) << "the move never got through";
        put("big", big);
        put("target", "old target");
        Recorder recorder;
        pf::ScopedFileFault crossVolume(pf::FileCall::Rename, 1, EXDEV);
        pf::ScopedFileFault fault(pf::FileCall::Write, n, ENOSPC);
        run(file("big"), file("target"), recorder);
        EXPECT_EQ(recorder.calls, 1);
        if (!fault.fired()) {
            // Success in round 1 would mean that no write was counted, so the copying path had not
            // been exercised.
            EXPECT_GT(n, 1u);
            EXPECT_TRUE(recorder.succeeded);
            EXPECT_EQ(get("target"), big);
            EXPECT_EQ(names(), std::vector<std::string>{"target"});
            break;
        }
        EXPECT_FALSE(recorder.succeeded);
        EXPECT_EQ(recorder.error, 112u);  // ERROR_DISK_FULL
        EXPECT_EQ(get("target"), "old target");
        EXPECT_EQ(get("big"), big);
        EXPECT_EQ(names(), (std::vector<std::string>{"big", "target"}));
    }
}

}  // namespace
}  // namespace vorn
