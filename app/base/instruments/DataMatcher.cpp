/*
 * Keeps a matched flag for each keyed byte pattern and reports only the flags that flip. All
 * comparing goes through check, which reads the calibration into scratch buffers kept between
 * calls; isMatched just looks up the flag, so it is as fresh as the last addPattern, bind, update
 * or recheckAll.
 */
#include "app/base/instruments/DataMatcher.h"

#include "ecu/session/base/ChangeDetail.h"

#include <algorithm>
#include <cstring>

namespace vorncom {

// The flips found here are not returned, so a caller that shows match states reads them again with
// isMatched after a bind.
void DataMatcher::bind(ICalibration* calibration) {
    m_calibration = calibration;
    recheckAll();
}

bool DataMatcher::check(const Pattern& pattern) {
    ICalibration* calibration = m_calibration.get();
    if (!calibration || pattern.empty()) return false;
    for (const Range& range : pattern) {
        // Both sides must have the same length, since the memcmp below reads ref.size bytes from
        // each.
        if (range.bytes.size() != range.ref.size) return false;
        m_buffer.resize(range.ref.size);
        m_states.resize(range.ref.size);
        if (!calibration->peek(range.ref, m_buffer.data(), m_states.data())) return false;
        // An empty range passes without memcmp, as its data pointers might be null.
        if (range.ref.size && std::memcmp(m_buffer.data(), range.bytes.data(), range.ref.size) != 0) return false;
    }
    return true;
}

void DataMatcher::addPattern(const std::string& key, Pattern pattern) {
    const bool matched = check(pattern);
    for (Entry& entry : m_patterns)
        if (entry.key == key) {
            // Replaced in place, so the key keeps its position in the order of reported flips.
            entry.pattern = std::move(pattern);
            entry.matched = matched;
            return;
        }
    m_patterns.push_back(Entry{key, std::move(pattern), matched});
}

void DataMatcher::removePattern(const std::string& key) {
    std::erase_if(m_patterns, [&](const Entry& e) { return e.key == key; });
}

const DataMatcher::Entry* DataMatcher::find(const std::string& key) const {
    for (const Entry& entry : m_patterns)
        if (entry.key == key) return &entry;
    return nullptr;
}

bool DataMatcher::isMatched(const std::string& key) const {
    const Entry* entry = find(key);
    return entry && entry->matched;
}

std::vector<DataMatcher::StateChange> DataMatcher::update(const std::vector<ChangeDetail>& changes) {
    std::vector<StateChange> flipped;
    if (changes.empty()) return flipped;
    for (Entry& entry : m_patterns) {
        // One touched range re-checks the whole pattern: with two ranges, the other may still
        // differ.
        const bool touched = std::any_of(entry.pattern.begin(), entry.pattern.end(),
                                         [&](const Range& r) { return dataRefOverlapsAny(r.ref, changes); });
        if (!touched) continue;
        const bool matched = check(entry.pattern);
        if (matched == entry.matched) continue;
        entry.matched = matched;
        flipped.push_back(StateChange{entry.key, matched});
    }
    return flipped;
}

std::vector<DataMatcher::StateChange> DataMatcher::recheckAll() {
    std::vector<StateChange> flipped;
    for (Entry& entry : m_patterns) {
        const bool matched = check(entry.pattern);
        if (matched == entry.matched) continue;
        entry.matched = matched;
        flipped.push_back(StateChange{entry.key, matched});
    }
    return flipped;
}

}  // namespace vorncom
