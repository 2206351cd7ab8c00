/*
 * Feeds markup to Dom::parse, to XmlFormat's stream and text readers and to the tokenizer, then
 * checks the tree, rendered by dump, or the reported failure position. Two tables drive the plain
 * cases: accepted documents with their trees, and rejected ones with line and column. Stream tests
 * go through readBytes and an XmlFormat, which carries settings in and the detected code page out.
 * The last test puts multi-byte characters around the piece boundaries of the stream and compares
 * the outcome with a parse of the same text in one piece.
 */
#include "framework/core/Archive.h"
#include "framework/core/XmlEntities.h"
#include "framework/core/XmlReader.h"
#include "framework/core/tests/XmlTestDump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vorn {
namespace {

using testing::dump;

struct ParseCase {
    const wchar_t* xml;
    // Written in dump's notation, so a change to that notation means editing these rows.
    const wchar_t* tree;
};

class XmlReaderParses : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlReaderParses, BuildsTheExpectedTree) {
    const ParseCase& c = GetParam();
    RCPtr<Dom> dom(new Dom);
    const XmlParseResult result = Dom::parse(*dom, String(c.xml));
    // Stops on failure, since a failed parse can leave a partial tree whose mismatch would only
    // add noise.
    ASSERT_TRUE(result.ok) << "line " << result.line << " column " << result.column;
    EXPECT_EQ(dump(*dom), std::wstring(c.tree));
}

// The rows fix several reader rules. Whitespace-only text is dropped and a run of whitespace
// becomes one space, but characters given by reference, such as &#10;, are kept. Adjacent CDATA
// sections merge, so x]] and >y come back as x]]>y. End tag names are not compared: an end tag
// named b closes a. Unknown or malformed references stay as written.
INSTANTIATE_TEST_SUITE_P(
    Constructs, XmlReaderParses,
    ::testing::Values(
        ParseCase{L"<a x='1' y=\"2\"/>", L"[a{x=1,y=2}]"},
        ParseCase{L"<a x='say \"hi\"' y=\"it's\"/>", L"[a{x=say \"hi\",y=it's}]"},
        ParseCase{L"<a>   </a>", L"[a]"},
        ParseCase{L"<a>t<b/>u</a>", L"[a[\"t\" b \"u\"]]"},
        ParseCase{L"<a> t <!-- c --> u <b/></a>", L"[a[\" t \" comment( c ) \" u \" b]]"},
        ParseCase{L"<a><![CDATA[x]]]]><![CDATA[>y]]></a>", L"[a[cdata(x]]>y)]]"},
        ParseCase{L"<a><![CDATA[]]><![CDATA[<&>]]]]></a>", L"[a[cdata(<&>]])]]"},
        ParseCase{L"<a></b>", L"[a]"},
        ParseCase{L"<a>a\r\n  b</a>", L"[a[\"a b\"]]"},
        ParseCase{L"<a>a&#10;b&#x9;c&#13;</a>", L"[a[\"a\nb\tc\r\"]]"},
        ParseCase{L"<a>&nbsp;x</a>", L"[a[\" x\"]]"},
        ParseCase{L"<a>&lt;&amp;&gt;&quot;&apos;&eacute;&euro;&dollar;</a>", L"[a[\"<&>\"'\u00e9\u20ac$\"]]"},
        // Decoded once: an escaped reference stays a reference.
        ParseCase{L"<a v='&amp;lt;'>&amp;lt;&amp;#65;</a>", L"[a{v=&lt;}[\"&lt;&#65;\"]]"},
        ParseCase{L"<a>&cr;&lf;&tab;</a>", L"[a[\"\r\n\t\"]]"},
        ParseCase{L"<a>&unknown; &#xZZ; & &#;</a>", L"[a[\"&unknown; &#xZZ; & &#;\"]]"},
        ParseCase{L"<a>&#x1F600;&#xD83D;&#xDE00;</a>", L"[a[\"\U0001F600\U0001F600\"]]"},
        ParseCase{L"<\u200Ename/>", L"[\u200Ename]"},
        ParseCase{L"<a b c='1'/>", L"[a{b=,c=1}]"},
        ParseCase{L"<a v=' x\t\n y '/>", L"[a{v= x y }]"},
        ParseCase{L"<?xml-stylesheet href='s.xsl'?><a/>", L"[a]"},
        // A document type is skipped: nothing it names is defined or fetched.
        ParseCase{L"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>&xxe;</a>", L"[a[\"&xxe;\"]]"},
        ParseCase{L"<!-- top --><a/><!-- after -->", L"[comment( top ) a comment( after )]"}));

