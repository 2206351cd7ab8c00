#pragma once
// Writes RX36 internal-log images as a logging ECU delivers them: the
// binary set-up area, flash pages (block number, beacons, end marker,
// record bytes, check bytes) and the combined file around both.

#include <cstdint>
#include <string>
#include <vector>

namespace yev::testing {

struct Rx36Channel {
    uint32_t comcode = 0;
    uint8_t rateCode = 0;
    uint8_t flag = 0;
};

struct Rx36Setup {
    bool bigEndian = false;
    uint16_t pageSize = 256;
    uint16_t eccSize = 0;
    uint32_t tickUs = 1000;
    std::vector<Rx36Channel> channels;
    std::string identifier = "RX36M LOG 01 ";
    std::string order;  // empty: "BE" or "LE" from bigEndian
};

// A 32-bit comm code of an address with a size in bytes (1 to 4, 8, 16, 32).
uint32_t comcode32(uint32_t address, int size);

std::vector<uint8_t> rx36SetupArea(const Rx36Setup& setup);

// One page: the block number, the beacons (12 bytes each), the end marker
// 0xFFFF and the record bytes, padded with zeros to the page size, then
// the page's check bytes when the set-up has them.
std::vector<uint8_t> rx36Page(const Rx36Setup& setup, uint16_t block, const std::vector<std::vector<uint8_t>>& beacons,
                              const std::vector<uint8_t>& records);

// Record bytes cut into as many pages as they need, one block number.
std::vector<uint8_t> rx36Pages(const Rx36Setup& setup, const std::vector<uint8_t>& records, uint16_t block = 0);

// The combined file: the 44-byte header, the set-up area, the pages.
std::vector<uint8_t> combinedImage(const std::vector<uint8_t>& setupArea, const std::vector<uint8_t>& pages);

// A fresh file in the test's temporary folder holding the bytes.
std::string writeTemporary(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace yev::testing
