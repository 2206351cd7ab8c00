// The aspect dialog under Xvfb over a small definition built in code: the
// fresh dialog, moves by the real buttons and by double clicks, Ctrl+Z and Ctrl+Y through the
// dialog's accelerators, an undo that brings another kind's tab to the
// front, and additions grouped so that one undo takes them all back.
#include "app/gui/conversion/CalAspectDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Panel.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TempFolder.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/DragDrop.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;
using vorncom::CalAspectDialog;

namespace {

// Kind numbers the tests compare with currentKind() and with the kind of a saved entry, and pass
// to creator().included(). In the tests, tab 0 shows kOption, tab 1 kTable and tab 2 kMap.
constexpr int kOption = 7, kTable = 9, kMap = 10;

// Fixture for the tests: a definition with two options, three tables and two maps, a calibration
// over it in memory, and a shown modeless dialog. Its helpers act through the real pointer and
// keyboard, so they return before the dialog has reacted; a test must wait with runLoopUntil for
// the effect before it checks the lists.
struct World {
    World() : vyn(new vorncom::Vyn()), owned(new vorncom::test::MemoryCalibration(vyn.get())) {
        vyn->regions().append(new vorncom::Region(vyn.get(), 64, vorncom::EcuDataRef{0x1000, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        // Items are appended out of alphabetical order on purpose: the definition holds Limiter,
        // Idle while the dialog's list shows Idle, Limiter. Hence options().at(0) is Limiter, but
        // row 0 of the not-included list is Idle.
        vyn->options().append(new vorncom::Option(vyn.get(), String(L"Limiter"), {0x1000, 1, 0}));
        vyn->options().append(new vorncom::Option(vyn.get(), String(L"Idle"), {0x1001, 1, 0}));
        // The three tables share one address, which is enough because the tests tell them apart by
        // name and read no table values.
        for (const wchar_t* name : {L"Warmup", L"Cranking", L"Accel"})
            vyn->tables().append(new vorncom::Table(vyn.get(), String(name), {0x1010, 1, 0}));
        vyn->maps().append(new vorncom::Map(vyn.get(), String(L"Fuel"), {0x1020, 1, 0}));
        vyn->maps().append(new vorncom::Map(vyn.get(), String(L"Spark"), {0x1030, 1, 0}));
        vyn->setCalibration(owned.get());
        dialog = new CalAspectDialog(nullptr, owned.get());
        dialog->Show();
        // The result is not checked here, since the fatal assertions of GoogleTest cannot be used
        // in a constructor. If the dialog does not show within 5 seconds the test goes on and
        // fails at its own checks.
        runLoopUntil([this] { return dialog->IsShownOnScreen(); }, 5s);
    }
    // The order matters: the dialog works on the calibration, so it goes first and its destruction
    // is waited for. The definition is then detached from the calibration, because owned is
    // declared after vyn and is therefore released before it.
    ~World() {
        vorn::testing_support::destroyAndWait(dialog);
        vyn->setCalibration(nullptr);
    }
    // The rows of one side for the kind whose tab is in front, as UTF-8 so that they compare with
    // plain literals and print readably on failure. Items of other kinds do not appear here; the
    // tests read those through creator().included().
    std::vector<std::string> rows(int side) const {
        std::vector<std::string> out;
        for (const String& row : dialog->rows(side)) out.push_back(vorn::toUtf8(row));
        return out;
    }
    std::vector<std::string> left() const { return rows(CalAspectCreator::kNotIncluded); }
    std::vector<std::string> right() const { return rows(CalAspectCreator::kIncluded); }
    // Searches below this dialog only, which matters when a test has a second dialog with the same
    // child names. Null when no child has the name or when it is not a T.
    template <class T>
    T* child(const char* name) const {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, dialog));
    }
    // Clicks the middle of the window: one at (100, 200) of size 80 by 24 is clicked at (140,
    // 212). The window must be visible and uncovered, since the click goes to whatever lies under
    // the pointer.
    void click(wxWindow* window) {
        wxUIActionSimulator mouse;
        const wxPoint at = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
        mouse.MouseMove(at);
        // The pointer move is delivered asynchronously, so clicking before it has arrived could
        // hit the previous position.
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
        mouse.MouseClick();
    }
    void doubleClickRow(vorn::gui::wx::ModelGrid* grid, int row) {
        // The cell rectangle is relative to the area that scrolls, so it is turned into screen
        // coordinates through the viewport when the grid has one. The point is 10 pixels in from
        // the cell's left edge and halfway down the row.
        const wxRect cell = grid->cellRect(row, 0);
        wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
        const wxPoint at = input->ClientToScreen(wxPoint(cell.x + 10, cell.y + cell.height / 2));
        wxUIActionSimulator mouse;
        mouse.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
        mouse.MouseDblClick();
    }
    void ctrl(int key) {
        // Keys reach a grid at its viewport.
        vorn::gui::wx::ModelGrid* grid = dialog->notIncludedGrid();
        wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
        // Without focus the key would go elsewhere. A failed assertion leaves only this helper,
        // not the calling test, which then runs on into its own wait and fails there.
        ASSERT_TRUE(focusAndWait(input));
        wxUIActionSimulator keys;
        keys.Char(key, wxMOD_CONTROL);
    }
    // Selects the listed rows of the not-included grid, by their text.
    void selectLeft(const std::vector<std::string>& names) {
        // Collects the matching rows first and sets them in one go, so the order of the names does
        // not matter. A name that no row shows is skipped silently and comes to light only in the
        // test's later checks; an empty list sets an empty selection.
        vorn::gui::wx::ModelGrid* grid = dialog->notIncludedGrid();
        vorn::Model* model = grid->model();
        vorn::ModelSelection selection;
        for (int row = 0; row < model->rowCount(vorn::rootIndex()); ++row) {
            const vorn::ModelIndex index = model->index(row, 0, vorn::rootIndex());
            for (const std::string& name : names)
                if (vorn::toUtf8(model->text(index, vorn::DisplayRole)) == name) selection.add(index);
        }
        grid->setSelection(selection);
    }

    // Declared before the calibration because members are initialised in this order and the
    // calibration is constructed from the definition.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> owned;
    // Not owned by a smart pointer: a wxWidgets window is destroyed through the toolkit, which the
    // destructor does.
    CalAspectDialog* dialog = nullptr;
};

using Rows = std::vector<std::string>;

TEST(CalAspectDialog, FreshDialogShowsEveryOptionNotIncluded) {
    World world;
    EXPECT_EQ(world.dialog->currentKind(), kOption);
    EXPECT_EQ(world.dialog->tabBar()->currentIndex(), 0);
    EXPECT_EQ(world.left(), (Rows{"Idle", "Limiter"}));
    EXPECT_TRUE(world.right().empty());
}

TEST(CalAspectDialog, DoubleClickedRowsMoveToTheOtherList) {
    World world;
    // Sorted, "Limiter" is the second row of the not-included list.
    world.doubleClickRow(world.dialog->notIncludedGrid(), 1);
    // The generous limit only bounds a failure; the wait ends as soon as the condition holds.
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 1; }, 30s));
    EXPECT_EQ(world.right(), (Rows{"Limiter"}));
    EXPECT_EQ(world.left(), (Rows{"Idle"}));
    world.doubleClickRow(world.dialog->includedGrid(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 30s));
    EXPECT_EQ(world.left(), (Rows{"Idle", "Limiter"}));
}

