#include "framework/services/streams/ZipReader.h"
#include "framework/services/streams/ZipWriter.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

using namespace vorn;
using vorn::testing_support::TempFolder;

namespace {

String path(const std::string& utf8) { return String(wxString::FromUTF8(utf8)); }

struct ReadEntry {
    String name;
    std::string data;
    ZipEntryInfo info;
};

// Reads every entry back through the program's own zip reader.
std::vector<ReadEntry> readArchive(const std::string& file) {
    std::vector<ReadEntry> out;
    ZipReader zip;
    if (!zip.open(path(file))) return out;
    for (unsigned i = 0; i < zip.count(); ++i) {
        ReadEntry e;
        EXPECT_TRUE(zip.goTo(i));
        EXPECT_TRUE(zip.currentInfo(e.info));
        e.name = e.info.name;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(zip.extract(i, bytes)) << i;
        e.data.assign(bytes.begin(), bytes.end());
        out.push_back(e);
    }
    return out;
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// 2024-12-31 23:59:58 UTC as seconds since 1970.
constexpr time_t kYearEnd = 1735689598;

}  // namespace

TEST(ZipWriterTest, EntriesFromBuffersStreamsAndFilesReadBack) {
    TempFolder dir("zipwriter");
    dir.put("notes.txt", "first line\nsecond line\n");
    const std::string big = randomBytes(10000, 7);  // several 2048-byte blocks
    const utimbuf stamp{kYearEnd, kYearEnd};
    ASSERT_EQ(utime(dir.file("notes.txt").c_str(), &stamp), 0);

    ZipWriter zip;
    ASSERT_TRUE(zip.open(path(dir.file("out.zip"))));
    ZipWriteInfo info;
    ASSERT_TRUE(info.setTime((static_cast<uint64_t>(kYearEnd) + 11644473600ull) * 10000000ull));
    EXPECT_EQ(info.month, 11);
    EXPECT_EQ(info.year, 2024);
    EXPECT_TRUE(zip.addBuffer("abc", 3, String("buffer.bin"), info));
    std::istringstream stream(big);
    EXPECT_TRUE(zip.addStream(stream, String("sub/stream.bin"), info));
    std::istringstream empty;
    EXPECT_TRUE(zip.addStream(empty, String("empty.bin"), info));
    EXPECT_TRUE(zip.addFile(path(dir.file("notes.txt"))));
    EXPECT_TRUE(zip.addBuffer("x", 1, String(L"caf\u00e9.txt"), info));
    EXPECT_EQ(zip.count(), 5);
    EXPECT_TRUE(zip.close());
    EXPECT_EQ(zip.count(), 0);

    const auto entries = readArchive(dir.file("out.zip"));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, String("buffer.bin"));
    EXPECT_EQ(entries[0].data, "abc");
    EXPECT_EQ(entries[0].info.compressionMethod, static_cast<uint32_t>(Z_DEFLATED));
    EXPECT_EQ(entries[1].name, String("sub/stream.bin"));
    EXPECT_EQ(entries[1].data, big);
    EXPECT_EQ(entries[2].data, "");
    // A file goes in under its name alone, stamped with its last write (UTC).
    EXPECT_EQ(entries[3].name, String("notes.txt"));
    EXPECT_EQ(entries[3].data, "first line\nsecond line\n");
    for (const ReadEntry* e : {&entries[0], &entries[3]}) {
        // The DOS stamp counts years from 1980 and months from 1.
        EXPECT_EQ((e->info.dosDate >> 25) + 1980, 2024u) << e->name;
        EXPECT_EQ((e->info.dosDate >> 21) & 0xF, 12u) << e->name;
        EXPECT_EQ((e->info.dosDate >> 16) & 0x1F, 31u) << e->name;
    }
    // Entry names travel in the ANSI code page.
    EXPECT_EQ(entries[4].name, String(L"caf\u00e9.txt"));
}

