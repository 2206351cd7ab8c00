// Splitters without a display (so without a sash): how a change of the
// splitter's size is shared, the minima, the sides of a split, the names of
// the orientations, collapsing into the parent, hiding while both children
// are away, the sash range, and the splitter in a layout.
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/tests/DockTestSupport.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ClassRegistry.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using docking_test::Leaf;
using docking_test::TestArea;

// A type of its own, so that the registration below can give it a class name. The layout test then
// finds this same type again among the children it reads back.
class SplitLeaf : public Leaf {};

// Ties the type to a name and to a factory. Reading a saved layout has to build each leaf from its
// name alone, so without this entry the children in the layout test could not come back.
CALVIX_REGISTER(registerDockClass(typeid(SplitLeaf), "SplitLeaf", [] { return new SplitLeaf; }))

using Ptr = RefCountedGuardedPtr<DockComponent>;

// Builds an area whose content is a splitter holding two leaves. The second leaf's position
// decides the orientation and the order of both, so with DockTop or DockLeft `first` ends up as
// the splitter's second child.
struct Fixture {
    explicit Fixture(int position, wxRect rect = wxRect(0, 0, 400, 100))
        : area(std::make_unique<TestArea>(DockArea::Workspace, rect)) {
        // The local pointer lets go of the splitter when the constructor ends. From then on the
        // area's content reference keeps it alive, and through it the leaves, so the raw pointers
        // below are good only as long as `area` is.
        Ptr splitterPtr(splitter = createDockSplitter());
        area->setContent(splitterPtr);
        // The splitter gets its rectangle before it has children, so sizes set later by a test are
        // shares of a known whole: 400 across, or 100 down for rows.
        splitter->setGeometry(rect.x, rect.y, rect.width, rect.height, 0);
        splitter->split(Ptr(first = new SplitLeaf), DockLeft);
        // `first` went in alone, so its DockLeft decided nothing lasting. This call sets rows or
        // columns.
        splitter->split(Ptr(second = new SplitLeaf), position);
    }
    std::unique_ptr<TestArea> area;
    DockSplitter* splitter = nullptr;
    SplitLeaf* first = nullptr;
    SplitLeaf* second = nullptr;
};

