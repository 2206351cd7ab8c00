#pragma once
// A forward walk over every object of a definition by (kind, index): the
// six registers, the single objects (log buffer, title, calibration name,
// author, serial number), the security characters, then the lists by kind
// (options, channels, tables, maps, strings, the data stream, user scalars,
// enumerations, channel tables, profiles, log maps, categories) and the two
// feature strings. A set of kinds restricts the walk to those kinds.
//
// The definition is held weakly: a walk over a definition that goes away
// finds no further objects.

#include "framework/core/GuardedPtr.h"

#include <set>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

class EcuObjectIterator {
public:
    static constexpr int kEndKind = 23;

    // The end iterator.
    EcuObjectIterator() = default;
    EcuObjectIterator(vorncom::Vyn* definition, int kind, int index, std::set<int> kinds = {});
    // The walk of one kind: on its first object, or the end when there is
    // none (kind 23 is the end at once).
    EcuObjectIterator(vorncom::Vyn* definition, int kind);
    EcuObjectIterator(const EcuObjectIterator& other) = default;
    EcuObjectIterator& operator=(const EcuObjectIterator& other) = default;
    // Takes the set of kinds over; the source keeps an empty set.
    EcuObjectIterator(EcuObjectIterator&& other) noexcept;
    EcuObjectIterator& operator=(EcuObjectIterator&& other) noexcept;

    // The first object (kinds empty: every kind), or the end.
    static EcuObjectIterator begin(vorncom::Vyn* definition, std::set<int> kinds = {});
    static EcuObjectIterator end() { return EcuObjectIterator(); }

    int kind() const { return m_kind; }
    int index() const { return m_index; }
    bool atEnd() const { return m_kind >= kEndKind; }
    const std::set<int>& kinds() const { return m_kinds; }

    // The object at (kind, index); null where there is none.
    vorncom::MetaObject* current() const;
    vorncom::MetaObject* operator*() const { return current(); }

    // One object on, across kinds; nothing at the end.
    void advance();
    EcuObjectIterator& operator++() {
        advance();
        return *this;
    }

    // How many objects of the kind the walk visits (0 for a kind outside
    // the set).
    int count(int kind) const;
    // A copy n objects on (see advanceBy).
    EcuObjectIterator advancedBy(int n) const;
    // Moves n objects on: within the kind at once, across kinds one object
    // at a time. A negative n moves back only within the current kind.
    void advanceBy(int n) { *this = advancedBy(n); }

    bool operator==(const EcuObjectIterator& other) const;

private:
    bool visits(int kind) const { return m_kinds.empty() || m_kinds.count(kind) != 0; }

    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    int m_kind = kEndKind;
    int m_index = 0;
    std::set<int> m_kinds;
};
