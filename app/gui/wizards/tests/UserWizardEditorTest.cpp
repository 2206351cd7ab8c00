// The wizard editor under the toolkit: its canvas at the page size (also at
// 144 DPI, where CI runs the WizardEditorDpi tests once more), one undo
// command per burst of changes, per held mouse button and per drag on a size
// label, undo and redo of a size change and of Configure, redo dropped after
// a new change, the step chooser, the selection rules of focus, Escape and
// Tab, the wizard's layout tree, and the snapshots themselves.
#include "app/base/scripting/Scriptable.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/wizards/model/UserWizardUndo.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/LayoutDrops.h"
#include "app/gui/workspace/LayoutModel.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/ScrolledWindow.h"
#include "framework/services/streams/Xz.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::ModalDriver;
using testing_support::runLoopUntil;

// The ID doubles as the link target: other steps name it in next and prev, so it must be unique
// within a wizard.
UserWizardStep makeStep(const char* title, const char* id) {
    UserWizardStep step;
    step.title = String(title);
    step.scriptId = id;
    return step;
}

// Builds a fresh wizard for each caller, with the steps linked both ways: "one" has next "two" and
// "two" has prev "one". Tests rely on these exact texts: the script ID gives the file name
// "edited.ZolWizard", and the second step shows as "Two (two)" in the chooser and the layout tree.
UserWizardPtr twoStepWizard() {
    auto wizard = std::make_shared<UserWizard>();
    wizard->title = L"Edited";
    wizard->scriptId = "edited";
    wizard->steps.append(makeStep("One", "one"));
    wizard->steps.append(makeStep("Two", "two"));
    wizard->steps.items[0].next = "two";
    wizard->steps.items[1].prev = "one";
    return wizard;
}

// Clicks with real pointer input, so the window must be on screen and enabled first; tools are
// enabled only some time after a change, hence the wait. A failed assertion in here marks the test
// as failed but returns from this helper only, and the calling test goes on.
void clickOn(wxWindow* window) {
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runLoopUntil([window] { return window->IsShownOnScreen() && window->IsEnabled(); }));
    const wxRect r = window->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // Lets the pointer arrive before the button goes down. The result is ignored on purpose of the
    // flow: after at most 500 ms the click is sent wherever the pointer is.
    runLoopUntil([&] { return wxGetMousePosition() == centre; }, std::chrono::milliseconds(500));
    mouse.MouseClick();
}

// A view with a field that takes the keyboard focus.
class FieldView : public AppViewPanel {
public:
    // The text field is a child of this panel, so wxWidgets deletes it together with the panel;
    // the field pointer must not be used after the view is gone.
    explicit FieldView(wxWindow* parent) : AppViewPanel(parent, "FieldView") {
        field = new wxTextCtrl(this, wxID_ANY);
        field->SetSize(FromDIP(wxSize(80, 24)));
    }
    wxTextCtrl* field;
};

// Docks a new view on the page and hands back its window, and through the optional last argument
// the view itself, which tests need to focus its field.
DockedWindow* dockView(WorkPage& page, const char* title, FieldView** view = nullptr) {
    auto* made = new FieldView(&page);
    made->setTitle(String(title));
    // The local guard holds the window until the page has taken it. The caller gets a bare pointer
    // without ownership, to be used only while the window stays docked.
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(made, String(title), gw::Icon(), 0));
    page.addWindow(docked.get());
    if (view) *view = made;
    return docked.get();
}

std::vector<std::string> childTitles(const LayoutModelNode* node) {
    std::vector<std::string> out;
    // The node is tested before its child count is read, so a null node gives an empty list, and a
    // missing branch shows up as a plain mismatch in the comparison.
    for (int i = 0; node && i < node->childCount(); ++i)
        out.push_back(std::string(node->childNode(i)->title().utf8_str()));
    return out;
}

