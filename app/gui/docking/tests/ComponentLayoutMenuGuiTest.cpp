// The layout commands of a placed area's menu on real docked windows: the
// items and when they are enabled, two windows split into columns (on
// screen and in the tree), grouping in screen order at the first child's
// place, the whole page grouped, different parents left alone, and a
// sizer holding a selected sizer broken up.
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using docking_test::dockView;
using docking_test::makeView;
using docking_test::pixel;
using testing_support::runLoopUntil;

// Docks one coloured view per rectangle in a placed area, so views[i], docked[i] and rects[i]
// belong together. Window 0 is red, 1 green, 2 blue and 3 yellow, and a fifth would be red again;
// the colours let a test tell the windows apart on screen.
struct PlacedFixture : docking_test::PlacedAreaFrame {
    explicit PlacedFixture(const std::vector<wxRect>& rects) : PlacedAreaFrame("layout menu", wxSize(600, 400)) {
        const wxColour colours[] = {*wxRED, wxColour(0, 160, 0), *wxBLUE, wxColour(200, 200, 0)};
        for (size_t i = 0; i < rects.size(); ++i) {
            views.push_back(makeView(window, colours[i % 4]));
            docked.push_back(dockView(views.back(), ("W" + std::to_string(i)).c_str()));
            // Each window is docked first and given its rectangle afterwards. The single
            // applyGeometry() after the loop then works on the complete set of rectangles.
            EXPECT_TRUE(area->dockComponent(docked.back().get(), DockInside, nullptr));
            docked.back()->setGeometry(rects[i].x, rects[i].y, rects[i].width, rects[i].height, 3);
        }
        area->applyGeometry();
    }

    // Builds the list a menu command receives, in exactly the order given, and sets the selected
    // flag on each component. Flags from an earlier call are not cleared here, so several calls
    // add up on the area while each returned list stays separate.
    DockComponentSelection select(std::initializer_list<DockComponent*> components) {
        auto list = std::make_shared<std::list<RefCountedGuardedPtr<DockComponent>>>();
        for (DockComponent* c : components) {
            list->push_back(RefCountedGuardedPtr<DockComponent>(c));
            c->setSelected(true);
        }
        // Announced once, after every flag is set, so the area looks at the whole selection and
        // not at a half-built one.
        area->selectionChanged();
        return list;
    }

    std::vector<wxWindow*> views;
    std::vector<RefCountedGuardedPtr<DockedWindow>> docked;
};

// Reads the rectangle from the layout record, not from the window on screen: horz supplies x and
// width, vert supplies y and height.
wxRect rectOf(const DockComponent& c) {
    const DockLayoutRecord& r = c.layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// Compares the full label including the mnemonic ampersand, so callers pass "Split &Columns" and
// not "Split Columns". The result is null when no label matches, and also when the matching item
// is a plain wxMenuItem.
gui::wx::MenuItem* itemLabelled(gui::wx::MenuPopup& menu, const char* label) {
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabel() == wxString(label)) return dynamic_cast<gui::wx::MenuItem*>(item);
    return nullptr;
}

// Runs a command as the menu would: a fresh menu is filled for the selection, the item must exist
// and be enabled, and its callback is called directly without opening a popup. A failed ASSERT
// leaves this helper but not the calling test.
void run(PlacedDockArea* area, const DockComponentSelection& selection, const char* label) {
    gui::wx::MenuPopup menu;
    AppendComponentLayoutMenu(menu, area, selection);
    gui::wx::MenuItem* item = itemLabelled(menu, label);
    ASSERT_NE(item, nullptr) << label;
    ASSERT_TRUE(item->IsEnabled()) << label;
    item->callback()();
}

