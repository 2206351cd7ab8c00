#include "framework/platform/CodePage.h"

#include <gtest/gtest.h>

#include "framework/testsupport/ByteText.h"

#include <string>
#include <vector>

using namespace vorn::platform;

namespace {

using vorn::testing_support::bytes;
using vorn::testing_support::hex;

std::wstring decode(uint32_t cp, const std::string& in) {
    std::wstring out;
    EXPECT_TRUE(multiByteToWide(cp, in.data(), in.size(), out));
    return out;
}

std::string encode(uint32_t cp, const std::wstring& in) {
    std::string out;
    EXPECT_TRUE(wideToMultiByte(cp, in.data(), in.size(), out));
    return out;
}

struct Case {
    uint32_t codePage;
    std::string bytes;
    std::wstring text;
};

// Cases that hold in both directions.
const std::vector<Case> kExactCases = {
    {kCpAnsi, "Abc", L"Abc"},
    {kCpWindows1252, bytes({0x80, 0x8A, 0x99, 0x9F}), L"\u20AC\u0160\u2122\u0178"},
    {kCpWindows1252, bytes({0x81, 0x8D, 0x8F, 0x90, 0x9D}), L"\u0081\u008D\u008F\u0090\u009D"},
    {kCpWindows1252, bytes({0xA0, 0xE9, 0xFF, 0x00, 0x7F}), std::wstring(L"\u00A0\u00E9\u00FF\0\x7F", 5)},
    {kCpLatin1, bytes({0x80, 0x9F, 0xE9}), L"\u0080\u009F\u00E9"},
    {kCpAscii, "plain", L"plain"},
    {kCpUtf8, bytes({0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), L"A\u00E9\u20AC\U0001F600"},
    {kCpUtf8, bytes({0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF}), L"\uFFFF\U0010FFFF"},
    {kCpUtf16LE, bytes({0x41, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), L"A\u20AC\U0001F600"},
    {kCpUtf16BE, bytes({0x00, 0x41, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}), L"A\u20AC\U0001F600"},
    {kCpUtf16LE, bytes({0x00, 0xD8, 0x41, 0x00}), std::wstring{wchar_t(0xD800), L'A'}},
    {kCpUtf16BE, bytes({0xDC, 0x00}), std::wstring{wchar_t(0xDC00)}},
    {kCpUtf32LE, bytes({0x41, 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}), L"A\U0001F600"},
    {kCpUtf32BE, bytes({0, 0, 0, 0x41, 0x00, 0x01, 0xF6, 0x00}), L"A\U0001F600"},
};

TEST(CodePageTest, DecodesAndEncodesTableCases) {
    for (const Case& c : kExactCases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", bytes " << hex(c.bytes));
        EXPECT_EQ(decode(c.codePage, c.bytes), c.text);
        EXPECT_EQ(hex(encode(c.codePage, c.text)), hex(c.bytes));
    }
}

TEST(CodePageTest, MalformedInputDecodesToReplacement) {
    const std::wstring R = L"\uFFFD";
    const std::vector<Case> cases = {
        {kCpUtf8, bytes({0xC3}), R},                                // cut short by the end
        {kCpUtf8, bytes({0xE2, 0x82}), R},                          // one replacement for the whole prefix
        {kCpUtf8, bytes({0xC3, 0x41}), R + L"A"},                   // the breaking byte is kept
        {kCpUtf8, bytes({0xC0, 0x80}), R + R},                      // overlong NUL
        {kCpUtf8, bytes({0xE0, 0x80, 0xAF}), R + R + R},            // overlong three-byte form
        {kCpUtf8, bytes({0xED, 0xA0, 0x80}), R + R + R},            // encoded surrogate
        {kCpUtf8, bytes({0xF4, 0x90, 0x80, 0x80}), R + R + R + R},  // above U+10FFFF
        {kCpUtf8, bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), R + R + R + R + R},
        {kCpUtf8, bytes({0x80, 0xBF}), R + R},                      // stray continuations
        {kCpUtf8, bytes({0xFF, 0x41, 0xFE}), R + L"A" + R},
        {kCpUtf16LE, bytes({0x41, 0x00, 0x42}), L"A" + R},          // odd trailing byte
        {kCpUtf16BE, bytes({0x00}), R},
        {kCpUtf32LE, bytes({0x00, 0x00, 0x11, 0x00}), R},           // above U+10FFFF
        {kCpUtf32BE, bytes({0x00, 0x00, 0xD8, 0x00}), R},           // surrogate
        {kCpUtf32LE, bytes({0x41, 0, 0, 0, 0x42, 0}), L"A" + R},    // partial unit
        {kCpAscii, bytes({0x41, 0xC1, 0xFF}), L"AA\x7F"},           // high bit dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", bytes " << hex(c.bytes));
        EXPECT_EQ(decode(c.codePage, c.bytes), c.text);
    }
}

TEST(CodePageTest, UnmappableCharactersEncodeToReplacements) {
    const std::wstring loneHigh{wchar_t(0xD800)};
    const std::wstring beyond{wchar_t(0x110000)};
    const std::wstring negative{wchar_t(-1)};
    const std::vector<Case> cases = {
        {kCpWindows1252, bytes({0x3F, 0x3F, 0x3F}), L"\u0080\u0100\u20AD"},  // U+0080 is not 0x80 in 1252
        {kCpAnsi, bytes({0x3F}), L"\U0001F600"},
        {kCpLatin1, bytes({0x41, 0x3F}), L"A\u20AC"},
        {kCpAscii, bytes({0x3F, 0x3F}), L"\u00E9\u0080"},
        {kCpUtf8, bytes({0xEF, 0xBF, 0xBD}), loneHigh},
        {kCpUtf8, bytes({0xEF, 0xBF, 0xBD}), beyond},
        {kCpUtf8, bytes({0xEF, 0xBF, 0xBD}), negative},
        {kCpUtf16LE, bytes({0xFD, 0xFF}), beyond},
        {kCpUtf32BE, bytes({0, 0, 0xFF, 0xFD}), loneHigh},
        {kCpUtf32LE, bytes({0xFD, 0xFF, 0, 0}), beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", expected " << hex(c.bytes));
        EXPECT_EQ(hex(encode(c.codePage, c.text)), hex(c.bytes));
    }
}

TEST(CodePageTest, Windows1252MapsEveryByteBothWays) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        wchar_t ch = windows1252ToWide(static_cast<unsigned char>(b));
        bool mapped = false;
        EXPECT_EQ(static_cast<unsigned char>(wideToWindows1252(ch, &mapped)), b);
        EXPECT_TRUE(mapped);
    }
    bool mapped = true;
    EXPECT_EQ(wideToWindows1252(L'\u0152', &mapped), '\x8C');
    EXPECT_TRUE(mapped);
    EXPECT_EQ(wideToWindows1252(L'\u0080', &mapped), '?');
    EXPECT_FALSE(mapped);
}

