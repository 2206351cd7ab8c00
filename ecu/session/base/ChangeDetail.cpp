/*
 * Checks the changes in order against one range and stops at the first overlap; an empty list
 * gives false.
 */
#include "ecu/session/base/ChangeDetail.h"

#include <algorithm>

namespace vorncom {

bool dataRefOverlapsAny(const EcuDataRef& ref, const std::vector<ChangeDetail>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [&](const ChangeDetail& change) { return change.dataRef().overlaps(ref); });
}

}  // namespace vorncom
