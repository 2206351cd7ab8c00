// The options page through the X server: boxes clicked and a margin typed,
// each reaching the view at once.
#include "logdata/config/gui/LogViewOptionsPanel.h"

#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <array>
#include <chrono>
#include <string>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using Option = LogViewOptionsPanel::Option;

// The options of a new view, and every write counted.
struct View : LogViewOptionsHost {
    // The values are matched to Option by position. The single false stands at index 7, which is
    // ShowViewBox in the order the help and label tables below use.
    std::array<bool, LogViewOptionsPanel::OptionCount> flags{true, true, true, true, true, true, true, false, true};
    int margin = 40;
    // Shared by the flags and the margin. It grows even when a write repeats the stored value, so
    // a needless write by the panel shows up in the count.
    int writes = 0;

    bool trackGlobalViewRange() const override { return flags[Option::TrackGlobalViewRange]; }
    bool highlightNonPrimary() const override { return flags[Option::HighlightNonPrimary]; }
    bool showSamplePoints() const override { return flags[Option::ShowSamplePoints]; }
    bool showLapStrip() const override { return flags[Option::ShowLapStrip]; }
    bool showSegmentStrip() const override { return flags[Option::ShowSegmentStrip]; }
    // The host interface speaks of overlays where the panel's option speaks of layers; both
    // accessors use the ShowLayers flag.
    bool showOverlays() const override { return flags[Option::ShowLayers]; }
    bool showLegends() const override { return flags[Option::ShowLegends]; }
    bool showViewBox() const override { return flags[Option::ShowViewBox]; }
    bool showMarkers() const override { return flags[Option::ShowMarkers]; }
    int xMargin() const override { return margin; }
    void set(Option o, bool on) {
        flags[o] = on;
        ++writes;
    }
    void setTrackGlobalViewRange(bool on) override { set(Option::TrackGlobalViewRange, on); }
    void setHighlightNonPrimary(bool on) override { set(Option::HighlightNonPrimary, on); }
    void setShowSamplePoints(bool on) override { set(Option::ShowSamplePoints, on); }
    void setShowLapStrip(bool on) override { set(Option::ShowLapStrip, on); }
    void setShowSegmentStrip(bool on) override { set(Option::ShowSegmentStrip, on); }
    void setShowOverlays(bool on) override { set(Option::ShowLayers, on); }
    void setShowLegends(bool on) override { set(Option::ShowLegends, on); }
    void setShowViewBox(bool on) override { set(Option::ShowViewBox, on); }
    void setShowMarkers(bool on) override { set(Option::ShowMarkers, on); }
    // Stores what it is given without holding it to a range, so a margin of 4096 seen after a
    // larger entry was limited before it got here.
    void setXMargin(int pixels) override {
        margin = pixels;
        ++writes;
    }
};

class LogViewOptionsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "options", wxPoint(40, 40), wxSize(360, 420));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    void TearDown() override {
        // A top-level window is deleted later from the event loop, not inside Destroy, so the loop
        // runs briefly to let that happen before the next test.
        frame->Destroy();
        runLoopFor(10ms);
    }
    // Adds a panel to the fixture's frame, which owns it as its parent, and returns once it is on
    // screen. Simulated clicks need real screen positions, so layout, showing and raising come
    // first. The expectation does not stop the test; a panel that stays hidden is still returned.
    LogViewOptionsPanel* show(View& view) {
        auto* panel = new LogViewOptionsPanel(frame, view);
        sizer->Add(panel, 1, wxEXPAND);
        frame->Layout();
        frame->Show();
        frame->Raise();
        EXPECT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));
        runLoopFor(40ms);
        return panel;
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