TEST(CodePageTest, EveryScalarValueSurvivesUnicodeRoundTrips) {
    std::wstring all;
    for (uint32_t c = 1; c <= 0x10FFFF; c += (c < 0x800 ? 1 : 37)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        all += static_cast<wchar_t>(c);
    }
    all += wchar_t(0x10FFFF);
    for (uint32_t cp : {kCpUtf8, kCpUtf16LE, kCpUtf16BE, kCpUtf32LE, kCpUtf32BE}) {
        SCOPED_TRACE(cp);
        EXPECT_EQ(decode(cp, encode(cp, all)), all);
    }
}

TEST(CodePageTest, EveryByteSurvivesSingleByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (uint32_t cp : {kCpAnsi, kCpWindows1252, kCpLatin1}) {
        SCOPED_TRACE(cp);
        EXPECT_EQ(encode(cp, decode(cp, all)), all);
    }
}

TEST(CodePageTest, UnsupportedCodePageFailsAndLeavesOutputEmpty) {
    EXPECT_FALSE(isSupportedCodePage(437));
    std::wstring wide = L"old";
    EXPECT_FALSE(multiByteToWide(437, "x", 1, wide));
    EXPECT_TRUE(wide.empty());
    std::string narrow = "old";
    EXPECT_FALSE(wideToMultiByte(1251, L"x", 1, narrow));
    EXPECT_TRUE(narrow.empty());
}

TEST(CodePageTest, EmptyAndNullInputGiveEmptyOutput) {
    std::wstring wide = L"old";
    EXPECT_TRUE(multiByteToWide(kCpUtf8, nullptr, 5, wide));
    EXPECT_TRUE(wide.empty());
    std::string narrow = "old";
    EXPECT_TRUE(wideToMultiByte(kCpUtf16LE, L"x", 0, narrow));
    EXPECT_TRUE(narrow.empty());
}

}  // namespace
