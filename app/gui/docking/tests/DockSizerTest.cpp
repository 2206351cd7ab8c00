// Row and column sizers without a display: how space is shared by the grow
// and shrink factors, frozen children, truncated edges, limits, padding and
// spacing, empty and nested sizers, and the child list itself.
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/tests/DockTestSupport.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using docking_test::Leaf;
using docking_test::TestArea;

using Styles = std::map<std::string, std::string>;

// The preferred size and the styles of one leaf. A size left out is -1, which differs from an
// explicit 0: the three {0} children in the table really ask for no width.
struct ChildSetup {
    // Not explicit, and with defaults for everything, so that the table can write a child as {100}
    // or {100, -1, noGrow}.
    ChildSetup(int width = -1, int height = -1, Styles childStyles = {})
        : bestWidth(width), bestHeight(height), styles(std::move(childStyles)) {}
    int bestWidth, bestHeight;
    Styles styles;
};

// One expected rectangle per child, in the same order. They are in the coordinates of the area and
// not relative to the sizer, so an area at 10, 20 with 8 of padding puts its first child at 18,
// 28.
struct DistributionCase {
    const char* name;
    bool row;
    wxRect area;
    Styles sizerStyles;
    std::vector<ChildSetup> children;
    std::vector<wxRect> expected;
};

