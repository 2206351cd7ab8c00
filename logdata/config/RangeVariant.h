#pragma once
// A range the log view sets, by time or by distance, and the combined
// ("correlated") result once the log has converted it into both modes.

#include "logdata/config/Laps.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>
#include <variant>

namespace yev {

struct DistanceRange {
    double start = 0.0;
    double end = 0.0;
    friend bool operator==(const DistanceRange&, const DistanceRange&) = default;
};

// Empty, a time range (kind 0) or a distance range in metres (kind 1).
class RangeVariant {
public:
    RangeVariant() = default;
    RangeVariant(const TimeRange& time) : m_value(time) {}
    RangeVariant(const DistanceRange& distance) : m_value(distance) {}

    // -1 when empty.
    int kind() const { return int(m_value.index()) - 1; }
    bool isEmpty() const { return kind() < 0; }
    const TimeRange* time() const { return std::get_if<TimeRange>(&m_value); }
    const DistanceRange* distance() const { return std::get_if<DistanceRange>(&m_value); }

    // The same kind and both ends equal.
    friend bool operator==(const RangeVariant&, const RangeVariant&) = default;

private:
    std::variant<std::monostate, TimeRange, DistanceRange> m_value;
};

class RangeCorrelated {
public:
    static constexpr uint32_t kHasTime = 1;
    static constexpr uint32_t kHasDistance = 2;

    // Throws std::domain_error "RangeCorrelated::add unhandled type" for an
    // empty variant.
    void add(const RangeVariant& range);
    // The time or distance range differs; the flags take no part.
    bool differsFrom(const RangeCorrelated& other) const {
        return !(time == other.time) || !(distance == other.distance);
    }

    uint32_t flags = 0;
    TimeRange time;
    DistanceRange distance;
};

// The range in the plot mode (0 time, 1 distance): the request when it is of
// that mode, else the correlated range of that mode (zeros before a
// conversion has come back). Throws std::domain_error for another mode.
RangeVariant rangeInMode(const RangeVariant& request, const RangeCorrelated& correlated, int plotMode);

}  // namespace yev
