/*
 * Checks proxies that show a subset of a source: one that hides rows by a filter, one that shows
 * an explicit list of indexes, and the completion list that picks matching items out of a tree.
 * The hide tests share a fixture whose filter drops odd source rows, so visible row n is source
 * row 2n until the source changes. Signals are compared as short strings taken from a SignalLog,
 * whose take() also empties it between steps.
 */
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
using proxy_test::texts;
using proxy_test::topTexts;

// Six rows with the odd ones hidden. The filter looks at the row number and not at the text, so an
// insertion or removal in front changes which texts are visible.
class HideOddRows : public ::testing::Test {
protected:
    void SetUp() override {
        source.reset(TableModel::ofTexts({L"r0", L"r1", L"r2", L"r3", L"r4", L"r5"}));
        // The filter is set before the source, so it is already in place when the proxy first sees
        // the rows.
        proxy.hideFilter = [](Model*, int row) { return row % 2 == 1; };
        proxy.setSourceModel(source.get());
    }
    std::unique_ptr<TableModel> source;
    ModelProxyHide proxy;
};

TEST_F(HideOddRows, ShowsTheRowsTheFilterKeeps) {
    EXPECT_EQ(topTexts(proxy), texts({L"r0", L"r2", L"r4"}));
    const int expected[] = {0, 2, 4};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(proxy.mapToSource(ModelIndex(row, 0)), ModelIndex(expected[row], 0));
        EXPECT_EQ(proxy.mapFromSource(ModelIndex(expected[row], 0)), ModelIndex(row, 0));
    }
    // Source row 3 is hidden and has no proxy row, while proxy row 3 lies past the three visible
    // rows. The two directions fail for different reasons, and the root index maps to itself both
    // ways.
    EXPECT_TRUE(proxy.mapFromSource(ModelIndex(3, 0)).isInvalid());
    EXPECT_EQ(proxy.mapToSource(ModelIndex(3, 0)).row(), -1);
    EXPECT_EQ(proxy.mapFromSource(rootIndex()), rootIndex());
    EXPECT_EQ(proxy.mapToSource(rootIndex()), rootIndex());
}

TEST_F(HideOddRows, SwitchingHidingRaisesAChangeEachTime) {
    SignalLog log(proxy);
    proxy.setHidingEnabled(false);
    EXPECT_EQ(proxy.rowCount(rootIndex()), 6);
    EXPECT_EQ(proxy.mapToSource(ModelIndex(3, 0)), ModelIndex(3, 0));
    EXPECT_EQ(log.take(), std::vector<std::string>{"all"});
    proxy.setHidingEnabled(true);
    EXPECT_EQ(topTexts(proxy), texts({L"r0", L"r2", L"r4"}));
    EXPECT_FALSE(log.take().empty());
}

// A text change cannot alter the result of this filter, so the rebuild finds the same rows. The
// change of visible row 0 is passed on as a data signal, and that of hidden row 1 is swallowed.
TEST_F(HideOddRows, RebuildWithoutDifferenceRaisesNothingOfItsOwn) {
    SignalLog log(proxy);
    source->setText(0, String("changed"));  // same rows stay visible
    EXPECT_EQ(log.take(), std::vector<std::string>{"data 1"});
    source->setText(1, String("hidden"));
    EXPECT_TRUE(log.take().empty());
}

