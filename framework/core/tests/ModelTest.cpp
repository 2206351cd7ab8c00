/*
 * Checks model indexes as plain values, then the base model's default answers, mapping through
 * proxies, and change signals. Tiny models override only what a test needs, so most answers come
 * from the base class: its own defaults when there is no source, or the source's answer after the
 * index has been mapped. Proxies hold their source through a guarded pointer, which lets several
 * tests destroy the source and check that the proxy falls back to the defaults. Signal tests
 * record calls in a log or a counter and compare it with the expected sequence.
 */
#include "framework/core/Model.h"
#include "framework/core/ModelProxySort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A flat model of texts, with optional sort values.
class TextModel : public Model {
public:
    // Tests fill these two lists directly, which sends no notification. sortValues may be shorter
    // than rows or empty.
    std::vector<String> rows;
    std::vector<Variant> sortValues;

    int rowCount(const ModelIndex& parent) const override {
        return parent == rootIndex() ? static_cast<int>(rows.size()) : 0;
    }
    String text(const ModelIndex& index, int role) const override {
        // Other roles and rows outside the list give an empty text. The column is not looked at,
        // so a row answers the same in each column.
        if (role != DisplayRole || index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return String();
        return rows[static_cast<std::size_t>(index.row())];
    }
    Variant data(const ModelIndex& index, int role) const override {
        // Only the sort role has a value, and only for rows that sortValues covers. The null
        // result otherwise is what lets compare fall back to the text.
        if (role == SortRole && index.row() >= 0 && index.row() < static_cast<int>(sortValues.size()))
            return sortValues[static_cast<std::size_t>(index.row())];
        return Variant();
    }
};

// Shows its source without its first row.
class SkipFirstProxy : public Model {
public:
    // The pointer becomes null when the source is destroyed, so sourceModel() then reports no
    // source instead of a dangling address.
    GuardedPtr<Model> source;
    Model* sourceModel() const override { return source.get(); }
    ModelIndex mapToSource(const ModelIndex& index) const override {
        // Without this test the invalid index (-1, -1) would turn into (0, -1), the header of the
        // source's first row.
        if (index.isInvalid()) return index;
        return ModelIndex(index.row() + 1, index.column());
    }
    ModelIndex mapFromSource(const ModelIndex& index) const override {
        // Source row 0 is the hidden one and has no place in the proxy, so it maps to the invalid
        // index. Source row 2 maps to proxy row 1, the reverse of the shift in mapToSource.
        if (index.isInvalid() || index.row() < 1) return invalidIndex();
        return ModelIndex(index.row() - 1, index.column());
    }
    int rowCount(const ModelIndex& parent) const override {
        Model* s = sourceModel();
        // An empty source would give -1 without the lower bound of 0. A source with a single row
        // also shows none.
        return s ? std::max(0, s->rowCount(parent) - 1) : 0;
    }
};

// Overrides nothing, so it shows the base class's answers for a model without data or source.
class EmptyModel : public Model {};

// Nodes are compared by id and not by address, so two allocations with id 7 count as the same
// node.
class Node : public ModelPrivate {
public:
    explicit Node(int id) : id(id) {}
    bool equals(const ModelPrivate* other) const override {
        auto* node = dynamic_cast<const Node*>(other);
        return node && node->id == id;
    }
    int id;
};

TEST(ModelIndexTest, CornerIsInvalidRootAndSaturatedColumn) {
    EXPECT_EQ(invalidIndex(), rootIndex());
    EXPECT_TRUE(ModelIndex().isInvalid());
    const ModelIndex rowHeader(3, 0x7FFFFFFF);
    // The largest int given as a column reads back as -1, which makes the index equal to a row
    // header. Other negative columns are kept as they are, as -7 shows.
    EXPECT_EQ(rowHeader.column(), -1);
    EXPECT_EQ(rowHeader, ModelIndex(3, -1));
    ModelIndex moved(2, 5);
    moved.setColumn(-7);
    EXPECT_EQ(moved.column(), -7);

    TextModel a;
    EmptyModel b;
    a.rows = {"x", "y"};
    // An index carries no model.
    EXPECT_EQ(a.index(0, 0, rootIndex()), b.index(0, 0, rootIndex()));
    // This index fails on both counts: row 3 does not exist in a two-row model, and column -1 is a
    // header. The last check fails only because the base class reports a single column.
    EXPECT_FALSE(a.isValid(rowHeader));
    EXPECT_FALSE(a.isValid(ModelIndex(-1, 0)));
    EXPECT_TRUE(a.isValid(ModelIndex(1, 0)));
    EXPECT_FALSE(a.isValid(ModelIndex(1, 1)));
}

TEST(ModelIndexTest, PrivateNodeReferencesFollowCopiesAndMoves) {
    RCPtr<Node> node(new Node(7));
    ASSERT_EQ(node->refCount(), 1);
    {
        // The count goes from 1 for the outer pointer to 2 here and 3 with the copy. The move
        // hands the copy's reference over, so it stays at 3. Resetting moved brings it to 2, and
        // leaving the block releases first's reference.
        ModelIndex first(1, 0, node.get());
        EXPECT_EQ(node->refCount(), 2);
        ModelIndex copy(first);
        EXPECT_EQ(node->refCount(), 3);
        ModelIndex moved(std::move(copy));
        EXPECT_EQ(node->refCount(), 3);
        EXPECT_EQ(copy.privateNode(), nullptr);
        EXPECT_EQ(copy.row(), 1);  // the moved-from index keeps its place
        // Assigning an index to itself must leave the reference count where it was, neither losing
        // the node nor counting it twice.
        first = first;
        EXPECT_EQ(node->refCount(), 3);
        // Different nodes that say they are equal make equal indexes.
        RCPtr<Node> twin(new Node(7));
        EXPECT_EQ(moved, ModelIndex(1, 0, twin.get()));
        EXPECT_NE(moved, ModelIndex(1, 0, new Node(8)));
        EXPECT_NE(moved, ModelIndex(1, 0));
        moved.reset();
        EXPECT_EQ(node->refCount(), 2);
    }
    EXPECT_EQ(node->refCount(), 1);
}

TEST(ModelIndexTest, SetRowWithoutModelRefusesTreeIndexes) {
    ModelIndex flat(1, 2);
    flat.setRow(4, nullptr);
    EXPECT_EQ(flat.row(), 4);
    ModelIndex tree(1, 2, new Node(1));
    // An index with a node cannot change its row without a model, while a flat one can. The
    // refusal applies only to a real change of row.
    EXPECT_THROW(tree.setRow(4, nullptr), Exception);
    EXPECT_NO_THROW(tree.setRow(1, nullptr));  // unchanged row: nothing to do
}

TEST(ModelIndexTest, OffsetStaysInsideTheParent) {
    TextModel model;
    model.rows = {"a", "b", "c"};
    ModelIndex index(1, 0);
    // The last two arguments are the column step and the row step. With three rows, (1, 0) can
    // move down once to row 2. A refused move returns false and leaves the index as it was.
    EXPECT_TRUE(offsetIndex(&model, index, 0, 1));
    EXPECT_EQ(index, ModelIndex(2, 0));
    EXPECT_FALSE(offsetIndex(&model, index, 0, 1));  // past the last row
    EXPECT_EQ(index, ModelIndex(2, 0));
    EXPECT_FALSE(offsetIndex(&model, index, 1, 0));  // one column only
    ModelIndex header(-1, 0);
    EXPECT_FALSE(offsetIndex(&model, header, 1, 5));  // the header row stays, column 1 does not exist
    ModelIndex wholeRow(0, -1);
    // A whole-row index has no column to move, so the column step of 3 is ignored and only the row
    // goes from 0 to 2.
    EXPECT_TRUE(offsetIndex(&model, wholeRow, 3, 2));
    EXPECT_EQ(wholeRow, ModelIndex(2, -1));
}

TEST(ModelTest, ColumnAndResetNotificationsAndIndexesAtTheSource) {
    // Allocated on the heap because the test deletes it further down, while the proxy still refers
    // to it.
    auto* model = new TextModel;
    model->rows = {"b", "c", "a"};
    // The sort values give b 2, c 3 and a 1, so ascending order is a, b, c. Proxy row 0 is
    // therefore source row 2, and proxy row 2 is source row 1.
    model->sortValues = {Variant(2), Variant(3), Variant(1)};
    std::vector<std::string> log;
    model->columnsInserted->connect([&](const ModelIndex& parent, int first, int last) {
        log.push_back("columns+ " + std::to_string(parent.row()) + " " + std::to_string(first) + "-" +
                      std::to_string(last));
    });
    model->columnsRemoved->connect([&](const ModelIndex&, int first, int last) {
        log.push_back("columns- " + std::to_string(first) + "-" + std::to_string(last));
    });
    model->layoutChanged->connect([&] { log.push_back("reset"); });
    model->dataChanged->connect([&](const ModelSelection& changed, const Model*) {
        log.push_back("changed " + std::to_string(changed.count()));
    });
    model->notifyColumnsInserted(ModelIndex(1, 0), 2, 3);
    model->notifyColumnsRemoved(rootIndex(), 0, 0);
    // One reset raises two signals in this order: layoutChanged, then dataChanged with an empty
    // selection, logged as "changed 0".
    model->notifyReset();
    EXPECT_EQ(log, (std::vector<std::string>{"columns+ 1 2-3", "columns- 0-0", "reset", "changed 0"}));

    // Through a sorting proxy the root's rows are the proxy's; the source
    // index is the model's own.
    ModelProxySort sort;
    sort.setSourceModel(model);
    sort.setSort(0, SortAscending);
    EXPECT_EQ(sort.sourceIndexAt(0, 0), ModelIndex(2, 0));
    EXPECT_EQ(sort.sourceIndexAt(2, 0), ModelIndex(1, 0));
    // Without a proxy in between, the model is its own source and the index comes back unchanged.
    EXPECT_EQ(model->sourceIndexAt(1, 0), ModelIndex(1, 0));

    ModelIndex index(1, 0);
    EXPECT_TRUE(index.moveBy(model, 0, 1));
    EXPECT_FALSE(index.moveBy(model, 0, 1));  // from the last row
    EXPECT_EQ(index, ModelIndex(2, 0));

    // A source destroyed later is no longer answered and raises nothing.
    int proxyChanges = 0;
    sort.dataChanged->connect([&](const ModelSelection&, const Model*) { ++proxyChanges; });
    // The proxy outlives its source here. It must drop to no source and zero rows, without sending
    // a change signal on the way.
    delete model;
    EXPECT_EQ(sort.sourceModel(), nullptr);
    EXPECT_EQ(sort.rowCount(rootIndex()), 0);
    EXPECT_EQ(proxyChanges, 0);
}

TEST(ModelTest, ModelWithoutSourceAnswersAsEmpty) {
    EmptyModel model;
    EXPECT_EQ(model.rowCount(rootIndex()), 0);
    // A model without a source still reports one column, though it has no rows. The root counts as
    // expanded while an ordinary index does not.
    EXPECT_EQ(model.columnCount(rootIndex()), 1);
    EXPECT_EQ(model.flags(ModelIndex(0, 0)), 7u);
    EXPECT_TRUE(model.isExpanded(rootIndex()));
    EXPECT_FALSE(model.isExpanded(ModelIndex(0, 0)));
    EXPECT_TRUE(model.find(String("x"), DisplayRole, true).isInvalid());
    EXPECT_EQ(model.data(ModelIndex(0, 0), DisplayRole).type(), Variant::Null);
    EXPECT_EQ(model.rootModel(), &model);
    EXPECT_TRUE(model.mapToModel(ModelIndex(0, 0), nullptr).isInvalid());
}

TEST(ModelTest, FindComparesExactlyOrIgnoringCase) {
    TextModel model;
    model.rows = {"Alpha", "beta", "BETA"};
    // The exact search passes over "beta" and finds row 2. Ignoring case, the first match in row
    // order wins, which is row 1. The whole text must match, so the prefix "Alph" finds nothing.
    EXPECT_EQ(model.find(String("BETA"), DisplayRole, true), ModelIndex(2, 0));
    EXPECT_EQ(model.find(String("BETA"), DisplayRole, false), ModelIndex(1, 0));
    EXPECT_TRUE(model.find(String("Alph"), DisplayRole, false).isInvalid());
}

TEST(ModelTest, ProxyForwardsThroughItsMappingAndDropsADeadSource) {
    auto* source = new TextModel;
    // This counted pointer keeps the source alive, while the proxy's own pointer only watches it.
    // Resetting keep later therefore destroys the source.
    RefCountedGuardedPtr<Model> keep(source);
    source->rows = {"zero", "one", "two"};
    SkipFirstProxy proxy;
    proxy.source = source;

    EXPECT_EQ(proxy.rowCount(rootIndex()), 2);
    EXPECT_EQ(proxy.text(ModelIndex(0, 0), DisplayRole), String("one"));
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), 7u);
    EXPECT_EQ(proxy.rootModel(), source);
    // Mapping to the proxy itself changes nothing, and mapping to the source adds the row shift. A
    // model that is not in the chain of sources gives the invalid index.
    EXPECT_EQ(proxy.mapToModel(ModelIndex(1, 0), &proxy), ModelIndex(1, 0));
    EXPECT_EQ(proxy.mapToModel(ModelIndex(1, 0), source), ModelIndex(2, 0));
    EmptyModel stranger;
    EXPECT_TRUE(proxy.mapToModel(ModelIndex(1, 0), &stranger).isInvalid());
    EXPECT_EQ(proxy.mapFromModel(source, ModelIndex(2, 0)), ModelIndex(1, 0));
    EXPECT_TRUE(proxy.mapFromModel(source, ModelIndex(0, 0)).isInvalid());
    EXPECT_EQ(proxy.find(String("two"), DisplayRole, true), ModelIndex(2, 0));  // the source's own index

    ModelSelection selection;
    selection.setCurrent(ModelIndex(0, 0));
    selection.add(ModelIndex(1, 0));
    const ModelSelection mapped = proxy.mapSelectionToSource(selection);
    ASSERT_EQ(mapped.count(), 2);
    EXPECT_EQ(mapped.at(1), ModelIndex(2, 0));
    // The range is mapped along with the entries: the anchor (0, 0) of the proxy becomes (1, 0) at
    // the source.
    EXPECT_EQ(mapped.anchor(), ModelIndex(1, 0));
    const ModelSelection back = proxy.mapSelectionFromModel(source, ModelSelection(ModelIndex(0, 0)));
    EXPECT_TRUE(back.isEmpty());  // row 0 of the source is hidden

    keep.reset();  // the source dies
    EXPECT_EQ(proxy.sourceModel(), nullptr);
    // With the source gone, the proxy gives the same answers as a model that never had one: one
    // column, the default flags and an empty text.
    EXPECT_EQ(proxy.columnCount(rootIndex()), 1);
    EXPECT_EQ(proxy.flags(ModelIndex(0, 0)), 7u);
    EXPECT_TRUE(proxy.text(ModelIndex(0, 0), DisplayRole).empty());
}

