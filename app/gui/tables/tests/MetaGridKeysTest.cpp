// The keyboard commands and the selection commands of the older cell grid
// over the fixture map, with its axis strips: arrows that move, extend and
// cross between the cells and the strips, the increment keys and the copy
// by Alt and an arrow as undoable edits, the set-value popup opened by a
// typed digit, the clipboard, interpolation (directions as the grid shows
// them) and whole rows and columns. Real key presses under Xvfb.
#include "app/gui/tables/AxisHeader.h"
#include "app/gui/tables/MetaGrid.h"

#include "app/base/graphs/GridStyleFlags.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "framework/core/Command.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cmath>
#include <memory>

using tables_gui_test::TableWindowsWorld;
using vorn::ModelIndex;
using vorn::ModelSelection;
using vorn::String;
using vorn::testing_support::runLoopUntil;

namespace {

// Holds a shown grid with its strips, whose edits go to a command history. Members are destroyed
// in reverse order of declaration, so the map and the history outlive the frame and the pointer
// helper.
struct KeysWorld {
    TableWindowsWorld world;
    vorn::CommandHistory history;
    vorn::testing_support::TestFrame frame{"meta grid keys", wxSize(520, 380)};
    MetaGrid* grid = nullptr;
    std::unique_ptr<vorn::testing_support::PointerFocus> pointer;

    KeysWorld() {
        // The history has to be attached before the first edit, because the tests count undo steps
        // through its position.
        world.ecu.setUndoHandler(&history);
        grid = new MetaGrid(frame.frame, 0, kMetaGridStyleDisplayAxes);
        grid->SetSize(frame.frame->GetClientSize());
        grid->setModel(world.model(world.fuel));
        grid->layoutNow();
        runLoopUntil([this] { return grid->IsShownOnScreen(); });
        // The window is shown asynchronously. Events still queued after that are drained first,
        // and the second layout then works from the size the window has settled at.
        runLoopUntil([] { return !wxTheApp->HasPendingEvents(); });
        grid->layoutNow();
        pointer = std::make_unique<vorn::testing_support::PointerFocus>(grid);
    }
    ~KeysWorld() {
        // The destructor body runs before the members go, so the grid is destroyed while its model
        // still exists, and the calibration lets go of the history before the history is
        // destroyed.
        grid->Destroy();
        world.ecu.setUndoHandler(nullptr);
    }
    // Axis 0 gives the strip above the cells and any other value the one on the left. The result
    // is null when the header or its window does not exist, so callers assert it before use.
    MetaGrid* strip(int axis) const {
        AxisHeader* h = axis == 0 ? grid->xHeader() : grid->yHeader();
        return h && h->headerWindow() ? h->headerWindow()->grid() : nullptr;
    }
    // The grid (or its viewport) holds the focus.
    static bool focus(MetaGrid* g) {
        // Simulated keys go to whichever window has the keyboard, and the focus change may arrive
        // later, so this waits for it and returns false if it does not come.
        g->SetFocus();
        return runLoopUntil([g] {
            wxWindow* f = vorn::gui::wx::App::instance().focusWindow();
            return f == g || f == g->viewport();
        });
    }
    // Reads through the grid's proxy, so row and column are those the grid shows.
    static double real(MetaGrid* g, int row, int column) {
        vorncom::Var v;
        g->proxy()->getReal(v, ModelIndex(row, column), nullptr);
        return v.toDouble();
    }
    static void setReal(MetaGrid* g, int row, int column, double value) {
        g->proxy()->setReal(vorncom::Var(value), ModelIndex(row, column), 2);
    }
    // Both corners are included: range(1, 1, 2, 3) covers rows 1 to 2 and columns 1 to 3, six
    // cells.
    static ModelSelection range(int row0, int column0, int row1, int column1) {
        ModelSelection s;
        s.selectRange(ModelIndex(row0, column0), ModelIndex(row1, column1));
        s.setRange(ModelIndex(row0, column0), ModelIndex(row1, column1));
        return s;
    }
    // Waits until the given cell is the whole selection. Testing contains() alone could pass too
    // early: with (0, 1) and (0, 2) selected, (0, 1) is already contained before the next arrow
    // has been handled.
    bool only(MetaGrid* g, int row, int column) const {
        return runLoopUntil([&] { return g->selection().count() == 1 && g->selection().contains(ModelIndex(row, column)); });
    }
};

// Finds the first popup that is shown. A hidden one does not count, so a null result also serves
// as the sign that the popup has closed.
SetValuePopupWindow* openPopup() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* popup = dynamic_cast<SetValuePopupWindow*>(w); popup && popup->IsShown()) return popup;
    return nullptr;
}

}  // namespace

