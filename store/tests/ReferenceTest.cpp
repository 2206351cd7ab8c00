#include "store/tests/FileFixture.h"

#include <algorithm>

using namespace storetest;

namespace {

constexpr int kRefId = 7;

class ReferenceTest : public FileTest {
protected:
    // root
    //   A  (a0)
    //     B  (holder)
    //     C "target" (near)
    //   A  (a1)
    //     C "target" (far)
    void SetUp() override {
        FileTest::SetUp();
        ASSERT_EQ(QX5_appendItems(root, kTidA, 2), 0);
        a0 = QX5_getItem(root, kTidA, 0);
        a1 = QX5_getItem(root, kTidA, 1);
        holder = add(a0, kTidB);
        nearTarget = add(a0, kTidC);
        farTarget = add(a1, kTidC);
        ASSERT_EQ(QX5_setUtf8(nearTarget, kShortText, "target"), 0);
        ASSERT_EQ(QX5_setUtf8(farTarget, kShortText, "target"), 0);
    }

    std::vector<QX5_Item*> allReferencesTo(QX5_Item* target, QX5_Item* subtree = nullptr) {
        QX5_Item** list = nullptr;
        uint32_t count = 99;
        EXPECT_EQ(QX5_findAllReferences(target, &list, &count, subtree), 0);
        std::vector<QX5_Item*> out(list, list + count);
        std::sort(out.begin(), out.end());
        return out;
    }

    QX5_Item *a0, *a1, *holder, *nearTarget, *farTarget;
};

TEST_F(ReferenceTest, NearestEquivalentTargetWinsAndSubtreeNarrowsTheSearch) {
    QX5_Item* r = QX5_createReference(holder, kRefId, kShortText, farTarget);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(QX5_getParent(r), holder);
    EXPECT_EQ(QX5_getTid(r, nullptr), QX5_TID_REFERENCE);
    EXPECT_EQ(valueList(r), (std::vector<uint16_t>{QX5_VID_REFERENCE_ID, QX5_VID_REFERENCE_TID, kShortText}));
    EXPECT_EQ(QX5_getReference(holder, kRefId), nearTarget) << "the sibling is nearer";
    EXPECT_EQ(QX5_getReferenceSubtree(holder, kRefId, a1), farTarget);
    EXPECT_EQ(QX5_getReferenceSubtree(holder, kRefId, a0), nearTarget);
    EXPECT_EQ(QX5_getReferenceVid(holder, kRefId), kShortText);
    // A far referrer finds the far target.
    QX5_Item* farHolder = add(a1, kTidB);
    ASSERT_NE(QX5_createReference(farHolder, kRefId, kShortText, nearTarget), nullptr);
    EXPECT_EQ(QX5_getReference(farHolder, kRefId), farTarget);
}

TEST_F(ReferenceTest, ChangedKeyStopsResolvingAndResolvesAgainWhenSetBack) {
    ASSERT_NE(QX5_createReference(holder, kRefId, kShortText, farTarget), nullptr);
    ASSERT_EQ(QX5_deleteItem(nearTarget), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), farTarget);
    ASSERT_EQ(QX5_setUtf8(farTarget, kShortText, "moved"), 0);
    QX5_getValue(root, kFixed8, nullptr, 0); // leaves 7 behind
    EXPECT_EQ(QX5_getReference(holder, kRefId), nullptr);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND) << "an unresolved reference records nothing";
    ASSERT_EQ(QX5_setUtf8(farTarget, kShortText, "target"), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), farTarget);
    // Overwriting the key's bytes in place counts as a change too.
    QX5_Value* key = QX5_valueHandle(farTarget, kShortText);
    ASSERT_EQ(QX5_writeValue(session, key, 1, 0, "T", 1), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), nullptr);
    ASSERT_EQ(QX5_writeValue(session, key, 1, 0, "t", 1), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), farTarget);
}

TEST_F(ReferenceTest, Utf8KeyResolvesToLegacyText) {
    ASSERT_NE(QX5_createReference(holder, kRefId, kShortText, nearTarget), nullptr);
    ASSERT_EQ(QX5_deleteItem(nearTarget), 0);
    ASSERT_EQ(QX5_deleteItem(farTarget), 0);
    QX5_Item* legacy = add(a1, kTidC);
    ASSERT_EQ(QX5_setValue(legacy, kShortText, "target", 0), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), legacy);
}

TEST_F(ReferenceTest, IdsReplaceAndMissingPiecesGiveTheirCodes) {
    ASSERT_NE(QX5_createReference(holder, kRefId, kShortText, nearTarget), nullptr);
    ASSERT_EQ(QX5_setValue(a1, kFixed4, "\1\2\3\4", 4), 0);
    QX5_Item* second = QX5_createReference(holder, kRefId, kFixed4, a1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(QX5_getItemCount(holder, QX5_TID_REFERENCE), 1) << "the same id replaces";
    EXPECT_EQ(QX5_getReference(holder, kRefId), a1);

    EXPECT_EQ(QX5_createReference(holder, 8, kFixed2, a1), nullptr);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND) << "the target lacks the key";
    EXPECT_EQ(QX5_removeReference(holder, 8), QX5_BLOCK_NOT_FOUND);
    EXPECT_EQ(QX5_getReference(holder, 8), nullptr);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);
    EXPECT_EQ(QX5_getReferenceVid(holder, 8), 0);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);

    ASSERT_EQ(QX5_deleteValue(second, kFixed4), 0);
    EXPECT_EQ(QX5_getReferenceVid(holder, kRefId), 0);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
    EXPECT_EQ(QX5_getReference(holder, kRefId), nullptr);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);

    EXPECT_EQ(QX5_removeReference(holder, kRefId), 0);
    EXPECT_EQ(QX5_getItemCount(holder, QX5_TID_REFERENCE), 0);
}

