// The in-cell text editor: its name, background and place, the edit 7
// pixels below the centre of the room around it, and the font handed on.
#include "app/gui/tables/CellEdit.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/font.h>

TEST(CellEdit, SitsOverTheCellWithItsEditBelowTheCentre) {
    vorn::testing_support::TestFrame frame{"cell edit", wxSize(300, 200)};
    auto* editor = new CellEdit(frame.frame, vorn::String(L"12.5"), wxBORDER_NONE | wxTE_CENTRE, wxRect(20, 30, 120, 80));
    EXPECT_EQ(editor->GetName(), wxString("CellEdit"));
    EXPECT_EQ(editor->GetRect(), wxRect(20, 30, 120, 80));
    EXPECT_EQ(editor->GetBackgroundColour(), vorn::gui::wx::themeColour(5));
    ASSERT_NE(editor->edit(), nullptr);
    EXPECT_EQ(editor->edit()->GetValue(), wxString("12.5"));
    EXPECT_TRUE(editor->edit()->HasFlag(wxTE_CENTRE));

    const wxRect edit = editor->edit()->GetRect();
    EXPECT_EQ(edit.x, 0);
    EXPECT_EQ(edit.width, 120);
    // The height left once the 7 pixel spacer and the edit are taken off. An edit 24 pixels high
    // would leave 49, so its top would be at 7 + 24 = 31, counted from the editor's own top and
    // not the frame's.
    const int room = 80 - 7 - edit.height;
    EXPECT_EQ(edit.y, 7 + room / 2) << "the fixed spacer sits above the edit";

    wxFont larger = editor->GetFont();
    // A larger font can change the height of the edit, so the expected top is worked out again
    // from the new height; keeping the old top would leave it off centre.
    larger.SetPointSize(larger.GetPointSize() + 6);
    editor->SetFont(larger);
    EXPECT_EQ(editor->edit()->GetFont().GetPointSize(), larger.GetPointSize());
    const wxRect after = editor->edit()->GetRect();
    EXPECT_EQ(after.y, 7 + (80 - 7 - after.height) / 2) << "laid out again";
    editor->Destroy();
}
