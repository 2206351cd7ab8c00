#include "store/tests/StoreFixture.h"

using namespace storetest;

namespace {

using NavigationTest = StoreTest;

TEST_F(NavigationTest, GetItemPastTheEndGivesTheLastChild) {
    ASSERT_EQ(QX5_appendItems(root, kTidA, 3), 0);
    QX5_Item* last = QX5_groupItem(QX5_getGroup(root, kTidA), 2);
    EXPECT_EQ(QX5_getItem(root, kTidA, 3), last);
    EXPECT_EQ(QX5_getItem(root, kTidA, 0xFFFFFFFF), last);
    EXPECT_NE(QX5_getItem(root, kTidA, 0), last);
}

TEST_F(NavigationTest, MissingTypeGivesNullWithCode5) {
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), nullptr);
    EXPECT_EQ(error(), QX5_TYPE_NOT_FOUND);
    EXPECT_EQ(QX5_getGroup(root, kTidA), nullptr);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 0);
}

TEST_F(NavigationTest, GroupItemPastTheEndIsInvalid) {
    ASSERT_EQ(QX5_appendItems(root, kTidA, 2), 0);
    QX5_Group* g = QX5_getGroup(root, kTidA);
    EXPECT_EQ(QX5_groupItem(g, 2), nullptr);
    EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
    QX5_Item* second = QX5_groupItem(g, 1);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(QX5_groupItemCount(g), 2);
    EXPECT_EQ(QX5_groupTid(g), kTidA);
    EXPECT_EQ(QX5_groupParentItem(g), root);
    EXPECT_EQ(QX5_itemParentGroup(second), g);
    EXPECT_EQ(QX5_getParent(second), root);
}

TEST_F(NavigationTest, ListsFollowTheBufferRule) {
    for (int tid : {kTidC, kTidA, kTidB})
        add(root, tid);
    for (int vid : {kFixed1, kFixed2})
        ASSERT_EQ(QX5_setValue(root, vid, "\1\2", 0), 0);
    using Lister = uint16_t (*)(QX5_Item*, uint16_t*, uint32_t);
    struct Case {
        const char* name;
        Lister list;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"types", QX5_getTypeList, {kTidC, kTidA, kTidB}},
        {"values", QX5_getValueList, {kFixed1, kFixed2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = uint16_t(c.expected.size());
        EXPECT_EQ(c.list(root, nullptr, 100), n);
        EXPECT_EQ(error(), QX5_INSUFFICIENT_BUFFER);
        std::vector<uint16_t> buffer(n, 0xABCD);
        EXPECT_EQ(c.list(root, buffer.data(), n - 1), n);
        EXPECT_EQ(error(), QX5_INSUFFICIENT_BUFFER);
        EXPECT_EQ(buffer, std::vector<uint16_t>(n, 0xABCD)) << "nothing copied";
        EXPECT_EQ(c.list(root, buffer.data(), n), n);
        EXPECT_EQ(error(), 0);
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST_F(NavigationTest, ListItemsOutOfRangeAreInvalid) {
    add(root, kTidB);
    ASSERT_EQ(QX5_setValue(root, kFixed1, "\1", 1), 0);
    EXPECT_EQ(QX5_getTypeListItem(root, 0), kTidB);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(QX5_getTypeListItem(root, 1), 0);
    EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_getValueListItem(root, 0), kFixed1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(QX5_getValueListItem(root, 1), 0);
    EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
}

TEST_F(NavigationTest, GroupIndexHoldsThePositionInBothHalves) {
    add(root, kTidA);
    QX5_Item* b = add(root, kTidB);
    add(b, kTidC);
    QX5_Group* gb = QX5_getGroup(root, kTidB);
    EXPECT_EQ(QX5_groupIndex(QX5_getGroup(root, kTidA)), 0u);
    EXPECT_EQ(QX5_groupIndex(gb), 0x0000000100000001u);
    // A group set aside: all ones low, the number of listed groups high.
    QX5_Item* keep = add(root, kTidB);
    ASSERT_EQ(QX5_detachItem(keep), 0);
    ASSERT_EQ(QX5_deleteItem(b), 0);
    EXPECT_EQ(QX5_groupIndex(gb), 0x00000001FFFFFFFFu);
}

TEST_F(NavigationTest, GetTidReportsPositionAndNullItem) {
    QX5_Item* a0 = add(root, kTidA);
    QX5_Item* a1 = add(root, kTidA);
    int index = -2;
    EXPECT_EQ(QX5_getTid(a1, &index), kTidA);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(QX5_getTid(a0, nullptr), kTidA);
    EXPECT_EQ(QX5_getTid(nullptr, &index), 0);
    EXPECT_EQ(index, -1);
}

TEST_F(NavigationTest, OnlyTheLow16BitsOfIdsCount) {
    ASSERT_EQ(QX5_appendItems(root, 0x10000 + kTidA, 1), 0);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 1);
    EXPECT_EQ(QX5_getItemCount(root, 0x70000 + kTidA), 1);
    ASSERT_EQ(QX5_setValue(root, 0x10000 + kFixed1, "\7", 1), 0);
    EXPECT_EQ(content(root, kFixed1), bytes({7}));
}

} // namespace
