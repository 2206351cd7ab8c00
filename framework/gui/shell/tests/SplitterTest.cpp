/*
 * Checks how a splitter divides its length between two panes, first in the plain geometry
 * functions, then in the Splitter window and last in the SplitterLayout sizer. A pair of numbers
 * sets the mode: -1 for both halves the space, one number fixes that pane, and two numbers share
 * the space in proportion. The same pair moves through sash drags, the state text and the
 * settings, and the pane sizes follow from it at each layout. The drag test uses simulated mouse
 * input and needs a shown frame and a running loop.
 */
#include "framework/gui/shell/Splitter.h"

#include "framework/core/Settings.h"
#include "framework/gui/controls/Layout.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

TEST(SplitterGeometryTest, ModesAndMinimums) {
    const int t = 5;
    struct Case {
        int length, a, b, minimum;
        int first, second;
    };
    // length is the client length: the available length is length - t.
    for (const Case& c : {Case{405, -1, -1, 24, 200, 200}, Case{205, 100, 300, 24, 50, 150},
                          Case{405, -1, 120, 24, 280, 120}, Case{605, -1, 120, 24, 480, 120},
                          Case{405, 250, -1, 24, 250, 150}, Case{405, 390, -1, 24, 376, 24},
                          Case{45, -1, -1, 24, 24, 24}, Case{405, 0, 0, 24, 24, 376}}) {
        // The argument 1 sets the panes side by side and 0 stacks them.
        const SplitterGeometry side = splitPanes(wxRect(0, 0, c.length, 50), 1, c.a, c.b, t, c.minimum, c.minimum);
        EXPECT_EQ(side.first.width, c.first) << c.length << " " << c.a << "," << c.b;
        EXPECT_EQ(side.second.width, c.second) << c.length << " " << c.a << "," << c.b;
        EXPECT_EQ(side.second.x, side.first.width + t);
        EXPECT_EQ(side.sash, wxRect(c.first, 0, t, 50));
        // The origin (7, 3) shows that the area's offset is carried into both panes: a first pane
        // of 200 puts the second at y = 3 + 200 + 5 = 208.
        const SplitterGeometry stacked = splitPanes(wxRect(7, 3, 50, c.length), 0, c.a, c.b, t, c.minimum, c.minimum);
        EXPECT_EQ(stacked.first, wxRect(7, 3, 50, c.first));
        EXPECT_EQ(stacked.second, wxRect(7, 3 + c.first + t, 50, c.second));
    }
    // An area shorter than the sash must not give a negative available length: 3 - 5 would be -2.
    EXPECT_EQ(splitPanes(wxRect(0, 0, 3, 3), 1, -1, -1, t, 0, 0).available, 2);
}

TEST(SplitterGeometryTest, ASashMoveKeepsTheMode) {
    struct Case {
        int a, b, position;
        int newA, newB;
    };
    // With 400 available, a sash at 150 means 150 and 250. Only the numbers already in use are
    // replaced, so a fixed first pane stays 150,-1 and a fixed second one becomes -1,250; -1,-1
    // turns into a full pair.
    for (const Case& c : {Case{-1, -1, 150, 150, 250}, Case{100, -1, 150, 150, -1}, Case{-1, 100, 150, -1, 250},
                          Case{100, 300, 150, 150, 250}}) {
        int a = c.a, b = c.b;
        pairAfterSashMove(c.position, 400, a, b);
        EXPECT_EQ(a, c.newA);
        EXPECT_EQ(b, c.newB);
    }
    EXPECT_EQ(clampSashPosition(5, 400, 24, 30), 24);
    EXPECT_EQ(clampSashPosition(390, 400, 24, 30), 370);
    // Two minimums of 24 do not fit into 40. The upper limit would be 40 - 24 = 16, and the first
    // pane's minimum wins.
    EXPECT_EQ(clampSashPosition(10, 40, 24, 24), 24);
}

TEST(SplitterGeometryTest, StateTextThroughTheSplitter) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "state");
    auto* splitter = new Splitter(frame);
    splitter->split(new wxPanel(frame), new wxPanel(frame), 1);
    EXPECT_EQ(splitter->saveState(), String("-1,-1"));
    struct Case {
        const char* text;
        int a, b;
    };
    // An empty text and one that asks for nothing leave the pair alone.
    for (const Case& c : {Case{"300", 300, -1}, Case{"", 300, -1}, Case{"-1,180", -1, 180}, Case{"-1,-1", -1, 180},
                          Case{"250,-1", 250, -1}}) {
        splitter->restoreState(c.text);
        int a = 0, b = 0;
        splitter->getSashPosition(&a, &b);
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
    }
    EXPECT_EQ(splitter->saveState(), String("250,-1"));
    delete frame;
}

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "splitter", wxPoint(30, 30), wxSize(500, 300));
        splitter = new Splitter(frame);
        first = new wxPanel(frame);
        second = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(splitter, 1, wxEXPAND);
        frame->SetSizer(sizer);
    }
    void TearDown() override {
        // A test may have made this frame the top window, so the application lets go of it before
        // it is deleted. The deletion takes the splitter and the panes along as its children.
        wxTheApp->SetTopWindow(nullptr);
        delete frame;
    }
    // The size event is processed by hand, so the panes are laid out when this returns, without a
    // shown frame or a run of the loop.
    void resize(int width, int height) {
        splitter->SetSize(width, height);
        wxSizeEvent event(wxSize(width, height));
        event.SetEventObject(splitter);
        splitter->GetEventHandler()->ProcessEvent(event);
    }
    wxFrame* frame;
    Splitter* splitter;
    wxWindow* first;
    wxWindow* second;
};

