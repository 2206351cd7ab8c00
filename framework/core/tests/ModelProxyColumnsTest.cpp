/*
 * Checks the index mapping of a proxy that shows one column of its source, then that of a proxy
 * that lists chosen source indexes. Each test attaches a proxy to a small table or tree through a
 * raw pointer, so the test itself keeps the source alive or destroys it on purpose. Mappings are
 * checked one step down to the direct source and, with a sort proxy in between, all the way to the
 * root model. Signals are compared as text lines collected by a log.
 */
#include "framework/core/ModelProxyColumns.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TableModel;
using proxy_test::TextTreeModel;

// Six rows of three columns: "r<row>c<column>".
std::unique_ptr<TableModel> threeColumns() {
    auto model = std::make_unique<TableModel>();
    model->columns = 3;
    for (int r = 0; r < 6; ++r) {
        std::vector<String> row;
        // Each text carries its own coordinates, so a wrong mapping shows which cell was read: row
        // 5, column 2 holds "r5c2".
        for (int c = 0; c < 3; ++c) row.push_back(String(("r" + std::to_string(r) + "c" + std::to_string(c)).c_str()));
        model->cells.push_back(row);
    }
    return model;
}

TEST(ModelProxyColumns, MapsEveryIndexKindBothWays) {
    // Declared before the proxy, so it is destroyed after it; the proxy is given only a raw
    // pointer.
    auto source = threeColumns();
    ModelProxyColumns proxy;
    proxy.setSourceModel(source.get());
    proxy.setColumn(2);
    EXPECT_EQ(proxy.columnCount(rootIndex()), 1);
    EXPECT_EQ(proxy.text(proxy.index(5, 0, rootIndex()), DisplayRole), String("r5c2"));

    struct Case {
        const char* what;
        ModelIndex from;
        ModelIndex expected;
    };
    // The incoming column plays no part for a valid row: columns 0, 7 and -1 all land on the
    // chosen column 2.
    const Case toSource[] = {
        {"cell", ModelIndex(5, 0), ModelIndex(5, 2)},
        {"any proxy column", ModelIndex(1, 7), ModelIndex(1, 2)},
        {"whole row", ModelIndex(3, -1), ModelIndex(3, 2)},
        {"invalid", invalidIndex(), invalidIndex()},
    };
    for (const Case& c : toSource) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(proxy.mapToSource(c.from), c.expected);
    }
    // The way back is stricter. Only source column 2 has a counterpart, which becomes column 0,
    // while a whole-row index stays a whole row, with 2147483647 normalized to -1. A whole row
    // therefore doesn't survive a trip to the source and back: (3,-1) goes down as (3,2) and
    // returns as (3,0).
    const Case fromSource[] = {
        {"shown column", ModelIndex(4, 2), ModelIndex(4, 0)},
        {"other column", ModelIndex(4, 1), invalidIndex()},
        {"first column", ModelIndex(4, 0), invalidIndex()},
        {"whole row", ModelIndex(4, -1), ModelIndex(4, -1)},
        {"whole row as 2147483647", ModelIndex(4, 2147483647), ModelIndex(4, -1)},
        {"invalid", invalidIndex(), invalidIndex()},
    };
    for (const Case& c : fromSource) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(proxy.mapFromSource(c.from), c.expected);
    }
}

// No column is chosen here, so the proxy shows column 0. The child has the same row and column as
// its parent, (0,0), so only the node carried by the index tells them apart, and each mapping has
// to pass it on.
TEST(ModelProxyColumns, KeepsTheTreeNodeOfAnIndex) {
    TextTreeModel tree;
    auto top = tree.add(L"top");
    tree.add(L"child", top.get());
    ModelProxyColumns proxy;
    proxy.setSourceModel(&tree);
    const ModelIndex parent = proxy.index(0, 0, rootIndex());
    const ModelIndex child = proxy.index(0, 0, parent);
    ASSERT_TRUE(child.ownsNode());
    EXPECT_EQ(proxy.text(child, DisplayRole), String("child"));
    EXPECT_TRUE(proxy.mapToSource(child).ownsNode());
    EXPECT_EQ(proxy.mapFromSource(proxy.mapToSource(child)), child);
    EXPECT_EQ(proxy.mapToRoot(child), tree.index(0, 0, tree.index(0, 0, rootIndex())));
}

TEST(ModelProxyColumns, SelectionsKeepOrderAndEndOnTheLastIndex) {
    auto source = threeColumns();
    ModelProxyColumns proxy;
    proxy.setSourceModel(source.get());
    proxy.setColumn(1);
    ModelSelection fromSource;
    fromSource.add(ModelIndex(3, 1));
    fromSource.add(ModelIndex(0, 0));  // not shown: dropped, but it ends the range
    fromSource.add(ModelIndex(1, 1));
    const ModelSelection mapped = proxy.mapSelectionFromSource(fromSource);
    // Stops the test here on a wrong count, since the lines below read entries 0 and 1.
    ASSERT_EQ(mapped.count(), 2);
    EXPECT_EQ(mapped.at(0), ModelIndex(3, 0));
    EXPECT_EQ(mapped.at(1), ModelIndex(1, 0));
    // Current and anchor both sit on the last index that was kept, not on the first one, (3,0).
    EXPECT_EQ(mapped.current(), ModelIndex(1, 0));
    EXPECT_EQ(mapped.anchor(), ModelIndex(1, 0));

    // Through a sort proxy beneath: the root selection comes back in the
    // sorted model's coordinates.
    ModelProxySort sort;
    sort.setSourceModel(source.get());
    sort.setSort(0, SortDescending);
    // The chosen column 1 outlives the change of source, as the root index below shows.
    proxy.setSourceModel(&sort);
    const ModelSelection toRoot = proxy.mapSelectionToRoot(ModelSelection(ModelIndex(0, 0)));
    ASSERT_EQ(toRoot.count(), 1);
    // Proxy row 0 is sorted row 0, which in descending order is "r5c0", source row 5; the column
    // becomes 1.
    EXPECT_EQ(toRoot.at(0), ModelIndex(5, 1));
    EXPECT_EQ(proxy.mapSelectionFromRoot(toRoot).at(0), ModelIndex(0, 0));
}

