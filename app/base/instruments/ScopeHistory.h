#pragma once
// The sample history of the scope view: one ring buffer per monitored
// channel, one sample per pixel column of the plot. When the plot width, the
// time per division or the channel list changes, the buffers are brought to
// the new column count keeping the newest samples, and the sample period and
// time span follow. The scope window owns one and draws from it, and folds
// every new value into it with putSample.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vorn {

// One pixel column of one channel: the least, greatest, first and last
// value that fell into it. A column without data still carries the
// channel's last value in all four, so that the trace runs through it.
struct ScopeBucket {
    double minimum = 0.0;
    double maximum = 0.0;
    double first = 0.0;
    double last = 0.0;
    bool hasData = false;
};

template <typename Sample>
class ScopeHistory {
public:
    // One division is this many pixel columns.
    static constexpr int kDivisionPixels = 30;

    // The requested sample count (the plot width in pixels); negative
    // counts as 0.
    int32_t plotWidth = 0;
    // Milliseconds per division.
    double timePerDivision = 0.0;
    // One buffer per channel, in channel order.
    std::vector<std::vector<Sample>> channels;
    // Index of the newest sample, the same in every buffer. In time order
    // the samples are head + 1 .. size - 1, then 0 .. head.
    uint32_t head = 0;
    uint32_t capacity = 0;
    // Time of the sample at index 0.
    uint64_t originTime = 0;
    // Microseconds per sample, and period x capacity.
    uint64_t period = 0;
    uint64_t span = 0;
    // The next sample starts the sweep at its own time.
    bool restart = true;

    // The microseconds per sample of a time per division, truncated. A
    // negative, NaN or out-of-range time gives 0 or saturates rather than
    // overflowing the conversion.
    static uint64_t periodFor(double msPerDivision) {
        const double us = msPerDivision * 1000.0 / kDivisionPixels;
        if (!(us > 0.0)) return 0;
        if (us >= 18446744073709551616.0) return UINT64_MAX;
        return static_cast<uint64_t>(us);
    }

    void resizeHistory() {
        const uint32_t n = static_cast<uint32_t>(std::max<int32_t>(0, plotWidth));
        if (n == 0) {
            for (std::vector<Sample>& buffer : channels) buffer.clear();
            if (!channels.empty()) {
                head = 0;
                restart = true;
            }
        } else if (n > capacity) {
            for (std::vector<Sample>& buffer : channels) {
                if (buffer.empty()) {
                    buffer.resize(n);
                } else if (buffer.size() < n) {
                    const size_t at = std::min<size_t>(size_t(head) + 1, buffer.size());
                    buffer.insert(buffer.begin() + std::ptrdiff_t(at), n - buffer.size(), Sample{});
                }
            }
        } else if (n < capacity) {
            uint64_t t = originTime;
            for (std::vector<Sample>& buffer : channels) {
                if (buffer.empty()) {
                    buffer.resize(n);
                    continue;
                }
                const size_t size = buffer.size();
                if (size <= n) continue;
                const size_t excess = size - n;
                const size_t first = std::min<size_t>(size_t(head) + 1, size);
                const size_t after = size - first;
                if (excess > after) {
                    buffer.erase(buffer.begin() + std::ptrdiff_t(first), buffer.end());
                    buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(excess - after));
                    t = originTime + uint64_t(excess - after) * period;
                } else {
                    buffer.erase(buffer.begin() + std::ptrdiff_t(first), buffer.begin() + std::ptrdiff_t(first + excess));
                }
            }
            originTime = t;
            if (head >= n) head = n - 1;
        }
        capacity = n;
        period = periodFor(timePerDivision);
        span = period * n;
        for (std::vector<Sample>& buffer : channels) buffer.resize(n);
        if (head >= capacity) head = capacity == 0 ? 0 : capacity - 1;
    }

    // Folds the value of one channel at time t (microseconds) into the
    // column t falls in. Columns that time passed over without samples take
    // each channel's last value without data; a stamp before the sweep's
    // origin restarts the sweep there, and one two or more spans after it
    // resets every column. A channel index past the list still moves the
    // sweep on but stores nothing.
    void putSample(std::size_t channel, uint64_t t, double value)
        requires std::is_same_v<Sample, ScopeBucket>
    {
        const uint64_t interval = period;
        const uint32_t n = capacity;
        if (interval == 0 || n == 0) return;
        // Each channel's newest value is in the bucket the head names now,
        // before a restart moves the head.
        const uint32_t oldHead = head;
        bool restarted = false;
        if (restart || t < originTime) {
            restart = false;
            originTime = t - t % interval;
            head = 0;
            restarted = true;
        }
        const uint64_t d = (t - originTime) / interval;
        const uint32_t index = static_cast<uint32_t>(d % n);
        const bool wraps = d >= n;
        const bool clears = restarted || d >= 2 * uint64_t(n);
        // Within the current column nothing is passed over: no channel's
        // buckets need blanking.
        const bool passes = clears || wraps || index != oldHead;
        for (std::size_t c = 0; passes && c < channels.size(); ++c) {
            std::vector<Sample>& ring = channels[c];
            if (ring.size() != n) continue;
            // Read before any of the ring's buckets is written.
            const double l = oldHead < ring.size() ? ring[oldHead].last : 0.0;
            const Sample blank{l, l, l, l, false};
            if (clears) {
                std::fill(ring.begin(), ring.end(), blank);
                continue;
            }
            std::size_t from = std::size_t(head) + 1;
            if (wraps) {
                for (std::size_t i = from; i < n; ++i) ring[i] = blank;
                from = 0;
            }
            for (std::size_t i = from; i <= index; ++i) ring[i] = blank;
        }
        head = index;
        if (wraps || clears) {
            const uint64_t aligned = t - t % interval;
            const uint64_t back = uint64_t(index) * interval;
            originTime = aligned > back ? aligned - back : 0;
        }
        if (channel >= channels.size() || head >= channels[channel].size()) return;
        Sample& bucket = channels[channel][head];
        if (!bucket.hasData) {
            bucket.minimum = bucket.maximum = bucket.first = value;
            bucket.hasData = true;
        } else {
            bucket.minimum = std::min(bucket.minimum, value);
            bucket.maximum = std::max(bucket.maximum, value);
        }
        bucket.last = value;
    }
};

}  // namespace vorn
