#pragma once
// Byte patterns over a calibration, each under a key: a pattern matches
// while every byte of its ranges equals the calibration's. A change list
// re-checks only the patterns whose ranges it touches, and reports the
// patterns whose state flipped, so a view can follow a calibration cheaply.
// GUI thread only, like the calibration it reads.
#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorncom {

class DataMatcher {
public:
    struct Range {
        EcuDataRef ref;
        std::vector<uint8_t> bytes;
    };
    using Pattern = std::vector<Range>;
    struct StateChange {
        std::string key;
        bool matched = false;
        bool operator==(const StateChange&) const = default;
    };

    // The calibration the patterns are compared with; null matches nothing.
    void bind(ICalibration* calibration);
    ICalibration* calibration() const { return m_calibration.get(); }

    // Adds or replaces the key's pattern and checks it at once. An empty
    // pattern never matches: it says nothing about the calibration.
    void addPattern(const std::string& key, Pattern pattern);
    void removePattern(const std::string& key);
    void clear() { m_patterns.clear(); }
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    bool isMatched(const std::string& key) const;
    std::size_t size() const { return m_patterns.size(); }

    // Re-checks the patterns the changes touch; the ones whose state
    // flipped, in the order they were added.
    std::vector<StateChange> update(const std::vector<ChangeDetail>& changes);
    // Re-checks every pattern (after the calibration was replaced).
    std::vector<StateChange> recheckAll();

private:
    struct Entry {
        std::string key;
        Pattern pattern;
        bool matched = false;
    };
    bool check(const Pattern& pattern);
    const Entry* find(const std::string& key) const;

    // Not owned: the calibration outlives the matcher or is dropped by it.
    vorn::GuardedPtr<ICalibration> m_calibration;
    std::vector<Entry> m_patterns;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_states;
};

}  // namespace vorncom
