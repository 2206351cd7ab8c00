// The period codes of Ethernet ECU log headers and the record periods they give.

#include "logdata/logger/EthernetEcuLogHeader.h"

#include <gtest/gtest.h>

namespace yev {
namespace {

// The top bit of the code chooses the unit and the lower 15 bits hold the count: set means
// microseconds, clear means milliseconds, which are multiplied by 1000. So 0x83E8 is 1000
// microseconds and gives the same period as 0x0001, and a count of 0 gives 0 in either unit.
TEST(EthernetEcuLogHeader, PeriodCodesGiveMicrosecondsOrMillisecondsOverAMillion) {
    struct Case {
        uint16_t code;
        int64_t numerator;
    };
    const Case cases[] = {
        {0x8001, 1},          {0x0001, 1000},  {0x7FFF, 32767000}, {0xFFFF, 32767},
        {0x0000, 0},          {0x8000, 0},     {0x000A, 10000},    {0x83E8, 1000},
    };
    for (const Case& c : cases) {
        EthernetEcuLogHeader header;
        header.periodCode = c.code;
        const vorn::Rational64 period = header.recordPeriod();
        EXPECT_EQ(period.numerator, c.numerator) << std::hex << c.code;
        // Never normalised: 1 ms stays 1000/1000000.
        EXPECT_EQ(period.denominator, 1000000) << std::hex << c.code;
    }
}

}  // namespace
}  // namespace yev

#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "logdata/testsupport/EthernetEcuLogBlockWriter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