TEST(DockBoxSizerDistribution, SharesSpaceByFactorsAndLimits) {
    // With two gaps of 5, three children share 390 of 400. Preferring 300, they have 90 left, or
    // 30 each. If the middle one stops at 110, the other two split the remaining 280 into 140
    // each.
    const Styles spacing5 = {{"layout_spacing", "5px"}};
    // Without gaps the factors are easy to follow: two children of 100 in 400 leave 200, which
    // growth of 3 to 1 splits into 150 and 50, giving 250 and 150.
    const Styles spacing0 = {{"layout_spacing", "0px"}};
    const Styles noGrow = {{"layout_grow_x", "0"}};
    // In 210, three children of 100 would shrink to 70 each, but the first stops at its min of 90
    // and the others share 120. Three children of 0 in 100 have edges at 33.3, 66.7 and 100. The
    // edges are truncated, not the widths, so the widths are 33, 33 and 34 and no gap appears.
    const DistributionCase cases[] = {
        {"three of 100 in 400 grow by 30 each", true, {0, 0, 400, 100}, spacing5,
         {{100}, {100}, {100}},
         {{0, 0, 130, 100}, {135, 0, 130, 100}, {270, 0, 130, 100}}},
        {"a middle max_width of 110 freezes it and the rest share again", true, {0, 0, 400, 100}, spacing5,
         {{100}, {100, -1, {{"max_width", "110px"}}}, {100}},
         {{0, 0, 140, 100}, {145, 0, 110, 100}, {260, 0, 140, 100}}},
        {"grow 0 keeps the preferred width while the others grow", true, {0, 0, 400, 100}, spacing5,
         {{100, -1, noGrow}, {100}, {100}},
         {{0, 0, 100, 100}, {105, 0, 145, 100}, {255, 0, 145, 100}}},
        {"shrink 0 keeps the preferred width while the others shrink", true, {0, 0, 200, 100}, spacing5,
         {{100, -1, {{"layout_shrink_x", "0"}}}, {100}, {100}},
         {{0, 0, 100, 100}, {105, 0, 45, 100}, {155, 0, 45, 100}}},
        {"a best below the min gets the min", true, {0, 0, 400, 100}, spacing5,
         {{100, -1, {{"min_width", "150px"}, {"layout_grow_x", "0"}}}}, {{0, 0, 150, 100}}},
        {"a max below the min wins", true, {0, 0, 400, 100}, spacing5,
         {{100, -1, {{"min_width", "150px"}, {"max_width", "120px"}, {"layout_grow_x", "0"}}}},
         {{0, 0, 120, 100}}},
        {"shrinking stops at the min and the rest shrink more", true, {0, 0, 210, 50}, spacing0,
         {{100, -1, {{"min_width", "90px"}}}, {100}, {100}},
         {{0, 0, 90, 50}, {90, 0, 60, 50}, {150, 0, 60, 50}}},
        {"a column of fixed children leaves the space below empty", false, {0, 0, 80, 400}, spacing5,
         {{-1, 50, {{"layout_grow_y", "0"}}}, {-1, 50, {{"layout_grow_y", "0"}}}},
         {{0, 0, 80, 50}, {0, 55, 80, 50}}},
        {"fractional shares touch without gaps", true, {0, 0, 100, 20}, spacing0, {{0}, {0}, {0}},
         {{0, 0, 33, 20}, {33, 0, 33, 20}, {66, 0, 34, 20}}},
        {"padding insets and the cross size never exceeds the inside", true, {10, 20, 200, 100},
         {{"layout_spacing", "0px"}, {"padding", "8px"}},
         {{50, 300}, {50, -1, {{"max_height", "30px"}}}},
         {{18, 28, 92, 84}, {110, 28, 92, 30}}},
        {"grow factors weigh the shares", true, {0, 0, 400, 10}, spacing0,
         {{100, -1, {{"layout_grow_x", "3"}}}, {100}},
         {{0, 0, 250, 10}, {250, 0, 150, 10}}},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = std::make_unique<TestArea>(DockArea::Workspace, c.area);
        // The casts give both arms of the conditional the same type, which it needs because the
        // row and column classes are different pointers.
        RefCountedGuardedPtr<DockBoxSizer> sizer(c.row ? static_cast<DockBoxSizer*>(new DockHBoxSizer)
                                                       : static_cast<DockBoxSizer*>(new DockVBoxSizer));
        for (const auto& [key, value] : c.sizerStyles) sizer->setStyleValue(key, value);
        // Keeps a handle on each leaf, so that its rectangle can be read after the sizer has taken
        // it.
        std::vector<RefCountedGuardedPtr<Leaf>> leaves;
        for (const ChildSetup& setup : c.children) {
            leaves.emplace_back(new Leaf(setup.bestWidth, setup.bestHeight));
            for (const auto& [key, value] : setup.styles) leaves.back()->setStyleValue(key, value);
            sizer->appendChild(leaves.back());
        }
        // Setting the content is what triggers the layout, as nothing here calls applyGeometry.
        // The styles and children must therefore be in place before this line.
        area->setContent(sizer);
        // Guards the indexing of expected in the loop below against a table row with a different
        // number of rectangles.
        ASSERT_EQ(leaves.size(), c.expected.size());
        for (size_t i = 0; i < leaves.size(); ++i) {
            EXPECT_EQ(leaves[i]->rect(), c.expected[i]) << "child " << i;
            // At least once, not exactly once, because the test does not fix how many layout
            // passes setting the content takes.
            EXPECT_GE(leaves[i]->applied, 1) << "child " << i << " was placed";
        }
    }
}

TEST(DockBoxSizerDistribution, DefaultSpacingIsFiveDpAndASizerOutsideAnAreaLaysNothingOut) {
    RefCountedGuardedPtr<DockBoxSizer> sizer(new DockHBoxSizer);
    RefCountedGuardedPtr<Leaf> a(new Leaf(100)), b(new Leaf(100));
    sizer->appendChild(a);
    sizer->appendChild(b);
    // Called while the sizer has no area: the leaves must not be placed at all, which the count of
    // 0 shows apart from the empty rectangle.
    sizer->applyGeometry();
    EXPECT_EQ(a->applied, 0);
    EXPECT_EQ(a->rect(), wxRect(0, 0, 0, 0));

    // The width of 305 is two equal shares of 150 and one default gap of 5, so a different default
    // would move the second leaf away from 155.
    auto area = std::make_unique<TestArea>(DockArea::Workspace, wxRect(0, 0, 305, 10));
    area->setContent(sizer);
    // Without a display the screen counts as 96 DPI: 5dp are 5 pixels.
    EXPECT_DOUBLE_EQ(sizer->spacingPixels(), 5.0);
    EXPECT_EQ(a->rect(), wxRect(0, 0, 150, 10));
    EXPECT_EQ(b->rect(), wxRect(155, 0, 150, 10));
}

