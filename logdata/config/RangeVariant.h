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

    DistanceRange() = default;
    // Swapped only when the first is greater, so a NaN never causes a swap.
    DistanceRange(double a, double b) : start(a > b ? b : a), end(a > b ? a : b) {}
    friend bool operator==(const DistanceRange&, const DistanceRange&) = default;
};

// One position or span on the view's horizontal axis: a time (kind 0) or a
// distance in the log's distance unit (kind 1). Arithmetic on two values of
// different kinds is a programming error and throws std::bad_variant_access.
class AxisValue {
public:
    AxisValue() = default;
    AxisValue(TimeValue time) : m_value(time) {}
    AxisValue(double distance) : m_value(distance) {}

    int kind() const { return int(m_value.index()); }
    bool isTime() const { return kind() == 0; }
    TimeValue time() const { return std::get<TimeValue>(m_value); }
    double distance() const { return std::get<double>(m_value); }
    // Seconds for a time, else the distance.
    double asDouble() const;

    friend AxisValue operator+(const AxisValue& a, const AxisValue& b);
    friend AxisValue operator-(const AxisValue& a, const AxisValue& b);
    // Across kinds, every time orders before every distance.
    friend bool operator<(const AxisValue& a, const AxisValue& b);
    friend bool operator==(const AxisValue&, const AxisValue&) = default;

private:
    std::variant<TimeValue, double> m_value;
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
    // By value; boost::bad_get (boost/variant/get.hpp) when the variant
    // holds the other kind or nothing.
    TimeRange timeRange() const;
    DistanceRange distanceRange() const;
    // Holds nothing, or a range whose start is not before its end. Kept apart
    // from isEmpty(): a zero-length range still has a kind and a position.
    bool isEmptySpan() const;

    // The smaller value as start; std::domain_error "RangeVariant
    // incompatible types" when the kinds differ.
    RangeVariant(const AxisValue& a, const AxisValue& b);

    // The operations below throw std::domain_error on an empty range.
    AxisValue start() const;
    AxisValue end() const;
    AxisValue span() const;
    double startSeconds() const;
    double spanSeconds() const;
    // Not clamped; a time product is truncated toward zero.
    AxisValue lerp(double t) const;
    // 0 for an empty span; std::domain_error "RangeVariant::invLerp:
    // incompatible types" when v is of the other kind.
    double invLerp(const AxisValue& v) const;

    // The same kind and both ends equal.
    friend bool operator==(const RangeVariant&, const RangeVariant&) = default;
    friend void swap(RangeVariant& a, RangeVariant& b) noexcept { a.m_value.swap(b.m_value); }

private:
    std::variant<std::monostate, TimeRange, DistanceRange> m_value;
};

// The overlap; disjoint ranges give an empty range at the larger start, and
// ranges of different kinds the time range 0 to 0.
RangeVariant intersect(const RangeVariant& a, const RangeVariant& b);
// Whether two ranges of the same kind share a point (touching ends count);
// ranges of different kinds never overlap.
bool rangesOverlap(const RangeVariant& a, const RangeVariant& b);

// The cursor of a view and of a log context: a time or a distance, never
// both.
class LogCursor {
public:
    bool timeBased = true;
    uint8_t hasTime : 1 = 0;
    uint8_t hasDistance : 1 = 0;
    TimeValue time;
    double distance = 0.0;

    LogCursor() = default;
    explicit LogCursor(const AxisValue& v) {
        if (v.isTime())
            setTime(v.time());
        else
            setDistance(v.distance());
    }
    void setTime(TimeValue t) {
        timeBased = true;
        hasTime = 1;
        hasDistance = 0;
        time = t;
        distance = 0.0;
    }
    void setDistance(double d) {
        timeBased = false;
        hasTime = 0;
        hasDistance = 1;
        time = TimeValue();
        distance = d;
    }
    AxisValue toAxisValue() const { return timeBased ? AxisValue(time) : AxisValue(distance); }

    // In the kind of the left operand.
    friend LogCursor operator+(const LogCursor& a, const LogCursor& b);
    friend LogCursor operator-(const LogCursor& c);
    friend bool operator<(const LogCursor& a, const LogCursor& b);
    friend bool operator>(const LogCursor& a, const LogCursor& b);
    // A NaN distance is never equal.
    friend bool operator==(const LogCursor& a, const LogCursor& b) {
        return a.timeBased == b.timeBased && a.time == b.time && a.distance == b.distance;
    }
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
