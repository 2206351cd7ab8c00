#pragma once
// The smoothing of a map's or table's values: a separable windowed-sinc
// low-pass filter (a Hann-windowed sinc of 2 x depth + 1 taps, run along
// each row and then along each column, edge values repeating), optionally
// pinned at the four corners of the selection's bounding box, and
// optionally limited to the (weighted) selection.
//
// Values are row-major over the rows and columns of the view's model (its
// orientation). The smoothing tool window previews and applies the result.
// GUI thread only (the model is read).

#include "ecu/definition/Var.h"

#include <vector>

class AbstractMetaObjectModelProxy;
class WeightedSelection;

struct SmoothingOptions {
    int depth = 8;            // 1 .. 40
    double smoothness = 0.9;  // 0 .. 1
    bool applyToSelection = true;
    bool fixSelectionCorners = true;
};

// The normalised kernel of 2 x depth + 1 taps for the smoothness.
std::vector<double> smoothingKernel(int depth, double smoothness);

// The row pass then the column pass of the kernel over rows x columns
// values.
std::vector<double> smoothGrid(const std::vector<double>& values, int rows, int columns, int depth,
                               double smoothness);

// Adds to every site of smoothed the bilinear blend of the differences
// original - smoothed at the four corners of the box (rows minRow .. maxRow,
// columns minColumn .. maxColumn), so that the corners keep their original
// values and the sites outside the box get the linear extension.
void fixCorners(std::vector<double>& smoothed, const std::vector<double>& original, int rows, int columns,
                int minRow, int maxRow, int minColumn, int maxColumn);

// One value per site of the model, row-major: with applyToSelection the
// current value moved toward the smoothed one by the site's selection
// weight (an empty Var where the weight is 0), else the smoothed value as a
// double. The corners are fixed only for a selection that is not empty.
std::vector<vorncom::Var> smoothModel(const AbstractMetaObjectModelProxy& model, const WeightedSelection& selection,
                                      const SmoothingOptions& options);
