// The internal logging windows under Xvfb with the real toolkit.

#include "app/gui/intlog/InternalLoggingSetupErrorDialog.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/weakref.h>

namespace {

void keepScreenshot(const wxWindow* window, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    // A capture that fails leaves no picture and does not fail the test.
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

LogSetupChannelError error(uint32_t row, const wxString& entry, const wxString& reason) {
    LogSetupChannelError e;
    e.row = row;
    // The name holds a text that no expected cell has, so a grid that showed the name in place of
    // the entry would fail the cell comparison.
    e.name = "not shown";
    e.entry = entry;
    e.error = reason;
    return e;
}

TEST(InternalLoggingSetupErrorWindow, ShowsTheRejectedEntriesInOrderAndKeepsItsOwnCopy) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "set-up");
    owner->Show();
    LogSetupChannelErrorList errors;
    // Row 7 goes in ahead of row 2, so the expected order 7, 2 fails if the grid sorts by row
    // number.
    errors.append(error(7, "Engine Speed", "Missing"));
    errors.append(error(2, "Coolant Temp", "Address + Size Mismatch"));

    auto* dialog = new InternalLoggingSetupErrorDialog(owner, errors);
    dialog->setDestroyOnClose(true);
    dialog->Show();
    // This third entry arrives after the dialog was built from the list. The row count of 2 below
    // shows that the dialog works on a copy.
    errors.append(error(9, "later", "Missing"));

    EXPECT_EQ(dialog->GetTitle(), "Log Setup Errors");
    auto* grid = dialog->grid();
    ASSERT_EQ(grid->rowCount(), 2);
    const wxString expected[2][3] = {{"7", "Engine Speed", "Missing"}, {"2", "Coolant Temp", "Address + Size Mismatch"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid->cellText(row, column), expected[row][column]) << row << "," << column;
    EXPECT_EQ(dialog->errors()->columnHeaderText(0, vorn::ModelIndex()), "Row");
    EXPECT_EQ(dialog->errors()->columnHeaderText(1, vorn::ModelIndex()), "Entry");
    EXPECT_EQ(dialog->errors()->columnHeaderText(2, vorn::ModelIndex()), "Error");
    EXPECT_EQ(dialog->setupWindow(), owner);
    // Once laid out on screen the columns hold their own widths.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    vorn::testing_support::runLoopUntil([&] { return grid->GetClientSize().x > 0; });
    // These widths are unscaled and pass through scaleInt for the dialog before they are compared;
    // at a scale of 1 they add up to 720.
    const int widths[3] = {120, 300, 300};
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(int(grid->columnAxis()->size(column)), vorn::gui::wx::scaleInt(dialog, widths[column])) << column;
    EXPECT_GT(grid->columnAxis()->totalSize(), grid->GetClientSize().x) << "the grid scrolls across";
    keepScreenshot(dialog, "intlog-setup-errors.png");

    // "Close" ends the window, which then goes away by itself.
    wxWeakRef<wxWindow> alive(dialog);
    auto* close = wxWindow::FindWindowByName("close", dialog);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetId(), wxID_OK);
    // The click is built by hand and given straight to the button's handler, so it depends on
    // neither the pointer nor the focus.
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
    // A top-level window is deleted from the event loop, not inside the click, so the loop must
    // run before the weak reference clears. The owner is destroyed after its dialog.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return alive.get() == nullptr; }));
    owner->Destroy();
}

}  // namespace
