/*
 * Saves and loads ArchiveXml documents, as files through the fixture's own folder and in memory
 * through toString and fromString. A file save goes to a temporary file beside the target, which
 * is replaced by finish() or by the destructor, so the blocks around the archives decide when a
 * file is complete and may be loaded. Sample and the Window types describe their data in one
 * serialize function that runs in both directions. ArchiveElement closes its element at the end of
 * its scope, before the archive declared ahead of it is destroyed.
 */
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/tests/XmlTestDump.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::dump;

// GoogleTest builds a new fixture object for each test, so files made by one test are not carried
// to the next through these members.
class ArchiveXmlTest : public ::testing::Test {
protected:
    String path(const char* name) const { return fromFsPath(m_dir / name); }
    // Binary mode keeps line ends and byte order marks as they are on disk, so tests can compare
    // exact bytes. A file that cannot be opened gives an empty string.
    static std::string contents(const String& file) {
        std::ifstream in(toFsPath(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be opened by an archive right after.
    static void put(const String& file, const std::string& bytes) {
        std::ofstream(toFsPath(file), std::ios::binary) << bytes;
    }
    // Lists names without their folder and does not descend into subfolders. The order of a
    // directory listing is unspecified, so callers compare a single name or just the count.
    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) found.push_back(entry.path().filename());
        return found;
    }

    testing_support::TempFolder m_folder{"archive-xml"};
    // Has to stay below m_folder: members are initialized in the order of declaration, and this
    // one reads the folder's path.
    const fs::path m_dir = m_folder.path();
};

// A settings-like record with every kind of value.
struct Sample {
    int count = 0;
    double ratio = 0;
    bool flag = false;
    uint64_t big = 0;
    String title;
    String note;
    String script;
    std::vector<String> names;
    std::vector<unsigned char> bytes;

