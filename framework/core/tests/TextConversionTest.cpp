#include "framework/core/TextConversion.h"

#include "framework/core/Exception.h"

#include "framework/testsupport/ByteText.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using vorn::String;

namespace {

// The converters work on char vectors.
using Chars = std::vector<char>;
using vorn::testing_support::bytes;
using vorn::testing_support::hex;

std::wstring wide(const String& s) { return s.ToStdWstring(); }

struct CodedCase {
    std::wstring text;
    uint32_t codePage;
    std::vector<char> encoded;
};

TEST(TextConversionTest, EncodeStringWritesTerminatedBytes) {
    const std::vector<CodedCase> cases = {
        {L"AB", 65001, bytes<Chars>({0x41, 0x42, 0x00})},
        {L"AB", 1200, bytes<Chars>({0x41, 0x00, 0x42, 0x00, 0x00, 0x00})},
        {L"\u00E9\u20AC", 65001, bytes<Chars>({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00})},
        {L"\u00E9\u20AC", 28591, bytes<Chars>({0xE9, 0x3F, 0x00})},
        {L"\U0001F600", 1200, bytes<Chars>({0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00})},
        {std::wstring(L"A\0", 2), 65001, bytes<Chars>({0x41, 0x00})},  // already terminated: no second NUL
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", expected " << hex(c.encoded));
        std::vector<char> out = bytes<Chars>({0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55});
        vorn::EncodeString(String(c.text), out, c.codePage);
        EXPECT_EQ(hex(out), hex(c.encoded));
    }
}

TEST(TextConversionTest, EncodeStringOfEmptyTextEmptiesOutputForAnyCodePage) {
    for (uint32_t cp : {65001u, 1200u, 28591u, 1201u, 0u, 437u}) {
        SCOPED_TRACE(cp);
        std::vector<char> out = bytes<Chars>({1, 2, 3});
        EXPECT_NO_THROW(vorn::EncodeString(String(), out, cp));
        EXPECT_TRUE(out.empty());
    }
}

TEST(TextConversionTest, CheckedConvertersRejectOtherCodePages) {
    for (uint32_t cp : {1201u, 0u, 1252u, 12000u}) {
        SCOPED_TRACE(cp);
        std::vector<char> out = bytes<Chars>({1, 2, 3});
        try {
            vorn::EncodeString(String(L"AB"), out, cp);
            ADD_FAILURE() << "EncodeString did not throw";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(wide(e.message()), L"Unsupported character encoding in 'EncodeString' function");
        }
        EXPECT_EQ(hex(out), "01 02 03");
        try {
            vorn::DecodeString("AB", 2, cp);
            ADD_FAILURE() << "DecodeString did not throw";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(wide(e.message()), L"Unsupported character encoding in 'DecodeString' function");
        }
    }
}

TEST(TextConversionTest, DecodeStringReadsCheckedCodePages) {
    const std::vector<CodedCase> cases = {
        {std::wstring(L"AB\0", 3), 1200, bytes<Chars>({0x41, 0x00, 0x42, 0x00, 0x00, 0x00})},  // terminator kept
        {L"AB", 65001, bytes<Chars>({0x41, 0x42, 0x00})},                                      // terminator dropped
        {L"A", 65001, bytes<Chars>({0x41, 0x00, 0x42})},                                       // ends at first NUL
        {L"\U0001F600", 1200, bytes<Chars>({0x3D, 0xD8, 0x00, 0xDE})},                         // pair joined
        {std::wstring{wchar_t(0xDC00), L'A'}, 1200, bytes<Chars>({0x00, 0xDC, 0x41, 0x00})},   // lone surrogate kept
        {L"A", 1200, bytes<Chars>({0x41, 0x00, 0x42})},                                        // odd byte ignored
        {L"\u00E9\u00FF", 28591, bytes<Chars>({0xE9, 0xFF})},
        {L"\uFFFDA\uFFFD", 65001, bytes<Chars>({0xC3, 0x41, 0xE2, 0x82})},                     // malformed
        {L"", 65001, {}},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", bytes " << hex(c.encoded));
        EXPECT_EQ(wide(vorn::DecodeString(c.encoded.data(), c.encoded.size(), c.codePage)), c.text);
    }
}

TEST(TextConversionTest, CheckedConvertersRoundTrip) {
    const String text(L"Zylinder \u00C4\u00DF\u00E9 \u20AC \U0001F527");
    for (uint32_t cp : {65001u, 1200u}) {
        SCOPED_TRACE(cp);
        std::vector<char> out;
        vorn::EncodeString(text, out, cp);
        String back = vorn::DecodeString(out.data(), out.size(), cp);
        if (cp == 1200) {
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(back[back.size() - 1], L'\0');
            back = back.mid(0, back.length() - 1);
        }
        EXPECT_EQ(wide(back), wide(text));
    }
}

