/*
 * Checks where new temporary files go: by default into a folder under TMPDIR kept for one user,
 * otherwise to the path that the application's own naming function returns. Each test gets its own
 * TMPDIR and starts with the default namer, as both are state of the whole process. The tests then
 * look at the returned names and at the file system itself, for modes, sizes and links.
 */
#include "logdata/files/TemporaryFileNamer.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a fresh folder for one test and restores it after.
class TemporaryFileNamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        // Copied at once, since the later setenv may invalidate the pointer that getenv returned.
        // hadTmp_ tells a variable that was unset from one that was set but empty.
        if (old) oldTmp_ = old, hadTmp_ = true;
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/namer-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        ::setenv("TMPDIR", root_.c_str(), 1);
        yev::setTemporaryFileNamer({});
    }
    void TearDown() override {
        yev::setTemporaryFileNamer({});
        if (hadTmp_) ::setenv("TMPDIR", oldTmp_.c_str(), 1);
        else ::unsetenv("TMPDIR");
        // Given an error code, remove_all reports a failed removal there instead of throwing out
        // of the clean-up.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string privateFolder() const { return root_ + "/calvix-logs-" + std::to_string(::getuid()); }

    std::string root_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

TEST_F(TemporaryFileNamerTest, DefaultMakesPrivateFilesInAPrivateFolder) {
    const std::string first = vorn::toUtf8(yev::newTemporaryFile(L"SampleCache"));
    const std::string second = vorn::toUtf8(yev::newTemporaryFile(L"SampleCache"));
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(privateFolder()));
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(fs::path(first).filename().string().rfind("SampleCache", 0), 0u);
    struct stat folder {}, file {};
    ASSERT_EQ(::stat(privateFolder().c_str(), &folder), 0);
    ASSERT_EQ(::stat(first.c_str(), &file), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(file.st_size, 0);
}

// A name taken before us, by a link or by a folder others may enter, is
// never used: files there could be read or swapped by someone else.
TEST_F(TemporaryFileNamerTest, RefusesAFolderThatIsNotPrivate) {
    // The link's target is itself 0700, so its mode gives no ground for the refusal; the link
    // does.
    const std::string elsewhere = root_ + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), privateFolder().c_str()), 0);
    EXPECT_THROW(yev::newTemporaryFile(L"SampleCache"), vorn::Exception);
    EXPECT_TRUE(fs::is_empty(elsewhere));

    ASSERT_EQ(::unlink(privateFolder().c_str()), 0);
    ASSERT_EQ(::mkdir(privateFolder().c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir but not the one given to chmod, so this sets exactly
    // 0755.
    ASSERT_EQ(::chmod(privateFolder().c_str(), 0755), 0);
    try {
        yev::newTemporaryFile(L"SampleCache");
        FAIL() << "a folder others may enter was used";
    } catch (const vorn::Exception& e) {
        EXPECT_NE(vorn::toUtf8(e.message()).find("is not private"), std::string::npos);
    }
}

TEST_F(TemporaryFileNamerTest, TheApplicationsNamerReplacesTheDefaultUntilReset) {
    std::string asked;
    // The namer refers to the local string asked, so it must not be called once this test has
    // returned.
    yev::setTemporaryFileNamer([&](const vorn::String& prefix) {
        asked = vorn::toUtf8(prefix);
        return vorn::String(L"/somewhere/chosen");
    });
    EXPECT_EQ(vorn::toUtf8(yev::newTemporaryFile(L"DataChan")), "/somewhere/chosen");
    EXPECT_EQ(asked, "DataChan");
    // The chosen path comes back as it is, and the default folder is not even made.
    EXPECT_FALSE(fs::exists(privateFolder()));

    yev::setTemporaryFileNamer({});
    EXPECT_EQ(fs::path(vorn::toUtf8(yev::newTemporaryFile(L"DataChan"))).parent_path(), fs::path(privateFolder()));
}

}  // namespace
