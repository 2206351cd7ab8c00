/*
 * Runs UserSettings against real files in the fixture's temporary home and checks both the store's
 * members and the raw XML it writes. A load takes the machine file first and the user's file over
 * it, while loadFromFile reads just the one file it is given. Many tests save with one store and
 * read with a second, so a value can only arrive through the file. Others hand-write the XML to
 * reach texts a save would not produce. Broadcasts are counted through the fixture's hook, and the
 * deferred save is observed by running the event loop.
 */
#include "app/base/settings/ColourSettings.h"
#include "app/base/settings/UserSettings.h"

#include "app/base/settings/tests/UserSettingsFixture.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace user_settings_test {
namespace {

using vorn::String;
using vorn::Variant;
namespace fs = std::filesystem;

TEST_F(UserSettingsTest, WithoutFilesEveryDefaultHolds) {
    UserSettings store(false);
    store.load();
    // The map is empty here because no file was read; a load that does read a file without
    // port/migrated_legacy records that flag in it.
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(store.frameWidth, -1);
    EXPECT_TRUE(store.frameMaximized);
    EXPECT_TRUE(store.safetyWarning);
    EXPECT_EQ(store.gridColourMode, vorn::ColourModeGradient);
    EXPECT_DOUBLE_EQ(store.gridSelectionOpacity, 0.75);
    EXPECT_EQ(store.tabsSaveMode, vorn::TabsSaveAlwaysSave);
    EXPECT_EQ(store.canIdStyle, vorn::CanIdStyle11And29Bit);
    EXPECT_EQ(store.autoSizeParamLists, vorn::YesNoDefaultNo);
    EXPECT_EQ(store.objectSelectCategoriesWidth, -1);
    EXPECT_EQ(store.uiFramesPerSecond(), 24);
    EXPECT_EQ(store.autoHideFrames, 1u);
    EXPECT_TRUE(store.defaultPassword.empty());
    EXPECT_TRUE(store.baseCal.empty());
    ASSERT_EQ(store.scriptIncludes.size(), 1u);
    EXPECT_EQ(store.scriptIncludes[0].utf8_string(), documents("Script"));
    // documents() only builds a path, so the folder's existence shows that the store itself
    // created its default include folder.
    EXPECT_TRUE(fs::is_directory(documents("Script")));
    EXPECT_FALSE(store.isModified());
}

// Options merge one attribute at a time: an attribute missing from the user's file keeps the
// machine file's value. In the third row "yes" turns safety_warning back on, while
// enable_link_selection stays 0 from the machine file. In the last row no machine file exists, so
// link selection keeps its built-in true.
TEST_F(UserSettingsTest, UserFileOverridesTheMachineFileAttributeByAttribute) {
    struct Case {
        const char* machine;  // options attributes of settings.xml, or null for no file
        const char* user;
        bool safetyWarning;
        bool linkSelection;
    };
    const Case cases[] = {
        {"safety_warning=\"0\"", "", false, true},
        {"safety_warning=\"0\"", "safety_warning=\"1\"", true, true},
        {"safety_warning=\"0\" enable_link_selection=\"0\"", "safety_warning=\"yes\"", true, false},
        {nullptr, "safety_warning=\"no\"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine ? c.machine : "(none)") + " / " + c.user);
        // Clears the file left by the previous row; without this the null row would still read the
        // old machine settings. The user's file needs no such step because each row overwrites it.
        fs::remove(machineFile().utf8_string());
        if (c.machine) write(machineFile(), settingsXml(std::string("<options ") + c.machine + "/>"));
        write(userFile(), settingsXml(std::string("<options ") + c.user + "/>"));
        UserSettings store(false);
        store.load();
        EXPECT_EQ(store.safetyWarning, c.safetyWarning);
        EXPECT_EQ(store.enableLinkSelection, c.linkSelection);
    }
}

// Unlike the options, the keyed values are not merged. A user file with the right root drops the
// machine file's a and b even when it has no kvp element of its own.
TEST_F(UserSettingsTest, EachFileWithTheRootReplacesTheWholeValueMap) {
    write(machineFile(), settingsXml("<kvp><![CDATA[{\"a\":1,\"b\":true}]]></kvp>"));
    {
        write(userFile(), settingsXml("<options/>"));
        UserSettings store(false);
        store.load();
        // Only what the load itself recorded: the port migration's flag.
        EXPECT_FALSE(store.values().count(String("a")));
        EXPECT_FALSE(store.values().count(String("b")));
        EXPECT_TRUE(store.value(String("port/migrated_legacy")).toBool());
    }
    {
        // The migration flag is already in the text, so the load has nothing to add and the map
        // holds exactly the two keys written here.
        write(userFile(), settingsXml("<kvp><![CDATA[{\"c\":\"x\",\"port/migrated_legacy\":true}]]></kvp>"));
        UserSettings store(false);
        store.load();
        EXPECT_EQ(store.values().size(), 2u);
        EXPECT_EQ(store.value(String("c")).toString(), String("x"));
    }
    {
        // Not a root of ours: the machine file's map stays.
        write(userFile(), "<?xml version=\"1.0\"?><other/>");
        UserSettings store(false);
        store.load();
        EXPECT_EQ(store.value(String("a")).toInt(), 1);
    }
}

// A reload forgets what the store held: with a default path that names no
// file every value is its default, and neither file is written; back on the
// user's file its values return.
TEST_F(UserSettingsTest, AReloadStartsFromTheDefaultsAndWritesNothing) {
    const std::string userText =
        settingsXml("<options safety_warning=\"0\" enable_link_selection=\"0\"/>"
                    "<kvp><![CDATA[{\"c\":\"x\",\"port/migrated_legacy\":true}]]></kvp>");
    write(userFile(), userText);
    UserSettings store(false);
    store.load();
    ASSERT_FALSE(store.safetyWarning);
    ASSERT_EQ(store.value(String("c")).toString(), String("x"));
    // Changed in memory only and present in neither file, so the -1 expected later shows that a
    // reload resets fields the files do not mention.
    store.frameWidth = 640;

    const vorn::String fresh = vorn::joinPath(vorn::appFolder(1, true), vorn::String("fresh-settings.xml"));
    vorn::Settings::setDefaultPath(fresh);
    // The first load has already broadcast, so the reload is measured against the count at this
    // point and not against zero.
    const int broadcastsBefore = g_broadcasts;
    store.reload();
    EXPECT_TRUE(store.safetyWarning);
    EXPECT_TRUE(store.enableLinkSelection);
    EXPECT_EQ(store.frameWidth, -1);
    EXPECT_FALSE(store.values().count(String("c")));
    EXPECT_FALSE(store.isModified());
    EXPECT_GT(g_broadcasts, broadcastsBefore) << "the windows hear of it";
    EXPECT_FALSE(fs::exists(fresh.utf8_string()));
    EXPECT_EQ(read(userFile()), userText);

    vorn::Settings::setDefaultPath(userFile());
    store.reload();
    EXPECT_FALSE(store.safetyWarning);
    EXPECT_FALSE(store.enableLinkSelection);
    EXPECT_EQ(store.value(String("c")).toString(), String("x"));
    EXPECT_EQ(read(userFile()), userText);
}

TEST_F(UserSettingsTest, EdgeValueTextsReadAsTheirLimitsAndFallbacks) {
    int lastRate = -1;
    static int* rate = nullptr;
    // The hook's lambda captures nothing, which lets it convert to a plain function pointer; it
    // reaches this test's local through the static pointer instead.
    rate = &lastRate;
    // Starts from the hooks already installed, so the fixture's broadcast counter stays in place
    // when the set is written back.
    UserSettingsHooks hooks = userSettingsHooks();
    hooks.setAnimationRate = [](int fps) { *rate = fps; };
    setUserSettingsHooks(hooks);

    struct Case {
        const char* options;
        int fps;          // rate afterwards
        int rateSet;      // what the animation timer was given, -1 nothing
        unsigned autoHide;
        vorn::ColourMode mode;
    };
    // Numbers are held to limits: autohide_frames 100 becomes 64, and ui_fps 5000 becomes 1000
    // both in the store and at the timer. A ui_fps of 0 is ignored, leaving 24 and no call to the
    // hook. Mode names match whatever their case, but an unknown name such as "Blue" gives
    // ColourModeDefault, not the ColourModeGradient that an absent attribute leaves.
    const Case cases[] = {
        {"autohide_frames=\"100\"", 24, -1, 64, vorn::ColourModeGradient},
        {"autohide_frames=\"0\" ui_fps=\"0\"", 24, -1, 0, vorn::ColourModeGradient},
        {"ui_fps=\"5000\"", 1000, 1000, 1, vorn::ColourModeGradient},
        {"ui_fps=\"60\"", 60, 60, 1, vorn::ColourModeGradient},
        {"grid_colour_mode=\"statetext\"", 24, -1, 1, vorn::ColourModeStateText},
        {"grid_colour_mode=\"STATE AND GRADIENT\"", 24, -1, 1, vorn::ColourModeStateAndGradient},
        {"grid_colour_mode=\"Blue\"", 24, -1, 1, vorn::ColourModeDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Reset for each row, so a -1 afterwards means that this load did not call the hook.
        lastRate = -1;
        write(userFile(), settingsXml(std::string("<options ") + c.options + "/>"));
        UserSettings store(false);
        store.load();
        EXPECT_EQ(store.uiFramesPerSecond(), c.fps);
        EXPECT_EQ(lastRate, c.rateSet);
        EXPECT_EQ(store.autoHideFrames, c.autoHide);
        EXPECT_EQ(store.gridColourMode, c.mode);
    }
}

TEST_F(UserSettingsTest, EnumerationsAreWrittenByName) {
    UserSettings store(false);
    store.gridColourMode = vorn::ColourModeStateAndGradient;
    store.canIdStyle = vorn::CanIdStyle16And32Bit;
    // The sort mode is set by number to show that the file still gets a word: 2 is written as
    // "Descending".
    store.objectSelectSort = static_cast<vorn::ModelSortMode>(2);
    store.saveToFile(userFile());
    const std::string xml = read(userFile());
    EXPECT_NE(xml.find("grid_colour_mode=\"State and Gradient\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("canid_style=\"16/32 Bit\""), std::string::npos);
    EXPECT_NE(xml.find("object_select_sort=\"Descending\""), std::string::npos);
    // Never assigned in this test, so the initial value is written out too, not just the changed
    // ones.
    EXPECT_NE(xml.find("tabs_save_mode2=\"Always Save\""), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check on the XML declaration.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"", 0), 0u);
}

// The texts cover the empty password, lengths 1, 7, 8, 9 and 16, and one with characters beyond
// ASCII. Each is saved by one store and read by another.
TEST_F(UserSettingsTest, DefaultPasswordRoundTripsAndIsNeverStoredInTheClear) {
    const std::vector<std::wstring> passwords = {
        L"", L"a", L"1234567", L"12345678", L"123456789", L"0123456789abcdef", L"Pässwörd-\u20AC\u65E5"};
    for (const std::wstring& text : passwords) {
        SCOPED_TRACE(String(text).utf8_string().c_str());
        UserSettings writer(false);
        writer.defaultPassword = String(text);
        writer.saveToFile(userFile());
        const std::string xml = read(userFile());
        ASSERT_NE(xml.find("<default_password"), std::string::npos);
        // An empty password still writes its element, but without a length attribute or any item.
        if (text.empty()) {
            EXPECT_EQ(xml.find("<item"), std::string::npos) << xml;
            EXPECT_EQ(xml.find("default_password length"), std::string::npos) << xml;
        } else {
            EXPECT_NE(xml.find("<default_password length=\""), std::string::npos) << xml;
            // Very short texts are skipped because they can occur in the XML anyway: "a" is
            // already part of the element name default_password.
            if (text.size() > 2) {
                EXPECT_EQ(xml.find(String(text).utf8_string()), std::string::npos);
            }
        }
        UserSettings reader(false);
        // The old value matters for the empty case: the reader must end up empty, so a load has to
        // clear the password and not merely leave it alone.
        reader.defaultPassword = String("old");
        reader.loadFromFile(userFile());
        EXPECT_EQ(reader.defaultPassword, String(text));
    }
}

TEST_F(UserSettingsTest, PasswordKeyIsASettingAndAnUnreadablePasswordSurvivesASave) {
    UserSettings writer(false);
    writer.defaultPassword = String("secret");
    writer.saveToFile(userFile());
    const std::string original = read(userFile());

    // The same file read with another key: the password is unset, and
    // writing the file again keeps its bytes for the right key.
    std::string otherKey = original;
    // The writer stored no keyed values, so its map is saved as an empty object. That text is the
    // place where a different key setting can be inserted without touching the password's bytes.
    const std::string kvp = "<![CDATA[{}]]>";
    ASSERT_NE(otherKey.find(kvp), std::string::npos) << otherKey;
    otherKey.replace(otherKey.find(kvp), kvp.size(),
                     "<![CDATA[{\"options/default_password_key\":\"{00000000-0000-0000-0000-000000000000}\"}]]>");
    write(userFile(), otherKey);
    UserSettings wrongKey(false);
    wrongKey.loadFromFile(userFile());
    EXPECT_TRUE(wrongKey.defaultPassword.empty());
    // Removing the setting before the save leaves the new file without the substituted key. The
    // bytes that could not be read are written back as they were, so the next store, using the
    // same key as the writer, gets "secret" again.
    wrongKey.remove(String("options/default_password_key"));
    wrongKey.saveToFile(userFile());
    UserSettings again(false);
    again.loadFromFile(userFile());
    EXPECT_EQ(again.defaultPassword, String("secret"));

    // A file written before the check value was stored: the password is
    // taken when it reads as text.
    std::string unchecked = original;
    const std::size_t at = unchecked.find(" check=\"");
    ASSERT_NE(at, std::string::npos) << unchecked;
    // The search text is 8 characters long, so at + 8 is where the value starts and the find
    // returns its closing quote. With at = 100 and a 4-character value the quote is at 112, and
    // 112 + 1 - 100 = 13 characters go, from the leading space through the quote.
    unchecked.erase(at, unchecked.find('"', at + 8) + 1 - at);
    write(userFile(), unchecked);
    UserSettings older(false);
    older.loadFromFile(userFile());
    EXPECT_EQ(older.defaultPassword, String("secret"));
}

TEST_F(UserSettingsTest, FoldersAndIncludesRoundTripLeavingEmptyFoldersOut) {
    UserSettings writer(false);
    writer.lastVyn = String("/data/vyn");
    writer.lastA2lFolder = String("/data/a2l");
    writer.scriptIncludes = {String("/s/one"), String("/s/two")};
    writer.saveToFile(userFile());
    const std::string xml = read(userFile());
    EXPECT_NE(xml.find("<last_vyn path=\"/data/vyn\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<base_cal"), std::string::npos);
    // The elements have a fixed order in the file, with last_vyn ahead of last_a2l_folder.
    EXPECT_LT(xml.find("<last_vyn"), xml.find("<last_a2l_folder"));
    EXPECT_NE(xml.find("include=\"/s/one;/s/two\""), std::string::npos);

    UserSettings reader(false);
    // Set beforehand because the file has no base_cal element: leaving out an empty folder means
    // that a reader keeps what it had, so an empty value does not travel through the file.
    reader.baseCal = String("/kept");
    reader.loadFromFile(userFile());
    EXPECT_EQ(reader.lastVyn, String("/data/vyn"));
    EXPECT_EQ(reader.lastA2lFolder, String("/data/a2l"));
    EXPECT_EQ(reader.baseCal, String("/kept"));  // absent: unchanged
    EXPECT_EQ(reader.scriptIncludes, (std::vector<String>{String("/s/one"), String("/s/two")}));

    // Splitting at the semicolons gives five parts, three of them empty; those are dropped and /a
    // and /b remain. The list replaces the two includes read before and is not appended to them.
    write(userFile(), settingsXml("<script include=\";/a;;/b;\"/>"));
    reader.loadFromFile(userFile());
    EXPECT_EQ(reader.scriptIncludes, (std::vector<String>{String("/a"), String("/b")}));
}

TEST_F(UserSettingsTest, LastFoldersFallBackToTheirDefaultsWithoutStoringThem) {
    UserSettings store(false);
    const fs::path gone = m_home.path() / "gone";
    fs::create_directories(gone);
    store.setLastFolder(String("wizards"), vorn::fromFsPath(gone));
    // The folder is stored while it exists and then removed, which sets up a remembered path that
    // no longer leads anywhere.
    fs::remove(gone);

    // Asking for the folder creates and returns the default, but the stored path stays as it was.
    // That is why the user's choice takes effect again below, once its folder is back.
    EXPECT_EQ(store.getLastFolder(String("wizards")).utf8_string(), documents("Wizards"));
    EXPECT_TRUE(fs::is_directory(documents("Wizards")));
    EXPECT_EQ(store.value(String("folders/wizards")).toString(), vorn::fromFsPath(gone));

    fs::create_directories(gone);
    EXPECT_EQ(store.getLastFolder(String("wizards")), vorn::fromFsPath(gone));
    EXPECT_EQ(store.getLastFolder(String("sim")).utf8_string(), documents("Simulator"));
    EXPECT_EQ(store.getLastFolder(String("edx")).utf8_string(), documents("ECU Definition Extensions"));
    EXPECT_EQ(store.getLastFolder(String("vyn")), String());  // no default
}

// The key "vyn" is another way to the lastVyn member. Storing an equal path leaves the modified
// flag clear, while a different path sets both the member and the flag.
TEST_F(UserSettingsTest, SettingTheFolderAlreadyHeldMarksNothing) {
    UserSettings store(false);
    store.lastVyn = String("/v");
    store.setLastFolder(String("vyn"), String("/v"));
    EXPECT_FALSE(store.isModified());
    store.setLastFolder(String("vyn"), String("/w"));
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(store.lastVyn, String("/w"));
    store.setLastFolder(String("ehl"), String("/e"));
    // No folder /e is made here, yet the path comes back as stored; this key does not fall back
    // the way "wizards" does.
    EXPECT_EQ(store.getLastFolder(String("ehl")), String("/e"));
}

TEST_F(UserSettingsTest, UnknownFolderKeysThrowTheirTexts) {
    UserSettings store(false);
    try {
        store.getLastFolder(String("foo"));
        // FAIL() by default records the failure and returns from the test instead of throwing, so
        // the handler below does not swallow it.
        FAIL() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "UserSettings::getLastFolder: unhandled key");
    }
    try {
        store.setLastFolder(String("foo"), String("/x"));
        FAIL() << "no exception";
    } catch (const vorn::Exception& e) {
        EXPECT_STREQ(e.what(), "UserSettings::setLastFolder: unhandled key");
    }
    // The rejected key must not leave a trace, so the store still counts as unmodified after the
    // throw.
    EXPECT_FALSE(store.isModified());
}

// One folder can serve several members: Calibrations, Aspects and Layouts each fill a base and a
// last path, and Telemetry setups fills lastDbc, lastCts and lastSts.
TEST_F(UserSettingsTest, FirstStartMakesTheDocumentsTreeAndStoresItsPaths) {
    UserSettings store(false);
    store.load();
    store.ensureUserFolders();
    for (const char* name :
         {"Calibrations", "Aspects", "Layouts", "Telemetry setups", "Wizards", "Working Layouts", "Logging Setups", "Logs"})
        EXPECT_TRUE(fs::is_directory(documents(name))) << name;
    EXPECT_EQ(store.lastCal.utf8_string(), documents("Calibrations"));
    EXPECT_EQ(store.baseCal.utf8_string(), documents("Calibrations"));
    EXPECT_EQ(store.baseAspects.utf8_string(), documents("Aspects"));
    EXPECT_EQ(store.lastAspect.utf8_string(), documents("Aspects"));
    EXPECT_EQ(store.baseTabs.utf8_string(), documents("Layouts"));
    EXPECT_EQ(store.lastTabs.utf8_string(), documents("Layouts"));
    EXPECT_EQ(store.lastDbc.utf8_string(), documents("Telemetry setups"));
    EXPECT_EQ(store.lastCts.utf8_string(), documents("Telemetry setups"));
    EXPECT_EQ(store.lastSts.utf8_string(), documents("Telemetry setups"));
    EXPECT_EQ(store.lastLsf.utf8_string(), documents("Logging Setups"));
    EXPECT_EQ(store.lastLog.utf8_string(), documents("Logs"));
    // The keyed folders are defaults, not stored.
    EXPECT_FALSE(store.values().count(String("folders/wizards")));

    // A later start keeps what the user chose.
    store.lastCal = String("/mine");
    // A second call leaves a member that already holds a path alone, so calling it on every start
    // does not undo a choice.
    store.ensureUserFolders();
    EXPECT_EQ(store.lastCal, String("/mine"));
}

// A home whose configuration, data and documents folders are named beyond
// ASCII: the documents tree is made there, and the settings are saved there
// and read back with folders named so too.
TEST_F(UserSettingsTest, AHomeNamedBeyondAsciiHoldsTheSettingsAndTheDocumentsTree) {
    const std::string home = m_home.file("hömé ü");
    m_env.set("HOME", home);
    m_env.set("XDG_CONFIG_HOME", home + "/config 日本");
    m_env.set("XDG_DATA_HOME", home + "/data ø");
    m_env.set("XDG_DOCUMENTS_DIR", home + "/Übung ø");
    // The fixture's constructor took the default path from the earlier environment, so it has to
    // be set again after the variables change; otherwise load() would look in the old
    // configuration folder.
    vorn::Settings::setDefaultPath(userFile());
    // Confirms that the folders follow the new variables before anything relies on them, again by
    // a search that can only match at position 0.
    EXPECT_EQ(userFile().utf8_string().rfind(home + "/config 日本/", 0), 0u) << userFile().utf8_string();
    ASSERT_EQ(documents("Calibrations").rfind(home + "/Übung ø/", 0), 0u) << documents("Calibrations");

    UserSettings store(false);
    store.load();
    store.ensureUserFolders();
    for (const char* name : {"Calibrations", "Layouts", "Telemetry setups", "Logs"}) {
        EXPECT_TRUE(fs::is_directory(documents(name))) << name;
    }
    EXPECT_EQ(store.lastCal.utf8_string(), documents("Calibrations"));
    EXPECT_EQ(store.getLastFolder(String("wizards")).utf8_string(), documents("Wizards"));

    // This folder is never created; the path only has to survive the XML unchanged.
    const String chosen = vorn::fromNativePath(home + "/zweite-ß日本/café");
    store.lastVyn = chosen;
    store.saveToFile(userFile());
    ASSERT_TRUE(fs::is_regular_file(userFile().utf8_string()));
    UserSettings reader(false);
    reader.loadFromFile(userFile());
    EXPECT_EQ(reader.lastVyn, chosen);
    EXPECT_EQ(reader.lastCal.utf8_string(), documents("Calibrations"));
}

TEST_F(UserSettingsTest, KeyedAccessorsAndTheirDefaults) {
    UserSettings store(false);
    EXPECT_EQ(g_broadcasts, 0);
    EXPECT_TRUE(store.workingLayoutPerVersion());
    // The text file is consulted on each call, so rewriting it changes the answer of the same
    // store: "0" with a line break means false, and a text that is not understood falls back to
    // true.
    write(vorn::joinPath(vorn::appFolder(3, true), String("working_layout_per_version.txt")), "0\n");
    EXPECT_FALSE(store.workingLayoutPerVersion());
    write(vorn::joinPath(vorn::appFolder(3, true), String("working_layout_per_version.txt")), "maybe");
    EXPECT_TRUE(store.workingLayoutPerVersion());
    // From here the value set by code wins over the "maybe" still to be seen in the last write.
    // Setting it does not broadcast, as the count of 0 below shows.
    store.setWorkingLayoutPerVersion(false);
    EXPECT_FALSE(store.workingLayoutPerVersion());

    EXPECT_EQ(g_broadcasts, 0);
    store.setMinFontPointSize(8.5);
    EXPECT_EQ(g_broadcasts, 1);
    // The minimum raises smaller sizes: 6 becomes 8.5.
    EXPECT_DOUBLE_EQ(store.applyMinFontSize(6), 8.5);
    // Not a number counts as no minimum: the key is removed, the minimum reads as 0, and a size of
    // 9 passes through unchanged. The removal is a change, so it broadcasts as well.
    store.setMinFontPointSize(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(store.values().count(String("font/min_pt_size")));
    EXPECT_EQ(store.minFontPointSize(), 0.0);
    EXPECT_EQ(store.applyMinFontSize(9), 9.0);
    EXPECT_EQ(g_broadcasts, 2);

    EXPECT_TRUE(store.canHexIds());
    // Hex ids are already on by default, so this sets an equal value.
    store.setCanHexIds(true);
    EXPECT_EQ(g_broadcasts, 2);  // unchanged: no broadcast
    store.setCanHexIds(false);
    EXPECT_EQ(g_broadcasts, 3);
    EXPECT_FALSE(store.canHexIds());
}

// Kinds 0, 1 and 4 each have their own key; for 2, 7 and 10 the call stores nothing and writes no
// file.
TEST_F(UserSettingsTest, DetectedBaudIsKeptForSerialVsbAndFtdiOnly) {
    struct Case {
        int kind;
        const wchar_t* key;
    };
    const Case cases[] = {{0, L"port/com/baud"}, {1, L"port/vsb/baud"}, {4, L"port/ftdi/baud"},
                          {2, nullptr},          {7, nullptr},          {10, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A file saved by an earlier row would make the existence checks below meaningless.
        fs::remove(userFile().utf8_string());
        UserSettings store(false);
        store.storeDetectedBaud(c.kind, 57600u);
        if (c.key) {
            EXPECT_EQ(store.value(String(c.key)).toUInt(), 57600u);
            EXPECT_TRUE(fs::exists(userFile().utf8_string()));  // saved at once
        } else {
            EXPECT_TRUE(store.values().empty());
            EXPECT_FALSE(fs::exists(userFile().utf8_string()));
        }
        // Holds in both cases: a kept rate has already been saved, and an ignored one changed
        // nothing.
        EXPECT_FALSE(store.isModified());
    }
}

TEST_F(UserSettingsTest, ALoadBroadcastsOnceAtItsEndAndASaveNotAtAll) {
    // The file carries both an option and a colour, so a broadcast for each change during the load
    // would push the count above 1.
    write(userFile(), settingsXml("<options safety_warning=\"0\"/><colours><BaseBackground><value>#102030</value>"
                                  "</BaseBackground></colours>"));
    UserSettings store(false);
    store.saveToFile(vorn::fromNativePath(m_home.file("elsewhere.xml")));
    EXPECT_EQ(g_broadcasts, 0);
    // The archive pass ends with the save or load that opened it; the flag is false again after
    // both.
    EXPECT_FALSE(UserSettings::inArchivePass());
    store.load();
    EXPECT_EQ(g_broadcasts, 1);
    EXPECT_FALSE(store.safetyWarning);
    EXPECT_FALSE(UserSettings::inArchivePass());
}

TEST_F(UserSettingsTest, ThreeChangesInOneHandlerWriteTheFileOnceAfterItReturns) {
    UserSettings store(false);
    int saves = 0;
    store.saved.connect([&] { ++saves; });
    bool handled = false;
    // Starts as true so that the false expected later can only come from the handler having
    // looked.
    bool writtenInHandler = true;
    // Runs the changes from the event loop, as a window's handler would. Each setValue asks for a
    // save, but the requests collapse into one that runs after this handler has returned.
    vorn::postDelegate([&] {
        store.setValue(String("a"), Variant(int32_t(1)));
        store.setValue(String("b"), Variant(String("two")));
        store.setValue(String("c"), Variant(true));
        // Sampled while the handler is still running, before the deferred save has had its turn.
        writtenInHandler = fs::exists(userFile().utf8_string());
        handled = true;
    });
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return saves > 0; }));
    EXPECT_TRUE(handled);
    EXPECT_FALSE(writtenInHandler);
    // Anything queued behind the save has run by the time this does.
    bool drained = false;
    // Delegates are expected to run in the order posted, so a second save queued by the three
    // changes would have raised the count before this one runs.
    vorn::postDelegate([&] { drained = true; });
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return drained; }));
    EXPECT_EQ(saves, 1);

    UserSettings reader(false);
    reader.loadFromFile(userFile());
    EXPECT_EQ(reader.value(String("a")).toInt(), 1);
    EXPECT_EQ(reader.value(String("b")).toString(), String("two"));
    EXPECT_TRUE(reader.value(String("c")).toBool());
}

