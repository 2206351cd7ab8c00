/*
 * Pins down the bytes and texts in which Archive moves values, and its behaviour with failing
 * streams, absent elements, byte order marks and copies. Most binary tests write through an
 * Archive over a string stream, compare the output as hex, and read it back through a second
 * Archive. Plain binary data carries no names, so the reads must repeat the order and types of the
 * writes. For the text route, RecordingArchive takes the place of a real format and keeps the
 * strings and counts the calls.
 */
#include "framework/core/Archive.h"
#include "framework/core/MemoryStream.h"

#include "framework/testsupport/ByteText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The binary clipboard forms.
constexpr uint32_t kSave = 0x0A;
constexpr uint32_t kLoad = 0x09;

using testing_support::hex;

TEST(ArchiveTest, BinaryValuesHaveFixedLittleEndianWidths) {
    std::ostringstream out;
    Archive archive(&out, kSave);
    bool b = true;
    unsigned char uc = 0xAB;
    short s = -2;
    unsigned short us = 0x1234;
    int i = 0x01020304;
    unsigned int ui = 0xFFFFFFFEu;
    int64_t i64 = -1;
    uint64_t u64 = 0x0102030405060708ull;
    float f = 1.0f;
    double d = -2.0;
    Archive::transferValue(archive, b);
    Archive::transferValue(archive, uc);
    Archive::transferValue(archive, s);
    Archive::transferValue(archive, us);
    Archive::transferValue(archive, i);
    Archive::transferValue(archive, ui);
    Archive::transferValue(archive, i64);
    Archive::transferValue(archive, u64);
    Archive::transferValue(archive, f);
    Archive::transferValue(archive, d);
    // writeLong takes four bytes and writeLongDouble eight, the form of an ordinary double, so
    // neither follows the platform's own width for long or long double.
    archive.writeLong(-3);
    archive.writeLongDouble(0.5);
    // The bytes stand in call order, lowest byte first: the short 0x1234 appears as 34 12, and the
    // float 1.0, which is 0x3F800000, as 00 00 80 3F.
    EXPECT_EQ(hex(out.str()),
              "01 AB FE FF 34 12 04 03 02 01 FE FF FF FF FF FF FF FF FF FF FF FF "
              "08 07 06 05 04 03 02 01 00 00 80 3F 00 00 00 00 00 00 00 C0 "
              "FD FF FF FF 00 00 00 00 00 00 E0 3F");

    std::istringstream in(out.str());
    Archive reader(&in, kLoad);
    // Each target starts with a value other than the one written, so a read that stores nothing is
    // noticed.
    bool b2 = false;
    unsigned char uc2 = 0;
    short s2 = 0;
    unsigned short us2 = 0;
    int i2 = 0;
    unsigned int ui2 = 0;
    int64_t i642 = 0;
    uint64_t u642 = 0;
    float f2 = 0;
    double d2 = 0;
    int32_t l2 = 0;
    double ld2 = 0;
    Archive::transferValue(reader, b2);
    Archive::transferValue(reader, uc2);
    Archive::transferValue(reader, s2);
    Archive::transferValue(reader, us2);
    Archive::transferValue(reader, i2);
    Archive::transferValue(reader, ui2);
    Archive::transferValue(reader, i642);
    Archive::transferValue(reader, u642);
    Archive::transferValue(reader, f2);
    Archive::transferValue(reader, d2);
    reader.readLong(&l2);
    reader.readLongDouble(&ld2);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(uc2, uc);
    EXPECT_EQ(s2, s);
    EXPECT_EQ(us2, us);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(ui2, ui);
    EXPECT_EQ(i642, i64);
    EXPECT_EQ(u642, u64);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(l2, -3);
    EXPECT_EQ(ld2, 0.5);
}

