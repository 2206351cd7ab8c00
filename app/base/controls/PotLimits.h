#pragma once
// The range a dial shows: from the bound ECU object's limits, from the
// dial's own custom limits, or from the value script's limit functions.
// Window-free.

#include <optional>
#include <utility>

namespace vorncom {
class MetaObject;
class ICalibration;
}  // namespace vorncom

struct PotRange {
    double minimum = -1.0;
    double maximum = 1.0;
    // The normal range marked inside extended limits, when shown.
    std::optional<std::pair<double, double>> band;

    bool operator==(const PotRange& other) const = default;
};

struct PotLimitSettings {
    bool useCustomLimits = false;
    double customMinimum = 0.0;
    double customMaximum = 1.0;
    bool useExtendedLimits = false;
    bool showExtendedLimits = true;
};

// An object's two limit pairs in display units.
struct PotObjectLimits {
    std::pair<double, double> normal{0.0, 0.0};
    std::pair<double, double> extended{0.0, 0.0};
};

// The object's normal limits (its stored pair, else its extended pair) and
// its extended limits (else the range of its storage type).
PotObjectLimits potObjectLimits(const vorncom::MetaObject& object, vorncom::ICalibration* calibration);

// Without an object, or with custom limits, the custom pair; otherwise the
// object's extended limits with the normal ones as the band (when shown),
// or its normal limits. A reversed pair is swapped.
PotRange potRangeFor(const PotLimitSettings& settings, const std::optional<PotObjectLimits>& object);

// The script's limits: one defined end makes the other one away from it;
// neither gives -1..1. A reversed pair is swapped.
PotRange potRangeFromScript(std::optional<double> minimum, std::optional<double> maximum);