TEST_F(UserSettingsTest, AFileThatCannotBeWrittenLeavesTheStoreModified) {
    UserSettings store(false);
    store.setValue(String("k"), Variant(int32_t(3)));
    // A regular file stands where the target's parent folder would have to be, so the save cannot
    // create its file.
    write(vorn::fromNativePath(m_home.file("plain")), "a file, not a folder");
    EXPECT_THROW(store.saveToFile(vorn::fromNativePath(m_home.file("plain/user_settings.xml"))),
                 vorn::ArchiveException);
    // Keeping the flag and the value means that the change is not lost and a later save can still
    // write it.
    EXPECT_TRUE(store.isModified());
    EXPECT_EQ(store.value(String("k")).toInt(), 3);
}

}  // namespace
}  // namespace user_settings_test

namespace user_settings_test {

// A colour scheme carries the colour and gradient tables alone; loading one
// replaces the colours and tells the windows once.
TEST_F(UserSettingsTest, AColourSchemeRoundTripsItsColoursAndBroadcastsOnLoad) {
    const String scheme = vorn::fromNativePath(m_home.file("dusk.ZolColours"));
    {
        UserSettings store(false);
        store.colours().colour(L"BaseBackground").setColour(vorn::ColourRgba{10, 20, 30, 255});
        // A keyed value that a scheme must leave out; the text is searched for its key below.
        store.setValue(String("not/in/a/scheme"), Variant(true));
        store.saveColourScheme(scheme);
    }
    const std::string text = read(scheme);
    EXPECT_NE(text.find("<user_colours>"), std::string::npos) << text;
    EXPECT_NE(text.find("<colours>"), std::string::npos) << text;
    EXPECT_NE(text.find("<gradients"), std::string::npos) << text;
    EXPECT_EQ(text.find("not/in/a/scheme"), std::string::npos) << text;

    UserSettings store(false);
    // Discards whatever was counted up to here, so the broadcast expected below belongs to the
    // load of the scheme.
    g_broadcasts = 0;
    store.loadColourScheme(scheme);
    EXPECT_EQ(store.colours().colour(L"BaseBackground").value(), (vorn::ColourRgba{10, 20, 30, 255}));
    EXPECT_GE(g_broadcasts, 1);
    // 33 modulo 32 is 1, so both calls name the same colour.
    EXPECT_EQ(store.stateColour(33), store.colours().stateColour(1)) << "codes count modulo 32";
    // The elements are left open, so the text is not well-formed XML and the load throws instead
    // of accepting part of a scheme.
    write(vorn::fromNativePath(m_home.file("broken.ZolColours")), "<user_colours><colours>");
    EXPECT_THROW(store.loadColourScheme(vorn::fromNativePath(m_home.file("broken.ZolColours"))), vorn::Exception);
}

}  // namespace user_settings_test
