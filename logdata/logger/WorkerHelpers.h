#pragma once
// Small helpers the log workers share: a reproducible pseudo-random
// sequence, a block cache over a channel's pre-computed minimum and maximum
// values, the widening of an empty value range, an interval set with an
// adaptive merge tolerance and a yes/no text reader. Each belongs to the one
// worker that owns it.

#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace yev {

// A counter through a stateless integer hash; 31-bit values.
class RandomSequence {
public:
    using result_type = uint32_t;
    explicit RandomSequence(uint32_t counter = 0) : m_counter(counter) {}

    static uint32_t hash(uint32_t n);
    uint32_t next() { return hash(m_counter++); }
    uint32_t counter() const { return m_counter; }

    // A uniform random bit generator for std::shuffle.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0x7FFFFFFF; }
    result_type operator()() { return next(); }

private:
    uint32_t m_counter;
};

void shuffle(std::vector<uint32_t>& values, RandomSequence& sequence);
// A one-off number below 100000, seeded from the clock.
uint32_t oneOffRandom();

struct MinMaxEntry {
    float minimum;
    float maximum;
};

// The pre-computed entries of a channel, loaded 1024 at a time.
class SampleBlockCache {
public:
    // Delivers up to count entries from the given entry on; returns how many.
    using Source = std::function<uint32_t(uint64_t firstEntry, uint32_t count, MinMaxEntry* out)>;
    static constexpr uint32_t kBlockEntries = 1024;

    // A step below 1 counts as 1.
    SampleBlockCache(Source source, uint64_t step);

    // Positions the cache on the entry that holds the sample; false when the
    // source has no data there.
    bool seek(uint64_t sample);
    const MinMaxEntry& current() const { return m_buffer[m_offset]; }
    uint32_t count() const { return m_count; }

private:
    Source m_source;
    uint64_t m_step;
    std::vector<MinMaxEntry> m_buffer;
    uint32_t m_count = 0;
    uint64_t m_firstSample = 0;
    uint64_t m_block = 0;
    std::size_t m_offset = 0;
};

// Gives an empty range (min not below max) a height: 2, or 1 next to zero.
void widenRange(double& minimum, double& maximum);

class IntervalSet {
public:
    struct Interval {
        double start;
        double end;
        friend bool operator==(const Interval&, const Interval&) = default;
    };

    IntervalSet(double tolerance, std::size_t maximum) : m_tolerance(tolerance), m_maximum(maximum) {}

    void add(double x);
    bool contains(double x) const;
    void dropNarrowerThan(double width);

    const std::vector<Interval>& intervals() const { return m_intervals; }
    double tolerance() const { return m_tolerance; }

private:
    // Joins neighbours no further apart than the tolerance; returns the
    // smallest gap left.
    double merge();

    std::vector<Interval> m_intervals;
    double m_tolerance;
    std::size_t m_maximum;
};

bool parseYesNo(const vorn::String& text);

}  // namespace yev
