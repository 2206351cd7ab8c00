// The model grid over a standard item model, a sorting proxy and a hiding
// proxy: binding, the selection table of clicks and keys, root mapping,
// check boxes, drags, model signals and the colours it paints. Events are
// synthetic (processed by the viewport's handler), as in the base grid's
// input tests.
#include "framework/gui/grids/AbstractModelGrid.h"

#include "framework/core/Exception.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// A standard model with optional colours and a switch to refuse edits.
class TestModel : public StandardItemModel {
public:
    // While true, setData answers false before the base class sees the value, so the stored data
    // stays as it was and the caller learns of the refusal.
    bool refuse = false;
    // Packed colours as packRgba makes them. The lookup ignores the column, so one entry colours
    // the whole row.
    std::map<int, uint32_t> backgrounds;  // by row

    bool setData(const ModelIndex& index, int role, const Variant& value) override {
        return !refuse && StandardItemModel::setData(index, role, value);
    }
    // A false result leaves the out parameter untouched and means that the model has no colour for
    // this index and role; a role other than the background gets that answer even for a listed
    // row.
    bool colour(const ModelIndex& index, int role, uint32_t& colour) const override {
        auto it = backgrounds.find(index.row());
        if (role != BackgroundColourRole || it == backgrounds.end()) return false;
        colour = it->second;
        return true;
    }
};

// The row item and both of its column items carry the same flags, so replacing a row in
// model->items changes what the row allows and what each of its cells allows together.
StandardModelItemPtr makeRow(const std::string& a, const std::string& b, uint32_t flags = ItemSelectable | ItemEnabled) {
    StandardModelItemPtr row(new StandardModelItem(flags));
    row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(wxString::FromUTF8(a)), flags)));
    row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(wxString::FromUTF8(b)), flags)));
    return row;
}

// Several cells of one row collapse to a single number and the column is lost. Tests that care
// about whole rows against cells must look at the indexes themselves.
std::set<int> rowsOf(const ModelSelection& selection) {
    std::set<int> rows;
    for (const ModelIndex& index : selection) rows.insert(index.row());
    return rows;
}

// Each test starts with 40 rows, "r0" to "r39" in column 0 and "0" to "39" in column 1, bound
// directly to the grid. Without a proxy in between, grid rows and root rows are the same numbers.
class ModelGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = std::make_unique<TestModel>();
        model->columnTitles = {String("Name"), String("Value")};
        for (int i = 0; i < 40; ++i) model->insert(i, makeRow("r" + std::to_string(i), std::to_string(i)));
        frame = new wxFrame(nullptr, wxID_ANY, "model grid", wxDefaultPosition, wxSize(420, 320));
        grid = new ModelGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->setDefaultRowHeight(20.0f);
        // The model is filled before it is bound, so the grid starts with 40 rows. The widths
        // follow the binding because the columns come from the model.
        grid->setModel(model.get());
        for (int i = 0; i < 2; ++i) grid->setColWidth(i, 100.0f);
        grid->setSelectionUnit(1);
        frame->Show();
        frame->Layout();
        // The tests turn rows into window coordinates, which mean nothing until the viewport has
        // its real size. Layout may need the event loop to finish, hence the wait rather than a
        // plain check.
        ASSERT_TRUE(runLoopUntil([this] { return grid->viewport()->GetClientSize().y > 100; }));
    }
    void TearDown() override {
        // Destroying a top-level window is deferred in wxWidgets, so the loop has to run for the
        // frame and its grid to go. The model member is released later, with the fixture.
        if (frame) frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }

    // The button state is whatever the caller passes, not that of a real mouse: a press and a drag
    // motion need leftDown true, a release false. The modifiers are a mask of wxMOD bits.
    void mouse(wxEventType type, int x, int y, int modifiers = 0, bool leftDown = false) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(leftDown);
        event.SetControlDown(modifiers & wxMOD_CONTROL);
        event.SetShiftDown(modifiers & wxMOD_SHIFT);
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    // A press and release in the middle of a row's first cell.
    void clickRow(int row, int modifiers = 0) {
        // The height is read once, so press and release hit the same point even if the press makes
        // the grid scroll. An x of 50 is the middle of the first column, which is 100 wide.
        const int y = rowY(row);
        mouse(wxEVT_LEFT_DOWN, 50, y, modifiers, true);
        mouse(wxEVT_LEFT_UP, 50, y, modifiers);
    }
    // The middle of a row in window coordinates (the grid may have scrolled).
    int rowY(int row) {
        // Unscrolled and with rows of 20 pixels, row 2 starts at 40 and gives about 50. The cell
        // must be asked for again after a scroll, so callers do not keep the result.
        const wxRect cell = grid->clientCellRect(row, 0);
        return cell.y + cell.height / 2;
    }
    void key(wxEventType type, int code, int modifiers = 0) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.m_shiftDown = modifiers & wxMOD_SHIFT;
        event.m_controlDown = modifiers & wxMOD_CONTROL;
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    // Both halves are needed: the arrow keys are tested through full presses, and Enter activates
    // on the release only if its own press came before.
    void press(int code, int modifiers = 0) {
        key(wxEVT_KEY_DOWN, code, modifiers);
        key(wxEVT_KEY_UP, code, modifiers);
    }
    // Column -1 stands for the whole row. The call replaces the selection rather than adding to
    // it, and it goes around the mouse and key handling.
    void select(std::initializer_list<int> rows) {
        ModelSelection s;
        for (int r : rows) s.add(ModelIndex(r, -1));
        grid->setSelection(s);
    }
    std::set<int> selectedRows() { return rowsOf(grid->selection()); }
    // Refresh marks the whole viewport and Update paints it at once; the short loop run then lets
    // posted work finish before pixels are read.
    void paint() {
        grid->viewport()->Refresh();
        grid->viewport()->Update();
        runLoopFor(std::chrono::milliseconds(20));
    }
    // Reads the grid's backing bitmap, not the screen, so it shows the state of the last paint:
    // call paint() first after a change. The result is opaque, with the alpha left out.
    wxColour pixel(int x, int y) {
        const wxImage image = grid->backingBitmap().ConvertToImage();
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    // The fixture owns the model and the grid gets a plain pointer, so a test can destroy the
    // model while it is bound. The grid belongs to the frame as its child window.
    std::unique_ptr<TestModel> model;
    wxFrame* frame = nullptr;
    ModelGrid* grid = nullptr;
};

