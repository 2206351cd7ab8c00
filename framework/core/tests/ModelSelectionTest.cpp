/*
 * Checks a selection as an ordered list of model indexes that carries a separate range, made of an
 * anchor and a current index. Small models supply the shape: a flat one sets limits for moves, and
 * a two-level one gives indexes whose node holds the parent's row, needed to write and read paths.
 * The tests build a selection, change it, and compare it with a second selection built by plain
 * add calls. Equality looks at the held indexes and not at the range, so anchor and current are
 * checked on their own. Later tests send selections through the binary archive, JSON and XML, with
 * good and bad input.
 */
#include "framework/core/ModelSelection.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Only the root has rows here, so no index has children. With Flat(4, 2) the valid cells are rows
// 0 to 3 and columns 0 to 1, the limits that offset is tested against.
class Flat : public Model {
public:
    Flat(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    int rowCount(const ModelIndex& parent) const override { return parent == rootIndex() ? m_rows : 0; }
    int columnCount(const ModelIndex&) const override { return m_columns; }

private:
    int m_rows;
    int m_columns;
};

// Two levels: top-level rows without node; their children carry the
// parent's row in their node.
class ChildOf : public ModelPrivate {
public:
    explicit ChildOf(int parentRow) : parentRow(parentRow) {}
    // The cast yields null for a null pointer or for a node of another type, and both then compare
    // as unequal. Two separately allocated nodes are equal when their parentRow matches.
    bool equals(const ModelPrivate* other) const override {
        auto* node = dynamic_cast<const ChildOf*>(other);
        return node && node->parentRow == parentRow;
    }
    int parentRow;
};

// Gives each parent five rows and two columns and does no range check. A child remembers only its
// parent's row, so parent() rebuilds the parent at column 0: a child of (2, 1) would report (2,
// 0). A deeper level would lose its ancestors, so the tests stay within two levels.
class TwoLevels : public Model {
public:
    int rowCount(const ModelIndex&) const override { return 5; }
    int columnCount(const ModelIndex&) const override { return 2; }
    ModelIndex index(int row, int column, const ModelIndex& parent) const override {
        if (parent == rootIndex()) return ModelIndex(row, column);
        // The new node is handed to the index, which holds it by reference count, so nothing here
        // deletes it.
        return ModelIndex(row, column, new ChildOf(parent.row()));
    }
    ModelIndex parent(const ModelIndex& index) const override {
        if (auto* node = dynamic_cast<const ChildOf*>(index.privateNode())) return ModelIndex(node->parentRow, 0);
        return rootIndex();
    }
};

std::vector<int> rowsOf(const ModelSelection& s) {
    std::vector<int> rows;
    s.rows(rows);
    return rows;
}

TEST(ModelSelectionTest, AddRejectsInvalidAndDuplicatesButToggleDoesNot) {
    ModelSelection s;
    EXPECT_FALSE(s.add(invalidIndex()));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.add(ModelIndex(1, 0)));
    EXPECT_FALSE(s.add(ModelIndex(1, 0)));
    // The result says whether the list grew, not whether the range changed. (1, 0) is already
    // held, so this returns false, yet it still sets the anchor, which add alone leaves unset.
    EXPECT_FALSE(s.setCurrent(ModelIndex(1, 0)));
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.anchor(), ModelIndex(1, 0));
    EXPECT_TRUE(s.hasRange());
    s.toggle(invalidIndex());
    EXPECT_EQ(s.count(), 2);
    // at() also answers an invalid index for a position outside the list, as the checks for 5 and
    // -1 show. Only together with the count of 2 does this prove that toggle stored the invalid
    // index.
    EXPECT_TRUE(s.at(1).isInvalid());
    s.toggle(invalidIndex());
    EXPECT_EQ(s.count(), 1);
    EXPECT_TRUE(s.at(5).isInvalid());
    EXPECT_TRUE(s.at(-1).isInvalid());
    s.clear();
    EXPECT_FALSE(s.hasRange());
}

