#pragma once
// The sample history of the scope view: one ring buffer per monitored
// channel, one sample per pixel column of the plot. When the plot width, the
// time per division or the channel list changes, the buffers are brought to
// the new column count keeping the newest samples, and the sample period and
// time span follow. The scope window owns one and draws from it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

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
    bool restart = false;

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
};

}  // namespace vorn