TEST(ComponentLayoutMenu, ItemsHelpIconsAndWhenTheyAreEnabled) {
    PlacedFixture f({{10, 10, 100, 80}, {150, 10, 100, 80}, {300, 10, 100, 80}});
    // The third window goes into a box sizer first, because the break command needs a sizer in the
    // selection to become enabled.
    RefCountedGuardedPtr<DockComponent> box(groupComponentsInBoxSizer(f.area, f.select({f.docked[2].get()}), true));
    ASSERT_TRUE(box);

    struct Case {
        const char* name;
        DockComponentSelection selection;
        bool split;
        bool breakLayout;
    };
    // All select() calls run while this array is built, so every component listed in it is already
    // flagged as selected when the first case is checked. The expected states therefore depend on
    // the list handed over. Splitting takes two entries, and breaking takes a sizer among them:
    // "three" has three entries with the box, so split is off and break is on.
    const Case cases[] = {
        {"nothing selected", nullptr, false, false},
        {"one window", f.select({f.docked[0].get()}), false, false},
        {"two windows", f.select({f.docked[0].get(), f.docked[1].get()}), true, false},
        {"a window and a sizer", f.select({f.docked[0].get(), box.get()}), true, true},
        {"three", f.select({f.docked[0].get(), f.docked[1].get(), box.get()}), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui::wx::MenuPopup menu;
        AppendComponentLayoutMenu(menu, f.area, c.selection);
        // No hierarchy action installed: the five commands and one separator.
        ASSERT_EQ(menu.GetMenuItemCount(), 6u);
        struct Expected {
            const char* label;
            const char* help;
            bool enabled;
        };
        const Expected expected[] = {
            {"Layout &Horizontally", "Layout in columns (horizontal box sizer).", true},
            {"Layout &Vertically", "Layout in rows (vertical box sizer).", true},
            {"Split &Columns", "Layout in a column splitter.", c.split},
            {"Split &Rows", "Layout in a row splitter.", c.split},
            {"Break Layout", "Un-group the items within selected sizer(s) and delete the sizers.", c.breakLayout},
        };
        for (const Expected& e : expected) {
            gui::wx::MenuItem* item = itemLabelled(menu, e.label);
            ASSERT_NE(item, nullptr) << e.label;
            EXPECT_EQ(item->GetHelp(), wxString(e.help));
            EXPECT_EQ(item->IsEnabled(), e.enabled) << e.label;
            EXPECT_TRUE(item->icon().hasSource()) << e.label;
        }
        // Positions count from zero, so four entries stand before the separator and one after it.
        EXPECT_TRUE(menu.FindItemByPosition(4)->IsSeparator());
    }
}

TEST(ComponentLayoutMenu, TheLayoutHierarchyActionComesFirstOnceInstalled) {
    PlacedFixture f({{10, 10, 100, 80}});
    gui::wx::Action hierarchy;
    hierarchy.set(f.frame.frame, String("Layout &Hierarchy..."), String("Shows the layout hierarchy."),
                  gui::wx::Icon());
    bool asked = false;
    // The hook captures locals by reference, so it must be removed before this test returns. That
    // happens right after the menu is filled and ahead of the next ASSERT, which could return
    // early and leave the hook pointing at dead variables.
    setLayoutHierarchyActionHook([&] {
        asked = true;
        return &hierarchy;
    });
    gui::wx::MenuPopup menu;
    AppendComponentLayoutMenu(menu, f.area, nullptr);
    setLayoutHierarchyActionHook(nullptr);
    EXPECT_TRUE(asked);
    // The six usual entries plus the hierarchy action and a separator of its own.
    ASSERT_EQ(menu.GetMenuItemCount(), 8u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetItemLabel(), wxString("Layout &Hierarchy..."));
    EXPECT_TRUE(menu.FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(menu.FindItemByPosition(2)->GetItemLabel(), wxString("Layout &Horizontally"));
}

TEST(ComponentLayoutMenu, SplitColumnsPutsTheTwoWindowsSideBySide) {
    // Window 0 stands on the right at x 300, window 1 on the left at x 20, and window 2 stays
    // unselected as a bystander.
    PlacedFixture f({{300, 40, 200, 150}, {20, 60, 180, 120}, {20, 250, 100, 60}});
    wxImage shot;
    // The check at the end reads pixels, so the first panel has to be on screen before anything is
    // rearranged.
    ASSERT_TRUE(runLoopUntil([&] { return f.docked[0]->panel() && f.docked[0]->panel()->IsShownOnScreen(); }));

    // Selected right one first: the left one still becomes the first child.
    run(f.area, f.select({f.docked[0].get(), f.docked[1].get()}), "Split &Columns");

    // Three children less the two that moved, plus the new splitter.
    ASSERT_EQ(f.area->childCount(), 2);
    // Activated, the splitter is raised to the top of the page.
    auto* splitter = dynamic_cast<DockSplitter*>(f.area->childAt(1));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(f.area->childAt(0), f.docked[2].get());
    EXPECT_EQ(splitter->orientation(), int(DockSplitter::Columns));
    EXPECT_EQ(splitter->firstChild(), f.docked[1].get());
    EXPECT_EQ(splitter->secondChild(), f.docked[0].get());
    EXPECT_EQ(f.docked[0]->parent(), splitter);
    EXPECT_EQ(f.docked[1]->parent(), splitter);
    EXPECT_EQ(f.area->indexOfChild(f.docked[0].get()), -1) << "the former parent no longer lists them";
    EXPECT_EQ(f.area->indexOfChild(f.docked[1].get()), -1);
    // The splitter starts at the left window's corner (20, 60) and is as wide as both windows and
    // the sash together. Its height is the left window's 120, not the 150 of the right one.
    const DockLayoutRecord& r = splitter->layout();
    EXPECT_EQ(wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size),
              wxRect(20, 60, 180 + 200 + DockSash::kThickness, 120));
    // The two windows came with widths 180 and 200 but end up sharing the room evenly; one pixel
    // of difference is allowed for a width that does not halve.
    EXPECT_LE(std::abs(splitter->size1() - splitter->size2()), 1) << splitter->size1() << " " << splitter->size2();
    // The selection passes from the two windows to the splitter that now holds them.
    EXPECT_TRUE(splitter->isSelected());
    EXPECT_FALSE(f.docked[0]->isSelected());
    EXPECT_FALSE(f.docked[1]->isSelected());

    // On screen: green on the left half, red on the right half, one row.
    const wxRect left = docking_test::panelRect(f.docked[1].get());
    const wxRect right = docking_test::panelRect(f.docked[0].get());
    EXPECT_EQ(left.y, right.y);
    // GetRight() is the last pixel inside the rectangle, so a strict comparison means the two
    // panels do not overlap.
    EXPECT_LT(left.GetRight(), right.x);
    // The centre of each panel is sampled, well away from its borders and the sash.
    const auto mid = [](const wxRect& rect) { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); };
    ASSERT_TRUE(docking_test::waitForScreen(
        f.window,
        [&](const wxImage& image) {
            const wxPoint a = mid(left), b = mid(right);
            return pixel(image, a.x, a.y) == wxColour(0, 160, 0) && pixel(image, b.x, b.y) == *wxRED;
        },
        shot));
#ifdef VORN_DOCKING_SCREENSHOT_FOLDER
    docking_test::saveShot(shot, "component_layout_split_columns.png");
#endif
}