TEST(ArchiveTest, StringsAreUtf16UnitsOrAnsiBytesAndReadEitherWay) {
    struct Case {
        bool wide;
        const wchar_t* text;
        const char* bytes;
    };
    // The layout is a four-byte count, a flag byte, then the characters: two bytes a unit after
    // flag 1, one byte each after flag 0. The count is in units, so the second wide text counts 3,
    // because U+1F600 takes a surrogate pair. In the narrow form the euro sign is the byte 80, as
    // in Windows-1252. An empty text still writes its flag.
    const Case cases[] = {
        {true, L"abc", "03 00 00 00 01 61 00 62 00 63 00"},
        {false, L"abc", "03 00 00 00 00 61 62 63"},
        {true, L"\u00e9\U0001F600", "03 00 00 00 01 E9 00 3D D8 00 DE"},
        {false, L"\u00e9\u20ac", "02 00 00 00 00 E9 80"},
        {true, L"", "00 00 00 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::ostringstream out;
        Archive writer(&out, kSave);
        writer.setWideStrings(c.wide);
        String text(c.text);
        Archive::transferValue(writer, text);
        EXPECT_EQ(hex(out.str()), c.bytes);

        std::istringstream in(out.str());
        Archive reader(&in, kLoad);
        reader.setWideStrings(!c.wide);  // the flag in the data decides
        // Starts with text in it, so the empty case also shows that loading clears the old
        // content.
        String back(L"old");
        Archive::transferValue(reader, back);
        EXPECT_EQ(back, text);
    }
}

TEST(ArchiveTest, IntStringAndDoubleRoundTrip) {
    std::ostringstream out;
    {
        Archive writer(&out, kSave);
        int i = -77;
        String s(L"abc");
        double d = 3.25;
        Archive::transferValue(writer, i);
        Archive::transferValue(writer, s);
        Archive::transferValue(writer, d);
    }
    // The int takes 4 bytes; the string 4 for its count, 1 for the flag and 6 for three two-byte
    // units; the double 8. No call to setWideStrings was made, so this also fixes the wide form as
    // the one used with these flags.
    EXPECT_EQ(out.str().size(), 4u + (4 + 1 + 6) + 8);
    std::istringstream in(out.str());
    Archive reader(&in, kLoad);
    int i = 0;
    String s;
    double d = 0;
    Archive::transferValue(reader, i);
    Archive::transferValue(reader, s);
    Archive::transferValue(reader, d);
    EXPECT_EQ(i, -77);
    EXPECT_EQ(s, String(L"abc"));
    EXPECT_EQ(d, 3.25);
}

TEST(ArchiveTest, TruncatedOrDamagedInputFailsWithReadFailure) {
    // The second input promises 5 two-byte units and holds only one. A count of FFFFFFFF has to
    // end in the same exception as a short stream, not in a failed allocation or a size that wraps
    // round when doubled.
    const std::string inputs[] = {
        std::string("\x01\x02", 2),                          // int cut short
        std::string("\x05\x00\x00\x00\x01\x61\x00", 7),      // string cut short
        std::string("\xFF\xFF\xFF\xFF\x01\x61\x00", 7),      // absurd count
        std::string("\xFF\xFF\xFF\xFF\x00", 5),              // absurd narrow count
    };
    for (std::size_t k = 0; k < std::size(inputs); ++k) {
        SCOPED_TRACE(k);
        std::istringstream in(inputs[k]);
        Archive reader(&in, kLoad);
        if (k == 0) {
            int value = 0;
            EXPECT_THROW(Archive::transferValue(reader, value), ArchiveReadFailException);
        } else {
            String value;
            EXPECT_THROW(Archive::transferValue(reader, value), ArchiveReadFailException);
        }
    }
    // A vector whose count promises more than the stream holds.
    std::istringstream in(std::string("\xFF\xFF\xFF\x7F\x01\x02", 6));
    Archive reader(&in, kLoad);
    std::vector<unsigned char> items;
    // The count read here is 0x7FFFFFFF, the largest positive 32-bit int, with only two bytes
    // behind it.
    EXPECT_THROW(Archive::serializeList(reader, items), ArchiveReadFailException);
}

TEST(ArchiveTest, BinaryVectorIsCountThenElements) {
    std::ostringstream out;
    Archive writer(&out, kSave);
    std::vector<unsigned char> bytes{1, 2, 255};
    Archive::serializeList(writer, bytes);
    EXPECT_EQ(hex(out.str()), "03 00 00 00 01 02 FF");
    std::istringstream in(out.str());
    Archive reader(&in, kLoad);
    // Starts longer than the stored data, so the comparison also shows that loading replaces the
    // old elements: neither a tail of nines nor an appended list would pass.
    std::vector<unsigned char> back{9, 9, 9, 9, 9};
    Archive::serializeList(reader, back);
    EXPECT_EQ(back, bytes);
}

TEST(ArchiveTest, MissingStreamsAndWriteFailuresAreReported) {
    // An archive built from flags alone has no stream, and asking for either one throws.
    Archive none(kSave);
    EXPECT_THROW(none.outputStream(), ArchiveException);
    EXPECT_THROW(none.inputStream(), ArchiveException);
    std::ostringstream out;
    // With badbit set beforehand the stream drops the write without a sound; the archive has to
    // turn that state into an exception.
    out.setstate(std::ios::badbit);
    Archive writer(&out, kSave);
    int value = 1;
    EXPECT_THROW(Archive::transferValue(writer, value), ArchiveWriteFailException);
}

// Records the element and attribute calls; values go to a list of texts.
class RecordingArchive : public Archive {
public:
    explicit RecordingArchive(uint32_t flags) : Archive(flags) {}
    void readString(String& value) override {
        // Once the texts run out, the value is left as it was.
        if (next < texts.size()) value = texts[next++];
    }
    void writeString(const String& value) override { texts.push_back(value); }
    // Reports every element as absent but still counts the open, so a test can check that a failed
    // open is closed too.
    bool openChild(const wchar_t*) override { ++opens; return false; }
    void closeChild() override { ++closes; }
    void closeAttribute() override { ++attributeCloses; }

    std::vector<String> texts;
    std::size_t next = 0;
    int opens = 0, closes = 0, attributeCloses = 0;
};

TEST(ArchiveTest, TextRouteFormatsAndConvertsValues) {
    RecordingArchive writer(Archive::Save | Archive::Text);
    // 2.0 is written without a decimal point, minus zero keeps its sign, and 1e20 is spelled out
    // with no exponent. The float 0.1f has to come out as 0.1, not with the extra digits it shows
    // once widened to double, 0.10000000149.
    double d2 = 2.0, dfrac = 0.1, dneg = -0.0, dbig = 1e20;
    float f = 0.25f, ftenth = 0.1f;
    short s = -3;
    bool t = true;
    unsigned char uc = 200;
    int64_t big = -9000000000LL;
    for (double* d : {&d2, &dfrac, &dneg, &dbig}) Archive::transferValue(writer, *d);
    Archive::transferValue(writer, f);
    Archive::transferValue(writer, ftenth);
    Archive::transferValue(writer, s);
    Archive::transferValue(writer, t);
    Archive::transferValue(writer, uc);
    Archive::transferValue(writer, big);
    // The bool becomes 1 and the unsigned char the number 200, not a character. -9000000000 does
    // not fit in 32 bits, so it shows that the 64-bit value is not cut down on the way.
    const std::vector<String> expected{String(L"2"),  String(L"0.1"), String(L"-0"),
                                       String(L"100000000000000000000"),
                                       String(L"0.25"), String(L"0.1"), String(L"-3"), String(L"1"),
                                       String(L"200"), String(L"-9000000000")};
    EXPECT_EQ(writer.texts, expected);

    RecordingArchive reader(Archive::Load | Archive::Text);
    reader.texts = {String(L"0x10"), String(L""), String(L"abc")};
    // The prefix 0x selects hexadecimal, so 0x10 gives 16. An empty text gives 0 and overwrites
    // the 5 set here, while text that is no number throws.
    int hexValue = 0, empty = 5, bad = 0;
    Archive::transferValue(reader, hexValue);
    Archive::transferValue(reader, empty);
    EXPECT_EQ(hexValue, 16);
    EXPECT_EQ(empty, 0);
    EXPECT_THROW(Archive::transferValue(reader, bad), BadStringConversion);
}

TEST(ArchiveTest, TypedTextOperationsUseStreamFormatting) {
    // With Typed added, a double gets the six significant digits that streams use by default, so
    // 1/3 is written as 0.333333 and loses precision.
    RecordingArchive archive(Archive::Save | Archive::Text | Archive::Typed);
    double d = 1.0 / 3.0;
    Archive::transferValue(archive, d);
    archive.writeChar('x');
    EXPECT_EQ(archive.texts, (std::vector<String>{String(L"0.333333"), String(L"x")}));
    RecordingArchive reader(Archive::Load | Archive::Text | Archive::Typed);
    char c = 'a';
    EXPECT_THROW(reader.readChar(&c), ArchiveException);
}

TEST(ArchiveTest, ScopesMatchEveryOpenWithOneClose) {
    RecordingArchive archive(kSave);
    {
        // The open fails, so the scope closes it while it is still alive, and its destructor must
        // not close again: the count is 1 inside the block and still 1 after it.
        ArchiveElement element(archive, L"absent");
        EXPECT_FALSE(element.entered());
        EXPECT_EQ(archive.closes, 1);
    }
    EXPECT_EQ(archive.closes, 1);

    String value(L"keep");
    // The call returns false, keeps the value and writes no text, yet the attribute is still
    // closed once.
    EXPECT_FALSE(archiveStringAttribute(archive, L"name", value));
    EXPECT_EQ(value, String(L"keep"));
    EXPECT_EQ(archive.attributeCloses, 1);
    EXPECT_TRUE(archive.texts.empty());

    ArchiveElementIterator it(archive, String(L"item"));
    // The iterator's failed open gets its own close as well, which brings the count from 1 to 2.
    EXPECT_FALSE(it.next());
    EXPECT_EQ(archive.closes, 2);
}

TEST(ArchiveTest, ByteOrderMarkReadingFindsTheLongestMark) {
    struct Case {
        std::string bytes;
        int32_t codePage;
        int position;
    };
    // FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer mark has to win: it gives 12000
    // and uses 4 bytes, while FF FE 41 00 gives 1200 and uses 2. Without a complete mark, as with
    // EF BB alone, the result is 28591 and the position goes back to 0, so no content is lost.
    const Case cases[] = {
        {std::string("\xFF\xFE\x00\x00\x41\x00", 6), 12000, 4},
        {std::string("\xFF\xFE\x41\x00", 4), 1200, 2},
        {std::string("\xFE\xFF\x00\x41", 4), 1201, 2},
        {std::string("\x00\x00\xFE\xFF", 4), 12001, 4},
        {std::string("\xEF\xBB\xBF<a/>", 7), 65001, 3},
        {std::string("<?xml version"), 28591, 0},
        {std::string("\xEF\xBB"), 28591, 0},
        {std::string(), 28591, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        std::istringstream in(c.bytes);
        EXPECT_EQ(readByteOrderMark(in), c.codePage);
        // tellg returns -1 on a failed stream, so for the short inputs a position of 0 also shows
        // that running into the end left no error state behind.
        EXPECT_EQ(static_cast<int>(in.tellg()), c.position);

        TConstMemRefStream stream(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(readByteOrderMark(stream), c.codePage);
        EXPECT_EQ(stream.position(), static_cast<uint64_t>(c.position));
    }
    std::istringstream in(std::string("abcdef"));
    // A mark counts only at the start of the stream. From position 3 the call is refused, and the
    // position stays where it was.
    in.seekg(3);
    EXPECT_THROW(readByteOrderMark(in), ArchiveException);
    EXPECT_EQ(static_cast<int>(in.tellg()), 3);
}

TEST(ArchiveTest, ByteOrderMarkWriting) {
    // 28591 has no mark, so nothing is written and nothing is thrown, unlike 1252 further down,
    // which is refused.
    const std::pair<int32_t, const char*> cases[] = {
        {1200, "FF FE"}, {1201, "FE FF"}, {12000, "FF FE 00 00"}, {12001, "00 00 FE FF"}, {65001, "EF BB BF"}, {28591, ""}};
    for (const auto& [codePage, bytes] : cases) {
        std::ostringstream out;
        Archive archive(&out, Archive::Save);
        archive.setCodePage(codePage);
        archive.writeByteOrderMark();
        EXPECT_EQ(hex(out.str()), bytes);
    }
    std::ostringstream out;
    Archive archive(&out, Archive::Save);
    archive.setCodePage(1252);
    EXPECT_THROW(archive.writeByteOrderMark(), ArchiveException);
    // With NoByteOrderMark the same code page that has just thrown passes, and the stream stays
    // empty.
    Archive quiet(&out, Archive::Save | Archive::NoByteOrderMark);
    quiet.setCodePage(1252);
    EXPECT_NO_THROW(quiet.writeByteOrderMark());
    EXPECT_TRUE(out.str().empty());
    // One character already in the stream is enough to make the mark an error, even for a page
    // that has one, and nothing is added to the output.
    out << "x";
    archive.setCodePage(65001);
    EXPECT_THROW(archive.writeByteOrderMark(), ArchiveException);
    EXPECT_EQ(out.str(), "x");
}

TEST(ArchiveTest, CopyReportsWarningsToTheSourceListeners) {
    std::ostringstream out;
    Archive source(&out, kSave);
    std::vector<String> seen;
    source.warnings().connect([&seen](const String& text) { seen.push_back(text); });
    // Copied after the listener was connected: a warning reported on the copy still reaches it,
    // and both archives write to the same stream object.
    Archive copy(source);
    copy.reportWarning(String(L"careful"));
    EXPECT_EQ(seen, std::vector<String>{String(L"careful")});
    EXPECT_EQ(&copy.outputStream(), &source.outputStream());
}

}  // namespace
}  // namespace vorn