TEST(CalAspectDialog, MovingTwoTablesIsOneStepForCtrlZAndCtrlY) {
    World world;
    world.dialog->tabBar()->select(1);
    ASSERT_EQ(world.dialog->currentKind(), kTable);
    ASSERT_EQ(world.left(), (Rows{"Accel", "Cranking", "Warmup"}));
    // The names are given in another order than the list shows them, and Cranking between them
    // stays, so the selection is not one contiguous block.
    world.selectLeft({"Warmup", "Accel"});
    world.click(world.child<wxWindow>("moveSelecedRight"));
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 30s));
    EXPECT_EQ(world.right(), (Rows{"Accel", "Warmup"}));
    EXPECT_EQ(world.left(), (Rows{"Cranking"}));
    // The moved rows must not leave a selection behind on whatever rows took their places.
    EXPECT_TRUE(world.dialog->notIncludedGrid()->selection().isEmpty());

    // One Ctrl+Z has to empty the list. Were the two tables recorded as two steps, one would
    // remain included and the wait would time out.
    world.ctrl('z');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 30s));
    EXPECT_EQ(world.left(), (Rows{"Accel", "Cranking", "Warmup"}));
    world.ctrl('y');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 30s));
    EXPECT_EQ(world.right(), (Rows{"Accel", "Warmup"}));
}

