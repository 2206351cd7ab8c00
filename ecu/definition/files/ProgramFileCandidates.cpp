#include "ecu/definition/files/ProgramFileCandidates.h"

#include "ecu/definition/files/EcuInstall.h"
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

uint32_t editDistance(const std::string& a, const std::string& b) {
    // One row of the table at a time; a file's name and an identity text
    // fit the row on the stack, and a ranking measures a million texts.
    std::array<uint32_t, 64> shortRow;
    std::vector<uint32_t> longRow;
    if (b.size() >= shortRow.size()) longRow.resize(b.size() + 1);
    uint32_t* const row = longRow.empty() ? shortRow.data() : longRow.data();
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

SimilarityRanker::SimilarityRanker(const vorn::String& programFilePath) {
    const std::filesystem::path path(vorn::toStdWString(programFilePath));
    const std::wstring stem = path.stem().wstring();
    m_reference = lowerBytes(vorn::toAnsi(stem.c_str(), static_cast<int>(stem.size())));
}

uint32_t SimilarityRanker::distanceTo(const std::string& text) const { return editDistance(m_reference, lowerBytes(text)); }

bool SimilarityRanker::less(const Candidate& a, const Candidate& b) const {
    const uint32_t da = distanceTo(a.text), db = distanceTo(b.text);
    if (da != db) return da < db;
    return a.text < b.text;
}

bool lessByStandardOffset(const Candidate& a, const Candidate& b) { return placeOf(a.offset) < placeOf(b.offset); }

std::optional<Candidate> chooseCandidate(std::vector<Candidate> candidates, const vorn::String& programFilePath,
                                         const std::function<bool(const Candidate&)>& isInstalled) {
    if (candidates.empty()) return std::nullopt;
    // Every candidate is ranked, however many: the work is bounded by
    // measuring and asking about each distinct text once, and by choosing
    // in one pass instead of sorting, not by dropping the texts found late.
    // The choice is the installed candidate at the earliest standard offset
    // (the nearest first among equals), unless the nearest candidate of all
    // stands at an earlier one; without an installed one, the nearest.
    const SimilarityRanker ranker(programFilePath);
    struct Known {
        uint32_t distance = 0;
        bool installed = false;
    };
    // Each distinct text's first index in an open-addressed table: a node
    // per text (a million for a megabyte of digits) took most of the time.
    std::size_t slotCount = 16;
    while (slotCount < candidates.size() * 2) slotCount <<= 1;
    std::vector<uint32_t> slots(slotCount, 0);  // the first index + 1; 0 is free
    std::vector<Known> known(candidates.size());
    const std::hash<std::string_view> hash;
    const auto nearer = [&](std::size_t a, uint32_t da, std::size_t b, uint32_t db) {
        if (da != db) return da < db;
        if (candidates[a].text != candidates[b].text) return candidates[a].text < candidates[b].text;
        return a < b;
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Without the caller's answer the store's, read once for all the texts.
    std::optional<InstalledDefinitionIndex> store;
    const auto installed = [&](const Candidate& c) {
        if (isInstalled) return isInstalled(c);
        if (!store) store.emplace(EcuInstallHandler::instance());
        return store->containsText(c.text);
    };
    std::size_t nearest = kNone, chosen = kNone;
    uint32_t nearestDistance = 0, chosenDistance = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const std::string_view text = candidates[i].text;
        std::size_t slot = hash(text) & (slotCount - 1);
        std::size_t first = i;
        while (slots[slot] != 0) {
            if (candidates[slots[slot] - 1].text == text) {
                first = slots[slot] - 1;
                break;
            }
            slot = (slot + 1) & (slotCount - 1);
        }
        if (first == i) {
            slots[slot] = static_cast<uint32_t>(i + 1);
            known[i].distance = candidates.size() > 1 ? ranker.distanceTo(candidates[i].text) : 0;
            known[i].installed = installed(candidates[i]);
        }
        const Known& k = known[first];
        if (nearest == kNone || nearer(i, k.distance, nearest, nearestDistance)) {
            nearest = i;
            nearestDistance = k.distance;
        }
        if (!k.installed) continue;
        const std::size_t place = placeOf(candidates[i].offset);
        const std::size_t chosenPlace = chosen == kNone ? kNone : placeOf(candidates[chosen].offset);
        if (chosen == kNone || place < chosenPlace ||
            (place == chosenPlace && nearer(i, k.distance, chosen, chosenDistance))) {
            chosen = i;
            chosenDistance = k.distance;
        }
    }
    if (chosen == kNone || placeOf(candidates[nearest].offset) < placeOf(candidates[chosen].offset))
        return candidates[nearest];
    return candidates[chosen];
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