TEST(ComponentLayoutMenu, GroupingFollowsScreenOrderAndTakesTheFirstChildsPlace) {
    PlacedFixture f({{10, 10, 80, 80}, {110, 10, 80, 80}, {210, 10, 80, 80}, {310, 10, 80, 80}});
    // All four into a row first, then the second and fourth of that row,
    // selected right to left, into a nested row.
    run(f.area, f.select({f.docked[3].get(), f.docked[1].get(), f.docked[2].get(), f.docked[0].get()}),
        "Layout &Horizontally");
    ASSERT_EQ(f.area->childCount(), 1);
    auto* row = dynamic_cast<DockHBoxSizer*>(f.area->childAt(0));
    ASSERT_NE(row, nullptr);
    // The selection was listed as 3, 1, 2, 0, yet the row holds 0, 1, 2, 3, which is their order
    // from left to right.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row->childAt(i), f.docked[size_t(i)].get()) << i;
    EXPECT_TRUE(row->isSelected());
    // All four windows were listed here and stretching still stays on. It goes off in the test
    // that passes a null selection.
    EXPECT_TRUE(f.area->isStretchMode()) << "only the whole page turns stretching off";

    run(f.area, f.select({f.docked[3].get(), f.docked[1].get()}), "Layout &Horizontally");
    // Four children less two, plus the nested sizer, which takes index 1 where window 1 stood.
    // Window 2 moves up behind it although it lay between the two grouped windows.
    ASSERT_EQ(row->childCount(), 3);
    auto* column = dynamic_cast<DockHBoxSizer*>(row->childAt(1));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(row->childAt(0), f.docked[0].get());
    EXPECT_EQ(row->childAt(2), f.docked[2].get());
    EXPECT_EQ(column->childAt(0), f.docked[1].get());
    EXPECT_EQ(column->childAt(1), f.docked[3].get());

    // Different parents: nothing moves.
    run(f.area, f.select({f.docked[0].get(), f.docked[1].get()}), "Layout &Vertically");
    EXPECT_EQ(row->childCount(), 3);
    EXPECT_EQ(f.docked[0]->parent(), row);
    EXPECT_EQ(f.docked[1]->parent(), column);
}