    // The helpers take references and either write the value or fill it, depending on the archive,
    // so saving and loading cannot drift apart in names. A new field has to be added here and in
    // filledSample, or the round trip compares nothing but its default.
    void serialize(Archive& a) {
        ArchiveElement root(a, L"sample");
        archiveIntAttribute(a, L"count", count);
        archiveDoubleAttribute(a, L"ratio", ratio);
        archiveBoolAttribute(a, L"flag", flag);
        archiveStringAttribute(a, L"title", title);
        {
            ArchiveElement e(a, L"big");
            Archive::transferValue(a, big);
        }
        {
            ArchiveElement e(a, L"note");
            Archive::transferValue(a, note);
        }
        Archive::serializeNamed(a, L"script", script);
        {
            ArchiveElement e(a, L"names");
            Archive::serializeList(a, names);
        }
        {
            ArchiveElement e(a, L"bytes");
            Archive::serializeList(a, bytes);
        }
    }
    // Compares all members, ratio by exact equality. The sample uses 0.125, an exact binary
    // fraction, so its decimal text loses nothing.
    bool operator==(const Sample&) const = default;
};

Sample filledSample() {
    Sample s;
    s.count = -42;
    s.ratio = 0.125;
    s.flag = true;
    s.big = 18446744073709551615ull;
    // Goes into an attribute, where an XML parser turns a raw tab or newline into a space and a
    // quote may end the value, so these characters survive only if they are written escaped.
    s.title = String(L"  Title \"quoted\" & 'single'\tand\nnewline ");
    // A parser folds a raw carriage return and newline into one newline, so the pair has to be
    // escaped too. The text also contains a literal entity, which must come back as five
    // characters and not as a bare ampersand.
    s.note = String(L"line one\r\nline  two\t\u00e9\u20ac\U0001F600 <tag> &amp;");
    s.script = String(L"if (a < b && c]]>d) { }\n");
    // The empty name in the middle must keep its place in the list, and the last one its outer
    // spaces.
    s.names = {String(L"one"), String(L""), String(L" three ")};
    s.bytes = {1, 2, 255};
    return s;
}

TEST_F(ArchiveXmlTest, SavedFileLoadsBackEveryValue) {
    const String file = path("settings.xml");
    Sample saved = filledSample();
    {
        ArchiveXml archive(file, Archive::Save);
        saved.serialize(archive);
    }
    Sample loaded;
    // Starts with other text, so the comparison also shows that loading replaces a value and does
    // not append to it.
    loaded.note = String(L"old");
    {
        ArchiveXml archive(file, Archive::Load);
        loaded.serialize(archive);
    }
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(files(), std::vector<fs::path>{"settings.xml"});  // no temporary file left
    EXPECT_EQ(contents(file).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><sample", 0), 0u);
}

// Users keep their settings under homes and folders named in their own
// letters; the save goes through a temporary file beside the target.
TEST_F(ArchiveXmlTest, SavesAndLoadsBackInFoldersNamedBeyondAscii) {
    // The names are given as UTF-8 bytes. One literal is split in two because a hexadecimal escape
    // takes in as many hex digits as follow, and the b of the next word is one.
    const struct {
        const char* folder;
        const char* file;
    } names[] = {{"h\xC3\xB6m\xC3\xA9 \xC3\xBC", "kalibrierung-\xC3\xA9.xml"},
                 {"\xC3\x9C" "bung \xC3\xB8", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.xml"},
                 {"caf\xC3\xA9", "caf\xC3\xA9.fin"}};
    for (const auto& name : names) {
        SCOPED_TRACE(name.file);
        fs::create_directories(m_dir / name.folder);
        const String file = fromFsPath(m_dir / name.folder / name.file);
        Sample saved = filledSample();
        {
            ArchiveXml archive(file, Archive::Save);
            saved.serialize(archive);
        }
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(m_dir / name.folder)) left.push_back(entry.path().filename());
        EXPECT_EQ(left, std::vector<fs::path>{name.file});  // the temporary file went
        Sample loaded;
        {
            ArchiveXml archive(file, Archive::Load);
            loaded.serialize(archive);
        }
        EXPECT_EQ(loaded, saved);
    }
}

// While the archive is open the old content stays readable under the target's name and the new
// document grows in a second file, hence two files before finish() and one after it.
TEST_F(ArchiveXmlTest, TargetStaysCompleteUntilFinish) {
    const String file = path("keep.xml");
    put(file, "<old/>");
    ArchiveXml archive(file, Archive::Save);
    Sample s = filledSample();
    s.serialize(archive);
    EXPECT_EQ(contents(file), "<old/>");
    EXPECT_EQ(files().size(), 2u);
    archive.finish();
    EXPECT_NE(contents(file).find("<sample"), std::string::npos);
    EXPECT_EQ(files().size(), 1u);
    archive.finish();  // a second call does nothing
}

TEST_F(ArchiveXmlTest, FailedFinalCopyIsAnErrorAndKeepsTheTemporaryFile) {
    const String file = path("target.xml");
    ArchiveXml archive(file, Archive::Save);
    std::vector<String> warnings;
    archive.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
    {
        ArchiveElement root(archive, L"data");
        String text(L"precious");
        Archive::transferValue(archive, text);
    }
    const String temporary = archive.temporaryPath();
    ASSERT_FALSE(temporary.empty());
    // The target turns into a folder: nothing can replace it.
    fs::remove(toFsPath(file));
    fs::create_directory(toFsPath(file));

    try {
        archive.finish();
        FAIL() << "no exception";
    } catch (const ArchiveException& e) {
        // The message has to name the temporary file, since that is where the data still is; the
        // check of its content below confirms it.
        EXPECT_NE(e.message().Find(temporary), wxNOT_FOUND) << e.message();
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], String(L"Failed to write to \"") + file + String(L"\")"));
    EXPECT_NE(contents(temporary).find("<data>precious</data>"), std::string::npos);
    EXPECT_NO_THROW(archive.finish());
}

TEST_F(ArchiveXmlTest, DestructorReportsAFailedCopyWithoutThrowing) {
    const String file = path("target.xml");
    // Declared outside the block, since the warning arrives from the archive's destructor and the
    // list must still exist then. A destructor that threw here would end the program, so the
    // signal is the one way this test learns of the failure.
    std::vector<String> warnings;
    {
        ArchiveXml archive(file, Archive::Save);
        archive.warnings().connect([&warnings](const String& text) { warnings.push_back(text); });
        ArchiveElement root(archive, L"data");
        fs::remove(toFsPath(file));
        fs::create_directory(toFsPath(file));
    }
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(files().size(), 2u);  // the folder and the kept temporary file
}

TEST_F(ArchiveXmlTest, UnwritableTargetFailsInTheConstructor) {
    const String file = path("missing-folder/settings.xml");
    try {
        ArchiveXml archive(file, Archive::Save);
        FAIL() << "no exception";
    } catch (const ArchiveInvalidFileException& e) {
        // A result of 0 means that the message starts with this text. The error number after it
        // comes from the system and is left out of the comparison.
        EXPECT_EQ(e.message().Find(String(L"Failed to open \"") + file + String(L"\" for writing. Win32 last error: ")),
                  0);
    }
    try {
        ArchiveXml archive(path("absent.xml"), Archive::Load);
        FAIL() << "no exception";
    } catch (const ArchiveInvalidFileException& e) {
        EXPECT_EQ(e.message(), String(L"Failed to open \"") + path("absent.xml") + String(L"\" for reading"));
    }
}

// The archive is destroyed while the exception unwinds the stack, and in that case it must not
// finish the save: the document is incomplete, though its element gets closed on the way out.
// Unlike after a failed final copy, the temporary file is removed.
TEST_F(ArchiveXmlTest, PassEndingInAnExceptionLeavesTheTargetUntouched) {
    const String file = path("keep.xml");
    put(file, "<old/>");
    try {
        ArchiveXml archive(file, Archive::Save);
        ArchiveElement root(archive, L"partial");
        throw std::runtime_error("serialize failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(contents(file), "<old/>");
    EXPECT_EQ(files(), std::vector<fs::path>{"keep.xml"});
}

TEST_F(ArchiveXmlTest, CorruptedFileNamesThePathAndThePosition) {
    const String file = path("bad.xml");
    // The value of x has no quotes, which XML requires, so parsing breaks on the second line.
    put(file, "<a>\n  <b x=1/></a>");
    try {
        ArchiveXml archive(file, Archive::Load);
        FAIL() << "no exception";
    } catch (const ArchiveCorruptedException& e) {
        EXPECT_EQ(e.message(), String(L"Corrupted XML Archive:\n\n\"") + file +
                                   String(L"\"\n\nParse failed at line: 2, column: 7"));
    }
}

TEST_F(ArchiveXmlTest, ByteOrderMarksSelectTheEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        int32_t codePage;
    };
    // The UTF-16 case passes its length because the bytes contain zeros, at the first of which a
    // plain C string would end: two bytes of mark and eight characters of two bytes make 18.
    // Without a mark the text is taken as UTF-8, code page 65001.
    const Case cases[] = {
        {"plain", "<v>\xC3\xA9</v>", 65001},
        {"utf-8 mark", "\xEF\xBB\xBF<v>\xC3\xA9</v>", 65001},
        {"utf-16 mark", std::string("\xFF\xFE<\0v\0>\0\xE9\0<\0/\0v\0>\0", 18), 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String file = path(c.name);
        put(file, c.bytes);
        ArchiveXml archive(file, Archive::Load);
        EXPECT_EQ(archive.codePage(), c.codePage);
        String value;
        ArchiveElement e(archive, L"v");
        Archive::transferValue(archive, value);
        EXPECT_EQ(value, String(L"\u00e9"));
    }
}

// An ArchiveElement that finds nothing still counts as a level, and its destructor takes that
// level back. Three of them nest in the block; if one were not undone, the lookup of after would
// still run inside an absent element and fail.
TEST(ArchiveXmlMemoryTest, AbsentElementsNestAndUnwind) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String(L"<r><present v='1'><x>5</x></present><after>7</after></r>"));
    ArchiveElement r(archive, L"r");
    {
        ArchiveElement absent(archive, L"absent");
        EXPECT_FALSE(absent.entered());
        String attr(L"keep");
        EXPECT_FALSE(archiveStringAttribute(archive, L"v", attr));
        EXPECT_EQ(attr, String(L"keep"));
        // x does exist in the document, but under present. Inside an absent element the search
        // must not reach into other elements.
        ArchiveElement inner(archive, L"x");
        EXPECT_FALSE(inner.entered());
        ArchiveElement deeper(archive, L"y");
        int value = 9;
        Archive::transferValue(archive, value);
        EXPECT_EQ(value, 0);  // an absent element reads as empty text
    }
    int after = 0;
    {
        ArchiveElement e(archive, L"after");
        ASSERT_TRUE(e.entered());
        Archive::transferValue(archive, after);
    }
    EXPECT_EQ(after, 7);
    // present comes before after in the text, yet it is found although after was opened first, so
    // lookups by name need not follow the order of the document.
    ArchiveElement present(archive, L"present");
    ASSERT_TRUE(present.entered());
    int x = 0;
    ArchiveElement e(archive, L"x");
    Archive::transferValue(archive, x);
    EXPECT_EQ(x, 5);
}

// next() enters the following item and leaves the one before, so the loop reads the value without
// an ArchiveElement of its own. The element other is passed over. Once the items run out the count
// stays at 3 and next() keeps returning false.
TEST(ArchiveXmlMemoryTest, IteratorVisitsItemsInOrder) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String(L"<r><item>a</item><other/><item>b</item><item>c</item></r>"));
    ArchiveElement r(archive, L"r");
    ArchiveElementIterator it(archive, String(L"item"));
    std::vector<String> seen;
    while (it.next()) {
        String value;
        Archive::transferValue(archive, value);
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<String>{String(L"a"), String(L"b"), String(L"c")}));
    EXPECT_EQ(it.count(), 3);
    EXPECT_FALSE(it.next());
}

