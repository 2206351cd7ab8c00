#include "framework/services/parsers/CharClasses.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/SourceView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::parsers;

TEST(SourcePosition, CountsLinesFromOneAndColumnsInBytes) {
    const std::string text = "ab\n\xC3\xA9x\n\nz";
    Source source(text.data(), text.data() + text.size(), L"doc.jsonx");
    struct Case {
        std::size_t offset;
        int line, column;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 2, 1}, {5, 2, 3}, {7, 3, 1}, {8, 4, 1}, {9, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const SourcePosition pos = source.position(text.data() + c.offset, 4);
        EXPECT_EQ(pos.name, String(L"doc.jsonx"));
        EXPECT_EQ(pos.line, c.line);
        EXPECT_EQ(pos.column, c.column);
        EXPECT_EQ(pos.offset, c.offset);
        EXPECT_LE(pos.length, text.size() - c.offset);
    }
}

TEST(SourcePosition, PointerOutsideTheSourceGivesNothing) {
    const std::string text = "abc";
    const std::string other = "xyz";
    Source source(text.data(), text.data() + text.size(), L"a");
    const SourcePosition pos = source.position(other.data());
    EXPECT_TRUE(pos.name.isEmpty());
    EXPECT_EQ(pos.line, 0);
    EXPECT_EQ(pos.column, 0);
    EXPECT_EQ(pos.offset, 0u);
    EXPECT_EQ(source.position(nullptr).line, 0);
}

TEST(SourceView, YieldsCodePointsWithTheirStartsUntilTheEnd) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    Source source(text.data(), text.data() + text.size());
    SourceView view(source);
    std::vector<uint32_t> points;
    std::vector<std::size_t> starts;
    while (!view.atEnd()) {
        points.push_back(view.current());
        starts.push_back(static_cast<std::size_t>(view.currentStart() - text.data()));
        view.advance();
    }
    EXPECT_EQ(points, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 1, 3, 6}));
    view.advance();  // past the end stays at the end
    EXPECT_TRUE(view.atEnd());
}

TEST(SourceView, NulInsideTheTextIsNotTheEndAndStopEndsReading) {
    const std::string text("a\0b", 3);
    Source source(text.data(), text.data() + text.size());
    SourceView view(source);
    view.advance();
    EXPECT_EQ(view.current(), 0u);
    EXPECT_FALSE(view.atEnd());
    view.stop();
    EXPECT_TRUE(view.atEnd());
    EXPECT_EQ(view.current(), 0u);
}

TEST(SourceView, TruncatedSequenceAtTheEndReadsAsReplacement) {
    const std::string text = "x\xE2\x82";
    Source source(text.data(), text.data() + text.size());
    SourceView view(source);
    view.advance();
    EXPECT_EQ(view.current(), 0xFFFDu);
    view.advance();
    EXPECT_TRUE(view.atEnd());
}

TEST(CharClasses, WhiteSpaceTable) {
    for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u00A0', U'\uFEFF', U'\u2003', U'\u3000'}) {
        SCOPED_TRACE(static_cast<uint32_t>(c));
        EXPECT_TRUE(isWhiteSpace(c));
    }
    for (char32_t c : {U'a', U'0', U'\0', U'\u200B', U'_'}) {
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
    const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        EXPECT_TRUE(isHexDigit(static_cast<unsigned char>(digits[i])));
        EXPECT_EQ(hexValue(static_cast<unsigned char>(digits[i])), values[i]) << digits[i];
    }
    for (char32_t c : {U'g', U'G', U' ', U'x', U'\uFF10'}) {
        EXPECT_FALSE(isHexDigit(c));
        EXPECT_EQ(hexValue(c), -1);
    }
}

TEST(ErrorException, PrefixesNameLineAndColumnWhenKnown) {
    Report report{kSyntaxError, {}, "Bad \xC3\xA9"};
    report.position.name = L"file.jsonx";
    report.position.line = 3;
    report.position.column = 7;
    const SyntaxError withPosition(report);
    EXPECT_EQ(withPosition.message(), String(L"file.jsonx (3,7): Bad \u00E9"));
    EXPECT_EQ(withPosition.report().code, kSyntaxError);

    report.position.column = 0;
    const ErrorException withoutColumn(report);
    EXPECT_EQ(withoutColumn.message(), String(L"Bad \u00E9"));

    const IllegalIdentifierError illegal(Report{kIllegalIdentifier, {}, "x"});
    const ErrorException& base = illegal;
    EXPECT_EQ(base.report().code, 3011);
}
