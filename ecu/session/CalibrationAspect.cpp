#include "ecu/session/CalibrationAspect.h"

#include "ecu/definition/VynItem.h"

#include <algorithm>

namespace vorncom {

void CalibrationAspect::add(int kind, const vorn::String& name) {
    if (!contains(kind, name)) m_entries.push_back(Entry{kind, name});
}

bool CalibrationAspect::contains(int kind, const vorn::String& name) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.kind == kind && e.name == name; });
}

bool CalibrationAspect::contains(const MetaObject* item) const {
    const VynItem* vynItem = item ? const_cast<MetaObject*>(item)->asVynItem() : nullptr;
    return vynItem && contains(vynItem->objectId(), vynItem->name());
}

bool CalibrationAspectSet::contains(const MetaObject* item) const {
    return std::any_of(m_aspects.begin(), m_aspects.end(),
                       [&](const CalibrationAspect& a) { return a.contains(item); });
}

}  // namespace vorncom
