// "Configure Columns" under Xvfb, driven with real clicks: the current
// column follows the selection and keeps its edits, "&Add", "&Delete",
// and "&OK" against "&Cancel" on the owner's columns.
#include "app/gui/conversion/ColumnConfigFrame.h"

#include "app/base/conversion/DifferenceColumns.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::ColumnConfigFrame;
using vorncom::ColumnScriptEntry;

namespace {

// Takes a point in the window's client coordinates. It waits for the pointer to arrive, because
// the click goes to whatever lies under it, but not for the effect of the click: callers run the
// loop until they see the change they expect.
void clickAt(wxWindow* window, wxPoint client) {
    wxUIActionSimulator mouse;
    const wxPoint at = window->ClientToScreen(client);
    mouse.MouseMove(at);
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 2s);
    mouse.MouseClick();
}

void click(wxWindow* window) { clickAt(window, wxPoint(window->GetSize().x / 2, window->GetSize().y / 2)); }

// The cell's rectangle is relative to the viewport, the grid's scrolled area, so the click is
// aimed through that window and not through the grid.
void clickRow(vorn::gui::wx::ModelGrid* grid, int row) {
    const wxRect cell = grid->clientCellRect(row, 0);
    clickAt(static_cast<wxWindow*>(grid->viewport()), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
}

std::vector<std::string> names(const std::vector<ColumnScriptEntry>& columns) {
    std::vector<std::string> out;
    for (const ColumnScriptEntry& c : columns) out.push_back(c.name.ToStdString());
    return out;
}

// Plays the part of the view that opens the frame. The frame works on the columns handed to it by
// setColumns(), and the context changes only when `apply` fires, so comparing the two shows what
// was committed and `applied` counts how often.
struct Owner {
    Owner() {
        // One column names a predefined expression and one is "{custom}", so selecting between
        // them changes both the script and the kind.
        context.setColumns({{String(L"Delta"), String(L"Difference"), String(L"(src.real - dst.real)")},
                            {String(L"Mine"), String(L"{custom}"), String(L"src.raw")}});
        frame = new ColumnConfigFrame(top.frame);
        frame->setColumns(context.columns());
        frame->apply.connect([this](ColumnConfigFrame* f) {
            ++applied;
            context.setColumns(f->columns());
        });
        frame->Show();
        EXPECT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }, 30s));
    }
    // Destroy() may delete the frame later, from the event loop. The wait lets that happen while
    // `context` and `applied`, which the connected lambda uses, still exist.
    ~Owner() {
        if (alive()) frame->Destroy();
        runLoopUntil([&] { return !alive(); }, 5s);
    }
    // Looks for the address among the open top-level windows and never follows the pointer,
    // because OK and Cancel close the frame and leave `frame` pointing at nothing.
    bool alive() const {
        for (wxWindow* w : wxTopLevelWindows)
            if (w == frame) return true;
        return false;
    }

    vorn::testing_support::TestFrame top{"comparison"};
    vorncom::DifferencesContext context;
    ColumnConfigFrame* frame = nullptr;
    int applied = 0;
};

}  // namespace

// The list of columns keeps its 150 pixels, or what its two buttons need
// when they need more, and shows both buttons whole; the expression, the
// line a user reads and writes, takes the rest of the window.
TEST(ColumnConfig, TheExpressionTakesTheWidthTheListOfColumnsLeaves) {
    Owner owner;
    ColumnConfigFrame* frame = owner.frame;
    wxWindow* editor = frame->editor();
    wxWindow* list = frame->grid()->GetParent();
    // The four gaps are 5 DIP each, so 20 pixels at 100% scaling are added to the two button
    // widths.
    const int buttons = frame->addButton()->GetBestSize().x + frame->deleteButton()->GetBestSize().x +
                        4 * frame->FromDIP(5);
    // If the buttons need 180 pixels where 150 scales to 150, the list keeps 180; if they need
    // 130, it keeps 150.
    const int kept = std::max(vorn::gui::wx::scaleInt(frame, 150), buttons);
    EXPECT_TRUE(runLoopUntil([&] { return std::abs(list->GetSize().x - kept) <= 2; }, 5s)) << list->GetSize().x;
    // The 40 pixels leave room for borders and gaps: in a client area 700 wide with 150 kept, the
    // editor must have at least 510.
    EXPECT_GE(editor->GetSize().x, frame->GetClientSize().x - kept - 40) << editor->GetSize().x;
    for (wxWindow* button : {static_cast<wxWindow*>(frame->addButton()), static_cast<wxWindow*>(frame->deleteButton())}) {
        SCOPED_TRACE(button->GetLabel().ToStdString());
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x);
        // GetRight() is the last pixel column inside the rectangle, so the limit is the width less
        // one.
        EXPECT_LE(button->GetRect().GetRight(), list->GetClientSize().x - 1);
    }
}