TEST_F(HideOddRows, FollowsInsertionsAndRemovalsThroughALayoutChange) {
    SignalLog log(proxy);
    // The source becomes new r0 r1 r2 r3 r4 r5, so the odd rows now hold r0, r2 and r4.
    source->insertTexts(0, texts({L"new"}));  // every row shifts: new r1 r3 r5 show
    EXPECT_EQ(topTexts(proxy), texts({L"new", L"r1", L"r3", L"r5"}));
    const auto entries = log.take();
    ASSERT_GE(entries.size(), 3u);
    // The layout announcement has to come first. The entries after it are only counted, so their
    // exact order is not pinned here.
    EXPECT_EQ(entries[0], "layout?");
    // The bounds are inclusive: rows 0 and 1, "new" and "r0", go away.
    source->removeTexts(0, 1);  // r1 .. r5 remain
    EXPECT_EQ(topTexts(proxy), texts({L"r1", L"r3", L"r5"}));
    proxy.setHidingEnabled(false);
    // Throws away the entries of the removal and of the switch, so the next comparison sees the
    // insertion alone.
    log.take();
    source->insertTexts(1, texts({L"x"}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 1-1", "all"}));
}

// Indexes without a counterpart are dropped, which means positions in the mapped selection need
// not match those in the original. Row 9 is past the visible rows and disappears, whereas the
// entry with row -1 is carried over unchanged.
TEST_F(HideOddRows, SelectionsMapToTheRootAndBack) {
    ModelSelection selection;
    selection.add(ModelIndex(1, 0));
    selection.add(ModelIndex(9, 0));
    selection.add(ModelIndex(-1, 0));
    const ModelSelection toRoot = proxy.mapSelectionToRoot(selection);
    ASSERT_EQ(toRoot.count(), 2);
    EXPECT_EQ(toRoot.at(0), ModelIndex(2, 0));
    EXPECT_EQ(toRoot.at(1), ModelIndex(-1, 0));
    ModelSelection fromRoot;
    fromRoot.add(ModelIndex(3, 0));
    fromRoot.add(ModelIndex(4, 0));
    const ModelSelection back = proxy.mapSelectionFromRoot(fromRoot);
    // Source row 3 is hidden and drops out; source row 4 is the third visible row and becomes
    // proxy row 2.
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.at(0), ModelIndex(2, 0));
}

TEST_F(HideOddRows, ChainsUnderASortProxy) {
    ModelProxySort sort;
    sort.setSourceModel(&proxy);
    sort.setSort(0, SortDescending);
    EXPECT_EQ(topTexts(sort), texts({L"r4", L"r2", L"r0"}));
    // The mapping runs through both proxies: sort row 0 is hide row 2, which is source row 4. In
    // the other direction source row 2 is hide row 1 and sort row 1.
    EXPECT_EQ(sort.mapToRoot(ModelIndex(0, 0)), ModelIndex(4, 0));
    EXPECT_EQ(sort.mapFromRoot(ModelIndex(2, 0)), ModelIndex(1, 0));
    EXPECT_TRUE(sort.mapFromRoot(ModelIndex(3, 0)).isInvalid());
    // mapToModel stops at the model it is given. Here that is the source at the bottom, so sort
    // row 2 becomes source row 0.
    EXPECT_EQ(sort.mapToModel(ModelIndex(2, 0), source.get()), ModelIndex(0, 0));
    source->insertTexts(6, texts({L"r6"}));
    EXPECT_EQ(topTexts(sort), texts({L"r6", L"r4", L"r2", L"r0"}));
}

TEST(ModelProxyIndexList, ShowsItsEntriesAndForgetsADestroyedSource) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a", L"b", L"c"}));
    ModelProxyIndexList list;
    list.setSourceModel(source.get());
    const ModelIndex entries[] = {ModelIndex(2, 0), ModelIndex(0, 0), ModelIndex(2, 0)};
    list.setIndexes(entries, 3);
    EXPECT_EQ(topTexts(list), texts({L"c", L"a", L"c"}));
    // Column 5 of the asked index plays no part; the row alone selects the entry.
    EXPECT_EQ(list.mapToSource(ModelIndex(1, 5)), ModelIndex(0, 0));
    EXPECT_EQ(list.mapFromSource(ModelIndex(2, 0)), ModelIndex(0, 0));  // the first equal entry
    EXPECT_TRUE(list.mapFromSource(ModelIndex(1, 0)).isInvalid());
    source.reset();
    // The entries survive the death of the source, so the row count stays 3 although no row can be
    // mapped any more. Setting a null source is what empties the list.
    EXPECT_EQ(list.rowCount(rootIndex()), 3);
    EXPECT_TRUE(list.mapToSource(ModelIndex(0, 0)).isInvalid());
    list.setSourceModel(nullptr);
    EXPECT_EQ(list.rowCount(rootIndex()), 0);
}

