/*
 * Builds RX36 test images from the inside out, as byte vectors that callers can still damage
 * before writing them. Set-up fields go through one integer writer that follows the set-up's byte
 * order, while page block numbers, end markers and the combined header are little-endian
 * regardless. Records are cut into pages, each page is closed with its padding and check bytes,
 * and the combined file then joins set-up area and pages. The last step stores the bytes in a
 * folder shared by the process, because the code under test reads files.
 */
#include "logdata/formats/tests/LoggerImageFixture.h"

#include "framework/services/crypto/PageCheckCode.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

namespace yev::testing {

namespace {

// Writes the low bytes of the value: 0x1234 in two bytes gives 12 34 big-endian and 34 12
// little-endian.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes, bool bigEndian) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
        out.push_back(uint8_t(value >> shift));
    }
}

}  // namespace

// Sizes 1 to 4 are their own code in bits 24 and up; comcode32(0x2000, 16) takes code 6 and gives
// 0x06002000.
uint32_t comcode32(uint32_t address, int size) {
    int code = size;
    if (size == 8) code = 5;
    if (size == 16) code = 6;
    if (size == 32) code = 7;
    return (address & 0xFFFFFF) | (uint32_t(code) << 24);
}

std::vector<uint8_t> rx36SetupArea(const Rx36Setup& s) {
    std::vector<uint8_t> out(s.identifier.begin(), s.identifier.end());
    // Padding or cutting to 13 bytes fixes the offsets after it: order at 13, page size at 16,
    // channel count at 26, channels of 8 bytes each from 28.
    out.resize(13, ' ');
    const std::string order = s.order.empty() ? (s.bigEndian ? "BE" : "LE") : s.order;
    out.insert(out.end(), order.begin(), order.end());
    out.resize(16, 0);
    put(out, s.pageSize, 2, s.bigEndian);
    put(out, s.eccSize, 2, s.bigEndian);
    put(out, s.tickUs, 4, s.bigEndian);
    put(out, 0, 2, s.bigEndian);
    put(out, s.channels.size(), 2, s.bigEndian);
    for (const Rx36Channel& c : s.channels) {
        put(out, c.comcode, 4, s.bigEndian);
        out.push_back(c.rateCode);
        out.push_back(c.flag);
        put(out, 0, 2, s.bigEndian);
    }
    return out;
}

std::vector<uint8_t> rx36Page(const Rx36Setup& s, uint16_t block, const std::vector<std::vector<uint8_t>>& beacons,
                              const std::vector<uint8_t>& records) {
    std::vector<uint8_t> page;
    put(page, block, 2, false);
    for (const std::vector<uint8_t>& beacon : beacons) {
        page.insert(page.end(), beacon.begin(), beacon.end());
        page.resize(page.size() + (12 - std::min<std::size_t>(12, beacon.size())), 0);
    }
    put(page, 0xFFFF, 2, false);
    page.insert(page.end(), records.begin(), records.end());
    if (page.size() > s.pageSize) throw std::length_error("page overflow");
    page.resize(s.pageSize, 0);
    if (s.eccSize != 0) {
        // Bounded by the page size, not the growing vector, so check bytes are not checked
        // themselves. The resize afterwards fills the rest of the check area with 0xFF.
        for (std::size_t at = 0; at < page.size() && at + vorn::kPageCheckBlockSize <= s.pageSize;
             at += vorn::kPageCheckBlockSize) {
            const std::array<uint8_t, 3> check = vorn::computeCheckBytes(page.data() + at);
            page.insert(page.end(), check.begin(), check.end());
        }
        page.resize(std::size_t(s.pageSize) + s.eccSize, 0xFF);
    }
    return page;
}

std::vector<uint8_t> rx36Pages(const Rx36Setup& s, const std::vector<uint8_t>& records, uint16_t block) {
    std::vector<uint8_t> out;
    // Block number and end marker take 4 bytes, so a 256-byte page holds 252 record bytes. With
    // records to cut, the page size must exceed 4 or the loop cannot advance.
    const std::size_t room = std::size_t(s.pageSize) - 4;
    for (std::size_t at = 0; at < records.size(); at += room) {
        const std::size_t n = std::min(room, records.size() - at);
        const std::vector<uint8_t> part(records.begin() + std::ptrdiff_t(at), records.begin() + std::ptrdiff_t(at + n));
        const std::vector<uint8_t> page = rx36Page(s, block, {}, part);
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

std::vector<uint8_t> combinedImage(const std::vector<uint8_t>& setupArea, const std::vector<uint8_t>& pages) {
    static const char kMagic[] = "ECU LOG AND SETUP 00v01\x1A";
    // The text is 24 bytes without its closing NUL; offset 8 bytes, number 4 and offset 8 complete
    // the 44.
    std::vector<uint8_t> out(kMagic, kMagic + 24);
    put(out, 44, 8, false);
    put(out, 1, 4, false);
    put(out, 44 + setupArea.size(), 8, false);
    out.insert(out.end(), setupArea.begin(), setupArea.end());
    out.insert(out.end(), pages.begin(), pages.end());
    return out;
}

namespace {

// The files of one test run, removed when the run ends.
struct TemporaryFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("calvix-logger-tests-" + std::to_string(::getpid()));
    TemporaryFolder() { std::filesystem::create_directories(path); }
    ~TemporaryFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

std::string writeTemporary(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Created on the first call and removed at process exit. Reusing a name overwrites the earlier
    // file.
    static TemporaryFolder temporary;
    const std::filesystem::path& folder = temporary.path;
    const std::string path = (folder / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace yev::testing