TEST(ArchiveXmlMemoryTest, VectorsUseLengthAndItemElements) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement r(writer, L"r");
        std::vector<unsigned char> empty;
        {
            ArchiveElement e(writer, L"empty");
            Archive::serializeList(writer, empty);
        }
        std::vector<unsigned char> three{1, 2, 255};
        ArchiveElement e(writer, L"three");
        Archive::serializeList(writer, three);
    }
    String text;
    writer.toString(text, false);
    EXPECT_EQ(text, String(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><r><empty/>"
                           L"<three length=\"3\"><item>1</item><item>2</item><item>255</item></three></r>"));

    ArchiveXml reader(Archive::Load);
    // The stated length of 5 is more than the three items present, and the second item is not a
    // number. The old content 9 is dropped, 4 is stored, and the failure on x leaves a vector of
    // one element, not one sized by the attribute.
    reader.fromString(String(L"<r length='5'><item>4</item><item>x</item><item>6</item></r>"));
    ArchiveElement r(reader, L"r");
    std::vector<int> values{9};
    EXPECT_THROW(Archive::serializeList(reader, values), BadStringConversion);
    EXPECT_EQ(values, std::vector<int>{4});  // the element that failed is removed
}

// Not-a-number and the infinities, written typed or untyped, are written in
// a form the reader takes: the whole document reads back.
TEST(ArchiveXmlMemoryTest, NonFiniteNumbersReadBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const uint32_t typed : {0u, uint32_t(Archive::Typed)}) {
        SCOPED_TRACE(typed);
        // C libraries may print a negative not-a-number with a minus sign, so both signs are
        // written here and the text is searched for that form.
        std::vector<double> doubles{nan, -nan, inf, -inf, 1.5};
        std::vector<float> floats{float(nan), float(-inf), 2.25f};
        ArchiveXml writer(Archive::Save | typed);
        {
            ArchiveElement r(writer, L"r");
            {
                ArchiveElement d(writer, L"d");
                Archive::serializeList(writer, doubles);
            }
            ArchiveElement f(writer, L"f");
            Archive::serializeList(writer, floats);
        }
        String text;
        writer.toString(text, false);
        EXPECT_EQ(text.Find(L"-nan"), wxNOT_FOUND) << text;

        ArchiveXml reader(Archive::Load | typed);
        reader.fromString(text, true);
        ArchiveElement r(reader, L"r");
        std::vector<double> d;
        std::vector<float> f;
        {
            ArchiveElement e(reader, L"d");
            ASSERT_NO_THROW(Archive::serializeList(reader, d)) << text;
        }
        {
            ArchiveElement e(reader, L"f");
            ASSERT_NO_THROW(Archive::serializeList(reader, f)) << text;
        }
        ASSERT_EQ(d.size(), 5u);
        // Not-a-number is unequal to itself, so an equality check would fail even on a correct
        // result.
        EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]));
        EXPECT_EQ(d[2], inf);
        EXPECT_EQ(d[3], -inf);
        EXPECT_EQ(d[4], 1.5);
        ASSERT_EQ(f.size(), 3u);
        EXPECT_TRUE(std::isnan(f[0]));
        EXPECT_EQ(f[1], -std::numeric_limits<float>::infinity());
        EXPECT_EQ(f[2], 2.25f);
    }
}