// Each case starts from two sizes that fill the splitter, then resizes it once. Minima are applied
// after the shares are worked out: 400 shrunk to 200 gives 100 and 100, a first minimum of 150
// raises that to 150, and the second child keeps the remaining 50.
TEST(DockSplitterSizing, SharesAResizeByPriorityFlagsAndMinima) {
    struct Case {
        const char* name;
        int position;  // side of the second leaf
        int sizes[2];
        int priorities[2];
        int minima[2];
        wxRect resized;
        // With 2 the edge that moved decides and the priorities do not. Going from x 0 to -100
        // while the width grows from 400 to 500 moves the left edge, so the first child grows from
        // 100 to 200 although the second has priority 5.
        int flags;
        int expected[2];
    };
    const Case cases[] = {
        {"equal priorities keep the proportion", DockRight, {200, 200}, {0, 0}, {0, 0}, {0, 0, 500, 100}, 0, {250, 250}},
        {"a higher second priority takes all of it", DockRight, {200, 200}, {0, 1}, {0, 0}, {0, 0, 500, 100}, 0,
         {200, 300}},
        {"a higher first priority takes all of it", DockRight, {200, 200}, {2, 1}, {0, 0}, {0, 0, 500, 100}, 0,
         {300, 200}},
        {"a moved leading edge goes to the first child", DockRight, {100, 300}, {0, 5}, {0, 0}, {-100, 0, 500, 100},
         2, {200, 300}},
        {"a moved trailing edge goes to the second child", DockRight, {100, 300}, {5, 0}, {0, 0}, {0, 0, 500, 100},
         2, {100, 400}},
        {"rows share the height", DockBottom, {50, 50}, {0, 0}, {0, 0}, {0, 0, 400, 300}, 0, {150, 150}},
        {"the proportion survives an uneven split", DockRight, {100, 300}, {0, 0}, {0, 0}, {0, 0, 200, 100}, 0,
         {50, 150}},
        {"shrinking stops at the first minimum", DockRight, {200, 200}, {0, 0}, {150, 0}, {0, 0, 200, 100}, 0,
         {150, 50}},
        {"then at the second minimum", DockRight, {200, 200}, {0, 0}, {0, 150}, {0, 0, 200, 100}, 0, {50, 150}},
        {"the first minimum wins when both cannot be met", DockRight, {200, 200}, {0, 0}, {150, 150},
         {0, 0, 200, 100}, 0, {150, 50}},
        {"a first minimum of the whole leaves the second nothing", DockRight, {200, 200}, {0, 0}, {200, 0},
         {0, 0, 200, 100}, 0, {200, 0}},
        {"a first minimum past the whole is cut to it", DockRight, {200, 200}, {0, 0}, {250, 0}, {0, 0, 200, 100},
         0, {200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.position);
        // The sizes are set while the minima are still untouched, so a case can start from any
        // pair. The check after it stops the test if the start is not the one the expected numbers
        // were worked out from.
        f.splitter->setSizes(c.sizes[0], c.sizes[1]);
        ASSERT_EQ(f.splitter->size1(), c.sizes[0]);
        f.first->layout().priority = c.priorities[0];
        f.second->layout().priority = c.priorities[1];
        // Only the limits along the split matter for sharing: the height for rows, the width for
        // columns.
        const bool rows = f.splitter->isRows();
        (rows ? f.first->layout().vert : f.first->layout().horz).min = c.minima[0];
        (rows ? f.second->layout().vert : f.second->layout().horz).min = c.minima[1];
        const wxRect& r = c.resized;
        f.splitter->setGeometry(r.x, r.y, r.width, r.height, c.flags);
        EXPECT_EQ(f.splitter->size1(), c.expected[0]);
        EXPECT_EQ(f.splitter->size2(), c.expected[1]);
        // The children lie next to each other inside the new rectangle.
        const wxRect a = f.first->rect(), b = f.second->rect();
        // No sash exists here, so the second child starts exactly where the first ends. Across the
        // split both take the full extent of the new rectangle.
        if (rows) {
            EXPECT_EQ(a, wxRect(r.x, r.y, r.width, c.expected[0]));
            EXPECT_EQ(b, wxRect(r.x, r.y + c.expected[0], r.width, c.expected[1]));
        } else {
            EXPECT_EQ(a, wxRect(r.x, r.y, c.expected[0], r.height));
            EXPECT_EQ(b, wxRect(r.x + c.expected[0], r.y, c.expected[1], r.height));
        }
    }
}

// Two zero sizes have no ratio to keep, since their sum is zero. The proportion falls back to one
// half, which makes 200 and 200 of the 400 available.
TEST(DockSplitterSizing, TwoEmptySidesShareEvenly) {
    Fixture f(DockRight);
    f.splitter->setSizes(0, 0);
    EXPECT_DOUBLE_EQ(f.splitter->proportion(), 0.5);
    EXPECT_EQ(f.splitter->size1(), 200);
    EXPECT_EQ(f.splitter->size2(), 200);
}

// Top and left put the newcomer in the first slot, right and bottom in the second. Top and bottom
// make rows, left and right make columns.
TEST(DockSplitterSplit, PlacesTheNewcomerByTheSide) {
    struct Case {
        int position;
        int orientation;
        bool newcomerFirst;
    };
    const Case cases[] = {{DockTop, DockSplitter::Rows, true},
                          {DockLeft, DockSplitter::Columns, true},
                          {DockRight, DockSplitter::Columns, false},
                          {DockBottom, DockSplitter::Rows, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Fixture f(c.position);
        EXPECT_EQ(f.splitter->orientation(), c.orientation);
        EXPECT_EQ(f.splitter->firstChild(), c.newcomerFirst ? f.second : f.first);
        EXPECT_EQ(f.splitter->secondChild(), c.newcomerFirst ? f.first : f.second);
        EXPECT_EQ(f.first->parent(), f.splitter);
        // The area reaches a leaf through the splitter it was added to; the test never sets it on
        // the leaf.
        EXPECT_EQ(f.second->area(), f.area.get());
        // Both slots are taken now.
        EXPECT_FALSE(f.splitter->split(Ptr(new SplitLeaf), DockLeft));
        Ptr third(new SplitLeaf);
        // `canContain` has to agree with `split`: a full splitter refuses in both, so a caller may
        // ask before it tries.
        EXPECT_FALSE(f.splitter->canContain(third.get()));
    }
    // One child and a position that is no side.
    TestArea area;
    Ptr splitter(createDockSplitter());
    auto* s = static_cast<DockSplitter*>(splitter.get());
    // A lone child needs no side, so DockInside is accepted for it. The second child does need
    // one, and its refusal must leave the count at 1.
    EXPECT_TRUE(s->split(Ptr(new SplitLeaf), DockInside));
    EXPECT_EQ(s->childCount(), 1);
    EXPECT_FALSE(s->split(Ptr(new SplitLeaf), DockInside));
    EXPECT_EQ(s->childCount(), 1);
}

// The older words name the direction in which the children are stacked, not that of the bar
// between them: "Vertical" reads as rows. A word that is not in the table, or an empty one, reads
// as 0.
TEST(DockSplitterNames, ReadsOldAndNewNamesAndWritesNewOnes) {
    struct Case {
        const char* name;
        int orientation;
    };
    const Case reads[] = {{"None", 0}, {"Vertical", 1}, {"Horizontal", 2}, {"Rows", 1},
                          {"Columns", 2}, {"Diagonal", 0}, {"", 0}};
    for (const Case& c : reads) EXPECT_EQ(splitOrientationFromName(String(c.name)), c.orientation) << c.name;
    EXPECT_EQ(splitOrientationName(0), String("None"));
    EXPECT_EQ(splitOrientationName(1), String("Rows"));
    EXPECT_EQ(splitOrientationName(2), String("Columns"));
}

// Case is ignored, but the whole word must match: "Row" is too short, and the trailing space in
// "Vertical " is not trimmed. Where two words share a value, the one written is the newer, so
// older layouts can still be read while new ones use one spelling.
TEST(DockSplitterNames, WordsReadInAnyCaseAndEachValueWritesItsLastWord) {
    const struct {
        const char* word;
        int value;
    } cases[] = {{"rows", 1}, {"ROWS", 1}, {"Rows", 1}, {"vertical", 1}, {"HORIZONTAL", 2}, {"columns", 2},
                 {"none", 0}, {"nOnE", 0}, {"Row", 0}, {"Vertical ", 0}, {"", 0}};
    SplitOrientationNames& names = splitOrientationNames();
    for (const auto& c : cases) EXPECT_EQ(names.valueOf(String(c.word)), c.value) << c.word;
    EXPECT_EQ(names.wordOf(0), String("None"));
    EXPECT_EQ(names.wordOf(1), String("Rows"));
    EXPECT_EQ(names.wordOf(2), String("Columns"));
    // A value outside the table writes an empty string and not "None", so it can be told apart
    // from a real 0.
    EXPECT_EQ(names.wordOf(3), String());
    EXPECT_EQ(names.wordOf(-1), String());
    EXPECT_EQ(splitOrientationName(7), String());
    EXPECT_EQ(names.defaultValue, 0);
}

// Five words share three values: "None" stands alone, while rows and columns have two words each.
// The table is shared by the whole process, so this test has to leave it with just the five words
// for whichever test runs next.
TEST(DockSplitterNames, TheTableIsOneAndFilledOnlyWhenItsWordsAreMissing) {
    SplitOrientationNames& names = splitOrientationNames();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(&splitOrientationNames(), &names);
    EXPECT_EQ(names.wordToValue.size(), 5u);
    EXPECT_EQ(names.valueToWord.size(), 3u);
    // A word added later stays until the table is emptied; emptied, the
    // next use fills it again with the five words only.
    names.add(String("Diagonal"), 9);
    // Asking through the function again shows that a table which already has words is not
    // refilled, which would have lost the added one.
    EXPECT_EQ(splitOrientationNames().valueOf(String("diagonal")), 9);
    // Both maps are emptied together, because they are two directions of one table.
    names.wordToValue.clear();
    names.valueToWord.clear();
    // The refill happens inside this call, so it must come before the checks on `names`, which
    // refers to the same object.
    EXPECT_EQ(splitOrientationNames().wordToValue.size(), 5u);
    EXPECT_EQ(names.valueToWord.size(), 3u);
    EXPECT_EQ(names.valueOf(String("Diagonal")), 0);
}

// Losing a child does not collapse the splitter by itself: it stays in the column with one child
// until `dispose` runs. Then the remaining child takes over its slot, index 0, and its parent
// link.
TEST(DockSplitterTree, CollapsesIntoItsParentWhenOneChildGoes) {
    TestArea area;
    Ptr column(createDockVBoxSizer());
    area.setContent(column);
    Ptr splitterPtr(createDockSplitter());
    auto* splitter = static_cast<DockSplitter*>(splitterPtr.get());
    column->appendChild(splitterPtr);
    auto* a = new SplitLeaf;
    auto* b = new SplitLeaf;
    splitter->split(Ptr(a), DockLeft);
    splitter->split(Ptr(b), DockBottom);
    ASSERT_EQ(column->childAt(0), splitter);
    // The test keeps no counted reference to `b`, so the raw pointer must not be used after this
    // call.
    b->removeFromParent();
    EXPECT_EQ(splitter->childCount(), 1);
    // `splitterPtr` still holds a reference here, so the splitter outlives its removal from the
    // column while it is being disposed of.
    splitter->dispose();
    EXPECT_EQ(column->childCount(), 1);
    EXPECT_EQ(column->childAt(0), a);
    EXPECT_EQ(a->parent(), column.get());
    // An emptied splitter leaves its parent.
    Ptr lone(createDockSplitter());
    column->appendChild(lone);
    ASSERT_EQ(column->childCount(), 2);
    lone->dispose();
    EXPECT_EQ(column->childCount(), 1);
}

// Auto-hidden and floating children take no room in the splitter, and with both away it hides
// itself. The state is worked out in `updateSizeHints`, so that call has to follow a change of a
// child's state before the splitter's own state is read.
TEST(DockSplitterTree, HidesWhileBothChildrenAreAwayAndReturns) {
    Fixture f(DockRight);
    f.first->setState(DockState::AutoHide);
    f.second->setState(DockState::Floating);
    f.splitter->updateSizeHints();
    EXPECT_EQ(f.splitter->state(), DockState::Hidden);
    f.second->setState(DockState::Docked);
    f.splitter->updateSizeHints();
    EXPECT_EQ(f.splitter->state(), DockState::Docked);
    // The docked second child alone gives the whole rectangle.
    f.area->applyGeometry();
    // The first child is still auto-hidden, so it gets no share although it remains a child.
    EXPECT_EQ(f.second->rect(), wxRect(0, 0, 400, 100));
}

// Along the split the minima add up, 30 + 40 = 70; across it the larger one counts, 25 over 10. An
// unset best size of -1 is left out of the sum, so 100 beside an unset one gives 100 and not 99.
TEST(DockSplitterTree, SizeHintsAddAlongTheSplitAndWidenAcross) {
    Fixture f(DockRight);
    f.first->layout().horz.min = 30;
    f.first->layout().vert.min = 10;
    f.first->layout().horz.best = 100;
    f.second->layout().horz.min = 40;
    f.second->layout().vert.min = 25;
    f.second->layout().vert.best = 60;
    f.second->layout().priority = 3;
    f.splitter->updateSizeHints();
    const DockLayoutRecord& r = f.splitter->layout();
    EXPECT_EQ(r.horz.min, 70);
    EXPECT_EQ(r.vert.min, 25);
    EXPECT_EQ(r.horz.best, 100);
    EXPECT_EQ(r.vert.best, 60);
    EXPECT_EQ(r.priority, 3);
}

// The sash position is held between the first minimum and the whole less the second minimum. For
// columns 400 - 100 = 300, so 390 comes back as 300; for rows 300 - 80 = 220, so 290 comes back as
// 220.
TEST(DockSplitterSash, IsHeldBetweenTheMinima) {
    struct Case {
        int position;
        int asked;
        int expected;
    };
    // Columns at x 0..400 with minima 50 and 100; rows at y 0..300 with 20
    // and 80.
    const Case cases[] = {{DockRight, 10, 50}, {DockRight, 50, 50}, {DockRight, 200, 200},
                          {DockRight, 390, 300}, {DockBottom, -5, 20}, {DockBottom, 290, 220}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const bool rows = c.position == DockBottom;
        Fixture f(c.position, rows ? wxRect(0, 0, 400, 300) : wxRect(0, 0, 400, 100));
        (rows ? f.first->layout().vert : f.first->layout().horz).min = rows ? 20 : 50;
        (rows ? f.second->layout().vert : f.second->layout().horz).min = rows ? 80 : 100;
        const wxPoint asked = rows ? wxPoint(7, c.asked) : wxPoint(c.asked, 7);
        const wxPoint got = f.splitter->constrainSash(asked);
        EXPECT_EQ(rows ? got.y : got.x, c.expected);
        // The coordinate across the split passes through unchanged; only the one along it is
        // limited.
        EXPECT_EQ(rows ? got.x : got.y, 7);
        // `sashMoved` gets the raw point, not the limited one, so it has to apply the same limits
        // itself. The rectangle starts at 0, which makes the sash position equal to the first
        // child's size.
        f.splitter->sashMoved(asked);
        EXPECT_EQ(f.splitter->size1(), c.expected);
    }
}

// The layout keeps a proportion, and pixels come back only when the area is laid out. 100 of 300
// is stored as one third, and the reading area must have the same height of 300 to get 100 and 200
// again.
TEST(DockSplitterLayout, WritesAndReadsOrientationSizesAndChildren) {
    Fixture f(DockBottom, wxRect(0, 0, 400, 300));
    f.splitter->setSizes(100, 200);
    ArchiveXml writer(Archive::Save);
    {
        // The block closes the root element before the text is taken from the archive.
        ArchiveElement root(writer, L"layout");
        f.area->serialize(writer);
    }
    String text;
    writer.toString(text, false);
    // This also guards the replacement below: if the attribute were written differently, nothing
    // would be replaced and the older name would go untested.
    EXPECT_NE(text.find(String("split=\"Rows\"")), String::npos) << text;

    // The older name of rows reads as rows.
    text.Replace("split=\"Rows\"", "split=\"Vertical\"");
    TestArea read(DockArea::Workspace, wxRect(0, 0, 400, 300));
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    {
        ArchiveElement root(reader, L"layout");
        read.serialize(reader);
    }
    auto* splitter = dynamic_cast<DockSplitter*>(read.content());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), DockSplitter::Rows);
    // The proportion has been through text, so it is compared with a tolerance and not exactly.
    EXPECT_NEAR(splitter->proportion(), 1.0 / 3.0, 1e-6);
    ASSERT_EQ(splitter->childCount(), 2);
    EXPECT_NE(dynamic_cast<SplitLeaf*>(splitter->firstChild()), nullptr);
    EXPECT_EQ(splitter->firstChild()->parent(), splitter);
    // Gives the splitter its rectangle; the sizes checked next follow from it and the proportion
    // just read.
    read.applyGeometry();
    EXPECT_EQ(splitter->size1(), 100);
    EXPECT_EQ(splitter->size2(), 200);
}

}  // namespace
}  // namespace vorn
