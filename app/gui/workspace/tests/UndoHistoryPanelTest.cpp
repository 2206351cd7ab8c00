// The undo history panel with real windows: the entries of the history, a
// click on an entry undoing or redoing every step up to it, the present
// position marked, and one panel for the whole program.
#include "app/gui/workspace/UndoHistoryPanel.h"

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/Command.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

// Sets a value; undo puts the earlier one back.
class SetValue : public Command {
public:
    SetValue(int& target, int value) : m_target(target), m_old(target), m_new(value) { m_target = value; }
    void redo() override { m_target = m_new; }
    void undo() override { m_target = m_old; }
    String text() const override { return String::Format("Set %d", m_new); }

private:
    int& m_target;
    int m_old, m_new;
};

void record(CommandHistory& history, int& value, int next) {
    std::unique_ptr<Command> command = std::make_unique<SetValue>(value, next);
    history.addCommand(command);
}

int selectedRow(gui::wx::AbstractModelGrid* grid) {
    const ModelSelection& selection = grid->rootSelection();
    return selection.isEmpty() ? -1 : selection.front().row();
}

TEST(UndoHistoryPanel, AClickOnAnEntryGoesThereAndThePresentIsMarked) {
    CommandHistory history;
    int value = 0;
    for (int next : {10, 20, 30}) record(history, value, next);
    TestFrame frame("undo history", wxSize(300, 260));
    auto* panel = new UndoHistoryPanel(frame.frame, &history);
    frame.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame.frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame.frame->Layout();
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
    runLoopFor(80ms);

    gui::wx::ModelGridAuto* grid = panel->grid();
    EXPECT_EQ(panel->GetName(), "UndoHistoryPanel");
    ASSERT_EQ(grid->model()->rowCount(rootIndex()), 4);
    EXPECT_EQ(grid->model()->text(grid->model()->index(0, 0, rootIndex()), DisplayRole), "Original State");
    EXPECT_EQ(grid->model()->text(grid->model()->index(2, 0, rootIndex()), DisplayRole), "Set 20");
    EXPECT_EQ(selectedRow(grid), 3) << "the present position";

    // A real click on the first step undoes the two after it.
    const auto clickRow = [&](int row) {
        const wxRect cell = grid->clientCellRect(row, 0);
        wxUIActionSimulator ui;
        ui.MouseMove(grid->viewport()->ClientToScreen(wxPoint(cell.x + 6, cell.y + cell.height / 2)));
        runLoopFor(30ms);
        ui.MouseClick();
        return runLoopUntil([&] { return history.position() == row; });
    };
    ASSERT_TRUE(clickRow(1));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(history.entries().size(), 3u) << "the later steps stay to be redone";
    // The original state, then forward again to the last step.
    ASSERT_TRUE(clickRow(0));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(clickRow(3));
    EXPECT_EQ(value, 30);

    // Steps taken elsewhere move the mark.
    history.undo();
    EXPECT_EQ(selectedRow(grid), 2);
    EXPECT_EQ(value, 20);
    record(history, value, 40);
    EXPECT_EQ(grid->model()->rowCount(rootIndex()), 4) << "the undone step was dropped";
    EXPECT_EQ(selectedRow(grid), 3);
}

TEST(UndoHistoryPanel, TheRegistryKeepsOnePanelAndMovesItUnderEachParent) {
    TestFrame first("first", wxSize(200, 200), false), second("second", wxSize(200, 200), false, wxPoint(300, 40));
    wxWindow* made = ViewRegistry::instance().create(String("UndoHistoryPanel"), first.frame);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, UndoHistoryPanel::instance());
    EXPECT_EQ(made->GetParent(), first.frame);
    wxWindow* again = ViewRegistry::instance().create(String("UndoHistoryPanel"), second.frame);
    EXPECT_EQ(again, made);
    EXPECT_EQ(again->GetParent(), second.frame);
    // Over the application's own history.
    EXPECT_EQ(&static_cast<UndoHistoryPanel*>(made)->history(), &commandHistory());
    ASSERT_TRUE(testing_support::destroyAndWait(made));
    EXPECT_EQ(UndoHistoryPanel::instance(), nullptr);
}

}  // namespace
}  // namespace vorn
