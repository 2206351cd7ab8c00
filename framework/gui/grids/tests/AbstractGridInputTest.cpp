// Mouse and keyboard input of the abstract grid. The events are synthetic
// (processed by the viewport's handler): pointer capture and focus of the
// X server are not reliable under Xvfb while other GUI tests run.
#include "framework/gui/grids/AbstractGrid.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// A grid whose cells, editors and selection are faked just enough to show what the input code asks
// of it. The tests set it up through the fixture, send events to the viewport, and then read the
// recorded lists, or selectedRow where a search selects. Each entry is a pair in the order of the
// override's arguments: row before column for cells, dx before dy for moves. The lists keep
// growing until a test clears them.
class InputGrid : public AbstractGrid {
public:
    using AbstractGrid::AbstractGrid;

    String cellText(int row, int column) override {
        // The names repeat every four rows, so row 5 is "Beta " again. The trailing blank and the
        // shared start of "Beta " and "betamax" are what the text searches are checked against.
        // The row must not be negative, as it indexes the array.
        static const char* names[] = {"alpha", "Beta ", "betamax", "gamma"};
        return column == 0 ? String(names[row % 4]) : String(wxString::Format("R%dC%d", row, column));
    }
    wxWindow* createEditorAt(int row, int column) override {
        created.push_back({row, column});
        // The editor is a child of the viewport, so its rectangle is in the viewport's client
        // coordinates and can be compared with clientCellRect directly.
        return new wxTextCtrl(viewport(), wxID_ANY, cellText(row, column));
    }
    // Discarded edits come through here as well, so an entry in committed does not mean that the
    // text was kept. The action passed to editorClosing tells the two apart.
    void commitEditor(wxWindow* editor, int row, int column) override {
        committed.push_back({row, column});
        AbstractGrid::commitEditor(editor, row, column);
    }
    // Records the requested step and reports it as done, but leaves selectedRow alone.
    bool moveCurrent(int dx, int dy) override {
        moves.push_back({dx, dy});
        return true;
    }
    // Opens the fixed cell (1, 1) whatever the selection is, so editing from the keyboard works
    // even while selectedRow is -1.
    void beginEditCurrent(int how) override {
        ++editCurrentCalls;
        beginEdit(1, 1, how);
    }
    void onCellDrag(GridCellEvent& e) override { dragged.push_back({e.row, e.column}); }
    // Keeps only the row of the first index. This is how a search result reaches currentRow and
    // isSelected.
    void setSelection(const ModelSelection& selection) override { selectedRow = selection.front().row(); }
    int currentRow() override { return selectedRow; }
    // Only column 0 of the selected row counts as selected, so a click meant for a selected cell
    // has to land at x below 100.
    bool isSelected(int row, int column) override { return row == selectedRow && column == 0 && column >= 0; }

    std::vector<std::pair<int, int>> created, committed, moves, dragged;
    int editCurrentCalls = 0;
    int selectedRow = -1;
};

// Shows 30 rows of 20 pixels and three columns of 100, which every coordinate in the tests relies
// on: unscrolled, the point (150, 25) is row 1, column 1. The frame owns the grid, so both
// pointers are plain and only the frame is destroyed.
class GridInput : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "grid input", wxDefaultPosition, wxSize(420, 320));
        grid = new InputGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->setDefaultRowHeight(20.0f);
        grid->setColumnCount(3);
        for (int i = 0; i < 3; ++i) grid->setColWidth(i, 100.0f);
        grid->setRowCount(30);
        frame->Show();
        frame->Layout();
        // The viewport gets its size only once the event loop has run. Until then the rows the
        // tests click on may lie outside it.
        ASSERT_TRUE(runLoopUntil([this] { return grid->viewport()->GetClientSize().y > 100; }));
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        // A frame is deleted at idle time, not inside Destroy, so the loop has to run for it to go
        // before the next test.
        runLoopFor(std::chrono::milliseconds(10));
    }

    // ProcessEvent runs the handlers before it returns, so results can be checked on the next
    // line. Motion that belongs to a drag must pass leftDown as true, since the event carries its
    // own button state.
    void mouse(wxEventType type, int x, int y, bool leftDown = false) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(leftDown);
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    void click(int x, int y) {
        mouse(wxEVT_LEFT_DOWN, x, y, true);
        mouse(wxEVT_LEFT_UP, x, y);
    }
    void key(wxEventType type, int code) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetEventObject(grid->viewport());
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    InputGrid* grid = nullptr;
};

