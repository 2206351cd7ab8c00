// The set-up window's commands under Xvfb with real input: the tool bar's
// import and export through the file dialog, the Options and Conditions
// page, Insert Channels with its refusal, the grid's context menu, and the
// automation option that keeps the fix question away.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/intlog/LogSetupComparison.h"
#include "app/base/workspace/ViewItem.h"
#include "app/gui/intlog/InternalLoggingGrid.h"
#include "app/gui/intlog/InternalLoggingSetupDialog.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/testsupport/intlog/LoggingSetupFixture.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <sstream>

namespace {

using intlog::test::LoggingSetupFixture;
using vorn::testing_support::runLoopUntil;
namespace gw = vorn::gui::wx;

// Copies the bytes out of the toolkit string, so that expectations compare and print plain byte
// strings.
std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Reads one byte straight from a calibration, past the window and its properties. The buffer
// starts at 0, so 0 is also the answer if the peek writes nothing.
uint8_t byteAt(vorncom::ICalibration& c, uint32_t address) {
    uint8_t b = 0;
    c.peek({address, 1, 0}, &b, nullptr);
    return b;
}

// Whether the focus event from the X server has reached the window or one of
// its children: the toolkit reports an asked-for focus at once, and keys typed
// before the event came go to the window that still has it.
bool focusIn(const wxWindow* window) {
    // Climbs from the focused window through its parents, so a text field inside a composite
    // editor counts as focus in that editor. With nothing focused the loop does not run and the
    // answer is false.
    for (wxWindow* w = vorn::gui::wx::App::instance().focusWindow(); w; w = w->GetParent())
        if (w == window) return true;
    return false;
}

// The settings accessor is a plain function without captures, so the current fixture's settings
// reach it through this pointer. It is set in SetUp before the accessor is installed and cleared
// in TearDown after the accessor is withdrawn.
vorn::testing_support::MemorySettings* g_settings = nullptr;
vorn::ISettings* testSettings() { return g_settings; }

// A three-slot set-up in step with its session, the settings in memory.
class SetupCommands : public ::testing::Test {
protected:
    // The two references point into bench, so bench has to be built first. The session starts
    // without content and is filled at the end of the body.
    SetupCommands() : bench(3), working(bench.working), setup(bench.setup()), session(nullptr) {
        bench.addBenchChannels();
        bench.bind(0, "RPM");
        bench.bind(1, "Load");
        bench.bind(2, "Lambda");
        // Runs after the three names are bound, so the session takes them over as well. Tests that
        // expect no unapplied changes in a freshly opened window depend on this.
        intlog::copyDifferences(working, session, setup.allObjects());
    }
    void SetUp() override {
        gw::installPropertyEditorHost();
        g_settings = &settings;
        vorn::setAppSettingsAccessor(&testSettings);
        // Seeds the remembered folder, so the first file dialog has a known place to start from.
        // The export test compares the offered folder with it.
        settings.setValue(vorn::String("last_lsf"), vorn::Variant(vorn::String(vorn::String::FromUTF8(folder.str()))));
    }
    // The window goes first, because its binding points at the set-up, the session and this
    // fixture, which are destroyed after this returns.
    void TearDown() override {
        if (window) {
            // Destroy on a top-level window only schedules the deletion, which the event loop
            // carries out later. The weak reference turns null at that moment, and the loop runs
            // until then.
            wxWeakRef<wxWindow> alive(window);
            window->Destroy();
            EXPECT_TRUE(runLoopUntil([&] { return alive.get() == nullptr; }));
        }
        vorn::setAppSettingsAccessor(nullptr);
        g_settings = nullptr;
    }
    // Builds the window on the fixture's own set-up and session. The lambdas capture the fixture,
    // so it has to outlive the window; TearDown sees to that. The pointer in window is
    // overwritten, so an earlier window must be destroyed before a second call.
    InternalLoggingSetupDialog* open() {
        InternalLoggingBinding b;
        b.setup = &setup;
        b.session = &session;
        // Hands the window's undo handler to the working copy, so that edits made there can reach
        // the window's history.
        b.setUndoHandler = [this](vorn::UndoHandler* handler) { working.setUndoHandler(handler); };
        b.commsConnected = [] { return true; };
        // Stands in for the object picker: it records the title and answers at once with a copy of
        // picked as it is at the time of the call. A test may therefore change picked after the
        // window is open.
        b.chooseObjects = [this](wxWindow*, const vorn::String& title) {
            pickerTitle = title;
            return picked;
        };
        window = new InternalLoggingSetupDialog(nullptr, b);
        window->Show();
        EXPECT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
        return window;
    }
    // Presses a tool with the real pointer at the centre of its rectangle: a tool at x 30 with
    // width 24 is clicked at x 42, then converted to screen coordinates. A failed assertion in
    // here ends this helper, not the calling test.
    void clickTool(gw::Action& action) {
        gw::AuiToolBar* bar = window->toolBar();
        // Before the bar is laid out a tool has an empty rectangle, and its centre would be no
        // place to click.
        ASSERT_TRUE(runLoopUntil([&] { return bar->IsShownOnScreen() && !bar->GetToolRect(action.id()).IsEmpty(); }));
        const wxRect rect = bar->GetToolRect(action.id());
        const wxPoint at = bar->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        // The pointer move travels through the X server, so the click waits until the new position
        // is reported back.
        runLoopUntil([&] { return wxGetMousePosition() == at; });
        mouse.MouseClick();
    }

