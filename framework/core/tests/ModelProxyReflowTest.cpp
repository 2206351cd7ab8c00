/*
 * Checks a proxy that lays a list out as a grid, a proxy that adds an empty row for appending, and
 * the controller that turns typed keys into a row search. The two proxies are compared with a
 * TableModel below them, by mapped indexes and by the signals a SignalLog records. The controller
 * works against a small in-memory grid that notes each search, and the times of the keys are
 * passed in as numbers, so no test has to wait.
 */
#include "framework/core/KeyboardFind.h"
#include "framework/core/ModelProxyReflow.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TableModel;
using proxy_test::texts;
using proxy_test::topTexts;

// The text of each row is its own number, so a text read through a proxy tells which source row it
// came from.
std::unique_ptr<TableModel> numbered(int n) {
    auto model = std::make_unique<TableModel>();
    for (int i = 0; i < n; ++i) model->cells.push_back({String::Format(L"%d", i)});
    return model;
}

TEST(ModelProxyReflow, LaysTheListOutRowAfterRow) {
    auto source = numbered(10);
    ModelProxyReflow proxy;
    proxy.setSourceModel(source.get());
    proxy.setColumnCount(4);
    EXPECT_EQ(proxy.rowCount(rootIndex()), 3);
    EXPECT_EQ(proxy.columnCount(rootIndex()), 4);
    // A cell stands for row * columns + column: 2 * 4 + 1 = 9, the last item. Cells (2, 2) and (2,
    // 3) would be 10 and 11, so they map to nothing and read as empty text. Backwards, item 6 is
    // row 6 / 4 = 1, column 6 % 4 = 2.
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 1)), ModelIndex(9, 0));
    EXPECT_TRUE(proxy.mapToSource(ModelIndex(2, 2)).isInvalid());
    EXPECT_TRUE(proxy.mapToSource(ModelIndex(2, 3)).isInvalid());
    EXPECT_EQ(proxy.mapFromSource(ModelIndex(6, 0)), ModelIndex(1, 2));
    EXPECT_EQ(proxy.text(ModelIndex(1, 3), DisplayRole), String("7"));
    EXPECT_EQ(proxy.text(ModelIndex(2, 3), DisplayRole), String());
}

TEST(ModelProxyReflow, RejectsColumnCountsBelowOneAndIgnoresRepeats) {
    auto source = numbered(3);
    ModelProxyReflow proxy;
    proxy.setSourceModel(source.get());
    SignalLog log(proxy);
    for (int bad : {0, -3}) {
        try {
            proxy.setColumnCount(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("ModelProxyReflow: Invalid number of columns."));
        }
    }
    // The rejected values leave the count at its initial 1.
    EXPECT_EQ(proxy.cellsPerRow(), 1);
    proxy.setColumnCount(4);
    proxy.setColumnCount(4);
    // Two calls with the same count give one signal; the second changes nothing and stays silent.
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    source->insertTexts(3, texts({L"3"}));
    // The insertion arrives as a layout change and not as inserted rows, because one list item is
    // a cell here and need not add a grid row.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"layout", "all", "all"}));
}

TEST(ModelProxyBackInserter, WritingIntoTheAppendRowAppendsASourceRow) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"a", L"b", L"c"}));
    source->appendable = true;
    ModelProxyBackInserter proxy;
    proxy.setSourceModel(source.get());
    EXPECT_EQ(proxy.rowCount(rootIndex()), 4);
    const ModelIndex append = proxy.index(3, 0, rootIndex());
    EXPECT_TRUE(proxy.isAppendRow(append));
    EXPECT_EQ(proxy.flags(append), ItemSelectable | ItemEditable | ItemEnabled);
    // The append row maps to row 3, one past the last source row, so the index is not yet valid
    // data in the source.
    EXPECT_EQ(proxy.mapToSource(append), append);
    EXPECT_EQ(proxy.flags(proxy.index(0, 0, rootIndex())), source->flags(ModelIndex(0, 0)));

    SignalLog log(proxy);
    EXPECT_TRUE(proxy.setData(append, DisplayRole, Variant(String("d"))));
    EXPECT_EQ(topTexts(*source), texts({L"a", L"b", L"c", L"d"}));
    // The written row became a source row and a fresh append row follows it: 4 + 1. The insertion
    // is the first signal, so listeners learn of the row before anything else about it.
    EXPECT_EQ(proxy.rowCount(rootIndex()), 5);
    EXPECT_EQ(log.take().front(), "ins 3-3");

    // A source that cannot insert still receives the write, and refuses it.
    source->appendable = false;
    EXPECT_FALSE(proxy.setData(proxy.index(4, 0, rootIndex()), DisplayRole, Variant(String("e"))));
    EXPECT_EQ(source->cells.size(), 4u);

    proxy.setAppendRowEnabled(false);
    EXPECT_EQ(proxy.rowCount(rootIndex()), 4);
    // Row 4 was the append row a moment ago; once the feature is off, its position no longer
    // counts as one.
    EXPECT_FALSE(proxy.isAppendRow(proxy.index(4, 0, rootIndex())));
}

