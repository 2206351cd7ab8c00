/*
 * Checks the typed access to single values of a Corvane5 session: a read gives the stored value
 * only if it has the width asked for and the caller's default otherwise, and a reference is set
 * only to a bookmark that exists.
 */
#include "app/base/intlog/CanTeleStore.h"

#include "ecu/session/base/Corvane5.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace qvcore;

namespace {

// Value ids of the store whose width the id fixes.
constexpr int kVid8 = 6001, kVid16 = 8001, kVid64 = 12001;
constexpr uint16_t kTidGroup = 110;

TEST(CanTeleStore, GettersTakeOnlyValuesOfTheirWidth) {
    Corvane5::LegacySession session;
    ASSERT_TRUE(session.appendItems(kTidGroup, 1));
    ASSERT_TRUE(session.gotoChild(kTidGroup, 0));
    ASSERT_TRUE(session.setValue(kVid8, uint8_t{2}));
    ASSERT_TRUE(session.setValue(kVid16, uint16_t{0xBEEF}));
    const Corvane5::Item& item = session.current();

    // The stored byte is 2, so a flag is true for a value other than 1 too.
    EXPECT_TRUE(storeGetBool(item, kVid8, false));
    EXPECT_FALSE(storeGetBool(item, kVid16, false));  // two bytes are no flag
    EXPECT_TRUE(storeGetBool(item, kVid64, true));     // absent

    bool found = false;
    EXPECT_EQ(storeGetUInt16(item, kVid16, 7, &found), 0xBEEF);
    EXPECT_TRUE(found);
    // found is still true from the read before, so a miss has to clear it as well as return the
    // default 7.
    EXPECT_EQ(storeGetUInt16(item, kVid8, 7, &found), 7);
    EXPECT_FALSE(found);
    EXPECT_EQ(storeGetUInt16(item, kVid64, 9), 9);

    ASSERT_TRUE(storeSetValue64(session, kVid64, 0x0123456789ABCDEFull));
    EXPECT_EQ(session.current().getValue<uint64_t>(kVid64, uint64_t{0}), 0x0123456789ABCDEFull);
}

TEST(CanTeleStore, ReferenceToABookmarkNeedsTheBookmark) {
    constexpr int kReference = 7;
    Corvane5::LegacySession session;
    ASSERT_TRUE(session.appendItems(kTidGroup, 2));
    ASSERT_TRUE(session.gotoChild(kTidGroup, 0));
    // A reference finds its target by the target's name (value 1002).
    ASSERT_TRUE(session.setUtf16(1002, vorn::String(L"Engine Speed")));
    int bookmark = session.bookmarkCurrent();
    ASSERT_GT(bookmark, 0);
    // The reference is set on the second item, which has no name of its own, so the name read
    // through it below must come from the bookmarked first one.
    ASSERT_TRUE(session.gotoParent());
    ASSERT_TRUE(session.gotoChild(kTidGroup, 1));

    EXPECT_FALSE(storeReferenceBookmark(session, bookmark + 10, kReference));
    EXPECT_TRUE(session.getReference(kReference).isNull());
    EXPECT_TRUE(storeReferenceBookmark(session, bookmark, kReference));
    EXPECT_EQ(session.getReference(kReference).getUtf16(1002), vorn::String(L"Engine Speed"));
}

}  // namespace
