/*
 * Checks that files opened through createFile follow Windows rules on a POSIX system: creation
 * dispositions, sharing, deletion on close, and the codes left in lastError(). Further tests cover
 * reading, seeking, writing, write-back and mapped views through the handle that createFile
 * returns. Expected failures are checked by result first and code second, before another platform
 * call can change the code.
 */
#include "framework/platform/File.h"

#include "framework/platform/ErrorText.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace vorn::platform;

namespace {

class PlatformFileTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_folder.file(name); }
    void put(const std::string& name, const std::string& content) const { m_folder.put(name, content); }
    std::string get(const std::string& name) const { return m_folder.get(name); }

    vorn::testing_support::TempFolder m_folder{"calvix-pfile"};
    // Taken from m_folder, so it must stay declared after it.
    const std::filesystem::path m_dir = m_folder.path();
};

TEST_F(PlatformFileTest, DispositionsFollowTheWindowsRules) {
    struct Case {
        const char* what;
        bool exists;
        uint32_t disposition;
        uint32_t expectedError;  // 0: opens
        // An empty string means the file exists and is empty, which differs from nullptr.
        const char* contentAfter;  // nullptr: no file afterwards
    };
    const Case cases[] = {
        {"open existing, present", true, kOpenExisting, 0, "old"},
        {"open existing, missing", false, kOpenExisting, 2, nullptr},
        {"create new, present", true, kCreateNew, 80, "old"},
        {"create new, missing", false, kCreateNew, 0, ""},
        {"create always, present", true, kCreateAlways, 0, ""},
        {"open always, missing", false, kOpenAlways, 0, ""},
        {"open always, present", true, kOpenAlways, 0, "old"},
        {"truncate existing, present", true, kTruncateExisting, 0, ""},
        {"truncate existing, missing", false, kTruncateExisting, 2, nullptr},
    };
    // Gives every row a file name of its own, so no row sees what another left behind.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "f" + std::to_string(n++);
        if (c.exists)
            put(name, "old");
        // A marker that no row expects: a refused open must store its own code to pass.
        setLastError(12345);
        const NativeFile fd = createFile(path(name), kGenericRead | kGenericWrite, 0, c.disposition, kAttributeNormal);
        if (c.expectedError == 0) {
            ASSERT_NE(fd, kInvalidFile);
            EXPECT_TRUE(closeFile(fd));
        } else {
            EXPECT_EQ(fd, kInvalidFile);
            EXPECT_EQ(lastError(), c.expectedError);
        }
        if (c.contentAfter)
            EXPECT_EQ(get(name), c.contentAfter);
        else
            EXPECT_FALSE(fileExists(path(name)));
    }
}

// Tested in both directions: an exclusive open while shared handles exist, then a shared open
// while an exclusive handle exists.
TEST_F(PlatformFileTest, ExclusiveOpenConflictsWithAnyOtherOpen) {
    put("a", "keep");
    const NativeFile shared = createFile(path("a"), kGenericRead, kShareRead | kShareWrite, kOpenExisting, 0);
    ASSERT_NE(shared, kInvalidFile);
    const NativeFile alsoShared = createFile(path("a"), kGenericRead | kGenericWrite, kShareRead | kShareWrite, kOpenExisting, 0);
    EXPECT_NE(alsoShared, kInvalidFile);

    // Refused for sharing, and the refused create did not empty the file.
    EXPECT_EQ(createFile(path("a"), kGenericWrite, 0, kCreateAlways, 0), kInvalidFile);
    EXPECT_EQ(lastError(), kErrorSharingViolation);
    EXPECT_EQ(get("a"), "keep");

    // Both shared handles must be closed first, as either one alone would still refuse the
    // exclusive open.
    closeFile(shared);
    closeFile(alsoShared);
    const NativeFile exclusive = createFile(path("a"), kGenericRead, 0, kOpenExisting, 0);
    ASSERT_NE(exclusive, kInvalidFile);
    EXPECT_EQ(createFile(path("a"), kGenericRead, kShareRead, kOpenExisting, 0), kInvalidFile);
    EXPECT_EQ(lastError(), kErrorSharingViolation);
    closeFile(exclusive);
}

TEST_F(PlatformFileTest, RefusesFolders) {
    EXPECT_EQ(createFile(m_dir.string(), kGenericRead, kShareRead, kOpenExisting, 0), kInvalidFile);
    EXPECT_EQ(lastError(), 5u);
}

TEST_F(PlatformFileTest, DeleteOnCloseRemovesOnlyTheFileItOpened) {
    const NativeFile fd = createFile(path("t"), kGenericRead | kGenericWrite, kShareRead, kCreateAlways, kFlagDeleteOnClose);
    ASSERT_NE(fd, kInvalidFile);
    EXPECT_TRUE(fileExists(path("t")));
    EXPECT_TRUE(closeFile(fd));
    EXPECT_FALSE(fileExists(path("t")));

    // The file was replaced at its path while open: the newcomer stays.
    const NativeFile fd2 = createFile(path("u"), kGenericRead | kGenericWrite, kShareRead, kCreateAlways, kFlagDeleteOnClose);
    ASSERT_NE(fd2, kInvalidFile);
    // The path is freed while fd2 stays open, and the next line gives it to a different file.
    // Closing must therefore compare the file it holds with the one now at the path, not delete by
    // name.
    ASSERT_TRUE(removeFile(path("u")));
    put("u", "newcomer");
    closeFile(fd2);
    EXPECT_EQ(get("u"), "newcomer");
}