// A grid of texts that finds rows by prefix, case ignored.
class FakeGrid : public KbdFindGrid {
public:
    std::vector<String> rows;
    int current = -1;
    GridKbdFindController* bound = nullptr;
    std::vector<std::pair<String, int>> searches;

    int currentRow() const override { return current; }
    // Searches from startRow to the end and does not wrap; starting again at row 0 is left to the
    // controller. A miss leaves the current row alone but is still recorded, and the column is
    // ignored.
    bool findAndSelect(const String& text, int column, int startRow) override {
        searches.emplace_back(text, startRow);
        for (int r = startRow; r < static_cast<int>(rows.size()); ++r) {
            if (rows[static_cast<std::size_t>(r)].Lower().StartsWith(text.Lower())) {
                current = r;
                return true;
            }
        }
        return false;
    }
    void bindCharKeys(GridKbdFindController* controller) override { bound = controller; }
    void unbindCharKeys(GridKbdFindController* controller) override {
        // Clears the binding only for the controller that holds it, so a late unbind cannot cut
        // off another one.
        if (bound == controller) bound = nullptr;
    }
};

TEST(GridKbdFindController, TypedKeysBuildTheSearchUntilAPause) {
    FakeGrid grid;
    grid.rows = texts({L"alpha", L"bravo", L"boost", L"beta", L"bob"});
    GridKbdFindController find;
    find.setGrid(&grid);
    EXPECT_EQ(grid.bound, &find);

    EXPECT_TRUE(find.onCharKey('b', 10000));
    // 500 after the first key the letter is added to the text; the gap of 1600 before the next key
    // starts a new one. The exact limit between them is not pinned.
    EXPECT_TRUE(find.onCharKey('o', 10500));
    EXPECT_EQ(find.searchText, String("bo"));
    EXPECT_EQ(grid.current, 2);  // boost, searched from the row after bravo
    EXPECT_TRUE(find.onCharKey('a', 12100));  // a pause: a new search text
    EXPECT_EQ(find.searchText, String("a"));
    // The search starts below "boost", finds no match in rows 3 and 4, and continues from the top.
    EXPECT_EQ(grid.current, 0);  // wrapped round to row 0

    EXPECT_FALSE(find.onCharKey(0x1B, 12200));  // escape is passed on
    EXPECT_FALSE(find.onCharKey(0x2190, 12200));
    EXPECT_EQ(find.searchText, String("a"));

    // Detaching has to release the key binding in the grid, and a search without a grid reports no
    // match.
    find.setGrid(nullptr);
    EXPECT_EQ(grid.bound, nullptr);
    EXPECT_FALSE(find.find(String("b")));
}

TEST(GridKbdFindController, TheSameLetterTwiceStepsThroughItsItems) {
    FakeGrid grid;
    grid.rows = texts({L"alpha", L"bravo", L"beta", L"bob", L"charlie"});
    GridKbdFindController find;
    find.setGrid(&grid);
    find.onCharKey('b', 1000);
    EXPECT_EQ(grid.current, 1);
    find.onCharKey('b', 1100);
    // No row starts with "bb", yet the selection moves from "bravo" to "beta", the next row that
    // begins with the single letter.
    EXPECT_EQ(grid.current, 2);
    find.onCharKey('b', 1200);  // "bbb" matches nothing and leaves the row
    EXPECT_EQ(grid.current, 2);
    // The last recorded search starts at row 0, so the controller went back to the top before it
    // gave up.
    EXPECT_EQ(grid.searches.back(), std::make_pair(String("bbb"), 0));
}

}  // namespace
}  // namespace vorn
