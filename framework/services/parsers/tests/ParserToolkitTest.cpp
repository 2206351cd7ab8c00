/*
 * Tests the parts that parsers build on: turning a pointer into line and column, stepping through
 * UTF-8 text by code points, sorting characters into classes, and prefixing error messages with
 * their place. The texts are held in local strings, and positions are pointers into those strings.
 * The cases lean on the borders, such as multi-byte characters, a NUL inside the text, a cut-off
 * sequence and the position just past the end.
 */
#include "framework/services/parsers/CharClasses.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/SourceCursor.h"
#include "framework/services/parsers/SourceFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::parsers;

TEST(SourceLocation, CountsLinesFromOneAndColumnsInBytes) {
    const std::string text = "ab\n\xC3\xA9x\n\nz";
    const SourceFile source("doc.jsonx", text.data(), text.data() + text.size());
    struct Case {
        std::size_t offset;
        // Offset 5 is the x after a two-byte character, hence column 3 and not 2. A line feed
        // still belongs to the line it ends, as offset 2 shows, and offset 9 is the end of the
        // text.
        uint32_t line, column;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 3}, {7, 3, 1}, {8, 4, 1}, {9, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const char* at = text.data() + c.offset;
        const SourceLocation pos = source.location(at, at + 4);
        EXPECT_EQ(pos.name, "doc.jsonx");
        EXPECT_EQ(pos.line, c.line);
        EXPECT_EQ(pos.column, c.column);
        EXPECT_EQ(pos.offset, c.offset);
        // For the last offsets the requested end lies beyond the text, and the length must be cut
        // there: from offset 8 at most 1 byte is left.
        EXPECT_LE(pos.length, text.size() - c.offset);
    }
}

TEST(SourceLocation, PointerOutsideTheSourceGivesNothing) {
    const std::string text = "abc";
    const std::string other = "xyz";
    const SourceFile source("a", text.data(), text.data() + text.size());
    const SourceLocation pos = source.location(other.data());
    EXPECT_TRUE(pos.name.empty());
    EXPECT_EQ(pos.line, 0u);
    EXPECT_EQ(pos.column, 0u);
    EXPECT_EQ(pos.offset, 0u);
    EXPECT_FALSE(pos.hasPosition());
    // A null pointer is treated like a pointer into some other text.
    EXPECT_EQ(source.location(nullptr).line, 0u);
}

TEST(SourceCursor, YieldsCodePointsWithTheirStartsUntilTheEnd) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const SourceFile source("", text.data(), text.data() + text.size());
    SourceCursor view(source);
    std::vector<uint32_t> points;
    std::vector<std::size_t> starts;
    while (!view.atEnd()) {
        points.push_back(view.current());
        starts.push_back(static_cast<std::size_t>(view.currentStart() - text.data()));
        view.advance();
    }
    EXPECT_EQ(points, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
    // The characters take 1, 2, 3 and 4 bytes, so they start at 0, 1, 3 and 6.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 6}));
    view.advance();  // past the end stays at the end
    EXPECT_TRUE(view.atEnd());
}

TEST(SourceCursor, NulInsideTheTextIsNotTheEndAndStopEndsReading) {
    // The length is given because a string built from the literal alone would end at the NUL.
    const std::string text("a\0b", 3);
    const SourceFile source("", text.data(), text.data() + text.size());
    SourceCursor view(source);
    view.advance();
    EXPECT_EQ(view.current(), 0u);
    EXPECT_FALSE(view.atEnd());
    view.stop();
    EXPECT_TRUE(view.atEnd());
    // current() is 0 both for a NUL in the text and at the end, so reading loops have to ask
    // atEnd().
    EXPECT_EQ(view.current(), 0u);
}

TEST(SourceCursor, TruncatedSequenceAtTheEndReadsAsReplacement) {
    const std::string text = "x\xE2\x82";
    const SourceFile source("", text.data(), text.data() + text.size());
    SourceCursor view(source);
    view.advance();
    // The sequence lacks its third byte. Its two bytes together give one replacement character,
    // and the next step is already the end.
    EXPECT_EQ(view.current(), 0xFFFDu);
    view.advance();
    EXPECT_TRUE(view.atEnd());
}

TEST(CharClasses, WhiteSpaceTable) {
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u00A0', U'\uFEFF', U'\u2003', U'\u3000'}) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        EXPECT_TRUE(isWhiteSpace(c));
    }
    // U+0085, U+2028 and U+2029 are white space in Unicode but not here, while U+FEFF counts as
    // white space.
    for (char32_t c : {U'a', U'0', U'\0', U'\u200B', U'_', U'\u0085', U'\u2028', U'\u2029'}) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        EXPECT_FALSE(isWhiteSpace(c));
    }
}

TEST(CharClasses, LettersDigitsSignsAndHexValues) {
    EXPECT_TRUE(isLetter('q') && isLetter('Z'));
    EXPECT_FALSE(isLetter(U'\u00E9') || isLetter('_') || isLetter('1'));
    EXPECT_TRUE(isSign('+') && isSign('-') && !isSign('*'));
    EXPECT_TRUE(isLineEnd('\r') && isLineEnd('\n') && !isLineEnd('\t'));
    const std::string digits = "0123456789abcdefABCDEF";
    // The upper-case letters at indexes 16 to 21 repeat the values 10 to 15.
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_TRUE(isHexDigit(static_cast<unsigned char>(digits[i])));
        EXPECT_EQ(hexValue(static_cast<unsigned char>(digits[i])), values[i]) << digits[i];
    }
    // U+FF10 is the full-width zero: it looks like a digit, but just the ASCII digits and letters
    // count.
    for (char32_t c : {U'g', U'G', U' ', U'x', U'\uFF10'}) {
        EXPECT_FALSE(isHexDigit(c));
        EXPECT_EQ(hexValue(c), -1);
    }
}

TEST(ErrorException, PrefixesNameLineAndColumnWhenKnown) {
    ErrorRecord record{kSyntaxError, {}, "Bad \xC3\xA9"};
    record.location.name = "file.jsonx";
    record.location.line = 3;
    record.location.column = 7;
    const ErrorException withPosition(record);
    EXPECT_EQ(withPosition.message(), String(L"file.jsonx (3,7): Bad \u00E9"));
    EXPECT_EQ(withPosition.record().code, kSyntaxError);

    // A zero column drops the whole prefix, although name and line are still set.
    record.location.column = 0;
    const ErrorException withoutColumn(record);
    EXPECT_EQ(withoutColumn.message(), String(L"Bad \u00E9"));

    const IllegalIdentifierError illegal(SourceLocation{}, "x");
    // Reading through the base shows that the derived type stores its code in the shared record.
    const ErrorException& base = illegal;
    EXPECT_EQ(base.record().code, 3011);
}