// Large selections look their members up instead of searching; the results
// must still follow the list: first-come order, no duplicates from add, equal
// private nodes counting as one, toggle appending blindly, and in-place edits
// (row selection, invalidation) seen by later membership tests.
TEST(ModelSelectionTest, LargeSelectionsKeepTheRulesOfAdd) {
    constexpr int kRows = 200000;
    ModelSelection s;
    std::vector<int> order;  // the expected list: rows of row-header indexes
    for (int i = 0; i < kRows; ++i) {
        // 7919 shares no factor with 200000, so the remainders visit each row exactly once in a
        // scattered order: 0, 7919, 15838 and so on, wrapping at i = 26 to 5894. Insertion order
        // thus differs from row order, and a list that got sorted by accident would fail below.
        const int row = static_cast<int>((static_cast<long long>(i) * 7919) % kRows);
        ASSERT_TRUE(s.add(ModelIndex(row, -1))) << row;
        order.push_back(row);
    }
    for (int i = 0; i < kRows; i += 3) EXPECT_FALSE(s.add(ModelIndex(i, -1))) << i;
    EXPECT_FALSE(s.setCurrent(ModelIndex(order[5], -1)));
    EXPECT_FALSE(s.add(invalidIndex()));
    ASSERT_EQ(s.count(), kRows);
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(s.at(i), ModelIndex(order[static_cast<std::size_t>(i)], -1)) << i;
    // The column is part of an index's identity: row 0 is held as (0, -1), so the cell (0, 0) is
    // not a member.
    EXPECT_FALSE(s.contains(ModelIndex(0, 0)));
    EXPECT_FALSE(s.contains(ModelIndex(kRows, -1)));

    // Child indexes: a fresh node equal to a held one is the same index.
    EXPECT_TRUE(s.add(ModelIndex(3, 1, new ChildOf(7))));
    EXPECT_FALSE(s.add(ModelIndex(3, 1, new ChildOf(7))));
    EXPECT_TRUE(s.contains(ModelIndex(3, 1, new ChildOf(7))));
    // Same row and column, but another parent row, or no node at all, makes a different index. A
    // lookup by row and column alone would get these wrong.
    EXPECT_FALSE(s.contains(ModelIndex(3, 1, new ChildOf(8))));
    EXPECT_FALSE(s.contains(ModelIndex(3, 1)));
    EXPECT_TRUE(s.add(ModelIndex(3, 1, new ChildOf(8))));

    // toggle appends without a test; remove takes one copy, removeAll all.
    const ModelIndex first(order[0], -1);
    // The list holds kRows + 2 entries here. The four toggles append (kRows, -1), remove first,
    // append first at the end, and remove (kRows, -1), so the count is kRows + 2 again but first
    // has moved from position 0 to the last one, kRows + 1.
    s.toggle(ModelIndex(kRows, -1));
    s.toggle(first);
    EXPECT_FALSE(s.contains(first));
    s.toggle(first);
    s.toggle(ModelIndex(kRows, -1));
    EXPECT_FALSE(s.contains(ModelIndex(kRows, -1)));
    ASSERT_EQ(s.count(), kRows + 2);
    EXPECT_EQ(s.at(kRows + 1), first);
    EXPECT_TRUE(s.remove(ModelIndex(3, 1, new ChildOf(8))));
    EXPECT_FALSE(s.remove(ModelIndex(3, 1, new ChildOf(8))));
    EXPECT_TRUE(s.removeAll(ModelIndex(3, 1, new ChildOf(7))));
    EXPECT_FALSE(s.removeAll(ModelIndex(3, 1, new ChildOf(7))));
    EXPECT_EQ(s.count(), kRows);
    // Taking out the two child entries, which stood before first, shifts it down by two to kRows -
    // 1. Position 0 now belongs to the second row that was added.
    EXPECT_EQ(s.at(kRows - 1), first);
    EXPECT_EQ(s.at(0), ModelIndex(order[1], -1));

    // A copy answers for itself; changing it leaves the original alone.
    ModelSelection copy = s;
    EXPECT_TRUE(copy.contains(first));
    EXPECT_TRUE(copy.remove(first));
    EXPECT_FALSE(copy.contains(first));
    EXPECT_TRUE(s.contains(first));
    // first was the last entry, so removing it and adding it again restores the same list, order
    // included.
    EXPECT_TRUE(copy.add(first));
    EXPECT_EQ(copy, s);

    // Edits in place: cells become row headers, then every column -1.
    ModelSelection cells;
    for (int row = 0; row < 1000; ++row) ASSERT_TRUE(cells.add(ModelIndex(row, row % 2)));
    EXPECT_TRUE(cells.contains(ModelIndex(1, 1)));
    cells.toRowSelection();
    EXPECT_FALSE(cells.contains(ModelIndex(1, 1)));
    EXPECT_TRUE(cells.contains(ModelIndex(1, -1)));
    // Membership has to follow the rewritten entries: (999, 1) has become (999, -1), so this add
    // is a duplicate. Once removeRow takes it out, the same add succeeds and the count is back at
    // 1000.
    EXPECT_FALSE(cells.add(ModelIndex(999, -1)));
    cells.removeRow(999);
    EXPECT_TRUE(cells.add(ModelIndex(999, -1)));
    cells.swap(copy);
    EXPECT_EQ(copy.count(), 1000);
    EXPECT_TRUE(copy.contains(ModelIndex(999, -1)));
    EXPECT_TRUE(cells.contains(first));
    EXPECT_EQ(cells.count(), kRows);
}