TEST(ComponentLayoutMenu, NothingSelectedGroupsTheWholePage) {
    PlacedFixture f({{300, 10, 80, 80}, {10, 100, 80, 80}, {150, 50, 80, 80}});
    // A null selection stands for every child of the area. Sorted by x the windows are 1 (10), 2
    // (150) and 0 (300), the order expected below.
    run(f.area, nullptr, "Layout &Horizontally");
    ASSERT_EQ(f.area->childCount(), 1);
    auto* row = dynamic_cast<DockHBoxSizer*>(f.area->childAt(0));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->childCount(), 3);
    EXPECT_EQ(row->childAt(0), f.docked[1].get());
    EXPECT_EQ(row->childAt(1), f.docked[2].get());
    EXPECT_EQ(row->childAt(2), f.docked[0].get());
    // The padding has to be set on the sizer itself. A missing entry comes back as null, so it is
    // asserted before its text is read.
    const gui::wx::StyleValue* padding = row->styleSheet().lookupOwn("padding");
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(padding->text, "5dp");
    EXPECT_TRUE(row->fillParent());
    EXPECT_FALSE(f.area->isStretchMode());
    const wxSize client = f.window->GetClientSize();
    // The row reaches the client size in a later layout, so the width is waited for; the height
    // can then be compared directly.
    ASSERT_TRUE(runLoopUntil([&] { return row->layout().horz.size == client.x; }));
    EXPECT_EQ(row->layout().vert.size, client.y);
}

TEST(ComponentLayoutMenu, BreakLayoutOnABoxSizerLeavesItsChildrenWhereTheyStood) {
    PlacedFixture f({{10, 10, 80, 80}, {110, 40, 80, 80}, {300, 200, 80, 80}});
    // This reference keeps the sizer alive after the command has taken it out of the tree, so its
    // child count and parent can still be read.
    RefCountedGuardedPtr<DockComponent> row(
        groupComponentsInBoxSizer(f.area, f.select({f.docked[0].get(), f.docked[1].get()}), true));
    ASSERT_TRUE(row);
    ASSERT_EQ(f.area->childCount(), 2);
    std::vector<wxRect> placed;
    // Recorded after the grouping. The windows must keep the places the row gave them, not return
    // to the fixture's rectangles.
    for (const auto& d : f.docked) placed.push_back(rectOf(*d));

    run(f.area, f.select({row.get()}), "Break Layout");
    EXPECT_EQ(row->childCount(), 0);
    EXPECT_EQ(row->parent(), nullptr);
    ASSERT_EQ(f.area->childCount(), 3);
    EXPECT_EQ(f.area->indexOfChild(row.get()), -1);
    for (size_t i = 0; i < f.docked.size(); ++i) {
        EXPECT_EQ(f.docked[i]->parent(), f.area) << i;
        EXPECT_EQ(rectOf(*f.docked[i]), placed[i]) << i;
    }
    EXPECT_FALSE(f.area->hasSelection());
}

TEST(ComponentLayoutMenu, BreakLayoutEmptiesNestedSelectedSizers) {
    PlacedFixture f({{10, 10, 80, 80}, {110, 10, 80, 80}, {210, 10, 80, 80}});
    // Windows 1 and 2 go into the inner sizer, then window 0 and that sizer into the outer one,
    // which leaves the area with a single child.
    RefCountedGuardedPtr<DockComponent> inner(
        groupComponentsInBoxSizer(f.area, f.select({f.docked[1].get(), f.docked[2].get()}), false));
    ASSERT_TRUE(inner);
    RefCountedGuardedPtr<DockComponent> outer(
        groupComponentsInBoxSizer(f.area, f.select({f.docked[0].get(), inner.get()}), true));
    ASSERT_TRUE(outer);
    ASSERT_EQ(f.area->childCount(), 1);
    ASSERT_EQ(inner->parent(), outer.get());

    // The inner one listed first: its children go to the outer sizer in the
    // first pass and on to the area in the second.
    run(f.area, f.select({inner.get(), outer.get(), f.docked[0].get()}), "Break Layout");
    EXPECT_EQ(inner->childCount(), 0);
    EXPECT_EQ(outer->childCount(), 0);
    EXPECT_EQ(inner->parent(), nullptr);
    EXPECT_EQ(outer->parent(), nullptr);
    ASSERT_EQ(f.area->childCount(), 3);
    for (size_t i = 0; i < f.docked.size(); ++i) EXPECT_EQ(f.docked[i]->parent(), f.area) << i;
}

}  // namespace
}  // namespace vorn
