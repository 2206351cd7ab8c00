#include "framework/core/Settings.h"
#include "framework/core/RecentEntries.h"

#include "framework/core/Archive.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"

#include <gtest/gtest.h>

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace vorn {
namespace {

using namespace std::chrono_literals;

// The core tests run wxWidgets' console application (set up once for the
// whole program), so queued calls run when the loop turns.
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// Points HOME and the XDG folders at a fresh temporary folder.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        m_environment.set("HOME", m_root);
        m_environment.set("XDG_CONFIG_HOME", m_root + "/config");
        m_environment.set("XDG_DATA_HOME", m_root + "/data");
        runLoopFor(5ms);  // nothing left over from earlier tests
    }
    String path(const char* name) const { return fromNativePath(m_root + "/" + name); }
    void writeText(const char* name, const std::string& text) const {
        std::ofstream(m_root + "/" + name, std::ios::binary) << text;
    }

    testing_support::TempFolder m_folder{"calvix-settings"};
    const std::string m_root = m_folder.str();
    testing_support::ScopedEnvironment m_environment;
};

TEST_F(SettingsTest, SetValueReportsRealChangesOnly) {
    Settings settings;
    settings.setSaveEnabled(false);
    EXPECT_TRUE(settings.setValue(String("a/b"), Variant(int32_t(3))));
    EXPECT_TRUE(settings.isModified());
    EXPECT_FALSE(settings.setValue(String("a/b"), Variant(int32_t(3))));
    EXPECT_TRUE(settings.setValue(String("a/b"), Variant(int32_t(4))));
    EXPECT_EQ(settings.value(String("a/b")).toInt(), 4);
    EXPECT_EQ(settings.value(String("none"), Variant(String("dflt"))).toString(), String("dflt"));
    EXPECT_TRUE(settings.setValue(String("a/b"), Variant::empty()));
    EXPECT_FALSE(settings.setValue(String("a/b"), Variant::empty()));
    EXPECT_EQ(settings.value(String("a/b")).type(), Variant::Null);
    ASSERT_EQ(settings.changes().count(String("a/b")), 1u);
    EXPECT_EQ(settings.changes().at(String("a/b")).type(), Variant::Empty);

    Settings target;
    target.setSaveEnabled(false);
    target.setValue(String("a/b"), Variant(true));
    settings.setValue(String("x"), Variant(String("y")));
    settings.applyChangesTo(target);
    EXPECT_EQ(target.value(String("a/b")).type(), Variant::Null);
    EXPECT_EQ(target.value(String("x")).toString(), String("y"));
    EXPECT_THROW(settings.getLastFolder(String("k")), Exception);
    runLoopFor(10ms);
}

TEST_F(SettingsTest, SavedValuesReadBackExactly) {
    const double awkward[] = {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -2.5e17};
    Settings settings;
    for (int i = 0; i < 5; ++i)
        settings.setValue(String("d/") + String::number(static_cast<unsigned>(i)), Variant(awkward[i]));
    settings.setValue(String("text"), Variant(String(L"\"quoted\" \u00e9 <tag> ]]>")));
    settings.setValue(String("flag"), Variant(true));
    settings.setValue(String("big"), Variant(uint64_t(18446744073709551615ull)));
    settings.saveToFile(path("s.xml"));
    EXPECT_FALSE(settings.isModified());
    EXPECT_EQ(settings.filePath(), path("s.xml"));

    Settings loaded(path("s.xml"));
    EXPECT_FALSE(loaded.isModified());
    EXPECT_TRUE(loaded.changes().empty());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.value(String("d/") + String::number(static_cast<unsigned>(i))).toDouble(), awkward[i]);
    }
    EXPECT_EQ(loaded.value(String("text")).toString(), String(L"\"quoted\" \u00e9 <tag> ]]>"));
    EXPECT_TRUE(loaded.value(String("flag")).toBool());
    EXPECT_EQ(loaded.value(String("big")).toUInt64(), 18446744073709551615ull);
    runLoopFor(10ms);
}

