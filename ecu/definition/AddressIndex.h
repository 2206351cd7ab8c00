#pragma once
// The address index of a definition: which of its ECU objects occupy a
// piece of memory. Objects are added in definition order (kind, then
// index); the index then cuts memory into right-open segments, each with the
// objects covering it, so an overlap query is two binary searches plus its
// answer. Answers come in the order the objects were added, never in
// pointer order, so they are the same in every run.

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vorncom {

class EcuObject;
class Vyn;

class AddressIndex {
public:
    // Adds the object's full data reference (all its elements). Objects
    // without memory (no address, or no bytes) add nothing.
    void addObject(EcuObject* object);
    // Empties the index, then adds every ECU object of the definition in
    // definition order.
    void build(const Vyn& definition);
    void clear();
    bool isEmpty() const { return m_objects.empty(); }
    int objectCount() const { return static_cast<int>(m_objects.size()); }

    // Appends to out (without emptying it) every object whose memory meets
    // the range, each once, in the order they were added. An empty range,
    // or one at no address, meets nothing.
    void objectsIn(const EcuDataRef& range, std::vector<EcuObject*>& out) const;
    // The first object added whose data reference starts where ref starts
    // (address and extension); null when there is none.
    EcuObject* objectStartingAt(const EcuDataRef& ref) const;
    // The number of segments (for tests of the joining of equal segments).
    int segmentCount() const;

private:
    struct Interval {
        uint64_t start, end;
        uint32_t ordinal;
    };
    struct Segment {
        uint64_t start, end;
        uint32_t first, count;  // the covering ordinals in m_covering
    };
    void ensureSegments() const;

    std::vector<EcuObject*> m_objects;  // by ordinal
    std::vector<Interval> m_intervals;
    std::unordered_map<uint64_t, uint32_t> m_firstAtStart;
    mutable bool m_segmentsReady = true;
    mutable std::vector<Segment> m_segments;
    mutable std::vector<uint32_t> m_covering;
};

}  // namespace vorncom
