#include "framework/core/TreeModel.h"
#include "framework/testsupport/ProxyTestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using proxy_test::SignalLog;
using proxy_test::TextNode;
using proxy_test::TextTreeModel;

struct Part {
    String name;
    int size = 0;
};

// Two columns: the name (editable, icons) and the size.
struct PartTraits : FieldTraits<PartTraits, Part> {
    PartTraits() {
        auto& name = addColumn(String("Name"));
        name.bindValue(&Part::name);
        name.displayTextFunction = [](const Part& p) { return p.name; };
        name.showIcon = true;
        name.roleData[IconRole] = [](const Part&) { return Variant(String("closed.png")); };
        name.roleData[ExpandedIconRole] = [](const Part& p) {
            return p.size > 0 ? Variant(String("open.png")) : Variant();
        };
        auto& size = addColumn(String("Size"));
        size.bindValue(&Part::size);
        size.flagsFunction = [](const Part&) { return uint32_t(ItemSelectable | ItemEnabled); };
    }
};

using PartNode = TTreeModelValueNode<Part>;
using PartTree = TTreeModel<PartNode, PartTraits>;

RCPtr<PartNode> part(const wchar_t* name, int size = 0) { return RCPtr<PartNode>(new PartNode(Part{String(name), size})); }

TEST(TTreeModel, IndexesAddressChildrenOfTheirParentNode) {
    PartTree model;
    auto engine = model.appendNode(part(L"engine", 2));
    auto head = model.appendNode(part(L"head"), engine.get());
    auto valve = model.appendNode(part(L"valve"), head.get());

    EXPECT_EQ(model.rowCount(rootIndex()), 1);
    EXPECT_FALSE(model.hasChildren(rootIndex()));
    const ModelIndex top = model.index(0, 0, rootIndex());
    EXPECT_EQ(model.itemNode(top), engine.get());
    EXPECT_EQ(model.parent(top), invalidIndex());
    const ModelIndex headIndex = model.index(0, 2, top);
    EXPECT_EQ(model.itemNode(headIndex), head.get());
    const ModelIndex valveIndex = model.index(0, 2, model.index(0, 0, top));
    EXPECT_EQ(model.itemNode(valveIndex), valve.get());
    // The parent of a grandchild keeps the grandchild's column.
    const ModelIndex parentOfValve = model.parent(valveIndex);
    EXPECT_EQ(parentOfValve.column(), 2);
    EXPECT_EQ(model.itemNode(parentOfValve), head.get());
    EXPECT_EQ(model.indexOfNode(valve.get()), ModelIndex(0, 0, head.get()));
    EXPECT_TRUE(model.indexOfNode(model.root.get()).isInvalid());
    EXPECT_EQ(model.itemNode(model.index(5, 0, top)), nullptr);
    EXPECT_EQ(model.text(model.index(5, 0, top), DisplayRole), String());
}

TEST(TTreeModel, AnswersThroughTheTraitsColumns) {
    PartTree model;
    auto engine = model.appendNode(part(L"engine", 2));
    const ModelIndex name(0, 0);
    const ModelIndex size(0, 1);
    EXPECT_EQ(model.columnCount(rootIndex()), 2);
    EXPECT_EQ(model.columnHeaderText(1, rootIndex()), String("Size"));
    EXPECT_EQ(model.columnHeaderText(7, rootIndex()), String());
    EXPECT_EQ(model.text(name, DisplayRole), String("engine"));
    EXPECT_EQ(model.data(size, ValueRole).toInt(), 2);
    EXPECT_EQ(model.itemData(size, ValueRole).toInt(), 2);
    EXPECT_EQ(model.flags(name), ItemSelectable | ItemEditable | ItemEnabled);
    EXPECT_EQ(model.flags(size), ItemSelectable | ItemEnabled);
    EXPECT_EQ(model.flags(ModelIndex(3, 0)), 0u);
    EXPECT_EQ(model.cellIcon(name, false).toString(), String("closed.png"));
    EXPECT_EQ(model.cellIcon(name, true).toString(), String("open.png"));
    EXPECT_EQ(model.cellIcon(size, true).type(), Variant::Null);

    SignalLog log(model);
    EXPECT_TRUE(model.setData(size, ValueRole, Variant(int32_t(7))));
    EXPECT_EQ(engine->value.size, 7);
    EXPECT_EQ(log.take(), std::vector<std::string>{"data 1"});
    EXPECT_FALSE(model.setData(ModelIndex(4, 1), ValueRole, Variant(int32_t(1))));
    EXPECT_TRUE(log.take().empty());
}

TEST(TTreeModel, InsertionAnnouncesTheRowAndEveryBranchInside) {
    PartTree model;
    auto engine = model.appendNode(part(L"engine"));
    auto sub = part(L"sub");
    sub->appendChild(part(L"x"));
    auto y = sub->appendChild(part(L"y"));
    y->appendChild(part(L"y1"));
    SignalLog log(model);
    engine->insertChild(0, sub, &model);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"ins @0 0-0", "ins @0 0-1", "ins @1 0-0"}));
    EXPECT_EQ(sub->parent, engine.get());
}