// A damaged text is refused when asked, with where it breaks.
TEST(ArchiveXmlMemoryTest, ADamagedTextIsRefusedWhenAsked) {
    // The cases are an unclosed element, an end tag that matches nothing and an empty text.
    // Without the second argument fromString accepts all three quietly; callers that need a whole
    // document have to pass true.
    for (const wchar_t* damaged : {L"<r><a>1</a><b>", L"<r><a>1</a></b></r>", L""}) {
        ArchiveXml archive(Archive::Load);
        EXPECT_NO_THROW(archive.fromString(String(damaged)));
        EXPECT_THROW(archive.fromString(String(damaged), true), ArchiveCorruptedException) << damaged;
    }
    ArchiveXml archive(Archive::Load);
    EXPECT_NO_THROW(archive.fromString(String(L"<r><a>1</a></r>"), true));
}

TEST(ArchiveXmlMemoryTest, ReadingTextSkipsCommentsAndChildren) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String(L"<r><c><!--note-->text</c><d><![CDATA[data]]></d></r>"));
    // In c the first child is a comment, and the text after it is not looked at, so value keeps
    // its preset. In d the first child is a CDATA section, which counts as text.
    ArchiveElement r(archive, L"r");
    String value(L"unchanged");
    {
        ArchiveElement c(archive, L"c");
        Archive::transferValue(archive, value);
    }
    EXPECT_EQ(value, String(L"unchanged"));
    ArchiveElement d(archive, L"d");
    Archive::transferValue(archive, value);
    EXPECT_EQ(value, String(L"data"));
}

