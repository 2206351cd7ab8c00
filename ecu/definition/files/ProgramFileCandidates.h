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
#include <string_view>
#include <utility>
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
uint32_t editDistance(std::string_view a, std::string_view b);

class SimilarityRanker {
public:
    // The reference is the file's name without folder and last extension,
    // lower-cased.
    explicit SimilarityRanker(const vorn::String& programFilePath);
    const std::string& reference() const { return m_reference; }
    // The distance to the text lower-cased.
    uint32_t distanceTo(std::string_view text) const;
    // Nearer first; equal distances by the texts as found, in byte order.
    bool less(const Candidate& a, const Candidate& b) const;

private:
    std::string m_reference;
    // For each byte of a text, the places in the reference of its lower
    // case: a reference of up to 64 bytes is measured against a text a
    // whole column of the table at a time, without a lower-cased copy.
    std::array<uint64_t, 256> m_places{};
};

// The place of an offset in standardOffsets; 4 for any other offset.
std::size_t standardOffsetPlace(int32_t offset);
// By the place of the offset in standardOffsets (4 for any other offset).
bool lessByStandardOffset(const Candidate& a, const Candidate& b);

// The choice of chooseCandidate made in one pass over the candidates in the
// order they were found, keeping only the nearest so far and the installed
// one chosen so far: the texts of a file need not be kept, sorted or even
// all asked about.
class CandidateChooser {
public:
    explicit CandidateChooser(const vorn::String& programFilePath) : m_path(programFilePath) {}
    // The next candidate; installed(text) is asked only when its answer can
    // change the choice.
    template <class Installed>
    void offer(std::string_view text, int32_t offset, Installed&& installed);
    // None when nothing was offered.
    std::optional<Candidate> choice() const;

private:
    struct Kept {
        Candidate candidate;
        uint32_t distance = 0;
        std::size_t place = 0;
        bool set = false;
    };
    // Equal distances by the texts; the same text keeps the one found first.
    static bool nearer(uint32_t distance, std::string_view text, const Kept& kept) {
        return distance != kept.distance ? distance < kept.distance : text < kept.candidate.text;
    }
    static void keep(Kept& kept, std::string_view text, int32_t offset, uint32_t distance, std::size_t place) {
        kept.candidate.text.assign(text);
        kept.candidate.offset = offset;
        kept.distance = distance;
        kept.place = place;
        kept.set = true;
    }

    vorn::String m_path;
    std::optional<SimilarityRanker> m_ranker;  // made at the first candidate
    Kept m_nearest, m_chosen;
};

template <class Installed>
void CandidateChooser::offer(std::string_view text, int32_t offset, Installed&& installed) {
    if (!m_ranker) m_ranker.emplace(m_path);
    const uint32_t distance = m_ranker->distanceTo(text);
    const std::size_t place = standardOffsetPlace(offset);
    if (!m_nearest.set || nearer(distance, text, m_nearest)) keep(m_nearest, text, offset, distance, place);
    // An installed candidate is chosen by its place, then as the nearest.
    const bool couldBeChosen = !m_chosen.set || place < m_chosen.place ||
                               (place == m_chosen.place && nearer(distance, text, m_chosen));
    if (couldBeChosen && installed(text)) keep(m_chosen, text, offset, distance, place);
}

// One answer per distinct text, so that a question that costs (a caller's
// own installed check) is asked once for a text found many times. The
// texts are remembered where they stand: their bytes must outlive this.
class AnswerPerText {
public:
    bool answer(std::string_view text, const std::function<bool()>& question);

private:
    std::vector<uint32_t> m_slots = std::vector<uint32_t>(64, 0);  // an entry's index + 1; 0 is free
    std::vector<std::pair<std::string_view, bool>> m_entries;
};

// The candidate whose identity the file has: see above. isInstalled tells
// whether a candidate's identity names an installed definition (the store's
// answer when none is given); it is asked once per distinct text at most.
// None without candidates.
std::optional<Candidate> chooseCandidate(const std::vector<Candidate>& candidates, const vorn::String& programFilePath,
                                         const std::function<bool(const Candidate&)>& isInstalled = {});

// True when the stream starts with "VORN INI File" (a VYN definition) or
// "CORVANE" (a data-store file); reads from the start only as far as needed.
bool startsWithDefinitionHeader(vorn::TStream& stream);

}  // namespace vorncom
