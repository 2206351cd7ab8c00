// Installing packages with real windows: what each option unpacks where,
// conflicts and the names they keep, tab buttons rewired to the layouts just
// installed, the firmware request, backups, and names that would leave their
// folder.
#include "app/gui/layouts/PackageInstall.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "app/gui/workspace/TabButtons.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/services/streams/ZipWriter.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>

namespace {

using namespace layout_gui_test;
using vorn::layouts::FileConflictDialog;
using vorn::layouts::FirmwareUpgradeRequest;
using vorn::layouts::PackageHooks;
using vorn::layouts::QvPackageInstallDialog;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PackageInstallTest : public LayoutGuiTest {
protected:
    ~PackageInstallTest() override { vorn::layouts::setPackageHooks({}); }

    // An archive with the given entries, written as they stand.
    std::string archive(const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = m_home.file("pkg.CalvixPkg");
        vorn::ZipWriter zip;
        EXPECT_TRUE(zip.open(S(path)));
        for (const auto& [name, content] : entries)
            EXPECT_TRUE(zip.addBuffer(content.data(), content.size(), S(name), vorn::ZipWriteInfo()));
        EXPECT_TRUE(zip.close());
        return path;
    }
    QvPackageInstallDialog* dialogFor(const std::string& path, const vorncom::EcuIdentity& target = {}) {
        auto package = std::make_unique<QvPackage>();
        package->open(S(path));
        auto* dialog = new QvPackageInstallDialog(frame, std::move(package), target);
        dialog->setFolders(S(folder("tmp")), S(folder("defs")), S(folder("user")));
        return dialog;
    }
    // Driver steps that click a button of the modal dialog.
    template <class D>
    static std::vector<typename vorn::testing_support::ModalDriver<D>::Step> clickSteps(std::function<wxWindow*(D*)> button) {
        return {[button](D* dialog) {
                    const wxRect r = button(dialog)->GetScreenRect();
                    wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                },
                [](D*) { wxUIActionSimulator().MouseClick(); }};
    }
    static vorncom::EcuIdentity identityOf(const char* name, const char* version) {
        vorncom::EcuIdentity identity;
        identity.setName(S(name));
        identity.setVersion(S(version));
        return identity;
    }
};

TEST_F(PackageInstallTest, AFirmwarePackageUnpacksEachKindWhereItBelongsAndHandsOnTheRequest) {
    // A package as the creating side writes it, tab buttons included.
    write("src/Road.ZolLayout", "<road/>");
    write("src/a.fin", "first");
    write("src/b.fin", "second");
    write("src/co.bin", "co");
    write("src/M1.vyn", "definition");
    write("src/t.cvt", "template");
    write("src/c.ZolTune", "calibration");
    write("src/x.ZolLayout", "<default/>");
    {
        TabButtons list;
        for (const char* layout : {"src/Road.ZolLayout", "src/Gone.ZolLayout"}) {
            TabButtonItem item;
            item.path = S(m_home.file(layout));
            list.buttons.insert(list.buttons.count(), item);
        }
        ASSERT_TRUE(list.save(S(m_home.file("src/ECU1.vtb"))));
    }
    QvPackage made;
    made.setIdentity(identityOf("M1", "1.00"));
    for (const char* f : {"src/a.fin", "src/b.fin", "src/co.bin"}) made.addFirmware(S(m_home.file(f)));
    made.addDefinitionToInstall(S(m_home.file("src/M1.vyn")));
    made.addConversion(S(m_home.file("src/t.cvt")));
    made.addCalibration(S(m_home.file("src/c.ZolTune")));
    made.addDefaultTab(S(m_home.file("src/x.ZolLayout")));
    made.addTabButtonsFile(S(m_home.file("src/ECU1.vtb")));
    made.setForceVerifyEcuInfo(true);
    made.addPassword("pw one");
    ASSERT_TRUE(made.save(S(m_home.file("fw.CalvixPkg"))));
    // An older template is already installed: the only file asked about.
    write("user/conversion templates/t.cvt", "old template");

    std::vector<std::string> installed;
    std::vector<FirmwareUpgradeRequest> requests;
    PackageHooks hooks;
    hooks.installDefinition = [&](const vorn::String& path) {
        installed.push_back(u(path));
        return true;
    };
    hooks.startFirmwareProgramming = [&](const FirmwareUpgradeRequest& r) { requests.push_back(r); };
    int reloads = 0;
    hooks.reloadTabButtonsAndLayouts = [&] { ++reloads; };
    vorn::layouts::setPackageHooks(hooks);

    QvPackageInstallDialog* dialog = dialogFor(m_home.file("fw.CalvixPkg"), identityOf("M2", " 2.00 "));
    // A firmware package always brings its definitions and templates.
    ASSERT_NE(dialog->upgradeFirmwareBox(), nullptr);
    EXPECT_FALSE(dialog->installDefinitionsBox()->IsEnabled());
    EXPECT_FALSE(dialog->installConversionsBox()->IsEnabled());
    ASSERT_NE(dialog->convertTabsBox(), nullptr);
    EXPECT_EQ(u(vorn::String(dialog->convertTabsBox()->GetLabel())), "Convert tabs to M2.2.00");
    EXPECT_FALSE(dialog->convertTabsBox()->IsChecked());
    dialog->tabFolderField()->setPath(S(m_home.file("tabs")));
    int asked = 0;
    dialog->setConflictAnswerer([&](const qvcore::FileConflict& c, int remaining, bool&) {
        ++asked;
        EXPECT_EQ(u(c.newName), m_home.file("user/conversion templates/t (1).cvt"));
        EXPECT_EQ(remaining, 0);
        return int(wxID_NEW);
    });
    vorn::testing_support::ModalDriver<QvPackageInstallDialog> driver(clickSteps<QvPackageInstallDialog>(
        [](QvPackageInstallDialog* d) -> wxWindow* { return d->installButton(); }));
    const int code = dialog->ShowModal();
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(asked, 1);

    EXPECT_EQ(readAll(m_home.file("tmp/b.fin")), "second");
    EXPECT_EQ(readAll(m_home.file("defs/M1.vyn")), "definition");
    EXPECT_FALSE(std::filesystem::exists(m_home.file("defs/M1.vyn.tmp")));
    EXPECT_EQ(installed, std::vector<std::string>{m_home.file("defs/M1.vyn")});
    EXPECT_EQ(readAll(m_home.file("user/conversion templates/t.cvt")), "old template");
    EXPECT_EQ(readAll(m_home.file("user/conversion templates/t (1).cvt")), "template");
    EXPECT_EQ(readAll(m_home.file("tabs/ECU1/Road.ZolLayout")), "<road/>");
    EXPECT_EQ(readAll(m_home.file("user/templates/x.ZolLayout")), "<default/>");
    TabButtons rewired;
    ASSERT_TRUE(rewired.load(S(m_home.file("user/tab_buttons/ECU1.vtb"))));
    ASSERT_EQ(rewired.buttons.count(), 2);
    EXPECT_EQ(u(rewired.buttons.items[0].path), m_home.file("tabs/ECU1/Road.ZolLayout"));
    EXPECT_EQ(u(rewired.buttons.items[1].path), "error");
    EXPECT_EQ(reloads, 1);

    ASSERT_EQ(requests.size(), 1u);
    // The later ".fin" is programmed.
    EXPECT_EQ(u(requests[0].firmware), m_home.file("tmp/b.fin"));
    EXPECT_EQ(u(requests[0].coprocessorFirmware), m_home.file("tmp/co.bin"));
    EXPECT_EQ(u(requests[0].calibration), m_home.file("tmp/c.ZolTune"));
    EXPECT_EQ(requests[0].passwords, std::vector<std::string>{"pw one"});
    EXPECT_TRUE(requests[0].forceVerifyEcuInfo);
    EXPECT_FALSE(requests[0].convertCal);
    EXPECT_FALSE(requests[0].eraseCal);
    ASSERT_FALSE(dialog->resultRows().empty());
    EXPECT_EQ(u(dialog->resultRows().back().text), "Completed");
    EXPECT_EQ(dialog->lastFailure(), 0);
    dialog->Destroy();
}

TEST_F(PackageInstallTest, ConflictsFollowTheAnswersAndConvertedNamesCarryTheTarget) {
    // The stored list names its layouts by their entries below "tab_buttons".
    {
        TabButtons list;
        for (const char* layout : {"B\\One.ZolLayout", "B\\Two.ZolLayout"}) {
            TabButtonItem item;
            item.path = S(layout);
            list.buttons.insert(list.buttons.count(), item);
        }
        ASSERT_TRUE(list.save(S(m_home.file("B.vtb"))));
    }
    const std::string path = archive({{"name", "PKG"},
                                      {"version", "1"},
                                      {"tab_buttons\\B\\One.ZolLayout", "one"},
                                      {"tab_buttons\\B\\Two.ZolLayout", "two"},
                                      {"tab_buttons\\B\\Three.ZolLayout", "three"},
                                      {"tab_buttons\\B\\B.vtb", readAll(m_home.file("B.vtb"))}});
    // Layouts named for another ECU already exist.
    for (const char* name : {"One", "Two", "Three"}) write(std::string("tabs/B/") + name + ".M2.2.00.ZolLayout", "old");
    QvPackageInstallDialog* dialog = dialogFor(path, identityOf("M2", "2.00"));
    dialog->convertTabsBox()->SetValue(true);
    dialog->tabFolderField()->setPath(S(m_home.file("tabs")));
    std::vector<int> remainingSeen;
    dialog->setConflictAnswerer([&](const qvcore::FileConflict& c, int remaining, bool& forAll) {
        remainingSeen.push_back(remaining);
        if (remaining == 2) return int(wxID_NEW);
        forAll = true;  // "Don't copy" for this one and the last
        return int(wxID_IGNORE);
    });
    dialog->onInstall();
    EXPECT_EQ(remainingSeen, (std::vector<int>{2, 1}));
    EXPECT_EQ(readAll(m_home.file("tabs/B/One (1).M2.2.00.ZolLayout")), "one");
    EXPECT_EQ(readAll(m_home.file("tabs/B/Two.M2.2.00.ZolLayout")), "old");
    EXPECT_EQ(readAll(m_home.file("tabs/B/Three.M2.2.00.ZolLayout")), "old");
    TabButtons rewired;
    ASSERT_TRUE(rewired.load(S(m_home.file("user/tab_buttons/B.M2.2.00.vtb"))));
    ASSERT_EQ(rewired.buttons.count(), 2);
    // Keep-both moves the mapping; "Don't copy" keeps it on the existing file.
    EXPECT_EQ(u(rewired.buttons.items[0].path), m_home.file("tabs/B/One (1).M2.2.00.ZolLayout"));
    EXPECT_EQ(u(rewired.buttons.items[1].path), m_home.file("tabs/B/Two.M2.2.00.ZolLayout"));
    dialog->Destroy();
}

TEST_F(PackageInstallTest, TheConflictDialogOffersThreeChoicesAndCountsTheRest) {
    qvcore::FileConflict conflict;
    conflict.destination = S(m_home.file("t/a.cvt"));
    conflict.newName = S(m_home.file("t/a (1).cvt"));
    for (const int remaining : {0, 3}) {
        auto* dialog = new FileConflictDialog(frame, conflict, remaining);
        EXPECT_EQ(u(vorn::String(dialog->GetTitle())), "Copy File");
        EXPECT_EQ(u(vorn::String(dialog->forRemainingBox()->GetLabel())),
                  "Do for the remaining " + std::to_string(remaining) + " conflict(s)");
        EXPECT_EQ(dialog->forRemainingBox()->IsEnabled(), remaining > 0);
        EXPECT_EQ(dialog->choiceButton(wxID_REPLACE)->GetMinSize(), dialog->choiceButton(wxID_NEW)->GetMinSize());
        vorn::testing_support::ModalDriver<FileConflictDialog> driver(clickSteps<FileConflictDialog>(
            [](FileConflictDialog* d) -> wxWindow* { return d->choiceButton(wxID_NEW); }));
        EXPECT_EQ(dialog->ShowModal(), wxID_NEW);
        dialog->Destroy();
    }
}

TEST_F(PackageInstallTest, ABackupOverwritesTheUserFoldersUnlessTheCloseIsCancelled) {
    const std::string path = archive({{"user_files\\settings.xml", "restored"},
                                      {"user_files\\sub\\a.txt", "a"},
                                      {"user_files\\..\\..\\escape.txt", "evil"},
                                      {"common_vyn\\M1.vyn", "def"}});
    write("user/settings.xml", "mine");
    bool allowClose = false;
    int refreshed = 0;
    PackageHooks hooks;
    hooks.closeCalibrationForRestore = [&] { return allowClose; };
    hooks.afterRestore = [&] { ++refreshed; };
    vorn::layouts::setPackageHooks(hooks);

    QvPackageInstallDialog* dialog = dialogFor(path);
    ASSERT_NE(dialog->informationLabel(), nullptr);
    EXPECT_EQ(dialog->promptOverwritesBox(), nullptr);
    EXPECT_EQ(dialog->upgradeFirmwareBox(), nullptr);
    EXPECT_FALSE(dialog->restoreBackup());
    EXPECT_EQ(readAll(m_home.file("user/settings.xml")), "mine");
    dialog->Destroy();

    allowClose = true;
    dialog = dialogFor(path);
    dialog->onInstall();
    EXPECT_EQ(readAll(m_home.file("user/settings.xml")), "restored");
    EXPECT_EQ(readAll(m_home.file("user/sub/a.txt")), "a");
    EXPECT_EQ(readAll(m_home.file("defs/M1.vyn")), "def");
    EXPECT_FALSE(std::filesystem::exists(m_home.file("../escape.txt")));
    EXPECT_FALSE(std::filesystem::exists(m_home.file("escape.txt")));
    EXPECT_EQ(refreshed, 1);
    // The refused name is a warning row, and the end row carries it.
    EXPECT_EQ(dialog->lastFailure(), 1);
    EXPECT_EQ(u(vorn::String(dialog->GetTitle())), "Package Install Complete");
    EXPECT_TRUE(dialog->installButton()->IsEnabled());
    EXPECT_FALSE(dialog->cancelButton()->IsEnabled());
    dialog->Destroy();
}

TEST_F(PackageInstallTest, TheTabFolderAndARunningProgrammingStopTheInstallWithAWarning) {
    const std::string path = archive({{"fin\\a.fin", "f"}, {"tab_buttons\\B\\B.vtb", "<tab_buttons/>"}});
    PackageHooks hooks;
    bool programming = true;
    hooks.firmwareProgrammingAlive = [&] { return programming; };
    vorn::layouts::setPackageHooks(hooks);
    QvPackageInstallDialog* dialog = dialogFor(path);
    vorn::AutomationCallScope boxes;
    dialog->onInstall();
    EXPECT_EQ(boxes.text(), "Firmware Programming already in progress.");
    programming = false;
    dialog->tabFolderField()->setPath(vorn::String());
    dialog->onInstall();
    EXPECT_EQ(boxes.text(), "You must select a folder to store the tabs in.");
    write("blocker", "a file where the folder should go");
    dialog->tabFolderField()->setPath(S(m_home.file("blocker/tabs")));
    dialog->onInstall();
    EXPECT_EQ(boxes.text(), "Could not create selected folder to store the tabs in.");
    EXPECT_TRUE(dialog->resultRows().empty());
    dialog->Destroy();

    vorn::AutomationCallScope openBoxes;
    write("not-a-package.CalvixPkg", "plain text");
    vorn::layouts::openPackage(S(m_home.file("not-a-package.CalvixPkg")));
    EXPECT_EQ(openBoxes.text(), "Couldn't open package: " + m_home.file("not-a-package.CalvixPkg"));
}


// The folders a package installs into, and the names it carries, are often
// beyond ASCII: each file lands under its own name, and nothing of the
// install's own work is left behind. (An entry's name is stored in the ANSI
// code page, which the archives' other readers expect; the folders take any
// name.)
TEST_F(PackageInstallTest, NamesBeyondAsciiInstallUnderTheirOwnNamesIntoFoldersNamedBeyondAscii) {
    const std::vector<std::string> definitions = {"zweite-\xC3\x9F.vyn", "caf\xC3\xA9 \xC3\xB8.vyn"};
    const std::vector<std::string> templates = {"kalibrierung-\xC3\xA9.cvt", "\xC3\x9C" "bung \xC3\xB8.cvt"};
    std::vector<std::pair<std::string, std::string>> entries = {{"name", "PKG"}, {"version", "1"}};
    for (const std::string& name : definitions) entries.push_back({"vyn_install\\" + name, "definition " + name});
    for (const std::string& name : templates) entries.push_back({"conv\\" + name, "template " + name});
    const std::string path = archive(entries);

    std::vector<std::string> installed;
    PackageHooks hooks;
    hooks.installDefinition = [&](const vorn::String& definition) {
        installed.push_back(u(definition));
        return true;
    };
    vorn::layouts::setPackageHooks(hooks);
    const std::string work = "\xC3\x9C" "bung \xC3\xB8/";
    const std::string definitionsFolder = folder(work + "Definitionen \xE6\x97\xA5\xE6\x9C\xAC");
    const std::string userFolder = m_home.file(work + "Benutzer \xC3\xA9");
    auto package = std::make_unique<QvPackage>();
    package->open(S(path));
    auto* dialog = new QvPackageInstallDialog(frame, std::move(package), vorncom::EcuIdentity());
    dialog->setFolders(S(folder(work + "tmp")), S(definitionsFolder), S(userFolder));
    dialog->onInstall();

    EXPECT_EQ(dialog->lastFailure(), 0);
    std::vector<std::string> expected;
    for (const std::string& name : definitions) {
        expected.push_back(definitionsFolder + "/" + name);
        EXPECT_EQ(readAll(definitionsFolder + "/" + name), "definition " + name);
    }
    EXPECT_EQ(installed, expected);
    for (const std::string& name : templates)
        EXPECT_EQ(readAll(userFolder + "/conversion templates/" + name), "template " + name);
    // Only the installed files: no part file of the copy is left.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(definitionsFolder))
        listed.push_back(entry.path().filename().string());
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> sorted = definitions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);
    dialog->Destroy();
}

}  // namespace
