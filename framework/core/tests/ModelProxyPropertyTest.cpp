// Chains of proxies over sources that change at random, each state checked
// against a plain recomputation from the source.

#include "framework/core/ModelProxyFold.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxyReflow.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace vorn {
namespace {

using proxy_test::TableModel;
using proxy_test::TextNode;
using proxy_test::TextTreeModel;

// The words differ in case, digits and spaces so that folds meet both shared and single keys. "9
// bar" and "1 bar" have an empty key.
const wchar_t* const kWords[] = {L"Fan 1", L"fan", L"Fan2", L"Boost 2", L"boost", L"Idle", L"idle 3",
                                 L"9 bar", L"1 bar", L"Lambda", L"lambda 7", L"Trim", L"A", L"a"};

// StartsWith respects case, so "Fan 1" is hidden but "fan" stays visible. Likewise "9 bar" is
// hidden and "1 bar" is not, which leaves words of the same fold on both sides of the filter.
bool hiddenText(const String& text) { return text.StartsWith("F") || text.StartsWith("9"); }

// One source feeds the hide proxy, which has two consumers: a sort proxy with a fold on top of it,
// and a reflow proxy three columns wide. A single source change therefore has to travel through
// both branches before check() looks at them.
class FlatChain : public ::testing::Test {
protected:
    void SetUp() override {
        hide.hideFilter = [](Model* model, int row) { return hiddenText(model->text(ModelIndex(row, 0), DisplayRole)); };
        hide.setSourceModel(&source);
        sort.setSourceModel(&hide);
        fold.setSourceModel(&sort);
        reflow.setSourceModel(&hide);
        reflow.setColumnCount(3);
    }

    String word() { return String(kWords[std::uniform_int_distribution<int>(0, std::size(kWords) - 1)(random)]); }
    // Gives a number from 0 to n - 1. The distribution needs its lower bound not above the upper
    // one, so n must be at least 1; callers test for an empty model first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // Makes one random change. Of eight draws three insert, two remove, one edits a text, one may
    // toggle hiding and one picks a sort mode. Insertions outnumber removals, so the source tends
    // to grow. A draw that finds nothing to act on leaves the state as it is, and check() still
    // runs.
    void change() {
        const int rows = static_cast<int>(source.cells.size());
        switch (below(8)) {
        case 0:
        case 1:
        case 2: {
            std::vector<String> added(static_cast<std::size_t>(1 + below(3)));
            for (auto& text : added) text = word();
            // rows + 1 positions are possible, because inserting at the end is allowed.
            source.insertTexts(below(rows + 1), added);
            break;
        }
        case 3:
        case 4:
            if (rows > 0) {
                const int first = below(rows);
                // The last row is inclusive and capped: with 5 rows and first = 4, the draws 4, 5
                // and 6 all end at row 4.
                source.removeTexts(first, std::min(rows - 1, first + below(3)));
            }
            break;
        case 5:
            if (rows > 0) source.setText(below(rows), word());
            break;
        case 6:
            // Toggles on one draw in four, about once in 32 steps, so that long stretches run in
            // either state.
            if (below(4) == 0) hide.setHidingEnabled(!hide.hidingEnabled());
            break;
        default:
            sort.setSort(0, static_cast<ModelSortMode>(below(3)));
            break;
        }
    }

