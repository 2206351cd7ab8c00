// Where a new window goes on a work page, and the window titles read from a
// page kept only as its archive.
#include "app/base/workspace/WorkPageLayout.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXmlDoc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn {

// Readable failure messages for the page geometry.
void PrintTo(const PagePoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const PageRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

namespace {

TEST(FreeSpacePlacement, TakesTheFirstExactFitThenTheFirstFitThenTheFallback) {
    struct Case {
        const char* name;
        PageSize client;
        std::vector<PageRect> others;
        PageSize window;
        PagePoint expected;
    };
    const Case cases[] = {
        {"an empty page", {800, 600}, {}, {300, 200}, {0, 0}},
        {"an empty page, a window larger than the page", {100, 100}, {}, {300, 200}, {0, 0}},
        // The one window at (0, 0) 200 x 100 leaves the right part from
        // x 199 (the window's last column) and the bottom part from y 99.
        {"beside the only window", {800, 600}, {{0, 0, 200, 100}}, {300, 300}, {0, 99}},
        // Free parts: bottom (0, 99, 800, 500), right (199, 0, 600, 600).
        // A window 601 wide fits the right part exactly in width (600 + 1)
        // and is preferred over the earlier bottom part that holds it too.
        {"an exact width fit is preferred over an earlier fit", {800, 600}, {{0, 0, 200, 100}}, {601, 400}, {199, 0}},
        {"an exact height fit", {800, 600}, {{0, 0, 800, 300}}, {100, 301}, {0, 299}},
        {"nothing holds it", {400, 300}, {{0, 0, 400, 300}}, {100, 100}, {40, 40}},
        {"one pixel larger than the free part still fits", {400, 300}, {{0, 0, 200, 300}}, {201, 301}, {199, 0}},
        {"two pixels larger does not", {400, 300}, {{0, 0, 200, 300}}, {202, 300}, {40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freeSpacePosition(c.client, c.others, c.window, PagePoint{40, 40}), c.expected);
    }
}

// Where no free space holds a new window, it goes to the place nearest the
// wanted one where a top corner of it stays clear of every earlier window
// and it covers none of them whole, so that a click reaches each of them.
TEST(FreeSpacePlacement, AWindowThatFindsNoFreeSpaceStaysReachableBesideEachEarlierOne) {
    struct Case {
        const char* name;
        PageSize client;
        std::vector<PageRect> others;
        PageSize window;
        PagePoint wanted;
        PagePoint expected;
    };
    const Case cases[] = {
        {"the cascade of windows of one size stays", {800, 600}, {{0, 0, 500, 400}}, {500, 400}, {20, 20}, {20, 20}},
        {"the third of the cascade", {800, 600}, {{0, 0, 500, 400}, {20, 20, 500, 400}}, {500, 400}, {40, 40},
         {40, 40}},
        // A smaller window at the cascade point would lie wholly inside the
        // larger one; its top-right corner goes just past its right edge.
        {"a smaller window inside a larger one", {700, 500}, {{0, 0, 555, 413}}, {450, 361}, {20, 20}, {125, 20}},
        {"a window exactly over the earlier one", {800, 600}, {{0, 0, 500, 400}}, {500, 400}, {0, 0}, {20, 0}},
        // Its corner shows, but it would hide the small one whole; a
        // column of it left showing is not enough, its title bar's end is.
        {"a window that would cover an earlier one whole", {800, 600}, {{30, 30, 100, 80}}, {300, 300}, {20, 20},
         {50, 20}},
        // A large window one row below a small one's top would leave only
        // that row of it; it goes below the small one's title bar.
        {"a window that would leave one row of an earlier one", {1380, 800}, {{299, 254, 130, 61}}, {610, 431},
         {80, 255}, {80, 274}},
        {"clear of two earlier windows", {900, 600}, {{0, 0, 500, 400}, {100, 0, 500, 400}}, {300, 300}, {20, 20},
         {320, 20}},
        {"no place at all keeps the wanted one", {400, 300}, {{0, 0, 400, 300}}, {100, 100}, {40, 40}, {40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePoint at = reachablePosition(c.client, c.others, c.window, c.wanted);
        EXPECT_EQ(at, c.expected);
        if (!(at == c.wanted)) {
            EXPECT_TRUE(isReachablePlace(c.client, c.others, {at.x, at.y, c.window.width, c.window.height}));
        }
    }
    // The free-space placement falls back to it.
    EXPECT_EQ(freeSpacePosition({700, 500}, {{0, 0, 555, 413}}, {450, 361}, {20, 20}), (PagePoint{125, 20}));
}

TEST(FreeSpacePlacement, CutsEachFreeRectangleIntoItsFourSidesAndSortsThemByTheLeftEdge) {
    // A window in the middle leaves four parts; the right and bottom ones
    // start on its last column and row.
    const std::vector<PageRect> free = freeRectangles({100, 80}, {{30, 20, 40, 30}});
    const std::vector<PageRect> expected = {
        {0, 0, 30, 80},    // left
        {0, 0, 100, 20},   // top
        {0, 49, 100, 30},  // bottom
        {69, 0, 30, 80},   // right
    };
    EXPECT_EQ(free, expected);
    // A window touching the left and top edges leaves no empty parts.
    EXPECT_EQ(freeRectangles({100, 80}, {{0, 0, 100, 80}}), std::vector<PageRect>{});
    // A rectangle the window misses stays whole.
    EXPECT_EQ(freeRectangles({100, 80}, {{200, 200, 10, 10}}), (std::vector<PageRect>{PageRect{0, 0, 100, 80}}));
}

std::vector<std::string> titlesOf(const char* xml) {
    ArchiveXmlDoc doc(Archive::Load);
    doc.fromUtf8(std::string(xml));
    EXPECT_TRUE(doc.openChild(L"page"));
    std::vector<std::string> out;
    for (const String& title : archivedWindowTitles(doc)) out.push_back(std::string(title.utf8_str()));
    return out;
}

TEST(UnloadedPageTitles, WalksDockedWindowsAndNestedComponentsDepthFirst) {
    const char* xml = R"(<page tab_layout_locked="0">
  <components>
    <component class="DockedWindow"><info title="Fuel Grid"><window class="MapGridPanel"/></info></component>
    <component class="DockedWindow">
      <windows><info title="Tacho"/><info title=""/><info title="Scope"/></windows>
      <info title="not read: the windows element is there"/>
    </component>
    <component class="DockVBoxSizer" title="not a window">
      <components>
        <component class="DockedWindow"><info title="Inner"/></component>
        <component class="DockedWindow"><info/></component>
      </components>
    </component>
    <component class="DockedWindow"><info title="Last"/></component>
  </components>
</page>)";
    EXPECT_EQ(titlesOf(xml), (std::vector<std::string>{"Fuel Grid", "Tacho", "Scope", "Inner", "Last"}));
}

TEST(UnloadedPageTitles, APageWithoutComponentsHasNoTitles) {
    EXPECT_TRUE(titlesOf("<page/>").empty());
    EXPECT_TRUE(titlesOf("<page><components/></page>").empty());
}

}  // namespace
}  // namespace vorn
