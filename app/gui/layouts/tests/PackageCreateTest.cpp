// Making packages with real windows: the file lists, the enable rules, what
// a filled package carries, the checks of firmware, definitions, calibration
// and conversion templates, and writing a package or a backup where the user
// chose.
#include "app/gui/layouts/PackageCreate.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/layouts/FileSelectionList.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/services/streams/ZipReader.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

namespace {

using namespace layout_gui_test;
using vorn::layouts::FileSelectionList;
using vorn::layouts::PackageHooks;
using vorn::layouts::QvBackupPackageDialog;
using vorn::layouts::QvPackageDialog;

// Drives the package dialogs through their real controls and checks the messages they give and the
// archives they write. A test creates its input files under the fixture's home folder, installs
// hooks that answer for the installed definitions, calibration identities and the save question,
// and then sets the controls. It calls fillPackage() to check the contents alone, or accept() to
// go on to the written file, which is read back with entryNames() or QvPackage. The hooks are
// shared state outside the dialogs, so they are set before the dialog uses them and cleared when
// the test ends.
vorncom::EcuIdentity identityOf(const char* name, const char* version) {
    vorncom::EcuIdentity identity;
    identity.setName(S(name));
    identity.setVersion(S(version));
    return identity;
}

// Keeps the archive's own order, so the comparisons in the tests also fix the order in which
// entries are written.
std::vector<std::string> entryNames(const std::string& path) {
    std::vector<std::string> out;
    vorn::ZipReader reader;
    // An archive that cannot be opened gives an empty list, which fails any comparison with
    // expected names.
    if (!reader.open(S(path))) return out;
    vorn::ZipEntryInfo info;
    const auto any = [](const vorn::ZipEntryInfo&) { return true; };
    // Each search resumes one past the last hit: after entry 0 it starts at 1. A negative result
    // ends the loop.
    for (int i = reader.find(any, info); i >= 0; i = reader.find(any, info, static_cast<unsigned>(i) + 1))
        out.push_back(u(info.name));
    return out;
}

class PackageCreateTest : public LayoutGuiTest {
protected:
    // Several hooks capture a test's local variables by reference. Those are gone once the test
    // body returns, so the hooks must not stay installed for the next test.
    ~PackageCreateTest() override { vorn::layouts::setPackageHooks({}); }