TEST_F(ModelGridTest, BindingFollowsTheModelAndUnbindingEmptiesTheGrid) {
    std::vector<Model*> changes;
    // Connected after SetUp has bound the model, so that first binding is not in the list.
    grid->modelChanged.connect([&changes](Model* m) { changes.push_back(m); });
    EXPECT_EQ(grid->rowCount(), 40);
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->cellText(3, 1), String("3"));
    grid->setModel(model.get());
    EXPECT_TRUE(changes.empty()) << "binding the same model again does nothing";

    select({2, 3});
    int disconnectedCalls = 0;
    grid->setModel(nullptr);
    EXPECT_EQ(changes, std::vector<Model*>{nullptr});
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(grid->selection().isEmpty());
    EXPECT_EQ(grid->cellText(0, 0), String());
    // Connected after the unbinding has emptied the selection. From here on an insertion, a new
    // binding, the death of the model and a last unbinding must all pass without a selection
    // signal.
    grid->selectionChanged.connect([&disconnectedCalls](ModelSelection&) { ++disconnectedCalls; });
    // The row goes into the model although the grid no longer listens, which is why binding it
    // again below finds 41 rows.
    model->insert(0, makeRow("x", "y"));
    EXPECT_EQ(grid->rowCount(), 0) << "the old model's signals no longer reach the grid";

    // A destroyed model reads null; binding null afterwards still unbinds.
    grid->setModel(model.get());
    EXPECT_EQ(grid->rowCount(), 41);
    model.reset();
    EXPECT_EQ(grid->model(), nullptr);
    EXPECT_EQ(grid->cellText(0, 0), String());
    grid->setModel(nullptr);
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(disconnectedCalls, 0);
}