struct FailCase {
    const wchar_t* xml;
    // Counts from 1, with a CRLF pair as a single line break.
    int line;
    // Counts from 0 and points at the character that could not be accepted, such as the d at index
    // 5 of the unquoted value, or just past the last character when the input runs out.
    int column;
};

class XmlReaderRejects : public ::testing::TestWithParam<FailCase> {};

TEST_P(XmlReaderRejects, ReportsLineAndColumn) {
    const FailCase& c = GetParam();
    RCPtr<Dom> dom(new Dom);
    const XmlParseResult result = Dom::parse(*dom, String(c.xml));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(result.column, c.column);
}

// In the last row the document type ends at the first >, index 27, so the ] at 28 is stray text at
// the top level.
INSTANTIATE_TEST_SUITE_P(
    MalformedAndTruncated, XmlReaderRejects,
    ::testing::Values(
        FailCase{L"", 1, 0},
        FailCase{L"x<a/>", 1, 0},
        FailCase{L"<a><!-- a -- b --></a>", 1, 12},
        FailCase{L"<a>", 1, 3},              // never closed
        FailCase{L"<a/></a>", 1, 7},         // stray end tag
        FailCase{L"<a>\n<b c=d/>\n</a>", 2, 5},  // unquoted value
        FailCase{L"<a>\r\n<1/></a>", 2, 1},
        FailCase{L"<a><b", 1, 5},            // truncated inside a tag
        FailCase{L"<a/><!-- x", 1, 10},      // truncated comment
        FailCase{L"<a><![CDATA[x]]</a>", 1, 19},
        FailCase{L"<a><![CDATX[x]]></a>", 1, 10},
        FailCase{L"<a x='1></a>", 1, 12},
        FailCase{L"<a>< b/></a>", 1, 4},
        FailCase{L"<a><?pi?>text</a>", 1, 9},  // an instruction returns to the top level
        FailCase{L"<!DOCTYPE a [<!ENTITY x \"y\">]><a/>", 1, 28}));

TEST(XmlReaderTest, NestingBeyondTheLimitIsAClearError) {
    auto nested = [](int depth) {
        std::wstring text;
        for (int i = 0; i < depth; ++i) text += L"<e>";
        for (int i = 0; i < depth; ++i) text += L"</e>";
        return String(text);
    };
    RCPtr<Dom> dom(new Dom);
    EXPECT_TRUE(Dom::parse(*dom, nested(kXmlMaxDepth)).ok);

    XmlParseResult result = Dom::parse(*dom, nested(kXmlMaxDepth + 1));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.tooDeep);
    // With a limit of 1000, the start tag that goes one too deep begins at index 3000, and the
    // failure is placed on its closing >, at 3002.
    EXPECT_EQ(result.column, kXmlMaxDepth * 3 + 2);
    const String message = DomXmlException(result).message();
    // The number is spelled out here and must be edited if kXmlMaxDepth changes.
    EXPECT_NE(message.Find(L"nested more than 1000 levels"), wxNOT_FOUND) << message;
}

// format works in both directions: its settings steer the read, and the code page found in the
// bytes is stored back into it. Unless throwOnError is switched off, malformed input throws
// instead of returning a result.
XmlParseResult readBytes(Dom& dom, const std::string& bytes, XmlFormat& format) {
    std::istringstream in(bytes);
    return format.read(dom, in);
}