TEST_F(ReferenceTest, ReplacingAReferenceWithItsOwnItemAsTargetIsSafe) {
    QX5_Item* r = QX5_createReference(holder, kRefId, kShortText, nearTarget);
    ASSERT_NE(r, nullptr);
    // The old reference item is the new target: its key is taken before it goes.
    QX5_Item* again = QX5_createReference(holder, kRefId, kShortText, r);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QX5_getItemCount(holder, QX5_TID_REFERENCE), 1);
    EXPECT_EQ(utf8(again, kShortText), "target");
}

TEST_F(ReferenceTest, ReferencesFollowTheirTargetsThroughDetachRestoreAndDelete) {
    QX5_Item* other = add(a1, kTidB);
    QX5_Item* r1 = QX5_createReference(holder, kRefId, kShortText, nearTarget);
    QX5_Item* r2 = QX5_createReference(other, kRefId, kShortText, farTarget);
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(allReferencesTo(nearTarget), std::vector<QX5_Item*>{r1});
    EXPECT_EQ(allReferencesTo(farTarget), std::vector<QX5_Item*>{r2});
    EXPECT_EQ(allReferencesTo(farTarget, a0), std::vector<QX5_Item*>{}) << "r2 lies outside a0";

    ASSERT_EQ(QX5_detachItem(nearTarget), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), farTarget) << "the other equivalent item";
    std::vector<QX5_Item*> both{r1, r2};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(allReferencesTo(farTarget), both);
    ASSERT_EQ(QX5_restoreItem(nearTarget), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), nearTarget);

    ASSERT_EQ(QX5_deleteItem(farTarget), 0);
    ASSERT_EQ(QX5_deleteItem(nearTarget), 0);
    EXPECT_EQ(QX5_getReference(holder, kRefId), nullptr);
    EXPECT_EQ(QX5_getReference(other, kRefId), nullptr);
    int resolved = -1;
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), QX5_NO_REFERENCE);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);
    EXPECT_EQ(resolved, 0);

    // Deleting the referring item takes its reference out of every list.
    QX5_Item* target = add(a1, kTidC);
    ASSERT_EQ(QX5_setUtf8(target, kShortText, "target"), 0);
    EXPECT_EQ(allReferencesTo(target).size(), 2u);
    ASSERT_EQ(QX5_deleteItem(other), 0);
    EXPECT_EQ(allReferencesTo(target), std::vector<QX5_Item*>{r1});
}

TEST_F(ReferenceTest, ReferencesResolveAfterSaveAndOpen) {
    ASSERT_NE(QX5_createReference(holder, kRefId, kShortText, farTarget), nullptr);
    QX5_Item* other = add(a1, kTidB);
    ASSERT_NE(QX5_createReference(other, 2, kShortText, nearTarget), nullptr);
    std::vector<uint8_t> file = saveToMemory(session);
    ASSERT_EQ(openMemory(session, file), 0);
    QX5_Item* newRoot = QX5_getRoot(session);
    QX5_Item* h = QX5_getItem(QX5_getItem(newRoot, kTidA, 0), kTidB, 0);
    QX5_Item* nearAgain = QX5_getItem(QX5_getItem(newRoot, kTidA, 0), kTidC, 0);
    QX5_Item* farAgain = QX5_getItem(QX5_getItem(newRoot, kTidA, 1), kTidC, 0);
    EXPECT_EQ(QX5_getReference(h, kRefId), nearAgain);
    EXPECT_EQ(allReferencesTo(farAgain).size(), 1u) << "the opened tree's references are listed";
    int resolved = -1;
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    EXPECT_EQ(resolved, 2);
    // A file kept streamed resolves the same way.
    writeFile(path("refs.cvx"), file);
    ASSERT_EQ(QX5_open(session, &PathRef(path("refs.cvx"), QX5_FILE_KEEP_IN_SOURCE)), 0);
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    EXPECT_EQ(resolved, 2);
}

TEST_F(ReferenceTest, IntegrityCheckCountsAndStopsAtTheFirstFailure) {
    int resolved = -1;
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    EXPECT_EQ(resolved, 0) << "no references";
    ASSERT_NE(QX5_createReference(holder, 1, kShortText, nearTarget), nullptr);
    QX5_Item* broken = QX5_createReference(holder, 2, kShortText, nearTarget);
    ASSERT_NE(QX5_createReference(a1, 3, kShortText, farTarget), nullptr);
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), 0);
    EXPECT_EQ(resolved, 3);
    EXPECT_EQ(QX5_checkIntegrity(session, nullptr), 0);
    ASSERT_EQ(QX5_deleteValue(broken, QX5_VID_REFERENCE_TID), 0);
    EXPECT_EQ(QX5_checkIntegrity(session, &resolved), QX5_NO_REFERENCE);
    EXPECT_EQ(resolved, 1) << "the tree's first reference resolved before it";
    ASSERT_EQ(QX5_setValue(broken, QX5_VID_REFERENCE_TID, "\0\0", 2), 0);
    EXPECT_EQ(QX5_getReference(holder, 2), nullptr) << "a target tid of 0 never resolves";
    EXPECT_EQ(error(), QX5_NO_REFERENCE);
}

TEST_F(ReferenceTest, RootTargetNeverResolves) {
    ASSERT_EQ(QX5_setUtf8(root, kShortText, "root"), 0);
    ASSERT_NE(QX5_createReference(holder, kRefId, kShortText, root), nullptr);
    EXPECT_EQ(QX5_getReference(holder, kRefId), nullptr);
    EXPECT_EQ(error(), QX5_NO_REFERENCE);
}

} // namespace