// One table of synthetic clicks per selection mode and modifier.
TEST_F(ModelGridTest, ClickSelectionTableByModeAndModifier) {
    struct Click {
        int row;
        int modifiers;
    };
    struct Case {
        const char* name;
        int mode;
        std::vector<Click> clicks;
        std::set<int> expected;
    };
    const int C = wxMOD_CONTROL, S = wxMOD_SHIFT;
    // Clicks run in order and the expected rows are those after the last one. In "multi: shift
    // range replaces", row 2 gives {2}, Ctrl on row 4 gives {2, 4} and moves the anchor to 4, and
    // Shift on row 6 selects 4 to 6 and drops 2. In the additive mode the Shift click keeps row 2.
    const std::vector<Case> cases = {
        {"single: ctrl is plain", 1, {{2, 0}, {4, C}}, {4}},
        {"single: shift is plain", 1, {{2, 0}, {4, S}}, {4}},
        {"toggle: clicks toggle", 2, {{2, 0}, {4, 0}, {2, 0}}, {4}},
        {"toggle: shift is plain toggling", 2, {{2, 0}, {5, S}}, {2, 5}},
        {"extended: plain replaces", 3, {{2, 0}, {4, 0}}, {4}},
        {"extended: ctrl is plain", 3, {{2, 0}, {4, C}}, {4}},
        {"extended: shift range", 3, {{2, 0}, {5, S}}, {2, 3, 4, 5}},
        {"multi: ctrl adds", 4, {{2, 0}, {4, C}}, {2, 4}},
        {"multi: ctrl removes", 4, {{2, 0}, {4, C}, {2, C}}, {4}},
        {"multi: shift range replaces", 4, {{2, 0}, {4, C}, {6, S}}, {4, 5, 6}},
        {"multi: shift without anchor is plain", 4, {{6, S}}, {6}},
        {"additive: clicks toggle", 5, {{2, 0}, {4, 0}}, {2, 4}},
        {"additive: shift adds the range", 5, {{2, 0}, {4, 0}, {6, S}}, {2, 4, 5, 6}},
        {"additive: shift without anchor is plain", 5, {{6, S}}, {6}},
        {"no mode: nothing selects", 0, {{2, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases depend on this call clearing the selection and the Shift anchor, even when the
        // mode is the same as before. If anchor 4 survived from the preceding case, "multi: shift
        // without anchor" would select 4 to 6 instead of 6.
        grid->setSelectionMode(c.mode);
        ASSERT_TRUE(grid->selection().isEmpty());
        for (const Click& click : c.clicks) clickRow(click.row, click.modifiers);
        EXPECT_EQ(selectedRows(), c.expected);
        // selectedRows() drops the column, so the whole-row form of the indexes is checked
        // separately.
        for (const ModelIndex& index : grid->selection()) EXPECT_EQ(index.column(), -1) << "whole rows";
    }
}

TEST_F(ModelGridTest, ArrowKeysMoveExtendAndStopAtTheModelsEdge) {
    grid->setSelectionMode(4);
    press(WXK_DOWN);
    EXPECT_EQ(selectedRows(), std::set<int>{0}) << "Down in an unselected grid takes the first row";
    grid->clearSelection();
    press(WXK_UP);
    EXPECT_EQ(selectedRows(), std::set<int>{39}) << "Up takes the last row";
    press(WXK_DOWN);
    EXPECT_EQ(selectedRows(), std::set<int>{39}) << "no step past the last row";

    // Up would take row 0 to -1, and that blocks row 5 as well, which keeps the distance between
    // the selected rows. Down has room for both and gives 1 and 6.
    select({0, 5});
    press(WXK_UP);
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 5})) << "one index cannot move: none moves";
    press(WXK_DOWN);
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 6}));

    // The plain click replaces {1, 6} and sets the anchor to row 3. The two Shift presses then
    // move the far end to 4 and to 5 while the anchor stays.
    clickRow(3);
    press(WXK_DOWN, wxMOD_SHIFT);
    press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(selectedRows(), (std::set<int>{3, 4, 5})) << "Shift extends from the anchor";

    // Changing the mode empties the selection, so row 3 has to be clicked again before the step to
    // row 4.
    grid->setSelectionMode(1);
    clickRow(3);
    press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(selectedRows(), std::set<int>{4}) << "single mode: Shift only moves";

    // A key press must also be harmless when there is no model to step through.
    grid->setModel(nullptr);
    press(WXK_DOWN);
    EXPECT_TRUE(grid->selection().isEmpty());
}

// Left and Right on a one-column grid expand and collapse instead of moving.
TEST_F(ModelGridTest, LeftAndRightExpandInAOneColumnGrid) {
    struct ExpandingGrid : ModelGrid {
        using ModelGrid::ModelGrid;
        // Records the request instead of carrying it out, so the test sees which row was asked to
        // expand or collapse, and in what order.
        void setExpanded(const ModelIndex& index, bool expand) override { calls.push_back({index.row(), expand}); }
        std::vector<std::pair<int, bool>> calls;
    };
    // A local model that dies at the end of the test, while the grid lives on in the frame until
    // TearDown. That is why the grid is unbound from it below.
    StandardItemModel list;  // one column
    for (int i = 0; i < 5; ++i)
        list.insert(i, StandardModelItemPtr(new StandardModelItem(String(wxString::Format("n%d", i)), 7)));
    auto* tree = new ExpandingGrid(frame);
    tree->setSelectionUnit(1);
    tree->setModel(&list);
    ModelSelection second(ModelIndex(1, -1));
    tree->setSelection(second);
    for (int code : {WXK_RIGHT, WXK_LEFT}) {
        // Sends the press without a release, so the recorded calls stem from the key going down.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        tree->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(tree->calls, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
    EXPECT_EQ(rowsOf(tree->selection()), std::set<int>{1}) << "the selection stays";
    tree->setModel(nullptr);
    // Two columns: Right moves instead (the fixture's grid).
    select({1});
    // With unit 1 the selection would be a whole row and a column step could not be seen. Unit 3
    // keeps the single cell, so Right can be followed from (1, 0) to (1, 1).
    grid->setSelectionUnit(3);
    grid->setSelection(ModelSelection(ModelIndex(1, 0)));
    press(WXK_RIGHT);
    EXPECT_EQ(grid->selection().front(), ModelIndex(1, 1));
}

TEST_F(ModelGridTest, EnterActivatesOnlyWhenPressedInTheGrid) {
    std::vector<int> activated;
    grid->activated.connect([&activated](ModelIndex i) { activated.push_back(i.row()); });
    // Enter could also toggle a check box or open an editor. With both switched off, activation is
    // the one reaction left to observe.
    grid->setToggleCheckWithKeys(false);
    grid->setEditTriggers(0);
    select({7});
    key(wxEVT_KEY_UP, WXK_RETURN);
    EXPECT_TRUE(activated.empty()) << "pressed elsewhere, released here";
    press(WXK_RETURN);
    EXPECT_EQ(activated, std::vector<int>{7});
    press(WXK_NUMPAD_ENTER);
    EXPECT_EQ(activated, (std::vector<int>{7, 7}));
    // The press of A ends the pending Enter, so the release that follows finds no press to
    // complete and the count stays at two.
    key(wxEVT_KEY_DOWN, WXK_RETURN);
    key(wxEVT_KEY_DOWN, 'A');
    key(wxEVT_KEY_UP, WXK_RETURN);
    EXPECT_EQ(activated.size(), 2u) << "another key in between cancels";
}

TEST_F(ModelGridTest, RightClickSelectsUnlessSelectedOrSwitchedOff) {
    grid->setSelectionMode(4);
    select({1, 2});
    mouse(wxEVT_RIGHT_DOWN, 50, rowY(2));
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 2})) << "a selected row keeps the multiple selection";
    mouse(wxEVT_RIGHT_DOWN, 50, rowY(6));
    EXPECT_EQ(selectedRows(), std::set<int>{6});
    grid->setRightClickSelects(false);
    mouse(wxEVT_RIGHT_DOWN, 50, rowY(9));
    EXPECT_EQ(selectedRows(), std::set<int>{6});

    std::vector<int> menus;
    grid->itemContextMenu.connect([&menus](ModelIndex i) { menus.push_back(i.row()); });
    // The event goes to the grid itself, not to its viewport. Its position plays no part in the
    // result: the signal carries row 6 because that row is selected.
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, grid->GetId(), wxPoint(10, 10));
    menu.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(menus, std::vector<int>{6}) << "carries the first root item";
}