TEST_F(SettingsTest, AValueWithoutJsonFormCostsOnlyItself) {
    Settings settings;
    settings.setValue(String("good"), Variant(int32_t(7)));
    settings.setValue(String("nan"), Variant(std::numeric_limits<double>::quiet_NaN()));
    settings.saveToFile(path("s.xml"));
    Settings loaded(path("s.xml"));
    EXPECT_EQ(loaded.value(String("good")).toInt(), 7);
    EXPECT_EQ(loaded.value(String("nan")).type(), Variant::Null);
    runLoopFor(10ms);
}

TEST_F(SettingsTest, BurstOfChangesSavesOnceFromTheEventLoop) {
    Settings settings(path("burst.xml"));
    int saves = 0;
    settings.saved.connect([&] { ++saves; });
    for (int i = 0; i < 10; ++i) settings.setValue(String("k"), Variant(int32_t(i)));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/burst.xml"));
    EXPECT_TRUE(runLoopUntil([&] { return saves > 0; })) << "never saved";
    runLoopFor(50ms);  // room for a second save, which must not come
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(settings.isModified());
    Settings loaded(path("burst.xml"));
    EXPECT_EQ(loaded.value(String("k")).toInt(), 9);

    settings.setValue(String("k"), Variant(int32_t(10)));
    EXPECT_TRUE(runLoopUntil([&] { return saves > 1; })) << "the next change was not saved";
    EXPECT_EQ(saves, 2);
}

TEST_F(SettingsTest, FailedSaveKeepsTheStoreModifiedAndTriesAgain) {
    writeText("file", "not a folder");
    Settings settings(path("file/settings.xml"));
    settings.setValue(String("k"), Variant(int32_t(1)));
    runLoopFor(50ms);  // the automatic save fails quietly
    EXPECT_TRUE(settings.isModified());
    EXPECT_THROW(settings.saveToFile(path("file/settings.xml")), ArchiveException);
    EXPECT_TRUE(settings.isModified());

    // The next change queues another attempt, which now succeeds.
    std::filesystem::remove(m_root + "/file");
    std::filesystem::create_directory(m_root + "/file");
    int saves = 0;
    settings.saved.connect([&] { ++saves; });
    settings.setValue(String("k"), Variant(int32_t(2)));
    EXPECT_TRUE(runLoopUntil([&] { return saves > 0; })) << "the next attempt did not save";
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(settings.isModified());
    EXPECT_EQ(Settings(path("file/settings.xml")).value(String("k")).toInt(), 2);
}

