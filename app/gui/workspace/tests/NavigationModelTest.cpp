// The window navigator's lists without a display: the stable sort against
// the library's, a page's rows (its own row first, then by activation),
// equal ranks keeping their order, and the workspace's tool windows.
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/NavigationModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Builds a window with a null first argument, which is what lets these tests run without a
// display. The caller gets the owning pointer and has to hold it for as long as it uses raw
// pointers into the window.
RefCountedGuardedPtr<DockedWindow> headlessWindow(const char* title) {
    return RefCountedGuardedPtr<DockedWindow>(new DockedWindow(nullptr, String(title), gui::wx::Icon(), 0));
}

// A docked window holding the views of the others, in their order.
RefCountedGuardedPtr<DockedWindow> tabbed(std::vector<const char*> titles) {
    // The list must hold at least one title, since the first one makes the window that is
    // returned.
    RefCountedGuardedPtr<DockedWindow> first = headlessWindow(titles[0]);
    for (size_t i = 1; i < titles.size(); ++i) {
        RefCountedGuardedPtr<DockedWindow> more = headlessWindow(titles[i]);
        // Dropping inside adds the other window's view to this one. The pointer to the dropped
        // window ends with each pass, so the later lookups by title rely on the first window
        // holding the views itself.
        EXPECT_TRUE(first->drop(more.get(), DockInside));
    }
    EXPECT_EQ(first->windows().size(), int(titles.size()));
    return first;
}

// Returns a borrowed pointer to the first view with this title, or null if there is none. The
// tests call touch() on the result directly, so the title has to exist in that window and be
// unique there.
DockedWindowInfo* infoTitled(DockedWindow& window, const char* title) {
    for (const RCPtr<DockedWindowInfo>& info : window.windows().infos())
        if (info->title == String(title)) return info.get();
    return nullptr;
}

// Turns rows into plain strings so that one comparison checks both content and order. The page's
// own row is included, at index 0.
std::vector<std::string> titlesOf(const std::vector<NavigationEntry>& rows) {
    std::vector<std::string> out;
    for (const NavigationEntry& row : rows) out.push_back(row.title.ToStdString());
    return out;
}

std::vector<std::string> titlesOf(const std::vector<RCPtr<DockedWindowInfo>>& infos) {
    std::vector<std::string> out;
    for (const RCPtr<DockedWindowInfo>& info : infos) out.push_back(info->title.ToStdString());
    return out;
}

TEST(NavigationSort, MatchesTheLibrarysStableSortAcrossRunsAndMerges) {
    // The fixed seed gives the same keys on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Covers empty and single-element input, the sizes on and around 32 and 64, and two larger
    // ones.
    for (size_t n : {0u, 1u, 31u, 32u, 33u, 64u, 65u, 200u, 1000u}) {
        SCOPED_TRACE(n);
        // Few distinct keys, so most elements tie and stability shows.
        std::vector<std::pair<int, size_t>> items;
        // The second member records the original position. The comparison ignores it but the final
        // equality check does not: (2,0) and (2,4) tie on key 2, and swapping them fails the test.
        for (size_t i = 0; i < n; ++i) items.emplace_back(int(random() % 5), i);
        std::vector<std::pair<int, size_t>> expected = items;
        const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        stableMergeSort(items, byKey);
        EXPECT_EQ(items, expected);
    }
}

TEST(NavigationRows, APageWithoutWindowsShowsOnlyItsOwnRow) {
    RefCountedGuardedPtr<DockBoxSizer> emptyArea(new DockHBoxSizer);
    // An empty sizer and a null area must give the same result. The casts give both list elements
    // one type, which the loop's braced list needs.
    for (DockComponent* area : {static_cast<DockComponent*>(emptyArea.get()), static_cast<DockComponent*>(nullptr)}) {
        const std::vector<NavigationEntry> rows = NavigationModel::rowsOfPage({String("Empty"), area});
        // Stops the test here if the count is wrong, because the checks below index the first row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, String("Empty"));
        EXPECT_EQ(rows[0].window, nullptr);
        EXPECT_FALSE(rows[0].info);
    }
}