// Each key is followed by a wait for its result, because the next key starts from the selection
// the previous one left.
TEST(MetaGridKeys, ArrowsMoveExtendAndCrossBetweenTheCellsAndTheStrips) {
    KeysWorld w;
    MetaGrid* x = w.strip(0);
    MetaGrid* y = w.strip(1);
    ASSERT_TRUE(x && y);
    // The focus is set just this once. After a crossing, the following arrows must still reach a
    // window that acts on them without help from the test.
    ASSERT_TRUE(KeysWorld::focus(w.grid));
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(w.only(w.grid, 0, 0)) << "with nothing selected, Down selects the first row";
    keys.Char(WXK_RIGHT);
    ASSERT_TRUE(w.only(w.grid, 0, 1));
    keys.Char(WXK_RIGHT, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection().count() == 2; })) << "Shift extends";
    EXPECT_TRUE(w.grid->selection().contains(ModelIndex(0, 2)));
    // The moving end is column 2, so one step left gives column 1. Stepping from the fixed end,
    // column 1, would give column 0 instead.
    keys.Char(WXK_LEFT);
    ASSERT_TRUE(w.only(w.grid, 0, 1)) << "a plain arrow collapses to the moving end, then steps";

    keys.Char(WXK_UP);
    ASSERT_TRUE(w.only(x, 0, 1)) << "up from the first row selects the X strip's entry of that column";
    // Crossing moves the selection rather than adding to it: the cells are emptied and the owner
    // reports the strip as the holder.
    EXPECT_EQ(w.grid->selectionCount(), 0);
    EXPECT_EQ(w.grid->selectedGrid(), x);
    keys.Char(WXK_RIGHT);
    ASSERT_TRUE(w.only(x, 0, 2)) << "the strip's own selection moves";
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(w.only(w.grid, 0, 2)) << "down from the strip selects the first cell of that column";
    EXPECT_EQ(x->selectionCount(), 0);

    keys.Char(WXK_HOME);
    ASSERT_TRUE(w.only(w.grid, 0, 0)) << "Home goes to the first column";
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(w.only(w.grid, 1, 0));
    keys.Char(WXK_LEFT);
    ASSERT_TRUE(w.only(y, 1, 0)) << "left from the first column selects the Y strip's entry of that row";
    keys.Char(WXK_RIGHT);
    ASSERT_TRUE(w.only(w.grid, 1, 0)) << "right from the Y strip selects the first cell of that row";
    EXPECT_EQ(y->selectionCount(), 0);

    // The selection starts at column 0 of row 1, so extending it to the last column makes its
    // count equal the number of columns.
    keys.Char(WXK_END, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid->selection().count() == w.grid->columnCount(); }))
        << "Shift+End extends to the last column";
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return w.grid->selectionCount() == 0; }));
}