TEST(XmlReaderTest, ReadsEveryEncodingWithOrWithoutByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t codePage;
    };
    const std::string e9 = "\xC3\xA9";
    // Strings with zero bytes need an explicit length or they would end at the first zero: 18 is a
    // two-byte mark plus eight two-byte characters. The UTF-32 mark begins with the same FF FE as
    // the UTF-16 one, so a reader has to rule out the longer mark first.
    const Case cases[] = {
        {"utf-8", "<a>" + e9 + "</a>", 65001},
        {"utf-8 mark", "\xEF\xBB\xBF<a>" + e9 + "</a>", 65001},
        {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>" + e9 + "</a>", 65001},
        {"latin-1 declared in lower case", "<?xml version='1.0' encoding='iso-8859-1'?>\n<a>\xE9</a>", 28591},
        {"utf-16le mark", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), 1200},
        {"utf-16be mark", std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), 1201},
        {"utf-32le mark", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20), 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RCPtr<Dom> dom(new Dom);
        // A new format for each case, so a code page left by the previous read cannot satisfy the
        // check.
        XmlFormat format;
        ASSERT_TRUE(readBytes(*dom, c.bytes, format).ok);
        EXPECT_EQ(format.codePage, c.codePage);
        // This input is a lone element without text.
        if (std::string(c.name) == "utf-32le mark")
            EXPECT_EQ(dump(*dom), L"[a]");
        else
            EXPECT_EQ(dump(*dom), L"[a[\"\u00e9\"]]");
    }
}

TEST(XmlReaderTest, PositionsCountFromTheStartOfTheFile) {
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    format.throwOnError = false;
    XmlParseResult result = readBytes(*dom, "<?xml version=\"1.0\"?>\n<a>\n<b></a", format);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 3);
    EXPECT_EQ(result.column, 6);

    // The declaration fills 21 columns, and the seven characters after it bring the end of input
    // to column 28.
    result = readBytes(*dom, "<?xml version=\"1.0\"?><a>&</b", format);
    EXPECT_EQ(result.line, 1);
    EXPECT_EQ(result.column, 28);
}

TEST(XmlReaderTest, ReadThrowsTheParseFailureAndKeepsWhatWasBuilt) {
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    try {
        readBytes(*dom, "<a><b/>\n<c x=y/></a>", format);
        FAIL() << "no exception";
    } catch (const DomXmlException& e) {
        EXPECT_EQ(e.message(), String(L"Parse failed at line: 2, column: 5"));
    }
    // c was attached before its attribute failed, so it is present without x; a is present
    // although its end tag was never reached.
    EXPECT_EQ(dump(*dom), L"[a[b c]]");
}

TEST(XmlReaderTest, EmptyStreamIsAnEmptyDocument) {
    RCPtr<Dom> dom(new Dom);
    // Gives the Dom earlier content, so the check also shows that the read clears it.
    Dom::parse(*dom, String(L"<old/>"));
    XmlFormat format;
    EXPECT_TRUE(readBytes(*dom, "", format).ok);
    EXPECT_EQ(dump(*dom), L"");
}

TEST(XmlReaderTest, UnterminatedDeclarationIsNotSkipped) {
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    format.throwOnError = false;
    EXPECT_FALSE(readBytes(*dom, "<?xml version=\"1.0\"", format).ok);
}

TEST(XmlReaderTest, UnknownCodePageIsRefused) {
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    // Nothing in the bytes names an encoding, so the format's own code page is the one that
    // counts.
    format.codePage = 1252;
    try {
        readBytes(*dom, "<a/>", format);
        FAIL() << "no exception";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.message(), String(L"Unhandled codepage"));
    }
}

