/*
 * Reads a value channel sample by sample, rejects what the limits and filters exclude, and folds
 * the rest into running weighted means on a grid of X and Y sites. Configure the channels and set
 * the sites first; process then initialises the grid by itself if it is still empty. nextSample
 * does the reading and filtering, and accumulateOne spreads an accepted sample over the cells
 * around it. The value reader's position is the shared state that carries a pass from one call to
 * the next.
 */
#include "logdata/config/LogMapAccumulator.h"

#include "framework/core/Exception.h"
#include "logdata/files/TrackCursors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace yev {

namespace {

double valueOf(const vorncom::Var& v) { return v.toDouble(); }

// TimeValue counts nanoseconds, so a count of 2,500,000 is 2.5 ms.
double toMs(TimeValue t) { return double(t.count) / 1e6; }

// Written as a negated inside test so that NaN, which fails both comparisons, counts as outside.
bool outside(double v, double low, double high) { return !(v >= low && v <= high); }

}  // namespace

void SiteAxis::setSites(std::vector<double> sites) {
    m_sites = std::move(sites);
    m_rising = m_falling = false;
    m_buckets.clear();
    m_bucketScale = 0.0;
    m_lastSlice = 0;
    if (m_sites.size() < 2) return;
    m_first = m_sites.front();
    m_last = m_sites.back();
    // Equal neighbours set neither flag: 1, 2, 2, 3 only rises, while 1, 3, 2 sets both and is
    // refused later by initialise.
    for (size_t i = 1; i < m_sites.size(); ++i) {
        if (m_sites[i] > m_sites[i - 1]) m_rising = true;
        if (m_sites[i] < m_sites[i - 1]) m_falling = true;
    }
    if (m_rising && !m_falling) indexBuckets();
}

// Example: 11 sites from 0 to 100 give 20 slices and a scale of 0.2, so slice 3 starts at 15 and
// its entry is site 1. A lookup of 17 lands in slice 3 (17 * 0.2 = 3.4) and needs one comparison
// with site 2 to settle on site 1.
void SiteAxis::indexBuckets() {
    const size_t n = m_sites.size();
    // Two slices an interval, enough that evenly spaced sites need one
    // step; the cap keeps a long axis's index small.
    const size_t slices = std::min<size_t>(2 * (n - 1), 4096);
    const double span = m_last - m_first;
    const double scale = double(slices) / span;
    // Leaving the buckets empty is a valid outcome: lookup then halves over all the sites. The
    // first test is there because entries are 32 bits wide; the others catch infinite or NaN sites
    // and spans too small to divide by.
    if (n > UINT32_MAX || !std::isfinite(span) || !(span > 0.0) || !std::isfinite(scale) || !(scale > 0.0)) return;
    m_buckets.resize(slices + 1);
    for (size_t k = 0; k < slices; ++k) {
        const double start = m_first + double(k) / scale;
        // searchRising needs an argument in [first, last), and rounding can push a slice start out
        // at either end. Starts at or past the last site take the last interval, n - 2.
        m_buckets[k] = uint32_t(start < m_last ? searchRising(std::max(start, m_first)) : n - 2);
    }
    // One entry more than there are slices, because a lookup in the last slice reads the entry
    // after it as its upper bound.
    m_buckets[slices] = uint32_t(n - 2);
    // Rounding of the slice starts must not let an entry fall below the one
    // before it.
    for (size_t k = 1; k <= slices; ++k) m_buckets[k] = std::max(m_buckets[k], m_buckets[k - 1]);
    m_bucketScale = scale;
    m_lastSlice = slices - 1;
}

// A channel that can't be found is left null here without complaint; initialise is where a missing
// X, Y or value channel throws.
void LogMapAccumulator::configure(const LogMapBuilderOptions& options, const ChannelLookup& find) {
    auto channel = [&](const vorn::String& name) { return name.empty() || !find ? LogChannelPtr() : find(name); };
    m_x.setChannel(channel(options.xChannel));
    m_y.setChannel(channel(options.yChannel));
    m_value.setChannel(channel(options.valueChannel));
    // Milliseconds to nanoseconds: a latency of 250 becomes 250,000,000.
    m_latency = TimeValue(int64_t(options.valueLatency / 1000.0 * 1e9));
    m_valueMinimum = options.valueMinimum;
    m_valueMaximum = options.valueMaximum;
    m_windowSize = double(options.windowSize);
    size_t next = 0;
    for (FilterSlot& slot : m_filters) {
        slot.used = false;
        slot.reader.setChannel(LogChannelPtr());
    }
    for (const LogMapBuilderFilter& filter : options.filters) {
        LogChannelPtr c = channel(filter.channel);
        // A filter without a channel takes no slot, so the used slots stay packed at the front.
        // nextSample relies on that and stops at the first unused one.
        if (!c) continue;
        FilterSlot& slot = m_filters[next++];
        slot.reader.setChannel(c);
        slot.used = true;
        slot.minimum = filter.minimum;
        slot.maximum = filter.maximum;
        slot.hold = filter.hold;
        slot.lastOutOfRange = 0.0;
        slot.outOfRangeSeen = slot.checked = false;
    }
}

