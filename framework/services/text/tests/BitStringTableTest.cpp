#include "framework/services/text/BitStringTable.h"
#include "framework/services/text/StatusTextList.h"

#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

BitStringTable table(bool matchOnValue, uint64_t mask, std::initializer_list<BitStringItem> items) {
    BitStringTable t;
    t.matchOnValue = matchOnValue;
    t.mask = mask;
    for (const BitStringItem& item : items) t.addItem(item);
    t.finalise();
    return t;
}

}  // namespace

TEST(BitStringTable, BitModeTakesTheFirstItemByPriorityWhoseBitsAreSet) {
    const BitStringTable t = table(false, 0, {{3, 0x0, L"none"}, {1, 0x3, L"both"}, {2, 0x1, L"low"}});
    struct Case {
        uint64_t value;
        const wchar_t* text;
    } cases[] = {{0x3, L"both"}, {0x1, L"low"}, {0x7, L"both"}, {0x4, L"none"}, {0x0, L"none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(t.text(c.value), String(c.text));
    }
}

TEST(BitStringTable, ValueModeMatchesTheMaskedValueExactly) {
    const BitStringTable t = table(true, 0xF0, {{1, 0x10, L"ten"}, {2, 0x30, L"thirty"}});
    EXPECT_EQ(t.text(0x1F), String(L"ten"));
    EXPECT_EQ(t.text(0x10), String(L"ten"));
    EXPECT_EQ(t.text(0x3A), String(L"thirty"));
    EXPECT_EQ(t.find(0x20), nullptr);
    EXPECT_TRUE(t.text(0x20).isEmpty());
    EXPECT_TRUE(BitStringTable().text(0).isEmpty());
}

TEST(BitStringTable, ItemsAreInvisibleUntilFinalised) {
    BitStringTable t;
    t.addItem({1, 0x1, L"one"});
    EXPECT_EQ(t.find(1), nullptr);
    t.finalise();
    ASSERT_NE(t.find(1), nullptr);
    EXPECT_EQ(*t.find(1), String(L"one"));
}

TEST(BitStringTable, ArchiveRoundTripKeepsLoadOrderAndSortsLookups) {
    BitStringTable original = table(false, 0xFFFFFFFFFFFFFFFFull, {{2, 0x1, L"A"}, {1, 0x1, L"B & <c>"}});
    String xml;
    {
        ArchiveXml writer(Archive::Save);
        ArchiveElement element(writer, L"bit_string");
        original.serialize(writer);
        writer.toString(xml, false);
    }
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    BitStringTable loaded;
    {
        ArchiveElement element(reader, L"bit_string");
        ASSERT_TRUE(element.entered());
        loaded.serialize(reader);
    }
    EXPECT_EQ(loaded.mask, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_FALSE(loaded.matchOnValue);
    ASSERT_EQ(loaded.items.size(), 2u);
    EXPECT_EQ(loaded.items[0].string, String(L"A"));  // stored order kept
    EXPECT_EQ(loaded.items[1].string, String(L"B & <c>"));
    EXPECT_EQ(loaded.items[0].priority, 2);
    EXPECT_EQ(loaded.text(0x1), String(L"B & <c>"));  // lookups by priority
}

TEST(StatusTextList, SortedCopyOrdersByCodeAndEntriesKeepTheirOrder) {
    StatusTextList list;
    list.setEntries({{3, 0x4, L"three"}, {1, 0x1, L"one"}, {2, 0x2, L"two"}});
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0].code, 3);
    EXPECT_EQ(list.entries()[2].code, 2);
    const auto& sorted = list.sortedEntries();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].text, String(L"one"));
    EXPECT_EQ(sorted[1].text, String(L"two"));
    EXPECT_EQ(sorted[2].text, String(L"three"));
    list.addEntry({0, 0, L"zero"});
    EXPECT_EQ(list.sortedEntries().front().text, String(L"zero"));
    EXPECT_EQ(list.entries().back().text, String(L"zero"));
}