TEST(ColumnConfig, AChosenPredefinedExpressionStaysWithItsColumnWhenAnotherIsSelected) {
    Owner owner;
    ColumnConfigFrame* frame = owner.frame;
    EXPECT_EQ(frame->GetTitle(), wxString(L"Configure Columns"));
    EXPECT_EQ(frame->currentColumn(), 0);
    EXPECT_EQ(frame->editor()->text(), String(L"(src.real - dst.real)"));
    EXPECT_EQ(frame->predefinedBox()->GetValue(), wxString(L"Difference"));
    EXPECT_TRUE(frame->detailPanel()->IsEnabled());

    frame->predefinedBox()->SetSelection(3);
    // SetSelection() sends no event, so the test sends the one a user's choice would cause. It is
    // handled before ProcessWindowEvent() returns, and the editor can be checked without running
    // the loop.
    wxCommandEvent chosen(wxEVT_COMBOBOX, frame->predefinedBox()->GetId());
    chosen.SetInt(3);
    chosen.SetEventObject(frame->predefinedBox());
    frame->predefinedBox()->ProcessWindowEvent(chosen);
    EXPECT_EQ(frame->editor()->text(), String(L"src.raw + \", \" + dst.raw"));

    // Selecting another row must store the open edit in column 0 before column 1 is loaded into
    // the editor.
    clickRow(frame->grid(), 1);
    ASSERT_TRUE(runLoopUntil([&] { return frame->currentColumn() == 1; }, 30s));
    EXPECT_EQ(frame->editor()->text(), String(L"src.raw"));
    const std::vector<ColumnScriptEntry> edited = frame->columns();
    EXPECT_EQ(edited[0].predefined, String(L"Raw Values"));
    EXPECT_EQ(edited[0].script, String(L"src.raw + \", \" + dst.raw"));
    EXPECT_EQ(owner.context.columns()[0].script, String(L"(src.real - dst.real)")) << "the owner's set is untouched";
}

TEST(ColumnConfig, AnAddedColumnIsDroppedByCancelAndKeptByOk) {
    struct Case {
        bool ok;
        std::vector<std::string> expected;
        int applied;
    };
    // Each case has an Owner of its own, as the frame closes at the end and `applied` must start
    // from 0.
    for (const Case& c : {Case{false, {"Delta", "Mine"}, 0}, Case{true, {"Delta", "Mine", "Untitled"}, 1}}) {
        Owner owner;
        ColumnConfigFrame* frame = owner.frame;
        click(frame->addButton());
        ASSERT_TRUE(runLoopUntil([&] { return frame->columns().size() == 3; }, 30s));
        EXPECT_EQ(frame->currentColumn(), 2);
        EXPECT_EQ(frame->grid()->selection().count(), 1);
        EXPECT_EQ(frame->editor()->text(), String());
        // The text is left in the editor with no other row selected, so OK itself has to store it.
        frame->editor()->setText(String(L"src.real * 2"));
        click(c.ok ? frame->okButton() : frame->cancelButton());
        ASSERT_TRUE(runLoopUntil([&] { return !owner.alive(); }, 30s)) << "the frame closes";
        // The frame is gone here, so the rest is checked on the owner alone.
        EXPECT_EQ(owner.applied, c.applied);
        EXPECT_EQ(names(owner.context.columns()), c.expected);
        // Index 2 exists just when the added column was applied; after Cancel the owner still has
        // two.
        if (c.ok) {
            EXPECT_EQ(owner.context.columns()[2].script, String(L"src.real * 2")) << "the open edit is kept";
        }
    }
}

TEST(ColumnConfig, DeleteRemovesTheSelectedColumnAndNothingSelectedDisablesTheEditor) {
    Owner owner;
    ColumnConfigFrame* frame = owner.frame;
    clickRow(frame->grid(), 1);
    ASSERT_TRUE(runLoopUntil([&] { return frame->currentColumn() == 1; }, 30s));
    click(frame->deleteButton());
    ASSERT_TRUE(runLoopUntil([&] { return frame->columns().size() == 1; }, 30s));
    EXPECT_EQ(names(frame->columns()), std::vector<std::string>{"Delta"});
    EXPECT_FALSE(frame->detailPanel()->IsEnabled());
    // Called directly, because the check is on the method's own handling of an empty selection.
    frame->deleteColumn();
    EXPECT_EQ(frame->columns().size(), 1u) << "nothing selected: nothing removed";
}