    // Rebuilds the expected state from source.cells and compares the proxies stage by stage. Later
    // stages take their input from earlier ones: the fold is compared with texts read from the
    // sort proxy, which has been checked by then. Keep that order, or a failure will be reported
    // at the wrong proxy.
    void check() {
        // Hide: exactly the rows the filter keeps, in source order.
        std::vector<int> visible;
        for (int r = 0; r < static_cast<int>(source.cells.size()); ++r)
            if (!hide.hidingEnabled() || !hiddenText(source.cells[static_cast<std::size_t>(r)][0])) visible.push_back(r);
        ASSERT_EQ(hide.rowCount(rootIndex()), static_cast<int>(visible.size()));
        for (int i = 0; i < static_cast<int>(visible.size()); ++i) {
            ASSERT_EQ(hide.mapToSource(ModelIndex(i, 0)), ModelIndex(visible[static_cast<std::size_t>(i)], 0));
            ASSERT_EQ(hide.mapFromSource(ModelIndex(visible[static_cast<std::size_t>(i)], 0)), ModelIndex(i, 0));
        }

        // Sort: a permutation of the hide rows, ordered, and mapping both ways.
        const int n = sort.rowCount(rootIndex());
        ASSERT_EQ(n, static_cast<int>(visible.size()));
        // n rows that map to distinct numbers below n must cover every hide row once, so marking
        // them is enough to prove a permutation.
        std::vector<bool> seen(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const ModelIndex inHide = sort.mapToSource(ModelIndex(i, 0));
            // Has to precede the access to seen, which would otherwise be indexed out of range.
            ASSERT_TRUE(inHide.row() >= 0 && inHide.row() < n);
            ASSERT_FALSE(seen[static_cast<std::size_t>(inHide.row())]);
            seen[static_cast<std::size_t>(inHide.row())] = true;
            ASSERT_EQ(sort.mapFromSource(inHide), ModelIndex(i, 0));
            ASSERT_EQ(sort.mapToRoot(ModelIndex(i, 0)), hide.mapToSource(inHide));
            // Order is checked just between neighbours and just while sorting is on. Texts equal
            // without case may stand in either order.
            if (i > 0 && sort.isSorting()) {
                const int c = sort.text(ModelIndex(i - 1, 0), DisplayRole).CmpNoCase(sort.text(ModelIndex(i, 0), DisplayRole));
                ASSERT_TRUE(sort.sortMode() == SortAscending ? c <= 0 : c >= 0);
            }
        }

        // Fold over the sorted rows: groups by first word in order of appearance.
        std::vector<std::pair<String, std::vector<String>>> groups;
        // Maps the lower-case key to the position of its group, while the group itself keeps the
        // spelling of its first member.
        std::map<std::wstring, std::size_t> byKey;
        for (int i = 0; i < n; ++i) {
            const String text = sort.text(ModelIndex(i, 0), DisplayRole);
            const String key = ModelProxyFold::foldKey(text);
            // groups.size() is the position the next push_back will fill, so it is right for a new
            // key and ignored for a known one. For "Boost 2", "Idle", "boost" the results are 0, 1
            // and again 0.
            auto [it, added] = byKey.try_emplace(key.Lower().ToStdWstring(), groups.size());
            if (added) groups.push_back({key, {}});
            groups[it->second].second.push_back(text);
        }
        ASSERT_EQ(fold.rowCount(rootIndex()), static_cast<int>(groups.size()));
        for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
            const auto& [name, members] = groups[static_cast<std::size_t>(g)];
            const ModelIndex top = fold.index(g, 0, rootIndex());
            // A group of one is shown as the row itself, with its full text: a lone "Boost 2" must
            // not appear as "Boost".
            if (members.size() == 1) {
                ASSERT_EQ(fold.text(top, DisplayRole), members[0]);
                ASSERT_EQ(fold.rowCount(top), 0);
                continue;
            }
            ASSERT_EQ(fold.text(top, DisplayRole), name);
            ASSERT_EQ(fold.rowCount(top), static_cast<int>(members.size()));
            for (int m = 0; m < static_cast<int>(members.size()); ++m) {
                const ModelIndex child = fold.index(m, 0, top);
                ASSERT_EQ(fold.text(child, DisplayRole), members[static_cast<std::size_t>(m)]);
                ASSERT_EQ(fold.mapFromSource(fold.mapToSource(child)), child);
            }
        }

        // Reflow over the hide proxy: cell k of the grid is hide row k.
        ASSERT_EQ(reflow.rowCount(rootIndex()), (n + 2) / 3);
        // The grid has n / 3 rows rounded up: 7 cells need (7 + 2) / 3 = 3 rows, and cell 6 lands
        // at row 2, column 0.
        for (int k = 0; k < n; ++k) ASSERT_EQ(reflow.mapToRoot(ModelIndex(k / 3, k % 3)), hide.mapToRoot(ModelIndex(k, 0)));
    }

    // The constant seed repeats the same run, so a failing step can be replayed. The standard
    // leaves the algorithm of uniform_int_distribution open, so another standard library may walk
    // through other changes.
    std::mt19937 random{20240611};
    // Declared before the proxies, so it is destroyed after them.
    TableModel source;
    ModelProxyHide hide;
    ModelProxySort sort;
    ModelProxyFold fold;
    ModelProxyReflow reflow;
};

TEST_F(FlatChain, MatchesARecomputationAfterEveryChange) {
    sort.setSort(0, SortAscending);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        change();
        check();
        // A failed ASSERT returns from check() alone, so the loop has to ask for it; otherwise the
        // following steps would bury the first failure.
        if (HasFatalFailure()) return;
    }
}

