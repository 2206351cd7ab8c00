// The program's package files on real archives in a temporary home: entries
// dated zero, the identity of the open definition, tab-button lists packed
// with their layouts and custom icons, and backups of the user's folders.
#include "app/gui/layouts/QvPackage.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "app/gui/workspace/IconDialogItem.h"
#include "app/gui/workspace/TabButtons.h"
#include "framework/services/streams/ZipReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>

namespace {

using namespace layout_gui_test;
using vorn::IconDialogItem;
using vorn::layouts::PackageHooks;

struct Entry {
    std::string text;
    uint32_t dosDate = 0;
    uint32_t method = 0;
};

// Every entry of the archive by name, in archive order.
std::vector<std::pair<std::string, Entry>> readArchive(const std::string& path) {
    std::vector<std::pair<std::string, Entry>> out;
    vorn::ZipReader reader;
    if (!reader.open(S(path))) return out;
    vorn::ZipEntryInfo info;
    const auto any = [](const vorn::ZipEntryInfo&) { return true; };
    for (int i = reader.find(any, info); i >= 0; i = reader.find(any, info, static_cast<unsigned>(i) + 1)) {
        std::vector<uint8_t> bytes;
        reader.extract(static_cast<unsigned>(i), bytes);
        out.push_back({u(info.name), Entry{std::string(bytes.begin(), bytes.end()), info.dosDate, info.compressionMethod}});
    }
    return out;
}

std::vector<std::string> names(const std::vector<std::pair<std::string, Entry>>& entries) {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries) out.push_back(name);
    return out;
}

