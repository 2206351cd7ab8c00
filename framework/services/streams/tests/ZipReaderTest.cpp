// The zip reader over archives written by minizip: entry walking and
// lookup, whole-entry extraction (a block-sized entry included), damaged
// archives, and the zlib buffer expansion with its failure cases.

#include "framework/services/streams/ZipReader.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/ZipFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

namespace {

using vorn::ZipEntryInfo;
using vorn::ZipReader;

class ZipReaderTest : public ::testing::Test {
protected:
    vorn::String make(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const auto path = m_folder.path() / name;
        EXPECT_TRUE(vorn::testing_support::writeZip(path, entries));
        return vorn::fromFsPath(path);
    }
    vorn::testing_support::TempFolder m_folder;
};

TEST_F(ZipReaderTest, WalksFindsAndExtractsEntries) {
    const std::string block(2048, 'b');
    const std::string large(70000, 'L');
    ZipReader zip;
    ASSERT_TRUE(zip.open(make("a.zip", {{"one.txt", "first"}, {"block.bin", block}, {"dir/large.bin", large}})));
    EXPECT_EQ(zip.count(), 3u);

    ZipEntryInfo info;
    ASSERT_TRUE(zip.goTo(2));
    ASSERT_TRUE(zip.currentInfo(info));
    EXPECT_EQ(vorn::toUtf8(info.name), "dir/large.bin");
    EXPECT_EQ(info.uncompressedSize, large.size());
    EXPECT_EQ(info.compressionMethod, 8u);
    EXPECT_FALSE(zip.goTo(3)) << "one past the last entry";
    EXPECT_FALSE(zip.next()) << "past the last entry";

    for (auto [index, bytes] : {std::pair{0u, std::string("first")}, {1u, block}, {2u, large}}) {
        std::ostringstream out;
        EXPECT_TRUE(zip.extract(index, out)) << index;
        EXPECT_EQ(out.str(), bytes) << index;
        std::vector<uint8_t> buffer;
        EXPECT_TRUE(zip.extract(index, buffer));
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
    }
    std::ostringstream none;
    EXPECT_FALSE(zip.extract(3, none));

    auto binary = [](const ZipEntryInfo& e) { return vorn::toUtf8(e.name).ends_with(".bin"); };
    EXPECT_EQ(zip.find(binary, info, 0), 1);
    EXPECT_EQ(vorn::toUtf8(info.name), "block.bin");
    EXPECT_EQ(zip.find(binary, info, 2), 2) << "a start at the last entry examines it";
    auto text = [](const ZipEntryInfo& e) { return vorn::toUtf8(e.name).ends_with(".txt"); };
    EXPECT_EQ(zip.find(text, info, 1), -1);
    EXPECT_EQ(zip.find(text, info, 3), -1);
    EXPECT_TRUE(zip.close());
    EXPECT_FALSE(zip.isOpen());
}

TEST_F(ZipReaderTest, WithoutAnArchiveEverythingFailsQuietly) {
    ZipReader zip;
    EXPECT_FALSE(zip.open(vorn::String()));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_TRUE(zip.close());
    EXPECT_EQ(zip.count(), 0u);
    EXPECT_FALSE(zip.first());
    EXPECT_FALSE(zip.goTo(0));
    ZipEntryInfo info;
    info.crc = 5;
    EXPECT_FALSE(zip.currentInfo(info));
    EXPECT_EQ(info.crc, 0u) << "reset to the default";
    EXPECT_EQ(zip.find([](const ZipEntryInfo&) { return true; }, info, 0), -1);

    const auto garbage = m_folder.path() / "not.zip";
    std::ofstream(garbage) << "this is no zip archive at all";
    EXPECT_FALSE(zip.open(vorn::fromFsPath(garbage)));
    EXPECT_FALSE(zip.open(vorn::fromFsPath(m_folder.path() / "missing.zip")));
}

TEST_F(ZipReaderTest, OpensArchivesNamedBeyondAscii) {
    // The last is Latin-1, as copied from elsewhere.
    for (const char* name :
         {"kalibrierung-\xC3\xA9.zip", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.zip", "caf\xE9.zip"}) {
        SCOPED_TRACE(name);
        ZipReader zip;
        ASSERT_TRUE(zip.open(make(name, {{"one.txt", name}})));
        EXPECT_EQ(zip.count(), 1u);
        ZipEntryInfo info;
        ASSERT_TRUE(zip.first());
        ASSERT_TRUE(zip.currentInfo(info));
        EXPECT_EQ(info.name, vorn::String(L"one.txt"));
    }
}

TEST_F(ZipReaderTest, ADamagedEntryFailsItsExtraction) {
    const std::string payload(5000, 'z');
    const vorn::String path = make("bad.zip", {{"x.bin", payload}});
    // Flip bytes inside the compressed data (after the 30-byte local header
    // and the name): the CRC or the inflation must notice.
    std::fstream f(vorn::toUtf8(path), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(30 + 5 + 4);
    f.write("\xFF\x00\xFF\x00", 4);
    f.close();
    ZipReader zip;
    ASSERT_TRUE(zip.open(path));
    std::vector<uint8_t> out;
    EXPECT_FALSE(zip.extract(0, out));
}

std::vector<unsigned char> compressed(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())),
              Z_OK);
    out.resize(size);
    return out;
}

TEST(InflateBufferTest, ExpandsWholeStreamsAndRejectsBrokenOnes) {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += char('a' + i % 7 + (i / 1000) % 3);  // over one 128 KiB round
    const std::vector<unsigned char> packed = compressed(text);
    std::vector<unsigned char> out;
    ASSERT_TRUE(vorn::inflateBuffer(packed.data(), unsigned(packed.size()), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);

    const std::string big(300000, 'q');
    const std::vector<unsigned char> packedBig = compressed(big);
    ASSERT_TRUE(vorn::inflateBuffer(packedBig.data(), unsigned(packedBig.size()), out));
    EXPECT_EQ(out.size(), big.size());

    // Truncated: false, no endless loop, and what came out is a prefix.
    ASSERT_FALSE(vorn::inflateBuffer(packedBig.data(), unsigned(packedBig.size() / 2), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), big.substr(0, out.size()));
    EXPECT_FALSE(vorn::inflateBuffer(packed.data(), 0, out));
    EXPECT_TRUE(out.empty());
    const unsigned char junk[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_FALSE(vorn::inflateBuffer(junk, sizeof junk, out));
    // Raw deflate without the zlib header is not accepted.
    EXPECT_FALSE(vorn::inflateBuffer(packed.data() + 2, unsigned(packed.size() - 2), out));
}

}  // namespace
