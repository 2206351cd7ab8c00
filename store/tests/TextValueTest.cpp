#include "store/tests/StoreFixture.h"

#include <cstring>

using namespace storetest;

namespace {

using TextValueTest = StoreTest;

std::u16string utf16(QX5_Item* item, int vid) {
    std::u16string out(QX5_getUtf16(item, vid, nullptr, 0), u'\0');
    if (out.empty())
        return out;
    QX5_getUtf16(item, vid, out.data(), uint32_t(out.size()));
    out.pop_back();
    return out;
}

TEST_F(TextValueTest, Utf8TextIsMarkedAndCutToFit) {
    struct Case {
        int vid;
        size_t length;
        int code;
        size_t kept;
    };
    const Case cases[] = {
        {kShortText, 253, 0, 253},
        {kShortText, 254, QX5_SIZE_UNKNOWN, 253},
        {kLongText, 65533, 0, 65533},
        {kLongText, 70000, QX5_SIZE_UNKNOWN, 65533},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'w');
        EXPECT_EQ(QX5_setUtf8(root, c.vid, text.c_str()), c.code);
        EXPECT_EQ(error(), c.code);
        EXPECT_EQ(QX5_getUtf8(root, c.vid, nullptr, 0), c.kept + 1);
        std::vector<uint8_t> got = content(root, c.vid);
        ASSERT_EQ(got.size(), c.kept + 2);
        EXPECT_EQ(got[c.kept], 0);
        EXPECT_EQ(got[c.kept + 1], 3);
    }
}

TEST_F(TextValueTest, EmptyUtf16TextIsTheMarkAlone) {
    ASSERT_EQ(QX5_setUtf16(root, kShortText, u""), 0);
    EXPECT_EQ(stored(root, kShortText), bytes({2, 0, 3}));
    char16_t out[2] = {u'x', u'x'};
    EXPECT_EQ(QX5_getUtf16(root, kShortText, out, 2), 1u);
    EXPECT_EQ(out[0], u'\0');
}

TEST_F(TextValueTest, TextsConvertBetweenForms) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stored; // content as QX5_setValue stores it
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"legacy Windows-1252", bytes({'5', 0x80, 0xE9, 0}), "5\xE2\x82\xAC\xC3\xA9", u"5\u20AC\u00E9"},
        {"legacy without NUL", bytes({'a', 'b'}), "ab", u"ab"},
        {"marked UTF-8", bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0, 3}), "\xC3\xA9\xF0\x9F\x98\x80",
         u"\u00E9\U0001F600"},
        {"marked, text ends at its NUL", bytes({'a', 0, 3, 'z'}), "a", u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QX5_setValue(root, kShortText, c.stored.data(), uint32_t(c.stored.size())), 0);
        EXPECT_EQ(utf8(root, kShortText), c.utf8);
        EXPECT_EQ(utf16(root, kShortText), c.utf16);
    }
}

TEST_F(TextValueTest, Utf16RoundTripsThroughUtf8) {
    const char16_t text[] = u"R\u00E9glage \u20AC \U0001F527";
    ASSERT_EQ(QX5_setUtf16(root, kLongText, text), 0);
    EXPECT_EQ(utf16(root, kLongText), std::u16string(text));
    EXPECT_EQ(utf8(root, kLongText), "R\xC3\xA9glage \xE2\x82\xAC \xF0\x9F\x94\xA7");
    // A lone surrogate cannot be kept; it becomes U+FFFD.
    ASSERT_EQ(QX5_setUtf16(root, kLongText, u"a\xD800z"), 0);
    EXPECT_EQ(utf16(root, kLongText), u"a\uFFFDz");
}

TEST_F(TextValueTest, TextGettersFollowTheBufferRule) {
    ASSERT_EQ(QX5_setUtf8(root, kShortText, "abc"), 0);
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(QX5_getUtf8(root, kShortText, out, 3), 4u);
    EXPECT_EQ(error(), QX5_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(QX5_getUtf8(root, kShortText, out, 4), 4u);
    EXPECT_EQ(error(), 0);
    EXPECT_STREQ(out, "abc");
    char16_t out16[3];
    EXPECT_EQ(QX5_getUtf16(root, kShortText, out16, 3), 4u);
    EXPECT_EQ(error(), QX5_INSUFFICIENT_BUFFER);
    EXPECT_EQ(QX5_getUtf8(root, kLongText, out, 4), 0u);
    EXPECT_EQ(error(), QX5_VALUE_NOT_FOUND);
}

TEST_F(TextValueTest, Utf8OnAFixedIdKeepsItsFirstBytes) {
    ASSERT_EQ(QX5_setUtf8(root, kFixed4, "abcdef"), 0);
    EXPECT_EQ(content(root, kFixed4), bytes({'a', 'b', 'c', 'd'}));
    ASSERT_EQ(QX5_setUtf8(root, kFixed4, "a"), 0);
    EXPECT_EQ(content(root, kFixed4), bytes({'a', 0, 3, 0}));
}

TEST_F(TextValueTest, MaybeGetUtf8PointsIntoTheStore) {
    QX5_Item* item = add(root, kTidA);
    ASSERT_EQ(QX5_setUtf8(item, kShortText, "abc"), 0);
    ASSERT_EQ(QX5_setValue(item, kLongText, "abc", 0), 0);
    ASSERT_EQ(QX5_setValue(item, 2001, "", 1), 0); // content of one NUL...
    ASSERT_EQ(QX5_setValue(item, 2002, nullptr, 0), 0); // ...and none at all
    ASSERT_EQ(QX5_setValue(item, kFixed4, "abcd", 4), 0);
    ASSERT_EQ(QX5_allocData(item, 0, 0), 0);

    QX5_Utf8Range range{};
    EXPECT_EQ(QX5_maybeGetUtf8(item, kShortText, &range), 0);
    ASSERT_NE(range.begin, nullptr);
    EXPECT_EQ(std::string(range.begin, range.end), "abc");
    EXPECT_EQ(*range.end, '\0');

    const QX5_Utf8Range untouched{"u", "u"};
    struct Case {
        const char* name;
        int vid;
        int code;
        bool changed;
    };
    const Case cases[] = {
        {"legacy text", kLongText, QX5_NOT_UTF8, false},
        {"a lone NUL", 2001, QX5_NOT_UTF8, false},
        {"empty content", 2002, QX5_NOT_UTF8, true},
        {"missing", 2003, QX5_VALUE_NOT_FOUND, false},
        {"not a text id", kFixed4, QX5_INVALID_COUNT, false},
        {"no bytes", QX5_VID_DATA, QX5_INSUFFICIENT_BUFFER, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        range = untouched;
        EXPECT_EQ(QX5_maybeGetUtf8(item, c.vid, &range), c.code);
        EXPECT_EQ(error(), c.code);
        if (c.changed) {
            EXPECT_NE(range.begin, untouched.begin);
            EXPECT_EQ(range.begin, range.end);
        } else {
            EXPECT_EQ(range.begin, untouched.begin);
        }
    }
}

} // namespace
