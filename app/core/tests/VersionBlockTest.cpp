// The version block the build writes into the programs and the store
// library, read back from the built files, and what the program shows of it.

#include "app/base/core/AppConstants.h"
#include "app/base/core/ModuleLog.h"
#include "app/core/AboutBox.h"
#include "app/core/App.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/shell/AppUpdater.h"
#include "framework/services/net/AppUpdate.h"
#include "framework/services/system/FileVersionInfo.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/KeptLog.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/UpdateServiceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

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

// The update check judges offers against the running build's whole version:
// the build itself and older builds of its release are not newer.
TEST(VersionBlockTest, TheUpdateCheckOffersOnlyBuildsNewerThanTheRunningOne) {
    ASSERT_EQ(text(App::programVersion()), CALVIX_PROJECT_VERSION);
    const std::unique_ptr<vorn::gui::wx::AppUpdater> updater = App::createUpdater();
    const std::pair<const char*, bool> offers[] = {
        {"4.5.27.6042", false}, {"4.5.27.6041", false}, {"4.5.27.0", false}, {"4.5.26.0", false},
        {"4.5.27.6043", true},  {"4.5.28.0", true},     {"5.0.0.0", true},
    };
    for (const auto& [version, newer] : offers) {
        vorn::AppUpdateItem item;
        item.version = vorn::String(version);
        EXPECT_EQ(updater->isNewer(item), newer) << version;
    }
}

// The build time a reproducible build names: seconds since 1970; an empty
// value counts as unset and anything else is refused, never read as 1970.
TEST(VersionBlockTest, TheBlockWriterTakesOnlyAWholeNumberOfSecondsAsTheBuildTime) {
    const vorn::testing_support::TempFolder folder("version-block");
    struct Case {
        const char* epoch;  // null: unset
        int status;
        const char* said;     // on the error stream; empty: nothing
        const char* written;  // the build time in the block; empty: not checked
    };
    const Case cases[] = {
        {"1700000000", 0, "", "2023-11-14 22:13:20 UTC"},
        {nullptr, 0, "", ""},
        {"", 0, "SOURCE_DATE_EPOCH is empty and is ignored", ""},
        {"soon", 2, "SOURCE_DATE_EPOCH must be the seconds since 1970", ""},
        {"17x", 2, "SOURCE_DATE_EPOCH must be the seconds since 1970", ""},
        {"-5", 2, "SOURCE_DATE_EPOCH must be the seconds since 1970", ""},
        {" 12", 2, "SOURCE_DATE_EPOCH must be the seconds since 1970", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.epoch ? std::string("\"") + c.epoch + "\"" : std::string("unset"));
        const std::string out = folder.file("block.s"), err = folder.file("err.txt");
        std::remove(out.c_str());
        const std::string env = c.epoch ? "SOURCE_DATE_EPOCH='" + std::string(c.epoch) + "'" : "-u SOURCE_DATE_EPOCH";
        const std::string command = "env " + env + " ASAN_OPTIONS=detect_leaks=0 '" CALVIX_VERSION_BLOCK_TOOL "' '" +
                                    out + "' 4.5.27.6042 app ProductName=Calvix 2>'" + err + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream errIn(err);
        const std::string said((std::istreambuf_iterator<char>(errIn)), std::istreambuf_iterator<char>());
        if (*c.said) EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else EXPECT_EQ(said, "");
        std::ifstream blockIn(out);
        EXPECT_EQ(blockIn.good(), c.status == 0) << "a refused time writes no block";
        if (!*c.written) continue;
        // The block's bytes, and the time as its UTF-16 strings hold it.
        std::string bytes, line;
        while (std::getline(blockIn, line)) {
            if (line.rfind("\t.byte ", 0) != 0) continue;
            std::istringstream numbers(line.substr(7));
            for (std::string n; std::getline(numbers, n, ',');) bytes += char(std::stoi(n));
        }
        std::string wide;
        for (const char* p = c.written; *p; ++p) wide += std::string{*p, '\0'};
        EXPECT_NE(bytes.find(wide), std::string::npos);
    }
}

// The program's own update check, as it runs at start-up, against a local
// update file naming the running build, the build before it and the build
// after it: only the last is announced.
class ProgramUpdateCheck : public vorn::testing_support::UpdateServiceFixture {};

TEST_F(ProgramUpdateCheck, TheRunningBuildAndOlderOnesAreNotOfferedANewerOneIs) {
    const std::pair<const char*, bool> offers[] = {
        {"4.5.27.6042", false}, {"4.5.27.6041", false}, {"4.5.27.6043", true}, {"4.5.28.0", true}};
    for (const auto& [version, newer] : offers) {
        SCOPED_TRACE(version);
        serve("/check/CalvixUpdate.xml", std::string("<update><name>Calvix</name><version>") + version +
                                             "</version><installer>" + m_server->url("/files/setup.bin") +
                                             "</installer><sha256>00</sha256><whats_new>maps</whats_new></update>");
        std::vector<std::string> lines;
        vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<vorn::testing_support::KeptLog>(&lines)));
        {
            const std::unique_ptr<vorn::gui::wx::AppUpdater> updater = App::createUpdater();
            // Connected after the updater's own handler: called once it has
            // judged the answer.
            std::atomic<bool> judged{false};
            vorn::SignalConnection watch =
                updater->checker().updateInfoReady.connect([&judged](const vorn::AppUpdateInfo&) { judged = true; });
            updater->checkAuto(vorn::String(m_server->url("/check/CalvixUpdate.xml").c_str()));
            EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return judged.load(); }, std::chrono::seconds(15)));
            bool announced = updater->notification() != nullptr;
            for (const std::string& line : lines)
                announced = announced || line.find(std::string("Update available: Calvix ") + version) != std::string::npos;
            EXPECT_EQ(announced, newer);
        }
        vorn::logging::Logger::install(nullptr);
    }
}