TEST(MetaGridKeys, IncrementAndAltArrowCopyAreUndoableEditsOfTheSelection) {
    KeysWorld w;
    MetaGrid* g = w.grid;
    const int rows = g->rowCount(), columns = g->columnCount();
    // A row by row copy of the untouched map. With 16 columns, cell (2, 3) is entry 2 * 16 + 3 =
    // 35.
    std::vector<double> before;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) before.push_back(KeysWorld::real(g, r, c));
    auto was = [&](int r, int c) { return before[std::size_t(r * columns + c)]; };

    g->setSelection(KeysWorld::range(1, 1, 2, 3));
    const int steps = w.history.position();
    ASSERT_TRUE(KeysWorld::focus(g));
    wxUIActionSimulator keys;
    keys.Char(']');
    ASSERT_TRUE(runLoopUntil([&] { return KeysWorld::real(g, 1, 1) > was(1, 1); }));
    // The step is measured at one selected cell instead of being assumed. The loop below then
    // demands the same step at the other selected cells and no change elsewhere.
    const double delta = KeysWorld::real(g, 1, 1) - was(1, 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const bool selected = r >= 1 && r <= 2 && c >= 1 && c <= 3;
            EXPECT_NEAR(KeysWorld::real(g, r, c), was(r, c) + (selected ? delta : 0.0), 1e-6) << r << "," << c;
        }
    EXPECT_EQ(w.history.position(), steps + 1) << "one undo step for the whole selection";
    w.history.undo();
    // The corner opposite the one measured above is read, so a single undo has to reach beyond the
    // first cell.
    EXPECT_NEAR(KeysWorld::real(g, 2, 3), was(2, 3), 1e-6);

    // Alt and an arrow: the values go one site on, and the selection with them.
    g->setSelection(KeysWorld::range(4, 4, 4, 4));
    ASSERT_TRUE(KeysWorld::focus(g));
    // Read again after the undo, so the copy is counted from where the history stands now.
    const int copySteps = w.history.position();
    keys.Char(WXK_RIGHT, wxMOD_ALT);
    ASSERT_TRUE(w.only(g, 4, 5));
    // The saved values still apply here, since the undo took back the increment and row 4 lay
    // outside it.
    EXPECT_NEAR(KeysWorld::real(g, 4, 5), was(4, 4), 1e-4);
    EXPECT_NEAR(KeysWorld::real(g, 4, 4), was(4, 4), 1e-9) << "the source keeps its value";
    EXPECT_EQ(w.history.position(), copySteps + 1);
}

TEST(MetaGridKeys, ATypedDigitOpensTheSetValuePopupAndEnterWritesEverySelectedSite) {
    KeysWorld w;
    MetaGrid* g = w.grid;
    g->setSelection(KeysWorld::range(5, 5, 5, 6));
    // The cell just right of the selection serves as a control: entering the value must not change
    // it.
    const double outside = KeysWorld::real(g, 5, 7);
    ASSERT_TRUE(KeysWorld::focus(g));
    wxUIActionSimulator keys;
    keys.Char('4');
    ASSERT_TRUE(runLoopUntil([] { return openPopup() != nullptr; })) << "a typed digit opens the popup";
    SetValuePopupWindow* popup = openPopup();
    // The next keys are meant for the text field, so it must have the keyboard before they are
    // sent.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(popup->edit()));
    EXPECT_EQ(popup->edit()->text(), String(L"4"));
    // Puts the caret after the 4 so that the 2 makes 42. A caret in front would give 24, and
    // selected text would be replaced, leaving 2.
    popup->edit()->SetInsertionPointEnd();
    keys.Text("2");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([] { return openPopup() == nullptr; }));
    EXPECT_NEAR(KeysWorld::real(g, 5, 5), 42.0, 1e-9);
    EXPECT_NEAR(KeysWorld::real(g, 5, 6), 42.0, 1e-9);
    EXPECT_DOUBLE_EQ(KeysWorld::real(g, 5, 7), outside);

    g->clearAllSelections();
    EXPECT_EQ(g->openSetValuePopup(String(L"1")), nullptr) << "nothing selected, no popup";
}

