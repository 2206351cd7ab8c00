#pragma once
// Turns a log into map values: each sample of the value channel lands at the
// operating point of the X and Y channels, and every map cell becomes the
// time-weighted mean of the samples around it (bilinear shares, weights in
// milliseconds of data, optionally a sliding window). Samples are rejected by
// the value range, a negative latency-corrected time, and up to four filter
// channels with a hold time after their last out-of-range reading.
//
// A plain object for one thread.

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/String.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/TimeValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace yev {

class LogFile;

// One axis of sites, rising or falling.
class SiteAxis {
public:
    struct Lookup {
        double lowerSite = 0.0, upperSite = 0.0;
        double fraction = 0.0;
        size_t lowerIndex = 0, upperIndex = 0;
    };

    void setSites(std::vector<double> sites);
    const std::vector<double>& sites() const { return m_sites; }
    size_t count() const { return m_sites.size(); }
    double first() const { return m_first; }
    double last() const { return m_last; }
    bool rising() const { return m_rising; }
    bool falling() const { return m_falling; }
    bool isMonotonic() const { return !(m_rising && m_falling); }
    // Leaves `out` alone on an axis whose sites are all equal. Inline: it
    // runs per sample and per table evaluation.
    inline void lookup(double a, Lookup& out) const;
    // The lower index and fraction lookup gives, for an axis that only rises
    // (indexed()); the other fields of the lookup are not worked out.
    bool indexed() const { return !m_buckets.empty(); }
    inline void position(double a, size_t& lowerIndex, double& fraction) const;

private:
    // The last site at or below a, first <= a < last, on an axis that only
    // rises: the halving over all the sites.
    size_t searchRising(double a) const {
        const double* sites = m_sites.data();
        size_t i = 0, length = m_sites.size();
        while (length > 1) {
            const size_t half = length / 2;
            i = sites[i + half] <= a ? i + half : i;
            length -= half;
        }
        return i;
    }
    void indexBuckets();

    std::vector<double> m_sites;
    double m_first = 0.0, m_last = 0.0;
    bool m_rising = false, m_falling = false;
    // Equal slices of [first, last) on an axis that only rises: slice k
    // begins in the interval of site m_buckets[k], and slice k + 1's entry
    // bounds the answer from above, so a lookup searches only the few sites
    // its slice spans (usually one step for sites about evenly spaced).
    // Empty when the span gives no usable scale.
    std::vector<uint32_t> m_buckets;
    double m_bucketScale = 0.0;
    size_t m_lastSlice = 0;
};

inline void SiteAxis::position(double a, size_t& lowerIndex, double& fraction) const {
    const size_t n = m_sites.size();
    const double* sites = m_sites.data();
    fraction = 0.0;
    if (a >= m_last) {
        lowerIndex = n - 1;
        return;
    }
    if (!(a >= m_first)) {  // below the first site, or NaN
        lowerIndex = 0;
        return;
    }
    // first <= a < last: the product lies in [0, slices] and converts
    // through a signed integer without a range check.
    size_t k = size_t(int64_t((a - m_first) * m_bucketScale));
    k = k < m_lastSlice ? k : m_lastSlice;
    size_t i = m_buckets[k];
    const size_t spanned = size_t(m_buckets[k + 1]) - i;
    if (spanned <= 1) {
        i += sites[i + 1] <= a ? 1 : 0;
    } else {
        for (size_t length = spanned + 1; length > 1;) {
            const size_t half = length / 2;
            i = sites[i + half] <= a ? i + half : i;
            length -= half;
        }
    }
    if (!(sites[i] <= a && a < sites[i + 1])) i = searchRising(a);
    lowerIndex = i;
    const double low = sites[i], high = sites[i + 1];
    fraction = high == low ? 0.0 : (a - low) / (high - low);
}

inline void SiteAxis::lookup(double a, Lookup& out) const {
    const size_t n = m_sites.size();
    if (n < 2) {
        out.lowerIndex = out.upperIndex = 0;
        out.fraction = 0.0;
        out.lowerSite = out.upperSite = m_first;
        return;
    }
    auto pin = [&](size_t i) {
        out.lowerIndex = out.upperIndex = i;
        out.fraction = 0.0;
        out.lowerSite = out.upperSite = m_sites[i];
    };
    if (m_rising) {
        if (a >= m_last) return pin(n - 1);
        if (a < m_first || std::isnan(a)) return pin(0);
        // The last site at or below a: i < j with site[i] <= a < site[j].
        // Halving without branches on the comparison: inputs jump about the
        // sites, so a branching search mispredicts on most steps. Sites that
        // go up and down keep the library's search and its answer.
        size_t i = 0;
        if (!m_falling) {
            const double* sites = m_sites.data();
            if (!m_buckets.empty()) {
                size_t k = size_t(int64_t((a - m_first) * m_bucketScale));
                k = k < m_lastSlice ? k : m_lastSlice;
                i = m_buckets[k];
                const size_t spanned = size_t(m_buckets[k + 1]) - i;
                if (spanned <= 1) {
                    // One step, without a branch on the comparison; the
                    // entry is at most n - 2, so the site after it exists.
                    i += sites[i + 1] <= a ? 1 : 0;
                } else {
                    for (size_t length = spanned + 1; length > 1;) {
                        const size_t half = length / 2;
                        i = sites[i + half] <= a ? i + half : i;
                        length -= half;
                    }
                }
                // The slice is found by a product that may round across its
                // edge: an answer that does not bracket a is searched again
                // over all the sites.
                if (!(sites[i] <= a && a < sites[i + 1])) i = searchRising(a);
            } else {
                i = searchRising(a);
            }
        } else {
            i = size_t(std::upper_bound(m_sites.begin(), m_sites.end(), a) - m_sites.begin()) - 1;
        }
        const size_t j = i + 1;
        out.lowerIndex = i;
        out.upperIndex = j;
        out.lowerSite = m_sites[i];
        out.upperSite = m_sites[j];
        out.fraction = m_sites[j] == m_sites[i] ? 0.0 : (a - m_sites[i]) / (m_sites[j] - m_sites[i]);
        return;
    }
    if (m_falling) {
        if (a > m_first || std::isnan(a)) return pin(0);
        if (a <= m_last) return pin(n - 1);
        const size_t j = size_t(
            std::upper_bound(m_sites.begin(), m_sites.end(), a, [](double v, double s) { return v > s; }) -
            m_sites.begin());
        const size_t i = j - 1;
        out.lowerIndex = i;
        out.upperIndex = j;
        out.lowerSite = m_sites[i];
        out.upperSite = m_sites[j];
        // The share of the upper index, as on a rising axis: a next to
        // site[j] leans on j.
        out.fraction = m_sites[j] == m_sites[i] ? 0.0 : (a - m_sites[i]) / (m_sites[j] - m_sites[i]);
    }
}

struct LogMapSample {
    double x = 0.0, y = 0.0, value = 0.0;
    bool rejected = false;
    TimeValue time;  // corrected by the latency
};

class LogMapAccumulator {
public:
    using ChannelLookup = std::function<LogChannelPtr(const vorn::String&)>;

    void configure(const LogMapBuilderOptions& options, const ChannelLookup& find);
    void configure(const LogMapBuilderOptions& options, const LogFile& file);
    void setSites(std::vector<double> xSites, std::vector<double> ySites);
    void setTimeRange(TimeValue start, TimeValue end) {
        m_start = start;
        m_end = end;
    }
    void reset();
    // Puts the value reader on t, for a pass over samples without cells.
    void seekValue(TimeValue t) { m_value.seek(t); }
    bool nextSample(LogMapSample& sample);
    // Throws vorn::Exception with the first failing check.
    void initialise();
    void process(uint64_t count);
    void processAll();

    const std::vector<double>& cellMeans() const { return m_means; }
    // Milliseconds of data per cell.
    const std::vector<double>& cellWeights() const { return m_weights; }
    size_t filterCount() const;

private:
    struct FilterSlot {
        ChannelSampleReader reader;
        bool used = false;
        double minimum = 0.0, maximum = 0.0, hold = 0.0;
        double lastOutOfRange = 0.0;  // ms
        bool outOfRangeSeen = false;
        bool checked = false;
    };

    bool accumulateOne();

    SiteAxis m_xAxis, m_yAxis;
    ChannelSampleReader m_x, m_y, m_value;
    std::array<FilterSlot, 4> m_filters;
    TimeValue m_latency;
    double m_windowSize = 0.0;
    double m_valueMinimum = 0.0, m_valueMaximum = 0.0;
    TimeValue m_start{0};
    TimeValue m_end{std::numeric_limits<int64_t>::max()};
    double m_xFirst = 0.0, m_xLast = 0.0, m_yFirst = 0.0, m_yLast = 0.0;
    std::vector<double> m_means, m_weights;
};

}  // namespace yev
