/*
 * Checks where a balloon appears, how long it lives and what its close button does, against a real
 * frame with a text field. Each test builds its own BalloonFixture and holds the balloons in
 * GuardedPtr, which turns null when the window dies, so destruction can be observed without
 * touching freed memory. Steps that finish later are awaited by running the event loop.
 */
#include "framework/gui/popup/BalloonTip.h"

#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

struct BalloonFixture {
    BalloonFixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "balloon", wxPoint(60, 60), wxSize(400, 300));
        auto* panel = new wxPanel(frame);
        owner = new wxTextCtrl(panel, wxID_ANY, "value", wxPoint(20, 30), wxSize(160, -1));
        frame->Show();
        runLoopUntil([&] { return owner->IsShownOnScreen(); });
        runLoopFor(50ms);
    }
    // Destroying a frame is deferred by wxWidgets, so the loop runs briefly to let the deletion
    // happen before the next test.
    ~BalloonFixture() { frame->Destroy(); runLoopFor(10ms); }
    wxFrame* frame;
    wxTextCtrl* owner;
};

// The cast is unchecked: the running wxTheApp has to be an App.
App& app() { return *static_cast<App*>(wxTheApp); }

TEST(BalloonTip, PointsBelowTheOwnerAndEachShowIsItsOwnBalloon) {
    BalloonFixture f;
    struct Case {
        int dx, dy;
    };
    const wxRect owner = f.owner->GetScreenRect();
    for (const Case& c : {Case{0, 0}, Case{12, -4}}) {
        SCOPED_TRACE(c.dx);
        GuardedPtr<BalloonTip> tip(BalloonTip::show(f.owner, "Enter a value.", "Hint", c.dx, c.dy));
        ASSERT_TRUE(tip.get());
        EXPECT_TRUE(tip->IsShown());
        // GetBottom() is the last pixel row of the owner, so the added 1 gives the first row below
        // it. An owner at y 100 with height 28 has its bottom at 127: the anchor is at 128 for the
        // first case and at 124 for the offset of -4.
        EXPECT_EQ(tip->anchor(), wxPoint(owner.x + c.dx, owner.GetBottom() + 1 + c.dy));
        // The real position is polled because the window system may apply a move late, while
        // anchor() is known at once.
        EXPECT_TRUE(runLoopUntil([&] { return tip->GetScreenPosition() == tip->anchor(); }, 30s));
        EXPECT_EQ(tip->title(), String("Hint"));
        EXPECT_EQ(tip->text(), String("Enter a value."));
        EXPECT_EQ(tip->GetParent(), f.owner);
        tip->Destroy();
    }
    GuardedPtr<BalloonTip> first(BalloonTip::show(f.owner, "one", "1", 0, 0));
    GuardedPtr<BalloonTip> second(BalloonTip::show(f.owner, "two", "2", 0, 20));
    ASSERT_NE(first.get(), second.get());
    // Destroying one balloon must leave the other shown, which proves that show() does not reuse a
    // window.
    first->Destroy();
    EXPECT_FALSE(first.get());
    ASSERT_TRUE(second.get());
    EXPECT_TRUE(second->IsShown());
    // Hidden and shown again through Show.
    second->Show(false);
    EXPECT_FALSE(second->IsShown());
    second->Show(true);
    EXPECT_TRUE(second->IsShown());
    // Destroyed with its owner.
    f.owner->Destroy();
    EXPECT_FALSE(second.get());
}

TEST(BalloonTip, DeactivationDropsItAndActivationDoesNot) {
    BalloonFixture f;
    GuardedPtr<BalloonTip> tip(BalloonTip::show(f.owner, "text", "title", 0, 0));
    // Emitting the signal by hand replaces a real switch between applications. The short loop run
    // gives a wrongly posted drop the time to show itself.
    app().activeChanged(true);
    runLoopFor(30ms);
    ASSERT_TRUE(tip.get());
    EXPECT_TRUE(tip->IsShown());
    app().activeChanged(false);
    EXPECT_TRUE(tip.get());  // later, not inside the emission
    EXPECT_TRUE(runLoopUntil([&] { return !tip.get(); }, 30s));

    // A balloon its keeper destroyed before the posted drop runs.
    GuardedPtr<BalloonTip> kept(BalloonTip::show(f.owner, "text", "title", 0, 0));
    app().activeChanged(false);
    // The drop is still pending when the balloon dies, so running the loop here also covers a drop
    // that finds its balloon gone.
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(kept.get()));
    EXPECT_FALSE(kept.get());
    // Without an owner: an inert, hidden window.
    auto* inert = new BalloonTip(nullptr, "text", "title", 0, 0);
    EXPECT_FALSE(inert->IsShown());
    delete inert;
}

TEST(BalloonTipInput, TheCloseButtonHidesItWithoutDestroyingIt) {
    BalloonFixture f;
    GuardedPtr<BalloonTip> tip(BalloonTip::show(f.owner, "Click the cross.", "Close me", 0, 0));
    ASSERT_TRUE(runLoopUntil([&] { return tip->closeButton()->IsShownOnScreen(); }, 30s));
    runLoopFor(100ms);
    const wxRect close = tip->closeButton()->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(close.x + close.width / 2, close.y + close.height / 2);
    runLoopFor(50ms);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !tip->IsShown(); }, 30s));
    // Leaves time for a delayed destruction, so that the following check tells hiding from
    // destroying.
    runLoopFor(50ms);
    ASSERT_TRUE(tip.get());
    tip->Show(true);
    EXPECT_TRUE(tip->IsShown());
}

}  // namespace
}  // namespace vorn::gui::wx
