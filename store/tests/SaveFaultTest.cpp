// Saves through the C interface that fail at each file call in turn: the old
// file stays byte for byte, the call reports the error, and the save that
// finally gets through writes the whole document. The faults come from the
// platform layer's table (FaultInjection.h), which this program holds and
// the library's copy of the layer calls through.

#include "store/tests/FileFixture.h"

#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/SaveFaults.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace storetest {
namespace {

namespace pf = vorn::platform;

using Fault = vorn::testing_support::SaveFault;
constexpr const auto& kFaults = vorn::testing_support::kSaveFaults;

class SaveFaultTest : public FileTest {
protected:
    void TearDown() override {
        pf::resetFileFaults();
        FileTest::TearDown();
    }

    // Fills the tree with values large enough that a save writes several
    // buffers' worth.
    void fill(char letter) {
        for (int i = 0; i < 6; ++i) {
            QX5_Item* item = QX5_getItemCount(root, kTidA) > uint32_t(i) ? QX5_getItem(root, kTidA, uint32_t(i))
                                                                          : add(root, kTidA);
            ASSERT_EQ(QX5_setUtf8(item, kLongText, std::string(60000, char(letter + i)).c_str()), 0);
        }
    }

    // The names in the test's folder besides the global temporary folder.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename() != "tmp")
                out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool temporaryFolderEmpty() const { return std::filesystem::is_empty(folder + "/tmp"); }
};

TEST_F(SaveFaultTest, ASaveToAPathFailedAtAnyCallLeavesTheOldFile) {
    fill('a');
    PathRef file(path("doc.cvx"));
    ASSERT_EQ(QX5_save(session, &file), 0);
    const std::vector<uint8_t> old = readFile(path("doc.cvx"));
    fill('n');
    const std::vector<uint8_t> wanted = saveToMemory(session);
    ASSERT_NE(old, wanted);

    for (const Fault& f : kFaults) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << f.name << " " << n);
            ASSERT_LT(n, 50u) << "the save never succeeded";
            pf::ScopedFileFault fault(f.call, n, f.error);
            const int result = QX5_save(session, &file);
            if (!fault.fired()) {
                EXPECT_GT(n, 1u) << "no call of the kind was made";
                EXPECT_EQ(result, 0);
                EXPECT_EQ(readFile(path("doc.cvx")), wanted);
                break;
            }
            EXPECT_EQ(result, QX5_FILE_ERROR);
            EXPECT_EQ(QX5_lastError(session), QX5_FILE_ERROR);
            EXPECT_EQ(readFile(path("doc.cvx")), old);
            EXPECT_EQ(names(), std::vector<std::string>{"doc.cvx"});  // no new file left beside it
        }
        // Back to the old file for the next kind.
        writeFile(path("doc.cvx"), old);
    }
    // A write at a time: the document took several.
    pf::ScopedFileFault counting(pf::FileCall::Write, 1000, ENOSPC);
    ASSERT_EQ(QX5_save(session, &file), 0);
    EXPECT_GT(counting.calls(), 4u);
}

TEST_F(SaveFaultTest, ASaveOverTheOpenSourceFailedAtAnyCallKeepsFileAndSession) {
    fill('a');
    PathRef file(path("doc.cvx"));
    ASSERT_EQ(QX5_save(session, &file), 0);
    const std::vector<uint8_t> old = readFile(path("doc.cvx"));

    // Values left in the source are read from it until the save replaces it.
    QX5_Session* reader = newSession();
    PathRef keep(path("doc.cvx"), QX5_FILE_KEEP_IN_SOURCE);
    ASSERT_EQ(QX5_open(reader, &keep), 0);
    ASSERT_TRUE(QX5_isStreamed(reader));
    QX5_Item* first = QX5_getItem(QX5_getRoot(reader), kTidA, 0);
    ASSERT_EQ(QX5_setUtf8(first, kShortText, "changed"), 0);
    const std::vector<uint8_t> wanted = saveToMemory(reader);

    for (const Fault& f : kFaults) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(::testing::Message() << f.name << " " << n);
            ASSERT_LT(n, 50u) << "the save never succeeded";
            pf::ScopedFileFault fault(f.call, n, f.error);
            const int result = QX5_save(reader, &keep);
            if (!fault.fired()) {
                EXPECT_GT(n, 1u) << "no call of the kind was made";
                EXPECT_EQ(result, 0);
                EXPECT_EQ(readFile(path("doc.cvx")), wanted);
                break;
            }
            EXPECT_EQ(result, QX5_FILE_ERROR);
            EXPECT_EQ(readFile(path("doc.cvx")), old);
            EXPECT_TRUE(temporaryFolderEmpty());
            // The session still reads what it had.
            EXPECT_EQ(utf8(QX5_getItem(QX5_getRoot(reader), kTidA, 5), kLongText), std::string(60000, 'f'));
            EXPECT_EQ(saveToMemory(reader), wanted);
        }
        writeFile(path("doc.cvx"), old);
        ASSERT_EQ(QX5_open(reader, &keep), 0);
        first = QX5_getItem(QX5_getRoot(reader), kTidA, 0);
        ASSERT_EQ(QX5_setUtf8(first, kShortText, "changed"), 0);
    }
}

// The temporary folder on another file system, as a save over the source
// meets it: the move copies, and a copy that fails at any write leaves the
// old file and the session as they were.
TEST_F(SaveFaultTest, ASaveOverTheSourceAcrossFileSystemsFailedAtAnyWriteKeepsTheOldFile) {
    fill('a');
    PathRef file(path("doc.cvx"));
    ASSERT_EQ(QX5_save(session, &file), 0);
    const std::vector<uint8_t> old = readFile(path("doc.cvx"));
    QX5_Session* reader = newSession();
    PathRef keep(path("doc.cvx"), QX5_FILE_KEEP_IN_SOURCE);
    ASSERT_EQ(QX5_open(reader, &keep), 0);
    ASSERT_EQ(QX5_setUtf8(QX5_getItem(QX5_getRoot(reader), kTidA, 0), kShortText, "changed"), 0);
    const std::vector<uint8_t> wanted = saveToMemory(reader);

    // The save's own temporary file takes the first writes; count them.
    uint64_t saveWrites = 0;
    {
        pf::ScopedFileFault counting(pf::FileCall::Write, 1000, ENOSPC);
        PathRef elsewhere(path("count.cvx"));
        ASSERT_EQ(QX5_save(reader, &elsewhere), 0);
        saveWrites = counting.calls();
        std::filesystem::remove(path("count.cvx"));
    }
    for (uint64_t n = saveWrites + 1;; ++n) {
        SCOPED_TRACE(::testing::Message() << "write " << n);
        ASSERT_LT(n, saveWrites + 20) << "the save never succeeded";
        pf::ScopedFileFault crossVolume(pf::FileCall::Rename, 1, EXDEV);
        pf::ScopedFileFault fault(pf::FileCall::Write, n, ENOSPC);
        const int result = QX5_save(reader, &keep);
        EXPECT_TRUE(crossVolume.fired());
        if (!fault.fired()) {
            EXPECT_GT(n, saveWrites + 1) << "the copy made no write";
            EXPECT_EQ(result, 0);
            EXPECT_EQ(readFile(path("doc.cvx")), wanted);
            break;
        }
        EXPECT_EQ(result, QX5_FILE_ERROR);
        EXPECT_EQ(readFile(path("doc.cvx")), old);
        EXPECT_EQ(names(), std::vector<std::string>{"doc.cvx"});
        EXPECT_EQ(saveToMemory(reader), wanted);
    }
}

} // namespace
} // namespace storetest
