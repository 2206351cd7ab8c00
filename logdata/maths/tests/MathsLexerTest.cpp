// The maths language's colouring, byte by byte, as a table of texts and the
// styles their bytes get.
#include "logdata/maths/MathsLexer.h"

#include <gtest/gtest.h>

namespace {

// One character per byte: the style as 0-9, then A for 10 and B for 11.
std::string styleText(const std::vector<uint8_t>& styles) {
    std::string out;
    for (uint8_t s : styles) out.push_back(s < 10 ? char('0' + s) : char('A' + s - 10));
    return out;
}

TEST(MathsLexer, EachByteGetsTheStyleOfItsToken) {
    qvcore::MathsKeywords keywords;
    keywords.lists[0] = {"if", "then"};
    keywords.lists[1] = {"abs"};
    keywords.lists[2] = {"rpm"};
    struct Case {
        const char* text;
        int start;
        const char* styles;
    };
    const Case cases[] = {
        {"a+1", 0, "453"},
        {"if x then", 0, "770407777"},
        {"abs(rpm)", 0, "8880AAA0"},
        // A comment runs to the line's end, whatever stands in it.
        {"x # 'y' $1\nz", 0, "406666666604"},
        {"x#y\r\nz", 0, "466604"},
        // A dot starts a number only before a digit.
        {".5 .x", 0, "33 04"},
        {"0x1Fu 12i", 0, "33333 333"},
        {"'a b' [c d]", 0, "11111 22222"},
        {"<= a&&b", 0, "5504554"},
        // $ with digits, with a name, and alone.
        {"$12 $rpm $+", 0, "9BB 9AAA 95"},
        // An identifier at the very end of the text is looked up too.
        {"then", 0, "7777"},
        // Started inside a quote or brackets, the text continues them.
        {"b' c", 1, "1104"},
        {"x] y", 2, "22 4"},
        {"\xC3\xA4q", 0, "444"},
    };
    for (const Case& c : cases) {
        std::string expected = c.styles;
        for (char& ch : expected)
            if (ch == ' ') ch = '0';
        EXPECT_EQ(styleText(qvcore::styleMathsText(c.text, c.start, keywords)), expected) << c.text;
    }
}

TEST(MathsLexer, LongWordsAreLookedUpByTheirFirstHundredCharacters) {
    qvcore::MathsKeywords keywords;
    keywords.lists[1] = {std::string(100, 'k')};
    EXPECT_EQ(styleText(qvcore::styleMathsText(std::string(120, 'k'), 0, keywords)), std::string(120, '8'));
}

}  // namespace