TEST_F(LogViewOptionsPanelTest, ANewViewShowsEveryBoxTickedButTheViewBoxAndClicksReachIt) {
    View view;
    LogViewOptionsPanel* panel = show(view);
    // Both tables are indexed by Option, so a new or moved option needs its entry at the same
    // position in each.
    const char* const help[] = {"LogViewOptionsPanel/trackGlobalViewRange", "LogViewOptionsPanel/highlightNonPrimaryAreas",
                                "LogViewOptionsPanel/showSamplePoints",     "LogViewOptionsPanel/showLapStrip",
                                "LogViewOptionsPanel/showSegmentStrip",     "LogViewOptionsPanel/showLayers",
                                "LogViewOptionsPanel/showLegends",          "LogViewOptionsPanel/showViewBox",
                                "LogViewOptionsPanel/showMarkers"};
    const char* const labels[] = {"Track global view range", "Highlight non-primary areas", "Show sample points",
                                  "Show lap strip",          "Show segment strip",          "Show layers",
                                  "Show legends",            "Show view box",               "Show markers"};
    for (int i = 0; i < LogViewOptionsPanel::OptionCount; ++i) {
        vorn::gui::wx::CheckBox* box = panel->checkBox(Option(i));
        EXPECT_EQ(box->GetValue(), i != Option::ShowViewBox) << i;
        EXPECT_EQ(box->GetLabel(), wxString(labels[i]));
        EXPECT_EQ(vorn::helpIdOf(box), help[i]);
    }
    EXPECT_EQ(vorn::helpIdOf(panel->marginSpin()), "LogViewOptionsPanel/marginSize");
    EXPECT_EQ(view.writes, 0) << "showing the page writes nothing";

    wxUIActionSimulator sim;
    for (int i = 0; i < LogViewOptionsPanel::OptionCount; ++i) {
        // Comparing with the value before the click lets one loop serve boxes that start ticked
        // and the one that starts clear.
        const bool before = view.flags[size_t(i)];
        const wxRect r = panel->checkBox(Option(i))->GetScreenRect();
        // Six pixels in from the left edge aims at the tick box, whatever the length of the label.
        sim.MouseMove(r.x + 6, r.y + r.height / 2);
        sim.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return view.flags[size_t(i)] != before; }, 30s)) << labels[i];
        // One click may cause one write: after the third box, i is 2 and the count has to be 3.
        EXPECT_EQ(view.writes, i + 1) << labels[i];
        // Boxes up to i have been flipped already, so the start values are compared for the later
        // ones alone. After the first click, indices 1 to 8 must be as they began.
        for (int j = 0; j < LogViewOptionsPanel::OptionCount; ++j)
            if (j > i) {
                EXPECT_EQ(view.flags[size_t(j)], j != Option::ShowViewBox) << "only " << labels[i] << " moved";
            }
    }
}

TEST_F(LogViewOptionsPanelTest, TheMarginIsHeldToItsRangeBothWays) {
    struct Case {
        int stored;
        int shown;
    };
    for (const Case c : {Case{5000, 4096}, Case{-3, 0}, Case{25, 25}}) {
        View view;
        view.margin = c.stored;
        auto* panel = new LogViewOptionsPanel(frame, view);
        EXPECT_EQ(panel->marginSpin()->intValue(), c.shown) << c.stored;
        // The panel is destroyed before the view it was built over leaves scope at the end of the
        // pass.
        panel->Destroy();
    }

    View view;
    LogViewOptionsPanel* panel = show(view);
    EXPECT_EQ(panel->marginSpin()->intValue(), 40);
    // Selecting the old text first makes the typed digits replace it; Return then commits them. A
    // failed assertion here leaves the lambda alone, not the test, so the wait after each call is
    // what catches a lost entry.
    const auto type = [&](const char* text) {
        ASSERT_TRUE(focusAndWait(panel->marginSpin()->edit()));
        panel->marginSpin()->edit()->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        sim.Char(WXK_RETURN);
    };
    type("120");
    ASSERT_TRUE(runLoopUntil([&] { return view.margin == 120; }, 30s));
    type("99999");
    // The view must receive the limited value, not 99999 with the limit applied to the display
    // alone.
    ASSERT_TRUE(runLoopUntil([&] { return view.margin == 4096; }, 30s));
    EXPECT_EQ(panel->marginSpin()->intValue(), 4096);
}

}  // namespace
}  // namespace yev