// Fixture for tests on a live editor. Tests call open() first, which also sets ui, and then
// settled() wherever they need the undo history to have caught up with their changes.
class WizardEditor : public ::testing::Test {
protected:
    // The editor windows get no parent, since the function given here returns null; a test has no
    // main window to offer.
    void SetUp() override { installUserWizardWindows([] { return static_cast<wxWindow*>(nullptr); }); }
    // The order matters: the wizards close first, then the loop runs to work off what the closing
    // queued, and only then is the window maker removed, so that nothing of one test reaches the
    // next.
    void TearDown() override {
        UserWizardUI::closeAllWizards();
        runLoopUntil([] { return !wxTheApp->HasPendingEvents(); });
        setUserWizardWindowMaker(nullptr);
    }
    // Opens the wizard the way the program does, through edit(), and finds the dialog through the
    // wizard's editDialog. It uses EXPECT because the fatal ASSERT macros work only in functions
    // returning void; callers therefore have to check the result for null.
    UserWizardEditor* open(const UserWizardPtr& wizard) {
        wizard->edit();
        auto* dialog = dynamic_cast<UserWizardDialog*>(wizard->editDialog.get());
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return nullptr;
        EXPECT_TRUE(runLoopUntil([dialog] { return dialog->IsShownOnScreen(); }));
        // This points into the dialog, so it is valid only as long as the dialog lives.
        ui = &dialog->ui();
        return ui->editor();
    }
    // Waits until the burst's capture ran.
    static bool settled(UserWizardEditor& editor) {
        // Both conditions count: a capture may still be outstanding when the event queue is empty,
        // and queued events may still cause a new change when no capture is outstanding. Returns
        // false if this does not happen within the loop's default time.
        return runLoopUntil([&] { return !editor.undoPending() && !wxTheApp->HasPendingEvents(); });
    }
    UserWizardUI* ui = nullptr;
};

TEST_F(WizardEditor, TheCanvasShowsThePageAtItsRunSizeWithAMargin) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    // Larger than the canvas, which then scrolls over the page and margins.
    editor->setPageSize(1200, 900);
    const wxWindow* host = ui->host();
    // The expected values come from the same scaling helpers. At 96 DPI the page is 1200 by 900
    // with a margin of 10, so the canvas extends over 1220 by 920; at 144 DPI it is 1800 by 1350
    // with 15, so 1830 by 1380.
    const wxSize page = gw::scaleSize(const_cast<wxWindow*>(host), 1200, 900);
    const int margin = gw::scaleInt(const_cast<wxWindow*>(host), 10);
    EXPECT_EQ(editor->pagePanel()->GetSize(), page);
    EXPECT_EQ(editor->pagePanel()->GetPosition(), wxPoint(margin, margin));
    EXPECT_EQ(editor->canvas()->GetVirtualSize(), page + wxSize(2 * margin, 2 * margin));
    EXPECT_EQ(ui->panel()->GetParent(), editor->pagePanel()) << "the page area lives on the canvas";
    ASSERT_NE(ui->finishButton(), nullptr);
    EXPECT_EQ(ui->finishButton()->GetParent(), editor->pagePanel());
}

TEST_F(WizardEditor, ASizeChangeIsOneCommandThatUndoesAndRedoes) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    // The state taken at opening has to be in place before anything is changed, since the first
    // undo leads back to it.
    ASSERT_TRUE(settled(*editor));
    EXPECT_FALSE(editor->undoTool->IsEnabled()) << "nothing to undo after opening";
    EXPECT_FALSE(editor->modified());
    // Kept as a pointer, so that the check after the undo can tell that this very state is current
    // again and not merely an equal one.
    const UserWizardUndoStatePtr baseline = editor->current();
    ASSERT_TRUE(baseline);

    // Two changes before the loop runs: one command.
    editor->widthEdit->setValue(800);
    editor->heightEdit->setValue(320);
    ASSERT_TRUE(settled(*editor));
    // The position counts the commands that are applied: 0 after opening, 1 after this burst, 0
    // again after the undo.
    EXPECT_EQ(editor->history().position(), 1);
    EXPECT_TRUE(editor->modified());
    EXPECT_TRUE(ui->host()->GetLabel().EndsWith(" *")) << ui->host()->GetLabel();

    clickOn(editor->undoTool);
    ASSERT_TRUE(runLoopUntil([&] { return editor->history().position() == 0; }));
    // 500 by 500 is the size a wizard without a stored layout opens with; both fields changed in
    // one command, so one undo brings both back.
    EXPECT_DOUBLE_EQ(editor->widthEdit->value(), 500);
    EXPECT_DOUBLE_EQ(editor->heightEdit->value(), 500);
    EXPECT_EQ(editor->current(), baseline) << "back to the state taken at opening";
    EXPECT_TRUE(editor->modified()) << "an undo is a change too";
    EXPECT_FALSE(editor->undoTool->IsEnabled());
    EXPECT_TRUE(editor->redoTool->IsEnabled());

    clickOn(editor->redoTool);
    ASSERT_TRUE(runLoopUntil([&] { return editor->history().position() == 1; }));
    EXPECT_DOUBLE_EQ(editor->widthEdit->value(), 800);
    EXPECT_DOUBLE_EQ(editor->heightEdit->value(), 320);
    ASSERT_TRUE(settled(*editor));
    // Restoring sets the size fields again, which must not be taken for a new change. If it were,
    // a second entry would appear here once the loop has settled.
    EXPECT_EQ(editor->history().entries().size(), 1u) << "restoring records nothing";

    // After an undo, a new change drops what could be redone.
    editor->undo();
    // The history holds one entry, the change to 800 by 320, at position 0. The new width of 640
    // replaces it, so the count stays 1; were the old entry kept, it would be 2.
    editor->widthEdit->setValue(640);
    ASSERT_TRUE(settled(*editor));
    EXPECT_EQ(editor->history().entries().size(), 1u);
    EXPECT_FALSE(editor->history().canRedo());
}

