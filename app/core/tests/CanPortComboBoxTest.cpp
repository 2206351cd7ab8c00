#include "app/core/CanPortComboBox.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

TEST(CanPortComboBox, ListsThePortsPresentAndReportsWhatTheUserChooses) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "ports");
    auto* combo = new CanPortComboBox(frame);
    const std::vector<CanPortID>& rows = combo->portModel().rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().type, CanPortID::TypeUdp) << "CAN over UDP is always there, last";
    EXPECT_EQ(combo->portModel().traits.columns.at(0).titleText(), String("CAN Port"));
    EXPECT_TRUE(combo->selectedPort().isEmpty());

    std::vector<CanPortID> reported;
    combo->portChanged.connect([&](const CanPortID& port) { reported.push_back(port); });
    wxKeyEvent up(wxEVT_KEY_DOWN);
    up.m_keyCode = WXK_UP;  // nothing chosen yet: the first row
    up.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(up);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].type, rows[0].type);
    EXPECT_EQ(reported[0].dev, rows[0].dev);
    EXPECT_EQ(combo->GetValue(), rows[0].name);

    // Choosing from code goes by type and device, not by name.
    combo->setSelectedPort(CanPortID(String("renamed"), CanPortID::TypeUdp, 0));
    EXPECT_EQ(combo->selectedPort().type, CanPortID::TypeUdp);
    EXPECT_EQ(combo->GetValue(), "CAN over UDP");
    EXPECT_EQ(reported.back().type, CanPortID::TypeUdp);
    combo->setSelectedPort(CanPortID(String("gone"), CanPortID::TypeKvaser, 99));
    EXPECT_TRUE(combo->selectedPort().isEmpty()) << "a port not present chooses no row";
    EXPECT_TRUE(reported.back().isEmpty()) << "no row reports the empty identity";
    frame->Destroy();
    testing_support::runLoopFor(10ms);
}

}  // namespace
}  // namespace vorn::gui::wx
