/*
 * Finishes the running sums as a population deviation, dividing only when values exist.
 */
#include "logdata/files/LogStatistics.h"

#include <cmath>

namespace yev {

double RunningStatistics::deviation() const { return m_count == 0 ? 0.0 : std::sqrt(m_squares / double(m_count)); }

}  // namespace yev