    // Writes a definition file that carries just a name and a version, enough to be matched
    // against firmware, and returns its path.
    std::string vyn(const std::string& relative, const char* name, const char* version) {
        vorncom::Vyn definition;
        vorncom::VynFileData data;
        definition.setName(S(name));
        definition.setVersion(S(version));
        const auto bytes = vorncom::writeVyn(definition, data);
        return write(relative, std::string(bytes.begin(), bytes.end()));
    }
    // A firmware image naming ENGINE01 version 02X04.
    std::string firmware(const std::string& relative) {
        // The image is 768 zero bytes with the identity at offset 512. The 13 replaced bytes are 8
        // for "ENGINE01" and 5 for "02X04", so the size stays the same.
        std::string image(0x300, '\0');
        image.replace(0x200, 13, "ENGINE0102X04");
        return write(relative, image);
    }
    // In wxWidgets SetValue() changes a check box without sending an event. The event is therefore
    // built and processed here, and the dialog's handlers have run by the time this returns.
    void check(wxCheckBox* box, bool on) {
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        // The event carries the new state itself, for handlers that ask the event instead of the
        // box.
        event.SetInt(on);
        box->GetEventHandler()->ProcessEvent(event);
    }
    // Same approach as check(): setting the button sends no event, so its handler is run by hand.
    void select(wxRadioButton* radio) {
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    // Installed: ENGINE01 only.
    PackageHooks baseHooks() {
        PackageHooks hooks;
        // Compares the name and ignores the version, so each ENGINE01 definition counts as
        // installed. Tests add their own hooks to the returned set before installing it.
        hooks.definitionInstalled = [](const vorncom::EcuIdentity& id) { return id.name() == "ENGINE01"; };
        return hooks;
    }
};

TEST_F(PackageCreateTest, FileListsTakeNewMatchingFilesAndDropsArriveOnceTheDropIsDone) {
    auto* list = new FileSelectionList(frame, S(m_home.str()), S("Conversion Templates (*.cvt)|*.cvt"), {S("*.cvt")});
    show(list);
    EXPECT_EQ(u(vorn::String(list->GetName())), "FileSelectionList");
    std::vector<std::string> folders;
    int changes = 0;
    list->directoryChanged.connect([&](const vorn::String& f) { folders.push_back(u(f)); });
    list->changed.connect([&] { ++changes; });
    // The pattern "*.cvt" accepts the upper-case extension, while the text file is refused.
    list->addFiles({S("/a/x.CVT"), S("/a/notes.txt")});
    // The same file name from another folder is a separate entry: duplicates are judged by the
    // full path.
    list->addFiles({S("/b/x.CVT")});
    list->addFiles({S("/a/x.CVT")});  // already listed: only the folder is told
    // An empty call reports no folder, so three folders are expected from four calls.
    list->addFiles({});
    EXPECT_EQ(list->files(), (std::vector<vorn::String>{S("/a/x.CVT"), S("/b/x.CVT")}));
    EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/b", "/a"}));
    // A lower bound: both calls that added a file must report a change, and extra notices are
    // tolerated.
    EXPECT_GE(changes, 2);

    auto* target = dynamic_cast<vorn::layouts::FileSelectionListDropTarget*>(list->GetDropTarget());
    ASSERT_NE(target, nullptr);
    wxArrayString dropped;
    dropped.Add("/c/y.cvt");
    EXPECT_TRUE(target->OnDropFiles(0, 0, dropped));
    EXPECT_EQ(list->files().size(), 2u);  // not before the drop has completed
    // The dropped file is added later from the event loop, so the test has to run the loop before
    // it can see a third entry.
    ASSERT_TRUE(runLoopUntil([&] { return list->files().size() == 3; }));
    // A drag offered as a copy is answered with the link effect: the list refers to files where
    // they are.
    EXPECT_EQ(target->OnDragOver(0, 0, wxDragCopy), wxDragLink);

    // Editing a cell replaces its path, even with one the patterns would refuse.
    vorn::StandardItemModel& model = list->model();
    wxWindow* editor = list->createEditor(list, model, model.index(0, 0, vorn::rootIndex()), {}, nullptr);
    auto* edit = dynamic_cast<vorn::gui::wx::FileBrowseEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(u(edit->path()), "/a/x.CVT");
    // The user finishes an edit of the field.
    edit->textField()->ChangeValue("/d/other.txt");
    // ChangeValue() sends no event, so the commit signal is raised by hand. It makes the editor
    // write its path into the model.
    edit->textField()->committed(S("/d/other.txt"));
    EXPECT_EQ(u(list->files()[0]), "/d/other.txt");
    editor->Destroy();

    // Without patterns nothing is accepted, although the wildcard text would show all files. The
    // patterns decide what the list takes, not the wildcard.
    auto* none = new FileSelectionList(frame, S(m_home.str()), S("x|*"), {});
    none->addFiles({S("/a/x.cvt")});
    EXPECT_TRUE(none->files().empty());
}

TEST_F(PackageCreateTest, FirmwareAndCalibrationControlsFollowTheirSwitches) {
    auto* dialog = new QvPackageDialog(frame);
    EXPECT_EQ(u(vorn::String(dialog->GetTitle())), "Create Package");
    struct Case {
        bool firmware;
        bool upload;
        bool current;
        bool firmwareFields;
        bool currentCal;
        bool calField;
    };
    // The fields follow nested conditions. Firmware fields need the firmware switch, the current
    // calibration box also needs upload, and the calibration field further needs that box to be
    // off. Row three has all three switches on, so the box stays usable and the field does not.
    const Case cases[] = {
        {false, true, false, false, false, false},
        {true, true, false, true, true, true},
        {true, true, true, true, true, false},
        {true, false, false, true, false, false},
    };
    // One dialog serves all the rows, so each row also tests the change from the state before it.
    // The firmware switch is set last, after the choices that depend on it.
    for (const Case& c : cases) {
        check(dialog->currentCalibrationBox(), c.current);
        select(c.upload ? dialog->uploadCalButton() : dialog->eraseCalButton());
        check(dialog->firmwareBox(), c.firmware);
        SCOPED_TRACE(testing::Message() << c.firmware << c.upload << c.current);
        EXPECT_EQ(dialog->firmwareField()->IsEnabled(), c.firmwareFields);
        EXPECT_EQ(dialog->additionalFirmwareField()->IsEnabled(), c.firmwareFields);
        EXPECT_EQ(dialog->additionalFirmwareLabel()->IsEnabled(), c.firmwareFields);
        EXPECT_EQ(dialog->forceVerifyBox()->IsEnabled(), c.firmwareFields);
        EXPECT_EQ(dialog->convertCalButton()->IsEnabled(), c.firmwareFields);
        EXPECT_EQ(dialog->currentCalibrationBox()->IsEnabled(), c.currentCal);
        EXPECT_EQ(dialog->calibrationField()->IsEnabled(), c.calField);
    }
    dialog->Destroy();
}

TEST_F(PackageCreateTest, WithoutFirmwareThePackageCarriesTheOpenDefinitionAndNoCalibration) {
    const std::string own = vyn("defs/own.vyn", "M1", "1.00");
    PackageHooks hooks = baseHooks();
    // This identity goes into the layout's file name: "M1" and "1.00" give
    // "default.M1.1.00.ZolLayout".
    hooks.openDefinitionIdentity = [] { return identityOf("M1", "1.00"); };
    hooks.openDefinitionPath = [own] { return S(own); };
    std::vector<std::string> layouts;
    // Writes a real file, because the package stores the contents when it is saved, and records
    // the path so the test can check its name.
    hooks.writeCurrentLayout = [&](const vorn::String& path) {
        layouts.push_back(u(path));
        std::ofstream(u(path)) << "<layout/>";
        return true;
    };
    // Reports that no tab buttons were written. The box is ticked below, yet the archive gets no
    // entry for them and the package is still filled.
    hooks.writeTabButtons = [](const vorn::String&) { return false; };
    vorn::layouts::setPackageHooks(hooks);

    auto* dialog = new QvPackageDialog(frame);
    check(dialog->currentDefinitionBox(), true);
    check(dialog->defaultTabsBox(), true);
    check(dialog->tabButtonsBox(), true);
    // A calibration path is given, but the firmware switch is off, so no "cal" entry is expected
    // in the archive.
    dialog->calibrationField()->setPath(S(write("c.ZolTune", "cal")));
    // Mixes the three kinds of line ending and adds an empty line. The text yields three
    // passwords: the empty line adds none, and the last line break starts no fourth.
    dialog->passwordsEdit()->SetValue("first\r\n\r\nsecond\rthird\n");
    QvPackage package;
    ASSERT_TRUE(dialog->fillPackage(package));
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(vorn::fileName(S(layouts[0])), S("default.M1.1.00.ZolLayout"));
    EXPECT_TRUE(package.properties().empty());
    ASSERT_TRUE(package.save(S(m_home.file("p.CalvixPkg"))));
    EXPECT_EQ(entryNames(m_home.file("p.CalvixPkg")),
              (std::vector<std::string>{"identity", "name", "version", "vyn_install\\own.vyn",
                                        "default_tabs\\default.M1.1.00.ZolLayout", "control"}));
    QvPackage back;
    // Reads the passwords from the saved file, which shows that they survive the archive and not
    // just the filled object.
    back.open(S(m_home.file("p.CalvixPkg")));
    EXPECT_EQ(back.passwords(), (std::vector<std::string>{"first", "second", "third"}));
    dialog->Destroy();
}

TEST_F(PackageCreateTest, FirmwareChecksNameWhatDoesNotFit) {
    const std::string engine = vyn("defs/engine.vyn", "ENGINE01", "02X04");
    const std::string fin = firmware("fw/main.fin");
    const std::string calibration = write("cal/c.ZolTune", "cal");
    // The hook below reads this variable when it is called, so the loop can give each case its own
    // answer without installing new hooks.
    std::optional<vorncom::EcuIdentity> calibrationIs = identityOf("ENGINE01", "02X04");
    PackageHooks hooks = baseHooks();
    hooks.calibrationIdentity = [&](const vorn::String&, const std::string&) { return calibrationIs; };
    // Gives both outcomes of reading a template: an exception, whose text must reach the user, or
    // an identity that does not fit the ENGINE01 firmware.
    hooks.conversionTarget = [](const vorn::String& path) {
        if (vorn::fileName(path) == S("broken.cvt")) throw vorn::Exception(S("bad template"));
        return identityOf("OTHER", "9.9");
    };
    vorn::layouts::setPackageHooks(hooks);

    // Each row makes one check fail. With definition set, the package gets engine.vyn; with upload
    // off, the convert choice is selected, which leads to the template checks.
    struct Case {
        const char* label;
        std::string firmware;
        bool definition;
        bool upload;
        std::string calibration;
        std::optional<vorncom::EcuIdentity> calibrationIdentity;
        std::vector<std::string> templates;
        const char* message;
    };
    // Names are padded to eight characters in the messages: "OTHER" gets three spaces before
    // "9.9", while "ENGINE01" fills the width and is followed directly by "02X04". The rows copy
    // calibrationIs here, so changing it in the loop does not affect them.
    const Case cases[] = {
        {"unknown kind", write("fw/notes.txt", "x"), true, true, calibration, calibrationIs,
         {}, "Cannot validate firmware.  Unknown firmware type (Unknown)."},
        {"nothing installed", [&] {
             // A valid image with another 13-character identity. It is recognised as firmware, but
             // the installed-definition hook refuses its name.
             std::string image(0x300, '\0');
             image.replace(0x200, 13, "OTHERXYZ01A00");
             return write("fw/other.fin", image);
         }(), true, true, calibration, calibrationIs, {},
         "Cannot validate firmware.  Ensure an ECU definition file is installed for it (OTHERXYZ01A00)."},
        {"no definition in the package", fin, false, true, calibration, calibrationIs, {},
         "You must include an ECU definition file in the package that is appropriate for the firmware (ENGINE0102X04)."},
        {"no calibration", fin, true, true, "", calibrationIs, {},
         "You must include a calibration file in the package for the firmware upload."},
        {"calibration not opened", fin, true, true, calibration, std::nullopt, {}, "Cannot load calibration file."},
        {"calibration of another ECU", fin, true, true, calibration, identityOf("OTHER", "9.9"), {},
         "Calibration file (OTHER   9.9) does not match firmware (ENGINE0102X04)."},
        {"an unreadable template", fin, true, false, "", calibrationIs, {write("conv/broken.cvt", "x")},
         "Failed to load conversion template.\n\nbad template"},
        {"no template that fits", fin, true, false, "", calibrationIs, {write("conv/other.cvt", "x")},
         "You do not have any appropriate calibration conversions\nselected for the firmware upload.\n\nCreate package anyway?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must be set before fillPackage(), which asks the hook for the calibration's identity.
        calibrationIs = c.calibrationIdentity;
        auto* dialog = new QvPackageDialog(frame);
        check(dialog->firmwareBox(), true);
        dialog->firmwareField()->setPath(S(c.firmware));
        if (c.definition) dialog->definitionList()->addFiles({S(engine)});
        select(c.upload ? dialog->uploadCalButton() : dialog->convertCalButton());
        dialog->calibrationField()->setPath(S(c.calibration));
        std::vector<vorn::String> templates;
        for (const std::string& t : c.templates) templates.push_back(S(t));
        dialog->conversionList()->addFiles(templates);
        QvPackage package;
        vorn::AutomationCallScope boxes;
        // In the last row the box is a question. A suppressed box does not count as "Yes", so
        // filling stops there as it does for the errors.
        EXPECT_FALSE(dialog->fillPackage(package));
        EXPECT_EQ(boxes.text(), c.message);
        dialog->Destroy();
    }
}

TEST_F(PackageCreateTest, AFittingFirmwarePackageIsWrittenWhereTheUserChose) {
    const std::string engine = vyn("defs/engine.vyn", "ENGINE01", "02X04");
    const std::string fin = firmware("fw/main.fin");
    const std::string calibration = write("cal/c.ZolTune", "cal");
    PackageHooks hooks = baseHooks();
    // Answers with the firmware's own identity, so the calibration check passes whatever the file
    // contains.
    hooks.calibrationIdentity = [](const vorn::String&, const std::string&) {
        return std::optional<vorncom::EcuIdentity>(identityOf("ENGINE01", "02X04"));
    };
    std::vector<std::string> titles;
    // Stands in for the save dialog: the returned path is the user's choice, and the collected
    // titles show how often and under which heading it was asked.
    hooks.chooseSaveFile = [&](wxWindow*, const vorn::String& title, const vorn::String& wildcard, const vorn::String&) {
        titles.push_back(u(title));
        EXPECT_EQ(u(wildcard), "Package Files *.CalvixPkg|*.CalvixPkg;*.qvpkg");
        return S(m_home.file("out/chosen.CalvixPkg"));
    };
    vorn::layouts::setPackageHooks(hooks);
    // The chosen file's folder is created before accept() writes into it.
    folder("out");

    auto* dialog = new QvPackageDialog(frame);
    check(dialog->firmwareBox(), true);
    check(dialog->forceVerifyBox(), true);
    dialog->firmwareField()->setPath(S(fin));
    dialog->definitionList()->addFiles({S(engine)});
    dialog->calibrationField()->setPath(S(calibration));
    vorn::AutomationCallScope boxes;
    // Runs the whole path: fill the package, ask for the file, write it, remember its folder and
    // report the result.
    dialog->accept();
    EXPECT_EQ(boxes.text(), "Successfully created '" + m_home.file("out/chosen.CalvixPkg") + "'");
    EXPECT_EQ(titles, std::vector<std::string>{"Save Package File"});
    EXPECT_EQ(u(appSettings().user.lastPackageFolder), m_home.file("out"));
    QvPackage back;
    back.open(S(m_home.file("out/chosen.CalvixPkg")));
    EXPECT_EQ(back.identity().name(), "ENGINE01");
    EXPECT_TRUE(back.forceVerifyEcuInfo());
    // No radio button is touched in this test, so it relies on upload being the dialog's starting
    // choice. The "cal" entry below depends on that as well.
    EXPECT_FALSE(back.convertCal());
    // The "properties" entry goes with the ticked verify box. The package without firmware had no
    // properties and no such entry.
    EXPECT_EQ(entryNames(m_home.file("out/chosen.CalvixPkg")),
              (std::vector<std::string>{"identity", "name", "version", "properties", "vyn_install\\engine.vyn",
                                        "fin\\main.fin", "cal\\c.ZolTune"}));
    dialog->Destroy();

    // The backup dialog writes the user's folders the same way.
    write("user/settings.xml", "s");
    // The replaced hook appends to the same vector, so the first dialog's title has to go before
    // the backup's is compared.
    titles.clear();
    hooks.chooseSaveFile = [&](wxWindow*, const vorn::String& title, const vorn::String&, const vorn::String&) {
        titles.push_back(u(title));
        return S(m_home.file("out/backup.CalvixPkg"));
    };
    vorn::layouts::setPackageHooks(hooks);
    auto* backup = new QvBackupPackageDialog(frame);
    EXPECT_EQ(u(vorn::String(backup->GetTitle())), "Create Backup Package");
    // The second folder is created empty, so the single file under "user" accounts for the whole
    // archive. Unlike a normal package, the backup has no identity entries.
    backup->setBackupFolders(S(m_home.file("user")), S(folder("defs-none")));
    backup->accept();
    EXPECT_EQ(titles, std::vector<std::string>{"Save Backup Package File"});
    EXPECT_EQ(entryNames(m_home.file("out/backup.CalvixPkg")), std::vector<std::string>{"user_files\\settings.xml"});
    backup->Destroy();
}

TEST_F(PackageCreateTest, AnAdditionalBinaryNamesThePackageAndAnEncryptedCalibrationAsksForPasswords) {
    const std::string engine = vyn("defs/engine.vyn", "ENGINE01", "02X04");
    // The additional binary has its own version, 01v00, so the package needs this definition
    // beside the one for the main firmware.
    const std::string coDefinition = vyn("defs/co.vyn", "ENGINE01", "01v00");
    const std::string fin = firmware("fw/main.fin");
    // The 19 characters of the header are followed by one zero byte, then by the JSON text with
    // the identity. The zero is appended separately so that it becomes part of the contents.
    const std::string bin = write("fw/co.bin", std::string("VORN FW CoPro 01A02", 19) + std::string(1, '\0') +
                                                   R"({"Name":"ENGINE01","Version":"01v00"})");
    const std::string sealed = write("cal/c.ZolTunesec", "sealed");
    std::vector<std::string> keys;
    PackageHooks hooks = baseHooks();
    // Records the key of each call, which lets the test tell a calibration that was never opened
    // from one opened with a key.
    hooks.calibrationIdentity = [&](const vorn::String&, const std::string& key) {
        keys.push_back(key);
        return std::optional<vorncom::EcuIdentity>(identityOf("ENGINE01", "01v00"));
    };
    vorn::layouts::setPackageHooks(hooks);
    auto* dialog = new QvPackageDialog(frame);
    check(dialog->firmwareBox(), true);
    dialog->firmwareField()->setPath(S(fin));
    dialog->additionalFirmwareField()->setPath(S(bin));
    dialog->definitionList()->addFiles({S(engine), S(coDefinition)});
    dialog->calibrationField()->setPath(S(sealed));
    {
        // Without the key the enciphered calibration cannot be opened.
        QvPackage package;
        vorn::AutomationCallScope boxes;
        EXPECT_FALSE(dialog->fillPackage(package));
        EXPECT_EQ(boxes.text(), "Cannot load calibration file.");
        // The hook was not called at all: the missing key is noticed before anyone is asked for
        // the calibration's identity.
        EXPECT_TRUE(keys.empty());
    }
    // The key comes from the environment. The same dialog is filled again with a new package, so
    // nothing but the key has changed since the failure.
    m_env.set("QVV4_CAL_ENCRYPT_KEY", "the key");
    QvPackage package;
    vorn::AutomationCallScope boxes;
    // The question is asked; a suppressed box is no "Yes", so the package goes ahead.
    EXPECT_TRUE(dialog->fillPackage(package));
    // The question comes up because the calibration is encrypted and the password field is empty.
    EXPECT_EQ(boxes.text(), "Did you forget to add passwords?");
    EXPECT_EQ(keys, std::vector<std::string>{"the key"});
    // The identity comes from the additional binary's JSON and not from the main firmware, whose
    // version is 02X04.
    EXPECT_EQ(package.identity().version(), "01v00");
    dialog->Destroy();
}


// Work folders and files are often named beyond ASCII: the package goes
// where the user chose, carries its files under their own names, and the
// next package starts in the same folder. (An entry's name is stored in the
// ANSI code page, which the archives' other readers expect; the folders
// take any name.)
TEST_F(PackageCreateTest, FilesAndFoldersNamedBeyondAsciiArePackedDeliveredAndRemembered) {
    struct Case {
        const char* definition;
        const char* conversion;
        const char* chosen;
    };
    // Some literals are split after an escape because a hexadecimal escape takes in every hex
    // digit that follows. The "b" of the next word would otherwise become part of the byte.
    const Case cases[] = {
        {"\xC3\x9C" "bung \xC3\xB8/\xE6\x97\xA5\xE6\x9C\xAC/zweite-\xC3\x9F.vyn",
         "\xC3\x9C" "bung \xC3\xB8/kalibrierung-\xC3\xA9.cvt",
         "\xC3\x9C" "bung \xC3\xB8/Pakete \xE6\x97\xA5\xE6\x9C\xAC/paket-\xC3\xA9.CalvixPkg"},
        {"caf\xC3\xA9/defs \xC3\xB8.vyn", "caf\xC3\xA9/t.cvt", "plain/caf\xC3\xA9 \xC3\x9F.CalvixPkg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::string definition = vyn(c.definition, "M1", "1.00");
        const std::string conversion = write(c.conversion, "template");
        const std::string chosen = m_home.file(c.chosen);
        // Creates the target folder and keeps its full path, to compare with the remembered folder
        // and the start folder.
        const std::string chosenFolder = folder(std::filesystem::path(c.chosen).parent_path().string());
        std::vector<std::string> startFolders;
        PackageHooks hooks = baseHooks();
        // The last argument is the folder where the save dialog would start, and it is recorded
        // for each run.
        hooks.chooseSaveFile = [&](wxWindow*, const vorn::String&, const vorn::String&, const vorn::String& start) {
            startFolders.push_back(u(start));
            return S(chosen);
        };
        vorn::layouts::setPackageHooks(hooks);

        // The second run writes to the same path again, so it also covers replacing an existing
        // package.
        for (int run = 0; run < 2; ++run) {
            auto* dialog = new QvPackageDialog(frame);
            dialog->definitionList()->addFiles({S(definition)});
            dialog->conversionList()->addFiles({S(conversion)});
            vorn::AutomationCallScope boxes;
            dialog->accept();
            EXPECT_EQ(boxes.text(), "Successfully created '" + chosen + "'");
            dialog->Destroy();
        }
        EXPECT_EQ(u(appSettings().user.lastPackageFolder), chosenFolder);
        // The second package starts where the first went.
        ASSERT_EQ(startFolders.size(), 2u);
        // The first start folder is not checked, since it depends on settings from before this
        // case.
        EXPECT_EQ(startFolders[1], chosenFolder);
        const std::string definitionName = std::filesystem::path(c.definition).filename().string();
        const std::string conversionName = std::filesystem::path(c.conversion).filename().string();
        // Entries keep the file's name and drop its folders: "t.cvt" from a subfolder becomes
        // "conv\t.cvt". No firmware or open definition is involved, so there are no identity
        // entries.
        EXPECT_EQ(entryNames(chosen),
                  (std::vector<std::string>{"vyn_install\\" + definitionName, "conv\\" + conversionName}));
    }
}

}  // namespace