TEST(XmlReaderTest, EscapeEntitiesOffKeepsSourceText) {
    RCPtr<Dom> dom(new Dom);
    XmlFormat format;
    format.escapeEntities = false;
    ASSERT_TRUE(format.parse(*dom, String(L"<a v='&amp;'>x  &lt;</a>")).ok);
    // Whitespace is kept along with the references: both spaces after x survive, where the default
    // would leave one.
    EXPECT_EQ(dump(*dom), L"[a{v=&amp;}[\"x  &lt;\"]]");
}

TEST(XmlReaderTest, DeclarationReaderReadsPseudoAttributes) {
    const std::string text = "<?xml version='1.1' encoding=\"ISO-8859-1\" standalone='no' ?>";
    // 65001 is only the starting value; the encoding pseudo-attribute replaces it with 28591.
    XmlDeclarationReader reader(65001);
    XmlTokenizer<char, XmlDeclarationReader> tokenizer(reader);
    EXPECT_TRUE(tokenizer.run(text.data(), text.data() + text.size()).ok);
    EXPECT_EQ(reader.version, "1.1");
    EXPECT_EQ(reader.codePage, 28591);
    EXPECT_FALSE(reader.standalone);
}

// UTF-8 is read from the stream a piece at a time: characters of two to
// four bytes and ill-formed sequences put across every position around a
// piece's end (64 KiB, and again further on) read as the whole text decoded
// at once does, and a failure after them is placed as in one piece.
TEST(XmlReaderTest, LongUtf8TextReadsAsInOnePieceWhereverItsCharactersFall) {
    // Three well-formed characters of two, three and four bytes, then ill-formed input: cut-off
    // sequences, bytes that never occur in UTF-8, an encoded surrogate and stray continuation
    // bytes.
    const std::string runs[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE0\x80",
                                "\xF0\x9F\x98", "\xFF\xFE", "\xED\xA0\x80", "\x80\x80\x80\x80\x80"};
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>";
    for (const std::string& run : runs) {
        for (std::size_t shift = 0; shift < 6; ++shift) {
            std::string content;
            for (std::size_t end : {std::size_t(65536), std::size_t(3 * 65536)}) {
                // Pads so that the first run starts shift bytes before the piece's end, with head
                // counted in. At shift 1 a two-byte character starts at offset 65535 and its
                // second byte falls into the next piece.
                content.append(end - shift - head.size() - content.size(), 'x');
                for (int k = 0; k < 3; ++k) content += run;
            }
            content += "y";
            const std::string bytes = head + content + "<b>\n<c x=y/></b></a>";
            std::wstring expected;
            // Decoding the content in one go gives the reference, so the test does not fix what
            // ill-formed bytes turn into.
            ASSERT_TRUE(codePageToWide(65001, content.data(), content.size(), expected));

            RCPtr<Dom> dom(new Dom);
            XmlFormat format;
            format.throwOnError = false;
            const XmlParseResult result = readBytes(*dom, bytes, format);
            SCOPED_TRACE(::testing::PrintToString(run) + " shifted by " + std::to_string(shift));
            const DomNode* a = dom->documentNode().firstChild();
            ASSERT_TRUE(a && a->asElement() && a->asComposite()->firstChild());
            const DomText* text = a->asComposite()->firstChild()->asText();
            ASSERT_TRUE(text);
            // Comparing to a bool keeps a failure from printing two strings of nearly 200,000
            // characters.
            EXPECT_TRUE(text->text().ToStdWstring() == expected);

            // The characters after the declaration given as text, which is
            // parsed in one piece: the same failure at the same place.
            RCPtr<Dom> whole(new Dom);
            XmlFormat wholeFormat;
            wholeFormat.throwOnError = false;
            const XmlParseResult wholeResult =
                wholeFormat.parse(*whole, String(L"\n<a>" + expected + L"<b>\n<c x=y/></b></a>"));
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(wholeResult.ok);
            EXPECT_EQ(result.line, 3);
            EXPECT_EQ(result.line, wholeResult.line);
            EXPECT_EQ(result.column, wholeResult.column);
            EXPECT_EQ(dump(*dom), dump(*whole));
        }
    }
}

}  // namespace
}  // namespace vorn