    vorn::testing_support::TempFolder folder{"intlog-setup"};
    vorn::testing_support::MemorySettings settings;
    // Declared before the two references below, since members are initialised in the order of
    // declaration and both refer into it.
    LoggingSetupFixture bench;
    vorncom::Ecu& working;
    InternalLoggingChannel& setup;
    vorncom::test::MemoryCalibration session;
    std::vector<vorn::String> picked;
    vorn::String pickerTitle;
    // Null while no window is open. TearDown destroys what it points to, so a test that destroys
    // its window itself has to set this back to null.
    InternalLoggingSetupDialog* window = nullptr;
};

TEST_F(SetupCommands, ToolBarExportAndImportGoThroughTheFileDialogAndRememberTheFolder) {
    open();
    // Import, export, a separator, then undo and redo.
    gw::AuiToolBar* bar = window->toolBar();
    // Asserted rather than expected, because the loop below dereferences the tools by index.
    ASSERT_EQ(bar->GetToolCount(), 5u);
    InternalLoggingSetupDialog::Actions& a = window->actions();
    // The -1 marks the separator's place, which the loop skips and the line after it checks by
    // kind.
    const int ids[] = {a.importSetup.id(), a.exportSetup.id(), -1, a.undo.id(), a.redo.id()};
    for (size_t i = 0; i < 5; ++i)
        if (ids[i] >= 0) {
            EXPECT_EQ(bar->FindToolByIndex(int(i))->GetId(), ids[i]) << i;
        }
    EXPECT_EQ(bar->FindToolByIndex(2)->GetKind(), wxITEM_SEPARATOR);

    vorn::testing_support::TempFolder elsewhere{"intlog-elsewhere"};
    const std::string written = elsewhere.file("setup.lsf");
    int asked = 0;
    std::string offered, title, wildcard;
    long style = 0;
    // Replaces the file dialog with a function that notes how the dialog was set up and answers OK
    // with a fixed path and folder. It captures locals by reference, so the previous chooser has
    // to be put back before the test ends.
    gw::FileDialogChooser previous = gw::setFileDialogChooser([&](gw::FileDialog& d, gw::FileDialogChoice& choice) {
        ++asked;
        offered = utf8(d.GetDirectory());
        title = utf8(d.GetMessage());
        wildcard = utf8(d.GetWildcard());
        style = d.GetWindowStyle();
        choice.paths.push_back(vorn::String::FromUTF8(written));
        // A folder other than the seeded one, so that remembering the choice can be told from
        // keeping the old value.
        choice.directory = vorn::String::FromUTF8(elsewhere.str());
        return int(wxID_OK);
    });
    clickTool(a.exportSetup);
    EXPECT_TRUE(runLoopUntil([&] { return asked == 1; }));
    EXPECT_EQ(title, "Export Internal Logging Setup");
    EXPECT_EQ(wildcard, "Logging Setup Files (*.lsf)|*.lsf");
    EXPECT_TRUE(style & wxFD_SAVE);
    EXPECT_TRUE(style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(offered, folder.str());
    // The file reads back into another bench with the same list.
    {
        // No names are bound in this bench, so the names found after the import come from the
        // file. It still needs the channels, as an import looks names up in the definition.
        LoggingSetupFixture reader(3);
        reader.addBenchChannels();
        LogSetupChannelErrorList errors;
        reader.setup().importSetup(vorn::String::FromUTF8(written), errors);
        EXPECT_EQ(errors.count(), 0);
        EXPECT_EQ(reader.setup().referencedName(0), "RPM");
        EXPECT_EQ(reader.setup().referencedName(1), "Load");
        EXPECT_EQ(reader.setup().referencedName(2), "Lambda");
    }
    EXPECT_EQ(utf8(settings.value(vorn::String("last_lsf"), vorn::Variant()).toString()), elsewhere.str());

    // Import starts where the export ended and reads into the working copy.
    intlog::test::writeSetupFile(vorn::String::FromUTF8(written), {"Lambda"});
    clickTool(a.importSetup);
    EXPECT_TRUE(runLoopUntil([&] { return asked == 2; }));
    EXPECT_EQ(title, "Import Internal Logging Setup");
    EXPECT_TRUE(style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(offered, elsewhere.str());
    EXPECT_EQ(setup.referencedName(0), "Lambda");
    EXPECT_TRUE(window->hasUnappliedChanges());

    // Cancel chooses nothing and changes nothing.
    gw::setFileDialogChooser([&](gw::FileDialog&, gw::FileDialogChoice&) {
        ++asked;
        return int(wxID_CANCEL);
    });
    clickTool(a.importSetup);
    EXPECT_TRUE(runLoopUntil([&] { return asked == 3; }));
    EXPECT_EQ(setup.referencedName(0), "Lambda");
    EXPECT_EQ(utf8(settings.value(vorn::String("last_lsf"), vorn::Variant()).toString()), elsewhere.str());
    gw::setFileDialogChooser(previous);
}

TEST_F(SetupCommands, WithoutASetupTheWindowIsEmptyAndImportAndExportAskNothing) {
    // A default binding has no set-up, so both the grid and the property page have nothing to
    // list.
    window = new InternalLoggingSetupDialog(nullptr, InternalLoggingBinding());
    window->Show();
    ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
    EXPECT_EQ(window->grid()->rowCount(), 0);
    EXPECT_EQ(window->propertyPanel()->grid()->rowCount(), 0);
    int asked = 0;
    gw::FileDialogChooser previous = gw::setFileDialogChooser([&](gw::FileDialog&, gw::FileDialogChoice&) {
        ++asked;
        return int(wxID_CANCEL);
    });
    clickTool(window->actions().importSetup);
    clickTool(window->actions().exportSetup);
    // The same commands once more, called directly and so without the tool bar in between.
    window->importSetup();
    window->exportSetup();
    EXPECT_EQ(asked, 0);
    gw::setFileDialogChooser(previous);
}

TEST_F(SetupCommands, EscapeInTheGridSelectsNothing) {
    open();
    window->grid()->selectRows({0, 1});
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(window->grid()));
    // Checked again after the focus has moved in: both rows must still be selected, or the empty
    // selection after Escape would prove nothing.
    ASSERT_EQ(window->grid()->selectedRows().size(), 2u);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return window->grid()->selectedRows().empty(); }));
}

