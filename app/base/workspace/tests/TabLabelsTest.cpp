// The document area's tab numbering and the keys by which scripts name a
// tab.
#include "app/base/workspace/TabLabels.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TabLabels, TheFirstTenTabsAreNumberedOneToNineThenZero) {
    struct Case {
        int index;
        const char* label;
        const char* toolTip;
    };
    // For the indexes 0 to 9 the digit is (index + 1) % 10, so index 8 gives 9 and index 9 gives
    // 0. From 10 on, and for -1, the title stands alone in both the label and the tool tip,
    // without a prefix or brackets.
    const Case cases[] = {
        {0, "1: Fuel", "Fuel (Ctrl-1)"},
        {1, "2: Fuel", "Fuel (Ctrl-2)"},
        {8, "9: Fuel", "Fuel (Ctrl-9)"},
        {9, "0: Fuel", "Fuel (Ctrl-0)"},
        {10, "Fuel", "Fuel"},
        {25, "Fuel", "Fuel"},
        {-1, "Fuel", "Fuel"},  // a page the view does not hold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberedTabLabel(c.index, String("Fuel")), c.label) << c.index;
        EXPECT_EQ(tabToolTipWithShortcut(c.index, String("Fuel")), c.toolTip) << c.index;
    }
    EXPECT_EQ(numberedTabLabel(0, String()), "1: ") << "an empty title still gets its number";
    EXPECT_EQ(numberedTabLabel(3, String(" spaced ")), "4:  spaced ") << "the title is kept as it is";
}

TEST(TabLabels, AKeyNamesTheCurrentTabAnIndexAViewsScriptIdThenATitle) {
    // Tab 1's view is "boost"; tab 2 is titled "boost" too; tab 3 is "Fuel".
    const std::vector<TabKeyEntry> tabs = {
        {"", String("Main")}, {"boost", String("Boost Page")}, {"", String("boost")}, {"", String("Fuel")}};
    // A tab entry is its script id followed by its title; three of the four tabs have an empty id.
    struct Case {
        Variant key;
        int current;
        int expected;
        const char* why;
    };
    // The result is a zero-based index, or -1 when nothing matches; a negative number does not
    // count from the end. For "boost" the script id of tab 1 is preferred to the title of tab 2.
    // The empty text must be kept from comparing equal to the empty ids, or it would name tab 0.
    const Case cases[] = {
        {Variant(), 2, 2, "no key: the current tab"},
        {Variant(), -1, -1, "no key and no current tab"},
        {Variant(int32_t(1)), 0, 1, "a number is an index"},
        {Variant(1.0), 0, 1, "a real number too"},
        {Variant(true), 0, 1, "a bool counts as 1"},
        {Variant(int32_t(4)), 0, -1, "past the end"},
        {Variant(int32_t(-1)), 0, -1, "before the start"},
        {Variant(String("boost")), 0, 1, "a view's script id wins over another tab's title"},
        {Variant(std::string("Fuel")), 0, 3, "a title in UTF-8"},
        {Variant(String("fuel")), 0, -1, "titles match with case"},
        {Variant(String("1")), 0, -1, "a text of digits is no index"},
        {Variant(String("")), 0, -1, "an empty text matches no view without a script id"},
    };
    for (const Case& c : cases) EXPECT_EQ(findTabIndex(c.key, c.current, tabs), c.expected) << c.why;
}

}  // namespace
}  // namespace vorn
