#pragma once
// Multilinear interpolation of a maths function table: a grid of values
// laid over one axis of sites per input, the first axis varying fastest.
// Each input is first located on its axis (lower index and fraction); the
// output blends the 2^m grid points around the inputs. Ends clamp to the
// last site; grid points beyond the stored values count as 0.0.

#include "logdata/config/LogMapAccumulator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yev {

// Where one input lies on its axis: between sites lowerIndex and
// lowerIndex + 1, fraction of the way up. An axis whose lookup gives no
// result stays at 0, 0.
struct AxisPosition {
    uint32_t lowerIndex = 0;
    double fraction = 0.0;
};

// One and two inputs, the tables users draw, without the general walk's
// recursion; the same blends in the same order, so the same results.
inline double blendSmallTable(std::size_t m, const uint32_t* sizes, const AxisPosition* positions,
                              const double* values, std::size_t valueCount) {
    auto clampIndex = [](uint32_t i, uint32_t n) { return i < n ? i : n - 1; };
    auto value = [values, valueCount](uint32_t flat) { return flat < valueCount ? values[flat] : 0.0; };
    const AxisPosition& px = positions[0];
    const uint32_t nx = sizes[0];
    const uint32_t x0 = clampIndex(px.lowerIndex, nx), x1 = clampIndex(px.lowerIndex + 1, nx);
    if (m == 1) {
        const double low = value(x0), high = value(x1);
        return low + (high - low) * px.fraction;
    }
    const AxisPosition& py = positions[1];
    const uint32_t ny = sizes[1];
    const uint32_t y0 = clampIndex(py.lowerIndex, ny) * nx, y1 = clampIndex(py.lowerIndex + 1, ny) * nx;
    const double a = value(x0 + y0), b = value(x1 + y0);
    const double low = a + (b - a) * px.fraction;
    const double c = value(x0 + y1), d = value(x1 + y1);
    const double high = c + (d - c) * px.fraction;
    return low + (high - low) * py.fraction;
}

// Kept by the caller and reused between evaluations, so the per-sample path
// allocates only when the input count grows.
class TableInterpolation {
public:
    // The positions for an evaluation over that many inputs, all reset to
    // 0, 0, for the caller to fill from each axis's lookup.
    std::vector<AxisPosition>& positions(std::size_t inputs);
    // sizes: the site count of each axis, in input order, read against the
    // positions filled in. A table without axes, or with an empty one, has
    // no grid points and gives 0.0.
    double evaluate(const std::vector<uint32_t>& sizes, const double* values, std::size_t valueCount);
    // The whole evaluation: each input located on its own axis (one input per
    // axis, in order; missing inputs sit at the first site), then the grid.
    // Inline for a table of two rising axes, which users draw most and the
    // maths evaluates per sample.
    double evaluate(const std::vector<SiteAxis>& axes, const double* inputs, std::size_t inputCount,
                    const double* values, std::size_t valueCount) {
        if (axes.size() != 2 || !inputs || inputCount < 2 || !axes[0].indexed() || !axes[1].indexed())
            return evaluateAxes(axes, inputs, inputCount, values, valueCount);
        // An indexed axis has at least two and at most 2^32 - 1 sites.
        const uint32_t sizes[2] = {uint32_t(axes[0].count()), uint32_t(axes[1].count())};
        AxisPosition placed[2];
        for (std::size_t k = 0; k < 2; ++k) {
            std::size_t lower = 0;
            axes[k].position(inputs[k], lower, placed[k].fraction);
            placed[k].lowerIndex = uint32_t(lower);
        }
        return blendSmallTable(2, sizes, placed, values, values ? valueCount : 0);
    }

private:
    double evaluateAxes(const std::vector<SiteAxis>& axes, const double* inputs, std::size_t inputCount,
                        const double* values, std::size_t valueCount);

    double interpolate(std::size_t d);
    double gridValue() const;

    const std::vector<uint32_t>* m_sizes = nullptr;
    const double* m_values = nullptr;
    std::size_t m_valueCount = 0;
    std::vector<AxisPosition> m_positions;
    std::vector<uint32_t> m_indices;
    std::vector<uint32_t> m_axisSizes;
};

}  // namespace yev
