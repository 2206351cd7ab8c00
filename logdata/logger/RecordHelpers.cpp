#include "logdata/logger/RecordHelpers.h"

#include <algorithm>
#include <utility>

namespace yev {

vorn::String int16Text(int16_t value) {
    // Digits looked up from a table centred on zero, so a negative remainder
    // picks its digit directly and -32768 needs no negation that overflows.
    static constexpr char kDigits[] = "9876543210123456789";
    static constexpr const char* kZero = kDigits + 9;
    char buffer[8];
    char* p = buffer + sizeof buffer;
    int v = value;
    do {
        *--p = kZero[v % 10];
        v /= 10;
    } while (v != 0);
    if (value < 0) *--p = '-';
    return vorn::String(p, static_cast<size_t>(buffer + sizeof buffer - p));
}

RecordTimeSearch::RecordTimeSearch(size_t count, TimeOf timeOf) : m_timeOf(std::move(timeOf)), m_times(count) {}

TimeValue RecordTimeSearch::timeAt(size_t record) {
    std::optional<TimeValue>& slot = m_times.at(record);
    if (!slot) slot = m_timeOf(record);
    return *slot;
}

size_t RecordTimeSearch::lowerBound(size_t first, size_t last, TimeValue time) {
    last = std::min(last, m_times.size());
    first = std::min(first, last);
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (timeAt(mid) < time)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

}  // namespace yev