TEST(ArchiveXmlMemoryTest, WalksChildrenOfUnknownNames) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String(L"<r><a>1</a>mid<b k='v'/></r>"));
    ArchiveElement r(archive, L"r");
    std::vector<String> names;
    // The walk goes over nodes, not just elements: the loose text mid is visited too and has an
    // empty name. Each child is closed before enterNextChild, which goes on from the one just
    // left.
    for (bool more = archive.enterFirstChild(); more; more = archive.enterNextChild()) {
        names.push_back(archive.currentElementName());
        archive.closeChild();
    }
    EXPECT_EQ(names, (std::vector<String>{String(L"a"), String(L""), String(L"b")}));
}

TEST(ArchiveXmlMemoryTest, AttributesCannotHaveChildrenAndCDataDoesNotNest) {
    ArchiveXml archive(Archive::Save);
    ArchiveElement r(archive, L"r");
    ArchiveAttribute a(archive, String(L"name"));
    try {
        archive.openChild(L"child");
        FAIL() << "no exception";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.message(), String(L"Attribute 'name' may not have children"));
    }
    archive.closeAttribute();
    EXPECT_TRUE(archive.beginCData());
    EXPECT_THROW(archive.beginCData(), ArchiveException);
}

TEST(ArchiveXmlMemoryTest, MementoClonesReadIndependentlyFromTheirElement) {
    ArchiveXml archive(Archive::Load);
    archive.fromString(String(L"<r><e><v>1</v><v>2</v></e><tail/></r>"));
    ArchiveElement r(archive, L"r");
    // Outlives the scope of e on purpose: the memento remembers its place inside e after the
    // archive has left it. The clones start from that place and move on separately.
    RCPtr<ArchiveMemento> memento;
    {
        ArchiveElement e(archive, L"e");
        memento = archive.createMemento();
    }
    auto firstValue = [](Archive& a) {
        ArchiveElement v(a, L"v");
        int value = 0;
        Archive::transferValue(a, value);
        return value;
    };
    RCPtr<ArchiveMemento> one = memento->clone();
    RCPtr<ArchiveMemento> two = memento->clone();
    EXPECT_EQ(firstValue(*one), 1);
    EXPECT_EQ(firstValue(*one), 2);
    EXPECT_EQ(firstValue(*two), 1);
    // toString gives the whole document from r down, including tail, although the memento stands
    // inside e.
    EXPECT_EQ(memento->toString(),
              String(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<r>\n\t<e>\n\t\t<v>1</v>\n"
                     L"\t\t<v>2</v>\n\t</e>\n\t<tail/>\n</r>\n"));

    ArchiveXml target(Archive::Save);
    {
        ArchiveElement copy(target, L"copy");
        // The clones have moved but the memento itself has not been read, so both v elements are
        // copied. They arrive without the tag e, directly under copy.
        memento->replayInto(target);
    }
    String text;
    target.toString(text, false);
    EXPECT_NE(text.Find(L"<copy><v>1</v><v>2</v></copy>"), wxNOT_FOUND) << text;
}