TEST_F(ModelGridTest, PendingClickKeepsSelectionForADragBeyondTheThreshold) {
    grid->setSelectionMode(4);
    std::vector<int> drags;
    grid->dragStarted.connect([&drags](GridCellEvent& e) { drags.push_back(e.row); });
    select({1, 2, 3});
    // A press on a selected row leaves two outcomes open, narrowing the selection or dragging it.
    // The grid therefore waits, and the release or the motion decides.
    mouse(wxEVT_LEFT_DOWN, 50, rowY(2), 0, true);
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 2, 3}));
    EXPECT_TRUE(grid->clickSelectPending());
    mouse(wxEVT_LEFT_UP, 50, rowY(2));
    EXPECT_EQ(selectedRows(), std::set<int>{2}) << "the release selects the pressed row alone";
    EXPECT_TRUE(drags.empty());

    select({1, 2, 3});
    mouse(wxEVT_LEFT_DOWN, 50, rowY(2), 0, true);
    // About one pixel away from the press in each direction, too little to count as a drag. The
    // next motion, four rows further down, passes the threshold and starts exactly one.
    mouse(wxEVT_MOTION, 51, 2 * 20 + 11, 0, true);
    EXPECT_TRUE(drags.empty()) << "inside the drag threshold";
    mouse(wxEVT_MOTION, 50, rowY(6), 0, true);
    EXPECT_EQ(drags.size(), 1u);
    mouse(wxEVT_LEFT_UP, 50, rowY(6));
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 2, 3})) << "a started drag keeps the selection";
}

TEST_F(ModelGridTest, DragSelectSweepsAndCtrlDragRemoves) {
    grid->setSelectionMode(4);
    // Row 2 is not selected at the press, so the motion sweeps a selection from it. Had it been
    // selected, the same movement would start a drag, as in the test above.
    mouse(wxEVT_LEFT_DOWN, 50, rowY(2), 0, true);
    mouse(wxEVT_MOTION, 50, rowY(5), 0, true);
    mouse(wxEVT_LEFT_UP, 50, rowY(5));
    EXPECT_EQ(selectedRows(), (std::set<int>{2, 3, 4, 5}));

    mouse(wxEVT_LEFT_DOWN, 50, rowY(3), wxMOD_CONTROL, true);
    EXPECT_EQ(selectedRows(), (std::set<int>{2, 4, 5})) << "Ctrl+press deselects";
    // The press has left anchor row 3 deselected, and that state is applied to the whole sweep:
    // rows 3 and 4 are out, and rows 2 and 5, which it does not touch, remain.
    mouse(wxEVT_MOTION, 50, rowY(4), wxMOD_CONTROL, true);
    mouse(wxEVT_LEFT_UP, 50, rowY(4));
    EXPECT_EQ(selectedRows(), (std::set<int>{2, 5})) << "the sweep from a deselected anchor removes";
}

