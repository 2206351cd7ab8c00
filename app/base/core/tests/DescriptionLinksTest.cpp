// Object links in description texts, and the name=value pairs of link
// queries.
#include "app/base/core/DescriptionLinks.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(DescriptionLinks, KeywordElementsBecomeLinksAndTheRestIsCopied) {
    struct Case {
        const wchar_t* description;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"", L"<span></span>"},
        {L"Plain <b>bold</b> text", L"<span>Plain <b>bold</b> text</span>"},
        {L"See <vmap>Ignition</vmap> now", L"<span>See <a href=\"vmap://Ignition\">Ignition</a> now</span>"},
        {L"<vparam>RPM</vparam>, <vlogmaptarget>AFR Target</vlogmaptarget>",
         L"<span><a href=\"vparam://RPM\">RPM</a>, <a href=\"vlogmaptarget://AFR Target\">AFR Target</a></span>"},
        // Another start tag inside ends the keyword before its text.
        {L"<vmap><b>X</b></vmap>", L"<span><vmap><b>X</b></vmap></span>"},
        // A keyword element without text is left as it stands.
        {L"<vtable></vtable> end", L"<span><vtable></vtable> end</span>"},
        // Not a keyword: attributes and all stay.
        {L"<font color=\"red\">hot</font>", L"<span><font color=\"red\">hot</font></span>"},
        // Markup that breaks the scan stops the conversion; the rest is copied.
        {L"<voption>Idle</voption> then 1 < 2 <vmap>Y</vmap>",
         L"<span><a href=\"voption://Idle\">Idle</a> then 1 < 2 <vmap>Y</vmap></span>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.description).utf8_string());
        EXPECT_EQ(convertDescriptionLinks(String(c.description)).ToStdWstring(), std::wstring(c.shown));
    }
}

TEST(DescriptionLinks, NameValuePairsAreSplitAtTheFirstEqualsAndTrimmed) {
    std::vector<std::pair<std::string, std::string>> pairs;
    parseNameValue("line=12", 0, -1, pairs);
    parseNameValue("  a = b  ", 0, -1, pairs);
    parseNameValue("flag", 0, -1, pairs);
    parseNameValue("x&path=a=b&y", 2, 8, pairs);
    parseNameValue("short", 10, -1, pairs);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"line", "12"}, {"a", "b"}, {"flag", ""}, {"path", "a=b"}, {"", ""}};
    EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace vorn
