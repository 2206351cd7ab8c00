#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/VersionResource.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

void put(std::vector<uint8_t>& out, std::size_t at, uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A minimal little-endian ELF64 file: header, section names, one data
// section called name, and three section headers.
std::vector<uint8_t> elfWithSection(const std::string& name, const std::vector<uint8_t>& data) {
    const std::string names = std::string("\0.shstrtab\0", 11) + name + '\0';
    const std::size_t namesAt = 64, dataAt = namesAt + names.size(), headersAt = (dataAt + data.size() + 7) & ~7u;
    std::vector<uint8_t> out(headersAt + 3 * 64, 0);
    const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::copy(std::begin(ident), std::end(ident), out.begin());
    put(out, 0x28, headersAt, 8);
    put(out, 0x3A, 64, 2);
    put(out, 0x3C, 3, 2);
    put(out, 0x3E, 1, 2);
    std::copy(names.begin(), names.end(), out.begin() + namesAt);
    std::copy(data.begin(), data.end(), out.begin() + dataAt);
    const std::size_t strtab = headersAt + 64, section = headersAt + 128;
    put(out, strtab, 1, 4);
    put(out, strtab + 0x18, namesAt, 8);
    put(out, strtab + 0x20, names.size(), 8);
    put(out, section, 11, 4);
    put(out, section + 0x18, dataAt, 8);
    put(out, section + 0x20, data.size(), 8);
    return out;
}

class VersionResourceTest : public testing::Test {
protected:
    std::string write(const std::vector<uint8_t>& bytes) {
        const std::string path = root + "/file" + std::to_string(++count);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    vorn::testing_support::TempFolder folder{"verres"};
    const std::string root = folder.str();
    int count = 0;
};

TEST_F(VersionResourceTest, ReadsTheVersionSectionOfAnElfFile) {
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5};
    std::vector<uint8_t> out;
    ASSERT_TRUE(readVersionResource(write(elfWithSection(".vorn_version", block)), out));
    EXPECT_EQ(out, block);
    EXPECT_FALSE(readVersionResource(write(elfWithSection(".vorn_versionX", block)), out));
    EXPECT_FALSE(readVersionResource(root + "/missing", out));
    EXPECT_FALSE(readVersionResource(write({'n', 'o', 't'}), out));
}

TEST_F(VersionResourceTest, RejectsOffsetsOutsideTheFile) {
    std::vector<uint8_t> elf = elfWithSection(".vorn_version", {1, 2, 3});
    std::vector<uint8_t> out;
    for (std::size_t cut : {elf.size() - 1, elf.size() - 100, std::size_t(70)}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readVersionResource(write(std::vector<uint8_t>(elf.begin(), elf.begin() + cut)), out));
    }
    std::vector<uint8_t> huge = elf;
    put(huge, huge.size() - 64 + 0x20, 0xFFFFFFFFFFFFull, 8);  // section size past the end
    EXPECT_FALSE(readVersionResource(write(huge), out));
    std::vector<uint8_t> manySections = elf;
    put(manySections, 0x3C, 0xFFFF, 2);
    EXPECT_FALSE(readVersionResource(write(manySections), out));
}

TEST(LibraryFilePathTest, NamesTheRunningProgramAndLoadedLibraries) {
    EXPECT_EQ(libraryFilePath(nullptr), fs::canonical("/proc/self/exe").string());
    void* m = loadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(libraryFilePath(m).find("libm.so.6"), std::string::npos);
    freeLibrary(m);
}

}  // namespace
