/*
 * Exercises the sort proxy, and through it and the hide proxy the behaviour they share, by placing
 * a proxy between a small in-memory source and a signal log. Each test attaches a source, changes
 * the source or the sort state, then compares the presented texts, the index mappings in both
 * directions and the signals raised. The log starts recording when it is constructed, and reading
 * it with take() empties it, so the position of both calls decides which signals a check sees.
 * Sources are held outside the proxy, which lets a test destroy one while it is still attached.
 */
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TableModel;
using proxy_test::TextTreeModel;
using proxy_test::texts;
using proxy_test::topTexts;

// Rows of two columns: a main text and a second key.
std::unique_ptr<TableModel> twoColumnTable(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& rows) {
    auto model = std::make_unique<TableModel>();
    model->columns = 2;
    // The cells are filled before any proxy is attached, so nobody has to be told about the new
    // rows.
    for (auto [a, b] : rows) model->cells.push_back({String(a), String(b)});
    return model;
}

std::vector<String> column0InOrder(const ModelProxySort& proxy) {
    return topTexts(proxy);
}

// ---- The proxy base, seen through the sort and hide proxies ---------------

TEST(ModelProxyBase, DestroyedSourceLeavesAnEmptyProxy) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a", L"b"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortDescending);
    ASSERT_EQ(proxy.rowCount(rootIndex()), 2);
    // The source dies while still attached. From here every query has to be answered without it:
    // no rows, but still one column, and invalid indexes or empty texts instead of a call through
    // a stale pointer.
    source.reset();
    EXPECT_EQ(proxy.sourceModel(), nullptr);
    EXPECT_EQ(proxy.rowCount(rootIndex()), 0);
    EXPECT_EQ(proxy.columnCount(rootIndex()), 1);
    EXPECT_TRUE(proxy.mapToSource(ModelIndex(0, 0)).isInvalid());
    EXPECT_EQ(proxy.text(ModelIndex(0, 0), DisplayRole), String());
    proxy.setSourceModel(nullptr);  // must not touch the destroyed source
    EXPECT_EQ(proxy.rowCount(rootIndex()), 0);
}

// A second connection to the same source would forward each of its signals twice, so a single
// notifyAllChanged() would be logged as two "all" entries.
TEST(ModelProxyBase, ReattachingTheSameSourceConnectsOnce) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a", L"b"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    SignalLog log(proxy);
    proxy.setSourceModel(source.get());
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});  // the reset
    source->notifyAllChanged();
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});  // once, not twice
}

TEST(ModelProxyBase, SourceChangesReachViewsMappedOrNotAtAll) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a", L"b", L"c", L"d"}));
    ModelProxyHide proxy;
    // Hides the odd source rows. Of a, b, c, d only source rows 0 and 2 remain, shown as proxy
    // rows 0 and 1. That is why a change to source row 2 is logged as "data 1", while a change to
    // row 1 has no proxy row to name and is dropped.
    proxy.hideFilter = [](Model*, int row) { return row % 2 == 1; };
    proxy.setSourceModel(source.get());
    SignalLog log(proxy);

    source->notifyAllChanged();
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    source->notifyChanged(ModelSelection(ModelIndex(1, 0)));  // hidden row
    EXPECT_TRUE(log.take().empty());
    source->notifyChanged(ModelSelection(ModelIndex(2, 0)));
    EXPECT_EQ(log.take(), std::vector<std::string>{"data 1"});
}

