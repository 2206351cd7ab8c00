/*
 * Checks that readWholeFile delivers the bytes that could really be read, for steady and empty
 * files as well as for files that change while they are read. A path that cannot be opened throws,
 * whereas an invalid handle or a failing read returns false and empties the vector. The tests
 * under CALVIX_FAULT_INJECTION put their own pread in place or make the read fail.
 */
#include "framework/services/streams/WholeFile.h"

#include "framework/core/Exception.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/RewrittenFile.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vorn;

namespace {

class WholeFileTest : public testing_support::TempFolderTest {
protected:
    // Faults are cleared first, so that the base class cleans up the folder with ordinary file
    // calls. The base version has to be called explicitly because this one overrides it.
    void TearDown() override {
#if CALVIX_FAULT_INJECTION
        platform::resetFileFaults();
#endif
        TempFolderTest::TearDown();
    }
};

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(WholeFileTest, ReadsFilesWholeAndRefusesWhatCannotBeOpened) {
    // 12305 bytes, so the content does not end on a 4096-byte boundary.
    const std::string content = pattern(3 * 4096 + 17);
    put("f", content);
    put("empty", "");
    // Old content must be replaced, not appended to. The same vector then goes to the empty file
    // still full, which shows that it gets cleared.
    std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(readWholeFile(String(path("f")), bytes));
    EXPECT_EQ(text(bytes), content);
    ASSERT_TRUE(readWholeFile(String(path("empty")), bytes));
    EXPECT_TRUE(bytes.empty());

    try {
        readWholeFile(String(path("absent")), bytes);
        ADD_FAILURE() << "no exception";
    } catch (const WinApiException& e) {
        EXPECT_NE(std::string(e.what()).find("Failed to open file"), std::string::npos) << e.what();
    }
    bytes = {1};
    EXPECT_FALSE(readWholeFile(platform::kInvalidFile, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(WholeFileTest, AFileRewrittenWhileItIsReadGivesOneOfItsPrefixes) {
    const std::string file = m_folder.file("r");
    const auto race = testing_support::expectReadsSurviveRewrites(file, pattern(700), [](const std::string& p) {
        std::vector<uint8_t> bytes;
        // "failed" is no prefix of the pattern, which begins with "abc", so it cannot be taken for
        // a short read.
        return readWholeFile(String(wxString::FromUTF8(p.c_str())), bytes) ? text(bytes) : std::string("failed");
    });
    EXPECT_EQ(race.whole, pattern(700));
}

#if CALVIX_FAULT_INJECTION

// The change a test makes to the file just before the read reaches it.
std::string g_changedPath;
std::string g_change;  // "cut" or "grow"

// Stands in for pread: changes the file at the last moment, after the reader has opened it, and
// then does the real read.
ssize_t changingPread(int fd, void* buffer, size_t count, off_t offset) {
    if (g_change == "cut") {
        EXPECT_EQ(::truncate(g_changedPath.c_str(), 100), 0);
    } else if (g_change == "grow") {
        std::ofstream(g_changedPath, std::ios::binary | std::ios::app) << std::string(50, '+');
    }
    // Makes the change happen once per case; otherwise a second read would append another 50
    // bytes.
    g_change.clear();
    // Calls the system's own pread, because the replaced table would lead back into this function.
    return platform::systemFileCalls().pread(fd, buffer, count, offset);
}

TEST_F(WholeFileTest, OnlyTheBytesThatArrivedAreKeptWhenTheFileChangesBeforeTheRead) {
    // After "cut" only 100 bytes are there to arrive. After "grow" the file has 4146, but the
    // result stays at the 4096 it had before the read.
    const struct {
        const char* change;
        std::size_t expected;
    } cases[] = {{"cut", 100}, {"grow", 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        put("c", pattern(4096));
        g_changedPath = m_folder.file("c");
        g_change = c.change;
        platform::FileCallTable calls{};
        calls.pread = &changingPread;
        platform::ScopedFileCalls replaced(calls);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(readWholeFile(String(path("c")), bytes));
        EXPECT_EQ(text(bytes), pattern(4096).substr(0, c.expected));
    }
}

TEST_F(WholeFileTest, AFailedReadGivesFalseWithTheSystemsCode) {
    put("f", pattern(10));
    platform::ScopedFileFault fault(platform::FileCall::Read, 1, EIO, true);
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(readWholeFile(String(path("f")), bytes));
    // Proves that the false came from the injected fault and not from some other failure.
    EXPECT_TRUE(fault.fired());
    // The POSIX code EIO comes out as its Windows counterpart.
    EXPECT_EQ(platform::lastError(), 1117u);  // ERROR_IO_DEVICE
    EXPECT_TRUE(bytes.empty());
}

#endif

}  // namespace