TEST(ModelTest, HeaderDataWithoutSourceComesFromTheHeaderTexts) {
    class Headed : public Model {
    public:
        String columnHeaderText(int column, const ModelIndex&) const override {
            return String("col") + String::number(static_cast<unsigned>(column));
        }
        String rowHeaderText(int row, const ModelIndex&) const override {
            return String("row") + String::number(static_cast<unsigned>(row));
        }
    } model;
    // Row -1 marks a column header, so the column's text is used for the display role. Another
    // role gives a null value, and setting header data is refused because there is no source to
    // take it.
    EXPECT_EQ(model.headerData(ModelIndex(-1, 2), DisplayRole).toString(), String("col2"));
    EXPECT_EQ(model.headerData(ModelIndex(-1, 2), ToolTipRole).type(), Variant::Null);
    EXPECT_EQ(model.rowHeaderData(ModelIndex(4, -1), DisplayRole).toString(), String("row4"));
    EXPECT_FALSE(model.setHeaderData(ModelIndex(-1, 0), DisplayRole, Variant(String("x"))));
}

TEST(ModelTest, ReentrantChangeNotificationsStopBeyondTheDepthLimit) {
    TextModel model;
    int emissions = 0;
    int deepest = 0;
    bool reenter = true;
    model.dataChanged->connect([&](const ModelSelection&, const Model* sender) {
        ++emissions;
        deepest = std::max(deepest, sender->changeDepth());
        // Each call notifies again from inside the signal, so the depth grows by one per emission.
        // The bound of 150 ends the recursion should the limit not hold.
        if (reenter && emissions < 150) model.notifyAllChanged();
    });
    model.notifyAllChanged();
    // The first emission runs at depth 1 and nests 100 more. The notification sent from depth 101
    // is dropped, so the emissions and the deepest level are both 101, and unwinding brings the
    // depth back to 0.
    EXPECT_EQ(emissions, 101);
    EXPECT_EQ(deepest, 101);
    EXPECT_EQ(model.changeDepth(), 0);
    reenter = false;
    model.notifyAllChanged();  // the depth came back down
    EXPECT_EQ(emissions, 102);
}