// A tree whose nodes never die during the test, so a node's address stays
// its identity in the expansion set.
class TreeChain : public ::testing::Test {
protected:
    void SetUp() override {
        proxy.setSourceModel(&tree);
        sort.setSourceModel(&proxy);
        sort.setSort(0, SortDescending);
        // Ranges are inclusive, so rows 3 to 5 count as 5 - 3 + 1 = 3. Insertions add and removals
        // subtract, which leaves the net number of announced rows.
        m_connections.emplace_back(proxy.rowsInserted->connect(
            [this](const ModelIndex&, int a, int b) { announced += b - a + 1; }));
        m_connections.emplace_back(
            proxy.rowsRemoved->connect([this](const ModelIndex&, int a, int b) { announced -= b - a + 1; }));
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // Collects the nodes below the given one depth first. The starting node is left out, so the
    // root is never picked for removal.
    void allNodes(TextNode* node, std::vector<TextNode*>& out) {
        for (auto& child : node->children) {
            out.push_back(child.get());
            allNodes(child.get(), out);
        }
    }

    // Gives the expected flat rows: parent before children, descending only into expanded nodes. A
    // node that is expanded below a collapsed one stays out.
    void visibleNodes(TextNode* node, std::vector<TextNode*>& out) {
        for (auto& child : node->children) {
            out.push_back(child.get());
            if (tree.expanded.count(child.get())) visibleNodes(child.get(), out);
        }
    }

    // Changes the source (true) or the expansion (false).
    bool change() {
        std::vector<TextNode*> nodes;
        allNodes(tree.root.get(), nodes);
        const int kind = below(6);
        // Half of the draws insert, one in six removes and one in three toggles. An empty tree
        // always gets a node, since the other kinds would have nothing to pick from.
        if (kind <= 2 || nodes.empty()) {
            // The test for emptiness comes first, so below() is not called with 0.
            TextNode* parent = nodes.empty() || below(3) == 0 ? tree.root.get() : nodes[static_cast<std::size_t>(below(static_cast<int>(nodes.size())))];
            RCPtr<TextNode> node(new TextNode(String::Format(L"n%d", serial++)));
            // Holds a reference to the node after it leaves the tree. Were it freed, a new node
            // could be given the same address and would pass for expanded through the old entry in
            // tree.expanded.
            keep.push_back(node);
            parent->insertChild(below(parent->childCount() + 1), node, &tree);
            return true;
        }
        if (kind == 3) {
            // Takes the whole subtree along, so one removal may cost the proxy several rows.
            tree.removeNode(nodes[static_cast<std::size_t>(below(static_cast<int>(nodes.size())))]);
            return true;
        }
        const int rows = proxy.rowCount(rootIndex());
        if (rows > 0) proxy.toggleExpanded(ModelIndex(below(rows), 0));
        return false;
    }

    void check() {
        std::vector<TextNode*> expected;
        visibleNodes(tree.root.get(), expected);
        const int n = static_cast<int>(expected.size());
        ASSERT_EQ(proxy.rowCount(rootIndex()), n);
        for (int row = 0; row < n; ++row) {
            const ModelIndex sourceIndex = proxy.mapToSource(ModelIndex(row, 0));
            ASSERT_EQ(tree.itemNode(sourceIndex), expected[static_cast<std::size_t>(row)]);
            ASSERT_EQ(proxy.mapFromSource(tree.indexOfNode(expected[static_cast<std::size_t>(row)])), ModelIndex(row, 0));
            // The expansion state is compared for childless nodes too, since toggling picks any
            // visible row.
            ASSERT_EQ(proxy.probe(ModelIndex(row, 0)), tree.expanded.count(expected[static_cast<std::size_t>(row)]) > 0);
        }
        ASSERT_EQ(sort.rowCount(rootIndex()), n);
        for (int row = 1; row < n; ++row)
            ASSERT_GE(sort.text(ModelIndex(row - 1, 0), DisplayRole).CmpNoCase(sort.text(ModelIndex(row, 0), DisplayRole)), 0);
    }

    std::mt19937 random{7};
    int serial = 0;
    int announced = 0;
    std::vector<RCPtr<TextNode>> keep;
    TextTreeModel tree;
    ModelProxyTree proxy;
    ModelProxySort sort;
    // Declared last and so destroyed first, while the proxy and the counter its lambdas write to
    // still exist.
    std::vector<SignalConnection> m_connections;
};

TEST_F(TreeChain, FlatRowsAndAnnouncementsMatchTheVisibleTree) {
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int before = proxy.rowCount(rootIndex());
        announced = 0;
        const bool structural = change();
        check();
        if (HasFatalFailure()) return;
        // Insertions and removals are announced row for row.
        if (structural) {
            // Removing an expanded node with two visible leaf children from 10 rows must announce
            // 3 rows and leave 7. Adding below a collapsed node must announce a net 0.
            ASSERT_EQ(before + announced, proxy.rowCount(rootIndex()));
        }
    }
}

}  // namespace
}  // namespace vorn
