// The calibration scanner's dialogs under Xvfb over real calibration files
// in a temporary tree: the folder checks and their boxes, the first match
// selected, a restart, auto-accept, and the set-up dialog with its file.
#include "app/gui/conversion/CalScannerDialog.h"

#include "app/base/conversion/CalScanner.h"
#include "app/base/conversion/CalScannerSettings.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/gauge.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::CalScannerDialog;
using vorncom::CalScannerSettings;
using vorncom::CalScannerSetupDialog;
namespace fs = std::filesystem;

namespace {

using BoxDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;

String wide(const fs::path& path) { return vorn::fromFsPath(path); }

// Each test gets a fixture and temporary trees of its own, but the scanner settings and the base
// folder it edits are program-wide, so the constructor copies them out and the destructor puts
// them back. The dialogs scan on behalf of `live`, and saveCopy() makes the files they are to find
// from that same calibration.
class CalScannerDialogTest : public ::testing::Test {
protected:
    CalScannerDialogTest() {
        // The scanner's settings file lies below this folder, so the redirection keeps the tests
        // in the temporary home. It comes first, before a dialog can read or write that file.
        vorn::setAppFolderOverride(1, wide(home.path()));
        saved = CalScannerSettings::instance();
        savedBase = appSettings().user.baseCal;
        live = vorncom::Calibration::create(def.get());
        // 64 bytes of 0x5A at 0x1000. Files saved from this content are what the scan counts as
        // matches.
        std::vector<uint8_t> bytes(64, 0x5A);
        live->writeWithState(vorncom::EcuDataRef{0x1000, 64, 0}, bytes.data(), nullptr, 1);
    }
    ~CalScannerDialogTest() override {
        CalScannerSettings::instance() = saved;
        appSettings().user.baseCal = savedBase;
        vorn::setAppFolderOverride(1, String());
    }

    // The name may contain subfolders, as in "deeper/c.RX36.3.10.ZolTune", so the parent folders
    // are made first. A failing ASSERT leaves just this helper and not the test that called it.
    void saveCopy(const std::string& name) {
        const fs::path path = tree.path() / name;
        fs::create_directories(path.parent_path());
        auto copy = vorncom::Calibration::create(def.get());
        ASSERT_TRUE(copy->copyFrom(*live));
        ASSERT_EQ(copy->save(wide(path)), vorncom::kCalibrationOk);
    }
    // Call this before the dialog is shown: the first scan is queued and starts from the event
    // loop that shown() runs. The base folder is switched off because it would be used in place of
    // the given one.
    void scanFolder(const fs::path& folder) {
        CalScannerSettings& s = CalScannerSettings::instance();
        s.useBaseCalFolder = false;
        s.folder = wide(folder);
        s.recursive = true;
    }
    // A dialog shown modelessly, as the tests look at it between steps.
    CalScannerDialog* shown() {
        auto* dialog = new CalScannerDialog(nullptr, live.get());
        dialog->Show();
        // EXPECT and not ASSERT, as ASSERT needs a function returning void. The loop run here can
        // already start the queued scan, so a message box may open before shown() returns.
        EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }, 30s));
        return dialog;
    }
    // The scanner stays null while a folder check has stopped the scan, hence the test for null
    // first. The bar must also stand at 100, so that the tests look at the dialog after it has
    // taken in the end of the scan and not just after the scanner is done.
    static bool finished(CalScannerDialog* dialog) {
        return dialog->scanner() && dialog->scanner()->isDone() && dialog->progressBar()->GetValue() == 100;
    }
    // Runs the dialog's first, queued, scan while a box is answered with id.
    static String answeredBox(CalScannerDialog*& dialog, CalScannerDialogTest& test, int id) {
        String text;
        // The driver has to exist before shown() runs the loop, or a box opening there would find
        // nobody to answer it. The unwrapped text is taken so that line breaks added to fit the
        // box don't reach the comparison.
        BoxDriver driver({[&text, id](vorn::gui::wx::CustomDialog* box) {
            if (box->bodyLabel()) text = String(box->bodyLabel()->unwrappedText());
            box->EndModal(id);
        }});
        dialog = test.shown();
        // The outcome of the wait is not checked here: if no box comes within 10 seconds the text
        // stays empty and the caller's comparison fails.
        runLoopUntil([&text] { return !text.empty() && !BoxDriver::running(); }, 10s);
        return text;
    }

    // Members go in reverse order: `live` is released before the definition it was created over,
    // and the folders are removed after both. Tests destroy their dialogs themselves, because a
    // dialog holds a plain pointer taken from `live`.
    vorn::testing_support::ColourThemeMode dark{vorn::gui::wx::App::DarkColourTheme};
    vorn::testing_support::TempFolder home{"calvix-scanhome"};
    vorn::testing_support::TempFolder tree{"calvix-scantree"};
    vorncom::test::Definition def;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> live;
    CalScannerSettings saved;
    String savedBase;
};

