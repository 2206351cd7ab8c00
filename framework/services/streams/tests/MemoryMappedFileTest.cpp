/*
 * Maps real files from a temporary folder through MemoryMappedFile and checks the views, sizes and
 * errors that come back. Each fixture test writes its file with put, opens it with a mode number
 * and then maps, resizes, unmaps or closes it. Refusals come in two kinds that the tests keep
 * apart: a null pointer for a range outside the file, and an exception with a fixed text for
 * misuse. The last test needs no file, since it only compares addresses with a range.
 */
#include "framework/services/streams/MemoryMappedFile.h"

#include <gtest/gtest.h>

#include "framework/testsupport/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

class MemoryMappedFileTest : public testing_support::TempFolderTest {};

// Byte i is 'a' + i % 26, so a view mapped at a wrong offset shows different bytes unless the
// error is a multiple of 26.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST_F(MemoryMappedFileTest, MapsWholeFilesAndAlignedViews) {
    const std::size_t granularity = MemoryMappedFile::allocationGranularity();
    // Two granules plus 100 bytes: the file ends inside its third granule, and granularity + 100
    // bytes follow the first one.
    const std::string content = pattern(granularity * 2 + 100);
    put("m", content);
    MemoryMappedFile file(path("m"), 0x05);
    EXPECT_EQ(file.size(), content.size());
    EXPECT_FALSE(file.isWritable());

    const void* whole = file.mapWhole(false);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole, content.data(), content.size()), 0);

    // Length 0 stands for the rest of the file from the offset on.
    const void* tail = file.map(granularity, 0, false);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(std::memcmp(tail, content.data() + granularity, granularity + 100), 0);
    EXPECT_EQ(file.viewCount(), 2u);

    EXPECT_EQ(file.alignDown(granularity + 1), granularity);
    try {
        // The range lies well inside the file, so alignment is the only ground for refusing it.
        file.map(granularity / 2, 16, false);
        ADD_FAILURE() << "misaligned view mapped";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String("MemoryMappedFile::map: Invalid offset alignment"));
    }
    // Views past the end of the file would fault when touched: refused.
    EXPECT_EQ(file.map(0, static_cast<uint32_t>(content.size() + 1), false), nullptr);
    // Three granules is an aligned offset but lies past the end, so the answer is null and not the
    // alignment exception.
    EXPECT_EQ(file.map(granularity * 3, 0, false), nullptr);
    // Refused calls leave the count alone: whole and tail are still the only views.
    EXPECT_EQ(file.viewCount(), 2u);
}

TEST_F(MemoryMappedFileTest, UnmappingTwiceIsRefused) {
    put("u", pattern(100));
    MemoryMappedFile file(path("u"), 0x01);
    void* view = file.mapWhole(false);
    ASSERT_NE(view, nullptr);
    file.unmap(view);
    try {
        // The first unmap made the object forget this address, so the stale pointer must be
        // rejected by lookup.
        file.unmap(view);
        ADD_FAILURE() << "unmapped twice";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String("Address is not mapped"));
    }
}

TEST_F(MemoryMappedFileTest, EmptyFileMapsAfterResize) {
    put("e", "");
    MemoryMappedFile file(path("e"), 0x03);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
    try {
        // Zero length is reported by an exception, unlike a range past the end of a file that has
        // bytes.
        file.map(0, 0, false);
        ADD_FAILURE() << "mapped an empty file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String("MemoryMappedFile::map: File is zero size"));
    }
    file.resize(262144);
    EXPECT_EQ(file.size(), 262144u);
    EXPECT_EQ(fs::file_size(m_dir / "e"), 262144u);
    // 262144 is 4 * 0x10000, so this view covers the last quarter and ends exactly at the end of
    // the file.
    auto* view = static_cast<char*>(file.map(0x10000 * 3, 0x10000, false));
    ASSERT_NE(view, nullptr);
    // Bytes gained by growing read as zero.
    EXPECT_EQ(view[0], 0);
    // Shrinking drops the views and maps the smaller file.
    file.resize(1000);
    EXPECT_EQ(file.viewCount(), 0u);
    // Only 1000 bytes are left, so offset 0x10000 is now outside, while mapping the whole file
    // still works.
    EXPECT_EQ(file.map(0x10000, 0, false), nullptr);
    EXPECT_NE(file.mapWhole(false), nullptr);
}

TEST_F(MemoryMappedFileTest, WritableViewsReachTheFileCopiesDoNot) {
    put("w", pattern(5000));
    {
        MemoryMappedFile file(path("w"), 0x03);
        EXPECT_TRUE(file.isWritable());
        auto* view = static_cast<char*>(file.mapWhole(false));
        // The argument true asks for a private copy: writes to it stay in memory.
        auto* copy = static_cast<char*>(file.mapWhole(true));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(copy, nullptr);
        std::memcpy(view, "WRITTEN", 7);
        std::memcpy(copy + 100, "PRIVATE", 7);
        file.unmap(view);
        EXPECT_EQ(get("w").substr(0, 7), "WRITTEN");  // no separate flush needed
        file.unmap(copy);
    }
    // Checked after the copy is unmapped and the file closed, the last points at which PRIVATE
    // could have reached the disk.
    EXPECT_EQ(get("w").substr(100, 7), pattern(5000).substr(100, 7));
}

TEST_F(MemoryMappedFileTest, CloseUnmapsEverythingAndAllowsReopening) {
    put("c", pattern(300));
    MemoryMappedFile file(path("c"), 0x10);
    ASSERT_NE(file.mapWhole(false), nullptr);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.viewCount(), 0u);
    EXPECT_EQ(file.size(), 0u);
    try {
        // The size is 0 as well by now, so the text shows that the closed state is reported ahead
        // of the zero size.
        file.map(0, 0, false);
        ADD_FAILURE() << "mapped a closed file";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), String("MemoryMappedFile::map: File is not open"));
    }
    // The exclusive open was released with the close.
    file.open(path("c"), 0x10);
    EXPECT_NE(file.mapWhole(false), nullptr);
}

TEST_F(MemoryMappedFileTest, WriteOnlyFileCannotBeMapped) {
    put("wo", pattern(10));
    MemoryMappedFile file(path("wo"), 0x02);  // truncated: nothing to map yet
    EXPECT_TRUE(file.isOpen());
    try {
        // The open itself succeeds; it is the resize that has to create a mapping, and that needs
        // read access. Code 5 is ERROR_ACCESS_DENIED.
        file.resize(100);
        ADD_FAILURE() << "mapped a write-only file";
    } catch (const WinApiException& e) {
        EXPECT_TRUE(e.message().StartsWith("Could not create file mapping object:"));
        EXPECT_EQ(e.code(), 5u);
    }
    // A failed mapping leaves the object closed, not open without a mapping.
    EXPECT_FALSE(file.isOpen());
}

// The range is half open: with 16 bytes, block + 15 belongs to it and block + 16 does not. The
// last call starts the range one byte later, so the address just before it must be rejected too.
TEST(MemoryMappedFileFaultTest, InPageErrorsAreMatchedToTheirRange) {
    char block[16] = {};
    EXPECT_TRUE(MemoryMappedFile::isInPageError(block, 16, block + 15));
    EXPECT_FALSE(MemoryMappedFile::isInPageError(block, 16, block + 16));
    EXPECT_FALSE(MemoryMappedFile::isInPageError(block + 1, 15, block));
}

}  // namespace
