#include "store/tests/StoreFixture.h"

#include <functional>
#include <stdexcept>

using namespace storetest;

namespace {

using SessionTest = StoreTest;

TEST_F(SessionTest, NewSessionIsAnEmptyDocument) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(QX5_lastError(session), 0);
    EXPECT_EQ(QX5_getItemSession(root), session);
    EXPECT_EQ(QX5_getParent(root), nullptr);
    EXPECT_EQ(QX5_itemParentGroup(root), nullptr);
    for (int tid : {1, kTidA, 999, 14000})
        EXPECT_EQ(QX5_getItemCount(root, tid), 0) << tid;
    EXPECT_EQ(QX5_getValueList(root, nullptr, 0), 0);
    EXPECT_EQ(QX5_fileType(session), 0);
    EXPECT_FALSE(QX5_isStreamed(session));
    EXPECT_TRUE(QX5_isUndoEnabled(session));
    EXPECT_EQ(QX5_getUndoHook(session), nullptr);
    int index = -2;
    EXPECT_EQ(QX5_getTid(root, &index), 0);
    EXPECT_EQ(index, 0);
}

TEST(SessionLifetime, LastReferenceDestroysTheSession) {
    // Leak checking fails this test if the tree outlives the count.
    QX5_Session* s = QX5_newSession();
    EXPECT_EQ(QX5_addRefCount(s), 1);
    EXPECT_EQ(QX5_addRefCount(s), 2);
    QX5_Item* r = QX5_getRoot(s);
    ASSERT_EQ(QX5_appendItems(r, kTidA, 3), 0);
    ASSERT_EQ(QX5_setUtf8(QX5_getItem(r, kTidA, 1), kLongText, "kept until the end"), 0);
    EXPECT_EQ(QX5_remRefCount(s), 1);
    EXPECT_EQ(QX5_getItemCount(QX5_getRoot(s), kTidA), 3);
    EXPECT_EQ(QX5_remRefCount(s), 0);
}

TEST(SessionLifetime, ReleasingAtCountZeroThrowsAndChangesNothing) {
    QX5_Session* s = QX5_newSession();
    try {
        QX5_remRefCount(s);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid reference count for call to Session::remRefCount");
    }
    EXPECT_EQ(QX5_addRefCount(s), 1);
    EXPECT_EQ(QX5_remRefCount(s), 0);
}

TEST_F(SessionTest, ErrorTextsComeFromTheFixedTable) {
    QX5_Item* child = add(root, kTidA);
    struct Case {
        const char* provoke;
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {"success", [&] { QX5_setUtf8(child, kShortText, "x"); }, "Corvane Error 0: No error"},
        {"root deleted", [&] { QX5_deleteItem(root); },
         "Corvane Error 5: The specified type could not been found"},
        {"value missing", [&] { QX5_getValue(child, kFixed4, nullptr, 0); },
         "Corvane Error 7: The specified value could not be found"},
        {"move past end", [&] { QX5_moveItem(child, 1); }, "Corvane Error 12: The specified count is invalid"},
        {"no bookmark", [&] { QX5_removeBookmark(session, 99); }, "Corvane Error 13: The bookmark does not exist"},
        {"buffer short", [&] { QX5_getTypeList(root, nullptr, 0); }, "Corvane Error 21: Insufficient buffer"},
        {"bad tid", [&] { QX5_appendItems(root, 1500, 1); }, "Corvane Error 23: Invalid parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provoke);
        c.call();
        EXPECT_STREQ(QX5_lastErrorString(session), c.text);
    }
}

TEST_F(SessionTest, ErrorIsKeptPerSession) {
    QX5_Session* other = QX5_newSession();
    QX5_addRefCount(other);
    QX5_getValue(root, kFixed4, nullptr, 0);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
    EXPECT_EQ(QX5_lastError(other), 0);
    QX5_remRefCount(other);
}

TEST_F(SessionTest, ClientPointerBelongsToEachItem) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    int marker = 0;
    EXPECT_EQ(QX5_getClientPtr(a), nullptr);
    EXPECT_EQ(QX5_setClientPtr(a, &marker), a);
    EXPECT_EQ(QX5_getClientPtr(a), &marker);
    EXPECT_EQ(QX5_getClientPtr(b), nullptr);
}