TEST(ModelSelectionTest, RowsAreSortedDistinctWithoutHeaders) {
    ModelSelection s;
    // Rows come in as 2, 0, 2 and -1. The repeated 2 is reported once and the column header at row
    // -1 gives no row, leaving 0 and 2. removeRow(2) then takes both cells of that row and leaves
    // (0, 1) and (-1, 3).
    for (auto [r, c] : std::vector<std::pair<int, int>>{{2, 0}, {0, 1}, {2, 1}, {-1, 3}}) s.add(ModelIndex(r, c));
    EXPECT_EQ(rowsOf(s), (std::vector<int>{0, 2}));
    s.removeRow(2);
    EXPECT_EQ(s.count(), 2);
    s.removeColumn(3);
    EXPECT_EQ(s.count(), 1);
    EXPECT_TRUE(s.removeAll(ModelIndex(0, 1)));
    EXPECT_FALSE(s.removeAll(ModelIndex(0, 1)));
}

TEST(ModelSelectionTest, RangesCoverRectanglesWholeColumnsAndRows) {
    struct Case {
        ModelIndex from, to;
        std::vector<std::pair<int, int>> cells;
    };
    // The corners may come in either order: (3, 2) to (1, 0) covers rows 1 to 3 and columns 0 to
    // 2, nine cells listed row by row. Two corners in row -1 select column headers. A start in
    // column -1 selects whole rows, so column 3 of the other corner plays no part. A start at the
    // invalid index selects nothing.
    const std::vector<Case> cases = {
        {ModelIndex(3, 2), ModelIndex(1, 0),
         {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}},
        {ModelIndex(-1, 4), ModelIndex(-1, 1), {{-1, 1}, {-1, 2}, {-1, 3}, {-1, 4}}},
        {ModelIndex(2, -1), ModelIndex(0, 3), {{0, -1}, {1, -1}, {2, -1}}},
        {ModelIndex(-1, -1), ModelIndex(2, 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.row() << "," << c.from.column() << " to " << c.to.row() << ","
                                        << c.to.column());
        ModelSelection s;
        EXPECT_EQ(s.selectRange(c.from, c.to), !c.cells.empty());
        ModelSelection expected;
        for (auto [r, col] : c.cells) expected.add(ModelIndex(r, col));
        EXPECT_EQ(s, expected);
        // The range is recorded even when no cell was selected, as in the last case. A second
        // selectRange returns false because it adds nothing new.
        EXPECT_EQ(s.anchor(), c.from);
        EXPECT_EQ(s.current(), c.to);
        EXPECT_FALSE(s.selectRange(c.from, c.to));
        EXPECT_EQ(s.deselectRange(c.from, c.to, nullptr), !c.cells.empty());
        EXPECT_TRUE(s.isEmpty());
        EXPECT_FALSE(s.deselectRange(c.from, c.to, nullptr));
    }
}

TEST(ModelSelectionTest, OffsetMovesAllOrNothing) {
    Flat model(4, 2);
    ModelSelection s;
    s.setCurrent(ModelIndex(1, 0));
    s.add(ModelIndex(3, 1));
    const ModelSelection before = s;
    // Arguments are columns, then rows. Moving down one row would suit (1, 0), but (3, 1) would
    // reach row 4 of a four-row model, so neither entry moves and the range stays too. Moving up
    // fits both, and the current index follows.
    EXPECT_FALSE(s.offset(&model, 0, 1));
    EXPECT_EQ(s, before);
    EXPECT_EQ(s.anchor(), ModelIndex(1, 0));
    EXPECT_TRUE(s.offset(&model, 0, -1));
    EXPECT_EQ(s.at(0), ModelIndex(0, 0));
    EXPECT_EQ(s.at(1), ModelIndex(2, 1));
    EXPECT_EQ(s.current(), ModelIndex(0, 0));
}

TEST(ModelSelectionTest, RowAndColumnSelectionsAndInvalidation) {
    Flat model(5, 3);
    ModelSelection s;
    s.add(ModelIndex(-1, 2));
    s.setCurrent(ModelIndex(1, 1));
    s.add(ModelIndex(4, 0));
    ModelSelection rows = s;
    // The column header (-1, 2) has no row and is dropped, which leaves (1, -1) and (4, -1). The
    // current index is converted along with the entries.
    rows.toRowSelection();
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.at(0), ModelIndex(1, -1));
    EXPECT_EQ(rows.current(), ModelIndex(1, -1));
    ModelSelection columns = s;
    columns.toColumnSelection();
    EXPECT_EQ(columns.at(0), ModelIndex(-1, 2));
    EXPECT_EQ(columns.at(1), ModelIndex(-1, 1));
    EXPECT_EQ(columns.anchor(), ModelIndex(-1, 1));
    // Invalidation makes the model refuse the indexes but keeps their rows, so rows 1 and 4 can
    // still be read afterwards.
    s.markInvalid();
    for (const ModelIndex& index : s) EXPECT_FALSE(model.isValid(index));
    EXPECT_EQ(rowsOf(s), (std::vector<int>{1, 4}));

    ModelSelection tree;
    tree.add(ModelIndex(0, 0, new ChildOf(1)));
    // An index with a node sits below a parent, and turning it into a column header is refused
    // with an exception.
    EXPECT_THROW(tree.toColumnSelection(), Exception);
}

