/*
 * Checks DiskBufferedChannel at the point where its samples leave memory for a file, and what
 * becomes of that file afterwards. The fixture points TMPDIR at a fresh folder for each test, so
 * the place, mode and lifetime of the file can be examined there. 524,288 two-byte samples are
 * exactly the 1 MiB that triggers the spill; one fewer stays in memory. File contents are read
 * after closeFile, because the size checks count samples that were still in memory until then.
 */
#include "ecu/operations/internal_log/DiskBufferedChannel.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace vorncom;
namespace fs = std::filesystem;

namespace {

struct DiskChannelFixture : ::testing::Test {
    vorn::testing_support::TempFolder folder;
    vorn::testing_support::ScopedEnvironment env;
    fs::path sub;
    void SetUp() override {
        env.set("TMPDIR", folder.str());
        sub = folder.path() / "VORNCOM-E0AEAD016078";
    }
    static std::string fileBytes(const vorn::String& path) {
        std::ifstream in(vorn::toUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Values wrap at 65536, so word n of a channel filled from 0 holds n modulo 65536. A later call
// carries the sequence on through first.
void appendWords(DiskBufferedChannel& channel, uint32_t count, uint32_t first = 0) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t word = uint16_t(first + i);
        channel.append(&word);
    }
}

}  // namespace

TEST_F(DiskChannelFixture, SpillsAtOneMebibyteIntoAPrivateSubFolder) {
    DiskBufferedChannel channel;
    appendWords(channel, 524287);
    EXPECT_TRUE(channel.tempPath().empty());
    EXPECT_EQ(channel.memoryBytes(), 1048574u);
    // This one sample makes 1,048,576 bytes and must flush the whole buffer, not just the
    // overflow.
    appendWords(channel, 1, 524287);
    ASSERT_FALSE(channel.tempPath().empty());
    EXPECT_EQ(fs::path(vorn::toUtf8(channel.tempPath())).parent_path(), sub);
    EXPECT_EQ(fs::path(vorn::toUtf8(channel.tempPath())).filename().string().rfind("DiskBufferedChannel", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(sub.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(channel.flushedBytes(), 1048576u);
    EXPECT_EQ(channel.memoryBytes(), 0u);

    // Later samples collect a little, then go through to the file; counts
    // take both in.
    appendWords(channel, 3000, 524288);
    EXPECT_EQ(channel.sampleCount(), 527288u);
    channel.closeFile();
    const std::string bytes = fileBytes(channel.tempPath());
    ASSERT_EQ(bytes.size(), 527288u * 2);
    // The picks straddle the flush: 524287 is the last word of the first write and holds 0xFFFF,
    // 524288 is the first one after it and holds 0. A sample lost or doubled at the border would
    // shift the later ones.
    for (uint32_t i : {0u, 524287u, 524288u, 527287u}) {
        const uint16_t word = uint16_t(uint8_t(bytes[i * 2]) | (uint8_t(bytes[i * 2 + 1]) << 8));
        EXPECT_EQ(word, uint16_t(i)) << i;
    }
}

TEST_F(DiskChannelFixture, RemoveLastAfterAFlushRewindsTheFile) {
    DiskBufferedChannel channel;
    appendWords(channel, 524288);  // spilled and flushed: memory empty
    ASSERT_EQ(channel.memoryBytes(), 0u);
    channel.removeLast();
    channel.removeLast();
    EXPECT_EQ(channel.sampleCount(), 524286u);
    appendWords(channel, 1, 0xBEEF);
    channel.closeFile();
    const std::string bytes = fileBytes(channel.tempPath());
    // Two words came off and one went on, so the file must end one word short of the 1,048,576
    // bytes flushed; a stale tail would show here.
    ASSERT_EQ(bytes.size(), 524287u * 2);
    EXPECT_EQ(uint8_t(bytes[524286 * 2]), 0xEF);
    EXPECT_EQ(uint8_t(bytes[524286 * 2 + 1]), 0xBE);

    // In memory the last sample just goes.
    DiskBufferedChannel small;
    // Must precede the first append, since a sample is two bytes by default.
    small.setSampleSize(1);
    const uint8_t a = 1, b = 2;
    small.append(&a);
    small.append(&b);
    small.removeLast();
    EXPECT_EQ(small.memoryContents(), std::vector<uint8_t>{1});
}

TEST_F(DiskChannelFixture, TheFileGoesWithTheChannelAndMovesWithIt) {
    vorn::String path;
    {
        DiskBufferedChannel channel;
        appendWords(channel, 524288);
        path = channel.tempPath();
        DiskBufferedChannel moved(std::move(channel));
        // The source has to give up the path, or both destructors would claim the same file.
        EXPECT_TRUE(channel.tempPath().empty());
        EXPECT_EQ(moved.tempPath(), path);
        EXPECT_TRUE(fs::exists(vorn::toUtf8(path)));
    }
    EXPECT_FALSE(fs::exists(vorn::toUtf8(path)));
}

TEST_F(DiskChannelFixture, ASubFolderThatIsALinkOrNotOursIsRefused) {
    fs::create_directory(folder.path() / "elsewhere");
    fs::create_directory_symlink(folder.path() / "elsewhere", sub);
    DiskBufferedChannel channel;
    // Nothing is written before 1 MiB, so it takes all 524,288 words to meet the refusal.
    EXPECT_THROW(appendWords(channel, 524288), vorn::Exception);
    EXPECT_THROW(makeTempFileName(L"x"), vorn::Exception);
    // Removes the link and not its target, which frees the name for a real folder.
    fs::remove(sub);

    // An existing sub-folder left open to others is made private again.
    fs::create_directory(sub);
    fs::permissions(sub, fs::perms::all);
    EXPECT_FALSE(tempFolder().empty());
    struct stat info {};
    ASSERT_EQ(::stat(sub.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