TEST_F(SettingsTest, UnreadableKvpLoadsAsAnEmptyStore) {
    struct Case {
        const char* name;
        std::string xml;
    };
    const Case cases[] = {
        {"empty", "<settings><kvp><![CDATA[]]></kvp></settings>"},
        {"array", "<settings><kvp><![CDATA[[1,2]]]></kvp></settings>"},
        {"broken", "<settings><kvp><![CDATA[{\"a\":]]></kvp></settings>"},
        {"missing", "<other/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("in.xml", c.xml);
        Settings settings;
        settings.setSaveEnabled(false);
        settings.setValue(String("old"), Variant(int32_t(1)));
        settings.loadFromFile(path("in.xml"));
        EXPECT_TRUE(settings.values().empty());
        EXPECT_TRUE(settings.changes().empty());
        EXPECT_FALSE(settings.isModified());
    }
    writeText("bad.xml", "<settings><kvp>");
    Settings settings;
    settings.setSaveEnabled(false);
    settings.setValue(String("old"), Variant(int32_t(1)));
    EXPECT_THROW(settings.loadFromFile(path("bad.xml")), ArchiveException);
    EXPECT_EQ(settings.value(String("old")).toInt(), 1);
    runLoopFor(10ms);
}

TEST_F(SettingsTest, DefaultFileLivesInTheUsersConfigurationFolder) {
    Settings::setDefaultPath(String());
    const String expected = path("config/Zol/Calvix/user_settings.xml");
    EXPECT_EQ(Settings().filePath(), expected);
    Settings settings;
    settings.setValue(String("where"), Variant(String("here")));
    settings.save();
    EXPECT_TRUE(fileExists(expected));
    Settings::setDefaultPath(String());  // later tests work it out again
    runLoopFor(10ms);
}

TEST_F(SettingsTest, RecentFilesKeepTenMostRecentFirst) {
    Settings settings;
    RecentFiles& list = settings.recentFiles(String("projects"), path("recent.xml"));
    int changes = 0;
    list.changed.connect([&] { ++changes; });
    for (int i = 0; i < 11; ++i) list.add(String("f") + String::number(static_cast<unsigned>(i)));
    ASSERT_EQ(list.files.size(), 10u);
    EXPECT_EQ(list.file(0), String("f10"));
    EXPECT_EQ(list.file(9), String("f1"));
    EXPECT_EQ(list.file(10), String());
    list.add(String("f5"));
    EXPECT_EQ(list.files.size(), 10u);
    EXPECT_EQ(list.file(0), String("f5"));
    EXPECT_EQ(list.file(5), String("f6"));
    EXPECT_EQ(list.file(6), String("f4"));
    EXPECT_EQ(changes, 12);
    EXPECT_FALSE(list.modified);

    Settings other;
    RecentFiles& loaded = other.recentFiles(String("projects"), path("recent.xml"));
    EXPECT_EQ(loaded.files, list.files);
    EXPECT_EQ(loaded.lastFile, String("f5"));
}

TEST_F(SettingsTest, PropertiesLoadAndSaveThroughTheirKeys) {
    Settings settings;
    settings.setSaveEnabled(false);
    int width = 100;
    String title("untouched");
    SettingsProperties properties;
    properties.addLambda(String("grid/width"), [&] { return Variant(int32_t(width)); },
                         [&](const Variant& v) { width = v.toInt(); });
    properties.addLambda(String("grid/title"), [&] { return Variant(title); },
                         [&](const Variant& v) { title = v.toString(); });
    properties.load(settings);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(title, String("untouched"));
    width = 240;
    properties.save(settings);
    EXPECT_EQ(settings.value(String("grid/width")).toInt(), 240);
    width = 0;
    properties.load(settings);
    EXPECT_EQ(width, 240);

    SettingsPropertyAccess mirror(String("grid/width"), settings, Variant(int32_t(5)));
    EXPECT_EQ(mirror.get().toInt(), 240);
    Settings copy;
    copy.setSaveEnabled(false);
    mirror.save(copy);
    EXPECT_EQ(copy.value(String("grid/width")).toInt(), 240);

    SettingsPropertyLambda empty(String("k"), nullptr, nullptr);
    EXPECT_THROW(empty.get(), std::bad_function_call);

    // Without an application store both calls do nothing.
    properties.saveToAppSettings();
    properties.loadFromAppSettings();
    runLoopFor(10ms);
}

TEST(RecentEntries, NewEntryGoesFirstOnceAndTheListKeepsTen) {
    String stored;
    SettingsPropertyLambda setting(
        String("recent"), [&] { return Variant(stored); }, [&](const Variant& v) { stored = v.toString(); });

    struct Case {
        const char* before;
        const char* entry;
        const char* after;
    } cases[] = {
        {"a;b;c", "b", "b;a;c"},
        {"", "a", "a"},
        {"b;a;b", "b", "b;a"},
        {"B;a", "b", "b;B;a"},
        {"a;;c", "c", "c;a"},
        {"1;2;3;4;5;6;7;8;9;10", "11", "11;1;2;3;4;5;6;7;8;9"},
        {"1;2;3;4;5;6;7;8;9;10", "10", "10;1;2;3;4;5;6;7;8;9"},
        {"1;2;3;4;5;6;7;8;9;10;11;12", "x", "x;1;2;3;4;5;6;7;8;9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        stored = String(c.before);
        addRecentEntry(setting, String(c.entry));
        EXPECT_EQ(stored, String(c.after));
    }
}

}  // namespace
}  // namespace vorn