TEST_F(ModelGridTest, CheckBoxesToggleByKeyClickAndDoubleClick) {
    const uint32_t checkable = ItemSelectable | ItemEnabled | ItemCheckable | ItemEditable;
    // The rows are replaced in place without a signal to the grid, which must therefore see the
    // new flags when it next asks the model.
    model->items[1] = makeRow("check", "1", checkable);
    model->items[2] = makeRow("fixed", "2", checkable | ItemCheckFixed);
    std::vector<std::pair<int, bool>> toggles;
    grid->checkToggled.connect([&toggles](const ModelIndex& i, bool on) { toggles.push_back({i.row(), on}); });
    // Both rows are editable, so the triggers are off to keep the keys and clicks below from
    // opening an editor.
    grid->setEditTriggers(0);

    select({1});
    EXPECT_TRUE(grid->isCurrentToggleable());
    press(WXK_SPACE);
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{1, true}}));
    // The mask leaves the other state bits out, such as those for the selection. Both bits must be
    // set: the cell has a box, and it is checked.
    EXPECT_EQ(grid->cellState(1, 0) & (kCellCheckable | kCellChecked), kCellCheckable | kCellChecked);
    select({2});
    press(WXK_SPACE);
    EXPECT_EQ(toggles.size(), 1u) << "flag 0x80: the box cannot change";
    select({1});
    // The signal reports a change that the model has accepted. Here setData answers false, so the
    // list of toggles must not grow.
    model->refuse = true;
    press(WXK_SPACE);
    EXPECT_EQ(toggles.size(), 1u) << "a refusing model: no signal";
    model->refuse = false;

    // A release on the box toggles; elsewhere in the cell it does not.
    const wxRect box = grid->defaultRenderer()->checkBoxRect(grid->cellRect(1, 0), grid->columnAlignment(0), grid);
    ASSERT_FALSE(box.IsEmpty());
    const wxPoint centre(box.x + box.width / 2, box.y + box.height / 2);
    // The Space press above left the box checked, so this click clears it and the signal carries
    // false.
    mouse(wxEVT_LEFT_DOWN, centre.x, centre.y, 0, true);
    mouse(wxEVT_LEFT_UP, centre.x, centre.y);
    EXPECT_EQ(toggles.back(), std::make_pair(1, false));
    const size_t before = toggles.size();
    clickRow(1);  // x 50 lies beside the box at the left
    ASSERT_FALSE(box.Contains(50, 30));
    EXPECT_EQ(toggles.size(), before);

    // The handlers share one log, so the comparison covers the order of the signals as well as
    // their number. The check box comes last, after both activation signals.
    std::vector<std::string> log;
    grid->doubleClicked.connect([&log](ModelIndex) { log.push_back("double"); });
    grid->activated.connect([&log](ModelIndex) { log.push_back("activated"); });
    grid->rootActivated.connect([&log](ModelIndex) { log.push_back("rootActivated"); });
    grid->checkToggled.connect([&log](const ModelIndex&, bool) { log.push_back("toggled"); });
    // A height of 30 is the middle of row 1, which spans 20 to 40, and x 50 is beside the box. The
    // toggle thus comes from the double click, not from hitting the box.
    mouse(wxEVT_LEFT_DCLICK, 50, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"double", "activated", "rootActivated", "toggled"}));
    log.clear();
    grid->setToggleCheckOnDoubleClick(false);
    mouse(wxEVT_LEFT_DCLICK, 50, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"double", "activated", "rootActivated"}));
}

