// The arithmetic behind the rubber band and the selection frame: rectangles
// in either drag direction and cut to the window, moves in 5-pixel steps
// that carry their rest, pushes past the edge that are owed, and the shapes
// of the aids with and without translucency.
#include "app/gui/docking/RubberBand.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

TEST(RubberBandRect, EitherDirectionGivesTheSameRectangleCutToTheWindow) {
    const wxRect window(100, 50, 300, 200);  // on the screen
    struct Case {
        const char* name;
        wxPoint start, current;
        wxRect expected;
    };
    const Case cases[] = {
        {"down and right", {120, 60}, {170, 90}, {20, 10, 51, 31}},
        {"up and left", {170, 90}, {120, 60}, {20, 10, 51, 31}},
        {"past the right and bottom edges", {350, 200}, {900, 900}, {250, 150, 50, 50}},
        {"past the left and top edges", {150, 80}, {0, 0}, {0, 0, 51, 31}},
        {"a click-sized drag", {150, 80}, {150, 80}, {50, 30, 1, 1}},
        {"wholly outside", {10, 10}, {20, 20}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(rubberBandRect(c.start, c.current, window), c.expected) << c.name;
}

// An area whose selection stands at x and refuses to go left of 0.
struct EdgeArea {
    int x = 12, y = 40;
    void move(int& dx, int& dy) {
        if (x + dx < 0) dx = -x;
        if (y + dy < 0) dy = -y;
        x += dx;
        y += dy;
    }
};

TEST(SelectionStepper, MovesInWholeStepsCarryTheRestAndOweWhatTheEdgeRefused) {
    struct Step {
        int mouseX;
        int expectedX;
        int blocked;
    };
    struct Case {
        const char* name;
        int startX;
        int areaX;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"7 pixels move 5, 3 more move 5 again", 100, 50, {{107, 55, 0}, {110, 60, 0}, {111, 60, 0}}},
        {"a move left stops at the edge", 100, 12, {{70, 0, -18}}},
        {"a push 20 pixels past the edge is made up before moving back",
         100,
         0,
         {{95, 0, -5}, {80, 0, -20}, {90, 0, -10}, {100, 0, 0}, {105, 5, 0}}},
        {"moving back partly pays the debt then moves", 100, 0, {{90, 0, -10}, {105, 5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeArea area;
        area.x = c.areaX;
        SelectionStepper stepper;
        stepper.start(wxPoint(c.startX, 300));
        for (const Step& s : c.steps) {
            stepper.moveTo(wxPoint(s.mouseX, 300), [&](int& dx, int& dy) { area.move(dx, dy); });
            EXPECT_EQ(area.x, s.expectedX) << "mouse at " << s.mouseX;
            EXPECT_EQ(stepper.blockedX, s.blocked) << "mouse at " << s.mouseX;
        }
        EXPECT_EQ(area.y, 40);
    }
}

TEST(AidShapes, WithoutTranslucencyOnlyARingShowsAndTheOutlineIsFourLines) {
    const wxRect rect(10, 20, 100, 50);
    const wxRegion solid = aidRegion(rect, true);
    const wxRegion ring = aidRegion(rect, false);
    struct Probe {
        wxPoint point;
        bool inSolid, inRing;
    };
    const Probe probes[] = {
        {{10, 20}, true, true}, {{11, 21}, true, true}, {{12, 22}, true, false},
        {{60, 45}, true, false}, {{109, 69}, true, true}, {{110, 70}, false, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(solid.Contains(p.point) == wxInRegion, p.inSolid) << p.point.x << "," << p.point.y;
        EXPECT_EQ(ring.Contains(p.point) == wxInRegion, p.inRing) << p.point.x << "," << p.point.y;
    }
    // Too small to have an inside: the whole rectangle.
    EXPECT_EQ(aidRegion(wxRect(0, 0, 4, 30), false).Contains(wxPoint(2, 15)), wxInRegion);

    EXPECT_EQ(outlineLines(wxSize(100, 50)), (std::vector<wxRect>{{0, 0, 100, 1}, {0, 49, 100, 1}, {0, 0, 1, 50},
                                                                  {99, 0, 1, 50}}));
    EXPECT_TRUE(outlineLines(wxSize(0, 50)).empty());
}

}  // namespace
}  // namespace vorn