// The product version of the library's own version block, which the build
// writes into it.
TEST_F(SessionTest, VersionTextIsReadOnceFromTheLibrarysBlock) {
    const char* v = QX5_version();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, CORVANE5_TEST_VERSION);
    EXPECT_EQ(QX5_version(), v);
}

TEST_F(SessionTest, NullHandlesAreRefusedWithoutCrashing) {
    EXPECT_EQ(QX5_getRoot(nullptr), nullptr);
    EXPECT_EQ(QX5_addRefCount(nullptr), 0);
    EXPECT_EQ(QX5_setValue(nullptr, kFixed4, "abcd", 4), QX5_INVALID_PARAMETER);
    EXPECT_EQ(QX5_getValue(nullptr, kFixed4, nullptr, 0), 0u);
    EXPECT_EQ(QX5_groupItem(nullptr, 0), nullptr);
    EXPECT_EQ(QX5_copyItem(nullptr, root), nullptr);
    EXPECT_EQ(QX5_readValue(session, nullptr, 0, 0, nullptr, 0), QX5_INVALID_PARAMETER);
    EXPECT_STREQ(QX5_lastErrorString(nullptr), "Corvane Error 23: Invalid parameter");
    QX5_setGlobalTempDir(nullptr);
}

TEST_F(SessionTest, MovingToMemoryWithoutSourceFileSucceeds) {
    QX5_getValue(root, kFixed4, nullptr, 0);
    EXPECT_EQ(QX5_moveToRam(session), 0);
    EXPECT_EQ(error(), 0);
    QX5_getValue(root, kFixed4, nullptr, 0);
    EXPECT_EQ(QX5_moveItemToRam(root), 0);
    EXPECT_EQ(error(), 0);
}

// ---- Bookmarks

using BookmarkTest = StoreTest;

TEST_F(BookmarkTest, IdsStartAtOneAndAreNeverReused) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* b = add(root, kTidA);
    EXPECT_EQ(QX5_createBookmark(a), 1);
    EXPECT_EQ(QX5_createBookmark(b), 2);
    EXPECT_EQ(QX5_removeBookmark(session, 2), 0);
    EXPECT_EQ(QX5_createBookmark(b), 3);
    EXPECT_EQ(QX5_getBookmark(session, 1), a);
    EXPECT_EQ(QX5_getBookmark(session, 3), b);
}

TEST_F(BookmarkTest, DeletedItemReadsAsNullUntilRemoved) {
    QX5_Item* a = add(root, kTidA);
    QX5_Item* inner = add(a, kTidB);
    int onItem = QX5_createBookmark(a);
    int onChild = QX5_createBookmark(inner);
    QX5_Item* sibling = add(root, kTidA);
    int onSibling = QX5_createBookmark(sibling);
    ASSERT_EQ(QX5_deleteItem(a), 0);
    EXPECT_EQ(QX5_getBookmark(session, onItem), nullptr);
    EXPECT_EQ(QX5_getBookmark(session, onChild), nullptr);
    EXPECT_EQ(QX5_getBookmark(session, onSibling), sibling) << "only the deleted subtree's bookmarks go";
    EXPECT_EQ(QX5_removeBookmark(session, onItem), 0);
    EXPECT_EQ(QX5_removeBookmark(session, onItem), QX5_NO_BOOKMARK);
    EXPECT_EQ(error(), QX5_NO_BOOKMARK);
}

TEST_F(BookmarkTest, DetachedItemKeepsItsBookmark) {
    QX5_Item* a = add(root, kTidA);
    int id = QX5_createBookmark(a);
    ASSERT_EQ(QX5_detachItem(a), 0);
    EXPECT_EQ(QX5_getBookmark(session, id), a);
}

TEST_F(BookmarkTest, UnknownIdGivesNullAndCode13) {
    EXPECT_EQ(QX5_getBookmark(session, 42), nullptr);
    EXPECT_EQ(error(), QX5_NO_BOOKMARK);
}

} // namespace