TEST(CalAspectDialog, UndoingAMoveOfAnotherKindBringsItsTabToTheFront) {
    World world;
    world.dialog->tabBar()->select(2);
    ASSERT_EQ(world.dialog->currentKind(), kMap);
    world.click(world.child<wxWindow>("moveAllRight"));
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 30s));
    // Moves away from the maps before undoing. right() now reads the tables, which is why it is
    // empty although both maps are still included.
    world.dialog->tabBar()->select(1);
    ASSERT_EQ(world.dialog->currentKind(), kTable);
    EXPECT_TRUE(world.right().empty());

    world.ctrl('z');
    // Waits for the kind and not for an empty list, since the included list of the tables is
    // already empty before the undo.
    ASSERT_TRUE(runLoopUntil([&] { return world.dialog->currentKind() == kMap; }, 30s));
    EXPECT_EQ(world.dialog->tabBar()->currentIndex(), 2);
    EXPECT_EQ(world.left(), (Rows{"Fuel", "Spark"}));
    EXPECT_TRUE(world.right().empty());
}

TEST(CalAspectDialog, AdditionsInOneMacroAreUndoneTogether) {
    World world;
    auto& history = world.dialog->history();
    // Everything added between begin and end becomes one step of the history. The table is Warmup
    // and the option is Idle, of two kinds, and the null object in the middle of the macro must
    // add nothing.
    history.beginUndoMacro(String(L"Add comparison items"));
    world.dialog->addObject(world.vyn->tables().at(0));
    world.dialog->addObject(world.vyn->options().at(1));
    world.dialog->addObject(nullptr);
    history.endUndoMacro();
    // Only Idle is listed because the options tab is in front; the table has to be looked up by
    // its kind.
    EXPECT_EQ(world.right(), (Rows{"Idle"}));
    EXPECT_EQ(world.dialog->creator().included(kTable).size(), 1u);

    // A single undo must clear both kinds, so the table and the option are checked separately
    // afterwards.
    world.ctrl('z');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 30s));
    EXPECT_TRUE(world.dialog->creator().included(kTable).empty());
    EXPECT_TRUE(world.dialog->creator().included(kOption).empty());
}

// The file choosers replaced by ones that answer a path and record what
// they were asked.
struct Choosers {
    std::string savePath, templatePath;
    std::vector<std::string> titles;
    std::vector<bool> legacyAsked;
    // The choosers are set for the whole program, not for one dialog, and capture this object, so
    // it must stay alive and in place while they are installed. They read the paths when called,
    // which lets a test set or change a path after construction.
    Choosers() {
        vorncom::CalAspectFileChoosers c;
        c.chooseSaveFile = [this](wxWindow*, const String& title, bool legacy, const String&, String& description) {
            titles.push_back(vorn::toUtf8(title));
            legacyAsked.push_back(legacy);
            // Stands for what the user would type as the description; the save test expects it
            // back from the written file.
            description = String(L"Warm idle");
            return vorn::fromNativePath(savePath);
        };
        c.chooseTemplate = [this](wxWindow*, const String& title, const String&) {
            titles.push_back(vorn::toUtf8(title));
            return vorn::fromNativePath(templatePath);
        };
        vorncom::setCalAspectFileChoosers(std::move(c));
    }
    // Puts default choosers back, so that no later dialog calls into this destroyed object.
    ~Choosers() { vorncom::setCalAspectFileChoosers(vorncom::CalAspectFileChoosers()); }
};