class QvPackageTest : public LayoutGuiTest {
protected:
    ~QvPackageTest() override { vorn::layouts::setPackageHooks({}); }
    void put(const std::string& name, const std::string& content) {
        const std::filesystem::path path = m_home.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string file(const std::string& name) const { return m_home.file(name); }
    vorncom::EcuIdentity identityOf(const char* name, const char* version) {
        vorncom::EcuIdentity identity;
        identity.setName(S(name));
        identity.setVersion(S(version));
        return identity;
    }
};

TEST_F(QvPackageTest, EntriesAreDeflatedAndDatedZeroAndOnlyWhatWasGivenIsWritten) {
    put("src/a.vyn", "definition");
    put("src/c.ZolTune", "calibration");
    struct Case {
        const char* label;
        bool openDefinition;
        bool ownIdentity;
        bool firmware;
        bool password;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nothing open, nothing set", false, false, false, false, {"vyn_install\\a.vyn", "cal\\c.ZolTune"}},
        {"the open definition's identity", true, false, false, false,
         {"identity", "name", "version", "vyn_install\\a.vyn", "cal\\c.ZolTune"}},
        {"its own identity wins", true, true, false, false,
         {"identity", "name", "version", "vyn_install\\a.vyn", "cal\\c.ZolTune"}},
        {"firmware options and a password", false, false, true, true,
         {"properties", "vyn_install\\a.vyn", "cal\\c.ZolTune", "control"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PackageHooks hooks;
        if (c.openDefinition) hooks.openDefinitionIdentity = [this] { return identityOf("OPEN", "2.00"); };
        vorn::layouts::setPackageHooks(hooks);
        QvPackage package;
        if (c.ownIdentity) package.setIdentity(identityOf("OWN", "1.00"));
        package.addDefinitionToInstall(S(file("src/a.vyn")));
        package.addCalibration(S(file("src/c.ZolTune")));
        package.addCalibration(S(file("src/missing.ZolTune")));  // left out without a word
        if (c.firmware) package.setConvertCal(true);
        if (c.password) package.addPassword("pw");
        ASSERT_TRUE(package.save(S(file("out.CalvixPkg"))));
        const auto entries = readArchive(file("out.CalvixPkg"));
        EXPECT_EQ(names(entries), c.expected);
        for (const auto& [name, entry] : entries) {
            // All-zero date fields, which minizip stores as day 0 of month 1, 1980.
            EXPECT_EQ(entry.dosDate, 0x00200000u) << name;
            EXPECT_EQ(entry.method, 8u) << name;
        }
        for (const auto& [name, entry] : entries) {
            if (name == "name") {
                EXPECT_EQ(entry.text, c.ownIdentity ? "OWN" : "OPEN");
            } else if (name == "version") {
                EXPECT_EQ(entry.text, c.ownIdentity ? "1.00" : "2.00");
            } else if (name == "properties") {
                EXPECT_EQ(entry.text, "{\"ConvertCal\":true}");
            }
        }
    }
}

TEST_F(QvPackageTest, AnArchiveThatCannotBeMadeThrowsWithItsPath) {
    QvPackage package;
    try {
        package.save(S(file("no-such-folder/out.CalvixPkg")));
        FAIL() << "no exception";
    } catch (const qvcore::PackageException& e) {
        EXPECT_EQ(u(e.message()), "Package: Failed to create file: " + file("no-such-folder/out.CalvixPkg"));
    }
}

TEST_F(QvPackageTest, TabButtonListsTravelWithTheirLayoutsAndCustomIcons) {
    put("layouts/Road.ZolLayout", "<layout road/>");
    put("layouts/Race.ZolLayout", "<layout race/>");
    put("config/Zol/Calvix/custom_icons/flag.png", "png bytes");
    const auto writeList = [&](const std::string& name, const std::vector<std::pair<std::string, IconDialogItem>>& items) {
        TabButtons list;
        list.ecuName = S("ECU1");
        for (const auto& [layout, icon] : items) {
            TabButtonItem item;
            item.path = S(file(layout));
            item.iconRef = icon;
            list.buttons.insert(list.buttons.count(), item);
        }
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        ASSERT_TRUE(list.save(S(file(name))));
    };
    writeList("lists/ECU1.vtb", {{"layouts/Road.ZolLayout", IconDialogItem(IconDialogItem::CustomFile, S("flag.png"))},
                                 {"layouts/Race.ZolLayout", IconDialogItem(IconDialogItem::Resource, S("plus.png"))}});
    // Same stem, other extension: the same folder in the package.
    writeList("lists/ECU1.old", {{"layouts/Race.ZolLayout", IconDialogItem()}});
    put("lists/broken.vtb", "<tab_buttons><buttons><item>");

    QvPackage package;
    package.addTabButtonsFile(S(file("lists/broken.vtb")));
    package.addTabButtonsFile(S(file("lists/ECU1.vtb")));
    package.addTabButtonsFile(S(file("lists/ECU1.old")));
    package.addTabButtonsFile(vorn::String());
    vorn::AutomationCallScope boxes;
    ASSERT_TRUE(package.save(S(file("tabs.CalvixPkg"))));
    // The broken list costs its own entries only, with a box that says why.
    EXPECT_NE(boxes.text().find("broken.vtb"), std::string::npos) << boxes.text();

    const auto entries = readArchive(file("tabs.CalvixPkg"));
    EXPECT_EQ(names(entries), (std::vector<std::string>{"tab_buttons\\ECU1\\Road.ZolLayout", "icons\\flag.png",
                                                        "tab_buttons\\ECU1\\Race.ZolLayout", "tab_buttons\\ECU1\\ECU1.vtb",
                                                        "tab_buttons\\ECU1\\ECU1.old"}));
    // The stored list names each layout by its entry below "tab_buttons".
    put("back.vtb", entries[3].second.text);
    TabButtons back;
    ASSERT_TRUE(back.load(S(file("back.vtb"))));
    ASSERT_EQ(back.buttons.count(), 2);
    EXPECT_EQ(u(back.buttons.items[0].path), "ECU1\\Road.ZolLayout");
    EXPECT_EQ(u(back.buttons.items[1].path), "ECU1\\Race.ZolLayout");
    EXPECT_EQ(back.buttons.items[0].iconRef.kind, IconDialogItem::CustomFile);
    EXPECT_EQ(entries[1].second.text, "png bytes");
    // No temporary list is left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path()))
        EXPECT_NE(entry.path().filename().string().rfind("vtb", 0), 0u) << entry.path();
}

TEST_F(QvPackageTest, ABackupHoldsTheUserFilesAndOnRequestTheDefinitionsButNoTemporaryFiles) {
    put("user/settings.xml", "s");
    put("user/layouts/one.ZolLayout", "l");
    put("user/layouts/scratch.tmp", "t");
    put("user/junk.TMP", "t");
    put("defs/M1.vyn", "d");
    put("defs/old/M0.vyn", "d0");
    put("defs/old/half.tmp", "t");
    for (const bool withDefinitions : {false, true}) {
        SCOPED_TRACE(withDefinitions);
        QvPackage backup;
        backup.setIdentity(identityOf("NOT", "WRITTEN"));
        backup.setBackupFolders(S(file("user")), S(file("defs")));
        ASSERT_TRUE(backup.writeBackup(S(file("backup.CalvixPkg")), withDefinitions));
        auto found = names(readArchive(file("backup.CalvixPkg")));
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected{"user_files\\layouts\\one.ZolLayout", "user_files\\settings.xml"};
        if (withDefinitions) expected.insert(expected.begin(), {"common_vyn\\M1.vyn", "common_vyn\\old\\M0.vyn"});
        EXPECT_EQ(found, expected);
        QvPackage reader;
        reader.open(S(file("backup.CalvixPkg")));
        EXPECT_TRUE(reader.hasUserFiles());
        EXPECT_TRUE(reader.identity().empty());
    }
}

TEST_F(QvPackageTest, ABackupThatCannotBeMadeOrMissesFilesSaysSoAndFails) {
    put("user/settings.xml", "s");
    QvPackage backup;
    backup.setBackupFolders(S(file("user")), S(file("defs")));
    {
        vorn::AutomationCallScope boxes;
        EXPECT_FALSE(backup.writeBackup(S(file("nowhere/backup.CalvixPkg")), false));
        EXPECT_EQ(boxes.text(), "Failed to create file: " + file("nowhere/backup.CalvixPkg"));
    }
    // A link to nothing is listed but cannot be read.
    std::filesystem::create_symlink(file("gone.xml"), file("user/dangling.xml"));
    vorn::AutomationCallScope boxes;
    EXPECT_FALSE(backup.writeBackup(S(file("backup.CalvixPkg")), false));
    EXPECT_NE(boxes.text().find("Some files failed to be added to the package."), std::string::npos) << boxes.text();
    EXPECT_EQ(names(readArchive(file("backup.CalvixPkg"))), std::vector<std::string>{"user_files\\settings.xml"});
}

}  // namespace