TEST(DockBoxSizerHints, AnEmptySizerIsTwicePaddingAndUnboundedAcross) {
    struct Case {
        const char* name;
        bool row;
    };
    for (const Case& c : {Case{"row", true}, Case{"column", false}}) {
        SCOPED_TRACE(c.name);
        auto area = std::make_unique<TestArea>();
        RefCountedGuardedPtr<DockBoxSizer> sizer(c.row ? static_cast<DockBoxSizer*>(new DockHBoxSizer)
                                                       : static_cast<DockBoxSizer*>(new DockVBoxSizer));
        sizer->setStyleValue("padding", "7px");
        area->setContent(sizer);
        sizer->updateSizeHints();
        // Main is the direction the children run in and cross the other one, so one set of checks
        // serves both the row and the column.
        const DockAxis& main = c.row ? sizer->layout().horz : sizer->layout().vert;
        const DockAxis& cross = c.row ? sizer->layout().vert : sizer->layout().horz;
        // Padding of 7 on both sides gives 14, and with no children nothing is added to it.
        EXPECT_EQ(main.min, 14);
        EXPECT_EQ(main.best, 14);
        EXPECT_EQ(main.max, 14) << "it does not grow along its direction";
        EXPECT_EQ(cross.min, 14);
        EXPECT_EQ(cross.best, 14);
        // The cross limit is only checked to reach the unbounded mark, not to equal it.
        EXPECT_GE(cross.max, kDockUnbounded);
        const char* mainBest = c.row ? "best_width" : "best_height";
        const char* crossMax = c.row ? "max_height" : "max_width";
        // The computed hints are also kept as text in the sizer's defaults, apart from the styles
        // set on it. The ASSERT protects the dereference that follows.
        ASSERT_NE(sizer->defaults().lookupOwn(mainBest), nullptr);
        EXPECT_EQ(sizer->defaults().lookupOwn(mainBest)->text, "14px");
        EXPECT_EQ(sizer->defaults().lookupOwn(crossMax), nullptr) << "an unbounded length is written as nothing";
        EXPECT_TRUE(sizer->items().empty());
    }
}

