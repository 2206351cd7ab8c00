// The definition-extension manager in real windows: imports through its add
// button, the conflict question with "Apply to all similar items", Continue
// keeping both entries, moves at the ends and in the middle, and the removal
// question, each checked in the order the calibration applies its files.
#include "app/core/EdxManagerDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/ActionRuns.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/filename.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace qvcore {
namespace {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;
using PromptDriver = ModalDriver<gw::TaskDialog>;
using BoxDriver = ModalDriver<gw::CustomDialog>;

void clickWindow(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator input;
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    input.MouseMove(centre);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    input.MouseClick();
}

// Steps for a driver: move to the child and click it.
template <class D, class Find>
void addClick(std::vector<typename ModalDriver<D>::Step>& steps, Find find) {
    steps.push_back([find](D* d) {
        const wxRect r = find(d)->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    steps.push_back([](D*) { wxUIActionSimulator().MouseClick(); });
}

// The box's text as it was given: heading, blank line, body.
String boxText(gw::CustomDialog* d) {
    const String body = d->bodyLabel() ? String(d->bodyLabel()->unwrappedText()) : String();
    if (!d->headingLabel()) return body;
    return String(d->headingLabel()->unwrappedText()) + "\n\n" + body;
}

class EdxManager : public ::testing::Test {
protected:
    void SetUp() override {
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        frame = new wxFrame(nullptr, wxID_ANY, "extensions", wxPoint(10, 10), wxSize(300, 200));
        frame->Show();
        dialog = new EdxManagerDialog(frame);
        dialog->setSession(session.get());
        dialog->Show();
        ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
        EdxManagerDialog::setFileChooser([this](wxWindow*) { return chosen; });
        for (const char* name : {"a.ZolEDX", "b.ZolEDX", "c.ZolEDX"}) folder.put(name, "{}");
    }
    void TearDown() override {
        EdxManagerDialog::setFileChooser({});
        dialog->Destroy();
        frame->Destroy();
        runLoopUntil([&] { return !wxTheApp->IsScheduledForDestruction(frame); });
    }
    String path(const char* name) const { return vorn::fromNativePath(folder.file(name)); }
    // The calibration's files, by name and the first letter of their text.
    std::string applied() const {
        std::string s;
        for (const vorncom::ExtensionSource& source : calibration->extensionSources())
            s += wxFileName(source.name).GetName().ToStdString() + (source.text == "{}" ? "" : "'") + " ";
        return s;
    }
    void selectRow(int row) {
        vorn::ModelSelection selection;
        selection.add(dialog->model().index(row, 0, vorn::rootIndex()));
        dialog->editor().grid()->setSelection(selection);
        ASSERT_FALSE(dialog->editor().rootSelection().isEmpty());
    }

    vorn::testing_support::TempFolder folder{"calvix-edx"};
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    vorncom::test::Definition definition;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    wxFrame* frame = nullptr;
    EdxManagerDialog* dialog = nullptr;
    std::vector<String> chosen;
};

TEST_F(EdxManager, ImportsReordersAndRemovesInTheOrderTheCalibrationApplies) {
    EXPECT_EQ(dialog->GetTitle(), "Manage ECU Defintion Extensions");
    gw::GenericModelEditor& editor = dialog->editor();

    // Two new files are appended in the order chosen.
    chosen = {path("a.ZolEDX"), path("b.ZolEDX")};
    clickWindow(editor.addButton());
    ASSERT_TRUE(runLoopUntil([&] { return dialog->model().count() == 2; }));
    EXPECT_EQ(applied(), "a b ");

    // Both again, changed on disc: asked once, "Apply to all similar items"
    // with Replace replaces the second without asking.
    folder.put("a.ZolEDX", "{ }");
    folder.put("b.ZolEDX", "{ }");
    String instruction;
    std::vector<PromptDriver::Step> steps;
    steps.push_back([&](gw::TaskDialog* d) { instruction = d->mainInstructionLabel()->GetLabel(); });
    addClick<gw::TaskDialog>(steps, [](gw::TaskDialog* d) { return d->checkBox(); });
    addClick<gw::TaskDialog>(steps, [](gw::TaskDialog* d) { return d->FindWindow(EdxReplace); });
    PromptDriver replace(steps);
    clickWindow(editor.addButton());
    ASSERT_TRUE(runLoopUntil([&] { return applied() == "a' b' "; }));
    EXPECT_EQ(instruction, String("Replace ") + path("a.ZolEDX") + "?");
    EXPECT_EQ(PromptDriver::running(), nullptr);

    // Continue keeps both entries of a path; a file without a conflict is
    // appended as well.
    chosen = {path("a.ZolEDX"), path("c.ZolEDX")};
    folder.put("a.ZolEDX", "{}");
    std::vector<PromptDriver::Step> keep;
    addClick<gw::TaskDialog>(keep, [](gw::TaskDialog* d) { return d->FindWindow(EdxContinue); });
    PromptDriver continued(keep);
    clickWindow(editor.addButton());
    ASSERT_TRUE(runLoopUntil([&] { return dialog->model().count() == 4; }));
    EXPECT_EQ(applied(), "a' b' a c ");

    // The first row up and the last row down change nothing.
    selectRow(0);
    clickWindow(editor.upButton());
    runLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(applied(), "a' b' a c ");
    selectRow(3);
    clickWindow(editor.downButton());
    runLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(applied(), "a' b' a c ");
    // A move inside the list goes to the calibration at once.
    selectRow(0);
    clickWindow(editor.downButton());
    ASSERT_TRUE(runLoopUntil([&] { return applied() == "b' a' a c "; }));

    // Removing asks first; No keeps the list, Yes removes the selected row.
    String question;
    selectRow(1);
    std::vector<BoxDriver::Step> no;
    no.push_back([&](gw::CustomDialog* d) { question = boxText(d); });
    addClick<gw::CustomDialog>(no, [](gw::CustomDialog* d) { return d->FindWindow(wxID_NO); });
    BoxDriver declined(no);
    clickWindow(editor.removeButton());
    ASSERT_TRUE(runLoopUntil([&] { return !question.empty() && !BoxDriver::running(); }));
    EXPECT_EQ(question, "Remove ECU Definition Extensions\n\nThis cannot be undone.  Continue?");
    EXPECT_EQ(applied(), "b' a' a c ");
    selectRow(1);
    std::vector<BoxDriver::Step> yes;
    addClick<gw::CustomDialog>(yes, [](gw::CustomDialog* d) { return d->FindWindow(wxID_YES); });
    BoxDriver accepted(yes);
    clickWindow(editor.removeButton());
    ASSERT_TRUE(runLoopUntil([&] { return applied() == "b' a c "; }));
    EXPECT_EQ(dialog->model().count(), 3);
}

// What the import throws is shown in the error box, whatever its kind, and
// the dialog goes on with its list as it was.
TEST_F(EdxManager, AnImportThatThrowsShowsItsErrorAndKeepsTheList) {
    chosen = {path("a.ZolEDX")};
    dialog->importExtensions();
    ASSERT_EQ(applied(), "a ");
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* shown;
    } cases[] = {
        {"the program's exception", [] { throw vorn::Exception(String("Folder missing")); }, "Folder missing"},
        {"a standard exception in UTF-8", [] { throw std::runtime_error("Zündung fehlt"); }, "Zündung fehlt"},
        {"anything else", [] { throw 42; }, "Unspecified Exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EdxManagerDialog::setFileChooser([&c](wxWindow*) -> std::vector<String> {
            c.fail();
            return {};
        });
        vorn::AutomationCallScope call;
        dialog->importExtensions();
        EXPECT_EQ(call.text(), c.shown);
        EXPECT_EQ(applied(), "a ");
        EXPECT_EQ(dialog->model().count(), 1);
    }
    EXPECT_FALSE(gw::runShowingErrors(dialog, [] {})) << "an action that throws nothing shows nothing";
}

TEST_F(EdxManager, CancelAddsNoConflictingFileAndAnUnreadableFileIsReported) {
    addExtensionFiles(dialog, calibration.get(), {path("a.ZolEDX")});
    EXPECT_EQ(applied(), "a ");
    // Cancel is remembered: the second conflict is not asked; the new file
    // still comes in.
    std::vector<PromptDriver::Step> steps;
    addClick<gw::TaskDialog>(steps, [](gw::TaskDialog* d) { return d->FindWindow(wxID_CANCEL); });
    PromptDriver cancel(steps);
    addExtensionFiles(dialog, calibration.get(), {path("a.ZolEDX"), path("a.ZolEDX"), path("b.ZolEDX")});
    EXPECT_EQ(applied(), "a b ");

    // A file that is not there is reported and left out; the others stay.
    std::vector<BoxDriver::Step> ok;
    String report;
    ok.push_back([&](gw::CustomDialog* d) { report = boxText(d); });
    addClick<gw::CustomDialog>(ok, [](gw::CustomDialog* d) { return d->FindWindow(wxID_OK); });
    BoxDriver box(ok);
    addExtensionFile(dialog, calibration.get(), path("missing.ZolEDX"));
    EXPECT_EQ(applied(), "a b ");
    EXPECT_NE(report.Find(path("missing.ZolEDX")), wxNOT_FOUND) << report;

    // Without a calibration nothing happens.
    dialog->setSession(nullptr);
    EXPECT_EQ(dialog->model().count(), 0);
    dialog->moveExtensions(1);
    dialog->removeExtensions();
    dialog->importExtensions();
    EXPECT_EQ(applied(), "a b ");
    EXPECT_FALSE(hasDefinitionEditCommand());
}

}  // namespace
}  // namespace qvcore
