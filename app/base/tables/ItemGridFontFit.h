#pragma once
// The automatic font size of the item grids: the largest size at which the
// first column's first name fits its share of the width, then shrunk until
// every text of the other columns (the Value column aside) fits its own
// share, never below the minimum. Window-free: the caller measures texts.

#include "framework/core/String.h"

#include <functional>
#include <vector>

struct ItemGridFontFit {
    // Points; both are raised to floorSize first. A maximum of 0 is none.
    double minimum = 7.0;
    double maximum = 24.0;
    // The user setting "font/min_pt_size" (0 when absent).
    double floorSize = 0.0;
    // One stretch factor per column, in column order.
    std::vector<double> factors;
    // The client width less a vertical scroll bar; at least 1.
    int usableWidth = 1;
    // The Value column's index, skipped when shrinking; -1 for none.
    int valueColumn = -1;
    // texts[column][row].
    std::vector<std::vector<vorn::String>> texts;
};

// The width a text takes at a point size, in pixels.
using TextWidthAt = std::function<int(const vorn::String& text, double points)>;

// A column's share of the usable width (factor over the factors' sum); the
// first column 30 pixels less, but at least 16.
int itemGridColumnSpace(const ItemGridFontFit& fit, int column);
// The fitted size (the minimum, raised, when nothing is to be measured).
double fitItemGridFont(const ItemGridFontFit& fit, const TextWidthAt& widthAt);
