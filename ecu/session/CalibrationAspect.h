#pragma once
// A calibration aspect: a named selection of definition objects (by kind and
// name) that restricts what comparisons and imports look at. An empty
// aspect selects nothing; a calibration keeps a set of them.

#include "framework/core/String.h"

#include <utility>
#include <vector>

namespace vorncom {

class MetaObject;

class CalibrationAspect {
public:
    struct Entry {
        int kind = 0;
        vorn::String name;
        bool operator==(const Entry&) const = default;
    };

    const vorn::String& name() const { return m_name; }
    void setName(const vorn::String& name) { m_name = name; }
    void add(int kind, const vorn::String& name);
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }
    // Whether an entry names the item's kind and name.
    bool contains(const MetaObject* item) const;
    bool contains(int kind, const vorn::String& name) const;
    bool operator==(const CalibrationAspect&) const = default;

private:
    vorn::String m_name;
    std::vector<Entry> m_entries;
};

class CalibrationAspectSet {
public:
    std::vector<CalibrationAspect>& aspects() { return m_aspects; }
    const std::vector<CalibrationAspect>& aspects() const { return m_aspects; }
    // Whether any aspect of the set contains the item.
    bool contains(const MetaObject* item) const;
    bool operator==(const CalibrationAspectSet&) const = default;

private:
    std::vector<CalibrationAspect> m_aspects;
};

}  // namespace vorncom