TEST_F(WizardEditor, AHeldMouseButtonDefersTheCaptureToOneCommand) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(settled(*editor));
    // Over the canvas, away from any control, as while dragging a view.
    const wxRect canvas = editor->canvas()->GetScreenRect();
    wxUIActionSimulator mouse;
    // Three pixels in from the bottom right corner of the canvas, so that the press lands on
    // neither the page nor a tool.
    mouse.MouseMove(canvas.GetRight() - 3, canvas.GetBottom() - 3);
    mouse.MouseDown();
    // The capture depends on the button state, so the first change may only come once the system
    // reports the button as down.
    ASSERT_TRUE(runLoopUntil([] { return wxGetMouseState().LeftIsDown(); }));
    // Three separate changes, each followed by a wait until the editor has put its capture off.
    // Unlike the burst in the size test, the loop runs between them, so only the held button keeps
    // them from becoming three commands.
    for (double width : {510.0, 520.0, 530.0}) {
        editor->widthEdit->setValue(width);
        ASSERT_TRUE(runLoopUntil([&] { return editor->retryPending(); }));
    }
    // The 100 ms poll comes round at least once while the button stays down.
    const UserWizardUndoStatePtr before = editor->current();
    ASSERT_TRUE(runLoopUntil([&] { return editor->retryPending(); }, std::chrono::milliseconds(300)));
    EXPECT_EQ(editor->history().position(), 0);
    mouse.MouseUp();
    // The release lets the delayed capture run. Waiting for undoPending() to clear as well makes
    // sure no second capture is still to come when the entries are counted.
    ASSERT_TRUE(runLoopUntil([&] { return editor->history().position() == 1 && !editor->undoPending(); }));
    EXPECT_EQ(editor->history().entries().size(), 1u) << "one command for the whole drag";
    // One undo goes from 530 straight to 500, past 510 and 520, because the command's earlier
    // state is the one from before the first change.
    editor->undo();
    EXPECT_DOUBLE_EQ(editor->widthEdit->value(), 500);
    EXPECT_EQ(editor->current(), before);
}

