#include "ecu/session/base/StatusTextListStore.h"

#include "framework/core/Exception.h"
#include "store/corvane5.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;

namespace {

class StatusTextListStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = QX5_newSession();
        QX5_addRefCount(session);
        owner = QX5_getRoot(session);
    }
    void TearDown() override { QX5_remRefCount(session); }

    static void setNumber(QX5_Item* item, int vid, uint64_t v, uint32_t size) {
        uint8_t b[8];
        for (uint32_t i = 0; i < size; ++i)
            b[i] = uint8_t(v >> (8 * i));
        ASSERT_EQ(QX5_setValue(item, vid, b, size), 0);
    }

    QX5_Session* session = nullptr;
    QX5_Item* owner = nullptr;
};

TEST_F(StatusTextListStoreTest, SavedListLoadsBackWithItsOrderAndSortedCopy) {
    StatusTextList list;
    list.flag = true;
    list.mask = 0x1234567890ULL;
    list.setEntries({{3, 0x100000000ULL, String(L"Dritte \u00e9")}, {1, 1, String("One")}, {2, 2, String("Two")}});
    EXPECT_TRUE(vorn::saveStatusTextList(list, Corvane5::Item(owner)));
    EXPECT_EQ(QX5_getItemCount(owner, 110), 3);

    StatusTextList back;
    ASSERT_TRUE(vorn::loadStatusTextList(back, Corvane5::Item(owner)));
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.mask, 0x1234567890ULL);
    ASSERT_EQ(back.entries().size(), 3u);
    EXPECT_EQ(back.entries()[0].code, 3);
    EXPECT_EQ(back.entries()[0].mask, 0x100000000ULL);
    EXPECT_TRUE(back.entries()[0].text == String(L"Dritte \u00e9"));
    std::vector<uint16_t> sorted;
    for (const auto& e : back.sortedEntries())
        sorted.push_back(e.code);
    EXPECT_EQ(sorted, (std::vector<uint16_t>{1, 2, 3}));
}

TEST_F(StatusTextListStoreTest, ZeroMaskIsStoredAsNoMaskValues) {
    setNumber(owner, 13500, 77, 8);
    StatusTextList list;
    list.setEntries({{1, 0, String("x")}});
    vorn::saveStatusTextList(list, Corvane5::Item(owner));
    EXPECT_EQ(QX5_getValueSize(owner, 13500), 0u);
    EXPECT_EQ(QX5_getValueSize(owner, 10016), 0u);
    EXPECT_EQ(QX5_getValueSize(owner, 1048), 0u);
    StatusTextList back;
    back.mask = 9;
    ASSERT_TRUE(vorn::loadStatusTextList(back, Corvane5::Item(owner)));
    EXPECT_EQ(back.mask, 0u);
}

TEST_F(StatusTextListStoreTest, EntryMaskFallsBackToNarrowerValues) {
    ASSERT_EQ(QX5_appendItems(owner, 110, 2), 0);
    QX5_Item* first = QX5_getItem(owner, 110, 0);
    setNumber(first, 13500, 0, 8);
    setNumber(first, 10016, 5, 4);
    QX5_Item* second = QX5_getItem(owner, 110, 1);
    setNumber(second, 1048, 6, 2);
    setNumber(second, 1054, 9, 2);
    setNumber(owner, 10016, 0xABCD, 4);
    StatusTextList list;
    ASSERT_TRUE(vorn::loadStatusTextList(list, Corvane5::Item(owner)));
    EXPECT_EQ(list.mask, 0xABCDu);
    EXPECT_FALSE(list.flag);
    EXPECT_EQ(list.entries()[0].mask, 5u);
    EXPECT_EQ(list.entries()[0].code, 0);
    EXPECT_EQ(list.entries()[1].mask, 6u);
    EXPECT_EQ(list.entries()[1].code, 9);
}

TEST_F(StatusTextListStoreTest, ItemWithoutEntriesLeavesTheListAsItWas) {
    StatusTextList list;
    list.setEntries({{4, 1, String("kept")}});
    EXPECT_FALSE(vorn::loadStatusTextList(list, Corvane5::Item(owner)));
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_EQ(list.entries()[0].code, 4);
}

TEST_F(StatusTextListStoreTest, TooManyEntriesThrowBeforeTheStoredListIsTouched) {
    StatusTextList small;
    small.setEntries({{1, 1, String("old")}});
    vorn::saveStatusTextList(small, Corvane5::Item(owner));
    StatusTextList huge;
    huge.setEntries(std::vector<StatusTextList::Entry>(65536));
    EXPECT_THROW(vorn::saveStatusTextList(huge, Corvane5::Item(owner)), narrow_cast_error);
    EXPECT_EQ(QX5_getItemCount(owner, 110), 1) << "the stored entries stay";
}

}  // namespace