TEST_F(SetupCommands, AnUnreadableSetupFileIsReportedAndTheListStays) {
    open();
    {
        // While this scope lives, message boxes are collected as text instead of waiting for an
        // answer, so the import can return and the message can be compared.
        vorn::AutomationCallScope boxes;
        window->importFrom(vorn::String::FromUTF8(folder.file("missing.lsf")));
        EXPECT_EQ(boxes.text(), "Failed to open file");
    }
    EXPECT_EQ(setup.referencedName(0), "RPM");
    EXPECT_FALSE(window->hasUnappliedChanges());
}

// The orphan set-up is local to this test, so the window bound to it is destroyed in the body
// instead of being left to TearDown, which runs after the locals are gone.
TEST_F(SetupCommands, AnImportWithoutTheWorkingDefinitionIsRefusedAndTheListStays) {
    // A working copy whose definition is gone.
    LoggingSetupFixture orphan(1);
    orphan.addBenchChannels();
    orphan.bind(0, "RPM");
    // Removed after the binding, so slot 0 already carries its name while the import has no
    // definition to look names up in.
    orphan.working.setVyn(nullptr);
    InternalLoggingChannel& bare = orphan.setup();
    const std::string path = folder.file("one.lsf");
    intlog::test::writeSetupFile(vorn::String::FromUTF8(path), {"RPM"});
    InternalLoggingBinding b;
    b.setup = &bare;
    b.session = &session;
    window = new InternalLoggingSetupDialog(nullptr, b);
    window->Show();
    {
        vorn::AutomationCallScope boxes;
        window->importFrom(vorn::String::FromUTF8(path));
        EXPECT_EQ(boxes.text(), "ECU definition not selected");
    }
    EXPECT_EQ(bare.referencedName(0), "RPM");
    wxWeakRef<wxWindow> first(window);
    window->Destroy();
    // Cleared before the wait, so that TearDown does not destroy the window a second time if the
    // assertion below ends the test.
    window = nullptr;
    ASSERT_TRUE(runLoopUntil([&] { return first.get() == nullptr; }));
    // With its definition the same file reads.
    open();
    {
        vorn::AutomationCallScope boxes;
        window->importFrom(vorn::String::FromUTF8(path));
        EXPECT_EQ(boxes.text(), "");
    }
}

