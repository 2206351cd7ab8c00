#include "framework/core/String.h"

#include "framework/core/Exception.h"
#include "framework/core/StringStream.h"

#include <gtest/gtest.h>

#include <sstream>

using vorn::Char;
using vorn::String;
using vorn::StringList;

namespace {

String W(const wchar_t* s) { return String(s); }

struct ArgCase {
    const wchar_t* pattern;
    std::vector<const wchar_t*> args;
    const wchar_t* expected;
};

String applyArgs(const String& pattern, const std::vector<const wchar_t*>& args) {
    switch (args.size()) {
    case 1: return pattern.arg(W(args[0]));
    case 2: return pattern.arg(W(args[0])).arg(W(args[1]));
    case 3: return pattern.arg(W(args[0])).arg(W(args[1])).arg(W(args[2]));
    default: ADD_FAILURE() << "unsupported argument count"; return String();
    }
}

}  // namespace

TEST(StringArgTest, SubstitutesPlaceholdersByRankInChainOrder) {
    const std::vector<ArgCase> cases = {
        {L"Value %1 of %3", {L"x", L"y"}, L"Value x of y"},
        {L"%0%%", {L"50"}, L"50%"},
        {L"%0 and %5", {L"a"}, L"a and 5"},
        {L"%1 %0", {L"a", L"b"}, L"b a"},
        {L"%0-%0", {L"r"}, L"r-r"},
        {L"%{12} and %{3}", {L"a", L"b"}, L"b and a"},
        {L"%0 %1 %2", {L"a", L"b"}, L"a b 2"},  // unused placeholder keeps its text without the %
        {L"100%", {L"x"}, L"100"},             // trailing % dropped, nothing substituted
        {L"%0 %x %1", {L"a", L"b"}, L"a x 1"},  // scanning stops at "%x"
        {L"no placeholders", {L"a"}, L"no placeholders"},
        {L"%{7", {L"a"}, L"{7"},               // unterminated brace ends scanning
        {L"%%0 %0", {L"a"}, L"%0 a"},
    };
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.pattern).toAnsi());
        EXPECT_EQ(std::wstring(c.expected), applyArgs(String(c.pattern), c.args).ToStdWstring());
    }
}

TEST(StringArgTest, FormatsNumbersInBasesWithPadding) {
    EXPECT_EQ(String("00FF"), String(String("%0").arg(255, 4, 16, '0')));
    EXPECT_EQ(String("FFFFFFFF"), String(String("%0").arg(int32_t(-1), 0, 16, ' ')));
    EXPECT_EQ(String("FFFFFFFFFFFFFFFF"), String(String("%0").arg(int64_t(-1), 0, 16, ' ')));
    EXPECT_EQ(String("-42"), String(String("%0").arg(-42)));
    EXPECT_EQ(String("???12"), String(String("%0").arg(12, 0, 7)));
    EXPECT_EQ(String("???" "-12"), String(String("%0").arg(-12, 0, 7)));
    EXPECT_EQ(String("101"), String(String("%0").arg(5u, 0, 2)));
    EXPECT_EQ(String("17"), String(String("%0").arg(15u, 0, 8)));
    EXPECT_EQ(String("37777777777"), String(String("%0").arg(int32_t(-1), 0, 8)));
    EXPECT_EQ(String("0"), String(String("%0").arg(0u, 0, 16)));
    EXPECT_EQ(String("65535"), String(String("%0").arg(uint16_t(65535))));
    EXPECT_EQ(String("18446744073709551615"), String(String("%0").arg(~uint64_t(0))));
    EXPECT_EQ(String("-9223372036854775808"), String(String("%0").arg(INT64_MIN)));
    EXPECT_EQ(String("  7|7  "), String(String("%0|%1").arg(7, 3).arg(7, -3)));
    EXPECT_EQ(String("2.50"), String(String("%0").arg(2.5, 'f', 2)));
    EXPECT_EQ(String("2.5 3"), String(String("%0 %1").arg(2.5).arg(3.0)));
}