TEST(TextConversionTest, NulTerminatedDecodersStopAtFirstNul) {
    const char data[] = "\x80x\0tail";
    EXPECT_EQ(wide(vorn::DecodeString(std::string(data, sizeof data - 1), 0)), L"\u20ACx");
    EXPECT_EQ(wide(vorn::DecodeString(data, 1252)), L"\u20ACx");
    EXPECT_EQ(wide(vorn::DecodeString(static_cast<const char*>(nullptr), 65001)), L"");
    EXPECT_EQ(wide(vorn::DecodeString("x", 437)), L"");
    EXPECT_EQ(wide(vorn::decodeText(28591, data, sizeof data - 1)), L"\u0080x");
    EXPECT_EQ(wide(vorn::decodeText(1200, "A\0\0\0B\0", 6)), L"A");
    EXPECT_EQ(wide(vorn::decodeText(437, "A", 1)), L"");
}

TEST(TextConversionTest, GenericConvertersHandleCountsAndFailures) {
    EXPECT_EQ(vorn::widen(65001, "a\xC3\xA9z", -1), L"a\u00E9z");
    EXPECT_EQ(vorn::widen(65001, "a\xC3\xA9z", 3), L"a\u00E9");
    EXPECT_EQ(vorn::widen(0, "ab\0", 3), L"ab");  // a trailing NUL is dropped
    EXPECT_EQ(vorn::widen(0, "a\0b", 3), std::wstring(L"a\0b", 3));
    EXPECT_EQ(vorn::widen(65001, nullptr, 3), L"");
    EXPECT_EQ(vorn::widen(65001, "abc", -2), L"");
    EXPECT_EQ(vorn::widen(437, "abc", -1), L"");
    EXPECT_EQ(vorn::widen(65001, "abc", 0), L"");

    EXPECT_EQ(vorn::narrow(65001, L"\u20AC", -1), "\xE2\x82\xAC");
    EXPECT_EQ(vorn::narrow(1252, L"\u20AC\u0100", -1), "\x80?");
    EXPECT_EQ(vorn::narrow(28591, L"ab\0", 3), "ab");
    EXPECT_EQ(vorn::narrow(28591, L"abc", 1), "a");
    EXPECT_EQ(vorn::narrow(65001, nullptr, -1), "");
    EXPECT_EQ(vorn::narrow(1251, L"abc", -1), "");
}

