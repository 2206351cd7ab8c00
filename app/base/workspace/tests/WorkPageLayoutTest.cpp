// Where a new window goes on a work page, and the window titles read from a
// page kept only as its archive.
#include "app/base/workspace/WorkPageLayout.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXmlDoc.h"

#include <gtest/gtest.h>

#include <optional>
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
        // x 200 (the first column past it) and the bottom part from y 100:
        // a new window never covers a pixel of another one.
        {"beside the only window", {800, 600}, {{0, 0, 200, 100}}, {300, 300}, {0, 100}},
        // Free parts: bottom (0, 100, 800, 500), right (200, 0, 600, 600).
        // A window 600 wide fits the right part exactly in width and is
        // preferred over the earlier bottom part that holds it too.
        {"an exact width fit is preferred over an earlier fit", {800, 600}, {{0, 0, 200, 100}}, {600, 400}, {200, 0}},
        {"an exact height fit", {800, 600}, {{0, 0, 800, 300}}, {100, 300}, {0, 300}},
        // No square of it would show in sight beside the other: the page
        // scrolls, and it goes clear of the other just below what shows.
        {"nothing holds it", {400, 300}, {{0, 0, 400, 300}}, {100, 100}, {40, 300}},
        {"exactly the free part fits", {400, 300}, {{0, 0, 200, 300}}, {200, 300}, {200, 0}},
        // One pixel more would cover the other window's last column: beside
        // it all the same, a pixel past the page's right edge, where the
        // page scrolls, rather than over it.
        {"one pixel larger does not", {400, 300}, {{0, 0, 200, 300}}, {201, 300}, {200, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freeSpacePosition(c.client, c.others, c.window, PagePoint{40, 40}), c.expected);
    }
}

