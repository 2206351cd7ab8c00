/*
 * Checks which signals a ToggleButton gives and in what order: valueChanged, then
 * wxEVT_TOGGLEBUTTON at the parent frame, then clicked. The fixture writes all three to one log,
 * so their order shows as well as their number. A click gives all of them, while SetValue() and an
 * update-UI handler give valueChanged alone.
 */
#include "framework/gui/controls/ToggleButton.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

struct ToggleButtonTest : ::testing::Test {
    ToggleButtonTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "toggle", wxPoint(40, 40), wxSize(200, 100));
        button = new ToggleButton(frame, "Bold");
        button->valueChanged.connect([this](bool v) { log.push_back(std::string("value ") + (v ? "1" : "0")); });
        button->clicked.connect([this](bool v) { log.push_back(std::string("clicked ") + (v ? "1" : "0")); });
        // Bound at the frame, so this also proves that the event travels up from the button to its
        // parent.
        frame->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) {
            log.push_back(std::string("event ") + (e.GetInt() ? "1" : "0"));
            EXPECT_EQ(e.GetEventObject(), button);
        });
        frame->Show();
    }
    ~ToggleButtonTest() override { delete frame; }
    wxFrame* frame;
    ToggleButton* button;
    std::vector<std::string> log;
};

TEST_F(ToggleButtonTest, ClickTogglesAndSignalsInOrder) {
    button->click();
    EXPECT_TRUE(button->GetValue());
    EXPECT_TRUE(button->isPressed());
    button->click();
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(log, (std::vector<std::string>{"value 1", "event 1", "clicked 1", "value 0", "event 0", "clicked 0"}));
}

TEST_F(ToggleButtonTest, SetValueTellsOnlyChanges) {
    button->SetValue(false);
    EXPECT_TRUE(log.empty());
    button->SetValue(true);
    // Already true, so nothing is logged.
    button->SetValue(true);
    EXPECT_EQ(log, (std::vector<std::string>{"value 1"}));

    wxCommandEvent command(wxEVT_TOGGLEBUTTON, button->GetId());
    command.SetInt(0);
    command.SetEventObject(button);
    // Takes the new value from the event's 0 and passes the event on, but clicked stays silent.
    button->Command(command);
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(log, (std::vector<std::string>{"value 1", "value 0", "event 0"}));
}

// An update-UI handler's check state is followed without a click signal.
TEST_F(ToggleButtonTest, FollowsUpdateUiCheckState) {
    bool checked = true;
    // Holds checked by reference, so the second update sees the new value.
    button->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& e) { e.Check(checked); });
    button->UpdateWindowUI(wxUPDATE_UI_NONE);
    EXPECT_TRUE(button->GetValue());
    checked = false;
    button->UpdateWindowUI(wxUPDATE_UI_NONE);
    EXPECT_FALSE(button->GetValue());
    EXPECT_EQ(log, (std::vector<std::string>{"value 1", "value 0"}));
}

}  // namespace
}  // namespace vorn::gui::wx