TEST(TextConversionTest, AnsiAndUtf8Forms) {
    EXPECT_EQ(wide(vorn::fromAnsi(std::string("\x80\x9F\xE9"))), L"\u20AC\u0178\u00E9");
    EXPECT_EQ(vorn::fromAnsi("\x80\x9F\xE9", 2), L"\u20AC\u0178");
    EXPECT_EQ(vorn::fromAnsi("\x8D"), L"\u008D");
    EXPECT_EQ(vorn::fromAnsi(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(vorn::toAnsi(L"\u20AC\u0178\u00E9\u4E2D", -1), "\x80\x9F\xE9?");

    EXPECT_EQ(wide(vorn::fromUtf8(bytes<Chars>({0xE2, 0x82, 0xAC, 0x41}))), L"\u20ACA");
    EXPECT_EQ(wide(vorn::fromUtf8({})), L"");

    EXPECT_EQ(vorn::toUtf8(String(L"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(vorn::toUtf8(L"\u20AC"), "\xE2\x82\xAC");
    EXPECT_EQ(vorn::toUtf8(static_cast<const wchar_t*>(nullptr)), "");

    std::vector<char> buffer = bytes<Chars>({9, 9, 9, 9, 9, 9, 9, 9});
    vorn::toUtf8(L"\u00E9", buffer);
    EXPECT_EQ(hex(buffer), "C3 A9 00");
    vorn::toUtf8(nullptr, buffer);
    EXPECT_EQ(hex(buffer), "00");
}

class TextFileTest : public testing::Test {
protected:
    String write(const std::string& name, const std::string& content) {
        std::filesystem::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return vorn::DecodeString(p.string(), 65001);
    }

    vorn::testing_support::TempFolder m_folder{"calvix-text"};
    const std::filesystem::path m_dir = m_folder.path();
};

TEST_F(TextFileTest, ReadsWholeFilesUnchanged) {
    const std::string content("line\r\n\0\xC3\xA9\xFF", 10);
    String path = write("data.bin", content);
    EXPECT_EQ(hex(vorn::readFile(path)), hex(content));
    EXPECT_EQ(wide(vorn::readTextFileUtf8(path)), std::wstring(L"line\r\n\0\u00E9\uFFFD", 9));
}

TEST_F(TextFileTest, NonAsciiPathIsFound) {
    String path = write("\xC3\xBC" "ber.txt", "x\xE2\x82\xAC");
    EXPECT_EQ(wide(vorn::readTextFileUtf8(path)), L"x\u20AC");
}

TEST_F(TextFileTest, MissingFileReadsEmpty) {
    String missing = vorn::DecodeString((m_dir / "none.txt").string(), 65001);
    EXPECT_TRUE(vorn::readFile(missing).empty());
    EXPECT_TRUE(vorn::readTextFileUtf8(missing).empty());
    EXPECT_TRUE(vorn::readFile(vorn::DecodeString(m_dir.string(), 65001)).empty());  // a folder
}

TEST(TextHelpersTest, PluralOfWords) {
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> cases = {
        {L"table", L"tables"}, {L"axis", L"axises"}, {L"box", L"boxes"},  {L"entry", L"entries"},
        {L"key", L"keys"},     {L"day", L"days"},    {L"y", L"ys"},       {L"", L""},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "word " << String(word));
        EXPECT_EQ(wide(vorn::plural(String(word))), expected);
    }
}

TEST(TextHelpersTest, RoundsHalvesAwayFromZero) {
    const std::vector<std::pair<double, double>> cases = {
        {2.5, 3.0},    {-2.5, -3.0},  {2.4999, 2.0},  {-0.5, -1.0},          {0.0, 0.0},
        {1e300, 1e300}, {0.49999999999999994, 0.0},    {4503599627370497.0, 4503599627370497.0},
    };
    for (const auto& [x, expected] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(vorn::round(x), expected);
    }
    EXPECT_TRUE(std::isnan(vorn::round(std::numeric_limits<double>::quiet_NaN())));
}

TEST(TextHelpersTest, DoubleTextHasSixSignificantDigits) {
    const std::vector<std::pair<double, const wchar_t*>> cases = {
        {1.5, L"1.5"}, {1234567.0, L"1.23457e+06"}, {0.0001, L"0.0001"}, {-2.0, L"-2"}, {1.0 / 3, L"0.333333"},
    };
    for (const auto& [x, expected] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(wide(vorn::toString(x)), expected);
    }
}

TEST(TextHelpersTest, HashCoversUtf16UnitsLittleEndian) {
    const unsigned char units[] = {0x41, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(vorn::hashValue(String(L"A\u20AC\U0001F600")), XXH32(units, sizeof units, 0));
    EXPECT_EQ(vorn::hashValue(String()), 0x02CC5D05u);  // XXH32 of no bytes, seed 0
    EXPECT_NE(vorn::hashValue(String(L"ab")), vorn::hashValue(String(L"ba")));
}

TEST(TextHelpersTest, PrefixAndSuffixTests) {
    struct Case {
        const wchar_t* text;
        const wchar_t* other;
        bool starts;
        bool ends;
    };
    const std::vector<Case> cases = {
        {L"Calvix", L"Cal", true, false}, {L"Calvix", L"vix", false, true}, {L"Calvix", L"", true, true},
        {L"ab", L"abc", false, false},    {L"Calvix", L"cal", false, false}, {L"", L"", true, true},
        {L"abc", L"abc", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text) << " / " << String(c.other));
        EXPECT_EQ(vorn::startsWith(String(c.text), String(c.other)), c.starts);
        EXPECT_EQ(vorn::beginsWith(String(c.text), String(c.other)), c.starts);
        EXPECT_EQ(vorn::endsWith(String(c.text), String(c.other)), c.ends);
    }
}

TEST(TextHelpersTest, TrimRightRemovesSpacesAndNuls) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("ab \t\0\0", 6), "ab"}, {std::string("a\0b\0 ", 5), std::string("a\0b", 3)},
        {" x\r\n\v\f", " x"},                {std::string("\0 \0", 3), ""},
        {"", ""},                            {"\xA0", "\xA0"},
    };
    for (const auto& [in, expected] : cases) {
        SCOPED_TRACE(hex(in));
        std::string s = in;
        vorn::trimRight(s);
        EXPECT_EQ(hex(s), hex(expected));
    }
}

TEST(TextHelpersTest, StringRangeLeftConsumesFromFront) {
    const std::wstring text = L"abcdef";
    vorn::StringRange range(text.data(), text.data() + text.size());
    EXPECT_EQ(wide(range.left(2)), L"ab");
    EXPECT_EQ(wide(range.left(0)), L"");
    EXPECT_EQ(wide(range.left(3)), L"cde");
    EXPECT_EQ(wide(range.left(10)), L"f");  // cut to what is left
    EXPECT_TRUE(range.empty());
    EXPECT_EQ(wide(range.left(-1)), L"");

    vorn::StringRange all(text.data(), text.data() + text.size());
    EXPECT_EQ(wide(all.left(-1)), text);
    EXPECT_EQ(all.begin(), all.end());
}

}  // namespace
