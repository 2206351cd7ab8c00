/*
 * Checks the proxy that flattens a tree into rows, where an open item is followed directly by its
 * children, and the one that presents a single item's children as the top level. Tests open,
 * close, insert and remove items, then compare texts, mappings and logged signals. Flat row
 * numbers shift with every such step, so each number used is valid only for the state just before
 * it. Expansion is also kept in the source's expanded set, which the proxy reads when attached and
 * writes back to.
 */
#include "framework/core/ModelProxyTree.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TextNode;
using proxy_test::TextTreeModel;
using proxy_test::texts;
using proxy_test::topTexts;

// a; b (b1, b2 (b21)); c
class TreeProxyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        a = tree.add(L"a");
        b = tree.add(L"b");
        b1 = tree.add(L"b1", b.get());
        b2 = tree.add(L"b2", b.get());
        b21 = tree.add(L"b21", b2.get());
        c = tree.add(L"c");
        // Attached once the tree is complete and with nothing expanded, so each test starts from
        // the flat rows a, b, c.
        proxy.setSourceModel(&tree);
    }
    // Invalid when the node lies inside a collapsed branch, since it then has no flat row.
    ModelIndex flatOf(const RCPtr<TextNode>& node) { return proxy.mapFromSource(tree.indexOfNode(node.get())); }
    // Every flat row maps to the source and back to itself.
    void expectRoundTrips() {
        for (int row = 0; row < proxy.rowCount(rootIndex()); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(proxy.mapFromSource(proxy.mapToSource(ModelIndex(row, 0))), ModelIndex(row, 0));
        }
    }

    // Declared before the proxy so that it is destroyed after it; the proxy's source stays alive
    // for the proxy's whole life.
    TextTreeModel tree;
    RCPtr<TextNode> a, b, b1, b2, b21, c;
    ModelProxyTree proxy;
};

TEST_F(TreeProxyFixture, ExpandingABranchShowsItsChildrenAfterIt) {
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"c"}));
    EXPECT_FALSE(proxy.expand(ModelIndex(0, 0)));  // a has no children
    // b is at flat row 1, so b1 and b2 take rows 2 and 3 and c moves from 2 to 4.
    proxy.expandAndUpdate(ModelIndex(1, 0));
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"b1", L"b2", L"c"}));
    EXPECT_EQ(proxy.mapToSource(ModelIndex(2, 0)), tree.indexOfNode(b1.get()));
    // The column passes through the mapping; only the row is translated.
    EXPECT_EQ(proxy.mapToSource(ModelIndex(4, 1)).column(), 1);
    EXPECT_EQ(tree.itemNode(proxy.mapToSource(ModelIndex(4, 0))), c.get());
    EXPECT_TRUE(proxy.probe(ModelIndex(1, 0)));
    EXPECT_FALSE(proxy.probe(ModelIndex(0, 0)));
    EXPECT_EQ(proxy.indentLevel(ModelIndex(3, 0)), 1);
    EXPECT_EQ(proxy.indentLevel(ModelIndex(4, 0)), 0);
    EXPECT_EQ(tree.expanded.count(b.get()), 1u);  // written back to the source
    EXPECT_TRUE(flatOf(b21).isInvalid());          // inside a collapsed branch
    EXPECT_TRUE(proxy.mapToSource(ModelIndex(5, 0)).isInvalid());
    expectRoundTrips();
}

TEST_F(TreeProxyFixture, ReopeningABranchRestoresTheStateInsideIt) {
    proxy.expandAndUpdate(ModelIndex(1, 0));
    proxy.expandAndUpdate(ModelIndex(3, 0));  // b2
    ASSERT_EQ(topTexts(proxy), texts({L"a", L"b", L"b1", L"b2", L"b21", L"c"}));
    // Closing b hides b21 as well but must not forget that b2 was open. The result tells whether
    // anything changed, hence false for the second call.
    EXPECT_TRUE(proxy.collapse(ModelIndex(1, 0)));
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"c"}));
    EXPECT_FALSE(proxy.collapse(ModelIndex(1, 0)));
    proxy.toggleExpanded(ModelIndex(1, 0));
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"b1", L"b2", L"b21", L"c"}));
    expectRoundTrips();
}

TEST_F(TreeProxyFixture, RowsUnderACollapsedItemRaiseNothingButShiftItsNodes) {
    proxy.expandAndUpdate(ModelIndex(1, 0));
    proxy.expandAndUpdate(ModelIndex(3, 0));  // b2 open
    proxy.collapse(ModelIndex(1, 0));
    SignalLog log(proxy);
    // While b is closed its children have no flat rows, so there is nothing to announce. The
    // remembered state still has to follow the shift: b2 moves from child row 1 to 2, and state
    // left at row 1 would belong to b1, so b21 would not reappear on opening.
    b->insertChild(0, RCPtr<TextNode>(new TextNode(String("b0"))), &tree);
    EXPECT_TRUE(log.take().empty());
    proxy.expandAndUpdate(ModelIndex(1, 0));
    // b2 is now row 2 of b and still open.
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"b0", L"b1", L"b2", L"b21", L"c"}));
    expectRoundTrips();
}