TEST_F(ArchiveXmlTest, Utf8BytesSurviveASaveAndLoad) {
    const String file = path("utf8.xml");
    const std::string e = "\xC3\xA9";
    {
        ArchiveXml archive(file, Archive::Save);
        ArchiveElement v(archive, L"v");
        archive.writeUtf8(e);
    }
    ArchiveXml archive(file, Archive::Load);
    ArchiveElement v(archive, L"v");
    std::string back;
    archive.readUtf8(back);
    EXPECT_EQ(back, e);
}

TEST_F(ArchiveXmlTest, ByteOrderMarkIsWrittenOnlyWhenAsked) {
    const String file = path("units.xml");
    {
        ArchiveXml archive(file, Archive::Save);
        archive.setPrettyPrint(true);
        // Asked for before the first element is opened. The mark comes ahead of the declaration in
        // the file; the save of settings.xml above shows that a file starts with the declaration
        // otherwise.
        archive.writeByteOrderMark();
        ArchiveElement v(archive, L"units");
    }
    EXPECT_EQ(contents(file), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<units/>\n");
}

TEST(ArchiveXmlMemoryTest, WhitespaceEncodingCanBeSwitchedOff) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement r(writer, L"r");
        String spaced(L"a  b\nc");
        {
            ArchiveElement e(writer, L"kept");
            Archive::transferValue(writer, spaced);
        }
        // The switch acts on what is written from here on, so kept is already encoded and asis is
        // not. The reader keeps its default and folds plain whitespace into single spaces, which
        // turns the double space and the newline of asis into one space each.
        writer.setEncodeWhitespace(false);
        ArchiveElement e(writer, L"asis");
        Archive::transferValue(writer, spaced);
    }
    String text;
    writer.toString(text, false);
    ArchiveXml reader(Archive::Load);
    reader.fromString(text);
    ArchiveElement r(reader, L"r");
    String kept, asis;
    {
        ArchiveElement e(reader, L"kept");
        Archive::transferValue(reader, kept);
    }
    ArchiveElement e(reader, L"asis");
    Archive::transferValue(reader, asis);
    EXPECT_EQ(kept, String(L"a  b\nc"));
    EXPECT_EQ(asis, String(L"a b c"));
}

