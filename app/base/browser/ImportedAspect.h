#pragma once
// What the import of a calibration aspect file needs of the aspect read from
// it: its items group by group (groups in the aspect's own order, items in
// stored order, each with the kind of its group) and the removal of an item
// the user left unchecked. The aspect file's reader implements it.

#include "ecu/definition/AspectValueList.h"

#include <functional>
#include <memory>

class ImportedAspect {
public:
    using ItemPtr = std::shared_ptr<vorncom::CalibrationAspectItem>;
    virtual ~ImportedAspect() = default;
    virtual void forEachItem(const std::function<void(int kind, const ItemPtr& item)>& visit) const = 0;
    // Also from the aspect's name indexes.
    virtual void removeItem(int kind, const ItemPtr& item) = 0;
};
