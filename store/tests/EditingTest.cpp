/*
 * Exercises the calls that change a tree: append, delete, detach, restore, move, change of type
 * and copy. Most tests build a small tree under the fixture's root, make one edit, and then check
 * the returned code, the recorded error and the order of items and groups. The deep-tree tests at
 * the end stand outside the fixture, so they create their own session and must release it
 * themselves.
 */
#include "store/tests/StoreFixture.h"

#include <functional>
#include <vector>

using namespace storetest;

namespace {

using EditingTest = StoreTest;

TEST_F(EditingTest, AppendAcceptsOnlyTypeIds) {
    struct Case {
        int tid;
        int code;
    };
    // Type ids are accepted in 1..999 and from 14000 to 65535; 0 and the span 1000..13999 between
    // them are refused. Both edges of each accepted range are tried.
    const Case cases[] = {{0, QX5_INVALID_PARAMETER}, {1000, QX5_INVALID_PARAMETER},
                          {1500, QX5_INVALID_PARAMETER}, {13999, QX5_INVALID_PARAMETER},
                          {1, 0}, {999, 0}, {14000, 0}, {65535, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tid);
        EXPECT_EQ(QX5_appendItems(root, c.tid, 2), c.code);
        EXPECT_EQ(error(), c.code);
        EXPECT_EQ(QX5_getItemCount(root, c.tid), c.code ? 0 : 2);
    }
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{1, 999, 14000, 65535})) << "no group for refused ids";
}

TEST_F(EditingTest, AppendStopsAtTheGroupLimit) {
    // Fills the group to its limit in one call, so the single item appended next is the first one
    // too many and must leave the count unchanged.
    ASSERT_EQ(QX5_appendItems(root, kTidA, 65535), 0);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 65535);
    EXPECT_EQ(QX5_appendItems(root, kTidA, 1), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 65535);
}

TEST_F(EditingTest, DeleteItemClosesTheGapAndReleasesAnEmptyGroup) {
    QX5_Item* a0 = add(root, kTidA);
    QX5_Item* a1 = add(root, kTidA);
    // Gives a1 a child, so deleting a1 later also covers an item with a subtree.
    add(a1, kTidC);
    add(root, kTidB);
    ASSERT_EQ(QX5_deleteItem(a0), 0);
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), a1);
    EXPECT_EQ(position(a1), 0);
    ASSERT_EQ(QX5_deleteItem(a1), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidB}));
}

// Indexes are asked before every edit, so that a position remembered from
// the last answer is put to the test by the edit that moves the item.
TEST_F(EditingTest, IndexFollowsEveryEditOfTheGroup) {
    // Keeps the pointers in creation order while the group is reordered. items[1] must not be used
    // once its case has deleted it.
    std::vector<QX5_Item*> items;
    for (int k = 0; k < 6; ++k)
        items.push_back(add(root, kTidA));
    struct Case {
        const char* edit;
        std::function<void()> apply;
    };
    // The cases build on each other and must run in this order. By number the items go 0..5, then
    // 1 2 3 4 5 0, back to 0..5, 0 2 3 4 5, 2 3 4 5 and 2 3 4 5 0; after two are appended, item 3
    // moves from index 1 to 3.
    const Case cases[] = {
        {"move first to last", [&] { ASSERT_EQ(QX5_moveItem(items[0], 5), 0); }},
        {"move last to first", [&] { ASSERT_EQ(QX5_moveItem(items[0], 0), 0); }},
        {"delete the second", [&] { ASSERT_EQ(QX5_deleteItem(items[1]), 0); }},
        {"detach the first", [&] { ASSERT_EQ(QX5_detachItem(items[0]), 0); }},
        {"restore it at the end", [&] { ASSERT_EQ(QX5_restoreItem(items[0]), 0); }},
        {"append two", [&] { ASSERT_EQ(QX5_appendItems(root, kTidA, 2), 0); }},
        {"move the third to the middle", [&] { ASSERT_EQ(QX5_moveItem(items[3], 3), 0); }},
    };
    // Asks from the last item to the first, and for each one, so every position in the group is
    // checked after each edit.
    auto expectIndexesMatchTheList = [&] {
        const int count = QX5_getItemCount(root, kTidA);
        for (int i = count - 1; i >= 0; --i)
            EXPECT_EQ(position(QX5_getItem(root, kTidA, uint32_t(i))), i);
    };
    expectIndexesMatchTheList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        c.apply();
        expectIndexesMatchTheList();
    }
}