TEST_F(SetupCommands, UndoAndRedoToolsFollowTheHistory) {
    open();
    InternalLoggingSetupDialog::Actions& a = window->actions();
    EXPECT_FALSE(a.undo.isEnabled());
    EXPECT_FALSE(a.redo.isEnabled());
    window->stepRate(+1);
    // The action and the tool are enabled separately. Waiting for the tool too matters, since a
    // click on a tool that is still disabled does nothing.
    ASSERT_TRUE(runLoopUntil([&] { return a.undo.isEnabled() && window->toolBar()->GetToolEnabled(a.undo.id()); }));
    clickTool(a.undo);
    // The step raised the log rate byte from 0 to 1, so undo brings back 0 and redo 1 again.
    EXPECT_TRUE(runLoopUntil([&] { return byteAt(working, LoggingSetupFixture::kLogRate) == 0; }));
    EXPECT_TRUE(runLoopUntil([&] { return a.redo.isEnabled() && !a.undo.isEnabled(); }));
    clickTool(a.redo);
    EXPECT_TRUE(runLoopUntil([&] { return byteAt(working, LoggingSetupFixture::kLogRate) == 1; }));
}

TEST_F(SetupCommands, ThePropertyPageShowsTheSetupsObjectsAndEditsTheWorkingCopy) {
    open();
    gw::PropertyGrid* grid = window->propertyPanel()->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() > 0; }));
    // Only the objects the definition has, in page order, under their headings.
    std::vector<std::string> rows;
    // A row may have no property, in which case it is left out of the list.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (vorn::Property* p = grid->propertyOfRow(row)) rows.push_back(utf8(p->label()));
    const std::vector<std::string> expected{"Options", "Log Rate", "Log Always", "Loop Logging", "Conditions"};
    EXPECT_EQ(rows, expected);
    {
        // The picture is a by-product: the folder is made with its parents, and nothing is
        // asserted if the screen could not be captured.
        wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const vorn::testing_support::ScreenPixels pixels(window);
        if (pixels.ok())
            pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/intlog-setup-window.png", wxBITMAP_TYPE_PNG);
    }
    vorn::Property* always = window->properties().findProperty("log_always");
    ASSERT_NE(always, nullptr);
    EXPECT_EQ(utf8(always->helpText()), "ECU should always log, regardless of conditions.");
    EXPECT_EQ(utf8(always->valueText()), "Off");

    // Typing a rate into the page's editor writes the working copy only.
    int rateRow = -1;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->propertyOfRow(row) && grid->propertyOfRow(row)->name() == "log_rate") rateRow = row;
    ASSERT_GE(rateRow, 0);
    // The row is selected and then edited, as a click does, once the window
    // holds the keyboard. The grid closes its editor when the focus leaves
    // it, and without a window manager the focus may still move as the
    // window comes to hold it: an editor that closed before the keys came is
    // opened again, as a user would, and typed into once more.
    wxWeakRef<wxTextCtrl> typedInto;
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(grid->viewport()));
        grid->setSelection(vorn::ModelSelection(vorn::ModelIndex(rateRow, -1)));
        wxWindow* editor = grid->beginEdit(rateRow, 1, 1);
        ASSERT_NE(editor, nullptr);
        const wxWeakRef<wxWindow> opened(editor);
        // The editor may be the text field itself or a control that holds one, so its direct
        // children are searched when the first cast fails.
        wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(editor);
        for (wxWindowList::compatibility_iterator it = editor->GetChildren().GetFirst(); it && !field; it = it->GetNext())
            field = dynamic_cast<wxTextCtrl*>(it->GetData());
        ASSERT_NE(field, nullptr) << "the rate editor has a text field";
        typedInto = field;
        // The wait ends when the focus arrives or the editor is destroyed. A timeout or a lost
        // editor both lead to the next attempt, of which there are three.
        if (!runLoopUntil([&] { return !opened || focusIn(opened.get()); }) || !opened) continue;
        {
            wxUIActionSimulator keys;
            // Selects the old content first, so that the typed digit replaces it instead of being
            // added to it.
            keys.Char('A', wxMOD_CONTROL);
            keys.Text("7");
        }
        // Enter commits what the field holds: the typed text is there first.
        typed = runLoopUntil([&] { return !typedInto || typedInto->GetValue() == "7"; }) && typedInto;
    }
    ASSERT_TRUE(typed) << "the field shows "
                       << (typedInto ? typedInto->GetValue().utf8_string() : std::string("nothing, it is gone"))
                       << (typedInto && focusIn(typedInto.get()) ? ", the focus in it" : ", the focus elsewhere");
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return byteAt(working, LoggingSetupFixture::kLogRate) == 7; }));
    // The session changes when the edits are applied, not while they are made, so it still holds
    // the 0 it was opened with.
    EXPECT_EQ(byteAt(session, LoggingSetupFixture::kLogRate), 0);
    EXPECT_TRUE(window->changesEraseLog());
    // Takes the rate change back, so that the later question about erasing the log concerns the
    // flag alone.
    window->undo();
    EXPECT_EQ(byteAt(working, LoggingSetupFixture::kLogRate), 0);

    // A choice outside the enumeration is refused; a valid one is an edit.
    always->setValue("Maybe");
    EXPECT_EQ(byteAt(working, LoggingSetupFixture::kFlags), 0);
    always->setValue("On");
    // Log Always occupies bit 1 of the flags byte: Off leaves 0x00 and On gives 0x02.
    EXPECT_EQ(byteAt(working, LoggingSetupFixture::kFlags), 0x02);
    EXPECT_TRUE(window->hasUnappliedChanges());
    // In contrast to the rate above, changing this flag is an unapplied change that leaves the log
    // in place.
    EXPECT_FALSE(window->changesEraseLog());

    // Rebinding to no set-up empties the page.
    InternalLoggingBinding none;
    window->bind(none);
    EXPECT_EQ(window->properties().findProperty("log_always"), nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return grid->rowCount() == 0; }));
}