TEST_F(WizardEditor, UndoAfterConfigureBringsBackThePropertiesAndTheStep) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "one"; }));
    ASSERT_TRUE(settled(*editor));
    EXPECT_EQ(editor->stepChooser->GetCount(), 3) << "the unpaged page and one entry per step";
    // Entry 0 is the unpaged page, so the step at index n of the wizard stands at entry n + 1:
    // "Two" is step 1 and entry 2.
    EXPECT_EQ(editor->stepChooser->itemText(2), String(L"Two (two)"));
    // The box asks for the room each entry's text needs beside its button,
    // a long step's too.
    const String shortTitle = wizard->steps.items[0].title;
    for (const String& title : {shortTitle, String(L"Check the idle speed controller")}) {
        wizard->steps.items[0].title = title;
        editor->fillStepChooser();
        // Starts at 1 to pass over the unpaged entry and check just the steps. The least width
        // must hold the text plus the width of a scroll bar arrow, which stands for the drop-down
        // button.
        for (int i = 1; i < editor->stepChooser->GetCount(); ++i)
            EXPECT_GE(editor->stepChooser->GetEffectiveMinSize().x,
                      editor->stepChooser->GetTextExtent(editor->stepChooser->itemText(i)).x +
                          wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X, editor->stepChooser))
                << editor->stepChooser->itemText(i);
    }
    // The title was changed directly in the wizard, so it is put back before the next capture;
    // otherwise the long title would become part of the recorded states.
    wizard->steps.items[0].title = shortTitle;
    editor->fillStepChooser();
    editor->stepChooser->SetSelection(2);
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "two"; })) << "the chooser shows the step";
    // A change on step two: the state before Configure shows that step.
    editor->widthEdit->setValue(700);
    ASSERT_TRUE(settled(*editor));
    ASSERT_EQ(editor->history().position(), 1);

    using Driver = ModalDriver<UserWizardConfigDialog>;
    // The steps must be ready before configure() is called, because that call blocks in the modal
    // dialog until one of them presses OK. Moving and clicking are separate steps, so that the
    // move can be handled before the click, as in clickOn().
    std::vector<Driver::Step> steps;
    steps.push_back([](UserWizardConfigDialog* d) { d->titleEdit->setText(String(L"Renamed")); });
    steps.push_back([](UserWizardConfigDialog* d) {
        const wxRect r = d->okButton->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    steps.push_back([](UserWizardConfigDialog*) { wxUIActionSimulator().MouseClick(); });
    Driver driver(steps);
    editor->configure();
    EXPECT_EQ(wizard->title, String(L"Renamed"));
    ASSERT_TRUE(settled(*editor));
    // Command 1 is the width of 700 and command 2 the new title. The state before command 2 is
    // therefore width 700 on step "two", which is what the undo below must show.
    ASSERT_EQ(editor->history().position(), 2);
    EXPECT_TRUE(editor->modified()) << "Configure marks the wizard";

    // Leaves step two first. Without this the editor would already be on "two", and the check
    // after the undo would pass even if the step were not restored.
    ui->gotoStep("one");
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "one"; }));
    editor->undo();
    EXPECT_EQ(wizard->title, String(L"Edited"));
    ASSERT_EQ(wizard->steps.count(), 2) << "the steps come back with the properties";
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "two"; })) << "and the step shown before";
    EXPECT_DOUBLE_EQ(editor->widthEdit->value(), 700);
    editor->redo();
    EXPECT_EQ(wizard->title, String(L"Renamed"));
}

TEST_F(WizardEditor, ClosingWithChangesAsksAndCancelKeepsTheEditorOpen) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    editor->widthEdit->setValue(640);
    ASSERT_TRUE(settled(*editor));
    ASSERT_TRUE(editor->modified());
    using Box = ModalDriver<gw::CustomDialog>;
    // Builds the steps that press one button of the question box. The ID is captured by value
    // because the steps run later, after this lambda has returned.
    auto answer = [](int id) {
        return std::vector<Box::Step>{[id](gw::CustomDialog* d) {
                                          const wxRect r = d->FindWindow(id)->GetScreenRect();
                                          wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                      },
                                      [](gw::CustomDialog*) { wxUIActionSimulator().MouseClick(); }};
    };
    {
        // Each driver lives in its own block, so the one for Cancel is gone before the one for Yes
        // is created.
        Box box(answer(wxID_CANCEL));
        // Passing false lets the window refuse to close, which is what Cancel relies on; a forced
        // close could not be vetoed.
        ui->host()->Close(false);
    }
    ASSERT_TRUE(wizard->editDialog) << "Cancel keeps the editor";
    EXPECT_FALSE(wizard->layout) << "and saves nothing";
    {
        Box box(answer(wxID_YES));
        ui->host()->Close(false);
    }
    // The dialog goes away through the event loop, so its end is awaited. From here on editor and
    // ui point to destroyed objects, and only the wizard may be used.
    ASSERT_TRUE(runLoopUntil([&] { return !wizard->editDialog; })) << "Yes saves and closes";
    ASSERT_TRUE(wizard->layout);
    // Reads from a copy, so the wizard's own stored layout is not touched by the reading.
    auto reader = wizard->layout->clone();
    ArchiveElement element(*reader, L"wizard_layout");
    ASSERT_TRUE(element);
    // Starts at 0 so that a missing attribute fails the comparison with 640.
    double width = 0;
    archiveDoubleAttribute(*reader, L"width_dp", width);
    EXPECT_DOUBLE_EQ(width, 640) << "the wizard keeps the edited page";
}

