#include "logdata/config/RangeVariant.h"

#include <stdexcept>

namespace yev {

void RangeCorrelated::add(const RangeVariant& range) {
    if (const TimeRange* t = range.time()) {
        time = *t;
        flags |= kHasTime;
    } else if (const DistanceRange* d = range.distance()) {
        distance = *d;
        flags |= kHasDistance;
    } else {
        throw std::domain_error("RangeCorrelated::add unhandled type");
    }
}

RangeVariant rangeInMode(const RangeVariant& request, const RangeCorrelated& correlated, int plotMode) {
    if (plotMode == 0) return request.time() ? request : RangeVariant(correlated.time);
    if (plotMode == 1) return request.distance() ? request : RangeVariant(correlated.distance);
    throw std::domain_error("Ranges::Range::get: unhandled plot mode");
}

}  // namespace yev
