// The guarded run of a user action and the one-item fill of a window, on
// real windows.
#include "framework/gui/shell/ActionRuns.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/sizer.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

namespace gw = vorn::gui::wx;
using vorn::String;

// Boxes kept as text, as during an automation call.
struct KeptBoxes {
    // The depth is a counter, so these scopes can nest. Clearing the last error lets a case that
    // shows nothing read back empty instead of the text of the case before.
    KeptBoxes() {
        ++gw::automationCallDepth();
        gw::automationLastError().clear();
    }
    ~KeptBoxes() { --gw::automationCallDepth(); }
};

TEST(RunShowingErrors, EachKindOfErrorShowsItsTextAndNothingThrowsOn) {
    vorn::testing_support::TestFrame frame("runs");
    // The UTF-8 literals are split after the escape because a hex escape takes every hex digit
    // that follows, and the f of the next word is one.
    const struct {
        const char* name;
        std::function<void()> action;
        bool failed;
        const char* shown;
    } cases[] = {
        {"returns", [] {}, false, ""},
        {"the program's exception", [] { throw vorn::Exception(String("Folder missing")); }, true, "Folder missing"},
        {"a standard exception in UTF-8", [] { throw std::runtime_error("Drosselklappe \xc3\xb6" "ffnet"); }, true,
         "Drosselklappe \xc3\xb6" "ffnet"},
        {"anything else", [] { throw 7; }, true, "Unspecified Exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptBoxes boxes;
        bool result = false;
        EXPECT_NO_THROW(result = gw::runShowingErrors(frame.frame, c.action));
        EXPECT_EQ(result, c.failed);
        EXPECT_EQ(std::string(gw::automationLastError().ToUTF8()), c.shown);
    }
}

TEST(FillWindow, TheContentFillsTheWindowInsideTheDefaultSpacing) {
    vorn::testing_support::TestFrame frame("fill");
    auto* panel = new wxPanel(frame.frame);
    auto* content = new wxPanel(panel);
    content->SetMinSize(wxSize(120, 80));
    // The spec asks for proportion 0, no flags and a border of 3, so the checks below prove that
    // fillWindow replaces all three with its own values.
    wxSizer* sizer = gw::fillWindow(panel, gw::SizerItemSpec(content).proportion(0).flags(0).border(3));
    ASSERT_NE(sizer, nullptr);
    EXPECT_EQ(panel->GetSizer(), sizer);
    ASSERT_EQ(sizer->GetItemCount(), 1u);
    // The size_t picks the lookup by index; a plain 0 could also be read as a null pointer.
    wxSizerItem* item = sizer->GetItem(size_t(0));
    EXPECT_EQ(item->GetWindow(), content);
    EXPECT_EQ(item->GetProportion(), 1);
    EXPECT_EQ(item->GetFlag() & (wxEXPAND | wxALL), wxEXPAND | wxALL);
    const int gap = gw::defaultSpacing();
    EXPECT_EQ(item->GetBorder(), gap);
    // The border counts on both sides: with a spacing of 5 the minimum is 130 by 90.
    EXPECT_EQ(panel->GetMinSize(), wxSize(120 + 2 * gap, 80 + 2 * gap)) << "the window's size hints follow";
    EXPECT_EQ(gw::fillWindow(nullptr, gw::SizerItemSpec(content)), nullptr);
}

}  // namespace
