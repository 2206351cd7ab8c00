/*
 * Checks which handlers run when events are sent straight to a frame through EventProxy
 * connections, and the order in which a DivBoxSizer holds its parts. No event loop runs, so
 * results can be checked at once.
 */
#include "framework/gui/shell/EventProxy.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

TEST(EventProxy, DelegatesRunWithoutAReceiverAndFollowTheirId) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "proxy");
    std::vector<int> seen;
    // Given no id, this connection takes button events of any id, so id 3 ends up here.
    EventProxy::connect(frame, wxEVT_BUTTON, [&seen](wxEvent& e) { seen.push_back(e.GetId()); });
    EventProxy::connect(
        frame, wxEVT_BUTTON, [&seen](wxEvent&) { seen.push_back(-7); }, 7);
    for (int id : {3, 7}) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(event);
    }
    // Id 3 matched before, but the event type differs, so seen must stay at two entries.
    wxCommandEvent other(wxEVT_CHECKBOX, 3);
    frame->ProcessWindowEvent(other);
    // Connections are searched newest first; both of id 7 run only when the
    // first lets the event go on, which a delegate does not.
    EXPECT_EQ(seen, (std::vector<int>{3, -7}));
    EXPECT_EQ(&EventProxy::instance(), &EventProxy::instance());
    delete frame;
}

TEST(DivBoxSizer, CaptionThenAGapThenTheItems) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "div");
    auto* sizer = new DivBoxSizer(frame, "Group");
    frame->SetSizer(sizer);
    auto* item = new wxWindow(frame, wxID_ANY);
    sizer->Add(item);
    // One Add gives three items because the divider and the spacer are already in the sizer.
    ASSERT_EQ(sizer->GetItemCount(), 3u);
    EXPECT_EQ(sizer->GetItem(size_t(0))->GetWindow(), sizer->divider());
    EXPECT_EQ(sizer->divider()->GetLabel(), "Group");
    EXPECT_TRUE(sizer->GetItem(size_t(1))->IsSpacer());
    EXPECT_EQ(sizer->GetItem(size_t(1))->GetSize().y, defaultSpacing());
    EXPECT_EQ(sizer->GetItem(size_t(2))->GetWindow(), item);
    // Also destroys the sizer and the child windows, which the frame owns.
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
