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
