#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/Folders.h"
#include "framework/platform/SystemRandom.h"

#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

// Points HOME and the XDG variables at a temporary folder for one test.
class FakeHome : public testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", home);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "TMPDIR"})
            environment.unset(name);
    }
    vorn::testing_support::TempFolder folder{"hometest"};
    const std::string home = folder.str();
    vorn::testing_support::ScopedEnvironment environment;
};

TEST_F(FakeHome, FoldersFollowTheXdgRules) {
    EXPECT_EQ(homeFolder(), home);
    EXPECT_EQ(configHome(), home + "/.config");
    EXPECT_EQ(dataHome(), home + "/.local/share");
    EXPECT_EQ(cacheHome(), home + "/.cache");
    EXPECT_EQ(documentsFolder(), home + "/Documents");
    EXPECT_EQ(downloadsFolder(), home + "/Downloads");
    EXPECT_EQ(tempFolder(), "/tmp");

    setenv("XDG_CONFIG_HOME", (home + "/cfg/").c_str(), 1);
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("TMPDIR", (home + "/t").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/c").c_str(), 1);
    EXPECT_EQ(cacheHome(), home + "/c");
    EXPECT_EQ(configHome(), home + "/cfg");
    EXPECT_EQ(dataHome(), home + "/.local/share");
    EXPECT_EQ(tempFolder(), home + "/t");
}

TEST_F(FakeHome, UserDirectoriesComeFromUserDirsFile) {
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                       "XDG_DOWNLOAD_DIR=\"/srv/down\"\n";
    EXPECT_EQ(documentsFolder(), home + "/Dokumente");
    EXPECT_EQ(downloadsFolder(), "/srv/down");
    setenv("XDG_DOCUMENTS_DIR", "/env/docs", 1);
    EXPECT_EQ(documentsFolder(), "/env/docs");
}

TEST(FoldersTest, ExecutableAndInstallFolders) {
    const std::string exe = executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(fs::exists(exe));
    const fs::path prefix = fs::path(exe).parent_path().parent_path();
    EXPECT_EQ(installDataFolder(), (prefix / "share").string());
}

TEST(DynamicLibraryTest, MissingLibrariesAndSymbolsGiveNull) {
    EXPECT_EQ(loadLibrary("libdoes-not-exist-here.so"), nullptr);
    EXPECT_FALSE(libraryError().empty());
    EXPECT_EQ(loadLibrary(""), nullptr);
    void* m = loadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr);
    using Cos = double (*)(double);
    const auto cosine = reinterpret_cast<Cos>(librarySymbol(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(librarySymbol(m, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(librarySymbol(nullptr, "cos"), nullptr);
    freeLibrary(m);
    freeLibrary(nullptr);
}

TEST(SystemRandomTest, FillsEveryByte) {
    unsigned char a[64] = {}, b[64] = {};
    ASSERT_TRUE(systemRandomBytes(a, sizeof a));
    ASSERT_TRUE(systemRandomBytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    EXPECT_TRUE(systemRandomBytes(a, 0));
}

}  // namespace