TEST_F(PlatformFileTest, ReadStopsShortOnlyAtTheEnd) {
    put("r", "0123456789");
    const NativeFile fd = createFile(path("r"), kGenericRead, kShareRead, kOpenExisting, 0);
    ASSERT_NE(fd, kInvalidFile);
    char buffer[16] = {};
    EXPECT_EQ(fileRead(fd, buffer, 4), 4);
    // 16 bytes are asked for and 6 remain after the first 4. A short count is no error, and the
    // next read returns 0 for the end.
    EXPECT_EQ(fileRead(fd, buffer, 16), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(fileRead(fd, buffer, 16), 0);
    // Writing through a read-only handle is access denied.
    EXPECT_EQ(fileWrite(fd, "x", 1), -1);
    EXPECT_EQ(lastError(), 5u);
    uint64_t pos = 99;
    // A position before the start is refused with 131, while one past the end is allowed: 100 in a
    // file of 10 bytes.
    EXPECT_FALSE(fileSeek(fd, -1, 0, &pos));
    EXPECT_EQ(lastError(), 131u);
    EXPECT_TRUE(fileSeek(fd, 100, 0, &pos));
    EXPECT_EQ(pos, 100u);
    closeFile(fd);
}

TEST_F(PlatformFileTest, WritesThatFailReportTheSystemError) {
    // Linux answers every write to /dev/full with ENOSPC, so a full disk can be tested without
    // filling one.
    const NativeFile fd = createFile("/dev/full", kGenericWrite, kShareRead | kShareWrite, kOpenExisting, 0);
    ASSERT_NE(fd, kInvalidFile);
    EXPECT_EQ(fileWrite(fd, "abc", 3), -1);
    EXPECT_EQ(lastError(), 112u);
    closeFile(fd);
}

TEST_F(PlatformFileTest, StartingWriteBackLeavesTheBytesAndRefusesWhatCannotTakeIt) {
    const std::string content(3 * 4096 + 17, 'w');
    put("b", content);
    const NativeFile fd = createFile(path("b"), kGenericRead | kGenericWrite, kShareRead, kOpenExisting, 0);
    ASSERT_NE(fd, kInvalidFile);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The write end of a pipe has no file range to write back, so the request has to fail.
    const NativeFile pipeEnd(pipeEnds[1]);
    struct Case {
        const char* what;
        NativeFile file;
        uint64_t offset, length;
        bool started;
        uint32_t error;  // when not started
    };
    // A started request has error 0. In the pipe's row 0 means the exact code is left open, and
    // the loop then asks just for some code other than 0. The row before it overflows: INT64_MAX
    // plus 2 exceeds the largest signed offset and gives 87.
    const Case cases[] = {
        {"the whole file", fd, 0, content.size(), true, 0},
        {"a range inside it", fd, 4096, 8192, true, 0},
        {"a range past its end", fd, 1 << 20, 4096, true, 0},
        {"a range past the largest offset", fd, uint64_t(INT64_MAX), 2, false, 87},
        {"a pipe", pipeEnd, 0, 4096, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileStartWriteBack(c.file, c.offset, c.length), c.started);
        if (!c.started) {
            // Kept at once, so that both checks below look at the same code.
            const uint32_t error = lastError();
            EXPECT_NE(error, 0u);
            if (c.error != 0) {
                EXPECT_EQ(error, c.error);
            }
        }
    }
    // Nothing of the file changed, and it is still written through whole.
    EXPECT_TRUE(fileFlush(fd));
    closeFile(fd);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(get("b"), content);
}

TEST_F(PlatformFileTest, MappedViewsWriteThroughOrCopy) {
    put("m", std::string(8192, 'a'));
    const NativeFile fd = createFile(path("m"), kGenericRead | kGenericWrite, kShareRead, kOpenExisting, 0);
    ASSERT_NE(fd, kInvalidFile);
    // Mapping offsets must be multiples of the page size, so a granularity that is not one would
    // be of no use for them.
    EXPECT_EQ(allocationGranularity() % static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 0u);

    auto* shared = static_cast<char*>(mapView(fd, 0, 8192, MapAccess::Write));
    ASSERT_NE(shared, nullptr);
    // Both views cover the same bytes, but writes to this one stay in its private pages and do not
    // reach the file or the shared view.
    auto* copy = static_cast<char*>(mapView(fd, 0, 8192, MapAccess::CopyOnWrite));
    ASSERT_NE(copy, nullptr);
    copy[1] = 'c';
    shared[0] = 'w';
    EXPECT_TRUE(flushView(shared, 8192));
    EXPECT_TRUE(unmapView(shared, 8192));
    EXPECT_TRUE(unmapView(copy, 8192));
    closeFile(fd);
    // The 'w' came through the shared view. A leak from the private copy would show as "wca".
    EXPECT_EQ(get("m").substr(0, 3), "waa");
}

}  // namespace