TEST_F(EditingTest, DeleteItemsRemovesEveryChildOfTheType) {
    ASSERT_EQ(QX5_appendItems(root, kTidA, 4), 0);
    add(root, kTidB);
    ASSERT_EQ(QX5_deleteItems(root, kTidA), 0);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidB}));
    // Fails on purpose, as the root lacks this value, and leaves an error behind; the check for 0
    // below then proves that the delete reset it.
    QX5_getValue(root, kFixed4, nullptr, 0);
    EXPECT_EQ(QX5_deleteItems(root, kTidC), 0);
    EXPECT_EQ(error(), 0) << "nothing to delete still records success";
}

TEST_F(EditingTest, GroupWithADetachedChildIsSetAsideAndComesBackLast) {
    QX5_Item* detached = add(root, kTidA);
    QX5_Item* other = add(root, kTidA);
    add(root, kTidB);
    // Remembered so that the end of the test can tell a revived group from a newly made one.
    QX5_Group* ga = QX5_getGroup(root, kTidA);
    ASSERT_EQ(QX5_detachItem(detached), 0);
    // Removes the last attached child. The detached one still belongs to the group, so the group
    // leaves the list but must not be released.
    ASSERT_EQ(QX5_deleteItem(other), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidB}));
    EXPECT_EQ(QX5_getGroup(root, kTidA), nullptr);
    ASSERT_EQ(QX5_restoreItem(detached), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidB, kTidA}));
    EXPECT_EQ(QX5_getGroup(root, kTidA), ga);
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), detached);
}

TEST_F(EditingTest, DetachedItemKeepsItsPlaceForTheCaller) {
    QX5_Item* a0 = add(root, kTidA);
    QX5_Item* a1 = add(root, kTidA);
    QX5_Item* a2 = add(root, kTidA);
    QX5_Item* inner = add(a1, kTidB);
    ASSERT_EQ(QX5_setUtf8(inner, kShortText, "kept"), 0);
    ASSERT_EQ(QX5_detachItem(a1), 0);
    EXPECT_EQ(QX5_getItemCount(root, kTidA), 2);
    EXPECT_EQ(QX5_getItem(root, kTidA, 1), a2);
    int index = -2;
    // The detached item still reports its old index 1, although a2 has moved up and now answers to
    // that index in the group.
    EXPECT_EQ(QX5_getTid(a1, &index), kTidA);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(QX5_getParent(a1), root);
    EXPECT_TRUE(QX5_isItemDetached(a1));
    // Detachment is inherited: inner was never detached itself but lies below a1.
    EXPECT_TRUE(QX5_isItemDetached(inner));
    EXPECT_FALSE(QX5_isItemDetached(a0));
    ASSERT_EQ(QX5_restoreItem(a1), 0);
    EXPECT_FALSE(QX5_isItemDetached(inner));
    EXPECT_EQ(QX5_getItem(root, kTidA, 2), a1) << "restored at the end";
    EXPECT_EQ(utf8(inner, kShortText), "kept");
}