TEST_F(TreeProxyFixture, InsertionsInsideOpenBranchesAreAnnouncedAtTheirFlatRows) {
    proxy.expandAndUpdate(ModelIndex(1, 0));
    SignalLog log(proxy);
    // b's children start at flat row 2, so child row 1 lands on flat row 3. The later d comes
    // after six visible rows, at row 6.
    b->insertChild(1, RCPtr<TextNode>(new TextNode(String("b15"))), &tree);
    EXPECT_EQ(log.take(), std::vector<std::string>{"ins 3-3"});
    tree.add(L"d");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 6-6", "all"}));
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b", L"b1", L"b15", L"b2", L"c", L"d"}));
}

TEST_F(TreeProxyFixture, RemovingAnOpenItemRemovesItsVisibleBranchAtOnce) {
    proxy.expandAndUpdate(ModelIndex(1, 0));
    proxy.expandAndUpdate(ModelIndex(3, 0));
    SignalLog log(proxy);
    // b, b1, b2 and b21 fill flat rows 1 to 4 and go in one announcement, including the grandchild
    // that is not a direct child of b.
    tree.removeNode(b.get());
    EXPECT_EQ(log.take(), std::vector<std::string>{"rem 1-4"});
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"c"}));
    // The node went with the item: a new item in its place starts closed.
    tree.root->insertChild(1, RCPtr<TextNode>(new TextNode(String("n"))), &tree);
    // n takes the row b had. If b's open state had stayed behind at that row, n1 would be shown
    // here.
    tree.add(L"n1", tree.root->children[1].get());
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"n", L"c"}));
}

TEST_F(TreeProxyFixture, ResetAppliesTheSourcesExpansionState) {
    // Set directly, without a signal, so only a proxy attached afterwards picks it up. Both nodes
    // are needed for b21 to show, as an open b2 under a closed b stays hidden.
    tree.expanded = {b.get(), b2.get()};
    ModelProxyTree other;
    other.setSourceModel(&tree);
    EXPECT_EQ(topTexts(other), texts({L"a", L"b", L"b1", L"b2", L"b21", L"c"}));
    other.expandAll(false);
    EXPECT_EQ(topTexts(other), texts({L"a", L"b", L"c"}));
    EXPECT_TRUE(tree.expanded.empty());
    other.expandAll(true);
    EXPECT_EQ(other.rowCount(rootIndex()), 6);
}

TEST_F(TreeProxyFixture, RevealOpensTheAncestorsOfAnItem) {
    // b21 is two levels down, so both b and b2 have to open. The rows are then a, b, b1, b2, b21,
    // which puts it at row 4.
    proxy.reveal(tree.indexOfNode(b21.get()));
    EXPECT_EQ(flatOf(b21), ModelIndex(4, 0));
}

TEST(ModelProxySubTree, PresentsTheChildrenOfOneItem) {
    TextTreeModel tree;
    auto a = tree.add(L"a");
    auto b = tree.add(L"b");
    tree.add(L"b1", b.get());
    auto b2 = tree.add(L"b2", b.get());
    auto b21 = tree.add(L"b21", b2.get());
    ModelProxySubTree proxy;
    proxy.setSourceModel(&tree);
    EXPECT_EQ(topTexts(proxy), texts({L"a", L"b"}));  // the whole source

    SignalLog log(proxy);
    // Changing the root replaces the whole top level: the two old rows go, the two new ones come,
    // and a whole-model change follows.
    proxy.setSubtreeRoot(tree.indexOfNode(b.get()));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rem 0-1", "ins 0-1", "all"}));
    EXPECT_EQ(topTexts(proxy), texts({L"b1", L"b2"}));
    // The chosen item and the proxy's root stand for each other in both directions, while items
    // outside it, such as a, have no counterpart.
    EXPECT_EQ(proxy.mapToSource(rootIndex()), tree.indexOfNode(b.get()));
    EXPECT_EQ(proxy.mapFromSource(tree.indexOfNode(b.get())), rootIndex());
    EXPECT_TRUE(proxy.mapFromSource(tree.indexOfNode(a.get())).isInvalid());
    const ModelIndex deep = tree.indexOfNode(b21.get());
    // Below the top level, indexes pass through unchanged. Only the top rows need translating,
    // which is why b2 has the root as its parent here.
    EXPECT_EQ(proxy.mapFromSource(deep), deep);
    EXPECT_EQ(proxy.parent(deep), tree.indexOfNode(b2.get()));
    EXPECT_EQ(proxy.parent(tree.indexOfNode(b2.get())), rootIndex());
    EXPECT_EQ(proxy.mapToRoot(ModelIndex(1, 0)), tree.indexOfNode(b2.get()));

    // Three places, three outcomes. b3 becomes top row 2; c lies outside the subtree, so only the
    // whole-model change arrives; b22 is announced as row 1 under the item at row 1, which is b2.
    tree.add(L"b3", b.get());
    tree.add(L"c");
    tree.add(L"b22", b2.get());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins 2-2", "all", "all", "ins @1 1-1", "all"}));
}

}  // namespace
}  // namespace vorn