namespace yev {
namespace {

using testing::ethernetBlock;
using testing::EthernetBlock;

// Returns the parser's code, 0 for success, and leaves what was read, or the error text, in the
// header.
int32_t parse(const std::vector<uint8_t>& bytes, EthernetEcuLogHeader& header) {
    EthernetEcuLogMemoryInput input(bytes.data(), bytes.size());
    return parseHeader(header, input);
}

// The same bytes read from a file: the file input must give the memory
// input's result, down to the short reads and failed seeks at its end.
int32_t parseFile(const std::vector<uint8_t>& bytes, EthernetEcuLogHeader& header) {
    // The process number keeps test programs that run at the same time from writing to each
    // other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("calvix-ethernet-header-" + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    int32_t code = -1;
    {
        // The inner block ends the life of the input and then of the stream, so the file is closed
        // before it is removed.
        vorn::TFileStream file(vorn::toStdWString(vorn::fromFsPath(path)), vorn::StreamOpenMode::Read);
        EthernetEcuLogFileInput input(file);
        code = parseHeader(header, input);
    }
    std::filesystem::remove(path);
    return code;
}

// Compares every field, the error text included, so that it also serves for failed parses. The
// size assertion protects the loop below; when it fails it leaves only this function, and the
// calling test goes on with its next case.
void expectSame(const EthernetEcuLogHeader& a, const EthernetEcuLogHeader& b, const char* name) {
    EXPECT_EQ(a.magic, b.magic) << name;
    EXPECT_EQ(a.sections, b.sections) << name;
    EXPECT_EQ(a.endOffset, b.endOffset) << name;
    ASSERT_EQ(a.entries.size(), b.entries.size()) << name;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        EXPECT_EQ(a.entries[i].identifier, b.entries[i].identifier) << name;
        EXPECT_EQ(a.entries[i].words, b.entries[i].words) << name;
    }
    EXPECT_EQ(a.periodCode, b.periodCode) << name;
    EXPECT_EQ(a.records, b.records) << name;
    EXPECT_EQ(a.document, b.document) << name;
    EXPECT_EQ(a.error, b.error) << name;
}

// Lets a table row state only what differs from a default block.
EthernetBlock blockWith(const std::function<void(EthernetBlock&)>& change) {
    EthernetBlock b;
    change(b);
    return b;
}

// Fills every optional part of a block. Words belong to the identifier at the same position, so
// 0x1103 has two and 0x0205 has one. Values such as 0x3344 and 0xDEADBEEF have differing bytes, so
// a wrong byte order would show.
EthernetBlock fullBlock() {
    EthernetBlock b;
    b.identifiers = {0x1103, 0x0205};
    b.words = {{0xDEADBEEF, 7}, {42}};
    // The top bit marks microseconds, which makes the period 500/1000000 of a second.
    b.periodCode = 0x8000 | 500;
    b.records = std::vector<std::array<uint16_t, 3>>{{1, 2, 0x3344}, {254, 0, 0xFFFF}};
    b.document = {'C', 'O', 'R', 'V', 1, 2, 3};
    return b;
}

TEST(EthernetEcuLogHeader, AWrittenBlockReadsBackFieldForField) {
    const std::vector<uint8_t> bytes = ethernetBlock(fullBlock());
    EthernetEcuLogHeader header;
    ASSERT_EQ(parse(bytes, header), 0) << header.error;
    // Reads the magic as a C string, so the array also has to hold a zero after the 16 characters.
    EXPECT_STREQ(header.magic.data(), "COPRO ELOG 00V00");
    ASSERT_EQ(header.entries.size(), 2u);
    EXPECT_EQ(header.entries[0].identifier, 0x1103);
    EXPECT_EQ(header.entries[0].words, (std::vector<uint32_t>{0xDEADBEEF, 7}));
    EXPECT_EQ(header.entries[1].identifier, 0x0205);
    EXPECT_EQ(header.entries[1].words, (std::vector<uint32_t>{42}));
    EXPECT_EQ(header.periodCode, 0x8000 | 500);
    EXPECT_EQ(header.recordPeriod().numerator, 500);
    EXPECT_EQ(header.records, (std::vector<EthernetEcuLogRecord>{{1, 2, 0x3344}, {254, 0, 0xFFFF}}));
    EXPECT_EQ(header.document, (std::vector<uint8_t>{'C', 'O', 'R', 'V', 1, 2, 3}));
    // The block ends with its document, so the end offset is the size of the whole block.
    EXPECT_EQ(header.endOffset, bytes.size());
    EXPECT_TRUE(header.error.empty());

    EthernetEcuLogHeader fromFile;
    ASSERT_EQ(parseFile(bytes, fromFile), 0) << fromFile.error;
    expectSame(fromFile, header, "from a file");
}

// Damaged and odd blocks as byte fixtures: each gives its code, and a
// failed parse leaves no half-read record behind.
TEST(EthernetEcuLogHeader, DamagedAndOddBlocksGiveTheirCodeAndAnEmptyRecord) {
    struct Case {
        const char* name;
        // A function and not a finished vector, so each row builds or damages a block of its own
        // when the loop reaches it.
        std::function<std::vector<uint8_t>()> bytes;
        // 17 stands for a magic that differs or is cut short. 13 stands for a block that ends too
        // early, an offset that points past it, or a record list without an end. Odd but readable
        // blocks give 0.
        int32_t code;
        // The sizes expected after the parse. They are 0 in all failed rows, even where entries
        // could be read before the fault. In the last row an end offset below the document's start
        // is no failure: entries and records stay and only the document is empty.
        std::size_t entries, records, document;
    };
    // Rows that damage this block work on a copy, so no row sees the damage of another.
    const std::vector<uint8_t> good = ethernetBlock(fullBlock());
    const Case cases[] = {
        {"all-zero table", [] { return ethernetBlock(blockWith([](EthernetBlock& b) { b.withEntries = false; })); }, 0, 0, 0, 0},
        {"count 0 with identifier, count and word sections", [] { return ethernetBlock(EthernetBlock{}); }, 0, 0, 0, 0},
        {"record list of only its end record",
         [] { return ethernetBlock(blockWith([](EthernetBlock& b) { b.records.emplace(); })); }, 0, 0, 0, 0},
        {"wrong magic", [&] { auto b = good; b[10] = 'X'; return b; }, 17, 0, 0, 0},
        {"shorter than the magic", [] { return std::vector<uint8_t>{'C', 'O', 'P'}; }, 17, 0, 0, 0},
        {"cut in the section table", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 30); }, 13, 0, 0, 0},
        {"cut in the document", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 2); }, 13, 0, 0, 0},
        {"cut in the words",
         [&] { return std::vector<uint8_t>(good.begin(), good.begin() + testing::kEndOffsetAt + 4 + 1 + 4 + 2 + 5); },
         13, 0, 0, 0},
        {"end offset past the block",
         [&] { auto b = good; testing::set32(b, testing::kEndOffsetAt, 0xFFFFFFF0u); return b; }, 13, 0, 0, 0},
        {"section offset past the block",
         [&] { auto b = good; testing::set16(b, testing::sectionAt(6), 0xFFF0); return b; }, 13, 0, 0, 0},
        {"record list without its end record",
         [] {
             auto b = ethernetBlock(blockWith([](EthernetBlock& b) { b.records = std::vector<std::array<uint16_t, 3>>{{1, 1, 1}}; }));
             // This block has no document, so its last 4 bytes are the end record of the list.
             b.resize(b.size() - 4);
             return b;
         },
         13, 0, 0, 0},
        {"record list running into the document",
         [] {
             EthernetBlock e;
             e.records = std::vector<std::array<uint16_t, 3>>{{1, 1, 1}};
             // Read as records, these bytes would be one more record followed by an end record. A
             // parser that ran on past the list would therefore succeed, where 13 is expected.
             e.document = {9, 9, 9, 9, 255, 0, 0, 0};
             auto b = ethernetBlock(e);
             // Drop the list's end record: the document's bytes must not end it.
             const uint16_t at = uint16_t(b[testing::sectionAt(7)] | (b[testing::sectionAt(7) + 1] << 8));
             // The one real record takes the 4 bytes from the list's start and the end record the
             // next 4. Removing those moves the document down to at + 4.
             b.erase(b.begin() + at + 4, b.begin() + at + 8);
             // The document's offset has to follow the move, because it is what bounds the record
             // list from above.
             testing::set16(b, testing::sectionAt(12), uint16_t(at + 4));
             // Places the end 4 bytes into the document, so the bytes that look like an end record
             // lie beyond it.
             testing::set32(b, testing::kEndOffsetAt, uint32_t(at + 4 + 4));
             return b;
         },
         13, 0, 0, 0},
        {"end offset not above the document",
         [&] { auto b = good; testing::set32(b, testing::kEndOffsetAt, 20); return b; }, 0, 2, 2, 0},
    };
    for (const Case& c : cases) {
        EthernetEcuLogHeader header;
        // Left over from an earlier parse: must not survive.
        header.entries.resize(3);
        header.document = {1};
        const std::vector<uint8_t> bytes = c.bytes();
        EXPECT_EQ(parse(bytes, header), c.code) << c.name;
        EXPECT_EQ(header.entries.size(), c.entries) << c.name;
        EXPECT_EQ(header.records.size(), c.records) << c.name;
        EXPECT_EQ(header.document.size(), c.document) << c.name;
        // An error text must come with every failure and must be missing after every success.
        EXPECT_EQ(header.error.empty(), c.code == 0) << c.name;
        EthernetEcuLogHeader fromFile;
        // Starts with stale entries as well, so the file path also has to clear them before the
        // two headers can agree.
        fromFile.entries.resize(3);
        EXPECT_EQ(parseFile(bytes, fromFile), c.code) << c.name << " (from a file)";
        expectSame(fromFile, header, c.name);
    }
}

}  // namespace
}  // namespace yev
