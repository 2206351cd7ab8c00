// The arithmetic of the docked windows' chrome without a display: where the
// caption's buttons stand, its height, the click rules of its buttons, and
// the edges, rectangles and shape of resize handles.
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/ResizeHandle.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Each test feeds plain numbers to a layout function, or drives a DockButton directly, and
// compares the result with values worked out by hand. Most of them walk a table of cases, with
// SCOPED_TRACE naming the case that failed. The caption tests cover button rectangles, height and
// click order. The resize tests go from a point to edge flags, from flags and a pointer movement
// to a new rectangle, and from a size to the handle squares and region. The tests share no state,
// so they run in any order.
TEST(CaptionButtons, StandFromTheRightWithTheirMargin) {
    struct Case {
        wxSize client;
        int scale;
        int count;
        std::vector<wxRect> expected;
    };
    // Size and margin are 16 and 2 pixels times the scale, and buttons run leftwards from the last
    // pixel column. For width 200 at 100 percent the first x is 200 - 1 - 2 - 16 = 181 and the
    // next is 181 - 2 - 16 = 163. Vertically a button is centred, so one taller than the caption
    // gets a negative y: (16 - 32) / 2 = -8. A count of zero gives an empty list.
    const Case cases[] = {
        {{200, 20}, 100, 2, {{181, 2, 16, 16}, {163, 2, 16, 16}}},
        {{200, 30}, 150, 2, {{172, 3, 24, 24}, {145, 3, 24, 24}}},
        {{200, 16}, 200, 1, {{163, -8, 32, 32}}},
        {{50, 20}, 100, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(captionButtonRects(c.client, c.scale, c.count), c.expected);
    }
}

// Text wins at 100 percent with height 13, since 13 + 4 = 17 is over 16, but loses at 150 percent,
// where the scaled minimum is 24. The text height itself is not scaled: 30 at 125 percent gives
// 34.
TEST(CaptionHeight, IsTheLargerOfSixteenScaledAndTheTextPlusFour) {
    EXPECT_EQ(captionHeightFor(100, 10), 16);
    EXPECT_EQ(captionHeightFor(100, 13), 17);
    EXPECT_EQ(captionHeightFor(150, 13), 24);
    EXPECT_EQ(captionHeightFor(125, 30), 34);
}

TEST(CaptionButtonClicks, OnlyAPressAndReleaseInsideClicks) {
    struct Case {
        const char* name;
        bool pressed;
        wxPoint releasedAt;
        int clicks;
    };
    const Case cases[] = {{"press and release inside", true, {5, 5}, 1},
                          {"released off the button", true, {30, 5}, 0},
                          {"released without a press", false, {5, 5}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int clicks = 0;
        RCPtr<DockButton> button(new DockButton(gui::wx::Icon(), [&] { ++clicks; }));
        button->setRect(wxRect(0, 0, 16, 16));
        // The pressed state is set by hand, so the release alone decides about the click. The
        // release also clears that state in each case, even when the pointer has left the 16 pixel
        // square and no callback runs.
        button->setPressed(c.pressed);
        button->releaseAt(c.releasedAt);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(button->isPressed());
    }
}

TEST(CaptionButtonClicks, AToggleFlipsBeforeItsCallbacksAndToggledComesFirst) {
    std::vector<std::string> calls;
    RCPtr<DockButton> button;
    // The callback reads the button through the captured variable, which is why the pointer is
    // declared before the button is made. It runs on release, when the variable is already set.
    // The word "checked" in the recorded text proves that the new state is in place by the time
    // the callback is called.
    button = RCPtr<DockButton>(new DockButton(gui::wx::Icon(), gui::wx::Icon(), false, [&](bool on) {
        calls.push_back(std::string("toggled ") + (on ? "on" : "off") + (button->isChecked() ? " checked" : ""));
    }));
    button->setClicked([&] { calls.push_back("clicked"); });
    int changes = 0;
    button->changed.connect([&] { ++changes; });
    button->setPressed(true);
    button->releaseAt(wxPoint(8, 8));
    EXPECT_EQ(calls, (std::vector<std::string>{"toggled on checked", "clicked"}));
    // A press and release with a flip in between raises the signal once in total, not once per
    // step. Hiding the button raises it again.
    EXPECT_EQ(changes, 1);
    button->setVisible(false);
    EXPECT_EQ(changes, 2);
}

TEST(ResizeEdges, FollowTheTenPixelBandsAndTheMoveZone) {
    struct Case {
        wxPoint point;
        int edges;
    };
    const wxSize size(100, 60);
    const wxRect zone(11, 0, 10, 10);
    // The left band ends after x = 9, so 10 is already outside. A point in two bands gets both
    // flags. The zone covers x 11 to 20 and y 0 to 9, which lies within the top band, yet (15, 5)
    // gives ResizeMove alone: the zone is decided before the bands.
    const Case cases[] = {{{50, 30}, 0},
                          {{50, 0}, ResizeTop},
                          {{50, 59}, ResizeBottom},
                          {{9, 30}, ResizeLeft},
                          {{10, 30}, 0},
                          {{95, 30}, ResizeRight},
                          {{2, 2}, ResizeTop | ResizeLeft},
                          {{98, 58}, ResizeBottom | ResizeRight},
                          {{98, 2}, ResizeTop | ResizeRight},
                          {{15, 5}, ResizeMove}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(resizeEdgesAt(c.point, size, zone), c.edges);
    }
    EXPECT_EQ(resizeCursorFor(ResizeTop | ResizeLeft), wxCURSOR_SIZENWSE);
    EXPECT_EQ(resizeCursorFor(ResizeLeft | ResizeBottom), wxCURSOR_SIZENESW);
    EXPECT_EQ(resizeCursorFor(ResizeMove), wxCURSOR_SIZING);
    EXPECT_EQ(resizeCursorFor(0), wxCURSOR_ARROW);
}

TEST(ResizeEdges, MoveByThePointerAndKeepAtLeastOnePixel) {
    struct Case {
        int edges;
        int dx, dy;
        wxRect expected;
    };
    const wxRect start(100, 50, 40, 30);
    // A dragged edge stops one pixel short of the opposite one, which stays put. The right edge of
    // the start rectangle is at 100 + 40 - 1 = 139, so pulling the left edge by 60 stops at x =
    // 139 with width 1. Movement across an edge is ignored, as the 7 in the third case shows,
    // while ResizeMove shifts the rectangle and keeps its size.
    const Case cases[] = {{ResizeLeft, 10, 0, {110, 50, 30, 30}},
                          {ResizeLeft, 60, 0, {139, 50, 1, 30}},
                          {ResizeRight, -5, 7, {100, 50, 35, 30}},
                          {ResizeRight, -80, 0, {100, 50, 1, 30}},
                          {ResizeTop | ResizeRight, 4, -6, {100, 44, 44, 36}},
                          {ResizeBottom, 0, 12, {100, 50, 40, 42}},
                          {ResizeMove, -3, 9, {97, 59, 40, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edges);
        EXPECT_EQ(moveEdges(start, c.edges, c.dx, c.dy), c.expected);
    }
}

TEST(ResizeHandleRects, ConvertBetweenHandleAndTarget) {
    struct Case {
        bool thin;
        wxRect handle;
        wxRect target;
    };
    // A thin handle is inset by 10 on each side, so width 20 leaves 0, while 19 by 19 gives 1 by 1
    // instead of a negative size. Otherwise the inset is 6 and applies per axis, from 23 pixels
    // on: 23 - 12 = 11, but 22 stays whole. In the last case the width shrinks from 100 to 88 and
    // the height of 10 is kept.
    const Case cases[] = {{true, {0, 0, 20, 40}, {10, 10, 0, 20}},
                          {true, {0, 0, 19, 19}, {10, 10, 1, 1}},
                          {true, {5, 5, 100, 60}, {15, 15, 80, 40}},
                          {false, {0, 0, 23, 40}, {6, 6, 11, 28}},
                          {false, {0, 0, 22, 22}, {0, 0, 22, 22}},
                          {false, {3, 4, 100, 10}, {9, 4, 88, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.thin << " " << c.handle.width);
        EXPECT_EQ(handleToTarget(c.handle, c.thin), c.target);
    }
    // The way back grows the target by the same insets: 50 + 20 = 70 when thin and 50 + 12 = 62
    // otherwise.
    EXPECT_EQ(targetToHandle(wxRect(10, 10, 50, 50), true), wxRect(0, 0, 70, 70));
    EXPECT_EQ(targetToHandle(wxRect(10, 10, 50, 50), false), wxRect(4, 4, 62, 62));
}

TEST(ResizeHandleShape, HoldsOnlyBarsAndHandles) {
    const wxSize size(100, 60);
    // Asking for the move square adds a ninth entry at the end. The top middle square starts at
    // (100 - 10) / 2 = 45 and the bottom-right one at 100 - 10 and 60 - 10.
    const std::vector<wxRect> squares = handleSquares(size, true);
    ASSERT_EQ(squares.size(), 9u);
    EXPECT_EQ(squares[1], wxRect(45, 0, 10, 10));
    EXPECT_EQ(squares[7], wxRect(90, 50, 10, 10));
    EXPECT_EQ(squares[8], wxRect(11, 0, 10, 10));
    struct Probe {
        wxPoint point;
        bool thickInside, thinInside;
    };
    // A handle reaches one pixel further up and left, and loses its
    // bottom-right corner pixel; bars only where not thin.
    const Probe probes[] = {{{0, 0}, true, true},    {{-1, 5}, true, true},  {{9, 9}, false, false}, {{8, 9}, true, true},
                            {{10, 10}, false, false}, {{50, 5}, true, true},  {{30, 5}, true, false},
                            {{50, 30}, false, false}, {{95, 30}, true, true}, {{95, 40}, true, false}};
    const wxRegion thick = handleRegion(size, false, false);
    const wxRegion thin = handleRegion(size, true, false);
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.point.x << "," << p.point.y);
        EXPECT_EQ(thick.Contains(p.point) == wxInRegion, p.thickInside);
        EXPECT_EQ(thin.Contains(p.point) == wxInRegion, p.thinInside);
    }
    // The move square is probed on the thin shape because (15, 5) lies on the top bar of the thick
    // one, where it would be inside with or without that square.
    EXPECT_EQ(handleRegion(size, true, true).Contains(wxPoint(15, 5)), wxInRegion);
    EXPECT_NE(thin.Contains(wxPoint(15, 5)), wxInRegion);
}

}  // namespace
}  // namespace vorn
