#pragma once
// Writes small internal logs of every type for the tests, the fuzz target
// and the benchmark: a header, frames whose sample bytes count up, chosen
// trailer markers, and a ".corrupt" companion on request.

#include <cstdint>
#include <string>
#include <vector>

namespace vorncom::log_fixtures {

inline void putBe16(std::string& out, uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}
inline void putLe16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}
inline void putLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline void putLe64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline const char* signature(int type) {
    static const char* const texts[] = {"ECU LOGGING FILE V0.01", "ECU LOGGING FILE V0.02", "ECU LOGGING FILE V0.03",
                                        "ECU LOGGING FILE V0.04", "ECU LOGGING FILE V0.05", "ECU LOGGING FILE V0.06",
                                        "ECU LINEAR LOG FILE V0.01", "ECU LOG AND SETUP 00v01"};
    return texts[type - 1];
}

// A log of types 1 to 6: channels by comm code (all rate divider rate),
// one frame per marker (types with markers) or frames plain frames (types 1,
// 3). Frame bytes before the trailer are filled by fill(frame, byte index).
struct FrameLog {
    int type = 2;
    std::vector<uint16_t> codes;
    uint16_t baseTick = 1000;
    uint8_t rate = 1;
    uint16_t dataOffset = 256;
    uint16_t startMarker = 0;
    std::vector<uint16_t> markers;
    uint32_t plainFrames = 0;
    uint32_t frameBytes = 0;  // without the trailer

    std::string build() const {
        std::string out = std::string(signature(type)) + '\x1A';
        out.push_back(char(codes.size()));
        putLe16(out, baseTick);
        if (type >= 4) putLe16(out, dataOffset);
        for (uint16_t code : codes) {
            putBe16(out, code);
            out.push_back(0);
            out.push_back(char(rate));
        }
        out.resize(type >= 4 ? dataOffset : 256, '\0');
        const bool marked = type == 2 || type == 4 || type == 5 || type == 6;
        if (marked) putBe16(out, startMarker);
        const std::size_t frames = marked ? markers.size() : plainFrames;
        for (std::size_t f = 0; f < frames; ++f) {
            for (uint32_t b = 0; b < frameBytes; ++b) out.push_back(char((f * 7 + b) & 0xFF));
            if (marked) putBe16(out, markers[f]);
        }
        return out;
    }
};

// Frame bytes (without trailer) of types 1, 2, 4, 5 for channels of the
// given sample sizes (the last eight are group B).
inline uint32_t frameBytes1245(const std::vector<uint32_t>& sizes) {
    uint32_t fast = 0;
    for (std::size_t i = 0; i + 8 < sizes.size(); ++i) fast += sizes[i];
    uint32_t total = 0;
    for (std::size_t j = sizes.size() - 8; j < sizes.size(); ++j) total += fast + sizes[j];
    return total;
}

inline std::string corruptFile(uint32_t blockSize, const std::vector<uint32_t>& blocks) {
    std::string out;
    putLe32(out, blockSize);
    for (uint32_t b : blocks) putLe32(out, b);
    return out;
}

// A linear (type 7) log: n 2-byte channels, one frame per marker.
inline std::string linearLog(const std::vector<uint16_t>& codes, uint16_t tickMs, uint16_t startMarker,
                             const std::vector<uint16_t>& markers) {
    std::string out = std::string(signature(7)) + '\x1A';
    putBe16(out, uint16_t(codes.size()));
    putBe16(out, tickMs);
    putBe16(out, 256);
    putBe16(out, 0);
    putBe16(out, 0);
    for (uint16_t code : codes) putBe16(out, code);
    out.resize(256, '\0');
    putBe16(out, startMarker);
    for (std::size_t f = 0; f < markers.size(); ++f) {
        for (std::size_t c = 0; c < codes.size(); ++c) putBe16(out, uint16_t(0x100 * (f + 1) + c));
        putBe16(out, markers[f]);
    }
    return out;
}

}  // namespace vorncom::log_fixtures