TEST_F(CalScannerDialogTest, FolderChecksShowTheirBoxesAndStartNoScan) {
    // The base folder asked for but unset: the error alone.
    CalScannerSettings::instance().useBaseCalFolder = true;
    // A usable folder is set on purpose, to show that the scan does not fall back to it when the
    // base folder is unset.
    CalScannerSettings::instance().folder = wide(tree.path());  // ignored
    appSettings().user.baseCal = String();
    CalScannerDialog* dialog = nullptr;
    EXPECT_EQ(answeredBox(dialog, *this, wxID_OK), String("Scan folder has not been configured."));
    EXPECT_EQ(dialog->scanner(), nullptr);
    vorn::testing_support::destroyAndWait(dialog);

    // A missing folder: Yes creates it and starts nothing; the next Scan does.
    const fs::path missing = tree.path() / "new" / "cals";
    // Two levels are missing, "new" and "cals" inside it, so answering Yes has to create the
    // parent as well.
    scanFolder(missing);
    const String question = answeredBox(dialog, *this, wxID_YES);
    EXPECT_EQ(question, String("\"") + wide(missing) + String("\" does not exist.\nCreate it now?"));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(dialog->scanner(), nullptr);
    // The folder exists by now, so no box is needed and the scanner is there as soon as the call
    // returns. The folder is empty, and the scan must still reach 100.
    dialog->startScan();
    EXPECT_NE(dialog->scanner(), nullptr);
    EXPECT_TRUE(runLoopUntil([dialog] { return finished(dialog); }, 20s));
    vorn::testing_support::destroyAndWait(dialog);

    // No: the error follows.
    const fs::path refused = tree.path() / "refused";
    scanFolder(refused);
    String text;
    {
        // The question, then the error box.
        BoxDriver driver({[](vorn::gui::wx::CustomDialog* box) { box->EndModal(wxID_NO); }});
        // Two boxes follow one another, so there are two drivers: one says No to the question,
        // this one reads the error. The check for empty text keeps the first label read from being
        // overwritten.
        BoxDriver second({[&text](vorn::gui::wx::CustomDialog* box) {
            if (text.empty() && box->bodyLabel()) text = String(box->bodyLabel()->GetLabel());
            box->EndModal(wxID_OK);
        }}, 12);
        dialog = shown();
        runLoopUntil([&text] { return !text.empty() && !BoxDriver::running(); }, 10s);
    }
    EXPECT_EQ(text, String("Scan folder has not been configured."));
    EXPECT_FALSE(fs::exists(refused));
    vorn::testing_support::destroyAndWait(dialog);
}

TEST_F(CalScannerDialogTest, TheFirstMatchIsSelectedAndScanRestartsWithAnEmptyList) {
    // Two files in the folder and one below it: a recursive scan finds 3, a flat one 2, so the
    // counts tell which kind ran.
    saveCopy("a.RX36.3.10.ZolTune");
    saveCopy("b.RX36.3.10.ZolTune");
    saveCopy("deeper/c.RX36.3.10.ZolTune");
    scanFolder(tree.path());
    CalScannerDialog* dialog = shown();
    ASSERT_TRUE(runLoopUntil([dialog] { return finished(dialog); }, 20s));
    ASSERT_EQ(dialog->results().count(), 3);
    EXPECT_EQ(dialog->selectedFile(), dialog->results().items[0]) << "the first match, and only it";
    EXPECT_EQ(dialog->filesGrid()->selection().count(), 1);
    EXPECT_TRUE(dialog->okButton()->IsEnabled());
    EXPECT_TRUE(dialog->setupButton()->IsEnabled());

    // Scan again through the real button: a new scanner, the list refilled.
    vorncom::CalScanner* first = dialog->scanner();
    // A guarded pointer turns null when its object is deleted. Comparing addresses would not do,
    // as the new scanner may be given the memory of the old one.
    vorn::GuardedPtr<vorncom::CalScanner> old(first);
    // Changed between the two scans, so the second count shows that a restart reads the settings
    // again.
    CalScannerSettings::instance().recursive = false;
    wxUIActionSimulator mouse;
    const wxPoint at = dialog->scanButton()->GetScreenRect().GetPosition() + dialog->scanButton()->GetSize() / 2;
    mouse.MouseMove(at);
    // The click lands wherever the pointer is, so wait until it has reached the button.
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
    mouse.MouseClick();
    // Without `!old` this would be true at once, since the first scanner is done and the bar is
    // already at 100.
    ASSERT_TRUE(runLoopUntil([&] { return !old && dialog->scanner() && finished(dialog); }, 20s));
    EXPECT_EQ(dialog->results().count(), 2) << "no subfolder this time";
    EXPECT_EQ(dialog->selectedFile(), dialog->results().items[0]);
    vorn::testing_support::destroyAndWait(dialog);
}

