/*
 * Checks the rules that turn ECU names, versions and typed text into file masks, suffixes and full
 * paths, and the settings that steer them. Most tests are tables of input and exact expected text.
 * The folder rules live in a browser settings file that is read again at each call, so tests
 * change them through the setters or by writing the file directly. calibrationPathFor() combines
 * those rules with the base folder from the user settings, which the fixture saves and puts back.
 */
#include "app/base/layouts/FileNaming.h"

#include "app/base/layouts/tests/LayoutHome.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace layout_test;
namespace layouts = vorn::layouts;

class FileNamingTest : public LayoutHome {
protected:
    // Tests below overwrite both folders in the shared settings. They are saved here and restored
    // in the destructor, which also runs when an assertion has ended a test early.
    FileNamingTest() {
        m_savedBase = appSettings().user.baseCal;
        m_savedLast = appSettings().user.lastCal;
    }
    ~FileNamingTest() override {
        appSettings().user.baseCal = m_savedBase;
        appSettings().user.lastCal = m_savedLast;
    }
    vorn::String m_savedBase;
    vorn::String m_savedLast;
};

// "(All)" and an empty text are different filters. With M1, version "(All)" gives the mask
// *.M1.*.ZolLayout, while an empty version leaves the part out and gives *.M1.ZolTune. Once either
// part is "(All)", the suffix is the bare extension.
TEST(FileNaming, MasksAndSuffixesOfTheEcuFilters) {
    struct Case {
        const char* name;
        const char* version;
        const char* extensions;
        bool trim;
        const char* masks;
        const char* suffix;
    };
    // In a list of extensions each mask repeats the identity, but the suffix puts it in front of
    // the first one only: ".M1.02.ZolAspect;.ZolAspectx".
    const Case cases[] = {
        {"M1", "02", ".ZolLayout", false, "*.M1.02.ZolLayout", ".M1.02.ZolLayout"},
        {"M1", "(All)", ".ZolLayout", false, "*.M1.*.ZolLayout", ".ZolLayout"},
        {"(All)", "(All)", ".ZolLayout", false, "*.ZolLayout", ".ZolLayout"},
        {"(All)", "", ".ZolTune", false, "*.ZolTune", ".ZolTune"},
        {"", "", ".ZolTune", false, "*.ZolTune", ".ZolTune"},
        {"M1", "", ".ZolTune", false, "*.M1.ZolTune", ".M1.ZolTune"},
        {" M1 ", " 02 ", ".ZolTune", true, "*.M1.02.ZolTune", ".M1.02.ZolTune"},
        {"M1", "02", ".ZolAspect;.ZolAspectx", false, "*.M1.02.ZolAspect;*.M1.02.ZolAspectx",
         ".M1.02.ZolAspect;.ZolAspectx"},
        {"(All)", "02", ".ZolAspect;.ZolAspectx", false, "*.*.02.ZolAspect;*.*.02.ZolAspectx", ".ZolAspect;.ZolAspectx"},
    };
    for (const Case& c : cases) {
        // Blanks around the name and version are dropped only on request through the last
        // argument, which one row of the table sets.
        EXPECT_EQ(u(layouts::ecuFileMasks(S(c.name), S(c.version), S(c.extensions), c.trim)), c.masks)
            << c.name << "/" << c.version;
        EXPECT_EQ(u(layouts::ecuFileSuffix(S(c.name), S(c.version), S(c.extensions), c.trim)), c.suffix)
            << c.name << "/" << c.version;
    }
}

// Blanks are trimmed here without a flag. An empty version keeps the ECU name, giving
// ".ECU1.ZolLayout", but "(All)" in either part drops both.
TEST(FileNaming, LayoutSaveSuffix) {
    EXPECT_EQ(u(layouts::layoutSaveSuffix(S("ECU1"), S("01B23"))), ".ECU1.01B23.ZolLayout");
    EXPECT_EQ(u(layouts::layoutSaveSuffix(S(" ECU1 "), S(""))), ".ECU1.ZolLayout");
    EXPECT_EQ(u(layouts::layoutSaveSuffix(S("(All)"), S("01B23"))), ".ZolLayout");
    EXPECT_EQ(u(layouts::layoutSaveSuffix(S("ECU1"), S("(All)"))), ".ZolLayout");
    EXPECT_EQ(u(layouts::layoutSaveSuffix(S(""), S(""))), ".ZolLayout");
}

