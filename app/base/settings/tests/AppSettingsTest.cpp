/*
 * Drives AppSettings through a snapshot and its restore, a save and reload of both settings files,
 * the recent-files list and the theme flag. Values in memory are compared with the text on disk,
 * and whatever was saved is read back by a second object, so a value that merely stayed in memory
 * cannot pass. The fixture adds a recorder for the freeze hook to the hooks already in place.
 */
#include "app/base/settings/AppSettings.h"

#include "app/base/settings/tests/UserSettingsFixture.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace user_settings_test {
namespace {

using vorn::String;
using vorn::Variant;
namespace fs = std::filesystem;

// The hooks are plain function pointers and cannot carry state, so the recorder writes to
// namespace scope; the fixture's constructor empties it for each test.
std::vector<bool> g_freezes;
void recordFreeze(bool freeze) { g_freezes.push_back(freeze); }

class AppSettingsTest : public UserSettingsTest {
protected:
    AppSettingsTest() {
        g_freezes.clear();
        // The setter takes the whole struct. Starting from a copy of the current hooks changes one
        // field and keeps the others.
        UserSettingsHooks hooks = userSettingsHooks();
        hooks.freezeMainWindow = &recordFreeze;
        setUserSettingsHooks(hooks);
    }
};

TEST_F(AppSettingsTest, RestoringASnapshotBringsBackTheOldValuesWithOneBroadcast) {
    AppSettings settings;
    settings.user.safetyWarning = true;
    settings.user.gridSelectionOpacity = 0.5;
    settings.user.lastCal = String("/cal");
    settings.user.setValue(String("k"), Variant(int32_t(1)));
    settings.commonIncludes = {String("/common")};
    const vorn::RCPtr<SettingsMemento> memento = settings.createMemento();
    EXPECT_NE(memento->user.find(L"<user_settings"), String::npos);
    EXPECT_NE(memento->common.find(L"<common_settings"), String::npos);

    // What the preferences dialog would change before Cancel.
    settings.user.safetyWarning = false;
    settings.user.gridSelectionOpacity = 0.25;
    settings.user.lastCal = String("/elsewhere");
    settings.user.setValue(String("k"), Variant(int32_t(2)));
    settings.commonIncludes = {String("/other")};
    // The edits above may broadcast too; zeroing here leaves the restore alone to be counted.
    g_broadcasts = 0;

    settings.restoreMemento(*memento);
    EXPECT_TRUE(settings.user.safetyWarning);
    EXPECT_DOUBLE_EQ(settings.user.gridSelectionOpacity, 0.5);
    EXPECT_EQ(settings.user.lastCal, String("/cal"));
    EXPECT_EQ(settings.user.value(String("k")).toInt(), 1);
    EXPECT_EQ(settings.commonIncludes, std::vector<String>{String("/common")});
    EXPECT_EQ(g_broadcasts, 1);
    // One freeze followed by one thaw: a missing thaw would leave the main window's drawing
    // frozen.
    EXPECT_EQ(g_freezes, (std::vector<bool>{true, false}));
}

TEST_F(AppSettingsTest, CommonIncludesComeFirstAndRoundTripThroughTheirFile) {
    AppSettings settings;
    ASSERT_EQ(settings.commonIncludes.size(), 1u);
    EXPECT_TRUE(fs::is_directory(settings.commonIncludes[0].utf8_string()));
    settings.commonIncludes = {String("/c1"), String("/c2")};
    settings.user.scriptIncludes = {String("/u1")};
    EXPECT_EQ(settings.scriptIncludeFolders(), (std::vector<String>{String("/c1"), String("/c2"), String("/u1")}));

    settings.saveAll();
    EXPECT_NE(read(AppSettings::commonSettingsPath()).find("include=\"/c1;/c2\""), std::string::npos);
    EXPECT_TRUE(fs::exists(userFile().utf8_string()));

    // Splitting "/x;;/y;" at the semicolons gives "/x", "", "/y" and ""; the two empty parts must
    // be dropped.
    write(AppSettings::commonSettingsPath(),
          "<?xml version=\"1.0\"?><common_settings><script include=\"/x;;/y;\"/></common_settings>");
    AppSettings reloaded;
    reloaded.loadAll();
    EXPECT_EQ(reloaded.commonIncludes, (std::vector<String>{String("/x"), String("/y")}));
    EXPECT_EQ(reloaded.user.scriptIncludes, std::vector<String>{String("/u1")});
}

TEST_F(AppSettingsTest, RecentCalibrationsLiveInTheirOwnFile) {
    {
        // The scope destroys the first object, so the list checked below can come from nowhere but
        // the file.
        AppSettings settings;
        settings.recentCalibrations.add(String("/cals/one.ZolTune"));
        settings.recentCalibrations.add(String("/cals/two.ZolTune"));
    }
    const String path = vorn::joinPath(vorn::appFolder(1, true), String("recent_files.xml"));
    EXPECT_NE(read(path).find("<recent_files"), std::string::npos);
    AppSettings settings;
    ASSERT_EQ(settings.recentCalibrations.files.size(), 2u);
    // The newest entry comes first: two was added after one.
    EXPECT_EQ(settings.recentCalibrations.files[0], String("/cals/two.ZolTune"));
    EXPECT_EQ(settings.recentCalibrations.lastFile, String("/cals/two.ZolTune"));
}

TEST_F(AppSettingsTest, TheThemeFlagDefaultsToDark) {
    static bool applied = false;
    static int calls = 0;
    calls = 0;
    // The lambda captures nothing, which is why the variables it changes are static; calls is
    // zeroed above in case the test runs repeatedly in one process.
    auto apply = [](bool dark) {
        applied = dark;
        ++calls;
    };
    {
        vorn::Settings theme(themeSettingsPath());
        EXPECT_TRUE(applyThemeSetting(theme, apply));
        EXPECT_TRUE(applied);
    }
    write(themeSettingsPath(), "<?xml version=\"1.0\"?><settings><kvp><![CDATA[{\"theme/dark\":false}]]></kvp></settings>");
    vorn::Settings theme(themeSettingsPath());
    EXPECT_FALSE(applyThemeSetting(theme, apply));
    EXPECT_FALSE(applied);
    // One call per applyThemeSetting, also when the default was used.
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace user_settings_test
