// The arithmetic of auto-hiding without a display: strip thickness, the tabs
// laid out along a strip, the flyout's slide and place, the part of the
// docking region a flyout leaves, and the sizer adapter's minimum.
#include "app/gui/docking/DockAutoHidePanel.h"
#include "app/gui/docking/DockAutoHideStrip.h"
#include "app/gui/docking/DockSizerAdapter.h"
#include "app/gui/docking/WorkspaceDockArea.h"

#include <gtest/gtest.h>

#include <array>

namespace vorn {
namespace {

TEST(AutoHideStrip, ThicknessIsTextHeightPlusMarginsNeverBelowTwentyScaled) {
    struct Case {
        int textHeight, scale, thickness;
    };
    // The margins add 8 at scale 100 and grow with the scale, as does the floor of 20. At 100, 13
    // + 8 = 21 stands, while 8 + 8 = 16 is raised to 20. At 150 the margins are 12 and the floor
    // 30: 10 + 12 = 22 becomes 30, and 19 + 12 = 31 stands.
    for (const Case& c : {Case{13, 100, 21}, Case{26, 200, 42}, Case{8, 100, 20}, Case{10, 150, 30}, Case{19, 150, 31}})
        EXPECT_EQ(autoHideStripThickness(c.textHeight, c.scale), c.thickness) << c.textHeight << " at " << c.scale;
}

TEST(AutoHideStrip, TabsShareABorderHiddenPagesTakeNoRoomGroupsAreApart) {
    // A left strip: a window of two pages (the second hidden between them)
    // and a window of one.
    const wxRect client(0, 0, 21, 400);
    // Tab lengths come grouped by window, and a length of 0 marks a hidden page. It keeps its slot
    // in the result as an empty rectangle, so indexes still match the pages.
    const auto tabs = layoutStripTabs(client, true, {{60, 0, 50}, {70}}, 4);
    ASSERT_EQ(tabs.size(), 2u);
    ASSERT_EQ(tabs[0].size(), 3u);
    EXPECT_EQ(tabs[0][0], wxRect(0, 0, 21, 60));
    EXPECT_TRUE(tabs[0][1].IsEmpty());
    EXPECT_EQ(tabs[0][2], wxRect(0, 59, 21, 50)) << "one pixel of border shared";
    // The first group runs from 0 to 60, then from 59 to 109. The next start, with the shared
    // pixel taken off, is 108, and the gap of 4 makes it 112.
    EXPECT_EQ(tabs[1][0], wxRect(0, 108 + 4, 21, 70)) << "the gap after a window's group";

    // A top strip cuts the last tab at its end.
    const auto cut = layoutStripTabs(wxRect(0, 0, 100, 21), false, {{80, 80}}, 4);
    EXPECT_EQ(cut[0][0], wxRect(0, 0, 80, 21));
    EXPECT_EQ(cut[0][1], wxRect(79, 0, 21, 21));
}

TEST(AutoHideStrip, TabOutlinesAreSixPointsMovedTowardTheStripsEdge) {
    using P = wxPoint;
    // The rectangle of 10 by 5 has its last pixels at x 9 and y 4. The outline moves by one pixel
    // toward the strip's edge: up for the top, so y runs from -1 to 3, and right for the right
    // side, so x runs from 1 to 10. Other values of side give six zero points.
    struct Case {
        int side;
        std::array<wxPoint, 6> points;
    } cases[] = {
        {DockTop, {P(0, -1), P(9, -1), P(9, 3), P(9, 3), P(0, 3), P(0, 3)}},
        {DockLeft, {P(-1, 4), P(-1, 0), P(8, 0), P(8, 0), P(8, 4), P(8, 4)}},
        {DockRight, {P(10, 0), P(10, 4), P(1, 4), P(1, 4), P(1, 0), P(1, 0)}},
        {DockBottom, {P(9, 5), P(0, 5), P(0, 1), P(0, 1), P(9, 1), P(9, 1)}},
        {DockNone, {P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0)}},
        {DockInside, {P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0), P(0, 0)}},
    };
    for (const Case& c : cases) EXPECT_EQ(autoHideTabOutline(wxRect(0, 0, 10, 5), c.side), c.points) << c.side;
    std::array<wxPoint, 6> moved = autoHideTabOutline(wxRect(0, 0, 10, 5), DockTop);
    // The flag picks the axis, true for x and false for y, and the shifts add up. Point 5 goes
    // from (0, 3) to (3, 3) here and to (3, 1) with the second call.
    offsetOutline(moved, 3, true);
    EXPECT_EQ(moved[1], wxPoint(12, -1));
    offsetOutline(moved, -2, false);
    EXPECT_EQ(moved[5], wxPoint(3, 1));
}

