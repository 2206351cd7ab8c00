/*
 * Does the number work behind helpers that mostly carry state from call to call. The random
 * sequence moves its counter on with each number drawn, the block cache keeps the last block it
 * loaded, and the interval set raises its tolerance when it holds too many intervals. Its binary
 * searches need sorted, disjoint intervals, an order that add() and merge() keep.
 */
#include "logdata/logger/WorkerHelpers.h"

#include "framework/services/system/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace yev {

uint32_t RandomSequence::hash(uint32_t n) {
    // The products wrap modulo 2^32, and the closing mask clears the top bit to stay within min()
    // and max(): hash(0) gives 1376312589.
    uint32_t m = n * 57u;
    m ^= m << 13;
    return (m * (m * m * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
}

void shuffle(std::vector<uint32_t>& values, RandomSequence& sequence) {
    std::shuffle(values.begin(), values.end(), sequence);
}

uint32_t oneOffRandom() {
    RandomSequence sequence(RandomSequence::hash(uint32_t(vorn::nowFileTimeUtc())));
    return sequence.next() % 100000u;
}

// A step of 0 would make seek() divide by zero.
SampleBlockCache::SampleBlockCache(Source source, uint64_t step)
    : m_source(std::move(source)), m_step(std::max<uint64_t>(step, 1)) {}

bool SampleBlockCache::seek(uint64_t sample) {
    // With step 10, seek(25) loads from entry 2, so the first sample is 20; seek(47) then hits
    // with offset 47 / 10 - 2 = 2.
    if (m_count != 0 && sample >= m_firstSample && sample - m_firstSample < uint64_t(m_count) * m_step) {
        m_offset = std::size_t(sample / m_step - m_block);
        return true;
    }
    // A miss loads from the wanted entry itself, not from a multiple of 1024, so a step back
    // before it loads again.
    m_block = sample / m_step;
    if (m_buffer.size() < kBlockEntries) {
        const std::size_t capacity = std::max<std::size_t>(kBlockEntries, m_buffer.size() * 2);
        m_buffer.resize(capacity, MinMaxEntry{std::numeric_limits<float>::quiet_NaN(), 0.0f});
    }
    const uint32_t delivered = m_source ? m_source(m_block, kBlockEntries, m_buffer.data()) : 0;
    // A source never hands over more than it was asked for.
    m_count = std::min(delivered, kBlockEntries);
    m_offset = 0;
    m_firstSample = m_block * m_step;
    return m_count != 0;
}

void widenRange(double& minimum, double& maximum) {
    // The negated test also leaves a range with a NaN end as it is.
    if (!(minimum >= maximum)) return;
    const double lo = minimum - 1;
    const double hi = maximum + 1;
    // 5..5 becomes 4..6; the reversed 5..2 gives lo 4 and hi 3, sorted to 3..4. Nearer to zero,
    // one end is put on zero: 0.5..0.5 becomes 0..1.5.
    if (minimum >= 1 || minimum <= -1) {
        minimum = std::min(lo, hi);
        maximum = std::max(lo, hi);
    } else if (minimum >= 0) {
        if (hi < 0) {
            minimum = hi;
            maximum = 0;
        } else {
            minimum = 0;
            maximum = hi;
        }
    } else {
        if (lo > 0) {
            minimum = 0;
            maximum = lo;
        } else {
            minimum = lo;
            maximum = 0;
        }
    }
}

namespace {

void extend(IntervalSet::Interval& interval, double x) {
    interval.start = std::min(interval.start, x);
    interval.end = std::max(interval.end, x);
}

}  // namespace

void IntervalSet::add(double x) {
    if (m_intervals.empty()) {
        m_intervals.push_back({x, x});
    } else {
        // With tolerance 1 and intervals 0..2 and 5..6, 4.5 widens the second, 3 widens the first
        // and 3.5 becomes an interval of its own.
        const auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), x,
                                         [](const Interval& i, double value) { return i.end < value; });
        if (it == m_intervals.end()) {
            if (x <= m_intervals.back().end + m_tolerance)
                extend(m_intervals.back(), x);
            else
                m_intervals.push_back({x, x});
        } else if (x >= it->start - m_tolerance) {
            extend(*it, x);
        } else if (it != m_intervals.begin() && x <= std::prev(it)->end + m_tolerance) {
            extend(*std::prev(it), x);
        } else {
            m_intervals.insert(it, {x, x});
        }
    }
    if (m_intervals.size() > m_maximum) {
        // Raising the tolerance to the smallest gap left makes the second merge join at least that
        // pair: points 0, 1 and 5 with tolerance 0 become 0..1 and 5..5.
        const double gap = merge();
        if (gap > m_tolerance) {
            m_tolerance = gap;
            merge();
        }
        double widest = 0;
        for (const Interval& i : m_intervals) widest = std::max(widest, i.end - i.start);
        if (widest / 2 > m_tolerance) {
            m_tolerance = widest / 2;
            merge();
        }
    }
}

double IntervalSet::merge() {
    if (m_intervals.size() < 2) return std::numeric_limits<double>::infinity();
    double smallest = m_intervals.back().start - m_intervals.front().end;
    std::size_t i = 0;
    while (i + 1 < m_intervals.size()) {
        const double gap = m_intervals[i + 1].start - m_intervals[i].end;
        if (gap <= m_tolerance) {
            // The index stays put, since the grown interval must be compared with its new
            // neighbour.
            m_intervals[i].end = std::max(m_intervals[i].end, m_intervals[i + 1].end);
            m_intervals.erase(m_intervals.begin() + std::ptrdiff_t(i + 1));
        } else {
            smallest = std::min(smallest, gap);
            ++i;
        }
    }
    return smallest;
}

bool IntervalSet::contains(double x) const {
    // The intervals are closed: an end point is inside.
    const auto it = std::lower_bound(m_intervals.begin(), m_intervals.end(), x,
                                     [](const Interval& i, double value) { return i.end < value; });
    return it != m_intervals.end() && x >= it->start;
}

void IntervalSet::dropNarrowerThan(double width) {
    merge();
    if (m_intervals.size() < 2) return;
    double widest = 0;
    for (const Interval& i : m_intervals) widest = std::max(widest, i.end - i.start);
    // Dropping must not empty the set, so a width above the widest interval drops nothing.
    if (width > widest) return;
    std::erase_if(m_intervals, [width](const Interval& i) { return i.end - i.start < width; });
}

bool parseYesNo(const vorn::String& text) {
    std::wstring s = vorn::toStdWString(text);
    const auto notSpace = [](wchar_t c) { return !std::iswspace(wint_t(c)); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    if (s.empty()) return false;
    switch (s[0]) {
    case L't': case L'T': case L'y': case L'Y': return true;
    case L'f': case L'F': case L'n': case L'N': return false;
    default: break;
    }
    // Only leading digits count: "12abc" is yes, "0.9" and "on" are no.
    return std::wcstoll(s.c_str(), nullptr, 10) != 0;
}

}  // namespace yev