TEST(StringArgTest, HexHelpersPadByMagnitude) {
    const std::vector<std::pair<uint32_t, const char*>> magnitude = {
        {0x12, "12"}, {0xFF, "FF"}, {0x100, "0100"}, {0x1234, "1234"},
        {0x12345, "00012345"}, {0x7FFFFFFF, "7FFFFFFF"}, {0x80000000, "0000000080000000"},
    };
    for (const auto& [value, expected] : magnitude) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(String(expected), String(String("%0").argHex(value)));
    }
    EXPECT_EQ(String("00000ABC"), String(String("%0").argHex8(0xABC)));
    EXPECT_EQ(String("x=00000001 y=FF"), String(String("x=%0 y=%1").argHex8(1).argHex(0xFF)));
}

TEST(StringArgTest, TextArgumentsKeepTheirEncodings) {
    // Narrow C strings are ANSI (Windows-1252), std::string is UTF-8.
    EXPECT_EQ(W(L"\u00e9|\u00e9|\u20ac"),
              String(String("%0|%1|%2").arg("\xe9").arg(std::string("\xc3\xa9")).arg(L"\u20ac")));
    EXPECT_EQ(W(L"ab"), String(String("%0").arg(std::string("ab\0cd", 5))));
    EXPECT_EQ(W(L"[] [**ab] [abc]"),
              String(String("[%0] [%1] [%2]").arg(static_cast<const wchar_t*>(nullptr)).arg("ab", 4, '*').arg(String("abcdef"), 3, ' ')));
}

TEST(StringArgTest, ChainsOfNineArguments) {
    String s = String("%0%1%2%3%4%5%6%7%8").arg(1).arg(2).arg(3).arg(4).arg(5).arg(6).arg(7).arg(8).arg(9);
    EXPECT_EQ(String("123456789"), s);
}

