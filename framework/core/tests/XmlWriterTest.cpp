/*
 * Builds trees by hand or by parsing, writes them through XmlFormat or an element's own toXml, and
 * compares the result with exact text or bytes. Where output has to be readable again, it is
 * parsed back and the two trees are compared through dump. The helpers written and parsed cover
 * the two directions for text, while the code page tests go through streams.
 */
#include "framework/core/XmlWriter.h"
#include "framework/core/XmlEntities.h"
#include "framework/core/tests/XmlTestDump.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn {
namespace {

using testing::dump;

const wchar_t kDeclaration[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Works on a copy of the caller's format; with none given, the output has a declaration and no
// layout.
String written(const Dom& dom, XmlFormat format = XmlFormat()) {
    String out;
    format.toString(dom, out);
    return out;
}

RCPtr<Dom> parsed(const String& text) {
    RCPtr<Dom> dom(new Dom);
    const XmlParseResult result = Dom::parse(*dom, text);
    // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
    // recorded and the caller still gets the Dom.
    EXPECT_TRUE(result.ok) << text << " line " << result.line << " column " << result.column;
    return dom;
}

TEST(XmlWriterTest, EmptyDocumentIsOnlyTheDeclaration) {
    RCPtr<Dom> dom(new Dom);
    EXPECT_EQ(written(*dom), String(kDeclaration));
}

TEST(XmlWriterTest, PrettyPrintIndentsChildrenAndClosingTags) {
    auto dom = parsed(String(L"<a><b/><c><d/></c><e>x</e></a>"));
    XmlFormat format;
    format.prettyPrint = true;
    // Child elements get lines of their own, but e, which holds only text, stays on one line,
    // since added whitespace would become part of that text.
    EXPECT_EQ(written(*dom, format),
              String(kDeclaration) + L"\n<a>\n\t<b/>\n\t<c>\n\t\t<d/>\n\t</c>\n\t<e>x</e>\n</a>\n");
    format.useTabs = false;
    // With tabs off, each level adds this many spaces, so d, two levels down, gets four.
    format.indentWidth = 2;
    format.writeDeclaration = false;
    EXPECT_EQ(written(*dom, format), String(L"<a>\n  <b/>\n  <c>\n    <d/>\n  </c>\n  <e>x</e>\n</a>\n"));
}

TEST(XmlWriterTest, PrettyPrintIndentsAfterALiteralTrailingLineFeed) {
    RCPtr<Dom> dom(new Dom);
    auto* outer = static_cast<DomElement*>(dom->documentNode().append(new DomElement(String(L"o"))));
    auto* a = static_cast<DomElement*>(outer->append(new DomElement(String(L"a"))));
    auto* text = static_cast<DomText*>(a->append(new DomText(String(L"x\n"))));
    // Raw text is written as it is, so the line feed ends the content of a and the end tag is
    // indented on a new line.
    text->raw = true;
    XmlFormat format;
    format.prettyPrint = true;
    format.writeDeclaration = false;
    EXPECT_EQ(written(*dom, format), String(L"<o>\n\t<a>x\n\t</a>\n</o>\n"));
}

struct EscapeCase {
    const wchar_t* text;
    const wchar_t* attribute;   // in attribute, preserving spaces
    const wchar_t* plain;       // text, not preserving spaces
    const wchar_t* spaced;      // text, preserving spaces
};

// The reader drops blank text and shrinks runs of whitespace, so where spaces are preserved, one
// at either end or after a plain space is written as &nbsp;, which decodes to an ordinary space.
// Four spaces between a and b become plain, reference, plain, reference. Since nbsp means 0x20
// here, a real no-break space is written as &#xA0;. Double quotes are escaped only in attributes,
// which the writer delimits with them.
TEST(XmlWriterTest, EscapesEachFormAsTheReaderExpects) {
    const EscapeCase cases[] = {
        {L"", L"", L"", L""},
        {L" ", L"&nbsp;", L" ", L"&nbsp;"},
        {L"  ", L"&nbsp;&nbsp;", L"  ", L"&nbsp;&nbsp;"},
        {L"a   b", L"a &nbsp; b", L"a   b", L"a &nbsp; b"},
        {L"a    b", L"a &nbsp; &nbsp;b", L"a    b", L"a &nbsp; &nbsp;b"},
        {L"a ", L"a&nbsp;", L"a ", L"a&nbsp;"},
        {L"x & <y>", L"x &amp; &lt;y&gt;", L"x &amp; &lt;y&gt;", L"x &amp; &lt;y&gt;"},
        {L"\"it's\"", L"&quot;it's&quot;", L"\"it's\"", L"\"it's\""},
        {L"a\tb\nc\rd", L"a&#x9;b&#xA;c&#xD;d", L"a\tb\nc\rd", L"a&#x9;b&#xA;c&#xD;d"},
        {L"\u00e9\u00a0\u0001\u20ac\U0001F600", L"&eacute;&#xA0;&#x1;&euro;&#x1F600;",
         L"&eacute;&#xA0;&#x1;&euro;&#x1F600;", L"&eacute;&#xA0;&#x1;&euro;&#x1F600;"},
    };
    XmlFormat format;
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
        String result;
        // Each of the three calls replaces what result held, so one string can serve them all.
        format.escapeAttribute(String(c.text), result);
        EXPECT_EQ(result, String(c.attribute));
        format.escapeText(String(c.text), result);
        EXPECT_EQ(result, String(c.plain));
        format.escapeSpacedText(String(c.text), result);
        EXPECT_EQ(result, String(c.spaced));
    }
}

TEST(XmlWriterTest, EntityEncoderAndDecoderAreInverse) {
    EXPECT_EQ(xmlEntityTable().size(), 254u);
    EXPECT_EQ(xmlEntityCode(L"nbsp"), 0x20);
    EXPECT_EQ(xmlEntityCode(L"thetasym"), 0x3D1);
    EXPECT_EQ(xmlEntityCode(L"nope"), -1);
    std::wstring all;
    // Starts at 1 and ends below the surrogate range, so each value is a character of its own; the
    // next line adds one that needs more than 16 bits.
    for (wchar_t c = 1; c < 0x3000; ++c) all += c;
    all += L"\U0001F600";
    const String encoded = encodeEntities(String(all), L"");
    EXPECT_EQ(decodeEntities(encoded), String(all));
    // The apostrophe, named in the second argument, stays; the double quote becomes a reference
    // and the tab is left alone.
    EXPECT_EQ(encodeEntities(String(L"'\"\t"), L"'"), String(L"'&quot;\t"));
}

TEST(XmlWriterTest, CDataIsSplitAroundItsTerminatorAndReadsBack) {
    RCPtr<Dom> dom(new Dom);
    auto* a = static_cast<DomElement*>(dom->documentNode().append(new DomElement(String(L"a"))));
    // Each ]]> is cut between ]] and >, because a section cannot contain its own terminator. The
    // reader joins the pieces into one node again.
    a->append(new DomCDATA(String(L"x]]>y]]>")));
    // Comments are not written, so this node leaves no trace in the output.
    a->append(new DomComment(String(L"dropped")));
    XmlFormat format;
    format.writeDeclaration = false;
    const String text = written(*dom, format);
    EXPECT_EQ(text, String(L"<a><![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>]]></a>"));
    EXPECT_EQ(dump(*parsed(text)), L"[a[cdata(x]]>y]]>)]]");
}

TEST(XmlWriterTest, DocumentWithEveryConstructSurvivesARoundTrip) {
    RCPtr<Dom> dom(new Dom);
    auto* root = static_cast<DomElement*>(dom->documentNode().append(new DomElement(String(L"r\u00e9"))));
    root->setAttribute(String(L"plain"), String(L"v"));
    root->setAttribute(String(L"tricky"), String(L"  \"q\" 'a' <&>\ttab\nline\r\n  end "));
    root->setAttribute(String(L"empty"), String(L""));
    root->append(new DomText(String(L" lead  and\ttrail\n ")));
    auto* child = static_cast<DomElement*>(root->append(new DomElement(String(L"child"))));
    // This text only looks like references. Its ampersands must be escaped on writing, or reading
    // would turn &#65; into A.
    child->append(new DomText(String(L"\u20ac \U0001F600 &amp; &#65;")));
    root->append(new DomCDATA(String(L"<raw> ]]> & stuff")));
    root->append(new DomElement(String(L"empty")));
    root->append(new DomText(String(L"x")));

    for (bool pretty : {false, true}) {
        SCOPED_TRACE(pretty ? "pretty" : "compact");
        XmlFormat format;
        format.prettyPrint = pretty;
        RCPtr<Dom> back = parsed(written(*dom, format));
        // Pretty printing adds layout to mixed content, so only the compact
        // form compares whole.
        if (!pretty) {
            EXPECT_EQ(dump(*back), dump(*dom));
        }
        // child holds only text, so pretty printing adds nothing inside it and it compares equal
        // in both modes.
        EXPECT_EQ(dump(*back->documentElement()->firstChildElement(String(L"child"))),
                  dump(*root->firstChildElement(String(L"child"))));
        EXPECT_EQ(back->documentElement()->attribute(String(L"tricky")), root->attribute(String(L"tricky")));
    }
}

// A name cannot contain references, so its é is written in the bytes of the code page, one or two
// here, while the same letter in text becomes &eacute; in each case.
TEST(XmlWriterTest, BytesFollowTheCodePage) {
    RCPtr<Dom> dom(new Dom);
    auto* e = static_cast<DomElement*>(dom->documentNode().append(new DomElement(String(L"\u00e9"))));
    e->append(new DomText(String(L"\u00e9")));
    struct Case {
        int32_t codePage;
        std::string bytes;
    };
    const Case cases[] = {
        {1252, "<?xml version=\"1.0\" encoding=\"\" standalone=\"yes\" ?><\xE9>&eacute;</\xE9>"},
        {65001, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><\xC3\xA9>&eacute;</\xC3\xA9>"},
        {28591, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\" ?><\xE9>&eacute;</\xE9>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        XmlFormat format;
        format.codePage = c.codePage;
        std::ostringstream out;
        format.write(*dom, out);
        EXPECT_EQ(out.str(), c.bytes);
    }
}

TEST(XmlWriterTest, Utf16OutputReadsBack) {
    auto dom = parsed(String(L"<a k='\u4e2d'>\U0001F600 x</a>"));
    for (int32_t codePage : {1200, 1201, 12000, 12001}) {
        SCOPED_TRACE(codePage);
        XmlFormat writer;
        writer.codePage = codePage;
        std::ostringstream out;
        // A file of these encodings starts with its mark.
        if (codePage == 1200) out << std::string("\xFF\xFE", 2);
        if (codePage == 1201) out << std::string("\xFE\xFF", 2);
        // The explicit length keeps the zero bytes of the UTF-32 marks.
        if (codePage == 12000) out << std::string("\xFF\xFE\0\0", 4);
        if (codePage == 12001) out << std::string("\0\0\xFE\xFF", 4);
        writer.write(*dom, out);
        std::istringstream in(out.str());
        RCPtr<Dom> back(new Dom);
        // Starts from default settings, so the code page checked below has to come from the bytes.
        XmlFormat reader;
        ASSERT_TRUE(reader.read(*back, in).ok);
        EXPECT_EQ(reader.codePage, codePage);
        EXPECT_EQ(dump(*back), dump(*dom));
    }
}

// Both calls write a fragment without a declaration, and childrenToXml leaves out the element's
// own tags too.
TEST(XmlWriterTest, ElementAndChildrenToXmlUseTheDefaultFormat) {
    auto dom = parsed(String(L"<a x='1'><b>t</b><c/></a>"));
    String out;
    dom->documentElement()->toXml(out);
    EXPECT_EQ(out, String(L"<a x=\"1\"><b>t</b><c/></a>"));
    out.clear();
    dom->documentElement()->childrenToXml(out);
    EXPECT_EQ(out, String(L"<b>t</b><c/>"));
}

TEST(XmlWriterTest, TooDeepTreeIsAnErrorNotACrash) {
    RCPtr<Dom> dom(new Dom);
    DomComposite* node = &dom->documentNode();
    // Moves down to the new element each time, giving a chain five levels past the limit. Building
    // by append does not stop at that limit, so the writer has to check the depth itself.
    for (int i = 0; i < kXmlMaxDepth + 5; ++i)
        node = static_cast<DomComposite*>(node->append(new DomElement(String(L"e"))));
    XmlFormat format;
    String out;
    EXPECT_THROW(format.toString(*dom, out), Exception);
}

}  // namespace
}  // namespace vorn
