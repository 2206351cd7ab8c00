/*
 * Searches a small tree by type and value, either among the direct children or through the whole
 * subtree. SetUp builds the tree with one text in the marked form and one in the legacy form, plus
 * a middle child without text, and the tests compare returned pointers with the items kept there.
 * Two items carry the same text "deep", so the result also shows which branch is searched first.
 */
#include "store/tests/StoreFixture.h"

using namespace storetest;

namespace {

class FindTest : public StoreTest {
protected:
    // root
    //   A "one"      (a0)
    //     B "deep"   (a0b)
    //   A (no name)  (a1)
    //   A "two"      (a2)
    //     B "deep"   (a2b)
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(QX5_appendItems(root, kTidA, 3), 0);
        a0 = QX5_getItem(root, kTidA, 0);
        a1 = QX5_getItem(root, kTidA, 1);
        a2 = QX5_getItem(root, kTidA, 2);
        ASSERT_EQ(QX5_setUtf8(a0, kShortText, "one"), 0);
        // Size 0 does not store an empty text: the searches below find the full "two".
        ASSERT_EQ(QX5_setValue(a2, kShortText, "two", 0), 0); // legacy form
        a0b = add(a0, kTidB);
        a2b = add(a2, kTidB);
        for (QX5_Item* b : {a0b, a2b})
            ASSERT_EQ(QX5_setUtf8(b, kShortText, "deep"), 0);
        ASSERT_EQ(QX5_setValue(a1, kFixed2, "\x34\x12", 2), 0);
    }
    QX5_Item *a0, *a1, *a2, *a0b, *a2b;
};

TEST_F(FindTest, ShallowWithVidZeroGivesTheFirstChild) {
    // With vid 0 no value is compared, so null is allowed as the value. A type without children
    // gives null and leaves the error at 0.
    EXPECT_EQ(QX5_findShallow(root, kTidA, 0, nullptr), a0);
    EXPECT_EQ(QX5_findShallow(root, kTidC, 0, nullptr), nullptr);
    EXPECT_EQ(error(), 0);
}

TEST_F(FindTest, TextFormsMatchMarkedAndLegacyTexts) {
    EXPECT_EQ(QX5_findShallowUtf8(root, kTidA, kShortText, "one"), a0);
    EXPECT_EQ(QX5_findShallowUtf8(root, kTidA, kShortText, "two"), a2) << "legacy text";
    EXPECT_EQ(QX5_findShallowUtf16(root, kTidA, kShortText, u"two"), a2);
    EXPECT_EQ(QX5_findShallow(root, kTidA, kShortText, "one"), a0);
    EXPECT_EQ(QX5_findShallow(root, kTidA, kShortText, "on"), nullptr);
    EXPECT_EQ(QX5_findShallowUtf8(root, kTidA, kShortText, "three"), nullptr);
}

TEST_F(FindTest, ChildLackingTheValueLeavesCode7) {
    // The search passes a1 on its way to a2. Its missing text sets the error although the search
    // succeeds, so success must be judged by the returned pointer.
    EXPECT_EQ(QX5_findShallowUtf8(root, kTidA, kShortText, "two"), a2);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND) << "a1 has no text";
}

TEST_F(FindTest, RawNumbersCompareTheirFixedSize) {
    const uint8_t wanted[] = {0x34, 0x12};
    EXPECT_EQ(QX5_findShallow(root, kTidA, kFixed2, wanted), a1);
    // Differs from the stored bytes in the second one only, so a compare that stopped after one
    // byte would wrongly match.
    const uint8_t other[] = {0x34, 0x13};
    EXPECT_EQ(QX5_findShallow(root, kTidA, kFixed2, other), nullptr);
}

TEST_F(FindTest, DeepSearchChecksChildrenBeforeDescending) {
    EXPECT_EQ(QX5_findUtf8(root, kTidB, kShortText, "deep"), a0b);
    EXPECT_EQ(QX5_findUtf16(a2, kTidB, kShortText, u"deep"), a2b);
    EXPECT_EQ(QX5_find(root, kTidA, kShortText, "one"), a0) << "root's own children first";
    EXPECT_EQ(QX5_findUtf8(a1, kTidB, kShortText, "deep"), nullptr);
}

TEST_F(FindTest, DeepSearchNeverReturnsWhereItStarts) {
    EXPECT_EQ(QX5_findUtf8(a0, kTidA, kShortText, "one"), nullptr);
    QX5_Item* nested = add(a0b, kTidA);
    ASSERT_EQ(QX5_setUtf8(nested, kShortText, "one"), 0);
    EXPECT_EQ(QX5_findUtf8(a0, kTidA, kShortText, "one"), nested);
}

TEST_F(FindTest, DetachedItemsAreNotFound) {
    // Detaching a0 hides its subtree too, so "deep" is now found in a2b instead of a0b.
    ASSERT_EQ(QX5_detachItem(a0), 0);
    EXPECT_EQ(QX5_findUtf8(root, kTidA, kShortText, "one"), nullptr);
    EXPECT_EQ(QX5_findUtf8(root, kTidB, kShortText, "deep"), a2b);
}

TEST_F(FindTest, MissingValueGivenIsRefused) {
    // Null is refused here because a vid is given.
    EXPECT_EQ(QX5_find(root, kTidA, kShortText, nullptr), nullptr);
    EXPECT_EQ(error(), QX5_INVALID_PARAMETER);
}

} // namespace