using ModalAspect = vorn::testing_support::ModalDriver<CalAspectDialog>;

// Steps that move the pointer onto the named child and click it.
void addClick(std::vector<ModalAspect::Step>& steps, const char* name) {
    // Move and click are separate steps, so the event loop can handle the pointer's move before
    // the click. The name is captured as a pointer and must outlive the steps, as a string literal
    // does; a child of that name must exist.
    steps.push_back([name](CalAspectDialog* d) {
        const wxRect r = wxWindow::FindWindowByName(name, d)->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    });
    steps.push_back([](CalAspectDialog*) { wxUIActionSimulator().MouseClick(); });
}

String wideText(const std::string& s) { return vorn::fromNativePath(s); }

TEST(CalAspectDialog, SaveWritesTheIncludedItemsWithTheirCalibrationValuesInTheChosenFormat) {
    World world;
    vorn::testing_support::TempFolder folder("aspect-save");
    vorncom::MetaObject* limiter = world.vyn->options().at(0);
    vorncom::MetaObject* idle = world.vyn->options().at(1);
    // Gives the options distinct values, so the file shows both that values were taken from the
    // calibration and that each went to the right item.
    ASSERT_TRUE(limiter->setReal(vorncom::Var(42.0), vorncom::SiteIndex::empty(), 2, world.owned.get()));
    ASSERT_TRUE(idle->setReal(vorncom::Var(17.0), vorncom::SiteIndex::empty(), 2, world.owned.get()));
    struct Case {
        bool legacy;
        const char* file;
    };
    // Saves the same two options once in each format. Choosers, dialog and driver are made anew
    // per pass, so the recorded titles and flags hold exactly one entry each.
    for (const Case c : {Case{false, "options.ZolAspectx"}, Case{true, "options.ZolAspect"}}) {
        SCOPED_TRACE(c.file);
        Choosers choosers;
        choosers.savePath = folder.file(c.file);
        auto* dialog = new CalAspectDialog(nullptr, world.owned.get());
        // Set before the dialog runs; the value must reach the save chooser as its legacy
        // argument, which legacyAsked confirms below.
        dialog->legacyBox()->SetValue(c.legacy);
        std::vector<ModalAspect::Step> steps;
        addClick(steps, "moveAllRight");
        // Holds the driver on this step until both options are included, so that Save is not
        // clicked while the move is still pending.
        steps.push_back([](CalAspectDialog* d) {
            if (d->rows(CalAspectCreator::kIncluded).size() != 2) ModalAspect::stayOnThisStep();
        });
        addClick(steps, "saveButton");
        // Must exist before ShowModal, which does not return until the dialog closes; the steps
        // run inside its event loop.
        ModalAspect driver(steps);
        vorn::AutomationCallScope boxes;
        EXPECT_EQ(dialog->ShowModal(), wxID_OK);
        // Empty text means that no message box came up during the save.
        EXPECT_EQ(boxes.text(), "");
        EXPECT_EQ(vorn::toUtf8(dialog->savedPath()), choosers.savePath);
        dialog->Destroy();
        EXPECT_EQ(choosers.titles, (std::vector<std::string>{"Choose a file to save calibration aspect as."}));
        EXPECT_EQ(choosers.legacyAsked, std::vector<bool>{c.legacy});

        // Reads the file back through a fresh aspect, so the checks rest on what was written and
        // not on the dialog's state.
        vorncom::CalibrationAspect saved;
        std::vector<String> warnings;
        ASSERT_TRUE(saved.load(wideText(choosers.savePath), warnings)) << folder.get(c.file);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(saved.description(), String(L"Warm idle"));
        ASSERT_EQ(saved.entries().size(), 2u);
        std::vector<std::pair<std::string, double>> values;
        for (const auto& entry : saved.entries()) {
            EXPECT_EQ(entry.kind, kOption);
            ASSERT_TRUE(entry.item) << folder.get(c.file);
            ASSERT_EQ(entry.item->values.size(), 1u);
            values.emplace_back(vorn::toUtf8(entry.name), entry.item->values[0].toDouble());
        }
        // The entries come in the order of the definition, Limiter before Idle, not in the sorted
        // order of the list.
        EXPECT_EQ(values, (std::vector<std::pair<std::string, double>>{{"Limiter", 42.0}, {"Idle", 17.0}}));
    }
}

