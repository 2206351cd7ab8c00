// Byte format strings as the port steps write them and check replies with.

#include "app/base/sequencer/SeqByteFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

const char* const kTooManyDigits = "Invalid byte format string (too many consecutive digits).";
const char* const kInvalidCharacter = "Invalid byte format string (invalid hex character).";

// A row with an error expects no bytes, because a failed parse drops the tokens it had already
// read: "01 0g" yields nothing, not 0x01.
struct ParseCase {
    const char* format;
    std::vector<uint8_t> bytes;
    const char* error;  // null when the format is valid
};

TEST(SeqByteFormat, ParsesTokensOrReportsWhyNot) {
    // A token of one digit is a whole byte, so "12 3" gives 0x12 and 0x03, while the three digits
    // of "123" are refused and not split. Spaces, tabs and line breaks all separate tokens, alone
    // or in runs.
    const ParseCase cases[] = {
        {"00 11 ad CD", {0x00, 0x11, 0xAD, 0xCD}, nullptr},
        {"12 3", {0x12, 0x03}, nullptr},
        {"  \t5\n\nA5  ", {0x05, 0xA5}, nullptr},
        {"", {}, nullptr},
        {"123", {}, kTooManyDigits},
        {"01 0g", {}, kInvalidCharacter},
        {"0x12", {}, kInvalidCharacter},
        {"1?", {}, kInvalidCharacter},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.format);
        String error;
        EXPECT_EQ(parseByteFormat(c.format, &error), c.bytes);
        EXPECT_EQ(std::string(error.utf8_str().data()), c.error ? c.error : "");
    }
    // Without an error text the failure is still an empty result.
    EXPECT_TRUE(parseByteFormat("ff 1ff").empty());
}

struct MatchCase {
    const char* format;
    std::vector<uint8_t> reply;
    bool matches;
    const char* error;
};

// A token with a question mark accepts any byte whatever its other digit: "?5" takes 0x00 and "A?"
// takes 0x11. Byte numbers in messages count from 0, and reply bytes beyond the format are
// ignored. An empty reply never matches, even an empty format, and leaves no error text.
TEST(SeqByteFormat, MatchesRepliesAgainstMasks) {
    const MatchCase cases[] = {
        {"01 ?? 03", {0x01, 0x7F, 0x03}, true, ""},
        {"01 ?? 03", {0x01, 0x7F, 0x04}, false, "Unexpected value in byte 2.  Was 04, expected 03"},
        {"a0 b1", {0xA1, 0xB1}, false, "Unexpected value in byte 0.  Was A1, expected A0"},
        {"01 02", {0x01, 0x02, 0x03}, true, ""},
        {"? ?5 A? ???", {0xFF, 0x00, 0x11, 0x22}, true, ""},
        {"", {0x01}, true, ""},
        {"01", {}, false, ""},
        {"", {}, false, ""},
        {"01 02 03", {0x01, 0x02}, false, "Fewer bytes in reply than in format string."},
        {"01 123", {0x01, 0x02}, false, kTooManyDigits},
        {"01 ?x", {0x01, 0x02}, false, kInvalidCharacter},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.format);
        String error;
        EXPECT_EQ(matchByteFormat(c.format, c.reply, &error), c.matches);
        EXPECT_EQ(std::string(error.utf8_str().data()), c.error);
    }
}

}  // namespace
}  // namespace vorn