TEST(DockBoxSizerHints, NestedSizersReadTheInnerHintsUnlessTheInnerSheetSetsThem) {
    struct Case {
        const char* name;
        const char* innerOwnBest;  // null: none set
        int innerWidth;
    };
    // The column computes 80 from the wider of its leaves, 60 and 80. In the second case its own
    // style of 150px takes precedence over that.
    const Case cases[] = {{"computed", nullptr, 80}, {"overridden", "150px", 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto area = std::make_unique<TestArea>(DockArea::Workspace, wxRect(0, 0, 400, 100));
        RefCountedGuardedPtr<DockBoxSizer> outer(new DockHBoxSizer);
        RefCountedGuardedPtr<DockBoxSizer> inner(new DockVBoxSizer);
        RefCountedGuardedPtr<Leaf> narrow(new Leaf(60, 20)), wide(new Leaf(80, 20)), beside(new Leaf(100));
        outer->setStyleValue("layout_spacing", "0px");
        // Growth is off for both children of the row, so they keep their preferred widths and the
        // rest of the 400 stays empty. Otherwise the inner width would mix the hint with a share
        // of the free space.
        inner->setStyleValue("layout_grow_x", "0");
        beside->setStyleValue("layout_grow_x", "0");
        if (c.innerOwnBest) inner->setStyleValue("best_width", c.innerOwnBest);
        inner->appendChild(narrow);
        inner->appendChild(wide);
        outer->appendChild(inner);
        outer->appendChild(beside);
        area->setContent(outer);

        // Expected to be 80px in both cases: an own best_width overrides the computed value when
        // the size is chosen but does not replace it in the defaults.
        const gui::wx::StyleValue* computed = inner->defaults().lookupOwn("best_width");
        ASSERT_NE(computed, nullptr);
        EXPECT_EQ(computed->text, "80px");
        EXPECT_EQ(inner->layout().horz.size, c.innerWidth);
        EXPECT_EQ(beside->rect(), wxRect(c.innerWidth, 0, 100, 100));
        // The inner column places its own children inside its rectangle.
        EXPECT_EQ(narrow->rect().x, 0);
        // GetRight is the last column inside the rectangle, so a leaf filling a width of 80 from 0
        // ends at 79.
        EXPECT_LE(narrow->rect().GetRight(), c.innerWidth - 1);
    }
}

TEST(DockBoxSizerHints, SpacingIsInheritedByInnerSizersAndPaddingIsNot) {
    auto area = std::make_unique<TestArea>(DockArea::Workspace, wxRect(0, 0, 300, 200));
    RefCountedGuardedPtr<DockBoxSizer> outer(new DockHBoxSizer);
    RefCountedGuardedPtr<DockBoxSizer> inner(new DockVBoxSizer);
    RefCountedGuardedPtr<Leaf> top(new Leaf(-1, 30)), bottom(new Leaf(-1, 30));
    outer->setStyleValue("layout_spacing", "12px");
    outer->setStyleValue("padding", "4px");
    // Without growth both leaves keep their height of 30, which makes the position of the second
    // one depend only on padding and spacing.
    for (Leaf* leaf : {top.get(), bottom.get()}) leaf->setStyleValue("layout_grow_y", "0");
    inner->appendChild(top);
    inner->appendChild(bottom);
    outer->appendChild(inner);
    area->setContent(outer);

    EXPECT_DOUBLE_EQ(inner->spacingPixels(), 12.0);
    EXPECT_DOUBLE_EQ(inner->paddingPixels(), 0.0);
    // The 4 is the outer padding, applied once. Had the inner column inherited it, the top leaf
    // would start at 8 and not at 4.
    EXPECT_EQ(inner->layout().horz.position, 4);
    EXPECT_EQ(inner->layout().vert.position, 4);
    EXPECT_EQ(top->rect().y, 4);
    // 46 in all: the outer padding, the height of the first leaf and the spacing inherited from
    // the outer row.
    EXPECT_EQ(bottom->rect().y, 4 + 30 + 12);
}

TEST(DockBoxSizerHints, ANewItemIsFlexibleWithAllWeightsOne) {
    const DockBoxSizerItem item;
    EXPECT_TRUE(item.flexMain);
    EXPECT_TRUE(item.flexCross);
    // Weights of 1 let items share equally unless a style says otherwise, while the sizes below
    // start at 0 until they are filled in.
    for (double w : {item.shrinkMain, item.growMain, item.weight, item.shrinkCross, item.growCross})
        EXPECT_DOUBLE_EQ(w, 1.0);
    for (double s : {item.minMain, item.sizeMain, item.maxMain, item.minCross, item.bestCross, item.maxCross})
        EXPECT_DOUBLE_EQ(s, 0.0);
}

TEST(DockSizerChildren, InsertMovesExistingChildrenAndRefusesCycles) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<DockSizer> outer(new DockHBoxSizer), inner(new DockVBoxSizer);
    RefCountedGuardedPtr<Leaf> a(new Leaf), b(new Leaf), c(new Leaf);
    area->setContent(outer);
    outer->appendChild(inner);
    inner->appendChild(a);
    inner->appendChild(b);
    inner->appendChild(c);
    ASSERT_EQ(inner->childCount(), 3);
    EXPECT_EQ(a->area(), area.get());
    EXPECT_EQ(a->parent(), inner.get());

    struct Case {
        const char* name;
        DockComponent* child;
        int index;
        bool accepted;
        std::vector<DockComponent*> order;
    };
    // The cases run in turn on the same sizer, so each order builds on the one before: the second
    // starts from c, a, b. The refused ones must leave the order as it was.
    const Case cases[] = {
        {"last to the front", c.get(), 0, true, {c.get(), a.get(), b.get()}},
        {"first to the end (index past the count)", c.get(), 99, true, {a.get(), b.get(), c.get()}},
        {"the sizer itself", inner.get(), 0, false, {a.get(), b.get(), c.get()}},
        {"its own ancestor", outer.get(), 1, false, {a.get(), b.get(), c.get()}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The count is kept in the component itself, so a temporary handle made from a raw pointer
        // joins the existing owners instead of starting a second count.
        EXPECT_EQ(inner->insertChild(RefCountedGuardedPtr<DockComponent>(k.child), k.index), k.accepted);
        std::vector<DockComponent*> order;
        inner->getChildren(order);
        EXPECT_EQ(order, k.order);
    }
    // The refused attempt to put the outer sizer into its own child must not have detached it from
    // the area.
    EXPECT_EQ(outer->parent(), area.get());

    // Moving a child between sizers takes it out of the first.
    outer->appendChild(b);
    EXPECT_EQ(inner->indexOfChild(b.get()), -1);
    // Index 1, because the inner sizer still stands at 0.
    EXPECT_EQ(outer->indexOfChild(b.get()), 1);
    EXPECT_EQ(b->parent(), outer.get());
    // Removing leaves a root that can be placed anywhere, even above.
    b->removeFromParent();
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(outer->childCount(), 1);
    // An index past the end and a null child are answered with null and -1 instead of an error.
    EXPECT_EQ(inner->childAt(5), nullptr);
    EXPECT_EQ(inner->indexOfChild(nullptr), -1);
}

TEST(DockSizerChildren, DeadChildrenAreSkippedAndDisposeDropsThem) {
    auto area = std::make_unique<TestArea>(DockArea::Workspace, wxRect(0, 0, 200, 50));
    RefCountedGuardedPtr<DockBoxSizer> sizer(new DockHBoxSizer);
    sizer->setStyleValue("layout_spacing", "0px");
    RefCountedGuardedPtr<Leaf> a(new Leaf(50)), b(new Leaf(50));
    sizer->appendChild(a);
    sizer->appendChild(b);
    area->setContent(sizer);
    // A child deleted behind the sizer's back reads as null everywhere.
    Leaf* doomed = a.get();
    // Leaves the sizer as the only owner, which the count of 1 confirms. The delete then bypasses
    // that count on purpose, to show the sizer's handle turning null.
    a.reset();
    EXPECT_EQ(doomed->refCount(), 1);
    delete doomed;
    EXPECT_EQ(sizer->childAt(0), nullptr);
    // The dead child's slot still counts here; it is only skipped by the layout and by hit
    // testing.
    EXPECT_EQ(sizer->childCount(), 2);
    area->applyGeometry();
    // The remaining leaf takes all 200, its own 50 and the 150 left over, so the dead slot uses up
    // no width.
    EXPECT_EQ(b->rect(), wxRect(0, 0, 200, 50));
    EXPECT_EQ(sizer->hitTest(10, 10, nullptr), b.get());
    // Removes the null slot and keeps the living child, which moves from index 1 to 0.
    sizer->dispose();
    EXPECT_EQ(sizer->childCount(), 1);
    EXPECT_EQ(sizer->childAt(0), b.get());
}

TEST(DockSizerTitle, KindNamesUntilATitleIsSet) {
    RefCountedGuardedPtr<DockSizer> row(new DockHBoxSizer), column(new DockVBoxSizer);
    EXPECT_EQ(row->title(), String("HBox"));
    EXPECT_EQ(column->title(), String("VBox"));
    EXPECT_TRUE(row->setTitle(String("Top row")));
    // The result tells whether the title changed, so setting the same text again gives false.
    EXPECT_FALSE(row->setTitle(String("Top row")));
    EXPECT_EQ(row->title(), String("Top row"));
    // An empty title counts as a change too, and brings back the name of the kind.
    EXPECT_TRUE(row->setTitle(String()));
    EXPECT_EQ(row->title(), String("HBox"));
}

}  // namespace
}  // namespace vorn