TEST_F(EditingTest, DetachAndRestoreRefuseWhatTheyCannotDo) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* inner = add(a, kTidB);
    QX5_Item* attached = add(root, kTidA);
    EXPECT_EQ(QX5_detachItem(root), QX5_INVALID_PARAMETER);
    // Restore takes only an item that was itself detached, so an attached item is refused here and
    // a child of a detached one further down.
    EXPECT_EQ(QX5_restoreItem(attached), QX5_INVALID_PARAMETER);
    ASSERT_EQ(QX5_detachItem(a), 0);
    EXPECT_EQ(QX5_detachItem(a), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_detachItem(inner), QX5_INVALID_PARAMETER) << "inside a detached subtree";
    EXPECT_EQ(QX5_restoreItem(inner), QX5_INVALID_PARAMETER);
    EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_deleteItem(a), QX5_INVALID_PARAMETER) << "kept for undo";
}

TEST_F(EditingTest, MoveItemChecksRootAndIndexThenMoves) {
    QX5_Item* a0 = add(root, kTidA);
    QX5_Item* a1 = add(root, kTidA);
    QX5_Item* a2 = add(root, kTidA);
    EXPECT_EQ(QX5_moveItem(root, 0), QX5_TYPE_NOT_FOUND);
    // With three items the valid targets are 0..2; an index equal to the count is already refused.
    EXPECT_EQ(QX5_moveItem(a0, 3), QX5_INVALID_COUNT);
    EXPECT_EQ(error(), QX5_INVALID_COUNT);
    // The index is the final position after the item is taken out: a0 a1 a2 becomes a1 a2 a0.
    ASSERT_EQ(QX5_moveItem(a0, 2), 0);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), a1);
    EXPECT_EQ(QX5_getItem(root, kTidA, 1), a2);
    EXPECT_EQ(QX5_getItem(root, kTidA, 2), a0);
    ASSERT_EQ(QX5_moveItem(a0, 0), 0);
    EXPECT_EQ(QX5_getItem(root, kTidA, 0), a0);
    EXPECT_EQ(QX5_getItem(root, kTidA, 1), a1);
}

TEST_F(EditingTest, MoveGroupIndexReordersGroups) {
    for (int tid : {kTidA, kTidB, kTidC})
        add(root, tid);
    QX5_Group* gc = QX5_getGroup(root, kTidC);
    ASSERT_EQ(QX5_moveGroupIndex(gc, 0), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidC, kTidA, kTidB}));
    ASSERT_EQ(QX5_moveGroupIndex(gc, 2), 0);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidA, kTidB, kTidC}));
    // Past the end this call answers QX5_INVALID_PARAMETER, whereas QX5_moveItem uses
    // QX5_INVALID_COUNT.
    EXPECT_EQ(QX5_moveGroupIndex(gc, 3), QX5_INVALID_PARAMETER);
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidA, kTidB, kTidC}));
}

TEST_F(EditingTest, ChangeTidMovesTheItemToTheEndOfTheOtherGroup) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidB);
    QX5_Group* ga = QX5_getGroup(root, kTidA);
    ASSERT_EQ(QX5_changeTid(a, kTidB), 0);
    EXPECT_EQ(QX5_getItem(root, kTidB, 0), b);
    EXPECT_EQ(QX5_getItem(root, kTidB, 1), a);
    EXPECT_EQ(QX5_getTid(a, nullptr), kTidB);
    // The emptied group is set aside, not released.
    EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidB}));
    // A group that is set aside has no index; only the low 32 bits are compared, and they must all
    // be ones.
    EXPECT_EQ(QX5_groupIndex(ga) & 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_EQ(QX5_changeTid(a, kTidA), 0);
    EXPECT_EQ(QX5_getGroup(root, kTidA), ga) << "revived";
}

