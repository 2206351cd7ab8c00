#pragma once
// Whether an item of one definition corresponds to an item of another: the
// comparisons and conversions of calibrations pair their objects through
// one of these.

#include "ecu/definition/MetaObject.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorncom {

class VynItemMatcher {
public:
    virtual ~VynItemMatcher() = default;
    virtual bool matches(const MetaObject* a, const MetaObject* b) const = 0;
};

// Counterparts have the same index in their definitions' lists.
class VynIndexMatcher : public VynItemMatcher {
public:
    bool matches(const MetaObject* a, const MetaObject* b) const override {
        return a && b && a->vynIndex() == b->vynIndex();
    }
};

// Counterparts have equal names, or one's name is among the other's old
// names (aliases); letter case does not count.
class VynNameMatcher : public VynItemMatcher {
public:
    bool matches(const MetaObject* a, const MetaObject* b) const override { return namesMatch(a, b); }
    static bool namesMatch(const MetaObject* a, const MetaObject* b) {
        if (!a || !b) return false;
        const vorn::String nameA = a->name(), nameB = b->name();
        if (nameA.CmpNoCase(nameB) == 0) return true;
        for (int i = 0; i < b->oldNameCount(); ++i)
            if (b->oldName(i).CmpNoCase(nameA) == 0) return true;
        for (int i = 0; i < a->oldNameCount(); ++i)
            if (a->oldName(i).CmpNoCase(nameB) == 0) return true;
        return false;
    }
};

// Counterparts lie at the same memory: address, size and extension of the
// first element.
class VynDataRefMatcher : public VynItemMatcher {
public:
    bool matches(const MetaObject* a, const MetaObject* b) const override {
        if (!a || !b) return false;
        const EcuDataRef ra = a->dataRef(), rb = b->dataRef();
        return ra.address == rb.address && ra.size == rb.size && ra.extension == rb.extension;
    }
};

// Counterparts match by name, each within the profiles selected for its
// own definition. A profile list may also hold -1 (items of no profile), -2
// (every item) and -3 (an entry to pass over); an empty list admits all.
class VynNameAndProfileMatcher : public VynItemMatcher {
public:
    VynNameAndProfileMatcher(const Vyn* a, std::vector<int32_t> profilesA, const Vyn* b, std::vector<int32_t> profilesB)
        : m_a(a), m_b(b), m_profilesA(std::move(profilesA)), m_profilesB(std::move(profilesB)) {}
    bool matches(const MetaObject* a, const MetaObject* b) const override;
    // Whether the list admits the item.
    static bool inProfiles(const MetaObject* item, const std::vector<int32_t>& profiles);

private:
    const Vyn* m_a;
    const Vyn* m_b;
    std::vector<int32_t> m_profilesA, m_profilesB;
};

}  // namespace vorncom