TEST(StringPaddingTest, CutsOrFillsToTheFieldWidth) {
    struct Case { int width; char fill; const char* expected; };
    const Case cases[] = {{0, ' ', "12345"}, {5, '0', "12345"}, {-5, '0', "12345"}, {3, '0', "123"},
                          {-3, '0', "123"},  {7, '0', "0012345"}, {-7, '*', "12345**"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(String(c.expected), vorn::padded(String("12345"), c.width, c.fill));
    }
    String seven("7");
    EXPECT_EQ(String("07"), vorn::padded(seven, 2, '0'));
    EXPECT_EQ(String("7"), seven);
}

TEST(StringTest, SplitsWithAndWithoutEmptyParts) {
    StringList parts;
    String::split(parts, String("a,,b,"), L',', false);
    EXPECT_EQ(StringList({String("a"), String("b")}), parts);
    String::split(parts, String("a,,b,"), L',', true);
    EXPECT_EQ(StringList({String("a"), String(""), String("b"), String("")}), parts);
    String::split(parts, String(""), L',', true);
    EXPECT_TRUE(parts.empty());
}

TEST(StringTest, SplitTextDropsEveryEmptyPieceAtAnyDelimiter) {
    StringList parts{String("stale")};
    vorn::splitText(String(";a;;b;"), String(";"), parts);
    EXPECT_EQ(StringList({String("a"), String("b")}), parts);
    vorn::splitText(String("x, y\tz"), String(", \t"), parts);
    EXPECT_EQ(StringList({String("x"), String("y"), String("z")}), parts);
    vorn::splitText(String(";;;"), String(";"), parts);
    EXPECT_TRUE(parts.empty());
    vorn::splitText(String("whole"), String(""), parts);
    EXPECT_EQ(StringList({String("whole")}), parts);
}

TEST(StringTest, JoinsLists) {
    EXPECT_EQ(String(""), StringList().join(String(", ")));
    EXPECT_EQ(String("one"), StringList({String("one")}).join(String(", ")));
    EXPECT_EQ(String("a, b"), StringList({String("a"), String("b")}).join(String(", ")));
}

TEST(StringTest, IndexOfHonoursTheStartPosition) {
    const String text("abcabc");
    EXPECT_EQ(1, text.indexOf(String("bc")));
    EXPECT_EQ(4, text.indexOf(String("bc"), 2));
    EXPECT_EQ(-1, text.indexOf(String("x")));
    EXPECT_EQ(-1, text.indexOf(String(""), 7));
    EXPECT_EQ(3, text.indexOf(String(""), 3));
    EXPECT_EQ(-1, String("ab").indexOf(String("abc")));
    EXPECT_EQ(-1, text.indexOf(String("bc"), 5));
}

TEST(StringTest, TrimsSpacesZeroWidthSpacesAndTrailingNuls) {
    String s(L"ab \t\0\0", 6);
    s.trimRight();
    EXPECT_EQ(String("ab"), s);

    String leadingNul(L"\0ab", 3);
    leadingNul.trimLeft();
    EXPECT_EQ(3, leadingNul.length());

    EXPECT_EQ(String("ab"), W(L"\u200bab \u200b").trimmed());
    EXPECT_EQ(String(""), W(L" \t ").trimmed());
}

TEST(StringTest, CollapsesRunsOfBlanksOnly) {
    String s(W(L"a   b\t  "));
    s.collapseSpaces();
    EXPECT_EQ(W(L"a b\t "), s);
}

TEST(StringTest, ReplacesEveryNonOverlappingOccurrence) {
    String a("aaa");
    a.replaceAll(String("aa"), String("b"));
    EXPECT_EQ(String("ba"), a);

    String b("abc");
    EXPECT_EQ(-1, b.replaceAll(String("x"), String("y")));
    EXPECT_EQ(String("abc"), b);

    String c("xax");
    c.replaceAll(String("x"), String(""));
    EXPECT_EQ(String("a"), c);

    String d("one two one");
    d.replaceAll(String("one"), String("three"));
    EXPECT_EQ(String("three two three"), d);
}

TEST(StringTest, MidAndLowerCase) {
    EXPECT_EQ(String("cde"), String("abcde").mid(2));
    EXPECT_EQ(String(""), String("abc").mid(3));
    EXPECT_EQ(String(""), String("abc").mid(10));
    EXPECT_EQ(String("bc"), String("abcde").mid(1, 2));
    EXPECT_EQ(String("de"), String("abcde").mid(3, 10));
    // Only A to Z change, as the narrow C-locale tolower does.
    EXPECT_EQ(W(L"abc \u00c9"), vorn::toLower(W(L"AbC \u00c9")));
}

TEST(StringTest, ConvertsToAndFromNarrowText) {
    EXPECT_EQ(W(L"caf\u00e9 \u20ac"), String("caf\xe9 \x80"));
    EXPECT_EQ(std::string("caf\xe9 \x80"), W(L"caf\u00e9 \u20ac").toAnsi());
    EXPECT_EQ(std::string("?"), W(L"\u4e2d").toAnsi());  // no Windows-1252 form

    EXPECT_EQ(std::wstring(L"a"), vorn::toStdWString(String(L"a\0b", 3)));
    std::vector<unsigned char> bytes;
    vorn::toUtf8Bytes(W(L"\u00e9"), bytes);
    EXPECT_EQ((std::vector<unsigned char>{0xC3, 0xA9, 0x00}), bytes);
    vorn::toUtf8Bytes(String(), bytes);
    EXPECT_EQ((std::vector<unsigned char>{0x00}), bytes);

    std::ostringstream os;
    os << W(L"\u00e9!");
    EXPECT_EQ("\xe9!", os.str());

    EXPECT_EQ(String(""), String(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(String("ab"), String("ab") + static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(String("xab"), "x" + String("ab"));
    EXPECT_EQ(String("4294967295"), String::number(4294967295u));
}

TEST(StringTest, EqualityIsCaseSensitive) {
    EXPECT_TRUE(String("abc") == String("abc"));
    EXPECT_FALSE(String("abc") == String("ABC"));
    EXPECT_FALSE(String("abc") == String(L"abc\0", 4));
    vorn::TripleString t{String("a"), String("b"), String("c")};
    vorn::TripleString u = t;
    EXPECT_TRUE(t == u);
    u.third = String("d");
    EXPECT_FALSE(t == u);
}

TEST(CharTest, ClassifiesCharacters) {
    EXPECT_TRUE(Char(' ').isSpace());
    EXPECT_TRUE(Char(L'\u200b').isSpace());
    EXPECT_TRUE(Char(L'\u200b').isZeroWidthSpace());
    EXPECT_FALSE(Char('a').isSpace());
    EXPECT_TRUE(Char('7').isDigit());
    EXPECT_EQ(7, Char('7').digitValue());
    EXPECT_EQ(48u, Char('0').value());
    EXPECT_EQ(0xE9u, Char('\xe9').value());  // zero-extended, never sign-extended
    EXPECT_TRUE(Char('q').isLetter());
    EXPECT_FALSE(Char('\n').isPrint());
}

TEST(FormatDoubleTest, FormatsInEachNotation) {
    struct Case { double value; char format; int precision; const char* expected; };
    const Case cases[] = {
        {2.5, 'f', 2, "2.50"},      {2.5, 'g', -1, "2.5"},        {3.0, 'g', -1, "3"},
        {0.1, 'g', -1, "0.1"},      {1e-20, 'g', -1, "1e-20"},    {1.5e20, 'g', -1, "1.5e+20"},
        {1.0e10, 'g', -1, "1e+10"}, {1234.5, 'e', 2, "1.23e+03"}, {1234.5, 'E', 2, "1.23E+03"},
        {1e-5, 'G', 3, "1E-05"},    {-0.5, 'f', 0, "-0"},        {100.0, 'f', -1, "100"},
        {1.25, 'f', -1, "1.25"},    {12.0, 'e', -1, "1.2e+01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(String(c.expected), vorn::formatDouble(c.value, c.format, c.precision));
    }
    // Precision is capped at 128 instead of asking the stream for more.
    EXPECT_EQ(130, vorn::formatDouble(0.5, 'f', 500).length());
}

TEST(StringViewTest, ValidatesRangesAndCompares) {
    const char text[] = "hello";
    EXPECT_NO_THROW(vorn::StringView(nullptr, nullptr));
    EXPECT_NO_THROW(vorn::StringView(text, text + 5));
    try {
        vorn::StringView(text + 4, text + 2);
        FAIL() << "a reversed range must throw";
    } catch (const vorn::InternalException& e) {
        EXPECT_EQ(0, e.message().indexOf(String("StringView: invalid range: 0x")));
        EXPECT_GT(e.message().indexOf(String("...0x")), 0);
    }
    EXPECT_THROW(vorn::StringView(text, nullptr), vorn::InternalException);

    vorn::StringView hello("hello");
    EXPECT_EQ(2, hello.indexOf('l'));
    EXPECT_EQ(-1, hello.indexOf('z'));
    EXPECT_EQ(0, hello.compare(vorn::StringView(std::string("hello"))));
    EXPECT_EQ(-1, vorn::StringView("hell").compareTo(hello));
    EXPECT_EQ(1, hello.compareTo(vorn::StringView("hell")));
    EXPECT_EQ('a' - 'b', vorn::StringView("a").compare(vorn::StringView("b")));
    EXPECT_TRUE(vorn::StringView(static_cast<const char*>(nullptr)).empty());
}

TEST(WStringViewTest, FindsAndTakes) {
    vorn::WStringView v(L"key=value;rest");
    EXPECT_EQ(3, v.indexOf(L'='));
    EXPECT_EQ(3, v.indexOfAny(L";="));
    EXPECT_EQ(-1, v.indexOfAny(L""));
    EXPECT_EQ(L"key", v.takeUntil(3).str());
    EXPECT_EQ(L"value;rest", v.str());
    EXPECT_EQ(L"value;rest", v.takeUntil(-1).str());
    EXPECT_TRUE(v.empty());
    EXPECT_LT(vorn::WStringView(L"ab").compare(vorn::WStringView(L"abc")), 0);
}

TEST(StringStreamTest, AppendsWrittenTextAndReadsItBack) {
    String target("x=");
    vorn::StringStream os(target);
    os << 42 << L' ' << 1.5;
    os.flush();
    EXPECT_EQ(String("x=42 1.5"), target);

    std::wistream in(os.buffer());
    wchar_t first = 0;
    in.get(first);
    EXPECT_EQ(L'x', first);
    EXPECT_EQ(L'=', in.peek());
}