TEST_F(SetupCommands, InsertChannelsFillsFromTheFirstEmptySlotInOneBatchAndSaysWhenNoneIsLeft) {
    // Empties the middle slot, name and code alike, before the window opens. The list is then RPM,
    // nothing, Lambda.
    setup.setSlotReference(1, vorn::String());
    setup.setSlotCode(1, vorncom::EcuComCode());
    open();
    int notices = 0;
    // Serves as the key under which the handler is connected and later disconnected.
    vorn::GuardedObject listener;
    working.dataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++notices; }, &listener);
    picked = {"Lambda", "Load"};
    // Without a selection there is no cursor row to insert at, so the first empty slot decides
    // where the names go.
    window->grid()->clearSelection();
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(window->grid()));
    // Ctrl-I, as the user gives it: the first empty slot takes Lambda, the
    // row after it Load.
    wxUIActionSimulator keys;
    keys.Char('i', wxMOD_CONTROL);
    // Slot 1 was empty and takes Lambda; slot 2 held Lambda and is overwritten with Load. Waiting
    // for the last row means that both have been written.
    EXPECT_TRUE(runLoopUntil([&] { return setup.referencedName(2) == "Load"; }));
    EXPECT_EQ(utf8(pickerTitle), "Add Existing Object");
    EXPECT_EQ(setup.referencedName(0), "RPM");
    EXPECT_EQ(setup.referencedName(1), "Lambda");
    // Inserting writes the channel's code along with its name, so the slot that was cleared has a
    // code again.
    EXPECT_EQ(*setup.slot(1), vorncom::EcuComCode(0x108, 4));
    // Two rows were written but listeners hear of it once, because the insertion is a single
    // batch.
    EXPECT_EQ(notices, 1);
    working.dataChanged.disconnect(&listener);
    EXPECT_TRUE(window->history().canUndo());

    // No cursor and no empty slot: the first object is refused, nothing moves.
    window->grid()->clearSelection();
    // The slots now hold RPM, Lambda and Load, so no place is left for either name. The message
    // names the first one, and the insertion stops there.
    picked = {"RPM", "Load"};
    {
        vorn::AutomationCallScope boxes;
        window->insertChannels();
        EXPECT_EQ(boxes.text(), "Could not insert 'RPM'");
    }
    EXPECT_EQ(setup.referencedName(1), "Lambda");
    EXPECT_EQ(setup.referencedName(2), "Load");

    // Nothing picked: nothing changes.
    picked.clear();
    window->insertChannels();
    EXPECT_EQ(setup.referencedName(1), "Lambda");
}

