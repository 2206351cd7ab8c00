/*
 * Checks a hash table that maps byte strings to style name records, and the two text helpers
 * beside it. An insert hands back the entry and whether it is new, while a lookup needs the key
 * together with the bucket that bucketOf computes for it. The tests fix how keys are told apart
 * and where a NUL counts as data or as the end.
 */
#include "framework/gui/controls/StyleNames.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <string>

namespace vorn::gui::wx {
namespace {

using namespace std::string_literals;

TEST(StyleNames, InsertKeepsTheFirstRecordAndCountsOnce) {
    StyleNameTable table;
    auto [first, inserted] = table.insert("min_width", StyleName(1, "min_width"));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(first->id, 1);
    // The record hashes its own name: XXH32 over the 9 bytes with seed 0, kept as an int.
    EXPECT_EQ(first->hash, int(XXH32("min_width", 9, 0)));
    auto [again, insertedAgain] = table.insert("min_width", StyleName(2, "min_width"));
    EXPECT_FALSE(insertedAgain);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->id, 1);
    EXPECT_EQ(table.count(), 1u);

    // Keys are compared byte by byte: a prefix or an embedded NUL is another key.
    EXPECT_TRUE(table.insert("min_widt", StyleName(3, "min_widt")).second);
    // The s suffix keeps the NUL, so this key has 11 bytes. Its record is named "min_width" all
    // the same: the key decides, not the record's name.
    EXPECT_TRUE(table.insert("min_width\0x"s, StyleName(4, "min_width")).second);
    EXPECT_EQ(table.count(), 3u);
    const auto bucket = StyleNameTable::bucketOf("min_width");
    // The bucket is the low ten bits of the hash, so it lies between 0 and 1023.
    EXPECT_EQ(bucket, std::size_t(XXH32("min_width", 9, 0)) & 1023);
    ASSERT_NE(table.find("min_width", bucket), nullptr);
    EXPECT_EQ(table.find("min_width", bucket)->name.id, 1);
    EXPECT_EQ(table.find("best_width", StyleNameTable::bucketOf("best_width")), nullptr);
    // A bucket past 1023 finds nothing, even for a key that is in the table.
    EXPECT_EQ(table.find("min_width", 5000), nullptr);

    table.clear();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.find("min_width", bucket), nullptr);
    EXPECT_TRUE(table.insert("min_width", StyleName(5, "min_width")).second);
}

TEST(StyleNames, ManyNamesShareBucketsWithoutLosingAny) {
    StyleNameTable table;
    // With 3000 keys in 1024 buckets, some bucket must hold at least three, so lookups have to
    // walk past other entries.
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "key" + std::to_string(i);
        ASSERT_TRUE(table.insert(key, StyleName(i, key.c_str())).second);
    }
    EXPECT_EQ(table.count(), 3000u);
    for (int i = 0; i < 3000; i += 7) {
        const std::string key = "key" + std::to_string(i);
        auto* entry = table.find(key, StyleNameTable::bucketOf(key));
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->name.id, i);
    }
}

TEST(StyleNames, TrimmedAndSameBytes) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"  abc\0def  "s, "abc"},
        {"\t\n value \r\n", "value"},
        {"", ""},
        {"   ", ""},
        {"a b", "a b"},
        {"\0abc"s, ""},
    };
    // A NUL ends the text here: "  abc\0def  " gives "abc", and a leading NUL gives nothing.
    for (const Case& c : cases) EXPECT_EQ(trimmed(c.text), c.expected) << c.text;

    EXPECT_TRUE(sameBytes("abc", "abc"));
    EXPECT_FALSE(sameBytes("abc", "abd"));
    // Here a NUL is data: three bytes against four.
    EXPECT_FALSE(sameBytes("abc", "abc\0"s));
    EXPECT_TRUE(sameBytes("a\0b"s, "a\0b"s));
    EXPECT_TRUE(sameBytes("", ""));
}

}  // namespace
}  // namespace vorn::gui::wx
