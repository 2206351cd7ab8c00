#pragma once
// How a channel is sampled: a kind and, for the kinds that have one, the
// period between samples as an exact number of seconds; with the texts by
// which a rate is shown.

#include "framework/core/Rational64.h"
#include "framework/core/String.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>

namespace yev {

class SampleRate {
public:
    enum Kind : uint8_t {
        Off = 0,
        Fixed = 1,
        Burst = 251,
        // A further kind with a period; counts as Fixed wherever a period does.
        Periodic = 252,
        Constant = 253,
        Undefined = 254,
        Variable = 255,
    };

    SampleRate() = default;
    explicit SampleRate(uint8_t kind) : m_kind(kind) {}
    SampleRate(uint8_t kind, const vorn::Rational& period) : m_kind(kind), m_period(period) {}

    // Fixed with the period; a zero numerator gives Off.
    static SampleRate fromPeriod(const vorn::Rational& seconds);
    static SampleRate fromMilliseconds(int32_t ms);
    static SampleRate fromMicroseconds(int32_t us);
    static SampleRate fromNanoseconds(uint64_t ns);

    uint8_t kind() const { return m_kind; }
    const vorn::Rational& periodSeconds() const { return m_period; }

    // Fixed, Burst or Periodic with a non-zero numerator.
    bool hasPeriod() const;
    // The period in nanoseconds, 0 when the rate has none.
    TimeValue period() const;
    // 0 for Off, -1 for every kind but Off and Fixed; for Fixed 1 / period,
    // std::domain_error when the period is not positive.
    double frequencyHz() const;

    // Rates with a period first, shortest first; then Variable, Constant,
    // Off and the rest. Equal rates are not faster than each other.
    bool isFasterThan(const SampleRate& other) const;

    vorn::String text() const;

    friend bool operator==(const SampleRate& a, const SampleRate& b) {
        return a.m_kind == b.m_kind && a.m_period == b.m_period;
    }
    friend bool operator!=(const SampleRate& a, const SampleRate& b) { return !(a == b); }

private:
    uint8_t m_kind = Undefined;
    vorn::Rational m_period{1, 1};
};

// The faster of two rates (a copy of a when a is faster, else of b).
SampleRate fasterRate(const SampleRate& a, const SampleRate& b);

// The text of a period in seconds: "Invalid Rate", "0 Hz", minutes, seconds
// or a frequency in Hz, KHz, MHz or GHz.
vorn::String periodText(const vorn::Rational& seconds);

}  // namespace yev