void LogMapAccumulator::configure(const LogMapBuilderOptions& options, const LogFile& file) {
    // The temporary source lives until this call returns, which is long enough because the lookup
    // is used during configure and not kept.
    configure(options, TrackChannelSource::ofFile(file).find);
}

size_t LogMapAccumulator::filterCount() const {
    return size_t(std::count_if(m_filters.begin(), m_filters.end(), [](const FilterSlot& s) { return s.used; }));
}

void LogMapAccumulator::setSites(std::vector<double> xSites, std::vector<double> ySites) {
    m_xAxis.setSites(std::move(xSites));
    m_yAxis.setSites(std::move(ySites));
}

// Prepares another pass over the samples; the cell means and weights keep what they hold.
void LogMapAccumulator::reset() {
    m_value.rewind();
    for (FilterSlot& slot : m_filters) {
        slot.outOfRangeSeen = slot.checked = false;
        slot.lastOutOfRange = 0.0;
    }
}

// False means the range or the log has ended. True with `rejected` set means a sample was consumed
// but must be skipped, and its x and y are then not filled in.
bool LogMapAccumulator::nextSample(LogMapSample& sample) {
    if (!m_value.channel() || m_value.atEnd()) return false;
    // The end is compared with the logged time, before the latency is taken off.
    if (m_value.currentTime() >= m_end) return false;
    sample.value = valueOf(m_value.currentValue());
    TimeValue time = m_value.currentTime();
    m_value.next();
    sample.rejected = false;
    // A value logged at 1000 ms with a latency of 200 ms belongs to the operating point at 800 ms,
    // so filters, X and Y are all read at the corrected time.
    time = time - m_latency;
    sample.time = time;
    // Samples rejected here or by the value range never reach the filters. Equal minimum and
    // maximum switch the value range off.
    if (time.count < 0) {
        sample.rejected = true;
    } else if (m_valueMinimum != m_valueMaximum && outside(sample.value, m_valueMinimum, m_valueMaximum)) {
        sample.rejected = true;
    } else {
        const double t = toMs(time);
        for (FilterSlot& slot : m_filters) {
            if (!slot.used) break;
            // A last reading later than the present sample means time has moved back, as after a
            // seek, so the slot's history no longer applies.
            if (slot.lastOutOfRange > t) {
                slot.lastOutOfRange = 0.0;
                slot.outOfRangeSeen = slot.checked = false;
            }
            const double v = valueOf(slot.reader.valueAt(time));
            if (outside(v, slot.minimum, slot.maximum)) {
                sample.rejected = true;
                slot.lastOutOfRange = t;
                slot.outOfRangeSeen = slot.checked = true;
                // Goes on to the other filters instead of stopping, so that each of them still
                // records its own out-of-range time for later holds.
                continue;
            }
            if (slot.hold == 0) continue;
            if (!slot.checked) {
                // The start of the hold span is scaled back to nanoseconds: t = 5000 and hold =
                // 300 seek to 4,700,000,000.
                slot.reader.seek(TimeValue(int64_t((t - slot.hold) * 1e6)));
                while (!slot.reader.atEnd() && slot.reader.currentTime() < time) {
                    if (outside(valueOf(slot.reader.currentValue()), slot.minimum, slot.maximum)) {
                        slot.outOfRangeSeen = true;
                        slot.lastOutOfRange = toMs(slot.reader.currentTime());
                        break;
                    }
                    slot.reader.next();
                }
            }
            // With a hold of 300 and an out-of-range reading at 1000, a sample at 1250 is rejected
            // and one at 1300 passes.
            if (slot.outOfRangeSeen && t - slot.lastOutOfRange < slot.hold) sample.rejected = true;
        }
    }
    if (sample.rejected) return true;
    sample.x = valueOf(m_x.valueAt(time));
    sample.y = valueOf(m_y.valueAt(time));
    return true;
}