TEST_F(GridInput, HotCellClicksAndDoubleClicks) {
    grid->setTrackHotCell(true);
    mouse(wxEVT_MOTION, 150, 25);
    EXPECT_EQ(grid->hotRow(), 1);
    EXPECT_EQ(grid->hotColumn(), 1);
    // Masked because cellState may carry other flags besides the hot one.
    EXPECT_EQ(grid->cellState(1, 1) & kCellHot, kCellHot);
    mouse(wxEVT_LEAVE_WINDOW, 150, 25);
    EXPECT_EQ(grid->hotRow(), -1);

    std::vector<std::string> log;
    grid->cellMouseDown.connect([&log](GridCellEvent& e) { log.push_back("down " + std::to_string(e.row)); });
    grid->cellClicked.connect([&log](GridCellEvent& e) { log.push_back("click " + std::to_string(e.row)); });
    grid->cellDoubleClicked.connect([&log](GridCellEvent& e) { log.push_back("double " + std::to_string(e.row)); });

    mouse(wxEVT_LEFT_DOWN, 50, 25, true);
    mouse(wxEVT_LEFT_UP, 50, 45);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1"})) << "press and release on different cells: no click";
    log.clear();
    click(50, 65);
    EXPECT_EQ(log, (std::vector<std::string>{"down 3", "click 3"}));
    log.clear();
    // Without triggers the double click is only reported and opens no editor.
    grid->setEditTriggers(0);
    mouse(wxEVT_LEFT_DCLICK, 50, 65);
    EXPECT_EQ(log, (std::vector<std::string>{"double 3"}));
    // Clicks beyond the last row are clamped to it.
    log.clear();
    grid->setRowCount(2);
    click(50, 200);
    EXPECT_EQ(log, (std::vector<std::string>{"down 1", "click 1"}));
}

TEST_F(GridInput, ColumnEdgesAndResizingStopAtTheMinimum) {
    grid->columnAxis()->setResizable(0, true);
    // Column 0 covers x 0 to 99. The edge is hot at 97 and 99, inside the column's trailing end,
    // and no longer at 100, where column 1 begins.
    struct Case { int x; bool hot; } cases[] = {{96, false}, {97, true}, {99, true}, {100, false}, {3, false}};
    for (const auto& c : cases) {
        mouse(wxEVT_MOTION, c.x, 5);
        EXPECT_EQ(grid->columnEdgeHot(), c.hot) << c.x;
    }
    mouse(wxEVT_MOTION, 98, 5);
    ASSERT_TRUE(grid->columnEdgeHot());
    std::vector<std::pair<int, int>> resized;
    grid->columnResized.connect([&resized](int column, int width) { resized.push_back({column, width}); });
    mouse(wxEVT_LEFT_DOWN, 98, 5, true);
    // The width follows the distance from the press: 118 - 98 adds 20 to the original 100. The
    // later move to -200 would give 100 - 298, which is raised to the minimum of 10.
    mouse(wxEVT_MOTION, 118, 5, true);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(0), 120.0f);
    mouse(wxEVT_MOTION, -200, 5, true);
    EXPECT_FLOAT_EQ(grid->columnAxis()->size(0), 10.0f) << "never below the axis minimum";
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.back(), std::make_pair(0, 10));
    mouse(wxEVT_LEFT_UP, -200, 5);
    // Column 1 is not resizable: its edge is never hot.
    mouse(wxEVT_MOTION, 18 + 100 - 1, 5);
    EXPECT_FALSE(grid->columnEdgeHot());
}