// A stand-in for the window layout code: a window's class is the string
// attribute "class" of its "window" element, and reading re-creates the
// window from a registry of classes before its state is read.
struct Window {
    // Objects are destroyed through pointers to Window, which needs a virtual destructor.
    virtual ~Window() = default;
    virtual String className() const = 0;
    virtual void serialize(Archive& a) = 0;
};
struct TextView : Window {
    String text;
    String className() const override { return String(L"TextView"); }
    void serialize(Archive& a) override { archiveStringAttribute(a, L"text", text); }
};
struct GraphView : Window {
    int zoom = 0;
    String className() const override { return String(L"GraphView"); }
    void serialize(Archive& a) override { archiveIntAttribute(a, L"zoom", zoom); }
};

// Saving needs a window, since its class name is taken from it; loading creates one and replaces
// what the pointer held. If the element is absent, the function returns and the pointer stays as
// it was.
void serializeWindow(Archive& a, std::unique_ptr<Window>& window) {
    // The keys must equal what className() returns for the type created, or a saved window could
    // not be loaded again. A new window type needs an entry here.
    static const std::map<String, std::function<std::unique_ptr<Window>()>> registry{
        {String(L"TextView"), [] { return std::make_unique<TextView>(); }},
        {String(L"GraphView"), [] { return std::make_unique<GraphView>(); }}};
    ArchiveElement element(a, L"window");
    if (!element.entered()) return;
    String className = a.isLoading() ? String() : window->className();
    archiveStringAttribute(a, L"class", className);
    if (a.isLoading()) {
        // The class has to be known before any state is read, because the object whose serialize
        // reads that state does not exist until now.
        auto it = registry.find(className);
        if (it == registry.end())
            throw ArchiveException(String(L"Unrecognized type when writing, '%1'").arg(className));
        window = it->second();
    }
    // Runs while the window element is still open, so the state becomes attributes next to class.
    window->serialize(a);
}

TEST(ArchiveXmlMemoryTest, WindowsAreRecreatedFromTheirClassAttribute) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement layout(writer, L"layout");
        auto text = std::make_unique<TextView>();
        text->text = String(L"hello");
        std::unique_ptr<Window> w1 = std::move(text);
        auto graph = std::make_unique<GraphView>();
        graph->zoom = 3;
        std::unique_ptr<Window> w2 = std::move(graph);
        serializeWindow(writer, w1);
        serializeWindow(writer, w2);
    }
    String xml;
    writer.toString(xml, false);
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    ArchiveElement layout(reader, L"layout");
    std::unique_ptr<Window> a, b;
    // Successive calls take successive window elements, so a gets the first one written, the
    // TextView, and b the GraphView. The casts below rest on that order.
    serializeWindow(reader, a);
    serializeWindow(reader, b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<TextView&>(*a).text, String(L"hello"));
    EXPECT_EQ(static_cast<GraphView&>(*b).zoom, 3);
}

}  // namespace
}  // namespace vorn
