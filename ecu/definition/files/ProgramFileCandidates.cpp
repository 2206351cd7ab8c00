#include "ecu/definition/files/ProgramFileCandidates.h"

#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FsPath.h"
#include "framework/core/Stream.h"
#include "framework/core/TextConversion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vorncom {

namespace {

std::string lowerBytes(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::size_t placeOf(int32_t offset) {
    const auto found = std::find(standardOffsets.begin(), standardOffsets.end(), offset);
    return static_cast<std::size_t>(found - standardOffsets.begin());
}

}  // namespace

namespace {

// The distance between a pattern of 1 to 64 bytes and a text, a column of
// the table in one pass over a word per byte of the text (Hyyrö's form of
// Myers' bit-vector algorithm): places[c] has bit i set when byte i of the
// pattern matches the text's byte c. The answer is the table's own.
uint32_t bitParallelDistance(const std::array<uint64_t, 256>& places, std::size_t patternLength, std::string_view text) {
    const uint64_t last = uint64_t(1) << (patternLength - 1);
    uint64_t plus = ~uint64_t(0), minus = 0;  // the column's steps down: +1, -1
    uint32_t distance = static_cast<uint32_t>(patternLength);
    for (const char c : text) {
        const uint64_t equal = places[static_cast<unsigned char>(c)];
        const uint64_t vertical = equal | minus;
        const uint64_t horizontal = (((equal & plus) + plus) ^ plus) | equal;
        uint64_t horizontalPlus = minus | ~(horizontal | plus);
        uint64_t horizontalMinus = plus & horizontal;
        if (horizontalPlus & last)
            ++distance;
        else if (horizontalMinus & last)
            --distance;
        // The first row counts up by one a byte of the text.
        horizontalPlus = (horizontalPlus << 1) | 1;
        horizontalMinus <<= 1;
        plus = horizontalMinus | ~(vertical | horizontalPlus);
        minus = horizontalPlus & vertical;
    }
    return distance;
}

uint32_t tableDistance(std::string_view a, std::string_view b) {
    std::vector<uint32_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<uint32_t>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        uint32_t diagonal = row[0];
        row[0] = static_cast<uint32_t>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const uint32_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

uint32_t editDistance(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (a.empty()) return static_cast<uint32_t>(b.size());
    if (a.size() > 64) return tableDistance(a, b);
    std::array<uint64_t, 256> places{};
    for (std::size_t i = 0; i < a.size(); ++i) places[static_cast<unsigned char>(a[i])] |= uint64_t(1) << i;
    return bitParallelDistance(places, a.size(), b);
}

SimilarityRanker::SimilarityRanker(const vorn::String& programFilePath) {
    // The identity texts it is compared with are the firmware's own single
    // bytes, so the name is compared in that code page too.
    const vorn::String stem = vorn::fromFsPath(vorn::toFsPath(programFilePath).stem());
    m_reference = lowerBytes(stem.toAnsi());
    if (m_reference.empty() || m_reference.size() > 64) return;
    for (int c = 0; c < 256; ++c) {
        const auto lower = static_cast<unsigned char>(std::tolower(c));
        for (std::size_t i = 0; i < m_reference.size(); ++i)
            if (static_cast<unsigned char>(m_reference[i]) == lower) m_places[c] |= uint64_t(1) << i;
    }
}

uint32_t SimilarityRanker::distanceTo(std::string_view text) const {
    if (m_reference.empty()) return static_cast<uint32_t>(text.size());
    if (m_reference.size() <= 64) return bitParallelDistance(m_places, m_reference.size(), text);
    return editDistance(m_reference, lowerBytes(std::string(text)));
}

bool SimilarityRanker::less(const Candidate& a, const Candidate& b) const {
    const uint32_t da = distanceTo(a.text), db = distanceTo(b.text);
    if (da != db) return da < db;
    return a.text < b.text;
}

std::size_t standardOffsetPlace(int32_t offset) { return placeOf(offset); }

bool lessByStandardOffset(const Candidate& a, const Candidate& b) { return placeOf(a.offset) < placeOf(b.offset); }

std::optional<Candidate> CandidateChooser::choice() const {
    if (!m_nearest.set) return std::nullopt;
    // The installed candidate at the earliest standard offset, unless the
    // nearest of all stands at an earlier one; without one, the nearest.
    if (!m_chosen.set || m_nearest.place < m_chosen.place) return m_nearest.candidate;
    return m_chosen.candidate;
}

bool AnswerPerText::answer(std::string_view text, const std::function<bool()>& question) {
    const std::hash<std::string_view> hash;
    std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash(text) & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask)
        if (m_entries[m_slots[slot] - 1].first == text) return m_entries[m_slots[slot] - 1].second;
    m_entries.emplace_back(text, question());
    m_slots[slot] = static_cast<uint32_t>(m_entries.size());
    // At most half full, so that a search ends soon.
    if (m_entries.size() * 2 > m_slots.size()) {
        m_slots.assign(m_slots.size() * 2, 0);
        mask = m_slots.size() - 1;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            std::size_t free = hash(m_entries[i].first) & mask;
            while (m_slots[free] != 0) free = (free + 1) & mask;
            m_slots[free] = static_cast<uint32_t>(i + 1);
        }
    }
    return m_entries.back().second;
}

std::optional<Candidate> chooseCandidate(const std::vector<Candidate>& candidates, const vorn::String& programFilePath,
                                         const std::function<bool(const Candidate&)>& isInstalled) {
    // Every candidate is ranked, however many, in one pass; only the
    // installed check may be left out where its answer cannot matter.
    CandidateChooser chooser(programFilePath);
    if (isInstalled) {
        AnswerPerText answers;
        for (const Candidate& c : candidates)
            chooser.offer(c.text, c.offset, [&](std::string_view text) {
                return answers.answer(text, [&] { return isInstalled(c); });
            });
    } else {
        // The store's, read once for all the texts.
        std::optional<InstalledDefinitionIndex> store;
        for (const Candidate& c : candidates)
            chooser.offer(c.text, c.offset, [&](std::string_view text) {
                if (!store) store.emplace(EcuInstallHandler::instance());
                return store->containsText(text);
            });
    }
    return chooser.choice();
}

bool startsWithDefinitionHeader(vorn::TStream& stream) {
    static const std::string kTexts[2] = {"VORN INI File", "CORVANE"};
    std::size_t position[2] = {0, 0};
    bool alive[2] = {true, true};
    if (!stream.seek(0, vorn::TStream::FromStart)) return false;
    uint8_t buffer[16];
    uint64_t remaining = stream.size();
    while (remaining > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(remaining, sizeof buffer));
        stream.read(buffer, chunk);
        remaining -= chunk;
        for (uint32_t k = 0; k < chunk; ++k) {
            for (int m = 0; m < 2; ++m) {
                if (!alive[m]) continue;
                if (static_cast<char>(buffer[k]) != kTexts[m][position[m]]) {
                    alive[m] = false;
                } else if (++position[m] == kTexts[m].size()) {
                    return true;
                }
            }
            if (!alive[0] && !alive[1]) return false;
        }
    }
    return false;
}

}  // namespace vorncom
