// The tab strip's arithmetic without a display: the tab height and the tabs
// laid out along the strip.
#include "app/gui/docking/DockTabStrip.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(DockTabStrip, TabHeightIsTextPlusMarginsNeverBelowTwentyScaled) {
    struct Case {
        int textHeight, scale, height;
    };
    for (const Case& c : {Case{13, 100, 21}, Case{10, 100, 20}, Case{26, 200, 42}, Case{10, 200, 40}})
        EXPECT_EQ(dockTabHeight(c.textHeight, c.scale), c.height) << c.textHeight << " at " << c.scale;
}

TEST(DockTabStrip, TabsShareABorderInactiveOnesSitLowerAndAreCutToTheStrip) {
    const wxRect client(0, 0, 150, 22);
    // Three pages, the second without a tab (hidden or being dragged), the
    // third active and longer than what is left.
    const std::vector<wxRect> tabs = layoutDockTabs(client, {80, 0, 100}, 2);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0], wxRect(0, 0, 80, 21));
    EXPECT_TRUE(tabs[1].IsEmpty());
    EXPECT_EQ(tabs[2], wxRect(79, 0, 71, 22));
    // One page with a title longer than the strip.
    EXPECT_EQ(layoutDockTabs(client, {400}, 0)[0], wxRect(0, 0, 150, 22));
}

}  // namespace
}  // namespace vorn