TEST(CalAspectDialog, ATemplateIncludesTheObjectsItNamesAndADamagedOneIsShownAsAnError) {
    World world;
    vorn::testing_support::TempFolder folder("aspect-template");
    {
        // A template with one table and one option of the definition and a map it does not have.
        // The map must be passed over without keeping the other two out.
        vorncom::CalibrationAspect named;
        named.add(kTable, String(L"Cranking"));
        named.add(kOption, String(L"Idle"));
        named.add(kMap, String(L"NotInThisDefinition"));
        named.save(wideText(folder.file("named.ZolAspectx")));
    }
    // Cut off inside a tag, so it cannot be parsed.
    folder.put("damaged.ZolAspect", "<calibration_aspect><group kind=");
    Choosers choosers;
    // Something to undo before: loading a template starts a new history.
    world.selectLeft({"Limiter"});
    world.click(world.child<wxWindow>("moveSelecedRight"));
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 1; }, 30s));

    choosers.templatePath = folder.file("named.ZolAspectx");
    world.click(world.dialog->loadTemplateButton());
    // Limiter was included before and is not in the template, so its return to the left list shows
    // that a template replaces the included items and does not add to them.
    ASSERT_TRUE(runLoopUntil([&] { return world.right() == Rows{"Idle"}; }, 30s)) << "options shown";
    EXPECT_EQ(choosers.titles, (std::vector<std::string>{"Choose a template to open"}));
    EXPECT_EQ(world.left(), (Rows{"Limiter"}));
    EXPECT_EQ(world.dialog->creator().included(kTable).size(), 1u);
    EXPECT_TRUE(world.dialog->creator().included(kMap).empty());
    EXPECT_FALSE(world.dialog->history().canUndo());

    choosers.templatePath = folder.file("damaged.ZolAspect");
    // Collects the text of message boxes from here on; opened just before the failing load so that
    // the wait sees that error alone.
    vorn::AutomationCallScope boxes;
    world.click(world.dialog->loadTemplateButton());
    ASSERT_TRUE(runLoopUntil([&] { return !boxes.text().empty(); }, 30s));
    EXPECT_NE(boxes.text().find("An error occurred:\nCannot read the aspect file"), std::string::npos) << boxes.text();
    // The failed load must leave both the visible options and the table of the other tab as the
    // previous template set them.
    EXPECT_EQ(world.right(), (Rows{"Idle"})) << "the lists are as they were";
    EXPECT_EQ(world.dialog->creator().included(kTable).size(), 1u);
}

}  // namespace

namespace {

// The screen point of a row of one of the dialog's grids.
wxPoint rowPoint(vorn::gui::wx::ModelGrid* grid, int row) {
    // The row must be scrolled into view, since the point is used for real pointer input.
    const wxRect cell = grid->cellRect(row, 0);
    wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
    return input->ClientToScreen(wxPoint(cell.x + 10, cell.y + cell.height / 2));
}

// Presses on the start, moves the pointer to the end in steps, each waited
// for, and lets go; then waits for the drag to end.
void dragWithPointer(const wxPoint& start, const wxPoint& end) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(start);
    runLoopUntil([&] { return wxGetMousePosition() == start; }, 2s);
    mouse.MouseDown();
    // A drag begins only once the pointer has moved with the button held, so the way is walked in
    // eight moves. Multiplying before dividing makes the last one land exactly on the end: over 60
    // pixels the first move is 60 * 1 / 8 = 7 and the eighth is 60.
    for (int step = 1; step <= 8; ++step) {
        const wxPoint at = start + (end - start) * step / 8;
        mouse.MouseMove(at);
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
    }
    mouse.MouseUp();
    // The drop is handled after the button is released. Once no drag handler is left, a caller may
    // check that nothing changed without a wait of its own.
    runLoopUntil([] { return !vorn::gui::wx::DragEventHandler::instance().handler(); }, 5s);
}

}  // namespace