TEST(ModelProxyColumns, ReRaisesSourceSignals) {
    auto source = threeColumns();
    ModelProxyColumns proxy;
    proxy.setSourceModel(source.get());
    // Created after the source is attached, so nothing raised by attaching gets into the log. Each
    // take returns only what was raised since the previous one.
    SignalLog log(proxy);
    source->insertTexts(2, {String("x"), String("y")});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 2-3", "all"}));
    source->removeTexts(0, 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rem 0-0", "all"}));
    // Raises the signal without adding a column to the table. The proxy's own column count stays
    // 1, so it reports a general change instead of an inserted column.
    source->columnsInserted(rootIndex(), 3, 3);
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    proxy.setColumn(2);
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    proxy.resetColumn();
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    // The column is already back at its default, so a second reset must stay silent.
    proxy.resetColumn();
    EXPECT_TRUE(log.take().empty());
}

TEST(ModelProxyColumns, ADestroyedSourceGivesInvalidIndexes) {
    auto source = threeColumns();
    ModelProxyColumns proxy;
    proxy.setSourceModel(source.get());
    EXPECT_EQ(proxy.columnHeaderText(0, rootIndex()), source->columnHeaderText(0, rootIndex()));
    // The proxy outlives its source from here on, and its queries must answer with invalid or
    // empty values instead of reaching into the freed model.
    source.reset();
    EXPECT_TRUE(proxy.index(0, 0, rootIndex()).isInvalid());
    EXPECT_TRUE(proxy.mapFromRoot(ModelIndex(0, 0)).isInvalid());
    EXPECT_EQ(proxy.columnHeaderText(0, rootIndex()), String());
    EXPECT_EQ(proxy.rowCount(rootIndex()), 0);
}

// The index list's mappings through a source chain and after the source is gone.
TEST(ModelProxyIndexList, MapsToAndFromTheRootAndEmptiesWithItsSource) {
    std::unique_ptr<TableModel> source(TableModel::ofTexts({L"a", L"b", L"c"}));
    // Held by pointer so that it can be destroyed midway while the list and the root table live
    // on.
    auto sort = std::make_unique<ModelProxySort>();
    sort->setSourceModel(source.get());
    sort->setSort(0, SortDescending);  // c b a
    ModelProxyIndexList list;
    list.setSourceModel(sort.get());
    // Rows of the sorted model, not of the table: row 2 is "a" and row 0 is "c". The repeated
    // entry is kept, which gives a count of 3.
    const ModelIndex entries[] = {ModelIndex(2, 0), ModelIndex(0, 0), ModelIndex(2, 0)};
    list.setIndexes(entries, 3);
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(list.isEmpty());

    // Two steps: list row 0 holds sorted row 2, which is table row 0. List row 1 holds sorted row
    // 0, which is table row 2.
    EXPECT_EQ(list.mapToRoot(ModelIndex(0, 0)), ModelIndex(0, 0));  // "a"
    EXPECT_EQ(list.mapToRoot(ModelIndex(1, 0)), ModelIndex(2, 0));  // "c"
    EXPECT_TRUE(list.mapToRoot(ModelIndex(3, 0)).isInvalid());
    EXPECT_EQ(list.mapFromRoot(ModelIndex(0, 0)), ModelIndex(0, 0));  // first of the repeated entry
    EXPECT_TRUE(list.mapFromRoot(ModelIndex(1, 0)).isInvalid());      // "b" is not listed
    EXPECT_EQ(list.text(ModelIndex(7, 0), DisplayRole), String());    // out of range reads empty

    // Removes the middle of the chain only; the table still exists, but the list can no longer
    // reach it.
    sort.reset();
    const ModelIndex probes[] = {ModelIndex(0, 0), ModelIndex(1, 0), ModelIndex(2, -1)};
    for (const ModelIndex& probe : probes) {
        EXPECT_TRUE(list.mapToRoot(probe).isInvalid());
        EXPECT_TRUE(list.mapFromRoot(probe).isInvalid());
    }
    // Entries can also be set with no source at all; they then map to nothing in either direction,
    // and a mapped selection comes out empty.
    list.setSourceModel(nullptr);
    const ModelIndex again[] = {ModelIndex(0, 0)};
    list.setIndexes(again, 1);
    EXPECT_TRUE(list.mapToSource(ModelIndex(0, 0)).isInvalid());
    EXPECT_TRUE(list.mapToRoot(ModelIndex(0, 0)).isInvalid());
    EXPECT_TRUE(list.mapFromRoot(ModelIndex(0, 0)).isInvalid());
    EXPECT_TRUE(list.mapSelectionToRoot(ModelSelection(ModelIndex(0, 0))).isEmpty());
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.rowCount(rootIndex()), 0);
}

}  // namespace
}  // namespace vorn
