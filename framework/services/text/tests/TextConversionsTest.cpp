#include "framework/services/text/TextConversions.h"

#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/services/system/Registry.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TextConversions, HexBothWays) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x7F, 0x10};
    EXPECT_EQ(hexLower(bytes, 2), "00ab");
    EXPECT_EQ(hexUpper(bytes, 2), "00AB");
    EXPECT_EQ(hexLower(bytes, 4), "00ab7f10");
    EXPECT_EQ(hexLower(bytes, 0), "");
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(digestHex(digest), String("000D1A2734414E5B6875828F9CA9B6C3D0DDEAF7"));

    struct Case {
        const wchar_t* text;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {L"A0ff", true, {0xA0, 0xFF}},
        {L"", true, {}},
        {L"1G", false, {}},
        {L"abc", false, {}},
        {L"0x", false, {}},
        {L"fF00", true, {0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        const std::wstring text(c.text);
        std::vector<uint8_t> out(text.size() / 2);
        EXPECT_EQ(decodeHex(text.data(), text.size(), out.data()), c.ok) << String(text);
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << String(text);
        }
    }
    // The vector form sizes for an odd length and reports nothing.
    EXPECT_EQ(hexBytes(String("A0ff")), (std::vector<uint8_t>{0xA0, 0xFF}));
    EXPECT_EQ(hexBytes(String("abc")).size(), 2u);

    int value = -1;
    EXPECT_TRUE(hexDigitValue(L'f', value));
    EXPECT_EQ(value, 15);
    EXPECT_FALSE(hexDigitValue(L'g', value));
    EXPECT_EQ(hexByte(L'A', L'5'), 0xA5);
    EXPECT_EQ(hexByte(L'z', L'5'), 0x05);
}

TEST(TextConversions, NumberLiteralBases) {
    struct Case {
        const char* text;
        int base;
        const char* digits;
    };
    const Case cases[] = {
        {"0x1F", 16, "1F"}, {"0X1f", 16, "1f"}, {"$FF", 16, "FF"}, {"FFh", 16, "FF"}, {"b101", 2, "101"},
        {"B0", 2, "0"},     {"0b1", 2, "1"},    {"0B10", 2, "10"}, {"-12", 10, "-12"}, {"42", 10, "42"},
        {"x12", 0, ""},     {"", 0, ""},        {"b", 0, ""},      {"b2", 0, ""},      {"0x", 16, ""},
        {"0b", 10, "0b"},
    };
    for (const Case& c : cases) {
        int base = -1;
        EXPECT_EQ(numberDigits(String(c.text), base), String(c.digits)) << c.text;
        EXPECT_EQ(base, c.base) << c.text;
        EXPECT_EQ(numberBase(String(c.text)), c.base) << c.text;
    }
}

TEST(TextConversions, OemCodePage) {
    // Code page 437: the box drawings and accented letters of the upper half.
    const std::string oem = "A\x80\x81\xC9\xE1\xFF";
    const String text = fromOem(oem);
    EXPECT_EQ(text, String(L"A\u00C7\u00FC\u2554\u00DF\u00A0"));
    EXPECT_EQ(toOem(text), oem);
    EXPECT_EQ(fromOem("ab\0cd"), String("ab"));
    EXPECT_EQ(fromOem(nullptr), String());
    EXPECT_EQ(toOem(String(L"\u20AC x")), "? x");
    // Every byte survives a round trip.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(toOem(fromOem(all)), all);
}

TEST(TextConversions, TidyDecimalText) {
    ASSERT_EQ(streamDecimalPoint(), L'.');
    const std::pair<const char*, const char*> cases[] = {
        {"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"0.0", "0"}, {"10.", "10"}, {"", ""}, {"-3.25", "-3.25"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(tidyDecimalText(String(in)), String(out)) << in;
}

TEST(TextConversions, RegistryValueText) {
    testing_support::TempFolder folder{"textconv"};
    testing_support::ScopedEnvironment environment;
    environment.set("HOME", folder.str());
    environment.set("XDG_CONFIG_HOME", folder.str() + "/config");
    RegistryKey key(HKEY_CURRENT_USER);
    key.create(String("Software\\Conv"));
    key.setValue(String("Name"), RegistryValue(String(L"Calvix \u00e4")));
    key.setValue(String("Count"), RegistryValue(uint32_t(7)));
    EXPECT_EQ(registryValueText(key, String("Name")), String(L"Calvix \u00e4"));
    EXPECT_EQ(registryValueText(key, String("Count")), String());
    EXPECT_THROW(registryValueText(key, String("Missing")), RegistryException);
}

TEST(TextConversions, TrimTextTakesAnyCharactersAndStopsAtTheFirstNul) {
    using namespace std::string_view_literals;
    struct Case {
        const char* name;
        std::wstring_view text;
        std::wstring_view expected;
    } cases[] = {
        {"spaces both sides", L"  abc  "sv, L"abc"sv},
        {"NUL inside", L"ab\0cd"sv, L"ab"sv},
        {"white space before a NUL", L"ab \t\0 cd"sv, L"ab"sv},
        {"leading NUL", L"\0abc"sv, L""sv},
        {"spaces then NUL", L" \t\r\n\0x"sv, L""sv},
        {"only white space", L" \t\n\v\f\r"sv, L""sv},
        {"empty", L""sv, L""sv},
        {"inner spaces kept", L"\ta b\n"sv, L"a b"sv},
        {"controls and high characters kept", L"\x01\xFFFF\x10FFFF"sv, L"\x01\xFFFF\x10FFFF"sv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring_view result = trimText(c.text);
        EXPECT_EQ(result, c.expected);
        // The result is a part of the given text, never past its end.
        if (!result.empty()) {
            EXPECT_GE(result.data(), c.text.data());
            EXPECT_LE(result.data() + result.size(), c.text.data() + c.text.size());
        }
    }
}

TEST(TextConversions, PathPartGivesTheNameOrTheFolder) {
    testing_support::TempFolder folder;
    folder.put("a.cal", "x");
    const String dir = fromFsPath(folder.path());
    const String file = fromFsPath(folder.path() / "a.cal");
    EXPECT_EQ(pathPart(file, 0), String("a.cal"));
    EXPECT_EQ(pathPart(file, 1), dir);
    EXPECT_EQ(pathPart(dir, 1), dir);
    EXPECT_EQ(pathPart(fromFsPath(folder.path() / "missing.cal"), 1), dir);
    EXPECT_EQ(pathPart(file, 2), String());
    EXPECT_EQ(pathPart(file, -1), String());
}

TEST(TextConversions, RoundsToSignificantDigits) {
    struct Case {
        double x;
        int digits;
        double expected;
    } cases[] = {
        {12345, 3, 12300}, {0.0012345, 3, 0.00123}, {0, 3, 0}, {-12345, 3, -12300}, {999.5, 3, 1000}, {1e-300, 2, 1e-300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " to " << c.digits);
        EXPECT_NEAR(roundToSignificantDigits(c.x, c.digits), c.expected, std::fabs(c.expected) * 1e-12);
    }
    EXPECT_EQ(roundToSignificantDigits(std::numeric_limits<double>::infinity(), 3),
              std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace vorn
