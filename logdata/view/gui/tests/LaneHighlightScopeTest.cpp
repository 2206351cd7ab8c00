/*
 * Checks that a LaneHighlightScope lights one lane while it exists and puts that lane back when it
 * ends, also when the lane or the view goes first. The tests work on a LaneWorld, a frame holding
 * a live view, and read the highlighted flag of its lanes around the scope's lifetime.
 */
#include "logdata/view/gui/LogViewImpl.h"

#include "framework/testsupport/TestFrame.h"
#include "logdata/view/LogLane.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <memory>
#include <optional>

using namespace yev;
using vorn::testing_support::TestFrame;

namespace {

// The view is declared after the frame, so it is destroyed first, while the host panel it was
// built on still exists.
struct LaneWorld {
    TestFrame frame{"lane highlight", wxSize(400, 300)};
    std::unique_ptr<LogViewImpl> view;
    LaneWorld() {
        auto* host = new wxPanel(frame.frame);
        view = std::make_unique<LogViewImpl>(host);
        view->addLane();
        view->addLane();
    }
};

}  // namespace

TEST(LaneHighlightScope, HighlightsOnlyItsLaneWhileItLivesAndRestoresItAfter) {
    LaneWorld world;
    LogLane* first = world.view->lane(0);
    LogLane* second = world.view->lane(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    {
        LaneHighlightScope scope(world.view.get(), second);
        EXPECT_TRUE(second->highlighted());
        EXPECT_FALSE(first->highlighted());
    }
    EXPECT_FALSE(second->highlighted());
    EXPECT_FALSE(first->highlighted());
}

// The scope may outlive what it points at: a lane removed or a view closed
// while it exists leaves nothing to restore and nothing to crash on.
TEST(LaneHighlightScope, OutlivingItsLaneOrItsViewChangesNothingOnDestruction) {
    {
        LaneWorld world;
        LogLane* second = world.view->lane(1);
        // Held in an optional so that reset() can end the scope at a chosen point, here after its
        // lane has been removed.
        std::optional<LaneHighlightScope> scope(std::in_place, world.view.get(), second);
        world.view->removeLane(second);
        ASSERT_EQ(world.view->laneCount(), 1u);
        scope.reset();
        EXPECT_FALSE(world.view->lane(0)->highlighted());
    }
    {
        LaneWorld world;
        // This reference keeps the lane alive, so its flag can still be read once the view is
        // gone.
        LogLanePtr kept(world.view->lane(0));
        std::optional<LaneHighlightScope> scope(std::in_place, world.view.get(), kept.get());
        ASSERT_TRUE(kept->highlighted());
        world.view.reset();
        scope.reset();
        EXPECT_TRUE(kept->highlighted()) << "with the view gone the lane is left as it was";
    }
    {
        LaneWorld world;
        LaneHighlightScope none(nullptr, world.view->lane(0));
        EXPECT_FALSE(world.view->lane(0)->highlighted()) << "no view, no highlight";
    }
}
