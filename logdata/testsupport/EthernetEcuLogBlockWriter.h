/*
 * Grows one byte vector from a zeroed 46-byte head, appending each section and writing its start
 * back into the head's table. Callers describe the content in an EthernetBlock, and ethernetBlock
 * turns it into bytes through the put and set helpers. Numbers are stored low byte first. A
 * section that is left out keeps offset 0.
 */
#pragma once
// Builds Ethernet ECU log blocks byte by byte for tests, fuzz seeds and the
// logger benchmark: the magic, the section table, the sections in order and
// the embedded document.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace yev::testing {

struct EthernetBlock {
    std::vector<uint16_t> identifiers;
    std::vector<std::vector<uint32_t>> words;  // one list per identifier
    std::optional<uint16_t> periodCode;
    std::optional<std::vector<std::array<uint16_t, 3>>> records;  // {a, b, c}; end record added
    std::vector<uint8_t> document;
    bool withEntries = true;
};

inline void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void set16(std::vector<uint8_t>& out, std::size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}
inline void set32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = uint8_t(v >> (8 * i));
}

// Offsets of the fields every block has.
inline constexpr std::size_t kSectionTableAt = 16;
inline constexpr std::size_t kEndOffsetAt = 42;
// Slots are two bytes wide: section 12 is at 16 + 24 = 40, so its slot ends where the end offset
// begins.
inline std::size_t sectionAt(int section) { return kSectionTableAt + 2 * std::size_t(section); }

inline std::vector<uint8_t> ethernetBlock(const EthernetBlock& b) {
    std::vector<uint8_t> out(46, 0);
    std::memcpy(out.data(), "COPRO ELOG 00V00", 16);
    // Must run before the section's first byte is appended. Starts have to fit 16 bits.
    auto start = [&](int section) { set16(out, sectionAt(section), uint16_t(out.size())); };
    if (b.withEntries) {
        start(0);
        out.push_back(uint8_t(b.identifiers.size()));
        start(1);
        for (uint16_t id : b.identifiers) put16(out, id);
        start(2);
        // An identifier without a word list counts 0, and lists beyond the identifiers are ignored
        // here and below.
        for (std::size_t i = 0; i < b.identifiers.size(); ++i)
            out.push_back(uint8_t(i < b.words.size() ? b.words[i].size() : 0));
        start(3);
        for (std::size_t i = 0; i < b.identifiers.size() && i < b.words.size(); ++i)
            for (uint32_t w : b.words[i]) put32(out, w);
    }
    if (b.periodCode) {
        start(6);
        put16(out, *b.periodCode);
    }
    if (b.records) {
        start(7);
        for (const auto& r : *b.records) {
            out.push_back(uint8_t(r[0]));
            out.push_back(uint8_t(r[1]));
            put16(out, r[2]);
        }
        // Written even for an empty list, which thus differs from an absent one.
        out.insert(out.end(), {255, 0, 0, 0});
    }
    if (!b.document.empty()) {
        start(12);
        out.insert(out.end(), b.document.begin(), b.document.end());
        set32(out, kEndOffsetAt, uint32_t(out.size()));
    }
    return out;
}

}  // namespace yev::testing
