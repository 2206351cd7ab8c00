#pragma once
// Whether an item of one definition corresponds to an item of another: the
// comparisons and conversions of calibrations pair their objects through
// one of these.

#include "ecu/definition/MetaObject.h"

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
// names (aliases).
class VynNameMatcher : public VynItemMatcher {
public:
    bool matches(const MetaObject* a, const MetaObject* b) const override {
        if (!a || !b) return false;
        const vorn::String nameA = a->name(), nameB = b->name();
        if (nameA == nameB) return true;
        for (int i = 0; i < b->oldNameCount(); ++i)
            if (b->oldName(i) == nameA) return true;
        for (int i = 0; i < a->oldNameCount(); ++i)
            if (a->oldName(i) == nameB) return true;
        return false;
    }
};

}  // namespace vorncom
