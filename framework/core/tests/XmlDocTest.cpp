/*
 * Exercises the document store, its writer and its cursor by parsing or building small documents
 * and comparing written bytes, decoded text or failures with literals. Nodes are plain uint32_t
 * numbers and text is an offset and length into the document's pool, so reading goes from node to
 * range to readText. Building follows a fixed order: add the node, store the text for it, then
 * attach the returned range with setText or setAttributeValue. Node 0 is the document itself, and
 * nextSibling also returns 0 at the end of a list.
 */
#include "framework/core/XmlDoc.h"
#include "framework/core/FsPath.h"

#include "framework/core/MemoryStream.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <cstring>
#include <string>

namespace vorn {
namespace {

// The declaration is switched off so that results can be compared with literals that hold nothing
// but the elements. Without pretty printing the output shows the stored form, with no added line
// breaks or tabs.
std::string write(const XmlDoc& doc, bool pretty = false) {
    TStdStringStream out;
    XmlDocWriter writer(doc, out);
    writer.setDeclaration(false);
    writer.setPrettyPrint(pretty);
    writer.write();
    return out.str();
}

// Callers pass literals, so the string is gone once the call returns while the document is still
// read; the document must therefore not refer to the caller's bytes. EXPECT rather than ASSERT
// lets the function still return a document after a failed load, with the position in the failure
// message.
XmlDoc parsed(const std::string& xml) {
    XmlDoc doc;
    const XmlDocResult result = doc.loadBytes(xml.data(), xml.data() + xml.size());
    EXPECT_TRUE(result.ok) << toStdString(result.message) << " at " << result.line << ":" << result.column;
    return doc;
}

// The text of a node's first child, read as the archive reads it.
std::string childText(XmlDoc& doc, uint32_t element, int flags = 0) {
    // Text after a child element, or in a second CDATA section, is a further sibling and is not
    // included.
    const uint32_t child = doc.firstChild(element);
    std::string out;
    const XmlDoc::Range range = doc.textRange(child);
    doc.readText(child, out, flags, range.offset, range.length);
    return out;
}

std::string attributeValue(XmlDoc& doc, uint32_t element, const std::string& name) {
    const uint32_t attribute = doc.findAttribute(element, name);
    std::string out;
    // An attribute is a node with two ranges: the one set by setText is its name, and valueRange
    // gives its value.
    const XmlDoc::Range range = doc.valueRange(attribute);
    doc.readText(attribute, out, 0, range.offset, range.length);
    return out;
}

TEST(XmlDocTest, LoadedDocumentWritesBackByteForByte) {
    const std::string xml =
        "<root a=\"1\" b='two' flag ><pre>  keep  </pre><t>a  &amp;  b</t><!-- note --><![CDATA[x<y]]><e/></root>";
    XmlDoc doc = parsed(xml);
    EXPECT_EQ(write(doc), xml);
    // A copy keeps names, texts, attribute order and flags.
    XmlDoc copy;
    // Both node arguments are 0, the document node, so the whole tree lands directly under the
    // copy's own document node.
    copy.copySubtree(doc, 0, 0);
    EXPECT_EQ(write(copy), xml);
    const uint32_t root = copy.firstChild(0);
    const uint32_t t = copy.nextSibling(copy.firstChild(root));
    // Decoding happens on reading, not on loading: the stored "a  &amp;  b" was written back with
    // its double spaces, yet reads as "a & b", with runs collapsed and the reference resolved.
    EXPECT_EQ(childText(copy, t), "a & b");
}

// Text beside elements, pretty-printed: each save and read gives the same
// document, the elements around it still indented.
TEST(XmlDocTest, TextBesideElementsKeepsItsFormThroughPrettySaves) {
    // wizard_layout mixes text with an element, so indentation put inside it would become part of
    // its text on the next read. other holds elements alone and can be indented freely.
    const std::string xml = "<layout><wizard_layout>abc<script>s</script>tail</wizard_layout><other><x/></other></layout>";
    std::string text = write(parsed(xml), true);
    // The first pretty save is the reference, since the source has no line breaks. Three more
    // rounds show up whitespace that would grow by a little with each save.
    const std::string first = text;
    for (int round = 0; round < 3; ++round) text = write(parsed(text), true);
    EXPECT_EQ(text, first);
    EXPECT_NE(first.find("<wizard_layout>abc<script>s</script>tail</wizard_layout>"), std::string::npos) << first;
    EXPECT_NE(first.find("\n\t<other>\n\t\t<x/>\n\t</other>"), std::string::npos) << first;
    XmlDoc doc = parsed(text);
    const uint32_t wizard = doc.firstChild(doc.firstChild(0));
    EXPECT_EQ(childText(doc, wizard), "abc");
}

TEST(XmlDocTest, AttributesKeepSourceOrderAndForm) {
    XmlDoc doc = parsed("<e first=\"1\" second='2' bare />");
    const uint32_t e = doc.firstChild(0);
    EXPECT_EQ(attributeValue(doc, e, "first"), "1");
    EXPECT_EQ(attributeValue(doc, e, "second"), "2");
    // NoValue lets the writer tell a bare name from one with an empty value, and so leave out the
    // equals sign.
    EXPECT_NE(doc.flags(doc.findAttribute(e, "bare")) & XmlDoc::NoValue, 0);
    EXPECT_EQ(write(doc), "<e first=\"1\" second='2' bare />");
    // Here the bare name is followed by another attribute, which must not be taken for its value.
    // The slash also comes without a space before it, unlike above, and both forms come back as
    // they were.
    XmlDoc middle = parsed("<e bare x='1'/>");
    EXPECT_EQ(write(middle), "<e bare x='1'/>");
}

TEST(XmlDocTest, WhitespaceOnlyTextBetweenElementsLeavesNoNode) {
    XmlDoc doc = parsed("<a>\n  <b/>\n  <c/>\n</a>");
    const uint32_t a = doc.firstChild(0);
    const uint32_t b = doc.firstChild(a);
    EXPECT_EQ(doc.kind(b), XmlDoc::Element);
    EXPECT_EQ(doc.kind(doc.nextSibling(b)), XmlDoc::Element);
    // A result of 0 after c shows that the line break before the end tag left no node either.
    EXPECT_EQ(doc.nextSibling(doc.nextSibling(b)), 0u);
}

// Reading trims the ends and collapses runs, so storing turns the whitespace that would be lost
// into references. In "a   b" the first space stays plain, the second becomes &nbsp; and the third
// is plain again; a space at either end becomes &nbsp;, which reads back as an ordinary space.
TEST(XmlDocTest, StoredWhitespaceSurvivesReading) {
    const struct {
        const wchar_t* text;
        const char* stored;
    } cases[] = {
        {L"\t\n   ", "&#x9;&#xA; &nbsp;&nbsp;"},
        {L"a   b", "a &nbsp; b"},
        {L" \t x", "&nbsp;&#x9;&nbsp;x"},
        {L" lead and trail ", "&nbsp;lead and trail&nbsp;"},
        // A reference leaves the space alternation where it was.
        {L"a < b & c > d", "a &lt;&nbsp;b &amp;&nbsp;c &gt;&nbsp;d"},
        {L"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        XmlDoc doc;
        const uint32_t e = doc.addChild(0, XmlDoc::Element);
        // storeRaw puts bytes in the pool without escaping, which suits names. For an element, the
        // range given to setText is its name.
        const XmlDoc::Range name = doc.storeRaw("t", 1);
        doc.setText(e, name.offset, name.length);
        const uint32_t t = doc.addChild(e, XmlDoc::Text);
        // The node is passed because its kind and the document's whitespace setting decide the
        // escaping. The returned range belongs to no node until setText attaches it.
        const XmlDoc::Range r = doc.storeText(t, String(c.text));
        doc.setText(t, r.offset, r.length);
        EXPECT_EQ(write(doc), std::string("<t>") + c.stored + "</t>");
        EXPECT_EQ(doc.readText(t, 0, r.offset, r.length), String(c.text));
        // And after a trip through the file form.
        XmlDoc back = parsed(write(doc));
        const uint32_t backT = back.firstChild(back.firstChild(0));
        const XmlDoc::Range br = back.textRange(backT);
        EXPECT_EQ(back.readText(backT, 0, br.offset, br.length), String(c.text));
    }
}

// UTF-8 text is stored as the same bytes as the same characters given
// wide, in text, in an attribute and where whitespace is kept; text with
// nothing to escape is stored as it is and reads back without decoding.
TEST(XmlDocTest, Utf8TextIsStoredAsItsCharacters) {
    const struct {
        const char* utf8;
        const char* text;       // stored in a text node
        const char* attribute;  // stored as an attribute value
        const char* kept;       // stored where whitespace is kept
    } cases[] = {
        {"plain words 12.5", "plain words 12.5", "plain words 12.5", "plain words 12.5"},
        {"", "", "", ""},
        {"a  b", "a &nbsp;b", "a &nbsp;b", "a  b"},
        {" x", "&nbsp;x", "&nbsp;x", " x"},
        {"x ", "x&nbsp;", "x&nbsp;", "x "},
        {" ", "&nbsp;", "&nbsp;", " "},
        {"it's \"q\"", "it's \"q\"", "it&apos;s &quot;q&quot;", "it's \"q\""},
        {"a<b&c>", "a&lt;b&amp;c&gt;", "a&lt;b&amp;c&gt;", "a&lt;b&amp;c&gt;"},
        {"t\tn\nr\r", "t&#x9;n&#xA;r&#xD;", "t&#x9;n&#xA;r&#xD;", "t\tn\nr\r"},
        {"\xC2\xB0" "C", "\xC2\xB0" "C", "\xC2\xB0" "C", "\xC2\xB0" "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const String wide = String::FromUTF8(c.utf8);
        // Place 0 is a text node, 1 an attribute value, and 2 a text node in a document that
        // preserves whitespace.
        for (int place = 0; place < 3; ++place) {
            const char* expected = place == 0 ? c.text : place == 1 ? c.attribute : c.kept;
            XmlDoc doc;
            // This comes before any text is stored because the escaping is chosen at that point:
            // with it on, "a  b" keeps two plain spaces instead of "a &nbsp;b".
            doc.setPreserveWhitespace(place == 2);
            const uint32_t e = doc.addChild(0, XmlDoc::Element);
            const uint32_t node = place == 1 ? doc.addAttribute(e) : doc.addChild(e, XmlDoc::Text);
            const XmlDoc::Range r = doc.storeText(node, std::string(c.utf8));
            if (place == 1)
                doc.setAttributeValue(node, r.offset, r.length);
            else
                doc.setText(node, r.offset, r.length);
            XmlDoc wideDoc;
            wideDoc.setPreserveWhitespace(place == 2);
            const uint32_t we = wideDoc.addChild(0, XmlDoc::Element);
            const uint32_t wideNode = place == 1 ? wideDoc.addAttribute(we) : wideDoc.addChild(we, XmlDoc::Text);
            const XmlDoc::Range wr = wideDoc.storeText(wideNode, wide);
            // Compares the pool bytes directly, so that the escapes are seen as stored, without
            // the writer in between.
            EXPECT_EQ(std::string(doc.poolData() + r.offset, r.length), expected) << "place " << place;
            EXPECT_EQ(std::string(wideDoc.poolData() + wr.offset, wr.length), expected) << "place " << place;
            EXPECT_EQ(doc.flags(node), wideDoc.flags(wideNode)) << "place " << place;
            // The flag must be set exactly when escaping changed the bytes: set for "a<b&c>",
            // clear for plain words and for the degree sign, whose two UTF-8 bytes are stored
            // unchanged.
            EXPECT_EQ((doc.flags(node) & XmlDoc::NeedsDecoding) != 0, std::string(expected) != c.utf8);
            EXPECT_EQ(doc.readText(node, 0, r.offset, r.length), wide) << "place " << place;
        }
    }
}

TEST(XmlDocTest, AttributeValuesEscapeQuotes) {
    XmlDoc doc;
    const uint32_t e = doc.addChild(0, XmlDoc::Element);
    const XmlDoc::Range name = doc.storeRaw("e", 1);
    doc.setText(e, name.offset, name.length);
    const uint32_t a = doc.addAttribute(e);
    const XmlDoc::Range an = doc.storeRaw("v", 1);
    doc.setText(a, an.offset, an.length);
    // Both kinds of quote are escaped, whichever delimiter the writer uses. The tab becomes &#x9;
    // because XML readers turn a literal tab in an attribute value into a space.
    const XmlDoc::Range value = doc.storeText(a, String(L"say \"hi\" it's\ttab"));
    doc.setAttributeValue(a, value.offset, value.length);
    EXPECT_EQ(write(doc), "<e v=\"say &quot;hi&quot; it&apos;s&#x9;tab\"/>");
    XmlDoc back = parsed(write(doc));
    EXPECT_EQ(attributeValue(back, back.firstChild(0), "v"), "say \"hi\" it's\ttab");
}

// Reference names match in any letter case, and numbers may be hexadecimal or decimal: &#x41; is A
// and &#66; is B. An unknown name stays in the text as written, and KeepReferences leaves known
// ones alone too.
TEST(XmlDocTest, ReferencesDecodeOnReading) {
    const struct {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<t>&AMP;&Lt;&#x41;&#66;</t>", "&<AB"},
        {"<t>x&nbsp;&tab;&lf;&cr;y</t>", "x \t\n\ry"},
        {"<t>&unknown; stays</t>", "&unknown; stays"},
        {"<t>  lead   inner   trail  </t>", "lead inner trail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlDoc doc = parsed(c.xml);
        EXPECT_EQ(childText(doc, doc.firstChild(0)), c.text);
    }
    XmlDoc doc = parsed("<t>a&amp;b</t>");
    EXPECT_EQ(childText(doc, doc.firstChild(0), XmlDoc::KeepReferences), "a&amp;b");
}

// The four documents load without error, since references are not looked at until the text is
// read; the failures therefore come from childText. D800 is half of a surrogate pair and no
// character by itself.
TEST(XmlDocTest, BadReferencesFail) {
    XmlDoc surrogate = parsed("<t>&#xD800;</t>");
    EXPECT_ANY_THROW(childText(surrogate, surrogate.firstChild(0)));
    XmlDoc longName = parsed("<t>&abcdefghi;</t>");
    try {
        childText(longName, longName.firstChild(0));
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        // The exact message is pinned. A nine-letter name overflows the buffer for reference
        // names, while the seven letters of "unknown" in the test above still fit.
        EXPECT_STREQ(e.what(), "Cant push_back SmallBuffer if allocation required");
    }
    XmlDoc empty = parsed("<t>a&;b</t>");
    EXPECT_THROW(childText(empty, empty.firstChild(0)), Exception);
    // The byte FF occurs in no valid UTF-8 sequence; loading lets it pass and reading refuses it.
    XmlDoc invalid = parsed("<t>a&amp;\xff</t>");
    EXPECT_THROW(childText(invalid, invalid.firstChild(0)), Exception);
}

TEST(XmlDocTest, CDataWithItsTerminatorIsSplitAndJoinsOnReading) {
    XmlDoc doc;
    const uint32_t e = doc.addChild(0, XmlDoc::Element);
    const XmlDoc::Range name = doc.storeRaw("c", 1);
    doc.setText(e, name.offset, name.length);
    const uint32_t cdata = doc.addChild(e, XmlDoc::CData);
    const XmlDoc::Range r = doc.storeText(cdata, String(L"a]]>b"));
    doc.setText(cdata, r.offset, r.length);
    // A section cannot contain its own terminator, so "]]>" is cut between the brackets and the
    // angle: the first section holds "a]]" and the second ">b".
    EXPECT_EQ(write(doc), "<c><![CDATA[a]]]]><![CDATA[>b]]></c>");
    EXPECT_EQ(doc.readText(cdata, 0, r.offset, r.length), String(L"a]]>b"));
    XmlDoc back = parsed(write(doc));
    const uint32_t first = back.firstChild(back.firstChild(0));
    const uint32_t second = back.nextSibling(first);
    // After parsing, the two sections are separate sibling nodes, so the caller has to join them:
    // "a]]" plus ">b". In the document that stored the text, one range covers both.
    EXPECT_EQ(childText(back, back.firstChild(0)) + [&] {
        std::string out;
        back.readText(second, out, 0, back.textRange(second).offset, back.textRange(second).length);
        return out;
    }(), "a]]>b");
}

// The message names the end tag that does not fit, not the element still open, and the second case
// counts the line break before it. Names beyond ASCII and unquoted values are refused here.
TEST(XmlDocTest, ParseErrorsNameTheOffendingTag) {
    const struct {
        const char* xml;
        const char* message;
        uint32_t line;
    } cases[] = {
        {"<a></a></b>", "Too many end tags (b)", 1},
        {"<a>\n<b></c></a>", "End tag does not match start tag (c)", 2},
        {"<a><b>", "Parse Failure", 1},
        {"<\xc3\xa9/>", "Parse Failure", 1},
        {"<a x=1/>", "Parse Failure", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        XmlDoc doc;
        TStdStringStream in;
        in.write(c.xml, static_cast<uint32_t>(std::strlen(c.xml)));
        // Rewinds the stream so that loading starts at the first byte written.
        in.seek(0, 0);
        const XmlDocResult result = doc.loadStream(in);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(toStdString(result.message), c.message);
        EXPECT_EQ(result.line, c.line);
    }
}

TEST(XmlDocTest, LoadFileRefusesOtherEncodings) {
    const testing_support::TempFolder folder("xmldoc");
    const std::filesystem::path& dir = folder.path();
    const std::string utf16 = (dir / "utf16.xml").string();
    const std::string utf8 = (dir / "utf8.xml").string();
    // The length is given because the UTF-16 text contains zero bytes; without it the string would
    // end at the first one, after three bytes.
    std::ofstream(utf16, std::ios::binary) << std::string("\xff\xfe<\0a\0/\0>\0", 10);
    std::ofstream(utf8, std::ios::binary) << "\xef\xbb\xbf<a>\xc3\xa9</a>";
    XmlDoc doc;
    try {
        doc.loadFile(fromNativePath(utf16));
        ADD_FAILURE();
    } catch (const Exception& e) {
        // what() is the message's ANSI form, which cannot hold every name.
        const String expected =
            String("Unsupported character encoding in file \"") + fromNativePath(utf16) + String("\"");
        EXPECT_EQ(e.message(), expected);
        EXPECT_EQ(std::string(e.what()), expected.toAnsi());
    }
    // The same document loads normally after the refused file, and the UTF-8 mark does not count
    // as content.
    ASSERT_TRUE(doc.loadFile(fromNativePath(utf8)).ok);
    EXPECT_EQ(childText(doc, doc.firstChild(0)), "\xc3\xa9");
}

// enter looks for the next child of that name after the one entered last, so repeated calls pass
// over x and reach the three i elements in document order. Each must be left again before its
// sibling can be entered.
TEST(XmlDocTest, CursorEntersRepeatedElementsInTurn) {
    auto doc = std::make_shared<XmlDoc>(parsed("<r><i n='1'/><x/><i n='2'/><i n='3'/></r>"));
    XmlDocCursor cursor(doc);
    ASSERT_TRUE(cursor.enter("r"));
    for (const char* expected : {"1", "2", "3"}) {
        ASSERT_TRUE(cursor.enter("i"));
        EXPECT_EQ(attributeValue(*doc, cursor.currentNode(), "n"), expected);
        cursor.leave();
    }
    EXPECT_FALSE(cursor.enter("i"));
    // next goes on after the child entered last, the third i.
    EXPECT_FALSE(cursor.next());
    // This starts over at the first child, so next then finds x, the sibling right after it.
    ASSERT_TRUE(cursor.enterFirstChild());
    cursor.leave();
    ASSERT_TRUE(cursor.next());
    EXPECT_TRUE(doc->nameEquals(cursor.currentNode(), "x"));
    // The first leave goes from x to r and the second from r to the document; there is nothing
    // above that, so the third returns false.
    EXPECT_TRUE(cursor.leave());
    EXPECT_TRUE(cursor.leave());
    EXPECT_FALSE(cursor.leave());
}

TEST(XmlDocTest, PrettyPrintIndentsNestedElements) {
    XmlDoc doc = parsed("<a><b><c>t</c></b></a>");
    TStdStringStream out;
    XmlDocWriter writer(doc, out);
    // One tab per level puts c behind two tabs. c holds text alone and stays on one line. The
    // declaration and the line breaks are the writer's defaults, which the write helper switches
    // off or sets itself.
    writer.setIndentation('\t', 1);
    writer.write();
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<a>\n\t<b>\n\t\t<c>t</c>\n\t</b>\n</a>\n");
}

}  // namespace
}  // namespace vorn