void LogMapAccumulator::initialise() {
    if (!m_xAxis.isMonotonic()) throw vorn::Exception("X axis is not monotonic");
    if (!m_yAxis.isMonotonic()) throw vorn::Exception("Y axis is not monotonic");
    // An empty axis passes the monotonic tests, so it needs its own check. This also ensures that
    // m_means is not empty afterwards, which is what process takes as the sign of a finished
    // initialise.
    if (m_xAxis.count() == 0 || m_yAxis.count() == 0) throw vorn::Exception("No sites defined");
    if (!m_x.channel()) throw vorn::Exception("Invalid X channel");
    if (!m_y.channel()) throw vorn::Exception("Invalid Y channel");
    if (!m_value.channel()) throw vorn::Exception("Invalid Value channel");
    m_means.assign(m_xAxis.count() * m_yAxis.count(), 0.0);
    m_weights.assign(m_means.size(), 0.0);
    m_xFirst = m_xAxis.sites().front();
    m_xLast = m_xAxis.sites().back();
    m_yFirst = m_yAxis.sites().front();
    m_yLast = m_yAxis.sites().back();
    m_value.seek(m_start);
}

// Returns false only when the samples run out; skipped samples return true so that the caller's
// loop goes on.
bool LogMapAccumulator::accumulateOne() {
    LogMapSample s;
    if (!nextSample(s)) return false;
    if (s.rejected) return true;
    // A falling axis has its first site above its last: nothing lies between.
    if (!(s.x >= m_xFirst && s.x <= m_xLast) || !(s.y >= m_yFirst && s.y <= m_yLast)) return true;
    // One NaN or infinity would stay in a cell's running mean for good.
    if (!std::isfinite(s.value)) return true;
    // The zero defaults matter: an axis whose sites are all equal leaves the lookup untouched,
    // which means index 0 and fraction 0.
    SiteAxis::Lookup lx, ly;
    m_xAxis.lookup(s.x, lx);
    m_yAxis.lookup(s.y, ly);
    // The time to the next value sample; the last sample of the log has none.
    const double d = m_value.atEnd() ? 0.0 : toMs(m_value.currentTime() - s.time);
    const size_t nx = m_xAxis.count();
    // The shares add up to 1. Fractions of 0.25 in x and 0.5 in y give 0.375, 0.375, 0.125 and
    // 0.125, in the order listed. On a site both indexes may be equal, and the cells with a zero
    // share are skipped below.
    const struct {
        size_t xi, yi;
        double share;
    } cells[4] = {{lx.lowerIndex, ly.lowerIndex, (1 - lx.fraction) * (1 - ly.fraction)},
                  {lx.lowerIndex, ly.upperIndex, (1 - lx.fraction) * ly.fraction},
                  {lx.upperIndex, ly.lowerIndex, lx.fraction * (1 - ly.fraction)},
                  {lx.upperIndex, ly.upperIndex, lx.fraction * ly.fraction}};
    for (const auto& c : cells) {
        if (c.share == 0) continue;
        const size_t k = c.yi * nx + c.xi;
        const double w = c.share * d;
        double& W = m_weights[k];
        double& m = m_means[k];
        const double z = s.value;
        // Avoids dividing zero by zero when a sample without duration meets an untouched cell.
        if (W + w <= 0) continue;
        if (m_windowSize <= 0) {
            m = (w * z + W * m) / (W + w);
            W += w;
            continue;
        }
        const double h = W + w;
        if (h < m_windowSize) {
            m = (w * z + W * m) / h;
            W = h;
        } else {
            // Weight beyond the window is taken from the old mean. With a window of 1000, W = 900
            // and w = 300, e is 200 and the mean becomes (300 z + 700 m) / 1000. If w alone
            // exceeds the window, e is larger than W and the new value replaces the mean.
            const double e = h - m_windowSize;
            m = e <= W ? (w * z + m * (W - e)) / m_windowSize : z;
            W = m_windowSize;
        }
    }
    return true;
}

// The count covers rejected samples too, as each step consumes one value sample.
void LogMapAccumulator::process(uint64_t count) {
    if (m_means.empty()) initialise();
    for (uint64_t i = 0; i < count; ++i) {
        if (!m_value.atEnd() && m_value.currentTime() >= m_end) break;
        if (!accumulateOne()) break;
    }
}

void LogMapAccumulator::processAll() {
    if (m_means.empty()) initialise();
    m_value.seek(m_start);
    // Each step consumes one sample, so the reader's total is enough to reach the end from any
    // start.
    process(m_value.sampleCount());
}

}  // namespace yev
