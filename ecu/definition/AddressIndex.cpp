#include "ecu/definition/AddressIndex.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MemoryRanges.h"
#include "ecu/definition/Vyn.h"

#include <algorithm>
#include <set>

namespace vorncom {

void AddressIndex::addObject(EcuObject* object) {
    if (!object) return;
    const EcuDataRef ref = object->fullDataRef();
    if (ref.size == 0 || ref.address == kNoEcuAddress) return;
    const auto ordinal = static_cast<uint32_t>(m_objects.size());
    m_objects.push_back(object);
    m_intervals.push_back({startPosition(ref), endPosition(ref), ordinal});
    m_firstAtStart.try_emplace(startPosition(ref), ordinal);
    m_segmentsReady = false;
}

void AddressIndex::build(const Vyn& definition) {
    clear();
    definition.forEachEcuObject([this](EcuObject& object) { addObject(&object); });
}

void AddressIndex::clear() {
    m_objects.clear();
    m_intervals.clear();
    m_firstAtStart.clear();
    m_segments.clear();
    m_covering.clear();
    m_segmentsReady = true;
}

void AddressIndex::ensureSegments() const {
    if (m_segmentsReady) return;
    m_segmentsReady = true;
    m_segments.clear();
    m_covering.clear();
    // A sweep over the interval ends: between two neighbouring ends the set
    // of covering objects is constant.
    struct Event {
        uint64_t at;
        bool opens;
        uint32_t ordinal;
    };
    std::vector<Event> events;
    events.reserve(m_intervals.size() * 2);
    for (const Interval& i : m_intervals) {
        events.push_back({i.start, true, i.ordinal});
        events.push_back({i.end, false, i.ordinal});
    }
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    std::set<uint32_t> active;
    std::size_t e = 0;
    while (e < events.size()) {
        const uint64_t at = events[e].at;
        for (; e < events.size() && events[e].at == at; ++e) {
            if (events[e].opens)
                active.insert(events[e].ordinal);
            else
                active.erase(events[e].ordinal);
        }
        if (active.empty() || e == events.size()) continue;
        const uint64_t next = events[e].at;
        // Join with the previous segment when it ends here with the same set.
        if (!m_segments.empty()) {
            Segment& last = m_segments.back();
            if (last.end == at && last.count == active.size() &&
                std::equal(active.begin(), active.end(), m_covering.begin() + last.first)) {
                last.end = next;
                continue;
            }
        }
        m_segments.push_back({at, next, static_cast<uint32_t>(m_covering.size()), static_cast<uint32_t>(active.size())});
        m_covering.insert(m_covering.end(), active.begin(), active.end());
    }
}

void AddressIndex::objectsIn(const EcuDataRef& range, std::vector<EcuObject*>& out) const {
    if (range.size == 0 || range.address == kNoEcuAddress) return;
    ensureSegments();
    const uint64_t start = startPosition(range);
    const uint64_t end = endPosition(range);
    auto it = std::partition_point(m_segments.begin(), m_segments.end(),
                                   [start](const Segment& s) { return s.end <= start; });
    if (it == m_segments.end() || it->start >= end) return;
    const std::size_t before = out.size();
    if (std::next(it) == m_segments.end() || std::next(it)->start >= end) {
        // One segment: its ordinals are sorted and unique already.
        for (uint32_t k = 0; k < it->count; ++k) out.push_back(m_objects[m_covering[it->first + k]]);
        return;
    }
    std::vector<uint32_t> ordinals;
    for (; it != m_segments.end() && it->start < end; ++it)
        ordinals.insert(ordinals.end(), m_covering.begin() + it->first, m_covering.begin() + it->first + it->count);
    std::sort(ordinals.begin(), ordinals.end());
    ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
    out.reserve(before + ordinals.size());
    for (uint32_t o : ordinals) out.push_back(m_objects[o]);
}

EcuObject* AddressIndex::objectStartingAt(const EcuDataRef& ref) const {
    if (ref.address == kNoEcuAddress) return nullptr;
    const auto it = m_firstAtStart.find(startPosition(ref));
    return it == m_firstAtStart.end() ? nullptr : m_objects[it->second];
}

int AddressIndex::segmentCount() const {
    ensureSegments();
    return static_cast<int>(m_segments.size());
}

}  // namespace vorncom