TEST_F(ModelGridTest, RootCoordinatesThroughASortAndHideChain) {
    ModelProxyHide hide;
    hide.setSourceModel(model.get());
    // True hides the row, so the even rows stay: 20 of the 40. Hide row n is root row 2n, and the
    // sort reorders those 20.
    hide.hideFilter = [](Model*, int row) { return row % 2 == 1; };  // odd rows hidden
    hide.setHidingEnabled(true);
    ModelProxySort sort;
    sort.setSourceModel(&hide);
    sort.setSort(0, SortDescending);
    grid->setModel(&sort);
    ASSERT_EQ(grid->rowCount(), 20);
    // Descending by text: "r8" > "r6" > "r4" > "r38" ...
    EXPECT_EQ(grid->cellText(0, 0), String("r8"));

    std::vector<ModelSelection> roots;
    grid->rootSelectionChanged.connect([&roots](ModelSelection& s) { roots.push_back(s); });
    std::vector<int> rootClicks;
    grid->rootClicked.connect([&rootClicks](ModelIndex i) { rootClicks.push_back(i.row()); });
    grid->setSelectionMode(4);
    // Grid row 0 shows "r8", so the click signal and the root selection must both name root row 8.
    clickRow(0);
    EXPECT_EQ(rootClicks, std::vector<int>{8});
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(rowsOf(roots.back()), std::set<int>{8});
    EXPECT_EQ(rowsOf(grid->rootSelection()), std::set<int>{8});

    ModelSelection root;
    root.add(ModelIndex(6, -1));
    root.add(ModelIndex(7, -1));  // hidden: no counterpart in the grid
    // Root row 6 is row 3 in the hiding proxy (0, 2, 4, 6) and row 1 in the descending sort (r8,
    // r6). The two checks below read the same selection at these two levels.
    grid->setRootSelection(root);
    EXPECT_EQ(selectedRows(), std::set<int>{1});
    EXPECT_EQ(rowsOf(grid->selectionIn(&hide)), std::set<int>{3});

    // Setting the selection it already has emits nothing.
    std::vector<int> changes;
    grid->selectionChanged.connect([&changes](ModelSelection& s) { changes.push_back(s.count()); });
    const size_t rootsBefore = roots.size();
    grid->setSelection(grid->selection());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(roots.size(), rootsBefore);

    // Re-sorting: the root selection follows the grid row, unless the grid
    // revalidates, when the grid row follows the root item.
    sort.setSort(0, SortAscending);  // r0 r10 r12 ... r18 r2 r20 ...
    // Ascending, grid row 1 shows "r10". The grid keeps the row number, so the root item behind it
    // changes from 6 to 10.
    EXPECT_EQ(selectedRows(), std::set<int>{1});
    EXPECT_EQ(rowsOf(grid->rootSelection()), std::set<int>{10});
    grid->setRevalidateOnDataChange(true);
    // With revalidation the item is kept and the row changes: "r10" moves from row 1 to row 18 of
    // 20, just before "r0".
    sort.setSort(0, SortDescending);
    EXPECT_EQ(rowsOf(grid->rootSelection()), std::set<int>{10});
    ASSERT_EQ(grid->selection().count(), 1);
    EXPECT_EQ(grid->cellText(grid->selection().front().row(), 0), String("r10"));
    // The proxies are local and die before the grid does, so it must let go of them here.
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, SelectionIsNormalisedToTheUnit) {
    // With unit 1 the two cells of row 4 merge into the single index (4, -1), and row 99 is
    // dropped because the model has no such row.
    ModelSelection cells;
    cells.add(ModelIndex(4, 0));
    cells.add(ModelIndex(4, 1));
    cells.add(ModelIndex(99, 0));  // not in the model
    grid->setSelection(cells);
    ASSERT_EQ(grid->selection().count(), 1);
    EXPECT_EQ(grid->selection().front(), ModelIndex(4, -1));
    EXPECT_TRUE(grid->isSelected(4, 1));

    grid->setSelectionUnit(3);
    ModelSelection one(ModelIndex(5, 1));
    grid->setSelection(one);
    EXPECT_EQ(grid->selection().front(), ModelIndex(5, 1)) << "a single cell stays a cell";
    EXPECT_FALSE(grid->isSelected(5, 0));
    // The same cell now stands for its column: the row becomes -1, and a cell as far down as row
    // 30 counts as selected.
    grid->setSelectionUnit(2);
    grid->setSelection(one);
    EXPECT_EQ(grid->selection().front(), ModelIndex(-1, 1));
    EXPECT_TRUE(grid->isSelected(30, 1));
}

TEST_F(ModelGridTest, RowSignalsUpdateCountsAndDeferredUpdatesCostOneRefresh) {
    select({3});
    std::vector<ModelSelection> roots;
    grid->rootSelectionChanged.connect([&roots](ModelSelection& s) { roots.push_back(s); });
    model->insert(40, makeRow("below", "view"));
    EXPECT_EQ(grid->rowCount(), 41) << "rows inserted below the view still count";
    model->removeAt(3);
    EXPECT_EQ(grid->rowCount(), 40);

    int refreshes = 0;
    grid->deferredRefresh.connect([&refreshes] { ++refreshes; });
    grid->setDeferUpdates(true);
    // The grid still reports 40 rows after these 25 insertions, since it does not read the model
    // again until the refresh, which then takes it to 65 in one step.
    for (int i = 0; i < 25; ++i) model->insert(0, makeRow("top", "x"));
    EXPECT_EQ(grid->rowCount(), 40) << "nothing happens until the deferred refresh";
    EXPECT_TRUE(grid->refreshPending());
    ASSERT_TRUE(runLoopUntil([&refreshes] { return refreshes > 0; }));
    // The wait above ends at the first refresh. Running the loop a little longer gives a second
    // one the chance to show up in the count.
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(grid->rowCount(), 65);
    EXPECT_FALSE(grid->refreshPending());
}

// 40 rows of 20 pixels in a viewport of about 300: the last rows are
// below the view until the grid scrolls to them.
TEST_F(ModelGridTest, SelectionVisibilityAsksTheCellsOnScreen) {
    EXPECT_FALSE(grid->anySelectedCellVisible()) << "nothing selected";
    select({39});
    EXPECT_FALSE(grid->anySelectedCellVisible());
    select({39, 2});
    EXPECT_TRUE(grid->anySelectedCellVisible());
    select({39});
    // Takes root indexes. The fixture binds its model directly, so root row 39 is also grid row
    // 39.
    grid->scrollToRootSelection(grid->rootSelection());
    EXPECT_TRUE(runLoopUntil([&] { return grid->anySelectedCellVisible(); }));
}

