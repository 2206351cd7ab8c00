// The add-button dialog driven with the pointer and keyboard under a
// virtual display: its OK rule, the switching of the choice by editing, the
// command list and the answers read after the modal run.
#include "app/gui/workspace/AddButtonDialog.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

namespace vorn {
namespace {

using Driver = testing_support::ModalDriver<AddButtonDialog>;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

const AddButtonCommands kCommands{{"zeta", "alpha", "Mid"}, {"actions/help", "actions/ecuInfo", "actions/openCalibration"}};

struct Seen {
    bool okEnabled = false;
    bool labelChosen = false;
};

TEST(AddButtonDialog, ListsTheWizardsSortedThenTheCommandsInTableOrder) {
    TestFrame frame("add button", wxSize(300, 200), false);
    auto* dialog = new AddButtonDialog(frame.frame, kCommands);
    EXPECT_EQ(dialog->GetTitle(), "Add Button");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    const std::vector<std::string> expected{"wizard/Mid",   "wizard/alpha",    "wizard/zeta",
                                            "actions/help", "actions/ecuInfo", "actions/openCalibration"};
    ASSERT_EQ(dialog->actionCombo->GetCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(dialog->actionCombo->itemText(int(i)).utf8_string(), expected[i]);
    // Picking an item selects the action choice.
    EXPECT_TRUE(dialog->labelChosen());
    dialog->actionCombo->SetSelection(3);
    EXPECT_FALSE(dialog->labelChosen());
    EXPECT_EQ(dialog->commandKey(), "actions/help");
    EXPECT_TRUE(dialog->okButton->IsEnabled());
    dialog->Destroy();
}

TEST(AddButtonDialog, AnImmediateOkAsksForALabelledButtonWithAnEmptyLabel) {
    TestFrame frame("add button");
    auto* dialog = new AddButtonDialog(frame.frame, kCommands);
    Seen atOpen;
    std::vector<Driver::Step> steps{[&](AddButtonDialog* d) {
        atOpen.okEnabled = d->okButton->IsEnabled();
        atOpen.labelChosen = d->labelChosen();
    }};
    for (auto& step : Driver::clickId(wxID_OK)) steps.push_back(step);
    Driver driver(steps);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(atOpen.okEnabled);
    EXPECT_TRUE(atOpen.labelChosen);
    EXPECT_TRUE(dialog->labelChosen());
    EXPECT_EQ(dialog->label(), "");
    dialog->Destroy();
}

// Moves the pointer onto the window's centre, waits until it is there, and
// clicks.
::testing::AssertionResult clickOn(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    wxUIActionSimulator input;
    input.MouseMove(centre);
    if (!runLoopUntil([&] { return wxGetMousePosition() == centre; }))
        return ::testing::AssertionFailure() << "the pointer did not arrive";
    input.MouseClick();
    return ::testing::AssertionSuccess();
}

TEST(AddButtonDialog, TheChoiceFollowsWhatIsEditedAndOkNeedsTheChosenText) {
    TestFrame frame("add button");
    auto* dialog = new AddButtonDialog(frame.frame, kCommands);
    dialog->Show();
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen() && dialog->okButton->IsShownOnScreen(); }));

    // "Action" with an empty command: OK off.
    ASSERT_TRUE(clickOn(dialog->actionChoice));
    ASSERT_TRUE(runLoopUntil([&] { return !dialog->labelChosen(); }));
    EXPECT_FALSE(dialog->okButton->IsEnabled());

    // A typed key, known to no command, is taken as it stands.
    wxWindow* comboText = dialog->actionCombo->GetTextCtrl();
    ASSERT_NE(comboText, nullptr);
    ASSERT_TRUE(clickOn(comboText));
    ASSERT_TRUE(runLoopUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus == comboText || focus == dialog->actionCombo;
    })) << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"no focus");
    wxUIActionSimulator().Text("actions/none");
    ASSERT_TRUE(runLoopUntil([&] { return dialog->commandKey() == "actions/none"; })) << dialog->commandKey();
    EXPECT_FALSE(dialog->labelChosen());
    EXPECT_TRUE(dialog->okButton->IsEnabled());

    // Typing a label while "Action" is selected switches back to "Label".
    ASSERT_TRUE(clickOn(dialog->labelEdit));
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(dialog->labelEdit); }));
    wxUIActionSimulator().Text("Go");
    ASSERT_TRUE(runLoopUntil([&] { return dialog->label() == "Go"; })) << dialog->label();
    EXPECT_TRUE(dialog->labelChosen());
    EXPECT_TRUE(dialog->okButton->IsEnabled());

    // An emptied label turns OK off again.
    dialog->labelEdit->setText(String());
    EXPECT_TRUE(dialog->labelChosen());
    EXPECT_FALSE(dialog->okButton->IsEnabled());
    EXPECT_EQ(dialog->commandKey(), "actions/none");
    dialog->Destroy();
}

}  // namespace
}  // namespace vorn
