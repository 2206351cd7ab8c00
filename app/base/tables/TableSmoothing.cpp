/*
 * Smooths a grid of values with a low-pass kernel and blends the result into the selection.
 * smoothModel reads the model into a plain array of doubles, runs smoothGrid over all of it, lets
 * fixCorners correct the result if asked, and then decides per site what to return. The model is
 * only read; the caller gets new values.
 */
#include "app/base/tables/TableSmoothing.h"

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using vorn::ModelIndex;
using vorncom::Var;

std::vector<double> smoothingKernel(int depth, double smoothness) {
    depth = std::max(0, depth);
    const int taps = 2 * depth + 1;
    // Smoothness 0.9 gives a cutoff of 0.05, and 0 gives 0.5, where all taps but the centre are
    // practically zero and the values stay as they are. The lower bound matters at smoothness 1: a
    // cutoff of 0 would make every tap zero, while the tiny one leaves nearly equal sinc values,
    // so the kernel takes the shape of the window.
    const double cutoff = std::min(0.5, std::max(1e-17, 0.5 - 0.5 * smoothness));
    const double middle = double(taps - 1) / 2.0;
    const double pi = std::numbers::pi;
    std::vector<double> kernel(std::size_t(taps), 0.0);
    // With a single tap the window below would divide by taps - 1 = 0; a lone 1 leaves the values
    // unchanged.
    if (taps == 1) {
        kernel[0] = 1.0;
        return kernel;
    }
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double offset = double(i) - middle;
        // The centre tap has offset 0 and would be 0 / 0, so it takes the limit 2 x cutoff
        // directly.
        const double sinc = i == depth ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * offset) / (pi * offset);
        // The window is zero at both ends, so the outermost taps add nothing: depth 1 gives the
        // kernel 0, 1, 0 and smooths nothing.
        const double window = 0.5 * (1.0 - std::cos(2.0 * pi * double(i) / double(taps - 1)));
        kernel[std::size_t(i)] = sinc * window;
        sum += kernel[std::size_t(i)];
    }
    // With taps that sum to 1, a constant grid stays constant instead of being scaled.
    if (sum != 0.0)
        for (double& h : kernel) h /= sum;
    return kernel;
}

std::vector<double> smoothGrid(const std::vector<double>& values, int rows, int columns, int depth,
                               double smoothness) {
    // An empty grid, or fewer values than sites, comes back unchanged.
    if (rows <= 0 || columns <= 0 || values.size() < std::size_t(rows) * std::size_t(columns)) return values;
    const std::vector<double> kernel = smoothingKernel(depth, smoothness);
    const int taps = int(kernel.size());
    const int reach = (taps - 1) / 2;
    auto at = [columns](int r, int c) { return std::size_t(r) * std::size_t(columns) + std::size_t(c); };
    std::vector<double> alongRows(values.size(), 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            // The clamp repeats the edge value: at column 0 with a depth of 2 and at least three
            // columns, the taps read columns 2, 1, 0, 0, 0.
            for (int o = 0; o < taps; ++o) sum += kernel[std::size_t(o)] * values[at(r, std::clamp(c + reach - o, 0, columns - 1))];
            alongRows[at(r, c)] = sum;
        }
    std::vector<double> out(values.size(), 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double sum = 0.0;
            for (int o = 0; o < taps; ++o) sum += kernel[std::size_t(o)] * alongRows[at(std::clamp(r + reach - o, 0, rows - 1), c)];
            out[at(r, c)] = sum;
        }
    return out;
}

void fixCorners(std::vector<double>& smoothed, const std::vector<double>& original, int rows, int columns,
                int minRow, int maxRow, int minColumn, int maxColumn) {
    if (rows <= 0 || columns <= 0) return;
    // The box is moved into the grid so that the four corner reads stay in range; both vectors
    // must hold rows x columns values.
    minRow = std::clamp(minRow, 0, rows - 1);
    maxRow = std::clamp(maxRow, 0, rows - 1);
    minColumn = std::clamp(minColumn, 0, columns - 1);
    maxColumn = std::clamp(maxColumn, 0, columns - 1);
    auto at = [columns](int r, int c) { return std::size_t(r) * std::size_t(columns) + std::size_t(c); };
    auto difference = [&](int r, int c) { return original[at(r, c)] - smoothed[at(r, c)]; };
    // All four differences are taken before the loop, because it changes smoothed, the corners
    // included.
    const double topLeft = difference(minRow, minColumn);
    const double topRight = difference(minRow, maxColumn);
    const double bottomLeft = difference(maxRow, minColumn);
    const double bottomRight = difference(maxRow, maxColumn);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // The fraction is not limited to 0 .. 1: for columns 2 .. 6, column 4 gives 0.5 and
            // column 8 gives 1.5. A box one column wide gives 0 and uses the left corners alone.
            const double tx = maxColumn > minColumn ? double(c - minColumn) / double(maxColumn - minColumn) : 0.0;
            const double ty = maxRow > minRow ? double(r - minRow) / double(maxRow - minRow) : 0.0;
            const double top = topLeft + tx * (topRight - topLeft);
            const double bottom = bottomLeft + tx * (bottomRight - bottomLeft);
            smoothed[at(r, c)] += top + ty * (bottom - top);
        }
}

std::vector<Var> smoothModel(const AbstractMetaObjectModelProxy& model, const WeightedSelection& selection,
                             const SmoothingOptions& options) {
    const int rows = std::max(0, model.rowCount(ModelIndex()));
    const int columns = std::max(0, model.columnCount(ModelIndex()));
    std::vector<Var> current(std::size_t(rows) * std::size_t(columns));
    std::vector<double> x(current.size(), 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(columns) + std::size_t(c);
            model.getReal(current[at], ModelIndex(r, c), nullptr);
            x[at] = current[at].toDouble();
        }
    // The whole grid is smoothed even when only the selection is applied, so neighbours outside
    // the selection influence the sites at its edge.
    std::vector<double> z = smoothGrid(x, rows, columns, options.depth, options.smoothness);
    // An empty selection has no corners to keep.
    if (options.fixSelectionCorners && !selection.isEmpty()) {
        const WeightedSelection::Box box = WeightedSelection::boundingBox(selection);
        fixCorners(z, x, rows, columns, box.minRow, box.maxRow, box.minColumn, box.maxColumn);
    }
    std::vector<Var> result(current.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(columns) + std::size_t(c);
            if (!options.applyToSelection) {
                result[at] = Var(z[at]);
                continue;
            }
            const double weight = selection.weightAt(r, c);
            // A weight of 0 leaves the entry empty, which differs from an entry holding the
            // current value.
            if (weight != 0.0) result[at] = Var::interpolate(current[at], Var(z[at]), weight);
        }
    return result;
}
