// The aspect dialog under Xvfb over a small definition built in code: the
// fresh dialog, moves by the real buttons and by double clicks, Ctrl+Z and Ctrl+Y through the
// dialog's accelerators, an undo that brings another kind's tab to the
// front, and additions grouped so that one undo takes them all back.
#include "app/editors/conversion/CalAspectDialog.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/AbstractModelGrid.h"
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

// The kind numbers of CalAspectDialog::kKinds; their tabs are 0, 1 and 2 in this order.
constexpr int kOption = 7, kTable = 9, kMap = 10;

// A definition with two options, three tables and two maps, and a dialog shown over it. The
// helpers drive the dialog with simulated mouse and keyboard input, so the tests have to run the
// event loop until the effect shows.
struct World {
    World() : vyn(new vorncom::Vyn()), owned(new vorncom::test::MemoryCalibration(vyn.get())) {
        vyn->regions().append(new vorncom::Region(vyn.get(), 64, vorncom::EcuDataRef{0x1000, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        // Appended out of alphabetical order, so a listing of "Idle" before "Limiter" proves the
        // sorting. By position, options().at(1) is "Idle".
        vyn->options().append(new vorncom::Option(vyn.get(), String(L"Limiter"), {0x1000, 1, 0}));
        vyn->options().append(new vorncom::Option(vyn.get(), String(L"Idle"), {0x1001, 1, 0}));
        // Here too the definition order differs from the listed one: tables().at(0) is "Warmup",
        // which is listed last.
        for (const wchar_t* name : {L"Warmup", L"Cranking", L"Accel"})
            vyn->tables().append(new vorncom::Table(vyn.get(), String(name), {0x1010, 1, 0}));
        vyn->maps().append(new vorncom::Map(vyn.get(), String(L"Fuel"), {0x1020, 1, 0}));
        vyn->maps().append(new vorncom::Map(vyn.get(), String(L"Spark"), {0x1030, 1, 0}));
        vyn->setCalibration(owned.get());
        dialog = new CalAspectDialog(nullptr, owned.get());
        dialog->Show();
        // Simulated clicks go to screen positions, so the dialog has to be on screen before a test
        // starts.
        runLoopUntil([this] { return dialog->IsShownOnScreen(); }, 5s);
    }
    // The dialog goes first, while the calibration and the definition it was built over still
    // exist. The definition then drops its pointer to the calibration, before the members release
    // both.
    ~World() {
        vorn::testing_support::destroyAndWait(dialog);
        vyn->setCalibration(nullptr);
    }
    std::vector<std::string> rows(int side) const {
        std::vector<std::string> out;
        for (const String& row : dialog->rows(side)) out.push_back(vorn::toUtf8(row));
        return out;
    }
    std::vector<std::string> left() const { return rows(CalAspectCreator::kNotIncluded); }
    std::vector<std::string> right() const { return rows(CalAspectCreator::kIncluded); }
    template <class T>
    T* child(const char* name) const {
        // Null when no window under the dialog has the name or when it is of another type than T.
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, dialog));
    }
    void click(wxWindow* window) {
        wxUIActionSimulator mouse;
        // The middle of the window in screen coordinates: a button at (100, 200) of size 80 by 30
        // is clicked at (140, 215).
        const wxPoint at = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
        mouse.MouseMove(at);
        // A click lands wherever the pointer is, so the move has to arrive first. A timeout is not
        // reported here; it shows up in the test's own wait for the result.
        runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
        mouse.MouseClick();
    }
    void doubleClickRow(vorn::gui::wx::ModelGrid* grid, int row) {
        const wxRect cell = grid->cellRect(row, 0);
        wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
        // The point lies 10 pixels in from the cell's left edge and halfway down, converted from
        // the input window's coordinates to the screen's.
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
        // A failed assertion leaves only this helper, not the calling test; the test then fails at
        // its next wait.
        ASSERT_TRUE(focusAndWait(input));
        wxUIActionSimulator keys;
        keys.Char(key, wxMOD_CONTROL);
    }
    // Selects the listed rows of the not-included grid, by their text.
    void selectLeft(const std::vector<std::string>& names) {
        vorn::gui::wx::ModelGrid* grid = dialog->notIncludedGrid();
        vorn::Model* model = grid->model();
        vorn::ModelSelection selection;
        // Walks the grid's own model, so the row numbers are those of the sorted listing. A name
        // that is not listed is skipped silently.
        for (int row = 0; row < model->rowCount(vorn::rootIndex()); ++row) {
            const vorn::ModelIndex index = model->index(row, 0, vorn::rootIndex());
            for (const std::string& name : names)
                if (vorn::toUtf8(model->text(index, vorn::DisplayRole)) == name) selection.add(index);
        }
        // Replaces the grid's selection directly, without mouse input; only the move itself is
        // then done by a click.
        grid->setSelection(selection);
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn;
    // Declared after vyn because its initializer uses vyn; it is also released before it.
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> owned;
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
    // The click is only queued when doubleClickRow returns; the loop has to run before the lists
    // change. The wait is an assertion because the checks below mean nothing without the move.
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 1; }, 5s));
    EXPECT_EQ(world.right(), (Rows{"Limiter"}));
    EXPECT_EQ(world.left(), (Rows{"Idle"}));
    world.doubleClickRow(world.dialog->includedGrid(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 5s));
    EXPECT_EQ(world.left(), (Rows{"Idle", "Limiter"}));
}