TEST_F(CalScannerDialogTest, AutoAcceptEndsWithTheFirstFileOrCancel) {
    struct Case {
        std::vector<std::string> files;
        int answer;
    };
    const Case cases[] = {{{"one.RX36.3.10.ZolTune", "two.RX36.3.10.ZolTune"}, wxID_OK}, {{}, wxID_CANCEL}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case scans a folder of its own, "0" and then "1", so the empty case doesn't meet
        // the files of the one before.
        const fs::path folder = tree.path() / std::to_string(n++);
        fs::create_directories(folder);
        for (const std::string& name : c.files) saveCopy(folder.filename().string() + "/" + name);
        scanFolder(folder);
        vorn::GuardedPtr<CalScannerDialog> dialog(new CalScannerDialog(nullptr, live.get()));
        // Set before ShowModal(), which returns only when the dialog ends; no driver is here to
        // press a button.
        dialog->setAutoAccept(true);
        const int answer = dialog->ShowModal();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(dialog->progressBar()->GetValue(), 100);
        if (c.files.empty()) {
            EXPECT_TRUE(dialog->selectedFile().empty());
        } else {
            ASSERT_EQ(dialog->results().count(), 2);
            EXPECT_EQ(dialog->selectedFile(), dialog->results().items[0]);
        }
        vorn::testing_support::destroyAndWait(dialog.get());
    }
}

TEST_F(CalScannerDialogTest, SetupShowsTheUsedFolderAndOnlyOkWritesTheFile) {
    appSettings().user.baseCal = String("/base/cals");
    // The order is folder, use of the base folder, recursive. Both folders are set and differ, so
    // the label shows which one is in use.
    CalScannerSettings::instance() = CalScannerSettings{String("/my/cals"), false, true};
    const String file = CalScannerSettings::filePath();
    EXPECT_EQ(vorn::toFsPath(file), home.path() / "Zol" / "Calvix" / "calscanner_settings.xml");

    auto* setup = new CalScannerSetupDialog(nullptr);
    setup->Show();
    EXPECT_EQ(String(setup->usedFolderLabel()->GetLabel()), String("/my/cals"));
    EXPECT_TRUE(setup->folderEdit()->IsEnabled());
    setup->useBaseCalFolderBox()->SetValue(true);
    // The box was set from code and not by a click, so the test asks for the refresh itself.
    setup->updateUsedFolder();
    EXPECT_FALSE(setup->folderEdit()->IsEnabled());
    EXPECT_EQ(String(setup->usedFolderLabel()->GetLabel()), String("/base/cals"));
    setup->useBaseCalFolderBox()->SetValue(false);
    setup->folderEdit()->textField()->SetValue(wxString());  // a change of the text updates the label
    EXPECT_EQ(String(setup->usedFolderLabel()->GetLabel()), String("Invalid Folder Selected"));
    // Both values differ from the stored ones, so a Cancel that kept either edit could be noticed.
    setup->folderEdit()->textField()->SetValue(wxString("/other"));
    setup->recursiveBox()->SetValue(false);
    // Cancel: nothing written, nothing changed.
    setup->endDialog(wxID_CANCEL);
    vorn::testing_support::destroyAndWait(setup);
    EXPECT_FALSE(fs::exists(vorn::toFsPath(file)));
    EXPECT_EQ(CalScannerSettings::instance().folder, String("/my/cals"));

    setup = new CalScannerSetupDialog(nullptr);
    setup->Show();
    setup->folderEdit()->textField()->SetValue(wxString("/other"));
    setup->recursiveBox()->SetValue(false);
    setup->accept();
    vorn::testing_support::destroyAndWait(setup);
    // Read into a fresh object and not through instance(), so the values checked are those in the
    // file.
    CalScannerSettings read;
    ASSERT_TRUE(read.load(file));
    EXPECT_EQ(read.folder, String("/other"));
    EXPECT_FALSE(read.useBaseCalFolder);
    EXPECT_FALSE(read.recursive);

    // A damaged file leaves the values as they were.
    home.put("Zol/Calvix/calscanner_settings.xml", "<settings folder=");
    CalScannerSettings kept{String("/kept"), true, true};
    EXPECT_FALSE(kept.load(file));
    EXPECT_EQ(kept.folder, String("/kept"));
}

}  // namespace