TEST_F(GridInput, EditTriggersOpenPlaceCommitAndDiscard) {
    struct Case { int triggers; const char* gesture; bool opens; } cases[] = {
        {EditOnDoubleClick, "double", true}, {EditOnClick, "click", true},  {EditOnClickSelected, "click", false},
        {EditOnClickSelected, "clickSelected", true}, {EditOnRelease, "click", true}, {EditOnEnter, "enter", true},
        {EditOnEnter, "double", false}, {0, "enter", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gesture) + " " + std::to_string(c.triggers));
        // Each case starts without an editor, and the short loop run lets the old one be
        // destroyed. The created list is cleared after that, so it shows this gesture alone.
        grid->closeEditor(false);
        runLoopFor(std::chrono::milliseconds(5));
        grid->created.clear();
        grid->setEditTriggers(c.triggers);
        grid->selectedRow = -1;
        const std::string gesture = c.gesture;
        if (gesture == "double") mouse(wxEVT_LEFT_DCLICK, 150, 25);
        if (gesture == "click") click(150, 25);
        if (gesture == "clickSelected") {
            // Row 2 covers y 40 to 59, so the click at (50, 45) hits the selected cell in column
            // 0.
            grid->selectedRow = 2;
            click(50, 45);
        }
        if (gesture == "enter") key(wxEVT_KEY_DOWN, WXK_RETURN);
        EXPECT_EQ(!grid->created.empty(), c.opens);
    }

    grid->closeEditor(false);
    grid->setEditTriggers(EditOnDoubleClick);
    std::vector<int> actions;
    // Connected after the loop over the cases, so their closings are not in the list.
    grid->editorClosing.connect([&actions](wxWindow*, int action, bool&, bool&) { actions.push_back(action); });
    mouse(wxEVT_LEFT_DCLICK, 150, 25);
    ASSERT_NE(grid->editor(), nullptr);
    EXPECT_EQ(grid->editor()->GetRect(), grid->clientCellRect(1, 1)) << "over the cell, without grid lines";
    grid->committed.clear();

    // Escape is taken at the char hook: the editor closes without commit.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    grid->viewport()->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_EQ(actions, std::vector<int>{DiscardEdit});

    // A press elsewhere commits.
    mouse(wxEVT_LEFT_DCLICK, 150, 25);
    ASSERT_NE(grid->editor(), nullptr);
    // The weak reference turns null when the window is destroyed, which a plain pointer could not
    // show.
    wxWeakRef<wxWindow> editor(grid->editor());
    // This point is row 4, column 2, away from the edited cell (1, 1).
    mouse(wxEVT_LEFT_DOWN, 250, 85, true);
    EXPECT_EQ(actions, (std::vector<int>{DiscardEdit, CommitEdit}));
    // Both closings hand the editor to commitEditor, which destroys it.
    EXPECT_EQ(grid->committed, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}}));
    EXPECT_TRUE(runLoopUntil([&editor] { return editor.get() == nullptr; })) << "destroyed later";
}

TEST_F(GridInput, HandledClosingKeepsTheEditorFromTheGrid) {
    // Setting handled makes the grid let go of the editor without calling commitEditor. The window
    // stays a child of the viewport, and the test has to destroy it.
    grid->editorClosing.connect([](wxWindow*, int, bool& handled, bool&) { handled = true; });
    grid->beginEdit(2, 0, 1);
    ASSERT_NE(grid->editor(), nullptr);
    wxWindow* editor = grid->editor();
    grid->closeEditor(true);
    EXPECT_EQ(grid->editor(), nullptr);
    EXPECT_TRUE(grid->committed.empty());
    // Gives a delayed destruction time to happen, so that finding the window afterwards means it
    // was really kept.
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(grid->viewport()->FindWindow(editor->GetId()), editor) << "the slot owns it now";
    editor->Destroy();
}

TEST_F(GridInput, KeyTable) {
    grid->setEditTriggers(EditOnKeystroke);
    // Each entry is a key followed by the dx and dy expected in moveCurrent. Keystroke editing is
    // on, so an arrow passed on as an ordinary key would show up in editCurrentCalls.
    const int arrows[][3] = {{WXK_LEFT, -1, 0}, {WXK_UP, 0, -1}, {WXK_RIGHT, 1, 0}, {WXK_NUMPAD_DOWN, 0, 1}};
    for (const auto& a : arrows) key(wxEVT_KEY_DOWN, a[0]);
    EXPECT_EQ(grid->moves, (std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}));
    EXPECT_EQ(grid->editCurrentCalls, 0) << "arrows are handled";

    // Delete with nothing deleted falls through to keystroke editing.
    key(wxEVT_KEY_DOWN, WXK_DELETE);
    EXPECT_EQ(grid->editCurrentCalls, 1);
    EXPECT_NE(grid->editor(), nullptr);
    grid->closeEditor(false);
}