TEST(ModelTest, ChangeSignalsCarryTheirArgumentsAndCopiesShareThem) {
    TextModel model;
    std::vector<std::string> log;
    model.dataChanged->connect([&](const ModelSelection& items, const Model* sender) {
        log.push_back("changed " + std::to_string(items.count()) + (sender == &model ? " self" : " other"));
    });
    model.notifyChanged(ModelSelection(ModelIndex(1, 0)));
    model.notifyAllChanged();
    // The copy shares the signal with the original, so the handler connected to model also hears
    // the copy. The sender is still the copy itself, which is logged as "other". An empty
    // selection stands for a change of everything.
    TextModel copy(model);
    copy.notifyAllChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1 self", "changed 0 self", "changed 0 other"}));
}

TEST(ModelTest, CompareUsesSortValuesElseTextIgnoringCase) {
    TextModel model;
    model.rows = {"abc", "ABC", "abd"};
    EXPECT_EQ(model.compare(ModelIndex(0, 0), ModelIndex(1, 0)), 0);
    EXPECT_LT(model.compare(ModelIndex(1, 0), ModelIndex(2, 0)), 0);
    // Once sort values exist they decide instead of the texts: rows 0 and 1 were equal as "abc"
    // and "ABC", but now 5 ranks after 2.
    model.sortValues = {Variant(int32_t(5)), Variant(int32_t(2)), Variant(int32_t(9))};
    EXPECT_GT(model.compare(ModelIndex(0, 0), ModelIndex(1, 0)), 0);
    EXPECT_LT(model.compare(ModelIndex(1, 0), ModelIndex(2, 0)), 0);
}

}  // namespace
}  // namespace vorn
