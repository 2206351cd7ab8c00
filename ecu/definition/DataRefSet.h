#pragma once
// A sorted set of ECU memory ranges, kept merged (no two ranges overlap or
// touch), that collects the memory a group of objects occupies.

#include "framework/services/records/EcuValueRecords.h"

#include <vector>

namespace vorncom {

class MetaObject;

class DataRefSet {
public:
    // Empty ranges and ranges at no address are ignored.
    void add(const EcuDataRef& range);
    void addAll(const DataRefSet& other);
    // The object's full data reference (unless it has no address), then the
    // same for each of its dependencies, recursively; null is ignored.
    void addObject(const MetaObject* object);
    void assign(const MetaObject* object);
    bool overlaps(const EcuDataRef& range) const;
    // Whether a stored range begins at the range's start and reaches its end.
    bool coversFromStart(const EcuDataRef& range) const;
    // Removes the range's bytes from every stored range it overlaps.
    void subtract(const EcuDataRef& range);
    const std::vector<EcuDataRef>& ranges() const { return m_ranges; }
    bool isEmpty() const { return m_ranges.empty(); }
    void clear() { m_ranges.clear(); }

private:
    void addObjectRecursive(const MetaObject& object, std::vector<const MetaObject*>& seen);
    std::vector<EcuDataRef> m_ranges;
};

}  // namespace vorncom