TEST(ModelSelectionTest, ArchiveFormRoundTrips) {
    ModelSelection s;
    s.add(ModelIndex(2, 0));
    s.add(ModelIndex(-1, 3));
    s.add(ModelIndex(5, -1));
    s.setRange(ModelIndex(2, 0), ModelIndex(7, 1));
    std::stringstream bytes;
    {
        Archive out(static_cast<std::ostream*>(&bytes), Archive::Save);
        s.transfer(out);
    }
    ModelSelection read;
    // The target starts with an entry and a range of its own, so the equality below shows that
    // loading replaces the contents instead of appending to them.
    read.setCurrent(ModelIndex(9, 9));
    Archive in(static_cast<std::istream*>(&bytes), Archive::Load);
    read.transfer(in);
    EXPECT_EQ(read, s);
    EXPECT_EQ(read.anchor(), ModelIndex(2, 0));
    EXPECT_EQ(read.current(), ModelIndex(7, 1));
    EXPECT_EQ(read.at(2).column(), -1);
}

TEST(ModelSelectionTest, ArchiveWithCountBeyondTheDataFailsWithoutGrowing) {
    std::stringstream bytes;
    {
        Archive out(static_cast<std::ostream*>(&bytes), Archive::Save);
        // The count announces 4294967280 entries, but only two integers follow, so the load has to
        // end in an exception when the data run out.
        out.writeValue(0xFFFFFFF0u);
        out.writeValue(1);
        out.writeValue(2);
    }
    ModelSelection read;
    Archive in(static_cast<std::istream*>(&bytes), Archive::Load);
    EXPECT_THROW(read.transfer(in), ArchiveException);
}

TEST(ModelSelectionTest, JsonTextsOfKnownSelections) {
    ModelSelection empty;
    EXPECT_EQ(empty.toJson(nullptr), String("{}"));

    ModelSelection rows;
    rows.add(ModelIndex(0, 0));
    rows.setCurrent(ModelIndex(2, 0));
    // An index is written as a path of [row, column] steps from the root, so a top-level cell is a
    // path with one step. The range holds the anchor's path, then the current one's, and is left
    // out when unset.
    EXPECT_EQ(rows.toJson(nullptr), String("{\"range\":[[[2,0]],[[2,0]]],\"indices\":[[[0,0]],[[2,0]]]}"));

    ModelSelection noRange;
    noRange.add(ModelIndex(3, 1));
    EXPECT_EQ(noRange.toJson(nullptr), String("{\"indices\":[[[3,1]]]}"));

    TwoLevels tree;
    ModelSelection child;
    // The child's node stores parent row 2, from which the model rebuilds (2, 0). The written path
    // is therefore [2,0] followed by [4,1].
    child.setCurrent(tree.index(4, 1, tree.index(2, 0, rootIndex())));
    EXPECT_EQ(child.toJson(&tree), String("{\"range\":[[[2,0],[4,1]],[[2,0],[4,1]]],\"indices\":[[[2,0],[4,1]]]}"));
}