// Rows inserted below the view repaint nothing; above it, only visible rows.
TEST_F(ModelGridTest, InsertedRowsRepaintOnlyVisibleRows) {
    struct CountingGrid : ModelGrid {
        using ModelGrid::ModelGrid;
        // Counts a call and then draws as usual, so the count covers cells actually drawn again
        // and not mere paint events.
        void drawCell(GridCellRenderInfo& info) override {
            ++drawn;
            ModelGrid::drawCell(info);
        }
        int drawn = 0;
    };
    auto* counting = new CountingGrid(frame);
    // This grid is not in the frame's sizer, so it needs a size of its own before it can have
    // visible rows.
    counting->SetSize(0, 0, 300, 200);
    counting->setDefaultRowHeight(20.0f);
    counting->setModel(model.get());
    auto paintCounting = [counting] {
        counting->viewport()->Refresh();
        counting->viewport()->Update();
        runLoopFor(std::chrono::milliseconds(20));
    };
    // The first paint draws the visible cells anyway. The counter is set back afterwards, so that
    // what follows is due to the inserted rows alone.
    paintCounting();
    int first = 0, last = -1;
    counting->visibleRows(first, last);
    ASSERT_GT(last, first);
    counting->drawn = 0;
    // The raw signals, without the list model's whole-model change notice.
    model->items.push_back(makeRow("below", "x"));
    // The row is in the model before the signal goes out, since the grid may read it at once.
    // First and last are both included, so 40 and 40 announce one row.
    model->rowsInserted(vorn::rootIndex(), 40, 40);
    paintCounting();
    EXPECT_EQ(counting->rowCount(), 41);
    EXPECT_EQ(counting->drawn, 0) << "below the visible rows";
    model->items.push_front(makeRow("top", "x"));
    model->rowsInserted(vorn::rootIndex(), 0, 0);
    paintCounting();
    EXPECT_GT(counting->drawn, 0);
    // Two columns per visible row set the limit: with rows 0 to 9 in view, at most 20 cells may be
    // drawn.
    EXPECT_LE(counting->drawn, (last - first + 1) * 2) << "visible rows only";
    EXPECT_EQ(counting->cellText(0, 0), String("top"));
    counting->setModel(nullptr);
}

TEST_F(ModelGridTest, RevalidationDropsItemsTheRootNoLongerHas) {
    grid->setSelectionMode(4);
    select({37, 39});
    grid->setRevalidateOnDataChange(true);
    // Removing the item directly sends no signal. The notice on the next line makes the grid
    // compare its selection with the model: row 39 is gone and is dropped, row 37 stays.
    model->items.pop_back();
    model->notifyAllChanged();
    EXPECT_EQ(selectedRows(), std::set<int>{37});
    EXPECT_EQ(rowsOf(grid->rootSelection()), std::set<int>{37});
}

// Writes the edited text back through the model it is given.
class TextEditorFactory : public ModelEditorFactory {
public:
    // Chooses what the grid hands to the factory: the root model with root indexes, or, when
    // false, the grid's own model with its indexes.
    bool root = true;
    // The model and row of each call in order, so a test can tell which side of a proxy an editor
    // was made for.
    std::vector<std::pair<Model*, int>> created, committed;

    bool editsRootModel() const override { return root; }
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index, const ModelEditorStyle&,
                           ModelEditorHost* host) override {
        EXPECT_NE(host, nullptr);
        created.push_back({&model, index.row()});
        return new wxTextCtrl(parent, wxID_ANY, model.text(index, DisplayRole));
    }
    void commit(wxWindow* editor, Model& model, const ModelIndex& index, const ModelEditorStyle& style,
                ModelEditorHost* host) override {
        committed.push_back({&model, index.row()});
        // The text is written before the base class takes over. The cast relies on the editor
        // being the text control that createEditor returned.
        model.setData(index, DisplayRole, Variant(String(static_cast<wxTextCtrl*>(editor)->GetValue())));
        ModelEditorFactory::commit(editor, model, index, style, host);
    }
};