TEST_F(SetupCommands, APastedParameterListFromTheViewsFillsRowsFromTheCursor) {
    open();
    const vorn::String format(vorn::ViewItemParameterList::kDragFormat);
    {
        // Keeps the clipboard open for this block only; it is closed again at the closing brace,
        // before the grid pastes from it.
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        auto* dragged = new vorn::ComponentDragData;
        // The text that goes with a drag is not a log list; the names are.
        dragged->setText("Lambda Boost Load");
        dragged->setFormatData(format, {"Lambda", "Boost", "Load"});
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(dragged);
    }
    int notices = 0;
    vorn::GuardedObject listener;
    working.dataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++notices; }, &listener);
    // Makes row 1 the place where the paste begins.
    window->grid()->selectRows({1});
    EXPECT_TRUE(window->grid()->paste());
    EXPECT_TRUE(window->grid()->pasteError().empty()) << utf8(window->grid()->pasteError());
    working.dataChanged.disconnect(&listener);
    // "Boost" is not in the definition and is skipped.
    EXPECT_EQ(setup.referencedName(0), "RPM");
    // The list was RPM, Load, Lambda. Lambda goes to row 1, Boost uses up no row, and Load
    // therefore lands in row 2 rather than beyond the end.
    EXPECT_EQ(setup.referencedName(1), "Lambda");
    EXPECT_EQ(setup.referencedName(2), "Load");
    EXPECT_EQ(notices, 1);

    // The list reads back within the bytes given, a last name without its
    // terminator included; a format the receiver did not name is refused.
    vorn::ComponentDragData received;
    // An empty list is enough to name the format as one this object receives.
    received.setFormatData(format, {});
    // Eight bytes: RPM with its terminator and Load without one. An array of characters, unlike a
    // string literal, gets no terminator added, so reading past the given size would show.
    const char bytes[] = {'R', 'P', 'M', '\0', 'L', 'o', 'a', 'd'};
    EXPECT_TRUE(received.SetData(wxDataFormat(format), sizeof bytes, bytes));
    std::vector<vorn::String> names;
    received.values(format, names);
    EXPECT_EQ(names, (std::vector<vorn::String>{"RPM", "Load"}));
    EXPECT_FALSE(received.SetData(wxDataFormat(wxDF_UNICODETEXT), sizeof bytes, bytes));
}

TEST_F(SetupCommands, ARateCellIsEditedInPlaceThroughItsObjectAndCellsWithoutOneAreNot) {
    // The fourth slot has no rate object.
    LoggingSetupFixture rated(4, 0, true, {3});
    open();
    InternalLoggingBinding b;
    b.setup = &rated.setup();
    b.session = &session;
    // Moves the open window from the fixture's set-up to the local one, which has four slots and
    // rates.
    window->bind(b);
    InternalLoggingGrid* grid = window->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() == 4; }));
    // The window holds the keyboard before an editor opens.
    ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(grid->viewport()));

    EXPECT_EQ(grid->beginEdit(3, 0, 1), nullptr) << "the fourth slot has no rate object";
    wxWindow* editor = grid->beginEdit(1, 0, 1);
    ASSERT_NE(editor, nullptr);
    // Keys typed by the simulator go to whichever window has the focus, so the editor must hold it
    // before the first one is sent.
    editor->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return focusIn(editor); }));
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("5");
    keys.Char(WXK_RETURN);
    // Enter both writes the value and closes the editor; the wait covers the two, so the next
    // editor opens on a grid at rest.
    EXPECT_TRUE(runLoopUntil([&] { return rated.setup().rateRaw(1) == 5u && grid->editor() == nullptr; }));
    EXPECT_EQ(rated.setup().rateRaw(0), 0u);
    EXPECT_EQ(grid->cellText(1, 0), "5");

    // Escape leaves the editor without writing, although it is also the
    // window's Select None shortcut.
    editor = grid->beginEdit(2, 0, 1);
    ASSERT_NE(editor, nullptr);
    editor->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return focusIn(editor); }));
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("9");
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return grid->editor() == nullptr; }));
    // The 9 was typed but left uncommitted, so the row keeps its rate of 0.
    EXPECT_EQ(rated.setup().rateRaw(2), 0u);
    // The local set-up is destroyed at the end of this body, before TearDown destroys the window,
    // so the window has to let go of it here.
    window->bind(InternalLoggingBinding());
}