TEST_F(FileNamingTest, TypedNamesAreCompletedWithTheDefaultExtension) {
    const std::string f = m_home.file("F");
    // One existing folder and one existing file: a typed name that already exists is taken as it
    // stands, even without the wanted extension.
    std::filesystem::create_directories(f + "/sub.ZolTune.d");
    write(f + "/exists", "");
    struct Case {
        std::string path;
        const char* extension;
        std::string expected;
    };
    // The ending is compared ignoring case and the typed spelling is kept. A name that already has
    // the front of a longer suffix is only completed: "t.M1.02" with ".M1.02.ZolTune" becomes
    // "t.M1.02.ZolTune", not "t.M1.02.M1.02.ZolTune".
    const Case cases[] = {
        {f + "/abc", ".ZolLayout", f + "/abc.ZolLayout"},
        {f + "/abc.ZolLayout", ".ZolLayout", f + "/abc.ZolLayout"},
        {f + "/abc.zollayout", ".ZolLayout", f + "/abc.zollayout"},
        {f + "/abc", "", f + "/abc"},
        {f + "/exists", ".ZolLayout", f + "/exists"},
        {f + "/sub.ZolTune.d", ".ZolTune", f + "/sub.ZolTune.d"},
        {f + "/t", ".M1.02.ZolTune", f + "/t.M1.02.ZolTune"},
        {f + "/t.M1.02", ".M1.02.ZolTune", f + "/t.M1.02.ZolTune"},
        {f + "/t.M1.02.ZolTune", ".M1.02.ZolTune", f + "/t.M1.02.ZolTune"},
        // A list: a bare name takes the first; any listed ending is kept.
        {f + "/a", ".ZolAspect;.ZolAspectx", f + "/a.ZolAspect"},
        {f + "/a.ZolAspectx", ".ZolAspect;.ZolAspectx", f + "/a.ZolAspectx"},
        {f + "/a.ZolAspect", ".ZolAspect;.ZolAspectx", f + "/a.ZolAspect"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u(layouts::completeFileName(S(c.path), S(c.extension))), c.expected) << c.path << " " << c.extension;
}

TEST(FileNaming, CalibrationKinds) {
    using namespace vorn::layouts;
    // The kinds are flags, and several at once give a list separated by semicolons.
    EXPECT_EQ(u(calBrowserExtensions(CalBrowserAspect | CalBrowserAspectLegacy)), ".ZolAspect;.ZolAspectx");
    EXPECT_EQ(u(calBrowserExtensions(CalBrowserCalibration | CalBrowserProfile)), ".gpr;.ZolTune");
    EXPECT_EQ(u(calBrowserExtensions(CalBrowserFolder)), "");
    EXPECT_STREQ(calBrowserKind(0x18).word, "aspect");
    EXPECT_STREQ(calBrowserKind(0x18).baseKey, "base_aspects");
    // Where both flags are set, the profile decides the settings key, not the calibration.
    EXPECT_STREQ(calBrowserKind(CalBrowserProfile | CalBrowserCalibration).lastKey, "last_profile");
    EXPECT_STREQ(calBrowserKind(CalBrowserCalibration).defaultFolder, "Calibrations");
    // A folder has no extensions of its own, and for its word it falls back to the calibration
    // entry.
    EXPECT_STREQ(calBrowserKind(CalBrowserFolder).word, "calibration");
}

TEST_F(FileNamingTest, FolderRulesAreReadFromTheFileAtEveryCall) {
    const std::string path = u(layouts::calBrowserSettingsPath());
    // Both rules are on until a file says otherwise.
    EXPECT_TRUE(layouts::useEcuFolders());
    EXPECT_TRUE(layouts::useVersionFolders());
    write(path, "<?xml version=\"1.0\"?><settings use_ecu_folders=\"0\" geometry=\"1,2,3,4\"/>");
    // The file was changed behind the functions' back, so a value cached by the calls above would
    // fail here. The attribute that is missing from the file still counts as on.
    EXPECT_FALSE(layouts::useEcuFolders());
    EXPECT_TRUE(layouts::useVersionFolders());
    // A setter rewrites one attribute and must carry over the rest, here the stored "0" and the
    // geometry, which belongs to other code.
    layouts::setUseVersionFolders(false);
    EXPECT_FALSE(layouts::useVersionFolders());
    EXPECT_FALSE(layouts::useEcuFolders());
    EXPECT_NE(read(path).find("geometry=\"1,2,3,4\""), std::string::npos) << read(path);
    layouts::setUseEcuFolders(true);
    EXPECT_TRUE(layouts::useEcuFolders());
    // A damaged file reads as the defaults and is replaced on the next write.
    write(path, "<settings use_ecu_folders=\"0\"");
    // The tag is never closed, so the "0" inside it does not count. The write that follows starts
    // from the defaults, not from the damaged text.
    EXPECT_TRUE(layouts::useEcuFolders());
    layouts::setUseVersionFolders(false);
    EXPECT_TRUE(layouts::useEcuFolders());
    EXPECT_FALSE(layouts::useVersionFolders());
}

// The browser's state in files named beyond ASCII, and in one whose name is
// no UTF-8, as a file list shows it: read, and written back in place.
TEST_F(FileNamingTest, BrowserStateFilesNamedBeyondAsciiAreReadAndWrittenInPlace) {
    using State = std::map<vorn::String, vorn::String>;
    // The first name also has a folder beyond ASCII. In the last, the bytes E9 and FF do not form
    // valid UTF-8, which is why the path is made with fromNativePath() rather than from text.
    for (const std::string name : {"hömé ü/Übung ø/calbrowser_settings.xml", "zweite-ß日本.xml", "caf\xE9 \xFF.xml"}) {
        SCOPED_TRACE(name);
        const std::string file = write(m_home.file(name), "<?xml version=\"1.0\"?><settings use_ecu_folders=\"0\"/>");
        const vorn::String path = vorn::fromNativePath(file);
        EXPECT_EQ(layouts::readBrowserState(path), (State{{S("use_ecu_folders"), S("0")}}));
        // Only the new key is passed. The key already in the file must survive, so the write
        // merges rather than replaces.
        layouts::writeBrowserState(path, {{S("last_folder"), S("hömé ü/日本")}});
        // The file is read through its original bytes. A name altered by conversion would create a
        // second file beside it and leave this one unchanged.
        EXPECT_NE(read(file).find("last_folder"), std::string::npos) << "written to another file";
        EXPECT_EQ(layouts::readBrowserState(path),
                  (State{{S("use_ecu_folders"), S("0")}, {S("last_folder"), S("hömé ü/日本")}}));
    }
}

TEST_F(FileNamingTest, CalibrationPathForFollowsTheFolderRules) {
    const std::string base = m_home.file("cals");
    appSettings().user.baseCal = S(base);
    // The blanks are deliberate: they must show up neither in the folder names nor in the file
    // name.
    const auto full = vorncom::EcuIdentity::fromNameAndVersion(S(" M1 "), S("02 "));
    const auto nameOnly = vorncom::EcuIdentity::fromNameAndVersion(S("M1"), S(""));
    struct Case {
        bool ecuFolders, versionFolders;
        std::string folder;
        const vorncom::EcuIdentity* identity;
        std::string expected;
    };
    // The version folder exists only inside an ECU folder, so false and true gives the base folder
    // itself. An empty version adds no folder and no name part. A folder given by the caller is
    // used as it is, without subfolders, whatever the rules say.
    const Case cases[] = {
        {true, true, "", &full, base + "/M1/02/Tune.M1.02.ZolTune"},
        {true, false, "", &full, base + "/M1/Tune.M1.02.ZolTune"},
        {false, true, "", &full, base + "/Tune.M1.02.ZolTune"},
        {true, true, "", &nameOnly, base + "/M1/Tune.M1.ZolTune"},
        {true, true, m_home.file("own"), &full, m_home.file("own") + "/Tune.M1.02.ZolTune"},
    };
    for (const Case& c : cases) {
        // Both rules are set for each case, because they persist in the settings file from one
        // case to the next.
        layouts::setUseEcuFolders(c.ecuFolders);
        layouts::setUseVersionFolders(c.versionFolders);
        EXPECT_EQ(u(layouts::calibrationPathFor(S(c.folder), S("Tune"), *c.identity)), c.expected) << c.expected;
    }
}

TEST_F(FileNamingTest, CalibrationPathForWithoutABaseFolderFailsAndChangesNothing) {
    const auto identity = vorncom::EcuIdentity::fromNameAndVersion(S("M1"), S("02"));
    const std::string documents = m_home.file("Documents");
    // With and without a last calibration folder to fall back on: the path
    // comes from the configured base folder or from nowhere.
    for (const std::string& last : {std::string(), m_home.file("last")}) {
        // The trace names the round, as the same checks run once with an empty last folder and
        // once with a set one.
        SCOPED_TRACE("last folder \"" + last + "\"");
        UserSettings& user = appSettings().user;
        user.baseCal = vorn::String();
        user.lastCal = S(last);
        // Saving clears the modified mark. Only then does the later isModified() check show that
        // calibrationPathFor() itself changed no setting.
        user.save();  // into the test's home; the store is then unmodified
        ASSERT_FALSE(user.isModified());
        // The settings' defaults made the documents folder when they were
        // built: only what the naming itself makes counts here.
        std::filesystem::remove_all(documents);
        try {
            layouts::calibrationPathFor(vorn::String(), S("Tune"), identity);
            ADD_FAILURE() << "a path was named without a base folder";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(u(e.message()), "Base calibration folder not configured (see general preferences).");
        }
        // The failed call must not fill in a base folder, neither from the last one used nor from
        // a default, and must not create the documents folder.
        EXPECT_TRUE(user.baseCal.empty()) << u(user.baseCal);
        EXPECT_EQ(u(user.lastCal), last);
        EXPECT_FALSE(user.isModified());
        EXPECT_FALSE(std::filesystem::exists(documents)) << "a folder was created under " << documents;
        // A folder of the caller's own still names a path.
        EXPECT_EQ(u(layouts::calibrationPathFor(S(m_home.file("own")), S("Tune"), identity)),
                  m_home.file("own") + "/Tune.M1.02.ZolTune");
    }
}

// The whole identity suffix has to be present, in any case, for a path to be kept. ".ZolTune"
// alone is not enough: "/c/Tune.ZolTune" gets the full suffix added behind it. An empty path stays
// empty instead of becoming a bare suffix.
TEST(FileNaming, SavedCalibrationPathsGetTheIdentitySuffix) {
    const auto identity = vorncom::EcuIdentity::fromNameAndVersion(S("M1"), S("02"));
    EXPECT_EQ(u(layouts::completeCalibrationPath(S("/c/Tune"), identity)), "/c/Tune.M1.02.ZolTune");
    EXPECT_EQ(u(layouts::completeCalibrationPath(S("/c/Tune.m1.02.zoltune"), identity)), "/c/Tune.m1.02.zoltune");
    EXPECT_EQ(u(layouts::completeCalibrationPath(S("/c/Tune.ZolTune"), identity)), "/c/Tune.ZolTune.M1.02.ZolTune");
    EXPECT_EQ(u(layouts::completeCalibrationPath(S(""), identity)), "");
}

// The given extension is removed first, ignoring case, then an ECU part at the end if it is long
// enough, and the new identity and extension are added.
TEST(FileNaming, TabFilesForAnotherEcuDropAnEarlierNameAndVersionPart) {
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // A foreign extension is part of the name: .txt is not .vtb, so buttons.txt becomes
    // buttons.txt.M1.1.00.vtb. A typed .zollayout comes back in the spelling of the argument.
    const Case cases[] = {
        {"/t/Road.ZolLayout", ".ZolLayout", "/t/Road.M1.1.00.ZolLayout"},
        // ".EcuName.v12345" is 15 characters with its dot: replaced.
        {"/t/Road.EcuName.v12345.ZolLayout", ".ZolLayout", "/t/Road.M1.1.00.ZolLayout"},
        // 14 characters: only the extension goes.
        {"/t/Road.EcuName.v1234.ZolLayout", ".ZolLayout", "/t/Road.EcuName.v1234.M1.1.00.ZolLayout"},
        {"/t/Road.zollayout", ".ZolLayout", "/t/Road.M1.1.00.ZolLayout"},
        {"/t/buttons.txt", ".vtb", "/t/buttons.txt.M1.1.00.vtb"},
        {"x", ".vtb", "x.M1.1.00.vtb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u(layouts::tabFileNameForEcu(S(c.path), S(c.extension), S("M1"), S("1.00"))), c.result) << c.path;
}

}  // namespace
