// The choice among a file's identity texts as its rule reads, step by step:
// every candidate in a stable order by distance and text, with the distance
// taken cell by cell from the whole table; the installed ones in that order
// with the nearest once more behind them; stably by the place of their
// offset. Slow on purpose: the one-pass choice is checked against it, by the
// tests and by the fuzz target.
#pragma once

#include "ecu/definition/files/ProgramFileCandidates.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorncom::testing_support {

inline uint32_t tableDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<uint32_t>> cell(a.size() + 1, std::vector<uint32_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) cell[i][0] = static_cast<uint32_t>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) cell[0][j] = static_cast<uint32_t>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            cell[i][j] = std::min({cell[i - 1][j] + 1, cell[i][j - 1] + 1,
                                   cell[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0u : 1u)});
    return cell[a.size()][b.size()];
}

inline std::string lowerBytes(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::optional<Candidate> sortedChoice(const std::vector<Candidate>& candidates, const vorn::String& path,
                                             const std::function<bool(const std::string&)>& installed) {
    if (candidates.empty()) return std::nullopt;
    const std::string reference = lowerBytes(SimilarityRanker(path).reference());
    struct Ranked {
        Candidate candidate;
        uint32_t distance;
    };
    std::vector<Ranked> order;
    order.reserve(candidates.size());
    for (const Candidate& c : candidates) order.push_back({c, tableDistance(reference, lowerBytes(c.text))});
    std::stable_sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.candidate.text < b.candidate.text;
    });
    std::vector<Candidate> shortList;
    for (const Ranked& r : order)
        if (installed(r.candidate.text)) shortList.push_back(r.candidate);
    shortList.push_back(order.front().candidate);
    std::stable_sort(shortList.begin(), shortList.end(), lessByStandardOffset);
    return shortList.front();
}

}  // namespace vorncom::testing_support