// Where no free space holds a new window, it goes to the place nearest the
// wanted one where a square of it that raises it (the title bar's start or
// a bottom corner of its body) stays clear of every other window, and
// where each earlier window keeps such a square clear of it, so that a
// click reaches each of them whatever lies above.
TEST(FreeSpacePlacement, AWindowThatFindsNoFreeSpaceKeepsEveryWindowReachable) {
    struct Case {
        const char* name;
        PageSize client;
        std::vector<PageRect> others;
        PageSize window;
        PagePoint wanted;
        PageScroll scroll;
        PagePoint expected;
    };
    const PageScroll both{true, true}, none{false, false};
    const Case cases[] = {
        {"the cascade of windows of one size stays", {800, 600}, {{0, 0, 500, 400}}, {500, 400}, {20, 20}, both,
         {20, 20}},
        {"the third of the cascade", {800, 600}, {{0, 0, 500, 400}, {20, 20, 500, 400}}, {500, 400}, {40, 40}, both,
         {40, 40}},
        // A smaller window at the cascade point would lie wholly inside the
        // larger one; its title bar's start shows above it.
        {"a smaller window inside a larger one", {700, 500}, {{20, 20, 623, 460}}, {450, 368}, {20, 20}, both,
         {20, 0}},
        {"a window exactly over the earlier one", {800, 600}, {{0, 0, 500, 400}}, {500, 400}, {0, 0}, both, {20, 0}},
        {"a window that would cover an earlier one whole", {800, 600}, {{30, 30, 100, 80}}, {300, 300}, {20, 20},
         both, {50, 20}},
        // An earlier window whose title bar and bottom-left corner lie under
        // another keeps its bottom-right corner: the new one leaves it.
        {"an earlier window's last clear corner", {900, 700}, {{100, 100, 400, 300}, {50, 50, 100, 400}}, {300, 300},
         {300, 200}, both, {300, 80}},
        {"clear of two earlier windows", {900, 600}, {{0, 0, 500, 400}, {100, 0, 500, 400}}, {300, 300}, {20, 20},
         both, {20, 120}},
        // No place inside the viewport: beyond its edge, where the page
        // scrolls, with the window's bottom corner clear below the other.
        {"a full viewport, the page scrolls", {700, 500}, {{0, 0, 700, 500}}, {300, 300}, {20, 20}, both, {20, 220}},
        {"a full viewport, the page scrolls sideways only", {700, 500}, {{0, 0, 700, 500}}, {300, 300}, {20, 20},
         {true, false}, {420, 20}},
        {"a full viewport, the page does not scroll", {700, 500}, {{0, 0, 700, 500}}, {300, 300}, {20, 20}, none,
         {20, 20}},
        // A stretching page pulls a far edge back that passes the viewport
        // by up to its snap: past the edge by more, or the graph's corner
        // beside the grid would come back over it.
        {"beyond the edge of a stretching page", {623, 579}, {{0, 0, 623, 567}}, {450, 368}, {20, 20},
         {true, true, 33, 33}, {207, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePoint at = reachablePosition(c.client, c.others, c.window, c.wanted, c.scroll);
        EXPECT_EQ(at, c.expected);
        if (!(at == c.wanted)) {
            EXPECT_TRUE(isReachablePlace(c.client, c.others, {at.x, at.y, c.window.width, c.window.height}, c.scroll));
        }
    }
    // The free-space placement falls back to it on a page that scrolls in
    // neither direction.
    EXPECT_EQ(freeSpacePosition({700, 500}, {{20, 20, 623, 460}}, {450, 368}, {20, 20}, none), (PagePoint{20, 0}));
}

// Where no free part of what the page shows holds the new window, as on a
// page that a map's grid fills at a font scale of 1.5 (the page 503 x 584,
// the grid 503 x 567) or on a small screen's page, the window goes to the
// clear space beyond what the page shows, beside or below the others,
// nearest what shows and then the wanted place: it covers no pixel of
// another, so every cell of an earlier grid stays under the pointer, and
// the page scrolls to it. Only a page that scrolls in neither direction
// lays it over another.
TEST(FreeSpacePlacement, AWindowWithNoPlaceInSightGoesToTheClearSpaceBeyondIt) {
    struct Case {
        const char* name;
        PageSize client;
        std::vector<PageRect> others;
        PageSize window;
        PagePoint wanted;
        PageScroll scroll;
        PagePoint expected;
    };
    const PageSize page15{503, 584};
    const PageRect grid15{0, 0, 503, 567};
    const PageSize graph15{450, 368}, numberEdit15{130, 68};
    const PageScroll stretching{true, true, 24, 24};
    const Case cases[] = {
        {"the graph beside the grid at 1.5", page15, {grid15}, graph15, {20, 20}, stretching, {503, 20}},
        {"a Number Edit beside the grid at 1.5", page15, {grid15}, numberEdit15, {20, 20}, stretching, {503, 20}},
        // Right of the grid the graph lies, below them both it is nearer.
        {"a Number Edit below the grid and the graph beside it", page15, {grid15, {503, 20, 450, 368}}, numberEdit15,
         {40, 40}, stretching, {40, 567}},
        {"a page that scrolls down only", page15, {grid15}, graph15, {20, 20}, {false, true, 24, 24}, {20, 567}},
        {"a page that scrolls sideways only", page15, {grid15}, graph15, {20, 0}, {true, false, 24, 24}, {503, 0}},
        // A strip too narrow for a square beside the other; a stretching
        // page would pull back a far edge that passes its edge by up to 24
        // pixels, over the other: the window goes a pixel further.
        {"past a stretching page's pull", {420, 300}, {{0, 0, 405, 300}}, {30, 100}, {20, 20}, {true, false, 24, 24},
         {415, 20}},
        {"a page that scrolls in neither direction", page15, {grid15}, numberEdit15, {20, 20},
         {false, false, 24, 24}, {20, 20}},
        // A square of it would show in sight over the other, but the page
        // has room below it: there, not over the other's cells.
        {"room below rather than over the other", {700, 500}, {{20, 20, 623, 460}}, {450, 368}, {20, 20},
         {true, true}, {20, 480}},
        // The graph on a small screen's page, which the grid fills but for
        // a strip too narrow for it: below the grid, not over its cells.
        {"the graph below the grid on a small screen", {742, 648}, {{0, 0, 623, 560}}, {450, 368}, {20, 20},
         {true, true, 24, 24}, {20, 560}},
        // Scrolled right to the graph, the page shows the part below it:
        // the new window goes there, in sight, not below the grid.
        {"a page scrolled right to the graph", page15, {grid15, {503, 20, 450, 368}}, numberEdit15, {40, 40},
         {true, true, 24, 24, {450, 0}}, {503, 388}},
        // Scrolled down past the grid's top: the new window over the grid
        // keeps its square in sight, not above what the page shows.
        {"a page scrolled down", {400, 300}, {{0, 0, 400, 600}}, {100, 100}, {20, 20}, {true, true, 0, 0, {0, 300}},
         {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePoint at = freeSpacePosition(c.client, c.others, c.window, c.wanted, c.scroll);
        EXPECT_EQ(at, c.expected);
        const PageRect placed{at.x, at.y, c.window.width, c.window.height};
        if (c.scroll.x || c.scroll.y) {
            EXPECT_TRUE(isReachablePlace(c.client, c.others, placed, c.scroll));
            for (const PageRect& other : c.others) EXPECT_FALSE(placed.intersects(other)) << "it covers another";
        }
    }
}

// Sixteen views of the sizes a page collects, each placed in turn as the
// page places them (the free space, else the nearest reachable place to
// the cascade point): afterwards each one has a square that raises it and
// that no other view covers, on a small viewport and a large one, with the
// page scrolling and without.
TEST(FreeSpacePlacement, AfterManyViewsEveryViewKeepsASquareNoOtherCovers) {
    const PageSize sizes[] = {{623, 560}, {450, 368}, {300, 200}, {400, 300}, {250, 120}, {623, 560},
                              {180, 90},  {450, 368}, {520, 410}, {300, 200}, {700, 260}, {250, 120},
                              {400, 300}, {623, 560}, {180, 90},  {450, 368}};
    const PageSize clients[] = {{760, 560}, {1140, 800}};
    for (const PageSize& client : clients) {
        for (const PageScroll& scroll : {PageScroll{true, true}, PageScroll{false, false}}) {
            SCOPED_TRACE(testing::Message() << client.width << " x " << client.height << (scroll.x ? ", scrolling" : ""));
            std::vector<PageRect> placed;
            PagePoint cascade{0, 0};
            for (const PageSize& size : sizes) {
                const PagePoint at = freeSpacePosition(client, placed, size, cascade, scroll);
                const PageRect window{at.x, at.y, size.width, size.height};
                if (!placed.empty() && scroll.x) {
                    EXPECT_TRUE(isReachablePlace(client, placed, window, scroll));
                }
                placed.push_back(window);
                cascade = PagePoint{cascade.x + 20, cascade.y + 20};
                if (cascade.y > client.height - 200) cascade = PagePoint{0, 0};
            }
            if (!scroll.x) continue;  // a page that does not scroll runs out of places
            for (size_t i = 0; i < placed.size(); ++i) {
                bool shows = false;
                for (const PageRect& square : reachableSquares(placed[i])) {
                    bool covered = false;
                    for (size_t j = 0; j < placed.size(); ++j) covered = covered || (j != i && square.intersects(placed[j]));
                    shows = shows || !covered;
                }
                EXPECT_TRUE(shows) << "view " << i << " at (" << placed[i].x << ", " << placed[i].y << ")";
            }
        }
    }
}

// The page as the program fills it: each view docked at the area's
// cascade point (which moves by (20, 20) per view, back to (0, 0) once its y
// passes the page's height less 200), then placed in free space or at the
// nearest reachable place. Afterwards every view has a square of its own
// that raises it and that no other view covers, so none is buried.
struct ViewSequence {
    const char* name;
    PageSize client;
    std::vector<PageSize> views;
};

std::vector<PageRect> placeInTurn(const PageSize& client, const std::vector<PageSize>& views,
                                  const PageScroll& scroll) {
    std::vector<PageRect> placed;
    PagePoint cascade{0, 0};
    for (const PageSize& size : views) {
        const PagePoint at = freeSpacePosition(client, placed, size, cascade, scroll);
        placed.push_back(PageRect{at.x, at.y, size.width, size.height});
        cascade = PagePoint{cascade.x + 20, cascade.y + 20};
        if (cascade.y > client.height - 200) cascade = PagePoint{0, 0};
    }
    return placed;
}

// The first of the view's squares that no other view covers.
std::optional<PageRect> clearSquareOf(const std::vector<PageRect>& placed, size_t i) {
    for (const PageRect& square : reachableSquares(placed[i])) {
        bool covered = false;
        for (size_t j = 0; j < placed.size() && !covered; ++j) covered = j != i && square.intersects(placed[j]);
        if (!covered && square.width == kReachableCorner && square.height == kReachableCorner) return square;
    }
    return std::nullopt;
}

TEST(FreeSpacePlacement, EveryViewOfAFullPageKeepsASquareNoOtherCovers) {
    // The views of the program at 96 DPI and at a font scale of 1.5: a
    // Sequencer, the Notes, a Number Edit.
    const PageSize sequencer{610, 431}, notes{210, 231}, numberEdit{250, 96};
    const PageSize sequencer15{915, 646}, notes15{315, 346}, numberEdit15{375, 144};
    const auto sixteen = [](PageSize a, PageSize b, PageSize c) {
        std::vector<PageSize> views;
        for (int i = 0; i < 16; ++i) views.push_back(i % 3 == 0 ? a : i % 3 == 1 ? b : c);
        return views;
    };
    const std::vector<ViewSequence> sequences = {
        {"eight views, 1400 x 1000", {1118, 880},
         {sequencer, notes, sequencer, notes, sequencer, numberEdit, sequencer, notes}},
        {"sixteen views, 1024 x 768", {742, 648}, sixteen(sequencer, notes, numberEdit)},
        {"sixteen views, 1400 x 1000", {1118, 880}, sixteen(sequencer, notes, numberEdit)},
        {"eight views at 1.5, 1400 x 1000", {1000, 820},
         {sequencer15, notes15, sequencer15, notes15, sequencer15, numberEdit15, sequencer15, notes15}},
        {"sixteen views at 1.5, 1024 x 768", {680, 560}, sixteen(sequencer15, notes15, numberEdit15)},
        {"sixteen views at 1.5, 1400 x 1000", {1000, 820}, sixteen(sequencer15, notes15, numberEdit15)},
    };
    for (const ViewSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        const std::vector<PageRect> placed = placeInTurn(sequence.client, sequence.views, PageScroll{});
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_TRUE(clearSquareOf(placed, i).has_value())
                << "view " << i << " at " << testing::PrintToString(placed[i]) << " is buried";
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(placed[j].intersects(placed[i]) && placed[i].x <= placed[j].x && placed[i].y <= placed[j].y &&
                             placed[i].x + placed[i].width >= placed[j].x + placed[j].width &&
                             placed[i].y + placed[i].height >= placed[j].y + placed[j].height)
                    << "view " << i << " covers view " << j << " whole";
        }
    }
}

// A view that a user's moves left with no clear corner still keeps a
// square's worth of what shows of it: a new view never covers it whole.
TEST(FreeSpacePlacement, AViewWithNoClearCornerKeepsWhatShowsOfIt) {
    const PageRect view{100, 100, 200, 200};
    // Three small views over its title bar's start and its bottom corners.
    const std::vector<PageRect> others = {view, {90, 90, 40, 40}, {90, 270, 40, 40}, {270, 270, 40, 40}};
    const PageSize window{300, 300};
    const PagePoint at = reachablePosition({900, 700}, others, window, {50, 50});
    const PageRect placed{at.x, at.y, window.width, window.height};
    EXPECT_TRUE(isReachablePlace({900, 700}, others, placed));
    // Some 20-pixel square of the view lies under none of the others.
    bool shows = false;
    for (int y = view.y; y + kReachableCorner <= view.y + view.height && !shows; ++y)
        for (int x = view.x; x + kReachableCorner <= view.x + view.width && !shows; ++x) {
            const PageRect square{x, y, kReachableCorner, kReachableCorner};
            shows = !square.intersects(placed);
            for (size_t i = 1; i < others.size() && shows; ++i) shows = !square.intersects(others[i]);
        }
    EXPECT_TRUE(shows) << "the new view at " << testing::PrintToString(at) << " covers it";
    // Without the rule the wanted place would have buried it.
    EXPECT_FALSE(at == (PagePoint{50, 50}));
}

TEST(FreeSpacePlacement, CutsEachFreeRectangleIntoItsFourSidesAndSortsThemByTheLeftEdge) {
    // A window in the middle leaves four parts; the right and bottom ones
    // start on the first column and row past it.
    const std::vector<PageRect> free = freeRectangles({100, 80}, {{30, 20, 40, 30}});
    const std::vector<PageRect> expected = {
        {0, 0, 30, 80},    // left
        {0, 0, 100, 20},   // top
        {0, 50, 100, 30},  // bottom
        {70, 0, 30, 80},   // right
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
