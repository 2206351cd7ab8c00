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
    double evaluate(const std::vector<SiteAxis>& axes, const double* inputs, std::size_t inputCount,
                    const double* values, std::size_t valueCount);

private:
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