TEST_F(GridInput, HandlersStopWhenASlotDestroysTheGrid) {
    grid->setEditTriggers(EditOnClick);
    grid->cellMouseDown.connect([this](GridCellEvent&) {
        // The grid is a child window, so Destroy deletes it at once, while its own onMouseEvent is
        // still on the stack. After the signal returns, the handler must not touch the grid again.
        grid->Destroy();
        grid = nullptr;
    });
    // Straight to the grid's handler: the viewport goes with the grid.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(50, 25));
    press.SetLeftDown(true);
    grid->onMouseEvent(press);
    EXPECT_EQ(grid, nullptr);
}

TEST_F(GridInput, DragSelectLeavingTheViewportAutoScrolls) {
    grid->setEditTriggers(0);
    grid->setDragSelectEnabled(true);
    grid->scrollTo(0, 200);  // row 10 at the top
    // With the scroll offset of 200 the press at y 25 is content y 225, row 11. The move to y 5 is
    // 205, row 10.
    mouse(wxEVT_LEFT_DOWN, 50, 25, true);
    mouse(wxEVT_MOTION, 50, 5, true);
    ASSERT_FALSE(grid->dragged.empty());
    EXPECT_EQ(grid->dragged.back(), std::make_pair(10, 0));
    EXPECT_TRUE(grid->isDragging());

    grid->dragged.clear();
    // The pointer is at content y 170, which would be row 8, yet row 9 is expected: leaving the
    // viewport moves the drag cell one row from row 10 instead of jumping to the pointer.
    mouse(wxEVT_MOTION, 50, -30, true);
    EXPECT_TRUE(grid->autoScroller().isRunning());
    ASSERT_FALSE(grid->dragged.empty()) << "the first step is taken at once";
    EXPECT_EQ(grid->dragged.front(), std::make_pair(9, 0));
    int x = 0, y = 0;
    grid->scrollPosition(x, y);
    EXPECT_EQ(y, 9 * 20) << "the drag cell is kept in view";
    mouse(wxEVT_LEFT_UP, 50, -30);
    EXPECT_FALSE(grid->autoScroller().isRunning());
    EXPECT_FALSE(grid->isDragging());
}

TEST_F(GridInput, FindByText) {
    // Case is ignored, and an exact match also ignores the trailing blank: "BETA" finds row 1.
    // From row 3, "be" passes gamma and alpha and stops at row 5. A text that is not found gives
    // -1.
    struct Case { const char* text; int start; int prefix; int exact; } cases[] = {
        {"be", 0, 1, -1}, {"BETA", 0, 1, 1}, {"betam", 0, 2, -1}, {"be", 3, 5, -1}, {"zeta", 0, -1, -1},
        {"gamma", 0, 3, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(grid->findPrefix(c.text, 0, c.start), c.prefix) << c.text << " from " << c.start;
        EXPECT_EQ(grid->findExact(c.text, 0, c.start), c.exact) << c.text << " from " << c.start;
    }
}

TEST_F(GridInput, TypeToFindSelectsThroughThePrefixSearch) {
    GridKbdFindController controller;
    controller.setGrid(grid->kbdFindGrid());
    grid->selectedRow = 0;
    const long long t = 1000;
    for (const char c : std::string("g")) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = c;
        event.m_uniChar = c;
        event.SetTimestamp(t);
        grid->viewport()->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(grid->selectedRow, 3) << "gamma is the first row after the current one starting with g";
    // The controller is a local and goes before TearDown destroys the grid, so it is detached
    // first.
    controller.setGrid(nullptr);
}

}  // namespace
}  // namespace vorn::gui::wx