TEST(MetaGridKeys, ClipboardInterpolationAndWholeRowsAndColumns) {
    KeysWorld w;
    MetaGrid* g = w.grid;
    MetaGrid* y = w.strip(1);
    ASSERT_NE(y, nullptr);

    // Copy a 2 x 2 block and paste it at a single cell: one undo step, the
    // pasted state.
    g->setSelection(KeysWorld::range(0, 0, 1, 1));
    // The values are read before the copy, so the comparison does not depend on what the clipboard
    // holds.
    const double copied[2][2] = {{KeysWorld::real(g, 0, 0), KeysWorld::real(g, 0, 1)},
                                 {KeysWorld::real(g, 1, 0), KeysWorld::real(g, 1, 1)}};
    ASSERT_TRUE(g->copySelectionToClipboard());
    g->setSelection(KeysWorld::range(6, 7, 6, 7));
    int steps = w.history.position();
    ASSERT_TRUE(g->pasteFromClipboard());
    // The single selected cell is the top left corner of the target: copied[1][0] belongs at (7,
    // 7) and copied[1][1] at (7, 8).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(KeysWorld::real(g, 6 + r, 7 + c), copied[r][c], 1e-4) << r << "," << c;
    EXPECT_EQ(w.history.position(), steps + 1);
    // The mask keeps the low five bits of the status, which hold the state number.
    EXPECT_EQ(g->proxy()->cellStatus(ModelIndex(6, 7)) & 0x1F, 4) << "pasted sites take the pasted state";

    // Along a row as the grid shows it: the middle follows the two ends,
    // whatever the model's own orientation.
    KeysWorld::setReal(g, 3, 3, 99.0);
    g->setSelection(KeysWorld::range(3, 1, 3, 5));
    // Taken after the 99 was written, so that write is not counted as part of the interpolation.
    steps = w.history.position();
    ASSERT_TRUE(g->interpolate(1));
    EXPECT_NEAR(KeysWorld::real(g, 3, 3), (KeysWorld::real(g, 3, 1) + KeysWorld::real(g, 3, 5)) / 2.0, 0.051);
    EXPECT_EQ(w.history.position(), steps + 1);
    // Along a column.
    KeysWorld::setReal(g, 4, 8, 99.0);
    // Row 4 lies halfway between rows 2 and 6, so the mean of those two ends is expected there in
    // place of the 99.
    g->setSelection(KeysWorld::range(2, 8, 6, 8));
    ASSERT_TRUE(g->interpolate(2));
    EXPECT_NEAR(KeysWorld::real(g, 4, 8), (KeysWorld::real(g, 2, 8) + KeysWorld::real(g, 6, 8)) / 2.0, 0.051);

    // The Y strip runs down one column: along its column is along the axis.
    const double low = KeysWorld::real(y, 2, 0), high = KeysWorld::real(y, 6, 0);
    // Moves the middle entry off the midpoint but keeps it between its neighbours' ends: with ends
    // 10 and 20 it becomes 16, and interpolation must bring it back to 15.
    KeysWorld::setReal(y, 4, 0, low + (high - low) * 0.6);
    y->setSelection(KeysWorld::range(2, 0, 6, 0));
    EXPECT_EQ(g->selectedGrid(), y);
    ASSERT_TRUE(g->interpolate(2)) << "the owner acts on the strip that holds the selection";
    EXPECT_NEAR(KeysWorld::real(y, 4, 0), (low + high) / 2.0, 1e-6);
    EXPECT_EQ(g->selectionCount(), 0);

    // A whole row and a whole column of the current cell; the current cell
    // is kept.
    g->setSelection(KeysWorld::range(2, 4, 2, 4));
    g->selectRow();
    EXPECT_EQ(g->selection().count(), g->columnCount());
    EXPECT_TRUE(g->selection().contains(ModelIndex(2, g->columnCount() - 1)));
    EXPECT_EQ(g->selection().current(), ModelIndex(2, 4));
    // The whole of row 2 is selected at this point. The column is still definite because it comes
    // from the current cell, (2, 4).
    g->selectColumn();
    EXPECT_EQ(g->selection().count(), g->rowCount());
    EXPECT_TRUE(g->selection().contains(ModelIndex(g->rowCount() - 1, 4)));
    // From a Y strip entry, its row.
    y->setSelection(KeysWorld::range(5, 0, 5, 0));
    // The entry at row 5 of the strip stands for row 5 of the cells, and the selection passes from
    // the strip to them.
    g->selectRow();
    EXPECT_EQ(g->selection().count(), g->columnCount());
    EXPECT_TRUE(g->selection().contains(ModelIndex(5, 0)));
    EXPECT_EQ(y->selectionCount(), 0) << "selected cells clear the strips";
    g->selectAll();
    EXPECT_EQ(g->selection().count(), g->rowCount() * g->columnCount());
}
