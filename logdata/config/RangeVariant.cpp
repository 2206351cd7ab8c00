/*
 * Implements the operations on time and distance ranges, axis values and cursors, each choosing
 * its branch by the kind a value holds. Range functions try time first, then distance, and what is
 * left is an empty range, which throws or gets a fallback result. Mixed kinds are handled
 * differently by type: axis arithmetic throws, intersect() and rangesOverlap() return a fixed
 * answer, and cursors follow their left operand. RangeCorrelated gathers one range of each kind,
 * from which rangeInMode() picks when the request is of the other kind.
 */
#include "logdata/config/RangeVariant.h"

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yev {

namespace {

// Being noreturn, it can end a function that returns a value without a return statement after it.
[[noreturn]] void throwEmpty() { throw std::domain_error("RangeVariant: empty range"); }

}  // namespace

// Storage is a std::variant, yet the exception is Boost's, so a handler for
// std::bad_variant_access does not catch it.
TimeRange RangeVariant::timeRange() const {
    if (const TimeRange* range = time()) return *range;
    throw boost::bad_get();
}

DistanceRange RangeVariant::distanceRange() const {
    if (const DistanceRange* range = distance()) return *range;
    throw boost::bad_get();
}

bool RangeVariant::isEmptySpan() const {
    if (const TimeRange* range = time()) return range->start.count >= range->end.count;
    // A NaN end makes this comparison false, so such a range does not count as an empty span.
    if (const DistanceRange* range = distance()) return range->start >= range->end;
    return true;
}

// Times are held in nanoseconds, so a count of 1500000000 gives 1.5.
double AxisValue::asDouble() const { return isTime() ? double(time().count) / 1e9 : distance(); }

AxisValue operator+(const AxisValue& a, const AxisValue& b) {
    if (a.isTime()) return AxisValue(a.time() + b.time());
    return AxisValue(a.distance() + b.distance());
}

AxisValue operator-(const AxisValue& a, const AxisValue& b) {
    if (a.isTime()) return AxisValue(a.time() - b.time());
    return AxisValue(a.distance() - b.distance());
}

bool operator<(const AxisValue& a, const AxisValue& b) {
    // Kinds must be compared first, because reading the time of a distance value would throw.
    if (a.kind() != b.kind()) return a.kind() < b.kind();
    if (a.isTime()) return a.time() < b.time();
    return a.distance() < b.distance();
}

RangeVariant::RangeVariant(const AxisValue& a, const AxisValue& b) {
    if (a.kind() != b.kind()) throw std::domain_error("RangeVariant incompatible types");
    if (a.isTime())
        m_value = TimeRange(a.time(), b.time());
    else
        m_value = DistanceRange(a.distance(), b.distance());
}

AxisValue RangeVariant::start() const {
    if (const TimeRange* t = time()) return AxisValue(t->start);
    if (const DistanceRange* d = distance()) return AxisValue(d->start);
    throwEmpty();
}

AxisValue RangeVariant::end() const {
    if (const TimeRange* t = time()) return AxisValue(t->end);
    if (const DistanceRange* d = distance()) return AxisValue(d->end);
    throwEmpty();
}

AxisValue RangeVariant::span() const { return end() - start(); }

double RangeVariant::startSeconds() const { return start().asDouble(); }

double RangeVariant::spanSeconds() const { return span().asDouble(); }

// A t outside 0 to 1 extrapolates: distances 100 to 300 with t = 1.5 give 400. For a time span of
// 3 ns, t = 0.5 gives a step of 1 ns.
AxisValue RangeVariant::lerp(double t) const {
    if (const TimeRange* r = time()) {
        // Through double, so spans beyond 2^53 ns lose their lowest bits.
        const double step = double((r->end - r->start).count) * t;
        return AxisValue(r->start + TimeValue(int64_t(step)));
    }
    if (const DistanceRange* d = distance()) return AxisValue(d->start + (d->end - d->start) * t);
    throwEmpty();
}

double RangeVariant::invLerp(const AxisValue& v) const {
    if (isEmpty()) throwEmpty();
    // After this check v can be read in the kind of the range, and the distance pointer below
    // cannot be null. The result is not clamped: in 100 to 200, 150 gives 0.5 and 50 gives -0.5.
    if (v.kind() != kind()) throw std::domain_error("RangeVariant::invLerp: incompatible types");
    if (const TimeRange* r = time()) {
        const int64_t span = (r->end - r->start).count;
        if (span == 0) return 0.0;
        return double((v.time() - r->start).count) / double(span);
    }
    const DistanceRange* d = distance();
    const double span = d->end - d->start;
    if (span == 0.0) return 0.0;
    return (v.distance() - d->start) / span;
}

RangeVariant intersect(const RangeVariant& a, const RangeVariant& b) {
    const TimeRange *ta = a.time(), *tb = b.time();
    if (ta && tb) {
        TimeRange r;
        r.start = std::max(ta->start, tb->start);
        r.end = std::max(r.start, std::min(ta->end, tb->end));
        return RangeVariant(r);
    }
    const DistanceRange *da = a.distance(), *db = b.distance();
    if (da && db) {
        // The fields are set directly because the two-value constructor would swap reversed ends.
        // For 0 to 10 and 20 to 30 the start is 20 and the end 10, which is raised to 20; a swap
        // would report 10 to 20 as shared.
        DistanceRange r;
        r.start = std::max(da->start, db->start);
        r.end = std::min(da->end, db->end);
        if (r.end < r.start) r.end = r.start;
        return RangeVariant(r);
    }
    // Reached also when either operand is empty, so the result still has a kind.
    return RangeVariant(TimeRange());
}

bool rangesOverlap(const RangeVariant& a, const RangeVariant& b) {
    const TimeRange *ta = a.time(), *tb = b.time();
    if (ta && tb) return !(ta->end < tb->start) && !(tb->end < ta->start);
    const DistanceRange *da = a.distance(), *db = b.distance();
    if (da && db) return !(da->end < db->start) && !(db->end < da->start);
    return false;
}

// A right operand of the other kind does not throw here, unlike with AxisValue. Adding a cursor
// set by setTime() to a distance of 50 leaves 50, since setTime() zeroes the distance.
LogCursor operator+(const LogCursor& a, const LogCursor& b) {
    LogCursor r;
    if (a.timeBased)
        r.setTime(a.time + b.time);
    else
        r.setDistance(a.distance + b.distance);
    return r;
}

LogCursor operator-(const LogCursor& c) {
    LogCursor r;
    if (c.timeBased)
        r.setTime(TimeValue(-c.time.count));
    else
        r.setDistance(-c.distance);
    return r;
}

bool operator<(const LogCursor& a, const LogCursor& b) {
    return a.timeBased ? a.time < b.time : a.distance < b.distance;
}

bool operator>(const LogCursor& a, const LogCursor& b) {
    return a.timeBased ? a.time > b.time : a.distance > b.distance;
}

// Replaces the range of the given kind and leaves the other in place, so one call per kind fills
// both. A second call with the same kind overwrites the first.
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

// The flags are not consulted, so a caller that must tell a converted range from the initial zeros
// has to test them itself. An empty request also falls back to the correlated range.
RangeVariant rangeInMode(const RangeVariant& request, const RangeCorrelated& correlated, int plotMode) {
    if (plotMode == 0) return request.time() ? request : RangeVariant(correlated.time);
    if (plotMode == 1) return request.distance() ? request : RangeVariant(correlated.distance);
    throw std::domain_error("Ranges::Range::get: unhandled plot mode");
}

}  // namespace yev