TEST(TTreeModel, RemoveRowsCollectsItemsFirst) {
    PartTree model;
    auto a = model.appendNode(part(L"a"));
    auto b = model.appendNode(part(L"b"));
    auto c = model.appendNode(part(L"c"));
    auto a1 = model.appendNode(part(L"a1"), a.get());
    SignalLog log(model);
    EXPECT_TRUE(model.removeRows(ModelSelection()));
    EXPECT_TRUE(log.take().empty());

    ModelSelection selection;
    selection.add(model.indexOfNode(a.get()));
    selection.add(model.indexOfNode(a1.get()));  // goes with a
    selection.add(model.indexOfNode(c.get()));
    selection.add(ModelIndex(9, 0));
    EXPECT_TRUE(model.removeRows(selection));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rem 0-0", "rem 1-1"}));
    ASSERT_EQ(model.rowCount(rootIndex()), 1);
    EXPECT_EQ(model.itemNode(ModelIndex(0, 0)), b.get());
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a1->parent, a.get());  // the removed subtree stays whole
}

class TreeMoves : public ::testing::Test {
protected:
    // a (a1, a2); b; c
    void SetUp() override {
        a = model.appendNode(part(L"a"));
        a1 = model.appendNode(part(L"a1"), a.get());
        a2 = model.appendNode(part(L"a2"), a.get());
        b = model.appendNode(part(L"b"));
        c = model.appendNode(part(L"c"));
    }
    bool move(int position, const RCPtr<PartNode>& target, std::initializer_list<PartNode*> items,
              ModelSelection* result = nullptr) {
        MoveRequest request;
        request.position = position;
        request.target = model.indexOfNode(target.get());
        for (PartNode* node : items) request.items.add(model.indexOfNode(node));
        request.result = result;
        return model.moveItems(request);
    }
    std::vector<String> names(const PartNode* parent) {
        std::vector<String> out;
        for (const auto& child : parent->children) out.push_back(child->value.name);
        return out;
    }

    PartTree model;
    RCPtr<PartNode> a, a1, a2, b, c;
};

TEST_F(TreeMoves, RefusesMovesIntoTheMovedBranch) {
    EXPECT_FALSE(move(MoveRequest::Into, a, {a.get()}));
    EXPECT_FALSE(move(MoveRequest::Into, a1, {a.get()}));
    EXPECT_EQ(names(model.root.get()), proxy_test::texts({L"a", L"b", L"c"}));
    EXPECT_EQ(names(a.get()), proxy_test::texts({L"a1", L"a2"}));
}

TEST_F(TreeMoves, AChildSelectedWithItsParentMovesInsideIt) {
    ModelSelection result;
    EXPECT_TRUE(move(MoveRequest::After, b, {a.get(), a1.get()}, &result));
    EXPECT_EQ(names(model.root.get()), proxy_test::texts({L"b", L"a", L"c"}));
    EXPECT_EQ(names(a.get()), proxy_test::texts({L"a1", L"a2"}));
    ASSERT_EQ(result.count(), 1);
    EXPECT_EQ(model.itemNode(result.current()), a.get());
}

TEST_F(TreeMoves, AfterTheLastChildAppendsInSelectionOrder) {
    EXPECT_TRUE(move(MoveRequest::After, c, {b.get(), a2.get()}));
    EXPECT_EQ(names(model.root.get()), proxy_test::texts({L"a", L"c", L"b", L"a2"}));
    EXPECT_TRUE(move(MoveRequest::Before, a, {a2.get(), c.get()}));
    EXPECT_EQ(names(model.root.get()), proxy_test::texts({L"a2", L"c", L"a", L"b"}));
}

TEST_F(TreeMoves, MovingIntoATargetAnnouncesRemovalInsertionAndChange) {
    SignalLog log(model);
    EXPECT_TRUE(move(MoveRequest::Into, b, {a.get()}));
    EXPECT_EQ(names(b.get()), proxy_test::texts({L"a"}));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"rem 0-0", "ins @0 0-0", "ins @0 0-1", "all"}));
}

TEST_F(TreeMoves, NextNodeWalksInPreOrder) {
    std::vector<String> walk;
    for (RCPtr<PartNode> node = model.nextNode(model.root.get()); node; node = model.nextNode(node.get()))
        walk.push_back(node->value.name);
    EXPECT_EQ(walk, proxy_test::texts({L"a", L"a1", L"a2", L"b", L"c"}));
    EXPECT_EQ(model.nextNode(c.get()).get(), nullptr);
    EXPECT_EQ(model.nextNode(a.get()).get(), a1.get());
}

}  // namespace
}  // namespace vorn
