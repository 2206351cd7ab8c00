/*
 * Works out the minimum, maximum and optional band that a dial shows. potObjectLimits reduces an
 * object's limits to two pairs of finite numbers, potRangeFor picks from those or from the custom
 * pair, and potRangeFromScript does without an object. Nothing is kept between calls.
 */
#include "app/base/controls/PotLimits.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

std::pair<double, double> ordered(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

// An undefined, NaN or infinite limit gives the fallback, so callers get a finite number as long
// as the fallback is one.
double finiteOr(const vorncom::Var& value, double fallback) {
    if (!value.isDefined()) return fallback;
    const double d = value.toDouble();
    return std::isfinite(d) ? d : fallback;
}

}  // namespace

PotObjectLimits potObjectLimits(const vorncom::MetaObject& object, vorncom::ICalibration* calibration) {
    PotObjectLimits limits;
    vorncom::Var lower, upper;
    const auto* ecuObject = dynamic_cast<const vorncom::EcuObject*>(&object);
    if (ecuObject) {
        ecuObject->extendedLimits(&lower, &upper, calibration);
        limits.extended = {finiteOr(lower, 0.0), finiteOr(upper, 0.0)};
        // Each normal end falls back on its own: extended 0 to 100 with a stored pair of 20 and
        // NaN gives 20 to 100.
        if (ecuObject->hasLimits()) {
            object.limits(&lower, &upper, calibration);
            limits.normal = {finiteOr(lower, limits.extended.first), finiteOr(upper, limits.extended.second)};
        } else {
            limits.normal = limits.extended;
        }
        return limits;
    }
    object.limits(&lower, &upper, calibration);
    limits.normal = {finiteOr(lower, 0.0), finiteOr(upper, 0.0)};
    limits.extended = limits.normal;
    return limits;
}

PotRange potRangeFor(const PotLimitSettings& settings, const std::optional<PotObjectLimits>& object) {
    PotRange range;
    std::pair<double, double> pair;
    if (!object || settings.useCustomLimits) {
        pair = {settings.customMinimum, settings.customMaximum};
    } else if (settings.useExtendedLimits) {
        pair = object->extended;
        // The band is set in this branch only, so custom or normal limits leave it empty.
        if (settings.showExtendedLimits) range.band = ordered(object->normal.first, object->normal.second);
    } else {
        pair = object->normal;
    }
    std::tie(range.minimum, range.maximum) = ordered(pair.first, pair.second);
    return range;
}

// A minimum of 5 alone gives 5 to 6, a maximum of 5 alone 4 to 5.
PotRange potRangeFromScript(std::optional<double> minimum, std::optional<double> maximum) {
    PotRange range;
    if (minimum && maximum) {
        std::tie(range.minimum, range.maximum) = ordered(*minimum, *maximum);
    } else if (minimum) {
        range.minimum = *minimum;
        range.maximum = *minimum + 1.0;
    } else if (maximum) {
        range.minimum = *maximum - 1.0;
        range.maximum = *maximum;
    }
    return range;
}
