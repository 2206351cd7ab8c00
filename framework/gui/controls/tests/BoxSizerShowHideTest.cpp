#include "framework/gui/controls/Layout.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

// Three items, the middle one a nested sizer of one window: the gap follows
// what is shown, and a nested sizer with nothing shown takes no gap.
TEST(BoxSizerShowHide, GapsFollowTheShownItems) {
    struct Case {
        bool first, nestedChild, last;
        int width;                  // minimum width
        std::vector<int> positions;  // x of each shown window, in order
    };
    const Case cases[] = {
        {true, true, true, 40 * 3 + 2 * 7, {0, 47, 94}},
        {false, true, true, 40 * 2 + 7, {0, 47}},
        {true, false, true, 40 * 2 + 7, {0, 47}},
        {true, true, false, 40 * 2 + 7, {0, 47}},
        {false, false, true, 40, {0}},
        {false, false, false, 0, {}},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gaps");
    auto make = [frame] {
        auto* w = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(40, 20));
        w->SetMinSize(wxSize(40, 20));
        return w;
    };
    wxWindow* first = make();
    wxWindow* inner = make();
    wxWindow* last = make();
    auto* sizer = new BoxSizer(wxHORIZONTAL, 7);
    auto* nested = new wxBoxSizer(wxVERTICAL);
    nested->Add(inner);
    sizer->Add(first);
    sizer->Add(nested);
    sizer->Add(last);
    frame->SetSizer(sizer);
    for (const auto& c : cases) {
        first->Show(c.first);
        inner->Show(c.nestedChild);
        last->Show(c.last);
        EXPECT_EQ(sizer->CalcMin().x, c.width) << c.first << c.nestedChild << c.last;
        sizer->SetDimension(wxPoint(0, 0), wxSize(400, 20));
        std::vector<int> positions;
        for (wxWindow* w : {first, inner, last})
            if (w->IsShown())
                positions.push_back(w->GetPosition().x);
        EXPECT_EQ(positions, c.positions) << c.first << c.nestedChild << c.last;
    }
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