TEST_F(WizardEditor, ExportProposesTheScriptIdThenThePathUsedBefore) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    editor->widthEdit->setValue(720);
    ASSERT_TRUE(settled(*editor));
    // The process ID in the name keeps test runs going on at the same time from writing to the
    // same file.
    const String path = joinPath(tempPath(), String(wxString::Format(L"export-%lu.ZolWizard", wxGetProcessId())));
    std::vector<String> proposed;
    // Stands in for the file dialog: it notes the proposed name, then answers with the path and
    // OK, so no window opens.
    gw::setFileDialogChooser([&](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
        proposed.push_back(String(dialog.GetFilename()));
        choice.paths = {path};
        choice.directory = tempPath();
        return int(wxID_OK);
    });
    editor->exportWizard();
    editor->exportWizard();
    // Both sources of a proposal are emptied, the ID and the path remembered from the first
    // export, so the third call has nothing to propose.
    wizard->scriptId.clear();
    wizard->exportPath.clear();
    gw::setFileDialogChooser([&](gw::FileDialog& dialog, gw::FileDialogChoice&) {
        proposed.push_back(String(dialog.GetFilename()));
        return int(wxID_CANCEL);
    });
    editor->exportWizard();
    // The chooser refers to local variables of this test. It is removed before the first ASSERT,
    // which could leave the function early and keep a chooser with dangling references installed.
    gw::setFileDialogChooser(gw::FileDialogChooser());
    ASSERT_EQ(proposed.size(), 3u);
    EXPECT_EQ(proposed[0], String(L"edited.ZolWizard"));
    EXPECT_EQ(proposed[1], wxFileName(path).GetFullName()) << "the path of the first export";
    EXPECT_TRUE(proposed[2].empty()) << "no ID, no name";
    EXPECT_FALSE(editor->modified()) << "exporting saves";
    UserWizard read;
    read.loadFile(path);
    // The file is deleted before the checks, so that a failing one does not leave it behind.
    deleteFile(path);
    EXPECT_EQ(read.title, String(L"Edited"));
    EXPECT_EQ(read.steps.count(), 2);
    ASSERT_TRUE(read.layout) << "the file holds the live page";
}

// The screen's scale as CI sets it (CALVIX_TEST_DPI), else 96 DPI.
int testDpi() {
    const char* dpi = std::getenv("CALVIX_TEST_DPI");
    // Text that is not a number gives 0, for which the test below has no case, so it fails with a
    // message instead of running at a wrong scale.
    return dpi ? std::atoi(dpi) : 96;
}

// The same fixture under a second name, so that a test filter can pick these tests on their own.
class WizardEditorDpi : public WizardEditor {};

