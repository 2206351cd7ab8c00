#include "framework/services/streams/ZipWriter.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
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
    std::string name;
    std::string data;
    unz_file_info info{};
};

// Reads every entry back with minizip's own reader.
std::vector<ReadEntry> readArchive(const std::string& path) {
    std::vector<ReadEntry> out;
    unzFile zip = unzOpen(path.c_str());
    if (zip == nullptr) return out;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        ReadEntry e;
        char name[512];
        unzGetCurrentFileInfo(zip, &e.info, name, sizeof name, nullptr, 0, nullptr, 0);
        e.name = name;
        unzOpenCurrentFile(zip);
        char buffer[4096];
        int got;
        while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) e.data.append(buffer, static_cast<std::size_t>(got));
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << "CRC of " << e.name;
        out.push_back(e);
    }
    unzClose(zip);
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
    EXPECT_EQ(entries[0].name, "buffer.bin");
    EXPECT_EQ(entries[0].data, "abc");
    EXPECT_EQ(entries[0].info.compression_method, static_cast<uLong>(Z_DEFLATED));
    EXPECT_EQ(entries[1].name, "sub/stream.bin");
    EXPECT_EQ(entries[1].data, big);
    EXPECT_EQ(entries[2].data, "");
    // A file goes in under its name alone, stamped with its last write (UTC).
    EXPECT_EQ(entries[3].name, "notes.txt");
    EXPECT_EQ(entries[3].data, "first line\nsecond line\n");
    for (const ReadEntry* e : {&entries[0], &entries[3]}) {
        EXPECT_EQ(e->info.tmu_date.tm_year, 2024u) << e->name;
        EXPECT_EQ(e->info.tmu_date.tm_mon, 11u) << e->name;
        EXPECT_EQ(e->info.tmu_date.tm_mday, 31u) << e->name;
        // The DOS stamp counts months from 1: bits 21-24.
        EXPECT_EQ((e->info.dosDate >> 21) & 0xF, 12u) << e->name;
    }
    // Entry names are written in the ANSI code page.
    EXPECT_EQ(entries[4].name, "caf\xe9.txt");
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
    EXPECT_EQ(entries[0].name, "missing.txt");
    EXPECT_EQ(entries[0].data, "");

    EXPECT_FALSE(zip.open(path(dir.file("no/such/folder/x.zip"))));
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
        {"text", std::string(100000, 'a') + "tail"},
        {"random, beyond one work buffer", randomBytes(300000, 3)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> packed;
        ASSERT_TRUE(deflateBuffer(c.input.data(), c.input.size(), packed)) << c.what;
        ASSERT_GE(packed.size(), 2u) << c.what;
        EXPECT_EQ(packed[0], 0x78) << c.what;  // zlib header
        std::string back(c.input.size() + 1, '\0');
        uLongf backSize = static_cast<uLongf>(back.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backSize, packed.data(), packed.size()), Z_OK)
            << c.what;
        back.resize(backSize);
        EXPECT_EQ(back, c.input) << c.what;
    }
    std::vector<uint8_t> packed;
    const std::string random = randomBytes(300000, 3);
    ASSERT_TRUE(deflateBuffer(random.data(), random.size(), packed));
    EXPECT_GT(packed.size(), 0x20000u);
}