TEST(ModelProxyBase, OnlySingleRowInsertionsAreForwardedByTheBase) {
    // Every shipped proxy redefines the reaction, so a minimal one shows it.
    class Identity : public ModelProxy {
    public:
        // With both mappings returning their argument, the row numbers in the log are the source's
        // own.
        ModelIndex mapToSource(const ModelIndex& index) const override { return index; }
        ModelIndex mapFromSource(const ModelIndex& index) const override { return index; }
    };
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a"}));
    Identity proxy;
    proxy.setSourceModel(source.get());
    SignalLog log(proxy);
    source->insertTexts(1, texts({L"b"}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 1-1", "all"}));
    // Three rows arrive in one announcement, and the log holds only the whole-model change,
    // without an "ins 0-2". A proxy that needs exact ranges has to react to insertions itself.
    source->insertTexts(0, texts({L"x", L"y", L"z"}));
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
}

// ---- Sorting -------------------------------------------------------------------

TEST(ModelProxySort, WithoutSortModeEverythingPassesThrough) {
    TextTreeModel tree;
    auto a = tree.add(L"a");
    tree.add(L"a1", a.get());
    tree.add(L"b");
    ModelProxySort proxy;
    proxy.setSourceModel(&tree);
    SignalLog log(proxy);

    // This is a1, the first child of the first top item. A nested index shows that the unsorted
    // proxy keeps the hierarchy, whereas a sorting one is flat.
    const ModelIndex child = tree.index(0, 0, tree.index(0, 0, rootIndex()));
    EXPECT_EQ(proxy.mapToSource(child), child);
    EXPECT_EQ(proxy.mapFromSource(child), child);
    EXPECT_EQ(proxy.index(0, 0, tree.index(0, 0, rootIndex())), child);
    EXPECT_EQ(proxy.rowCount(tree.index(0, 0, rootIndex())), 1);
    tree.add(L"c");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 2-2", "all"}));
}

TEST(ModelProxySort, TiesKeepThePreviousPresentationOrder) {
    // By the first column the rows read a, b, c, d. By the second, b and c hold "1" while a and d
    // hold "2", giving b, c, a, d with each pair still alphabetical from the sort before.
    // Descending then gives a, d, b, c; simply reversing the list would wrongly give d, a, c, b.
    auto source = twoColumnTable({{L"d", L"2"}, {L"b", L"1"}, {L"a", L"2"}, {L"c", L"1"}});
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortAscending);
    EXPECT_EQ(column0InOrder(proxy), texts({L"a", L"b", L"c", L"d"}));
    // The second key becomes the main key, the first the tie-break.
    proxy.setSortColumn(1);
    EXPECT_EQ(column0InOrder(proxy), texts({L"b", L"c", L"a", L"d"}));
    proxy.setSortMode(SortDescending);
    // Equal rows keep their order; only the unequal ones reverse.
    EXPECT_EQ(column0InOrder(proxy), texts({L"a", L"d", L"b", L"c"}));
}

TEST(ModelProxySort, FollowsRemovalsAndInsertionsOfTheSource) {
    // b and B tie because texts compare ignoring case, so they stay in source order.
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"m", L"b", L"B", L"z", L"a", L"y"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortAscending);
    ASSERT_EQ(column0InOrder(proxy), texts({L"a", L"b", L"B", L"m", L"y", L"z"}));
    SignalLog log(proxy);

    // Both bounds are inclusive. The rows leaving were shown at proxy rows 5, 0 and 4, which is
    // not one range, and the log has a layout change in place of a removal.
    source->removeTexts(3, 5);  // z, a, y
    EXPECT_EQ(log.take(), (std::vector<std::string>{"layout", "all", "all"}));
    EXPECT_EQ(column0InOrder(proxy), texts({L"b", L"B", L"m"}));

    source->insertTexts(3, texts({L"c", L"A"}));
    EXPECT_EQ(column0InOrder(proxy), texts({L"A", L"b", L"B", L"c", L"m"}));
    // After removals and insertions the two directions must still be exact inverses; a stale
    // reverse map could go unnoticed in the texts alone.
    for (int row = 0; row < proxy.rowCount(rootIndex()); ++row) {
        SCOPED_TRACE(row);
        const ModelIndex sourceIndex = proxy.mapToSource(ModelIndex(row, 0));
        EXPECT_EQ(proxy.mapFromSource(sourceIndex), ModelIndex(row, 0));
    }
}