TEST(CalAspectDialog, RowsDraggedOntoTheOtherListMoveAndRowsDroppedOnTheirOwnListStay) {
    World world;
    vorn::gui::wx::ModelGrid* left = world.dialog->notIncludedGrid();
    vorn::gui::wx::ModelGrid* right = world.dialog->includedGrid();
    world.selectLeft({"Idle"});
    const wxRect target = right->GetScreenRect();
    // Drops in the middle of the included list, which is still empty, so the drop has to work
    // without a row under the pointer.
    dragWithPointer(rowPoint(left, 0), target.GetPosition() + wxPoint(target.width / 2, target.height / 2));
    ASSERT_TRUE(runLoopUntil([&] { return world.right() == Rows{"Idle"}; }, 30s));
    EXPECT_EQ(world.left(), Rows{"Limiter"});
    EXPECT_EQ(world.dialog->history().position(), 1) << "one step";

    // Within the included list: nothing moves and no step is recorded.
    right->setSelection(vorn::ModelSelection(right->model()->index(0, 0, vorn::rootIndex())));
    const wxPoint from = rowPoint(right, 0);
    // The pointer ends 60 pixels below where it started, far enough for a real drag. The unchanged
    // history position shows that not even an empty step was recorded.
    dragWithPointer(from, from + wxPoint(0, 60));
    EXPECT_EQ(world.right(), Rows{"Idle"});
    EXPECT_EQ(world.left(), Rows{"Limiter"});
    EXPECT_EQ(world.dialog->history().position(), 1);
}

TEST(CalAspectDialog, AddingAPagesItemsOffersTheirScalingOptionsAndDecliningTakesOnlyThePagesOwn) {
    World world;
    vorncom::Vyn* vyn = world.vyn.get();
    // Builds a chain of dependence: the x axis of Warmup uses the user scalar Units, whose scaling
    // option is Scale. Adding Warmup should therefore offer Scale.
    auto* scale = vyn->options().append(new vorncom::Option(vyn, String(L"Scale"), {0x1002, 1, 0}));
    auto* units = static_cast<vorncom::UserScalar*>(vyn->userScalars().append(new vorncom::UserScalar(vyn)));
    units->setName(String(L"Units"));
    units->setScalarOptionIndex(scale->vynIndex());
    auto* warmup = static_cast<vorncom::Table*>(vyn->tables().at(0));
    warmup->xAxis().setUserScalarIndex(units->vynIndex());
    // Created after the definition has been extended; the fixture's own dialog was built before
    // Scale and Units existed.
    auto* dialog = new CalAspectDialog(nullptr, world.owned.get());
    std::vector<std::string> offered;
    bool answer = false;
    vorncom::CalAspectFileChoosers choosers;
    // Records what is offered and leaves the list untouched, so accepting takes all of it. It
    // captures local variables by reference and must be replaced before they go out of scope.
    choosers.chooseUserScalarDependencies = [&](wxWindow*, std::vector<vorncom::MetaObject*>& dependencies) {
        for (vorncom::MetaObject* d : dependencies) offered.push_back(vorn::toUtf8(d->name()));
        return answer;
    };
    vorncom::setCalAspectFileChoosers(std::move(choosers));
    // Reads the creator by kind, so the result does not depend on which tab is in front.
    const auto included = [&](int kind) {
        std::vector<std::string> out;
        for (int32_t index : dialog->creator().included(kind)) out.push_back(vorn::toUtf8(dialog->creator().objectName(kind, index)));
        return out;
    };
    struct Case {
        bool accept;
        Rows options;
    };
    // Declining still adds the page's own table and leaves out only Scale; accepting adds both.
    for (const Case& c : {Case{false, {}}, Case{true, {"Scale"}}}) {
        SCOPED_TRACE(c.accept);
        offered.clear();
        answer = c.accept;
        const int before = dialog->history().position();
        // The null and the repeated Warmup must have no effect: the table is included once, Scale
        // is offered once and the whole call is one step.
        dialog->addPageObjects({warmup, nullptr, warmup});
        EXPECT_EQ(offered, Rows{"Scale"}) << "the question names the scaling option";
        EXPECT_EQ(included(kTable), Rows{"Warmup"});
        EXPECT_EQ(included(kOption), c.options);
        EXPECT_EQ(dialog->history().position(), before + 1) << "one step";
        // Also brings the dialog back to an empty aspect for the second case.
        dialog->history().undo();
        EXPECT_TRUE(included(kTable).empty());
        EXPECT_TRUE(included(kOption).empty());
    }
    vorncom::setCalAspectFileChoosers(vorncom::CalAspectFileChoosers());
    vorn::testing_support::destroyAndWait(dialog);
}