TEST_F(EditingTest, ChangeTidRefusals) {
    QX5_Item* a = add(root, kTidA);
    struct Case {
        QX5_Item* item;
        int tid;
        int code;
    };
    // The root has no type to change, and new ids must pass the same ranges as in an append.
    // Changing to the type the item already has succeeds and leaves everything in place.
    const Case cases[] = {{root, kTidB, QX5_TYPE_NOT_FOUND}, {a, 1005, QX5_INVALID_PARAMETER},
                          {a, 0, QX5_INVALID_PARAMETER}, {a, kTidA, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tid);
        EXPECT_EQ(QX5_changeTid(c.item, c.tid), c.code);
        EXPECT_EQ(error(), c.code);
        EXPECT_EQ(QX5_getItem(root, kTidA, 0), a);
        EXPECT_EQ(typeList(root), (std::vector<uint16_t>{kTidA}));
    }
}

TEST_F(EditingTest, CopyContentsAppendsAfterExistingChildren) {
    QX5_Item* source = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(source, kShortText, "source"), 0);
    for (const char* name : {"s0", "s1"})
        ASSERT_EQ(QX5_setUtf8(add(source, kTidC), kShortText, name), 0);
    QX5_Item* target = add(root, kTidB);
    for (const char* name : {"t0", "t1"})
        ASSERT_EQ(QX5_setUtf8(add(target, kTidC), kShortText, name), 0);
    // Copies values as well as children: the target gains the source's text, and the copied
    // children follow its own in source order.
    ASSERT_EQ(QX5_copyContents(source, target), 0);
    ASSERT_EQ(QX5_getItemCount(target, kTidC), 4);
    const char* expected[] = {"t0", "t1", "s0", "s1"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(utf8(QX5_getItem(target, kTidC, i), kShortText), expected[i]);
    EXPECT_EQ(utf8(target, kShortText), "source");
}

TEST_F(EditingTest, CopyItemCarriesValuesAndSubtreeAcrossSessions) {
    QX5_Item* source = add(root, kTidA);
    ASSERT_EQ(QX5_setValue(source, kFixed4, "\1\2\3\4", 4), 0);
    QX5_Item* child = add(source, kTidB);
    ASSERT_EQ(QX5_setUtf8(child, kLongText, "deep"), 0);
    QX5_Item* detached = add(source, kTidC);
    ASSERT_EQ(QX5_detachItem(detached), 0);

    // The second session needs its own reference, and the copy may be used only until that
    // reference is given up at the end.
    QX5_Session* other = QX5_newSession();
    QX5_addRefCount(other);
    QX5_Item* copy = QX5_copyItem(source, QX5_getRoot(other));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(QX5_getItemSession(copy), other);
    EXPECT_EQ(QX5_getTid(copy, nullptr), kTidA);
    EXPECT_TRUE(QX5_areValuesEqual(copy, source));
    EXPECT_EQ(utf8(QX5_getItem(copy, kTidB, 0), kLongText), "deep");
    EXPECT_EQ(QX5_getItemCount(copy, kTidC), 0) << "detached children are not copied";
    QX5_remRefCount(other);
}

TEST_F(EditingTest, CopyOfTheRootGoesIntoTheParentItself) {
    ASSERT_EQ(QX5_setUtf8(root, kShortText, "root"), 0);
    add(root, kTidA);
    QX5_Item* target = add(root, kTidB);
    // The root is not copied as a child; its values and children are poured into the target, which
    // is why the target itself is returned.
    EXPECT_EQ(QX5_copyItem(root, target), target);
    EXPECT_EQ(utf8(target, kShortText), "root");
    EXPECT_EQ(QX5_getItemCount(target, kTidA), 1);
    // The target is itself one of the root's children, so it receives a copy of itself, exactly
    // once.
    EXPECT_EQ(QX5_getItemCount(target, kTidB), 1);
}