TEST(ZipWriterTest, OpenCloseAndFailures) {
    TempFolder dir("zipwriter");
    ZipWriter zip;
    EXPECT_TRUE(zip.close());  // nothing open
    EXPECT_FALSE(zip.open(String()));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_FALSE(zip.addBuffer("a", 1, String("a"), ZipWriteInfo()));

    ASSERT_TRUE(zip.open(path(dir.file("one.zip"))));
    EXPECT_TRUE(zip.addBuffer("1", 1, String("one"), ZipWriteInfo()));
    // Opening a second archive finishes the first one.
    ASSERT_TRUE(zip.open(path(dir.file("two.zip"))));
    EXPECT_EQ(zip.count(), 0);
    EXPECT_EQ(readArchive(dir.file("one.zip")).size(), 1u);

    // A file that cannot be read still leaves an (empty) entry behind.
    EXPECT_FALSE(zip.addFile(path(dir.file("missing.txt"))));
    EXPECT_TRUE(zip.close());
    const auto entries = readArchive(dir.file("two.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, String("missing.txt"));
    EXPECT_EQ(entries[0].data, "");

    EXPECT_FALSE(zip.open(path(dir.file("no/such/folder/x.zip"))));
}

TEST(ZipWriterTest, AnArchiveWithoutEntriesReadsBackEmpty) {
    TempFolder dir("zipwriter");
    ZipWriter writer;
    ASSERT_TRUE(writer.open(path(dir.file("empty.zip"))));
    EXPECT_TRUE(writer.close());

    ZipReader zip;
    ASSERT_TRUE(zip.open(path(dir.file("empty.zip"))));
    EXPECT_TRUE(zip.isOpen());
    EXPECT_EQ(zip.count(), 0u);
    EXPECT_FALSE(zip.first());
    EXPECT_FALSE(zip.goTo(0));
    ZipEntryInfo info;
    EXPECT_FALSE(zip.currentInfo(info));
    EXPECT_EQ(zip.find([](const ZipEntryInfo&) { return true; }, info), -1);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(zip.extract(0, bytes));
    EXPECT_TRUE(zip.close());
    EXPECT_FALSE(zip.isOpen());

    // Only an end record that announces nothing, with its whole comment, is
    // an empty archive.
    const std::string end("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"bare end record", end + std::string("\0\0", 2), true},
        {"with its comment", end + std::string("\x03\0", 2) + "abc", true},
        {"comment cut short", end + std::string("\x05\0", 2) + "abc", false},
        {"bytes after the comment", end + std::string("\0\0", 2) + "x", false},
        {"announces an entry", std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\0\0\0\0\0\0\0\0\0\0", 22), false},
        {"cut short", end, false},
        {"another signature", std::string("PK\x03\x04") + std::string(18, '\0'), false},
    };
    for (const Case& c : cases) {
        dir.put("hand.zip", c.bytes);
        EXPECT_EQ(zip.open(path(dir.file("hand.zip"))), c.opens) << c.what;
        EXPECT_EQ(zip.isOpen(), c.opens) << c.what;
        EXPECT_EQ(zip.count(), 0u) << c.what;
    }
}

TEST(ZipWriterTest, SetTimeRefusesTimesTheCalendarCannotHold) {
    ZipWriteInfo info;
    info.year = 1999;
    EXPECT_FALSE(info.setTime(0x8000000000000000ull));
    EXPECT_EQ(info.year, 1999);
    EXPECT_TRUE(info.setTime(0));  // 1601-01-01
    EXPECT_EQ(info.year, 1601);
    EXPECT_EQ(info.month, 0);
    EXPECT_EQ(info.day, 1);
}

TEST(DeflateBufferTest, OutputInflatesBackAcrossSeveralWorkBuffers) {
    struct Case {
        const char* what;
        std::string input;
    } cases[] = {
        {"empty", std::string()},
        {"text", std::string(100000, 'a').append("tail")},  // appended: GCC 12 misreads + at -O2
        {"random, beyond one work buffer", randomBytes(300000, 3)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(deflateBuffer(c.input.data(), c.input.size(), packed)) << c.what;
        ASSERT_GE(packed.size(), 2u) << c.what;
        EXPECT_EQ(packed[0], 0x78) << c.what;  // zlib header
        std::vector<unsigned char> back;
        if (c.input.empty()) {
            EXPECT_EQ(packed.size(), 8u) << c.what;  // header, empty block, checksum
            continue;
        }
        ASSERT_TRUE(inflateBuffer(packed.data(), static_cast<unsigned>(packed.size()), back)) << c.what;
        EXPECT_EQ(std::string(back.begin(), back.end()), c.input) << c.what;
    }
    std::vector<uint8_t> packed;
    const std::string random = randomBytes(300000, 3);
    ASSERT_TRUE(deflateBuffer(random.data(), random.size(), packed));
    EXPECT_GT(packed.size(), 0x20000u);
}
