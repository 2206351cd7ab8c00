#pragma once
// Small helpers the logger record decoding shares: the decimal text of a
// signed 16-bit field and the search of raw records by time, whose times
// are costly to compute (they are read and scaled per record) and so are
// computed only for the records the search visits.

#include "framework/core/String.h"
#include "logdata/files/TimeValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace yev {

// "-32768" to "32767".
vorn::String int16Text(int16_t value);

class RecordTimeSearch {
public:
    using TimeOf = std::function<TimeValue(size_t record)>;

    RecordTimeSearch(size_t count, TimeOf timeOf);

    size_t size() const { return m_times.size(); }
    // The record's time, computed on first use and then kept.
    TimeValue timeAt(size_t record);
    // The first record in [first, last) whose time is not before the time,
    // last when there is none. The range is clamped to the records; times
    // are taken to rise with the index.
    size_t lowerBound(size_t first, size_t last, TimeValue time);

private:
    TimeOf m_timeOf;
    std::vector<std::optional<TimeValue>> m_times;
};

}  // namespace yev
