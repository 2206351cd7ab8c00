#include "framework/gui/controls/Stacking.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

// A view that holds a native child window, as a video player's output does,
// and a later view placed over part of it. Whichever of the two is the newer
// or the raised one is seen and clicked where they overlap, also when the
// native window comes after the view above it (a video loaded later).
TEST(StackingInput, AWindowAboveANativeWindowIsSeenAndClickedThere) {
    enum class Order { NativeFirst, NativeLater };
    for (const Order order : {Order::NativeFirst, Order::NativeLater}) {
        SCOPED_TRACE(order == Order::NativeFirst ? "the native window first" : "the native window later");
        vorn::testing_support::TestFrame f("stacking", wxSize(400, 320));
        auto* area = new wxPanel(f.frame, wxID_ANY, wxPoint(0, 0), wxSize(400, 320));
        auto* below = new wxPanel(area, wxID_ANY, wxPoint(10, 10), wxSize(200, 200));
        auto* video = new wxPanel(below, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
        video->SetBackgroundColour(*wxRED);
        ASSERT_TRUE(runLoopUntil([&] { return video->IsShownOnScreen() && video->GTKGetDrawingWindow(); }, 30s));
        auto makeNative = [&] {
            // What a video sink asks of the window it draws into.
            ASSERT_TRUE(gdk_window_ensure_native(video->GTKGetDrawingWindow()));
            keepNativeWindowsInOrder(video);
        };
        if (order == Order::NativeFirst) makeNative();
        auto* above = new wxPanel(area, wxID_ANY, wxPoint(110, 110), wxSize(200, 150));
        above->SetBackgroundColour(*wxBLUE);
        ASSERT_TRUE(runLoopUntil([&] { return above->IsShownOnScreen(); }, 30s));
        // As a placed view is brought to the front when it is placed.
        restackOnTop(above);
        if (order == Order::NativeLater) makeNative();

        const wxPoint overlap = above->GetScreenPosition() + wxPoint(40, 40);
        const wxPoint belowOnly = below->GetScreenPosition() + wxPoint(40, 40);
        auto drawnAt = [](const wxPoint& p) { return testing_support::ScreenPixels(wxRect(p, wxSize(1, 1))).at(0, 0); };
        EXPECT_TRUE(runLoopUntil([&] { return drawnAt(belowOnly) == *wxRED; }, 30s)) << "the video shows";
        EXPECT_TRUE(runLoopUntil([&] { return drawnAt(overlap) == *wxBLUE; }, 30s)) << "the view above shows";

        int abovePresses = 0, videoPresses = 0;
        above->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
            ++abovePresses;
            event.Skip();
        });
        video->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
            ++videoPresses;
            event.Skip();
        });
        vorn::testing_support::movePointerTo(overlap);
        wxUIActionSimulator().MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return abovePresses + videoPresses > 0; }, 30s));
        EXPECT_EQ(abovePresses, 1) << "the click lands on the view drawn there";
        EXPECT_EQ(videoPresses, 0);

        // Raised again, the view with the video is on top where they overlap.
        restackOnTop(below);
        EXPECT_TRUE(runLoopUntil([&] { return drawnAt(overlap) == *wxRED; }, 30s)) << "the raised video shows";
        vorn::testing_support::movePointerTo(overlap + wxPoint(8, 8));
        wxUIActionSimulator().MouseClick();
        EXPECT_TRUE(runLoopUntil([&] { return videoPresses == 1; }, 30s)) << "the raised video takes the click";
        EXPECT_EQ(abovePresses, 1);
    }
}

}  // namespace
}  // namespace vorn::gui::wx