TEST_F(WizardEditorDpi, ThePageTakesTheScreensScaleAndADragOnTheWidthLabelIsOneCommand) {
    // The page, its margin and the scrolled extent for a page 800 wide.
    const struct {
        // The extent is the page plus the margin on both sides: 800 + 2 * 10 = 820 at 96 DPI, and
        // 1200 + 2 * 15 = 1230 at 144 DPI. Unlike the canvas test, the numbers are fixed and do
        // not go through the scaling helpers.
        int dpi;
        int page;
        int margin;
        int extent;
    } scales[] = {{96, 800, 10, 820}, {144, 1200, 15, 1230}};
    const auto* scale = std::find_if(std::begin(scales), std::end(scales), [](const auto& s) { return s.dpi == testDpi(); });
    ASSERT_NE(scale, std::end(scales)) << "no case for " << testDpi() << " DPI";
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    editor->setPageSize(800, 400);
    EXPECT_EQ(editor->pagePanel()->GetSize().x, scale->page);
    EXPECT_EQ(editor->pagePanel()->GetPosition(), wxPoint(scale->margin, scale->margin));
    EXPECT_EQ(editor->canvas()->GetVirtualSize().x, scale->extent);
    // At 96 DPI this asks for at least 250 pixels, at 144 DPI for 375.
    EXPECT_GE(editor->hierarchyPanel()->GetSize().x, 250 * scale->dpi / 96) << "the layout tree's least width";
    ASSERT_TRUE(settled(*editor));
    // The page size set above may already be in the history, so the later checks count from this
    // position and not from 0.
    const int commands = editor->history().position();

    // Up on the label raises the value; the pointer goes back to the press
    // point after every step, so the drag is many small changes.
    wxRect label = editor->widthLabel->GetScreenRect();
    const wxPoint start(label.x + label.width / 2, label.y + label.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(start);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start; }));
    mouse.MouseDown();
    ASSERT_TRUE(runLoopUntil([] { return wxGetMouseState().LeftIsDown(); }));
    for (int step = 0; step < 4; ++step) {
        const double before = editor->widthEdit->value();
        // The target is the same point each time, ten pixels above the start. It is a new movement
        // only because the pointer has been put back; waiting for the value to rise ensures that
        // the last one was handled.
        mouse.MouseMove(start.x, start.y - 10);
        ASSERT_TRUE(runLoopUntil([&] { return editor->widthEdit->value() > before; })) << "step " << step;
    }
    ASSERT_TRUE(runLoopUntil([&] { return editor->retryPending(); })) << "the capture waits for the button";
    EXPECT_EQ(editor->history().position(), commands);
    mouse.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !editor->undoPending() && editor->history().position() == commands + 1; }));
    EXPECT_GT(editor->widthEdit->value(), 800);
    EXPECT_EQ(editor->history().entries().size(), size_t(commands + 1)) << "one command for the whole drag";
    editor->undo();
    EXPECT_DOUBLE_EQ(editor->widthEdit->value(), 800);
    EXPECT_EQ(editor->pagePanel()->GetSize().x, scale->page) << "the undone size is laid out again";
}

TEST_F(WizardEditor, FocusEscapeAndTabRuleTheSelectionAndDeleteTakesTheFocusedView) {
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "one"; })) << "the views go onto step one";
    UserWizardPanel& page = *ui->panel();
    FieldView* fuelView = nullptr;
    DockedWindow* fuel = dockView(page, "Fuel", &fuelView);
    FieldView* sparkView = nullptr;
    DockedWindow* spark = dockView(page, "Spark", &sparkView);
    ASSERT_TRUE(settled(*editor));
    PlacedDockArea& area = page.dockArea();
    // Reads the selection anew at each call, so it also works inside the waits.
    auto selected = [&] { return area.selection().size(); };

    // The focus going into a view that is not selected drops the selection
    // and makes that view the one whose properties show.
    area.selectComponents({spark});
    ASSERT_EQ(selected(), 1u);
    ASSERT_TRUE(testing_support::focusAndWait(fuelView->field));
    EXPECT_EQ(selected(), 0u);
    EXPECT_EQ(editor->focusedView(), fuel);
    // The properties follow the focus with a delay, and the title may be missing from the model
    // meanwhile, hence the null check inside the wait.
    ASSERT_TRUE(runLoopUntil([&] {
        const Property* title = page.propertyModel()->findProperty(String("title"));
        return title && title->valueText() == String("Fuel");
    })) << "the focused view's properties";

    // Escape on the page clears its selection and is used up there.
    area.selectComponents({fuel, spark});
    ASSERT_EQ(selected(), 2u);
    // The key goes to whatever has the focus, which is still the text field in Fuel.
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return selected() == 0u; }));
    // A close could still be queued after the selection is cleared, so the queue is emptied before
    // the check that the editor is open.
    ASSERT_TRUE(runLoopUntil([] { return !wxTheApp->HasPendingEvents(); }));
    ASSERT_TRUE(wizard->editDialog) << "Escape on the page does not close the editor";

    // Tab traversal on the page drops the selection as well.
    area.selectComponents({fuel, spark});
    // The event is made by hand and processed at once, without a key press, so the selection can
    // be checked without a wait.
    wxNavigationKeyEvent tab;
    tab.SetDirection(true);
    tab.SetEventObject(&page);
    page.GetEventHandler()->ProcessEvent(tab);
    EXPECT_EQ(selected(), 0u);

    // With nothing selected, Delete removes the view that had the focus.
    ASSERT_TRUE(runLoopUntil([&] { return editor->deleteTool->IsEnabled(); }));
    clickOn(editor->deleteTool);
    // Of the two views one is left. Fuel was the last to take the focus, and clearing the
    // selection with Escape and Tab has not changed that.
    ASSERT_TRUE(runLoopUntil([&] { return area.childCount() == 1; }));
    EXPECT_EQ(area.childAt(0), spark) << "the unfocused view stays";
    EXPECT_EQ(editor->focusedView(), nullptr);

    // Escape in the property grid leaves the page's selection; the next
    // Escape on the page, which the server delivers after it, clears it.
    area.selectComponents({spark});
    editor->propertyGrid()->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] {
        // The focus may sit in a window inside the grid, so the parents are searched upwards until
        // the grid is found.
        for (wxWindow* w = gw::App::instance().focusWindow(); w; w = w->GetParent())
            if (w == editor->propertyGrid()) return true;
        return false;
    })) << "the focus in the grid";
    std::vector<size_t> changes;
    SignalConnection watch = area.selectionUpdated.connect([&] { changes.push_back(selected()); });
    wxUIActionSimulator().Char(WXK_ESCAPE);
    // Spark is selected, so giving its field the focus leaves the selection alone, unlike the move
    // into the unselected Fuel at the start.
    ASSERT_TRUE(testing_support::focusAndWait(sparkView->field));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return selected() == 0u; }));
    // One update with an empty selection is expected over both key presses.
    EXPECT_EQ(changes, std::vector<size_t>{0u}) << "the grid's Escape changed nothing";
    ASSERT_TRUE(wizard->editDialog);
}

