#pragma once
// Writes ITLog files for the tests, in either byte order: a header of
// labels, the header word and the trailer, then records of one 32-bit word
// per column. The standard fixture has the two time columns, a few named
// value columns and filler columns that make a record wide enough for a file
// of a few thousand records to span several read windows.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace yev::itlogtest {

inline void putWord(std::string& out, uint32_t v, bool big) {
    for (int k = 0; k < 4; ++k)
        out.push_back(char(uint8_t(v >> (8 * (big ? 3 - k : k)))));
}

inline void putHalf(std::string& out, uint16_t v, bool big) {
    out.push_back(char(uint8_t(big ? v >> 8 : v)));
    out.push_back(char(uint8_t(big ? v : v >> 8)));
}

inline uint32_t floatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

struct ITLogFileLayout {
    bool bigEndian = false;
    std::string magic;  // empty: the one of the byte order
    uint32_t version = 516;
    uint16_t headerWord = 0x1234;
    std::vector<std::string> labels;
    std::vector<uint8_t> trailer{0xAB, 0xCD, 0xEF};
};

// The header bytes of the layout as written.
inline std::string itlogHeader(const ITLogFileLayout& layout) {
    std::string out = layout.magic.empty() ? std::string(layout.bigEndian ? "EL-L" : "L-LE") : layout.magic;
    putWord(out, layout.version, layout.bigEndian);
    putHalf(out, uint16_t(layout.labels.size()), layout.bigEndian);
    putHalf(out, layout.headerWord, layout.bigEndian);
    for (const std::string& label : layout.labels) {
        out.push_back(char(uint8_t(label.size())));
        out += label;
    }
    out.push_back(char(uint8_t(layout.trailer.size())));
    out.append(layout.trailer.begin(), layout.trailer.end());
    return out;
}

// Word `column` of record `index`.
using ITLogWordMaker = std::function<uint32_t(uint64_t index, uint32_t column)>;

inline std::string itlogBytes(const ITLogFileLayout& layout, uint64_t records, const ITLogWordMaker& word) {
    std::string out = itlogHeader(layout);
    out.reserve(out.size() + records * layout.labels.size() * 4);
    for (uint64_t i = 0; i < records; ++i)
        for (uint32_t c = 0; c < layout.labels.size(); ++c)
            putWord(out, word(i, c), layout.bigEndian);
    return out;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// The standard fixture: TimeLow, Speed, TimeHigh, Load and fillers. Record
// times start at a stamp whose low word wraps inside the file, and step by
// 1 to 3 ms in a pattern, so that times are irregular.
struct StandardITLog {
    static constexpr uint32_t kFillers = 56;
    static constexpr uint64_t kBaseStamp = 0x1FFFF0000ull;  // 100 ns units
    static constexpr uint32_t kTimeLow = 0, kSpeed = 1, kTimeHigh = 2, kLoad = 3;

    // 100 ns units since the first record.
    static uint64_t stampOffset(uint64_t i) { return i * 10000 + (i / 3) * 10000 + (i / 7) * 10000; }
    static int64_t timeNs(uint64_t i) { return int64_t(stampOffset(i)) * 100; }
    static float speed(uint64_t i) { return float(i) * 0.5f; }
    static float load(uint64_t i) { return float(i % 100) - 50.25f; }
    static float filler(uint64_t i, uint32_t c) { return float(c) * 1000.0f + float(i % 1000); }

    static ITLogFileLayout layout(bool big) {
        ITLogFileLayout s;
        s.bigEndian = big;
        s.labels = {"TimeLow [100ns]", "Speed [km/h]", "TimeHigh [100ns]", "Load [%]"};
        for (uint32_t k = 0; k < kFillers; ++k)
            s.labels.push_back("Ch" + std::to_string(k) + " [V]");
        return s;
    }
    static uint32_t word(uint64_t i, uint32_t c) {
        const uint64_t stamp = kBaseStamp + stampOffset(i);
        switch (c) {
        case kTimeLow: return uint32_t(stamp);
        case kTimeHigh: return uint32_t(stamp >> 32);
        case kSpeed: return floatWord(speed(i));
        case kLoad: return floatWord(load(i));
        default: return floatWord(filler(i, c));
        }
    }
    static std::string bytes(bool big, uint64_t records) { return itlogBytes(layout(big), records, word); }
};

}  // namespace yev::itlogtest
