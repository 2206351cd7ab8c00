#include "logdata/files/LogStatistics.h"

#include <cmath>

namespace yev {

void RunningStatistics::add(double value) {
    if (std::isnan(value)) return;
    ++m_count;
    const double delta = value - m_mean;
    m_mean += delta / double(m_count);
    m_squares += delta * (value - m_mean);
}

double RunningStatistics::deviation() const { return m_count == 0 ? 0.0 : std::sqrt(m_squares / double(m_count)); }

void DecimalPlacesDetector::add(double value) {
    if (std::isnan(value) || (m_hasLast && value == m_last) || m_divisor < 2) return;
    m_last = value;
    m_hasLast = true;
    const double magnitude = std::fabs(value);
    if (magnitude > 1e-12 && magnitude < 1e-8) {
        m_divisor = 0;
        return;
    }
    double whole;
    const double fraction = std::modf(magnitude, &whole);
    const int64_t f = static_cast<int64_t>(fraction * 100000000.0);
    while (f % m_divisor != 0) {
        ++m_places;
        m_divisor /= 10;
        if (m_divisor <= 1) break;
    }
}

}  // namespace yev
