#include "framework/services/text/MacroScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

// A record as the label view uses it: what is replaced, and the name.
struct Found {
    std::wstring outer;
    std::wstring name;
    bool operator==(const Found&) const = default;
};

std::vector<Found> scan(const std::wstring& text, bool* reachedEnd = nullptr) {
    const bool result = scanMacros(text.data(), text.data() + text.size());
    if (reachedEnd) *reachedEnd = result;
    std::vector<Found> found;
    for (const MacroMatch& m : macroMatches()) {
        EXPECT_LE(text.data(), m.outerBegin);
        EXPECT_LE(m.outerEnd, text.data() + text.size());
        found.push_back({std::wstring(m.outerBegin, m.outerEnd), std::wstring(m.nameBegin, m.nameEnd)});
    }
    return found;
}

// What a label shows: the text outside the records, each record replaced by
// the value of its name (the name in angle brackets here).
std::wstring expand(const std::wstring& text) {
    scanMacros(text.data(), text.data() + text.size());
    std::wstring out;
    const wchar_t* at = text.data();
    for (const MacroMatch& m : macroMatches()) {
        out.append(at, m.outerBegin);
        if (m.nameBegin != m.nameEnd) out += L"<" + std::wstring(m.nameBegin, m.nameEnd) + L">";
        at = m.outerEnd;
    }
    out.append(at, text.data() + text.size());
    return out;
}

struct Case {
    std::wstring text;
    std::vector<Found> records;
};

}  // namespace

TEST(MacroScannerTest, FindsMacrosAndEscapes) {
    const std::vector<Case> cases = {
        {L"Speed $[rpm] at $[load]", {{L"$[rpm]", L"rpm"}, {L"$[load]", L"load"}}},
        {L"$$", {{L"$", L""}}},
        {L"$$[x]", {{L"$", L""}}},
        {L"$$$[x]", {{L"$", L""}, {L"$[x]", L"x"}}},
        {L"$[]", {{L"$[]", L""}}},
        {L"$[ a ]", {{L"$[ a ]", L" a "}}},
        {L"$[a$[b]]", {{L"$[a$[b]", L"a$[b"}}},
        {L"$[abc", {}},
        {L"", {}},
        {L"  $[x]  ", {{L"$[x]", L"x"}}},
        {L"100$", {}},
    };
    for (const Case& c : cases) {
        bool reachedEnd = false;
        EXPECT_EQ(scan(c.text, &reachedEnd), c.records) << std::string(c.text.begin(), c.text.end());
        EXPECT_TRUE(reachedEnd);
    }
}

TEST(MacroScannerTest, AccentedTextNoLongerHidesLaterMacros) {
    bool reachedEnd = false;
    EXPECT_EQ(scan(L"$[a]\u00e9$[b]", &reachedEnd), (std::vector<Found>{{L"$[a]", L"a"}, {L"$[b]", L"b"}}));
    EXPECT_TRUE(reachedEnd);
    EXPECT_EQ(expand(L"Dr\u00fcck $[boost] \u2013 $[map]"), L"Dr\u00fcck <boost> \u2013 <map>");
}

TEST(MacroScannerTest, NamesStayAscii) {
    // A name with an accented letter is no macro; the scan goes on after it.
    EXPECT_EQ(scan(L"$[\u00e9] $[ok]"), (std::vector<Found>{{L"$[ok]", L"ok"}}));
    EXPECT_EQ(expand(L"$[caf\u00e9]"), L"$[caf\u00e9]");
}

TEST(MacroScannerTest, LabelsShowEscapesAsOneDollar) {
    EXPECT_EQ(expand(L"Cost $$5 for $[item]"), L"Cost $5 for <item>");
    EXPECT_EQ(expand(L"$$[x]"), L"$[x]");
}

TEST(MacroScannerTest, EachScanReplacesThePreviousRecords) {
    scan(L"$[a] $[b]");
    ASSERT_EQ(macroMatches().size(), 2u);
    const String text(L"plain");
    EXPECT_TRUE(scanMacros(text));
    EXPECT_TRUE(macroMatches().empty());
}