TEST(ModelSelectionTest, JsonReadsBackObjectsArraysAndShortPaths) {
    TwoLevels tree;
    ModelSelection original;
    original.setCurrent(tree.index(1, 0, rootIndex()));
    original.add(tree.index(3, 1, tree.index(2, 0, rootIndex())));
    ModelSelection read;
    auto result = read.fromJson(toStdString(original.toJson(&tree)), &tree);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(read, original);
    EXPECT_EQ(tree.parent(read.at(1)), ModelIndex(2, 0));

    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> cells;
        std::pair<int, int> current;
    };
    // A bare array stands for the indices, and its last entry becomes current. A path of one step
    // may drop its outer brackets, and a missing column reads as -1, so [4] is the header of row
    // 4. Unknown members are skipped, and a range without indices selects its rectangle.
    const std::vector<Case> cases = {
        {"{}", {}, {-1, -1}},
        {"[[[1,0]],[[4,0]]]", {{1, 0}, {4, 0}}, {4, 0}},
        {"[[1,0],[4]]", {{1, 0}, {4, -1}}, {4, -1}},
        {"{\"other\":{\"x\":[1,2]},\"range\":[[[0,0]],[[1,1]]]}", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ModelSelection s;
        s.add(ModelIndex(9, 9));
        const auto r = s.fromJson(c.text, nullptr);
        ASSERT_TRUE(r.ok) << r.message;
        ModelSelection expected;
        for (auto [row, col] : c.cells) expected.add(ModelIndex(row, col));
        EXPECT_EQ(s, expected);
        EXPECT_EQ(s.current(), ModelIndex(c.current.first, c.current.second));
    }
}

TEST(ModelSelectionTest, BadJsonEmptiesTheSelectionAndSaysWhere) {
    // The texts fail in turn for syntax, a missing closing brace, a string in place of a number, a
    // range with one end, three numbers in a step, a row above the int maximum of 2147483647, and
    // a rectangle of 100001 by 100001 cells. Each time the earlier entry and range must be gone as
    // well.
    for (const char* text : {"not json", "{\"indices\":[[[1,0]]", "[[[\"a\",0]]]", "{\"range\":[[[0,0]]]}",
                             "[[[1,2,3]]]", "[[[99999999999,0]]]", "{\"range\":[[[0,0]],[[100000,100000]]]}"}) {
        SCOPED_TRACE(text);
        ModelSelection s;
        s.setCurrent(ModelIndex(1, 1));
        const auto r = s.fromJson(text, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(s.isEmpty());
        EXPECT_FALSE(s.hasRange());
    }
    ModelSelection s;
    const auto r = s.fromJson("[\n[[1,0]],\n[[x", nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(ModelSelectionTest, XmlArchiveFormRoundTripsAndRejectsShortData) {
    ModelSelection s;
    s.add(ModelIndex(2, 0));
    s.add(ModelIndex(-1, 4));
    s.setRange(ModelIndex(2, 0), ModelIndex(7, 1));
    ArchiveXml out(Archive::Save);
    {
        // The element's lifetime is limited to the inner block, so it has ended before the text is
        // taken from the archive.
        ArchiveElement element(out, L"selection");
        s.transfer(out);
    }
    String xml;
    out.toString(xml, true);

    ArchiveXml in(Archive::Load);
    in.fromString(xml);
    ModelSelection read;
    {
        ArchiveElement element(in, L"selection");
        read.transfer(in);
    }
    EXPECT_EQ(read, s);
    EXPECT_EQ(read.anchor(), ModelIndex(2, 0));
    EXPECT_EQ(read.current(), ModelIndex(7, 1));

    ArchiveXml shortData(Archive::Load);
    // The count 4000000000 lies above the int maximum and is followed by just two values, so this
    // is the XML counterpart of the truncated binary data.
    shortData.fromString(String("<selection><i>4000000000</i><i>1</i><i>2</i></selection>"));
    ModelSelection bad;
    ArchiveElement element(shortData, L"selection");
    EXPECT_THROW(bad.transfer(shortData), ArchiveException);
}

}  // namespace
}  // namespace vorn
