// The version block the build writes into the programs and the store
// library, read back from the built files, and what the program shows of it.

#include "app/base/core/AppConstants.h"
#include "app/base/core/ModuleLog.h"
#include "app/core/AboutBox.h"
#include "framework/core/TextConversion.h"
#include "framework/services/system/FileVersionInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

struct BuiltFile {
    const char* path;
    uint32_t fileType;  // 1 a program, 2 a library
};

// "YYYY-MM-DD HH:MM:SS UTC" as seconds since 1970; -1 when not that form.
long long parseBuildTime(const std::string& text) {
    std::tm t{};
    char zone[4] = {};
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %3s", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, zone) != 7 ||
        std::string(zone) != "UTC")
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<long long>(timegm(&t));
}

std::string text(const vorn::String& s) { return vorn::toUtf8(s); }

}  // namespace

// Each built file carries the project's version in its fixed numbers and in
// its strings, in the one translation the readers look under, with the time
// it was linked.
TEST(VersionBlockTest, EachBuiltFileCarriesTheBuildsVersion) {
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const BuiltFile& file : {BuiltFile{CALVIX_EXECUTABLE, 1}, BuiltFile{CALVIX_AUTOMATE_PROGRAM, 1},
                                  BuiltFile{CALVIX_STORE_LIBRARY, 2}}) {
        SCOPED_TRACE(file.path);
        vorn::FileVersionInfo info;
        ASSERT_TRUE(info.load(vorn::String::FromUTF8(file.path)));
        EXPECT_EQ(text(info.versionText()), CALVIX_PROJECT_VERSION);
        EXPECT_EQ(text(moduleVersionText(vorn::String::FromUTF8(file.path))), CALVIX_PROJECT_VERSION);
        ASSERT_EQ(info.translationCount(), 1);
        EXPECT_EQ(info.language(), 0x0809);
        EXPECT_EQ(info.codePage(), 0x04E4);
        EXPECT_EQ(info.fixedInfo().productVersionMS, info.fixedInfo().fileVersionMS);
        EXPECT_EQ(info.fixedInfo().productVersionLS, info.fixedInfo().fileVersionLS);
        EXPECT_EQ(info.fixedInfo().fileType, file.fileType);
        for (const char* name : {"FileVersion", "ProductVersion"})
            EXPECT_EQ(text(info.stringValue(vorn::String(name))), CALVIX_PROJECT_VERSION) << name;
        EXPECT_EQ(text(info.stringValue(vorn::String("ProductName"))), "Calvix");
        const long long built = parseBuildTime(text(info.buildDateTime()));
        EXPECT_GT(built, 1500000000) << text(info.buildDateTime());
        EXPECT_LE(built, now + 1);
    }
}

// The running program (this test program carries its block as every program
// of the build does) and the store library it loaded answer from their files.
TEST(VersionBlockTest, TheProgramAndTheStoreLibraryReportTheirBlocks) {
    EXPECT_EQ(text(vorn::appVersionText()), CALVIX_PROJECT_VERSION);
    const vorn::FileVersionInfoHolder own;
    ASSERT_TRUE(own->valid());
    const std::string about = text(AboutBox::aboutVersionText());
    const std::string built = text(own->buildDateTime());
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(about.rfind("Version 4.5.27 build 6042\nBuilt On " + built + "\nCorvane Version: 4.5.27\n", 0), 0u)
        << about;
    EXPECT_EQ(text(AboutBox::titleText()), "Calvix 4.5.27");
}