// Each refill is looked up afresh: nothing of the last list is found in the
// next, and an entry listed twice maps back to its first place.
TEST(ModelProxyIndexList, FindsTheFirstEqualEntryOfTheCurrentListAfterEveryRefill) {
    auto source = std::unique_ptr<TableModel>(TableModel::ofTexts({L"a", L"b", L"c", L"d"}));
    ModelProxyIndexList list;
    list.setSourceModel(source.get());
    struct Lookup {
        ModelIndex source;
        ModelIndex row;  // invalid: not listed
    };
    // Looks each source index up and expects either the given row or an invalid result. The source
    // row is added to the message because a failure inside the lambda does not tell which lookup
    // it was.
    const auto check = [&list](std::initializer_list<Lookup> lookups) {
        for (const Lookup& l : lookups) {
            const ModelIndex found = list.mapFromSource(l.source);
            if (l.row.isInvalid())
                EXPECT_TRUE(found.isInvalid()) << l.source.row();
            else
                EXPECT_EQ(found, l.row) << l.source.row();
        }
    };
    const ModelIndex first[] = {ModelIndex(3, 0), ModelIndex(1, 0), ModelIndex(3, 0), ModelIndex(0, 0), ModelIndex(1, 0)};
    list.setIndexes(first, 5);
    // Source row 3 is listed at places 0 and 2 and must give 0; row 1 is at 1 and 4 and must give
    // 1. Index (3, 1) is not found, since the column counts in this direction.
    check({{ModelIndex(3, 0), ModelIndex(0, 0)}, {ModelIndex(1, 0), ModelIndex(1, 0)}, {ModelIndex(0, 0), ModelIndex(3, 0)},
           {ModelIndex(2, 0), invalidIndex()}, {ModelIndex(3, 1), invalidIndex()}});
    const ModelIndex second[] = {ModelIndex(2, 0), ModelIndex(3, 0)};
    list.setIndexes(second, 2);
    // Source row 3 moves from place 0 to place 1, and rows 1 and 0 must not be found through the
    // longer previous list.
    check({{ModelIndex(2, 0), ModelIndex(0, 0)}, {ModelIndex(3, 0), ModelIndex(1, 0)}, {ModelIndex(1, 0), invalidIndex()},
           {ModelIndex(0, 0), invalidIndex()}});
    list.clear();
    check({{ModelIndex(2, 0), invalidIndex()}, {ModelIndex(3, 0), invalidIndex()}});
}

TEST(AutoCompleteList, ListsMatchingItemsOfEveryBranch) {
    TextTreeModel tree;
    auto engine = tree.add(L"Engine");
    tree.add(L"Fuel Trim", engine.get());
    tree.add(L"Idle", engine.get());
    tree.add(L"Fuel");
    tree.add(L"Boost");
    gui::wx::AutoCompleteList complete;
    complete.exclude = [&tree](const ModelIndex& index) { return tree.text(index, DisplayRole) == "Boost"; };

    // An empty text builds no list in the default listing mode, and build reports that by
    // returning false.
    EXPECT_FALSE(complete.build(&tree, String()));
    ASSERT_TRUE(complete.build(&tree, String("fuel")));
    EXPECT_EQ(topTexts(complete.list()), texts({L"Fuel Trim", L"Fuel"}));

    complete.listingMode = gui::wx::AutoCompleteList::ListAllWhenEmpty;
    ASSERT_TRUE(complete.build(&tree, String()));
    // Items come out depth first, each parent before its children. "Boost" is missing because the
    // exclude callback rejects it even when everything is listed.
    EXPECT_EQ(topTexts(complete.list()), texts({L"Engine", L"Fuel Trim", L"Idle", L"Fuel"}));
}

TEST(AutoCompleteList, ChoosesTheBestRowByEachMode) {
    std::unique_ptr<TableModel> rows(TableModel::ofTexts({L"Fuel Trim", L"Fuel", L"Fan"}));
    gui::wx::AutoCompleteList complete;
    complete.choiceMode = gui::wx::AutoCompleteList::ChooseNearest;
    EXPECT_EQ(complete.chooseBest(*rows, String("fuel"), -1), 1);
    EXPECT_EQ(complete.chooseBest(*rows, String("fan"), -1), 2);
    complete.choiceMode = gui::wx::AutoCompleteList::ChooseLongestPrefix;
    EXPECT_EQ(complete.chooseBest(*rows, String("fuel"), -1), 1);  // the equal text wins
    // "Fuel" does not start with "fuel t", so the longer "Fuel Trim" is the one candidate left.
    EXPECT_EQ(complete.chooseBest(*rows, String("fuel t"), -1), 0);
    EXPECT_EQ(complete.chooseBest(*rows, String("fa"), 0), 2);
    TableModel empty;
    EXPECT_EQ(complete.chooseBest(empty, String("x"), -1), -1);
    // Three edits: k becomes s, e becomes i, and a g is appended.
    EXPECT_EQ(gui::wx::AutoCompleteList::editDistance(String("kitten"), String("sitting")), 3);
}

}  // namespace
}  // namespace vorn