TEST(AutoHidePanel, SlideFramesAndExtent) {
    struct Frames {
        int set, used;
    };
    // The frame count is held between 0 and 64: 200 becomes 64 and -5 becomes 0.
    for (const Frames& f : {Frames{1, 1}, Frames{10, 10}, Frames{64, 64}, Frames{200, 64}, Frames{0, 0}, Frames{-5, 0}})
        EXPECT_EQ(clampAutoHideFrames(f.set), f.used) << f.set;
    // Ten frames: a tenth of the extent more each step.
    for (int frame = 0; frame <= 10; ++frame) EXPECT_EQ(autoHideSlideExtent(300, frame, 10, false), 30 * frame);
    // With zero frames there is no step to divide the extent by, so the last argument decides
    // alone: the full extent when sliding out, 0 when sliding in.
    EXPECT_EQ(autoHideSlideExtent(300, 0, 0, false), 300) << "no animation: out at once";
    EXPECT_EQ(autoHideSlideExtent(300, 0, 0, true), 0) << "no animation: gone at once";
}

TEST(AutoHidePanel, StandsOnItsSideOfTheRegion) {
    // The region ends at x 1100 and y 650. A flyout on the right therefore starts at 1100 - 300 =
    // 800 and one at the bottom at 650 - 200 = 450. An extent of 5000 is cut to one pixel less
    // than the region, 999 or 599.
    const wxRect region(100, 50, 1000, 600);
    struct Case {
        int side, extent;
        wxRect rect;
    };
    for (const Case& c : {Case{DockLeft, 300, wxRect(100, 50, 300, 600)}, Case{DockRight, 300, wxRect(800, 50, 300, 600)},
                          Case{DockTop, 200, wxRect(100, 50, 1000, 200)}, Case{DockBottom, 200, wxRect(100, 450, 1000, 200)},
                          // Never the whole region.
                          Case{DockLeft, 5000, wxRect(100, 50, 999, 600)}, Case{DockBottom, 5000, wxRect(100, 51, 1000, 599)}})
        EXPECT_EQ(autoHidePanelRect(region, c.side, c.extent), c.rect) << c.side << " " << c.extent;
}

TEST(WorkspaceRegion, LeavesTheFlyoutsPlace) {
    const wxRect layout(21, 0, 1000, 600);
    struct Case {
        int side;
        wxSize flyout;
        wxRect left;
    };
    // A flyout on the left or top moves the origin as well as shrinking the rest, 21 + 300 = 321
    // and 1000 - 300 = 700; on the right or bottom only the size changes. Without a side the
    // result is empty whatever the flyout's size.
    for (const Case& c : {Case{DockLeft, wxSize(300, 600), wxRect(321, 0, 700, 600)},
                          Case{DockRight, wxSize(300, 600), wxRect(21, 0, 700, 600)},
                          Case{DockTop, wxSize(1000, 150), wxRect(21, 150, 1000, 450)},
                          Case{DockBottom, wxSize(1000, 150), wxRect(21, 0, 1000, 450)},
                          Case{DockNone, wxSize(1000, 150), wxRect()}})
        EXPECT_EQ(workspaceRegionRect(layout, c.side, c.flyout), c.left) << c.side;
}

TEST(DockSizerAdapter, MinimumComesFromTheLiveActiveComponent) {
    DockWxSizerAdapter adapter;
    EXPECT_EQ(adapter.CalcMin(), wxSize(0, 0));
    DockLayoutRecord contentRecord;
    contentRecord.horz.min = 120;
    contentRecord.vert.min = 80;
    DockLayoutRecord documentRecord;
    documentRecord.horz.min = 40;
    documentRecord.vert.min = 30;
    documentRecord.priority = 3;
    RefCountedGuardedPtr<DockComponent> content(new DummyHudDockComponent(contentRecord));
    adapter.setContent(content.get());
    EXPECT_EQ(adapter.CalcMin(), wxSize(120, 80));
    {
        RefCountedGuardedPtr<DockComponent> document(new DummyHudDockComponent(documentRecord));
        EXPECT_EQ(document->layout().priority, 3) << "the whole record is copied";
        // The singled-out component takes over from the content, so the minimum drops from 120 by
        // 80 to 40 by 30; the two are not combined.
        adapter.setExclusive(document.get());
        EXPECT_EQ(adapter.CalcMin(), wxSize(40, 30));
        adapter.RepositionChildren(wxSize());
        // The adapter passes its own rectangle on by writing it into the active component's layout
        // record.
        adapter.SetDimension(wxPoint(5, 6), wxSize(300, 200));
        EXPECT_EQ(document->layout().horz.position, 5);
        EXPECT_EQ(document->layout().vert.size, 200);
        EXPECT_EQ(content->layout().horz.size, 0) << "only the active component is laid out";
    }
    // The adapter keeps what it lays out alive; with nothing singled out
    // the content is active again.
    ASSERT_NE(adapter.exclusive(), nullptr);
    adapter.setExclusive(nullptr);
    EXPECT_EQ(adapter.CalcMin(), wxSize(120, 80));
    adapter.setContent(nullptr);
    EXPECT_EQ(adapter.CalcMin(), wxSize(0, 0));
    // The adapter reports something to show even with no component left in it.
    EXPECT_TRUE(adapter.AreAnyItemsShown());
}

}  // namespace
}  // namespace vorn