TEST_F(ModelGridTest, EditorsComeFromTheFactoryInRootCoordinates) {
    const uint32_t editable = ItemSelectable | ItemEnabled | ItemEditable;
    // "e" sorts before "r", so these four rows keep the numbers 0 to 3 in the sorted grid. The row
    // number alone would not tell root from proxy, which is why the checks compare the model
    // pointer too.
    for (int i = 0; i < 4; ++i) model->items[std::size_t(i)] = makeRow("e" + std::to_string(i), "v", editable);
    ModelProxySort sort;
    sort.setSourceModel(model.get());
    sort.setSort(0, SortAscending);  // e0 e1 e2 e3 r0 r1 ...
    grid->setModel(&sort);
    TextEditorFactory factory;
    grid->setEditorFactory(&factory);

    EXPECT_EQ(grid->beginEdit(10, 0, 1), nullptr) << "a row without flag 0x02";
    ASSERT_NE(grid->beginEdit(2, 0, 1), nullptr);
    ASSERT_EQ(factory.created.size(), 1u);
    EXPECT_EQ(factory.created[0], std::make_pair(static_cast<Model*>(model.get()), 2));
    static_cast<wxTextCtrl*>(grid->editor())->SetValue("edited");
    grid->closeEditor(true);
    ASSERT_EQ(factory.committed.size(), 1u);
    EXPECT_EQ(model->text(ModelIndex(2, 0), DisplayRole), String("edited"));

    factory.root = false;
    ASSERT_NE(grid->beginEdit(1, 0, 1), nullptr);
    EXPECT_EQ(factory.created.back(), std::make_pair(static_cast<Model*>(&sort), 1)) << "the grid's own model";
    grid->closeEditor(false);

    // Row 0 is editable and could be edited on its own. The second selected row is what makes the
    // grid refuse here.
    select({0, 1});
    grid->setEditWithMultipleSelection(false);
    EXPECT_EQ(grid->createEditorAt(0, 0), nullptr);
    grid->setModel(nullptr);
}

TEST_F(ModelGridTest, CommittingAfterTheModelDiedThrows) {
    model->items[1] = makeRow("e", "v", ItemSelectable | ItemEnabled | ItemEditable);
    TextEditorFactory factory;
    grid->setEditorFactory(&factory);
    ASSERT_NE(grid->beginEdit(1, 0, 1), nullptr);
    // Kept because the failed commit leaves the window alive, and the test has to destroy it at
    // the end.
    wxWindow* editor = grid->editor();
    model.reset();
    try {
        grid->closeEditor(true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("Model must not be destroyed before the editor"));
    }
    // The exception comes before the factory's commit is reached, so the factory never gets a
    // reference to the dead model.
    EXPECT_TRUE(factory.committed.empty());
    editor->Destroy();
}

TEST_F(ModelGridTest, ModelColoursAndDropIndicatorsArePainted) {
    // Changing the map sends no signal, so the grid needs the notice on the next line to draw the
    // row again.
    model->backgrounds[2] = packRgba(ColourRgba{10, 200, 30, 255});
    model->notifyAllChanged();
    // The frame may lack the focus in a test run, and the selection has to be painted all the same
    // for the comparison below.
    grid->setHideSelectionUnfocused(false);
    paint();
    // Row 2 starts at 40 and the first column ends at 100, so the point lies near the cell's top
    // right, away from the short text at the left.
    EXPECT_EQ(pixel(90, 2 * 20 + 3), wxColour(10, 200, 30));
    select({2});
    paint();
    EXPECT_NE(pixel(90, 2 * 20 + 3), wxColour(10, 200, 30)) << "a selected cell keeps the selection colour";
    grid->clearSelection();

    // Disabled: the model's colour mixed half and half with the greyed background.
    grid->Enable(false);
    paint();
    const wxColour disabled = pixel(90, 2 * 20 + 3);
    EXPECT_NE(disabled, wxColour(10, 200, 30));
    // Row 5 has no colour of its own and supplies the greyed background. If its green were 240,
    // row 2 should show (200 + 240) / 2 = 220, give or take 2 for rounding.
    EXPECT_NEAR(disabled.Green(), (200 + pixel(90, 5 * 20 + 3).Green()) / 2, 2);
    grid->Enable(true);

    // Compared below by its red, green and blue parts, since pixel() returns a colour without the
    // bitmap's alpha.
    const wxColour line = themeColour(13);
    // False puts the line on the row's bottom edge, true on its top edge. The index names the
    // whole row, so the line is looked for at x 150, in the second column.
    grid->setDropIndicator(ModelIndex(5, -1), false);
    paint();
    const int bottom = grid->cellRect(5, 0).GetBottom();
    EXPECT_EQ(pixel(150, bottom), wxColour(line.Red(), line.Green(), line.Blue()));
    // Six pixels above the edge the colour must differ: the indicator is a thin line and does not
    // fill the row.
    EXPECT_NE(pixel(150, bottom - 6), wxColour(line.Red(), line.Green(), line.Blue()));
    grid->setDropIndicator(ModelIndex(5, -1), true);
    paint();
    EXPECT_EQ(pixel(150, grid->cellRect(5, 0).y), wxColour(line.Red(), line.Green(), line.Blue()));
    grid->clearDropIndicators();
    paint();
    EXPECT_NE(pixel(150, grid->cellRect(5, 0).y), wxColour(line.Red(), line.Green(), line.Blue()));
}

}  // namespace
}  // namespace vorn::gui::wx