TEST(CalAspectDialog, MovingTwoTablesIsOneStepForCtrlZAndCtrlY) {
    World world;
    world.dialog->tabBar()->select(1);
    ASSERT_EQ(world.dialog->currentKind(), kTable);
    ASSERT_EQ(world.left(), (Rows{"Accel", "Cranking", "Warmup"}));
    // Two rows that are not neighbours, named in reverse order: the included list must come out
    // sorted all the same.
    world.selectLeft({"Warmup", "Accel"});
    // The button is found by its window name, which has to match this spelling exactly.
    world.click(world.child<wxWindow>("moveSelecedRight"));
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 5s));
    EXPECT_EQ(world.right(), (Rows{"Accel", "Warmup"}));
    EXPECT_EQ(world.left(), (Rows{"Cranking"}));
    // The row that stays, "Cranking", must not inherit the selection of the rows that left.
    EXPECT_TRUE(world.dialog->notIncludedGrid()->selection().isEmpty());

    // A single Ctrl+Z has to take back both tables; with one step per table, one would still be
    // included and the wait would time out.
    world.ctrl('z');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 5s));
    EXPECT_EQ(world.left(), (Rows{"Accel", "Cranking", "Warmup"}));
    world.ctrl('y');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 5s));
    EXPECT_EQ(world.right(), (Rows{"Accel", "Warmup"}));
}

TEST(CalAspectDialog, UndoingAMoveOfAnotherKindBringsItsTabToTheFront) {
    World world;
    world.dialog->tabBar()->select(2);
    ASSERT_EQ(world.dialog->currentKind(), kMap);
    world.click(world.child<wxWindow>("moveAllRight"));
    ASSERT_TRUE(runLoopUntil([&] { return world.right().size() == 2; }, 5s));
    world.dialog->tabBar()->select(1);
    ASSERT_EQ(world.dialog->currentKind(), kTable);
    // The lists show only the current kind: the two maps are still included, but the tables tab
    // has nothing on its right side.
    EXPECT_TRUE(world.right().empty());

    world.ctrl('z');
    // Waits for the kind and not for an empty right list, which is already empty on the tables tab
    // and would end the wait before the undo.
    ASSERT_TRUE(runLoopUntil([&] { return world.dialog->currentKind() == kMap; }, 5s));
    EXPECT_EQ(world.dialog->tabBar()->currentIndex(), 2);
    EXPECT_EQ(world.left(), (Rows{"Fuel", "Spark"}));
    EXPECT_TRUE(world.right().empty());
}

TEST(CalAspectDialog, AdditionsInOneMacroAreUndoneTogether) {
    World world;
    auto& history = world.dialog->history();
    history.beginUndoMacro(String(L"Add comparison items"));
    // The table "Warmup" and the option "Idle": two kinds in one macro, while the options tab is
    // in front.
    world.dialog->addObject(world.vyn->tables().at(0));
    world.dialog->addObject(world.vyn->options().at(1));
    // Null must neither add anything nor disturb the open macro.
    world.dialog->addObject(nullptr);
    history.endUndoMacro();
    EXPECT_EQ(world.right(), (Rows{"Idle"}));
    // The table cannot be seen in the lists, which show options, so the creator is asked instead.
    EXPECT_EQ(world.dialog->creator().included(kTable).size(), 1u);

    world.ctrl('z');
    ASSERT_TRUE(runLoopUntil([&] { return world.right().empty(); }, 5s));
    // Both kinds are checked at the creator, since the lists can show only one of them after the
    // undo.
    EXPECT_TRUE(world.dialog->creator().included(kTable).empty());
    EXPECT_TRUE(world.dialog->creator().included(kOption).empty());
}

}  // namespace
