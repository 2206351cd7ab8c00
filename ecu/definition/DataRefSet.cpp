#include "ecu/definition/DataRefSet.h"

#include "ecu/definition/MetaObject.h"

#include <algorithm>

namespace vorncom {

namespace {

// The 48-bit ordering key: extension, then address.
uint64_t rangeKey(uint16_t extension, uint64_t address) { return (uint64_t(extension) << 32) + address; }
uint64_t startKey(const EcuDataRef& r) { return rangeKey(r.extension, r.address); }
uint64_t endKey(const EcuDataRef& r) { return rangeKey(r.extension, uint64_t(r.address) + r.size); }

}  // namespace

void DataRefSet::add(const EcuDataRef& range) {
    if (range.size == 0 || range.address == kNoEcuAddress) return;
    const auto at = std::lower_bound(m_ranges.begin(), m_ranges.end(), range,
                                     [](const EcuDataRef& a, const EcuDataRef& b) { return startKey(a) < startKey(b); });
    m_ranges.insert(at, range);
    std::vector<EcuDataRef> merged;
    for (const EcuDataRef& r : m_ranges) {
        if (!merged.empty() && merged.back().extension == r.extension && startKey(r) <= endKey(merged.back())) {
            const uint64_t end = std::max(endKey(merged.back()), endKey(r));
            merged.back().size = static_cast<uint32_t>(end - startKey(merged.back()));
        } else {
            merged.push_back(r);
        }
    }
    m_ranges.swap(merged);
}

void DataRefSet::addAll(const DataRefSet& other) {
    for (const EcuDataRef& r : other.m_ranges) add(r);
}

void DataRefSet::addObject(const MetaObject* object) {
    if (!object) return;
    std::vector<const MetaObject*> seen;
    addObjectRecursive(*object, seen);
}

void DataRefSet::addObjectRecursive(const MetaObject& object, std::vector<const MetaObject*>& seen) {
    // Dependencies may refer back (an option naming a table's axis), so each
    // object is visited once.
    if (std::find(seen.begin(), seen.end(), &object) != seen.end()) return;
    seen.push_back(&object);
    const EcuDataRef ref = object.fullDataRef();
    if (ref.address != kNoEcuAddress) add(ref);
    const int n = object.dependencyCount();
    for (int i = 0; i < n; ++i)
        if (const MetaObject* d = object.dependency(i)) addObjectRecursive(*d, seen);
}

void DataRefSet::assign(const MetaObject* object) {
    m_ranges.clear();
    addObject(object);
}

bool DataRefSet::overlaps(const EcuDataRef& range) const {
    if (range.size == 0) return false;
    for (const EcuDataRef& r : m_ranges)
        if (startKey(r) < endKey(range) && startKey(range) < endKey(r)) return true;
    return false;
}

bool DataRefSet::coversFromStart(const EcuDataRef& range) const {
    for (const EcuDataRef& r : m_ranges)
        if (startKey(r) == startKey(range) && endKey(r) >= endKey(range)) return true;
    return false;
}

void DataRefSet::subtract(const EcuDataRef& range) {
    if (range.size == 0 || !overlaps(range)) return;
    std::vector<EcuDataRef> kept;
    for (const EcuDataRef& r : m_ranges) {
        if (!(startKey(r) < endKey(range) && startKey(range) < endKey(r))) {
            kept.push_back(r);
            continue;
        }
        if (startKey(r) < startKey(range))
            kept.push_back(EcuDataRef{r.address, static_cast<uint32_t>(startKey(range) - startKey(r)), r.extension});
        if (endKey(r) > endKey(range))
            kept.push_back(EcuDataRef{static_cast<uint32_t>(uint64_t(range.address) + range.size),
                                      static_cast<uint32_t>(endKey(r) - endKey(range)), r.extension});
    }
    m_ranges.swap(kept);
}

}  // namespace vorncom
