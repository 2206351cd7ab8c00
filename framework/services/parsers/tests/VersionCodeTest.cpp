#include "framework/services/parsers/VersionCode.h"

#include <gtest/gtest.h>

#include <string>

using vorn::VersionCode;

TEST(VersionCode, ParsesMajorSeparatorAndMinor) {
    struct Case {
        const char* text;
        int major, minor;
        char separator;
    } cases[] = {
        {"02S12", 2, 12, 'S'}, {"04S01", 4, 1, 'S'}, {"02X00", 2, 0, 'X'},
        {"01x07", 1, 7, 'x'},  {"V12.3", 12, 3, '.'}, {"layout 7-0", 7, 0, '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VersionCode code{std::string(c.text)};
        EXPECT_TRUE(code.isValid());
        EXPECT_EQ(code.major, c.major);
        EXPECT_EQ(code.minor, c.minor);
        EXPECT_EQ(code.separator, c.separator);
        EXPECT_EQ(code.text, c.text);
    }
}

TEST(VersionCode, RejectsCodesWithoutBothNumbersOrWithTrailingText) {
    for (const char* text : {"", "abc", "12", "4S", "04S01a", "04S01 ", "S", "04S0x1"}) {
        SCOPED_TRACE(text);
        VersionCode code;
        EXPECT_FALSE(code.parse(text));
        EXPECT_FALSE(code.isValid());
        EXPECT_EQ(code.major, -1);
        EXPECT_EQ(code.minor, -1);
        EXPECT_TRUE(code.text.empty());
    }
}

TEST(VersionCode, ReparsingReplacesTheWholeCode) {
    VersionCode code{std::string("02S12")};
    EXPECT_FALSE(code.parse("junk"));
    EXPECT_EQ(code.separator, 0);
    EXPECT_TRUE(code.parse("3.4"));
    EXPECT_EQ(code.major, 3);
    EXPECT_EQ(code.minor, 4);
    EXPECT_EQ(code.text, "3.4");
}

TEST(VersionCode, HugeNumbersWrapWithoutCrashing) {
    // Not guarded against overflow: only that it is deterministic matters.
    const VersionCode a{std::string("99999999999S1")};
    const VersionCode b{std::string("99999999999S1")};
    EXPECT_EQ(a.major, b.major);
    EXPECT_EQ(a.isValid(), b.isValid());
}

TEST(VersionCode, EqualityIgnoresSeparatorButOrderingDoesNot) {
    const VersionCode s{std::string("02S12")}, x{std::string("02x12")};
    EXPECT_TRUE(s == x);
    EXPECT_TRUE(s < x);
    EXPECT_FALSE(x < s);
    EXPECT_TRUE(VersionCode(std::string("04S01")) == VersionCode(std::string("04X01")));
}

TEST(VersionCode, OrdersByMajorMinorThenSeparatorWithInvalidCodesFirst) {
    // Ascending order; each code is less than every later one.
    const VersionCode ordered[] = {
        VersionCode(std::string("12")),    // invalid, empty text
        VersionCode(),                     // 0, 0, no separator
        VersionCode(std::string("00X00")),
        VersionCode(std::string("01x07")),
        VersionCode(std::string("02S12")),
        VersionCode(std::string("02x12")),
        VersionCode(std::string("03x99")),
        VersionCode(std::string("04S01")),
        VersionCode(std::string("04S02")),
    };
    const std::size_t n = std::size(ordered);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
        }
    }
}

TEST(VersionCode, SeparatorsCompareAsSignedBytes) {
    const VersionCode high{std::string("1\xE9" "2")};  // 0xE9 is negative as a signed byte
    const VersionCode plain{std::string("1.2")};
    ASSERT_TRUE(high.isValid());
    EXPECT_TRUE(high < plain);
    EXPECT_FALSE(plain < high);
}

TEST(VersionCode, InvalidCodesCompareByText) {
    VersionCode a, b;
    a.major = b.major = -1;
    a.text = "abc";
    b.text = "abd";
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    const VersionCode e1{std::string("x")}, e2{std::string("y")};
    EXPECT_FALSE(e1 < e2);  // both texts are empty after a failed parse
    EXPECT_FALSE(e2 < e1);
}
