/*
 * Builds documents in a Save archive and compares their text with literals, or parses literals in
 * a Load archive and reads the values back. ArchiveElement opens an element and closes it when it
 * goes out of scope, so the inner braces in the tests decide where an element ends, and they close
 * before the text is taken. Integer range cases run through ArchiveXml as well, which holds both
 * readers to the same bounds.
 */
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace vorn {
namespace {

// Returns the text without its XML declaration, so that expected literals hold just the content.
// The declaration is cut off by length; a different start fails the check but does not stop the
// cut, since EXPECT_EQ does not end the function.
std::string xmlOf(const ArchiveXmlDoc& archive) {
    std::string out;
    archive.toUtf8(out);
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
    EXPECT_EQ(out.rfind(declaration, 0), 0u);
    return out.substr(declaration.size());
}

ArchiveXmlDoc loaded(const std::string& xml) {
    ArchiveXmlDoc archive(Archive::Load);
    archive.fromUtf8(xml);
    return archive;
}

TEST(ArchiveXmlDocTest, TypedValuesAreWrittenAsTheirTexts) {
    ArchiveXmlDoc archive(Archive::Save);
    archive.setPrettyPrint(false);
    // The auto parameter keeps the type of the literal, so 0.1f, 4000000000u and int64_t are
    // written as their own types. The element closes when the lambda returns, which makes the
    // results siblings.
    auto put = [&](const wchar_t* name, auto value) {
        ArchiveElement element(archive, name);
        archive.writeValue(value);
    };
    // The float nearest to 0.1 is about 0.10000000149, so nine significant digits show
    // 0.100000001, while the double 0.1 comes out short.
    put(L"f", 0.1f);
    put(L"d", 0.1);
    put(L"one", 1.0);
    put(L"neg", -2.25);
    put(L"b", true);
    put(L"i", -42);
    put(L"u", 4000000000u);
    put(L"l", int64_t(-9000000000));
    EXPECT_EQ(xmlOf(archive), "<f>0.100000001</f><d>0.1</d><one>1</one><neg>-2.25</neg><b>1</b><i>-42</i><u>4000000000</u><l>-9000000000</l>");
}

TEST(ArchiveXmlDocTest, LargeDoublesAreWrittenWhole) {
    // Beyond the 128 characters of a fixed-size buffer the text is not cut.
    for (double value : {1e200, -1.7976931348623157e308, 1e-300}) {
        SCOPED_TRACE(value);
        ArchiveXmlDoc archive(Archive::Save);
        {
            ArchiveElement element(archive, L"v");
            archive.writeValue(value);
        }
        std::string xml;
        archive.toUtf8(xml);
        ArchiveXmlDoc reader = loaded(xml);
        ArchiveElement element(reader, L"v");
        double back = 0;
        reader.readValue(back);
        // The two large values meet this condition, the negative one through its second half, and
        // must come back exactly equal.
        if (value > 1e-100 || value < 0) EXPECT_EQ(back, value);
        else EXPECT_EQ(back, 0.0);  // sixteen decimals hold nothing of it
    }
}

// Numbers are parsed from the front and the rest is ignored: 12abc gives 12, and 0x1F gives 31
// through its prefix. The preset 7 shows which reads leave the variable alone: text without
// digits, empty text and an absent element.
TEST(ArchiveXmlDocTest, ReadsValuesAsTheCLibraryParsesThem) {
    ArchiveXmlDoc archive = loaded("<r><a>12abc</a><b>abc</b><c>0x1F</c><d>-1</d><e> 2.5e3x</e><f></f></r>");
    ArchiveElement root(archive, L"r");
    const struct {
        const wchar_t* name;
        int64_t expected;
    } signedCases[] = {{L"a", 12}, {L"b", 7}, {L"c", 31}, {L"d", -1}, {L"f", 7}, {L"absent", 7}};
    for (const auto& c : signedCases) {
        SCOPED_TRACE(String(c.name).ToStdString());
        int value = 7;
        ArchiveElement element(archive, c.name);
        archive.readValue(value);
        EXPECT_EQ(value, c.expected);
    }
    unsigned int u = 7;
    {
        ArchiveElement element(archive, L"d");  // the second d: none
    }
    {
        ArchiveElement element(archive, L"c");
        archive.readValue(u);
    }
    double d = 0;
    {
        // e stands before f, which was opened earlier, and is still found, while c is not found a
        // second time. A lookup thus depends on earlier matches of the same name, not on the last
        // element opened.
        ArchiveElement element(archive, L"e");
        archive.readValue(d);
    }
    EXPECT_EQ(u, 7u);  // c was entered already; the next c is absent
    EXPECT_EQ(d, 2500.0);
}

// What each XML reader makes of an element's integer text: the value read,
// or the text of the error that refused it (the value then stays 7).
template <class T>
std::string integerOutcome(bool doc, const std::string& text, T& value) {
    const std::string xml = "<v>" + text + "</v>";
    value = 7;
    try {
        if (doc) {
            ArchiveXmlDoc archive = loaded(xml);
            ArchiveElement element(archive, L"v");
            // signed char has its own read method, which takes a pointer. With if constexpr the
            // branch not taken is dropped for each T, so &value need not fit that pointer for
            // other types.
            if constexpr (std::is_same_v<T, signed char>)
                archive.readSignedChar(&value);
            else
                archive.readValue(value);
        } else {
            ArchiveXml archive(Archive::Load);
            archive.fromString(String::FromUTF8(xml.c_str()));
            ArchiveElement element(archive, L"v");
            if constexpr (std::is_same_v<T, signed char>)
                archive.readSignedChar(&value);
            else
                archive.readValue(value);
        }
    } catch (const Exception& e) {
        return toStdString(e.message());
    }
    return "";
}

template <class T>
void expectInteger(const std::string& text, std::optional<int64_t> expected) {
    // One call checks both readers, and nullopt asks for a refusal. Expected values travel as
    // int64_t, so uint64_t results above 9223372036854775807 cannot be stated as they are.
    for (const bool doc : {false, true}) {
        SCOPED_TRACE(text + (doc ? " (document reader)" : " (stream reader)") + " into " + typeid(T).name());
        T value = 0;
        const std::string error = integerOutcome(doc, text, value);
        if (expected) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(int64_t(value), *expected);
        } else {
            EXPECT_NE(error.find("\"" + text + "\""), std::string::npos) << "refused naming the text: " << error;
            EXPECT_EQ(int64_t(value), 7) << "the value is left as it was";
        }
    }
}

// A number that the type read cannot hold is refused by both readers, never
// cut to the type's bits; the bounds themselves read exactly.
TEST(ArchiveXmlDocTest, IntegersOutsideTheirTypesRangeAreRefused) {
    expectInteger<uint16_t>("70000", std::nullopt);
    // 65543 - 65536 is 7, the same as the preset, so the value check alone could not tell a cut
    // number from a refused one; the check of the error text does.
    expectInteger<uint16_t>("65543", std::nullopt);
    expectInteger<uint16_t>("-1", std::nullopt);
    expectInteger<uint16_t>("65535", 65535);
    expectInteger<uint16_t>("0x10", 16);
    expectInteger<int16_t>("32768", std::nullopt);
    expectInteger<int16_t>("-32769", std::nullopt);
    expectInteger<int16_t>("-32768", -32768);
    expectInteger<uint8_t>("256", std::nullopt);
    expectInteger<uint8_t>("300", std::nullopt);
    expectInteger<uint8_t>("255", 255);
    expectInteger<signed char>("128", std::nullopt);
    expectInteger<signed char>("-129", std::nullopt);
    expectInteger<signed char>("-128", -128);
    expectInteger<uint32_t>("4294967296", std::nullopt);
    expectInteger<uint32_t>("4294967295", 4294967295);
    expectInteger<int32_t>("2147483648", std::nullopt);
    expectInteger<int32_t>("-2147483648", -2147483648LL);
    expectInteger<uint64_t>("18446744073709551616", std::nullopt);
    // The C function strtoull accepts a minus sign and turns -1 into 18446744073709551615, so
    // refusing it takes a check of the sign itself.
    expectInteger<uint64_t>("-1", std::nullopt);
    expectInteger<int64_t>("9223372036854775808", std::nullopt);
    expectInteger<int64_t>("-9223372036854775808", std::numeric_limits<int64_t>::min());
}

TEST(ArchiveXmlDocTest, BooleansAndCharsAreStrict) {
    ArchiveXmlDoc archive = loaded("<r><t>true</t><o>0</o><x>True</x><c></c></r>");
    ArchiveElement root(archive, L"r");
    bool value = false;
    {
        ArchiveElement e(archive, L"t");
        archive.readValue(value);
        EXPECT_TRUE(value);
    }
    {
        ArchiveElement e(archive, L"o");
        // value still holds true from the read before, so false here shows that 0 was really
        // stored.
        archive.readValue(value);
        EXPECT_FALSE(value);
    }
    {
        ArchiveElement e(archive, L"x");
        try {
            archive.readValue(value);
            ADD_FAILURE();
        } catch (const ArchiveException& error) {
            EXPECT_STREQ(error.what(), "Invalid boolean value");
        }
    }
    ArchiveElement e(archive, L"c");
    char c = 'q';
    EXPECT_THROW(archive.readChar(&c), ArchiveException);
}

// XML forbids two hyphens in a row inside a comment, and a trailing hyphen would join those of the
// closing mark. A leading hyphen is refused as well. One archive serves all cases, so the final
// text also shows that refused comments leave nothing behind.
TEST(ArchiveXmlDocTest, CommentsMayNotHoldDoubleHyphens) {
    ArchiveXmlDoc archive(Archive::Save);
    for (const wchar_t* bad : {L"a--b", L"-a", L"a-"}) {
        SCOPED_TRACE(String(bad).ToStdString());
        try {
            archive.writeComment(String(bad));
            ADD_FAILURE();
        } catch (const ArchiveException& error) {
            EXPECT_EQ(std::string(error.what()), "Invalid comment: \"" + String(bad).ToStdString() + "\"");
        }
    }
    archive.writeComment(String(L"a-b & <c>"));
    archive.setPrettyPrint(false);
    EXPECT_EQ(xmlOf(archive), "<!--a-b & <c>-->");
}

// archiveStringAttribute writes or reads depending on the archive, so it serves both halves.
// Repeated names are not well-formed XML, yet they are written as given and this reader accepts
// them.
TEST(ArchiveXmlDocTest, AttributesOfOneNameAreKeptAndTheLastIsRead) {
    ArchiveXmlDoc archive(Archive::Save);
    archive.setPrettyPrint(false);
    {
        ArchiveElement element(archive, L"e");
        String first(L"1"), second(L"2");
        archiveStringAttribute(archive, L"v", first);
        archiveStringAttribute(archive, L"v", second);
    }
    const std::string xml = xmlOf(archive);
    EXPECT_EQ(xml, "<e v=\"1\" v=\"2\"/>");
    ArchiveXmlDoc reader = loaded(xml);
    ArchiveElement element(reader, L"e");
    String value;
    archiveStringAttribute(reader, L"v", value);
    EXPECT_EQ(value, String(L"2"));
}

TEST(ArchiveXmlDocTest, CDataTextRoundTrips) {
    ArchiveXmlDoc archive(Archive::Save);
    archive.setPrettyPrint(false);
    {
        ArchiveElement element(archive, L"s");
        ASSERT_TRUE(archive.beginCData());
        archive.writeString(String(L"first"));
        archive.writeString(String(L"if (a[b[0]]>1) x;"));  // replaces the text
        archive.endCData();
    }
    const std::string xml = xmlOf(archive);
    // The text contains the three characters that end a CDATA section, so it is split before the
    // greater-than sign: the first section ends with a[b[0]] and the second holds the rest.
    // Reading joins them again.
    EXPECT_EQ(xml, "<s><![CDATA[if (a[b[0]]]]><![CDATA[>1) x;]]></s>");
    // Read from the same document and from the file form.
    auto readBack = [](Archive& source) {
        ArchiveElement element(source, L"s");
        String text;
        EXPECT_TRUE(source.beginCData());
        source.readString(text);
        source.endCData();
        return text;
    };
    RCPtr<ArchiveMemento> sameDocument = archive.readerAtStart();
    EXPECT_EQ(readBack(*sameDocument), String(L"if (a[b[0]]>1) x;"));
    ArchiveXmlDoc parsed = loaded(xml);
    EXPECT_EQ(readBack(parsed), String(L"if (a[b[0]]>1) x;"));
}

// readString looks at the first child and no further. In a that is the element b, whose name is
// returned, and tail is not reached. The empty c replaces the preset with an empty string, and d
// loses its outer spaces.
TEST(ArchiveXmlDocTest, ElementReadsItsFirstChild) {
    ArchiveXmlDoc archive = loaded("<r><a><b/>tail</a><c/><d>  x  </d></r>");
    ArchiveElement root(archive, L"r");
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {{L"a", L"b"}, {L"c", L""}, {L"d", L"x"}};
    for (const auto& c : cases) {
        ArchiveElement element(archive, c.name);
        String text(L"unchanged");
        archive.readString(text);
        EXPECT_EQ(text, String(c.text));
    }
    // Inside an absent element every read finds nothing.
    ASSERT_FALSE(archive.openChild(L"z"));
    String text(L"unchanged");
    archive.readString(text);
    EXPECT_EQ(text, String(L"unchanged"));
    EXPECT_FALSE(archive.hasChild(L"a"));
    EXPECT_FALSE(archive.openAttribute(L"any"));
    EXPECT_FALSE(archive.openChild(L"a"));
    // A failed openChild still counts as a level, so the attempts on a and z need one closeChild
    // each to get back to r.
    archive.closeChild();
    archive.closeChild();
    EXPECT_TRUE(archive.hasChild(L"a"));
}

// A memento and its clone keep separate places. second is cloned before first reads anything, so
// it starts at item 1, and the two reads on first move neither second nor the archive.
TEST(ArchiveXmlDocTest, MementosReadIndependently) {
    ArchiveXmlDoc archive = loaded("<r><item>1</item><item>2</item><item>3</item></r>");
    ArchiveElement root(archive, L"r");
    RCPtr<ArchiveMemento> first = archive.createMemento();
    RCPtr<ArchiveMemento> second = first->clone();
    auto next = [](Archive& a) {
        ArchiveElement element(a, L"item");
        int value = 0;
        a.readValue(value);
        return value;
    };
    EXPECT_EQ(next(archive), 1);
    EXPECT_EQ(next(*first), 1);
    EXPECT_EQ(next(*first), 2);
    EXPECT_EQ(next(*second), 1);
    EXPECT_EQ(next(archive), 2);
    EXPECT_EQ(next(archive), 3);
}

TEST(ArchiveXmlDocTest, WhitespaceSurvivesUnlessAskedToEncode) {
    const String text(L"  two  spaces\tand tab ");
    for (bool encode : {true, false}) {
        SCOPED_TRACE(encode);
        ArchiveXmlDoc archive(Archive::Save);
        archive.setEncodeWhitespace(encode);
        {
            ArchiveElement element(archive, L"t");
            String copy = text;
            archive.writeValue(copy);
        }
        std::string xml;
        archive.toUtf8(xml);
        // Built by hand instead of through loaded, because the setting has to be in place before
        // fromUtf8 parses the text.
        ArchiveXmlDoc reader(Archive::Load);
        reader.setEncodeWhitespace(encode);
        reader.fromUtf8(xml);
        ArchiveElement element(reader, L"t");
        String back;
        reader.readString(back);
        EXPECT_EQ(back, text);
    }
}

// The destructor writes the file at the end of the block. element is declared after archive and so
// destroyed first, which closes it before the document is saved.
TEST(ArchiveXmlDocTest, FileArchiveSavesOnDestructionAndReportsCorruption) {
    const testing_support::TempFolder folder("archive-xmldoc");
    const std::filesystem::path& dir = folder.path();
    const String path = fromFsPath(dir / "layout.xml");
    {
        ArchiveXmlDoc archive(path, Archive::Save);
        ArchiveElement element(archive, L"layout");
        int width = 640;
        archiveIntAttribute(archive, L"width", width);
    }
    {
        ArchiveXmlDoc archive(path, Archive::Load);
        ArchiveElement element(archive, L"layout");
        int width = 0;
        EXPECT_TRUE(archiveIntAttribute(archive, L"width", width));
        EXPECT_EQ(width, 640);
    }
    std::ofstream((dir / "broken.xml").string()) << "<a>\n<b></c></a>";
    const String broken = fromFsPath(dir / "broken.xml");
    try {
        ArchiveXmlDoc archive(broken, Archive::Load);
        ADD_FAILURE();
    } catch (const ArchiveCorruptedException& e) {
        // what() is the message's ANSI form, which cannot hold every name.
        const String expected = String("Corrupted XML Archive:\n\n\"") + broken +
                                String("\"\n\nEnd tag does not match start tag (c)\n\nline: 2, col: 6");
        // On the second line the opening tag of b fills columns 1 to 3; the end tag begins at 4
        // and its name c stands at 6.
        EXPECT_EQ(e.message(), expected);
        EXPECT_EQ(std::string(e.what()), expected.toAnsi());
    }
}

// replayInto copies the attributes and children of the element the source stands in, here w, into
// the element open in the target. The tag w itself is not copied, so the result keeps the name
// copy.
TEST(ArchiveXmlDocTest, ReplaysIntoEitherArchive) {
    const std::string xml = "<r><w class=\"view\" n=\"1\"><title>A &amp; B</title><![CDATA[raw]]></w></r>";
    ArchiveXmlDoc source = loaded(xml);
    ArchiveElement root(source, L"r");
    ArchiveElement window(source, L"w");

    ArchiveXmlDoc same(Archive::Save);
    same.setPrettyPrint(false);
    {
        ArchiveElement element(same, L"copy");
        source.replayInto(same);
    }
    EXPECT_EQ(xmlOf(same), "<copy class=\"view\" n=\"1\"><title>A &amp; B</title><![CDATA[raw]]></copy>");

    ArchiveXml other(Archive::Save);
    {
        ArchiveElement element(other, L"copy");
        source.replayInto(other);
    }
    String text;
    other.toString(text, false);
    EXPECT_NE(text.Find(L"class=\"view\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"A &amp; B"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"raw"), wxNOT_FOUND) << text;
}

}  // namespace
}  // namespace vorn
