/*
 * Checks HTML escaping, colour and URL parsing, the editor's command line and Base64, mostly by
 * running tables of inputs against expected results. Malformed input is part of the contract:
 * depending on the helper it passes through unchanged, returns false with the output untouched, or
 * throws. Only the editor test depends on the environment and on files.
 */
#include "framework/gui/shell/TextHelpers.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/services/text/Base64.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorn {
namespace {

TEST(HtmlTextTest, EscapeAndUnescape) {
    struct Case {
        const wchar_t* text;
        const wchar_t* escaped;
    };
    // Tab, carriage return and line feed pass through, while another control character such as
    // U+0001 becomes a hexadecimal reference. U+00A0 is also written as a number, although the
    // reader accepts its entity name.
    for (const Case& c : {Case{L"a<b", L"a&lt;b"}, Case{L"\u00A0", L"&#xA0;"}, Case{L"x y", L"x y"},
                          Case{L"\"&'", L"&quot;&amp;&apos;"}, Case{L"\u00E9", L"&eacute;"},
                          Case{L"tab\tline\r\n", L"tab\tline\r\n"}, Case{L"\u0001", L"&#x1;"}}) {
        EXPECT_EQ(htmlEscape(c.text), String(c.escaped)) << String(c.text);
    }
    // The second argument lists characters to leave alone: the angle brackets survive, the quotes
    // are still escaped.
    EXPECT_EQ(htmlEscape(L"<a href=\"x\">", L"<>"), String(L"<a href=&quot;x&quot;>"));
    EXPECT_TRUE(htmlNeedsEscape(L'<'));
    EXPECT_FALSE(htmlNeedsEscape(L'\t'));
    EXPECT_TRUE(htmlNeedsEscape(0x7F + 1));
    EXPECT_FALSE(htmlNeedsEscape(L'a'));

    // Here the second field holds the unescaped result. A reference that is unknown, lacks its
    // semicolon or has bad digits stays as it was typed.
    for (const Case& c : {Case{L"&nbsp;", L" "}, Case{L"a & b", L"a & b"}, Case{L"&#x41;&#66;", L"AB"},
                          Case{L"&nosuch;", L"&nosuch;"}, Case{L"&lt;tag&gt;", L"<tag>"}, Case{L"end &amp", L"end &amp"},
                          Case{L"&#xZZ;", L"&#xZZ;"}, Case{L"&dollar;&apos;", L"$'"}}) {
        EXPECT_EQ(htmlUnescape(c.text), String(c.escaped)) << String(c.text);
    }
}

TEST(ColourTextTest, WriteAndRead) {
    const ColourRgba red{255, 0, 0, 255};
    const ColourRgba halfRed{255, 0, 0, 128};
    // Alpha comes first in the hex form and last in the decimal one, and both omit it at 255. An
    // alpha of 128 gives the leading 80.
    EXPECT_EQ(colourToHex(red), String("#FF0000"));
    EXPECT_EQ(colourToHex(halfRed), String("#80FF0000"));
    EXPECT_EQ(colourToText(red), String("255, 0, 0"));
    EXPECT_EQ(colourToText(halfRed), String("255, 0, 0, 128"));

    struct Case {
        const char* text;
        bool ok;
        ColourRgba result;
    };
    // The odd alpha of 4 makes it visible when three decimal components leave the caller's alpha
    // in place.
    const ColourRgba old{1, 2, 3, 4};
    // Hex digits count up to the first bad one: "#ff0000zz" has six and reads as opaque red,
    // "#ff00zz00" has four and is refused. In the decimal form empty pieces are skipped, a fifth
    // number is ignored, and 266 keeps only its low byte, 266 - 256 = 10.
    for (const Case& c : {Case{"#ff0000", true, red}, Case{"#80ff0000", true, halfRed}, Case{"#ff00", false, old},
                          Case{"#ff0000zz", true, red}, Case{"#ff00zz00", false, old}, Case{"", false, old},
                          Case{"ff0000", false, old}, Case{"10, 20", false, old}, Case{" 10 , 20 ,30 ", true, {10, 20, 30, 4}},
                          Case{"10,20,30,40,50", true, {10, 20, 30, 40}}, Case{"10,,20,30", true, {10, 20, 30, 4}},
                          Case{"10,x,30", false, old}, Case{"266,0,0", true, {10, 0, 0, 4}}}) {
        ColourRgba out = old;
        EXPECT_EQ(colourFromText(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.result) << c.text;
    }
    // The round trip needs a colour whose alpha is written out. Opaque red would come back from
    // its decimal text with the alpha of 4 already in the target.
    ColourRgba back = old;
    ASSERT_TRUE(colourFromText(colourToText(halfRed), back));
    EXPECT_EQ(back, halfRed);
    ASSERT_TRUE(colourFromHex(colourToHex(halfRed), back));
    EXPECT_EQ(back, halfRed);
}

TEST(UrlPartsTest, SplitsAndLowerCases) {
    struct Case {
        const char* url;
        const char *scheme, *host, *path, *query;
    };
    // Scheme and host are lowered, path and query keep their case. Without "//" the whole text
    // lands in the scheme, so "MailTo:Someone" is lowered throughout.
    for (const Case& c : {Case{"HTTPS://Example.COM/Some/Path?a=B", "https", "example.com", "/Some/Path", "a=B"},
                          Case{"MailTo:Someone", "mailto:someone", "", "", ""},
                          Case{"file://host", "file", "host", "", ""},
                          Case{"ftp://h/p", "ftp", "h", "/p", ""}}) {
        UrlParts parts;
        parts.parse(c.url);
        EXPECT_EQ(parts.scheme, c.scheme) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
        EXPECT_EQ(parts.query, c.query) << c.url;
    }
}

TEST(CodeEditorTest, FoundOnThePathAndGivenAnArgumentVector) {
    testing_support::TempFolder folder;
    {
        // PATH holds the folder's name as the system's bytes, UTF-8 beyond
        // ASCII; the variable comes back when the block ends.
        testing_support::ScopedEnvironment environment;
        // The folder is still empty, so the search finds nothing and opening reports false.
        environment.set("PATH", folder.str());
        EXPECT_EQ(findVSCodeExecutable(), String());
        EXPECT_FALSE(openInVSCode("/tmp/x.js", 3, 4));  // the caller then shows the file itself

        const std::string code = folder.file("code");
        folder.put("code", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(code, std::filesystem::perms::owner_all);
        // The search must go on past a directory that does not exist, and must not reuse the empty
        // result from before.
        environment.set("PATH", "/nonexistent:" + folder.str());
        EXPECT_EQ(findVSCodeExecutable(), fromNativePath(code));
    }

    // The file name stays one argument, whatever it holds.
    const String file = "/tmp/a b\"; rm -rf x.js";
    // A line of -1 drops the column as well, so 5 does not appear; a column of -1 drops only
    // itself.
    EXPECT_EQ(vsCodeArguments("code", file, -1, 5), (std::vector<String>{"code", "-g", file}));
    EXPECT_EQ(vsCodeArguments("code", file, 12, -1), (std::vector<String>{"code", "-g", file + ":12"}));
    EXPECT_EQ(vsCodeArguments("code", file, 12, 3), (std::vector<String>{"code", "-g", file + ":12:3"}));
}

TEST(Base64HelperTest, RoundTripAndBadText) {
    std::string encoded;
    base64Encode("hello", 5, encoded);
    EXPECT_EQ(encoded, "aGVsbG8=");
    std::string decoded;
    base64Decode(encoded.data(), unsigned(encoded.size()), decoded);
    EXPECT_EQ(decoded, "hello");
    // Four characters is a valid length, so it is the "!" outside the alphabet that must cause the
    // exception.
    EXPECT_THROW(base64Decode("aG!s", 4, decoded), Exception);
}

}  // namespace
}  // namespace vorn
