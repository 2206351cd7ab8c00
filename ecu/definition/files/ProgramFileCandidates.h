#pragma once
// Choosing the ECU identity of a program file (a firmware image) among the
// 13-character identity texts found in it: texts at the standard offsets
// first, then the installed identity most like the file's name, then the
// text most like the file's name. Also the test that tells a definition or
// data-store file apart from a program file.

#include "framework/core/String.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
class TStream;
}

namespace vorncom {

struct Candidate {
    std::string text;  // 8-character name then 5-character version, as found
    int32_t offset = 0;
};

inline constexpr std::array<int32_t, 4> standardOffsets = {0, 0x200, 0x4000, 0x5000};

// Levenshtein distance over bytes, every edit costing 1.
uint32_t editDistance(const std::string& a, const std::string& b);

class SimilarityRanker {
public:
    // The reference is the file's name without folder and last extension,
    // lower-cased.
    explicit SimilarityRanker(const vorn::String& programFilePath);
    const std::string& reference() const { return m_reference; }
    uint32_t distanceTo(const std::string& text) const;
    // Nearer first; equal distances by the texts as found, in byte order.
    bool less(const Candidate& a, const Candidate& b) const;

private:
    std::string m_reference;
};

// By the place of the offset in standardOffsets (4 for any other offset).
bool lessByStandardOffset(const Candidate& a, const Candidate& b);

// The candidate whose identity the file has: see above. isInstalled tells
// whether a candidate's identity names an installed definition (the store's
// answer when none is given). None without candidates.
std::optional<Candidate> chooseCandidate(std::vector<Candidate> candidates, const vorn::String& programFilePath,
                                         const std::function<bool(const Candidate&)>& isInstalled = {});

// True when the stream starts with "VORN INI File" (a VYN definition) or
// "CORVANE" (a data-store file); reads from the start only as far as needed.
bool startsWithDefinitionHeader(vorn::TStream& stream);

}  // namespace vorncom
