#include "logdata/config/TableInterpolation.h"

#include <algorithm>
#include <cstdint>

namespace yev {

std::vector<AxisPosition>& TableInterpolation::positions(std::size_t inputs) {
    m_positions.assign(inputs, AxisPosition{});
    return m_positions;
}

double TableInterpolation::evaluate(const std::vector<uint32_t>& sizes, const double* values, std::size_t valueCount) {
    const std::size_t m = sizes.size();
    if (m == 0 || std::find(sizes.begin(), sizes.end(), 0u) != sizes.end()) return 0.0;
    // Inputs the caller did not place stay at the first site.
    if (m_positions.size() < m) m_positions.resize(m);
    m_sizes = &sizes;
    m_values = values;
    m_valueCount = values ? valueCount : 0;
    m_indices.resize(m);
    return interpolate(m - 1);
}

double TableInterpolation::evaluate(const std::vector<SiteAxis>& axes, const double* inputs, std::size_t inputCount,
                                   const double* values, std::size_t valueCount) {
    std::vector<AxisPosition>& placed = positions(axes.size());
    m_axisSizes.resize(axes.size());
    SiteAxis::Lookup found;
    for (std::size_t k = 0; k < axes.size(); ++k) {
        // Sites past 32 bits cannot be indexed by the grid's arithmetic.
        m_axisSizes[k] = uint32_t(std::min<std::size_t>(axes[k].count(), UINT32_MAX));
        if (!inputs || k >= inputCount) continue;
        found = SiteAxis::Lookup{};
        // An axis that neither rises nor falls answers nothing: 0, 0 stays.
        if (axes[k].count() < 2 || !(axes[k].rising() || axes[k].falling())) continue;
        axes[k].lookup(inputs[k], found);
        placed[k].lowerIndex = uint32_t(std::min<std::size_t>(found.lowerIndex, UINT32_MAX));
        placed[k].fraction = found.fraction;
    }
    return evaluate(m_axisSizes, values, valueCount);
}

double TableInterpolation::interpolate(std::size_t d) {
    const uint32_t n = (*m_sizes)[d];
    const AxisPosition& at = m_positions[d];
    const uint32_t last = n - 1;
    m_indices[d] = at.lowerIndex < n ? at.lowerIndex : last;
    const double low = d == 0 ? gridValue() : interpolate(d - 1);
    const uint32_t upper = at.lowerIndex + 1;
    m_indices[d] = upper < n ? upper : last;
    const double high = d == 0 ? gridValue() : interpolate(d - 1);
    return low + (high - low) * at.fraction;
}

double TableInterpolation::gridValue() const {
    uint32_t flat = 0;
    uint32_t stride = 1;
    for (std::size_t k = 0; k < m_indices.size(); ++k) {
        flat += m_indices[k] * stride;
        stride *= (*m_sizes)[k];
    }
    return flat < m_valueCount ? m_values[flat] : 0.0;
}

}  // namespace yev