TEST_F(WizardEditor, TheLayoutTreeListsTheWizardsStepsAndADropGoesOntoTheStep) {
    UserWizardPtr wizard = twoStepWizard();
    wizard->description = L"guided";
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "one"; }));
    UserWizardPanel& page = *ui->panel();
    DockedWindow* map = dockView(page, "Map");
    ASSERT_TRUE(settled(*editor));
    EXPECT_EQ(UserWizardUI::openEditors(), std::vector<UserWizardUI*>{ui});

    LayoutHierarchyPanel* tree = editor->hierarchyPanel();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(runLoopUntil([&] {
        // The tree is rebuilt some time after the change, so the wait checks each level before
        // going deeper: three pages under the top node, then one view under step one, which is
        // child 1.
        LayoutModelNode* top = tree->layoutModel().topNode();
        return top && top->childCount() == 3 && top->childNode(1)->childCount() == 1;
    })) << "the change reached the tree";
    LayoutModelNode* top = tree->layoutModel().topNode();
    EXPECT_EQ(top->title(), String(L"Wizard: Edited (guided)"));
    EXPECT_EQ(childTitles(top), (std::vector<std::string>{"Unpaged", "One (one)", "Two (two)"}));
    EXPECT_EQ(childTitles(top->childNode(1)), std::vector<std::string>{"Map"}) << "the view on step one";

    // The page's selection shows in the tree.
    page.dockArea().selectComponents({map});
    ASSERT_TRUE(runLoopUntil([&] { return tree->grid()->rootSelection().count() == 1; }));
    EXPECT_EQ(tree->selectedNodes().front()->title(), String(L"Map"));

    // A drop onto the second step shows that step and puts the view on it.
    LayoutModel model(LayoutTarget::wizard(&ui->layoutEntry()));
    model.rebuild();
    // Holds a reference to the node for the whole drop, which moves it away from its old parent.
    RCPtr<LayoutModelNode> mapNode(model.topNode()->childNode(1)->childNode(0));
    ASSERT_TRUE(dropNode(*mapNode, *model.topNode()->childNode(2), 0));
    ASSERT_TRUE(runLoopUntil([&] { return ui->currentStepId() == "two"; }));
    // The index follows the tree: 0 is the unpaged page, 1 step one, 2 step two. Checking all
    // three shows that the view was moved and not copied.
    EXPECT_EQ(ui->layoutEntry().stepWindows(2).size(), 1u);
    EXPECT_TRUE(ui->layoutEntry().stepWindows(1).empty());
    EXPECT_TRUE(ui->layoutEntry().stepWindows(0).empty()) << "nothing on the unpaged page";
}