TEST(NavigationRows, ThePageRowComesFirstThenTheViewsByActivation) {
    // A row with a tabbed window and a plain one, nested one level down.
    RefCountedGuardedPtr<DockBoxSizer> area(new DockVBoxSizer);
    RefCountedGuardedPtr<DockBoxSizer> row(new DockHBoxSizer);
    RefCountedGuardedPtr<DockedWindow> maps = tabbed({"Map A", "Map B"});
    RefCountedGuardedPtr<DockedWindow> gauge = headlessWindow("Gauge");
    RefCountedGuardedPtr<DockedWindow> log = headlessWindow("Log");
    row->appendChild(maps);
    row->appendChild(gauge);
    area->appendChild(log);
    area->appendChild(row);

    // The latest touch ranks first, so the expected order is this one reversed: Map A, Gauge, Map
    // B, Log. Gauge lands between two views of the same window, which shows that views are sorted
    // singly and not grouped by window.
    infoTitled(*log, "Log")->touch();
    infoTitled(*maps, "Map B")->touch();
    infoTitled(*gauge, "Gauge")->touch();
    infoTitled(*maps, "Map A")->touch();

    // A second page whose windows were never brought to the front: their
    // ranks tie, so they keep the order of the page's tree.
    RefCountedGuardedPtr<DockBoxSizer> second(new DockHBoxSizer);
    RefCountedGuardedPtr<DockedWindow> zulu = headlessWindow("Zulu");
    RefCountedGuardedPtr<DockedWindow> alpha = headlessWindow("Alpha");
    second->appendChild(zulu);
    second->appendChild(alpha);

    NavigationModel model;
    // The middle page has no area but still keeps its place in the result, with just its title
    // row.
    model.setPages({{String("Tab 1"), area.get()}, {String("Tab 2"), nullptr}, {String("Tab 3"), second.get()}});
    ASSERT_EQ(model.pages().size(), 3u);
    EXPECT_EQ(titlesOf(model.pages()[0]), (std::vector<std::string>{"Tab 1", "Map A", "Gauge", "Map B", "Log"}));
    // Index 0 is the page's own row, so views start at 1. Each view's row points to the docked
    // window that holds it.
    EXPECT_EQ(model.pages()[0][1].window, maps.get());
    EXPECT_EQ(model.pages()[0][2].window, gauge.get());
    EXPECT_EQ(titlesOf(model.pages()[1]), (std::vector<std::string>{"Tab 2"}));
    // Zulu before Alpha follows the append order and would fail if ties were broken by title.
    EXPECT_EQ(titlesOf(model.pages()[2]), (std::vector<std::string>{"Tab 3", "Zulu", "Alpha"}));

    // Touching again reorders on the next build.
    infoTitled(*log, "Log")->touch();
    model.setPages({{String("Tab 1"), area.get()}});
    EXPECT_EQ(titlesOf(model.pages()[0]), (std::vector<std::string>{"Tab 1", "Log", "Map A", "Gauge", "Map B"}));
}

TEST(NavigationTools, ToolWindowsOfTheWholeTreeSortByRankAndTiesKeepTheirOrder) {
    RefCountedGuardedPtr<DockBoxSizer> root(new DockVBoxSizer);
    RefCountedGuardedPtr<DockBoxSizer> inner(new DockHBoxSizer);
    RefCountedGuardedPtr<DockedWindow> panels = tabbed({"Views", "Properties", "Browser"});
    RefCountedGuardedPtr<DockedWindow> output = headlessWindow("Output");
    RefCountedGuardedPtr<DockedWindow> lateB = headlessWindow("Late B");
    RefCountedGuardedPtr<DockedWindow> lateA = headlessWindow("Late A");
    // Late B goes in before Late A, against the alphabet, so their final order can only match if
    // ties keep the tree's order. Late B also precedes the panels here, yet must end up behind
    // their touched views.
    inner->appendChild(lateB);
    inner->appendChild(panels);
    inner->appendChild(lateA);
    root->appendChild(output);
    root->appendChild(inner);

    // Entries never touched rank equal, after every touched one.
    RCPtr<DockedWindowInfo> fresh[] = {
        RCPtr<DockedWindowInfo>(new DockedWindowInfo(nullptr, String("x"), gui::wx::Icon(), 0)),
        RCPtr<DockedWindowInfo>(new DockedWindowInfo(nullptr, String("y"), gui::wx::Icon(), 0)),
    };
    // Confirms that the two really tie, as the sort check below proves nothing about stability
    // otherwise.
    EXPECT_EQ(fresh[0]->mruRank(), fresh[1]->mruRank());
    // Listed against both creation and title order, so falling back on either would give x, y
    // instead of y, x.
    std::vector<RCPtr<DockedWindowInfo>> tied{fresh[1], fresh[0]};
    stableMergeSort(tied, navigationToolBefore);
    EXPECT_EQ(titlesOf(tied), (std::vector<std::string>{"y", "x"}));

    // Touched as Browser, Output, Views, Properties, and expected in reverse, followed by the two
    // untouched windows. Output sits in the root and the others in the nested sizer, so the
    // ranking has to span the whole tree.
    infoTitled(*panels, "Browser")->touch();
    infoTitled(*output, "Output")->touch();
    infoTitled(*panels, "Views")->touch();
    infoTitled(*panels, "Properties")->touch();
    NavigationToolModel tools;
    tools.setWorkspace(root.get());
    EXPECT_EQ(titlesOf(tools.entries()), (std::vector<std::string>{"Properties", "Views", "Output", "Browser", "Late B", "Late A"}));
}

}  // namespace
}  // namespace vorn