TEST_F(SplitterTest, PanesFollowTheModeAndZoom) {
    splitter->split(first, second, 1);
    EXPECT_EQ(first->GetParent(), splitter);
    EXPECT_TRUE(splitter->sash()->IsShown());
    EXPECT_TRUE(splitter->isSplit());
    const int t = splitter->thickness();
    EXPECT_EQ(t, defaultSpacing());
    // Adding the sash thickness leaves exactly 400 for the panes; the sizes below rely on that.
    resize(400 + t, 100);
    EXPECT_EQ(first->GetSize(), wxSize(200, 100));
    EXPECT_EQ(second->GetRect(), wxRect(200 + t, 0, 200, 100));
    EXPECT_EQ(splitter->sash()->GetRect(), wxRect(200, 0, t, 100));

    int announced = 0;
    splitter->positionChanged.connect([&] { ++announced; });
    splitter->setSashPosition(-1, 120);
    // The second pane is now fixed at 120, so the first gets 400 - 120 = 280; when the window
    // grows, only the first pane grows.
    EXPECT_EQ(first->GetSize().x, 280);
    EXPECT_EQ(announced, 1);
    resize(600 + t, 100);
    EXPECT_EQ(second->GetSize().x, 120);
    EXPECT_EQ(announced, 1);  // the pair did not change

    splitter->zoom(second);
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(splitter->sash()->IsShown());
    EXPECT_EQ(second->GetRect(), wxRect(0, 0, 600 + t, 100));
    EXPECT_FALSE(splitter->isSplit());
    splitter->zoom(frame);  // not a pane: the zoom stays
    EXPECT_EQ(splitter->zoomed(), second);
    splitter->unzoom();
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(splitter->sash()->IsShown());
    EXPECT_EQ(second->GetSize().x, 120);
    // Collapsing one pane amounts to zooming the other.
    splitter->collapse(second);
    EXPECT_EQ(splitter->zoomed(), first);
}

TEST_F(SplitterTest, MinimumsAndBestSize) {
    first->SetMinSize(wxSize(60, 30));
    second->SetMinSize(wxSize(40, 50));
    splitter->split(first, second, 0);
    const int t = splitter->thickness();
    // Minimums add up along the split, together with the sash, while across it the larger one
    // counts: 60 out of 60 and 40.
    EXPECT_EQ(splitter->GetMinSize(), wxSize(60, 30 + t + 50));
    resize(200, 40 + t);
    // Too small for the minimums: both get them and overflow.
    EXPECT_EQ(first->GetSize().y, 30);
    EXPECT_EQ(second->GetSize().y, 50);
    EXPECT_GE(splitter->GetBestSize().y, 30 + t + 50);

    // One pane gets everything and gives its minimum.
    splitter->split(first, nullptr, 1);
    EXPECT_FALSE(splitter->sash()->IsShown());
    EXPECT_EQ(splitter->GetMinSize(), wxSize(60, 30));
    resize(300, 200);
    EXPECT_EQ(first->GetRect(), wxRect(0, 0, 300, 200));
}

TEST_F(SplitterTest, DeferredCheckSendsSizingToThePanes) {
    splitter->split(first, second, 1);
    std::vector<wxWindow*> sized;
    for (wxWindow* pane : {first, second})
        pane->Bind(wxEVT_SIZING, [&sized, pane](wxSizeEvent& e) {
            sized.push_back(pane);
            EXPECT_EQ(e.GetRect().GetSize(), pane->GetSize());
        });
    resize(300, 100);
    // The events come from a deferred check, so nothing arrives until the loop runs.
    ASSERT_TRUE(runLoopUntil([&] { return sized.size() == 2; }, 30s));
    // The same size again changes no pane, so the count has to stay at two.
    resize(300, 100);
    runLoopFor(50ms);
    EXPECT_EQ(sized.size(), 2u);
}

// Through the X server: drag the sash, store the state, restore it into
// another splitter.
class SplitterInput : public SplitterTest {};