TEST_F(SetupCommands, TheGridMenuOffersTheRatesThenTheWindowsCommands) {
    LoggingSetupFixture rated(3, 0, true);
    rated.offerRateChoices();
    open();
    {
        // The menu is built but not shown, so its entries can be read without a popup waiting for
        // the user.
        std::unique_ptr<gw::MenuPopup> menu = window->buildGridContextMenu();
        EXPECT_EQ(menu->FindItem("Rate"), wxNOT_FOUND) << "no rate slots, no rate menu";
    }
    InternalLoggingBinding b;
    b.setup = &rated.setup();
    b.session = &session;
    window->bind(b);
    // Rows 0 and 2 leave a gap at row 1, which shows later that the choice follows the selection
    // and not the range it spans.
    window->grid()->selectRows({0, 2});
    std::unique_ptr<gw::MenuPopup> menu = window->buildGridContextMenu();
    const wxMenuItemList& items = menu->GetMenuItems();
    std::vector<std::string> labels;
    // Separators have no label of their own and are noted as a dash, so that the grouping is
    // compared as well.
    for (wxMenuItem* item : items) labels.push_back(item->IsSeparator() ? "-" : utf8(item->GetItemLabelText()));
    const std::vector<std::string> expected{"Rate",      "Undo",       "Redo",        "-",
                                            "Cut",       "Copy",       "Paste",       "Select All",
                                            "Select None", "-",        "Clear Duplicates", "Insert Channels",
                                            "-",         "Export...",  "Import..."};
    EXPECT_EQ(labels, expected);
    wxMenu* rates = items.GetFirst()->GetData()->GetSubMenu();
    ASSERT_NE(rates, nullptr);
    std::vector<std::string> choices;
    for (wxMenuItem* item : rates->GetMenuItems()) choices.push_back(utf8(item->GetItemLabelText()));
    EXPECT_EQ(choices, (std::vector<std::string>{"1", "2", "5", "10"}));
    // Choosing "5" sets the rate of the selected rows only.
    wxCommandEvent choose(wxEVT_MENU, rates->FindItem("5"));
    choose.SetEventObject(rates);
    rates->ProcessEvent(choose);
    EXPECT_EQ(rated.setup().rateRaw(0), 5u);
    EXPECT_EQ(rated.setup().rateRaw(1), 0u);
    EXPECT_EQ(rated.setup().rateRaw(2), 5u);
    // Lets go of the local set-up before it is destroyed, as the window itself lives on until
    // TearDown.
    window->bind(InternalLoggingBinding());
}

TEST_F(SetupCommands, AnAutomationCallCanKeepTheFixQuestionAwayAndTheListAsItIs) {
    // Leaves a gap between RPM and Lambda, which gives the validation something to ask about.
    setup.setSlotReference(1, vorn::String());
    setup.setSlotCode(1, vorncom::EcuComCode());
    open();
    int asked = 0;
    // Answers the fix question with Cancel whenever it appears and counts it. The count is what
    // tells the two calls below apart, since both return false.
    vorn::testing_support::ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
        ++asked;
        d->endDialog(InternalLoggingSetupDialog::kAnswerCancel);
    }});
    {
        vorn::AutomationCallScope call(4);
        // The option passed with the scope settles the question without a dialog: the list is
        // reported as not valid and the gap in slot 1 stays.
        EXPECT_FALSE(window->validateList());
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(setup.referencedName(1), "");
    // Without the option the question comes.
    EXPECT_FALSE(window->validateList());
    EXPECT_EQ(asked, 1);
}

}  // namespace