TEST(ModelProxySort, RowsBeyondTheOrderMapToRowMinusOne) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"b", L"a"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortAscending);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(1, 0)), ModelIndex(0, 0));
    // The two directions report a miss differently: a proxy row past the end or below zero gives a
    // source index whose row is -1, while an unknown source row gives an invalid index.
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 0)).row(), -1);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(-1, 0)).row(), -1);
    EXPECT_TRUE(proxy.mapFromSource(ModelIndex(5, 0)).isInvalid());
    EXPECT_TRUE(proxy.index(0, 0, ModelIndex(0, 0)).isInvalid());  // a sorting proxy is flat
}

TEST(ModelProxySort, SelectionsMapBothWaysAndDropRowsOutOfRange) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"c", L"a", L"b"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortAscending);
    // The proxy shows a, b, c from source rows 1, 2, 0. Proxy rows 0 and 2 therefore become source
    // rows 1 and 0, in the order they were selected rather than sorted, and row 7 is left out
    // instead of yielding an invalid entry.
    ModelSelection selection;
    selection.add(ModelIndex(0, 0));
    selection.add(ModelIndex(2, 0));
    selection.add(ModelIndex(7, 0));
    const ModelSelection toRoot = proxy.mapSelectionToRoot(selection);
    ASSERT_EQ(toRoot.count(), 2);
    EXPECT_EQ(toRoot.at(0), ModelIndex(1, 0));
    EXPECT_EQ(toRoot.at(1), ModelIndex(0, 0));
    const ModelSelection back = proxy.mapSelectionFromRoot(toRoot);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.at(0), ModelIndex(0, 0));
    EXPECT_EQ(back.at(1), ModelIndex(2, 0));
}

TEST(ModelProxySort, PolicyOrdersTheRowsWhenSet) {
    struct ByLength : ModelSortPolicy {
        // The numbers in order are rows of view, so they are turned into indexes there before
        // their texts are read. The mode is ignored, which makes the result below telling: the
        // proxy asks for descending, yet the shortest text stays first, so the proxy does not
        // reverse what a policy returns.
        void sort(const Model* view, std::vector<int>& order, int column, ModelSortMode) const override {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return view->text(view->index(a, column, rootIndex()), DisplayRole).length() <
                       view->text(view->index(b, column, rootIndex()), DisplayRole).length();
            });
        }
    } policy;
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"ccc", L"a", L"bb"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    // The proxy is given the policy's address. The policy is declared before the proxy and so
    // outlives it.
    proxy.setSortPolicy(&policy);
    proxy.setSortMode(SortDescending);
    EXPECT_EQ(column0InOrder(proxy), texts({L"a", L"bb", L"ccc"}));
}

TEST(ModelProxySort, SortStateTravelsThroughTheSettingsValue) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a"}));
    ModelProxySort first;
    // The sort state can be set and read out with no source attached.
    first.setSort(2, SortDescending);
    const Variant value = first.stateSetting(String("grid/sort"))->get();
    ASSERT_FALSE(value.toString().empty());

    ModelProxySort second;
    second.setSourceModel(source.get());
    auto setting = second.stateSetting(String("grid/sort"));
    EXPECT_EQ(setting->key, String("grid/sort"));
    SignalLog log(second);
    setting->set(value);
    EXPECT_EQ(second.sortColumn(), 2);
    EXPECT_EQ(second.sortMode(), SortDescending);
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    // Applying the state already in force must raise nothing, or views would refresh for no
    // reason.
    setting->set(value);
    EXPECT_TRUE(log.take().empty());

    // A value that cannot be read in full changes nothing. The element with col but no mode shows
    // why both parts must be read before either is applied: a partial update would move the column
    // from 2 to 1.
    for (const wchar_t* bad : {L"not an archive", L"<sorting col=\"1\"/>", L"<other col=\"1\" mode=\"1\"/>", L""}) {
        SCOPED_TRACE(String(bad).ToStdString());
        setting->set(Variant(String(bad)));
        EXPECT_EQ(second.sortColumn(), 2);
        EXPECT_EQ(second.sortMode(), SortDescending);
        EXPECT_TRUE(log.take().empty());
    }
}

}  // namespace
}  // namespace vorn