TEST_F(SplitterInput, SashDragStoredAndRestored) {
    splitter->split(first, second, 1);
    // The pair 150,-1 fixes the first pane, which the drag below has to preserve.
    splitter->setSashPosition(150, -1);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    frame->Layout();
    ASSERT_TRUE(runLoopUntil([&] { return splitter->IsShownOnScreen() && first->GetSize().x == 150; }, 30s));
    runLoopFor(100ms);
    // Aims 2 pixels into the sash so that the press lands on it and not on a pane.
    const wxPoint grip = splitter->sash()->GetScreenPosition() + wxPoint(2, 40);
    wxUIActionSimulator sim;
    sim.MouseMove(grip);
    runLoopFor(50ms);
    sim.MouseDown();
    ASSERT_TRUE(runLoopUntil([&] { return splitter->sash()->HasCapture(); }, 30s));
    // Five moves of 10 pixels shift the sash by 50 in all, from 150 to 200. The loop runs after
    // each one so that the motion is delivered.
    for (int step = 1; step <= 5; ++step) {
        sim.MouseMove(grip + wxPoint(10 * step, 0));
        runLoopFor(30ms);
    }
    // The hint exists only during the drag; it is gone again after the release.
    ASSERT_TRUE(runLoopUntil([&] { return splitter->sash()->hint() != nullptr; }, 30s));
    SplitterHint* hint = splitter->sash()->hint();
    EXPECT_EQ(hint->GetName(), "SplitterHint");
    // Xvfb has no compositor: the fallback hint is an opaque black bar.
    if (!hint->isTranslucent()) {
        EXPECT_EQ(hint->GetBackgroundColour(), *wxBLACK);
    }
    EXPECT_FALSE(hint->AcceptsFocus());
    // The panes wait for the release.
    EXPECT_EQ(first->GetSize().x, 150);
    sim.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return first->GetSize().x == 200; }, 30s));
    EXPECT_EQ(splitter->sash()->hint(), nullptr);
    int a = 0, b = 0;
    splitter->getSashPosition(&a, &b);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, -1);  // first-fixed stays first-fixed

    Settings settings;
    splitter->stateSetting("NewCalibration/ecu/splitter")->save(settings);
    EXPECT_EQ(settings.value("NewCalibration/ecu/splitter").toString(), String("200,-1"));

    auto* other = new Splitter(frame);
    auto* left = new wxPanel(frame);
    auto* right = new wxPanel(frame);
    other->split(left, right, 1);
    // The state is loaded before the splitter has a size. The pair is kept and takes effect at the
    // first layout.
    other->stateSetting("NewCalibration/ecu/splitter")->load(settings);
    other->getSashPosition(&a, &b);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, -1);
    other->SetSize(400, 100);
    wxSizeEvent event(wxSize(400, 100));
    other->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(left->GetSize().x, 200);
}

TEST(SplitterLayoutTest, DividesTheSizersArea) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout", wxDefaultPosition, wxSize(400, 300));
    auto* host = new wxPanel(frame);
    auto* a = new wxPanel(host);
    auto* b = new wxPanel(host);
    auto* layout = new SplitterLayout(host);
    host->SetSizer(layout);
    layout->split(a, b, 0);
    layout->setSashPosition(-1, 80);
    const int t = defaultSpacing();
    // The 200 left beside the sash give 80 to the fixed second pane and 120 to the first. Starting
    // at y = 10, the sash lies at 130 and the second pane begins right below it.
    layout->SetDimension(wxPoint(0, 10), wxSize(200, 200 + t));
    EXPECT_EQ(a->GetRect(), wxRect(0, 10, 200, 120));
    EXPECT_EQ(b->GetRect(), wxRect(0, 10 + 120 + t, 200, 80));
    EXPECT_EQ(layout->sash()->GetParent(), host);
    EXPECT_EQ(layout->sash()->GetRect(), wxRect(0, 130, 200, t));
    a->SetMinSize(wxSize(10, 40));
    EXPECT_EQ(layout->CalcMin(), wxSize(10, 40 + t + layout->secondItem()->CalcMin().y));
    layout->restoreState("75,25");
    layout->SetDimension(wxPoint(0, 0), wxSize(200, 200 + t));
    // Two positive numbers act as a ratio: 75 to 25 of 200 gives 150 and 50.
    EXPECT_EQ(a->GetSize().y, 150);
    EXPECT_EQ(layout->saveState(), String("75,25"));
    // The second pane's minimum of 24 caps the first pane.
    layout->setSashPosition(90, 10);
    // A ratio of 90 to 10 would give 180 and 20; raising the second to 24 leaves 176. No
    // SetDimension() call is needed after the change.
    EXPECT_EQ(a->GetSize().y, 176);
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
