#include "framework/gui/controls/ShadowFrame.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/rawbmp.h>

#include <chrono>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

int alphaAt(const wxBitmap& bitmap, int x, int y) {
    wxBitmap copy = bitmap;
    wxAlphaPixelData data(copy);
    wxAlphaPixelData::Iterator p(data);
    p.MoveTo(data, x, y);
    return p.Alpha();
}

TEST(ShadowDecorator, FollowsItsTargetAndRendersOnlyOnChange) {
    ShadowParams params;
    params.radius = 16;
    auto* target = new ShadowFrame(nullptr, "target", wxBORDER_NONE, params);
    target->SetSize(100, 80, 200, 120);
    target->Show();
    runLoopFor(100ms);
    ShadowDecoratorFrame* shadow = target->decorator();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetTitle(), "shadow");
    EXPECT_EQ(shadow->GetParent(), target);
    wxCommandEvent nothing;
    shadow->onAnyEvent(nothing);
    const wxRect r = target->GetScreenRect();
    EXPECT_EQ(shadow->targetRect(), r);
    EXPECT_EQ(shadow->holeRect(), wxRect(16, 16, r.width, r.height));
    EXPECT_EQ(shadow->GetRect(), wxRect(r.x - 16, r.y - 16, r.width + 32, r.height + 32));
    EXPECT_EQ(shadow->recordedShown(), true);
    // Shown only where the display composites per-pixel alpha.
    EXPECT_EQ(shadow->IsShown(), ShadowDecoratorFrame::canShowShadows());

    // The shadow: dark close to the target, clear at the outer corners and
    // over the hole.
    const wxBitmap& buffer = shadow->buffer();
    ASSERT_TRUE(buffer.IsOk());
    EXPECT_EQ(buffer.GetSize(), wxSize(r.width + 32, r.height + 32));
    EXPECT_EQ(alphaAt(buffer, 0, 0), 0);
    EXPECT_EQ(alphaAt(buffer, 16 + r.width / 2, 16 + r.height / 2), 0);
    const int nearEdge = alphaAt(buffer, 15, 16 + r.height / 2);
    const int farEdge = alphaAt(buffer, 2, 16 + r.height / 2);
    EXPECT_GT(nearEdge, 100);
    EXPECT_LT(farEdge, nearEdge);

    // An event without change costs no drawing; a one-pixel move renders again.
    const int renders = shadow->renderCount();
    shadow->onAnyEvent(nothing);
    EXPECT_EQ(shadow->renderCount(), renders);
    target->Move(target->GetPosition() + wxPoint(1, 0));
    runLoopUntil([&] { return target->GetScreenRect() != r; }, 1000ms);
    shadow->onAnyEvent(nothing);
    EXPECT_EQ(shadow->renderCount(), renders + 1);
    EXPECT_EQ(shadow->GetRect().x, target->GetScreenRect().x - 16);

    // Hiding the target hides the shadow on the next event.
    target->Hide();
    shadow->onAnyEvent(nothing);
    EXPECT_FALSE(shadow->recordedShown());
    EXPECT_FALSE(shadow->IsShown());
    delete target;
    runLoopFor(30ms);
}

}  // namespace
}  // namespace vorn::gui::wx
