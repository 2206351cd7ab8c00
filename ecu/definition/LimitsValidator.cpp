/*
 * Collects an object's limits and clamps a requested raw value to them. Values and limits are
 * compared after scaling to real units, but the result is always a raw value: the request itself
 * or the raw limit that replaced it.
 */
#include "ecu/definition/LimitsValidator.h"

#include "ecu/definition/EcuObject.h"

#include <cmath>
#include <optional>

namespace vorncom {

ObjectLimits objectLimits(const EcuObject& object) {
    ObjectLimits limits;
    limits.hardMin = object.extendedLower();
    limits.hardMax = object.extendedUpper();
    if (object.hasLimits()) object.storedLimits(&limits.normalMin, &limits.normalMax);
    return limits;
}

namespace {

// Gives no number for an undefined raw value or a result that is not finite, which makes callers
// skip the comparison.
std::optional<double> realOf(const EcuObject& object, const Var& raw, ICalibration* calibration) {
    if (!raw.isDefined()) return std::nullopt;
    const Var real = object.realFromRaw(raw, SiteIndex::empty(), calibration);
    if (!real.isDefined()) return std::nullopt;
    const double value = real.toDouble();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

LimitsValidatorResult applyLimits(const Var& requested, const EcuObject& object, const ObjectLimits& limits,
                                  bool extendedLimits, ICalibration* calibration) {
    LimitsValidatorResult result;
    result.value = requested;
    const std::optional<double> real = realOf(object, requested, calibration);
    if (!real) return result;
    // A limit is set when it has a type; each is compared in real units.
    const auto apply = [&](const Var& limit, bool lower) {
        const std::optional<double> bound = realOf(object, limit, calibration);
        if (!bound) return;
        // Each bound is tested against the original request, so the last one broken wins: with
        // hard maximum 100 and normal maximum 80, a request of 120 becomes 100, then 80.
        if (lower ? *real < *bound : *real > *bound) {
            result.value = limit;
            result.limited = true;
        }
    };
    apply(limits.hardMin, true);
    apply(limits.hardMax, false);
    if (!extendedLimits) {
        apply(limits.normalMin, true);
        apply(limits.normalMax, false);
    }
    result.changed = !(result.value == requested);
    return result;
}

}  // namespace vorncom