TEST_F(WizardEditor, SaveAsksForTheLayoutToBeStoredAndEditScriptOpensThePagesScript) {
    UserWizardModel library;
    int storeRequests = 0;
    // The wizard is never added to this model, yet the request arrives here, so saving reaches it
    // without a direct link made by the test.
    library.storeRequested.connect([&] { ++storeRequests; });
    std::vector<IScriptable*> opened;
    setScriptEditorOpener([&](IScriptable& script) { opened.push_back(&script); });
    UserWizardPtr wizard = twoStepWizard();
    UserWizardEditor* editor = open(wizard);
    ASSERT_NE(editor, nullptr);
    editor->widthEdit->setValue(620);
    ASSERT_TRUE(settled(*editor));
    clickOn(editor->saveTool);
    ASSERT_TRUE(runLoopUntil([&] { return storeRequests == 1; }));
    EXPECT_FALSE(editor->modified());
    EXPECT_TRUE(wizard->layout) << "the wizard keeps the page";
    clickOn(editor->editScriptTool);
    ASSERT_TRUE(runLoopUntil([&] { return !opened.empty(); }));
    // The opener refers to the local list, so it is taken out before the test ends.
    setScriptEditorOpener(nullptr);
    EXPECT_EQ(opened.front(), static_cast<IScriptable*>(ui->panel()));
}

TEST(WizardUndoSnapshot, ASnapshotRestoresTheWizardByteForByte) {
    // A host whose live layout is a fixed element, so that the snapshot's
    // content is known.
    struct Host : UserWizardLayoutHost {
        // Writes just a page width of 640, enough to recognise the live layout in the snapshot
        // text below.
        void serializeLayout(Archive& archive) override {
            ArchiveElement element(archive, L"wizard_layout");
            double width = 640;
            archiveDoubleAttribute(archive, L"width_dp", width);
        }
    } host;
    UserWizardPtr wizard = twoStepWizard();
    wizard->description = L"Snapshot";
    const UserWizardUndoStatePtr state = takeWizardSnapshot(*wizard, host, "two");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->stepId, "two");
    ASSERT_GE(state->data.size(), 6u);
    // The literal is split because a hex escape takes in every hex digit that follows, so the 7
    // would otherwise join \xFD. The explicit length of 6 keeps the zero byte at the end, where a
    // plain C string would stop.
    EXPECT_EQ(std::string(state->data.begin(), state->data.begin() + 6), std::string("\xFD" "7zXZ\0", 6)) << "xz";
    const std::string text = wizardSnapshotText(*state);
    EXPECT_NE(text.find("width_dp"), std::string::npos);

    UserWizard restored;
    readWizardSnapshot(*state, restored);
    ArchiveXmlDoc again(Archive::Save);
    {
        // The block closes the root element before the document is turned into text.
        ArchiveElement root(again, L"wizard");
        restored.serialize(again);
    }
    std::string restoredText;
    again.toUtf8(restoredText);
    EXPECT_EQ(restoredText, text) << "the same document, layout included";

    // Works on a copy, so the good state stays whole. Cutting the data in half leaves an
    // incomplete xz stream, which must raise an exception and not yield partial text.
    UserWizardUndoState broken = *state;
    broken.data.resize(broken.data.size() / 2);
    EXPECT_THROW(wizardSnapshotText(broken), LzmaException);
}

TEST(WizardUndoSnapshot, AMergedCommandUndoesToTheEarlierBeforeAndRedoesToTheLaterAfter) {
    // States with nothing but a step ID, which is all the restore function below records.
    auto state = [](const char* step) {
        auto s = std::make_shared<UserWizardUndoState>();
        s->stepId = step;
        return UserWizardUndoStatePtr(s);
    };
    const UserWizardUndoStatePtr a = state("a"), b = state("b"), c = state("c");
    std::vector<std::string> restored;
    auto restore = [&restored](const UserWizardUndoStatePtr& s) { restored.push_back(s->stepId); };
    UserWizardUndoCommand earlier(restore, a, b);
    UserWizardUndoCommand later(restore, b, c);
    // The later command takes in the earlier one: a to b and b to c become a to c. Undo then
    // restores a and redo restores c, and b is never visited.
    EXPECT_TRUE(later.merge(&earlier));
    later.undo();
    later.redo();
    EXPECT_EQ(restored, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(later.text(), String(L"Layout Changed"));
}

}  // namespace
}  // namespace vorn
