#include "framework/platform/DynamicLibrary.h"
#include "framework/platform/FaultInjection.h"
#include "framework/platform/VersionResource.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

void put(std::vector<uint8_t>& out, std::size_t at, uint64_t value, unsigned width) {
    // Checked, which also lets an optimising compiler see the writes stay
    // inside the vector.
    if (width > 8 || at > out.size() || width > out.size() - at) throw std::out_of_range("put past the end");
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

// What a reader must make of an ELF file: the section's bytes, or a failure
// for a file that is missing, no ELF file, without the section, or whose
// headers point outside it.
TEST_F(VersionResourceTest, ReadsTheSectionOrFailsOnEveryBrokenFile) {
    const std::vector<uint8_t> block = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> elf = elfWithSection(".vorn_version", block);
    const std::size_t headersAt = elf.size() - 3 * 64;
    auto changed = [&](std::size_t at, uint64_t value, unsigned width) {
        std::vector<uint8_t> out = elf;
        put(out, at, value, width);
        return out;
    };
    auto cut = [&](std::size_t size) { return std::vector<uint8_t>(elf.begin(), elf.begin() + size); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
    };
    const Case cases[] = {
        {"section present", elf, true},
        {"section absent", elfWithSection(".vorn_versionX", block), false},
        {"no ELF file", {'n', 'o', 't'}, false},
        {"header cut short", cut(40), false},
        {"header cut after the identification", cut(56), false},
        {"section headers cut", cut(elf.size() - 1), false},
        {"section headers cut in the middle", cut(elf.size() - 100), false},
        {"section runs past the end", changed(headersAt + 128 + 0x20, 0xFFFFFFFFFFFFull, 8), false},
        {"section starts past the end", changed(headersAt + 128 + 0x18, elf.size() + 1, 8), false},
        {"section names past the end", changed(headersAt + 64 + 0x18, 0xFFFFFFF0ull, 8), false},
        {"more section headers than the file holds", changed(0x3C, 0xFFFF, 2), false},
        {"name table index out of range", changed(0x3E, 3, 2), false},
        {"section header entries too small", changed(0x3A, 16, 2), false},
        {"big-endian", changed(5, 2, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out = {9};
        EXPECT_EQ(readVersionResource(write(c.bytes), out), c.found);
        EXPECT_EQ(out, c.found ? block : std::vector<uint8_t>{});
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(readVersionResource(root + "/missing", out));
    EXPECT_FALSE(readVersionResource(root, out));  // a folder
}

TEST_F(VersionResourceTest, AnEmptySectionIsFound) {
    std::vector<uint8_t> out = {9};
    EXPECT_TRUE(readVersionResource(write(elfWithSection(".vorn_version", {})), out));
    EXPECT_TRUE(out.empty());
}

#if CALVIX_FAULT_INJECTION
std::atomic<uint64_t> g_bytesRead{0};
ssize_t countingPread(int fd, void* buffer, size_t count, off_t offset) {
    const ssize_t n = systemFileCalls().pread(fd, buffer, count, offset);
    if (n > 0) g_bytesRead += static_cast<uint64_t>(n);
    return n;
}

// A program's file is hundreds of megabytes; only its headers, its section
// names and the section itself may be read.
TEST_F(VersionResourceTest, ReadsOnlyTheHeadersAndTheSection) {
    const std::vector<uint8_t> block(300, 7);
    std::vector<uint8_t> elf = elfWithSection(".vorn_version", block);
    // Move the section headers 16 MB further on, past a gap of zeros.
    const std::size_t gap = 16u << 20, headersAt = elf.size() - 3 * 64;
    elf.insert(elf.begin() + static_cast<std::ptrdiff_t>(headersAt), gap, 0);
    put(elf, 0x28, headersAt + gap, 8);
    const std::string path = write(elf);

    resetFileFaults();
    g_bytesRead = 0;
    FileCallTable calls = fileCalls();
    calls.pread = countingPread;
    ScopedFileCalls counted(calls);
    std::vector<uint8_t> out;
    ASSERT_TRUE(readVersionResource(path, out));
    EXPECT_EQ(out, block);
    EXPECT_LE(fileCallCount(FileCall::Read), 4u);  // header, section headers, names, section
    EXPECT_LE(g_bytesRead.load(), 64 + 3 * 64 + 64 + block.size());
    EXPECT_GE(g_bytesRead.load(), block.size());
}

TEST_F(VersionResourceTest, AFailedReadIsAFailure) {
    const std::string path = write(elfWithSection(".vorn_version", {1, 2, 3}));
    for (uint64_t nth : {1, 2, 3, 4}) {
        SCOPED_TRACE(nth);
        ScopedFileFault fault(FileCall::Read, nth, EIO);
        std::vector<uint8_t> out;
        EXPECT_FALSE(readVersionResource(path, out));
        EXPECT_TRUE(fault.fired());
        EXPECT_TRUE(out.empty());
    }
    ScopedFileFault fault(FileCall::Open, 1, EACCES);
    std::vector<uint8_t> out;
    EXPECT_FALSE(readVersionResource(path, out));
}
#endif

TEST(LibraryFilePathTest, NamesTheRunningProgramAndLoadedLibraries) {
    EXPECT_EQ(libraryFilePath(nullptr), fs::canonical("/proc/self/exe").string());
    void* m = loadLibrary("libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(libraryFilePath(m).find("libm.so.6"), std::string::npos);
    freeLibrary(m);
}

}  // namespace