TEST(CalAspectDialog, TheCurrentTabGoesIntoTheSavedAspectOnlyWhenItsBoxIsChecked) {
    World world;
    vorn::testing_support::TempFolder folder("aspect-tab");
    vorncom::CalAspectFileChoosers choosers;
    // Supplies a fixed text as the current tab, so the test needs no real tab and can compare the
    // saved text exactly.
    choosers.currentTabTemplate = [] { return String(L"<template><tabs/></template>"); };
    vorncom::setCalAspectFileChoosers(std::move(choosers));
    world.dialog->addObject(world.vyn->options().at(0));
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        world.dialog->includeTabFileBox()->SetValue(checked);
        // Each case writes a file of its own, so the unchecked case cannot pass or fail on what
        // the checked one left behind.
        const std::string path = folder.file(checked ? "with.ZolAspectx" : "without.ZolAspectx");
        // Saves directly to the path, without the file chooser or a modal run; the dialog stays
        // open for the second case.
        world.dialog->saveTo(wideText(path), String());
        vorncom::CalibrationAspect saved;
        std::vector<String> warnings;
        ASSERT_TRUE(saved.load(wideText(path), warnings));
        EXPECT_EQ(saved.tabFile(), checked ? String(L"<template><tabs/></template>") : String());
    }
    vorncom::setCalAspectFileChoosers(vorncom::CalAspectFileChoosers());
}

TEST(CalAspectDialog, EveryControlAnswersItsHelpTopicAndKeepsItsTipAndHelpShowsTheAspectsPage) {
    World world;
    for (const char* name : {"helpButton", "tabBar", "leftPanel", "rightPanel", "removeList", "keepList", "moveAllRight",
                             "moveSelecedRight", "moveSelectedLeft", "moveAllLeft", "addItemsFromCurrentTabButton",
                             "includeTabFileButton", "loadAspectAsTemplateButton", "exportLegacyFormat", "saveButton",
                             "cancelButton"}) {
        SCOPED_TRACE(name);
        wxWindow* control = wxWindow::FindWindowByName(name, world.dialog);
        ASSERT_NE(control, nullptr);
        // The topic is the dialog's name, a slash and the control's window name, such as
        // "CalAspectDialog/saveButton". Renaming a window therefore also changes its help topic.
        EXPECT_EQ(vorn::helpIdOf(control), std::string("CalAspectDialog/") + name);
        // Tips are required only of plain controls: panels are not wxControls, and the grids and
        // the tab bar are left out by the other two conditions.
        if (dynamic_cast<wxControl*>(control) && !dynamic_cast<vorn::gui::wx::ModelGrid*>(control) &&
            std::string(name) != "tabBar") {
            EXPECT_FALSE(control->GetToolTipText().empty());
        }
    }
    int helps = 0;
    vorncom::CalAspectFileChoosers choosers;
    // Counts the calls in place of opening help. The counter is a local captured by reference, so
    // the default choosers are put back before the test ends.
    choosers.showHelp = [&](wxWindow*) { ++helps; };
    vorncom::setCalAspectFileChoosers(std::move(choosers));
    world.click(world.dialog->helpButton());
    EXPECT_TRUE(runLoopUntil([&] { return helps == 1; }, 30s));
    vorncom::setCalAspectFileChoosers(vorncom::CalAspectFileChoosers());
}
