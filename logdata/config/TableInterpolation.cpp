/*
 * Interpolates linearly in a table of any number of axes. Inputs first become a lower site and a
 * fraction per axis, either by evaluateAxes or by a caller that fills positions before evaluate.
 * Up to two axes go to blendSmallTable; more are handled by the recursion in interpolate, which
 * shares its current grid indices with gridValue through m_indices. Because of this working state,
 * one object cannot serve two evaluations at once.
 */
#include "logdata/config/TableInterpolation.h"

#include <algorithm>
#include <cstdint>

namespace yev {

namespace {

// Where the input lies on the axis; 0, 0 on an axis that answers nothing.
[[gnu::always_inline]] inline AxisPosition place(const SiteAxis& axis, const double* inputs, std::size_t inputCount, std::size_t k) {
    AxisPosition at;
    if (!inputs || k >= inputCount) return at;
    if (axis.indexed()) {
        size_t lower = 0;
        axis.position(inputs[k], lower, at.fraction);
        at.lowerIndex = uint32_t(std::min<std::size_t>(lower, UINT32_MAX));
        return at;
    }
    // An axis with fewer than two sites, or one neither rising nor falling, has no interval to
    // search, so it stays at its first site.
    if (axis.count() < 2 || !(axis.rising() || axis.falling())) return at;
    SiteAxis::Lookup found;
    axis.lookup(inputs[k], found);
    at.lowerIndex = uint32_t(std::min<std::size_t>(found.lowerIndex, UINT32_MAX));
    at.fraction = found.fraction;
    return at;
}

}  // namespace

std::vector<AxisPosition>& TableInterpolation::positions(std::size_t inputs) {
    m_positions.assign(inputs, AxisPosition{});
    return m_positions;
}

double TableInterpolation::evaluate(const std::vector<uint32_t>& sizes, const double* values, std::size_t valueCount) {
    const std::size_t m = sizes.size();
    // A size of 0 would make the last index, n - 1, wrap in interpolate.
    if (m == 0 || std::find(sizes.begin(), sizes.end(), 0u) != sizes.end()) return 0.0;
    // Inputs the caller did not place stay at the first site.
    if (m_positions.size() < m) m_positions.resize(m);
    // Borrowed for this call; interpolate and gridValue read through these pointers, so both
    // arrays must outlive it.
    m_sizes = &sizes;
    m_values = values;
    m_valueCount = values ? valueCount : 0;
    if (m <= 2) return blendSmallTable(m, sizes.data(), m_positions.data(), values, m_valueCount);
    m_indices.resize(m);
    return interpolate(m - 1);
}

double TableInterpolation::evaluateAxes(const std::vector<SiteAxis>& axes, const double* inputs,
                                       std::size_t inputCount, const double* values, std::size_t valueCount) {
    // Sites past 32 bits cannot be indexed by the grid's arithmetic.
    auto siteCount = [](const SiteAxis& axis) { return uint32_t(std::min<std::size_t>(axis.count(), UINT32_MAX)); };
    const std::size_t m = axes.size();
    if (m > 0 && m <= 2) {
        // The common tables, kept off the per-call vectors.
        const uint32_t sizes[2] = {siteCount(axes[0]), m > 1 ? siteCount(axes[1]) : 1u};
        // With a single axis the second size is 1, so it does not trigger this exit.
        if (sizes[0] == 0 || sizes[1] == 0) return 0.0;
        const AxisPosition placed[2] = {place(axes[0], inputs, inputCount, 0),
                                        m > 1 ? place(axes[1], inputs, inputCount, 1) : AxisPosition{}};
        return blendSmallTable(m, sizes, placed, values, values ? valueCount : 0);
    }
    std::vector<AxisPosition>& placed = positions(m);
    m_axisSizes.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
        m_axisSizes[k] = siteCount(axes[k]);
        placed[k] = place(axes[k], inputs, inputCount, k);
    }
    return evaluate(m_axisSizes, values, valueCount);
}

// Blends along axis d after fixing its index, first at the lower site and then at the upper, with
// the axes below it resolved by recursion. Three axes thus take 8 grid reads. Lower 10, upper 20
// and fraction 0.25 give 12.5.
double TableInterpolation::interpolate(std::size_t d) {
    const uint32_t n = (*m_sizes)[d];
    const AxisPosition& at = m_positions[d];
    const uint32_t last = n - 1;
    m_indices[d] = at.lowerIndex < n ? at.lowerIndex : last;
    const double low = d == 0 ? gridValue() : interpolate(d - 1);
    const uint32_t upper = at.lowerIndex + 1;
    // At the last site both indices are the same: with 4 sites and lower index 3, the upper 4 is
    // held at 3 and the fraction has no effect.
    m_indices[d] = upper < n ? upper : last;
    const double high = d == 0 ? gridValue() : interpolate(d - 1);
    return low + (high - low) * at.fraction;
}

// The first axis varies fastest. With sizes 4, 3, 2 and indices 1, 2, 1 the cell is 1 + 2 x 4 + 1
// x 12 = 21. A cell past the given values counts as 0, which also covers a null table.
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