TEST_F(EditingTest, CopyIntoItsOwnSubtreeCopiesTheOriginalOnce) {
    QX5_Item* source = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(source, kShortText, "s"), 0);
    QX5_Item* child = add(source, kTidB);
    QX5_Item* copy = QX5_copyItem(source, child);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(QX5_getParent(copy), child);
    EXPECT_EQ(utf8(copy, kShortText), "s");
    ASSERT_EQ(QX5_getItemCount(copy, kTidB), 1);
    // The copied child must lack the new copy; otherwise the copying would have followed its own
    // output.
    EXPECT_EQ(QX5_getItemCount(QX5_getItem(copy, kTidB, 0), kTidA), 0);

    // With source and target the same, the one child is doubled to two and the call still ends.
    ASSERT_EQ(QX5_copyContents(source, source), 0);
    EXPECT_EQ(QX5_getItemCount(source, kTidB), 2);
}

TEST_F(EditingTest, CopyValueNeedsTheSourceValue) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    // A value missing from the source is an error for the single copy, and b gets nothing from it.
    EXPECT_EQ(QX5_copyValue(kFixed2, a, b), QX5_VALUE_NOT_FOUND);
    ASSERT_EQ(QX5_setValue(a, kFixed2, "\5\6", 2), 0);
    ASSERT_EQ(QX5_setValue(b, kFixed1, "\1", 1), 0);
    ASSERT_EQ(QX5_copyValues(a, b), 0);
    EXPECT_EQ(content(b, kFixed2), bytes({5, 6}));
    EXPECT_EQ(valueList(b), (std::vector<uint16_t>{kFixed1, kFixed2})) << "values only the target has stay";
}

TEST(DeepTree, ThousandsOfLevelsAreWalkedAndReleased) {
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    QX5_Item* item = QX5_getRoot(s);
    // Builds one chain of 200000 levels, so the search and the release at the end must both cope
    // with that depth.
    for (int i = 0; i < 200000; ++i) {
        QX5_appendItems(item, kTidA, 1);
        item = QX5_getItem(item, kTidA, 0);
    }
    QX5_setValue(item, kFixed1, "\x2A", 1);
    // The search takes the wanted value by address, and one byte is enough for this one-byte
    // value.
    char wanted = 0x2A;
    EXPECT_EQ(QX5_find(QX5_getRoot(s), kTidA, kFixed1, &wanted), item);
    EXPECT_EQ(QX5_remRefCount(s), 0);
}

// Far deeper than a recursive copy's stack frames would fit in the default
// stack, so only a copy that keeps its own work list gets through.
TEST(DeepTree, CopiesOfAVeryDeepChainAreWhole) {
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    QX5_Item* root = QX5_getRoot(s);
    QX5_Item* deepest = root;
    for (int i = 0; i < 300000; ++i) {
        ASSERT_EQ(QX5_appendItems(deepest, kTidA, 1), 0);
        deepest = QX5_getItem(deepest, kTidA, 0);
    }
    ASSERT_EQ(QX5_setValue(deepest, kFixed1, "\x2A", 1), 0);
    QX5_Item* top = QX5_getItem(root, kTidA, 0);
    // Taken before any copy, because the last copy goes inside this chain and changes the hash of
    // top. The check against 0 keeps two failed hashes from passing as equal.
    const uint64_t original = QX5_getTreeHash(top);
    ASSERT_NE(original, 0u);

    ASSERT_EQ(QX5_appendItems(root, kTidB, 2), 0);
    QX5_Item* copied = QX5_copyItem(top, QX5_getItem(root, kTidB, 0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(QX5_lastError(s), 0);
    EXPECT_EQ(QX5_getTreeHash(copied), original);

    QX5_Item* target = QX5_getItem(root, kTidB, 1);
    EXPECT_EQ(QX5_copyContents(top, target), 0);
    // Matches although target has another type than top, so the hash covers an item's contents and
    // not its own type. It also relies on target having been empty.
    EXPECT_EQ(QX5_getTreeHash(target), original);

    // Into its own deepest item: the copy is of the chain as it was.
    QX5_Item* inside = QX5_copyItem(top, deepest);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(QX5_getTreeHash(inside), original);
    EXPECT_EQ(QX5_getParent(inside), deepest);
    EXPECT_EQ(QX5_remRefCount(s), 0);
}

} // namespace
