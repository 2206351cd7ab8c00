/*
 * Searches for a font size in one-point steps, using a width callback instead of a real font.
 * fitItemGridFont starts at the minimum, grows on a single name of the first column, then walks
 * the columns and shrinks. Both phases compare against the pixel share that itemGridColumnSpace
 * computes.
 */
#include "app/base/tables/ItemGridFontFit.h"

#include <algorithm>
#include <numeric>

// With factors 1 and 3 and a usable width of 400, the shares are 100 and 300, and column 0 ends at
// 70. If the factors sum to 0, a column gets the whole width.
int itemGridColumnSpace(const ItemGridFontFit& fit, int column) {
    if (column < 0 || column >= int(fit.factors.size())) return 0;
    const double sum = std::accumulate(fit.factors.begin(), fit.factors.end(), 0.0);
    const int usable = std::max(1, fit.usableWidth);
    int space = sum > 0.0 ? int(fit.factors[std::size_t(column)] / sum * usable) : usable;
    if (column == 0) space = std::max(16, space - 30);
    return space;
}

double fitItemGridFont(const ItemGridFontFit& fit, const TextWidthAt& widthAt) {
    const double minimum = std::max(fit.minimum, fit.floorSize);
    const bool bounded = fit.maximum > 0.0;
    const double maximum = bounded ? std::max(fit.maximum, fit.floorSize) : 0.0;
    double size = minimum;
    if (!widthAt || fit.texts.empty()) return size;

    // Grow on the first row's name that is not empty.
    const int firstSpace = itemGridColumnSpace(fit, 0);
    const vorn::String* name = nullptr;
    for (const vorn::String& text : fit.texts.front())
        if (!text.IsEmpty()) {
            name = &text;
            break;
        }
    // Without a maximum, the loop ends only when the text reaches the column's width, so widthAt
    // has to grow with the size.
    if (name)
        while ((!bounded || size + 1.0 <= maximum) && widthAt(*name, size + 1.0) < firstSpace) size += 1.0;

    // Shrink while any text of a column does not fit it.
    for (int column = 0; column < int(fit.texts.size()); ++column) {
        if (column == fit.valueColumn) continue;
        const int space = itemGridColumnSpace(fit, column);
        const std::vector<vorn::String>& texts = fit.texts[std::size_t(column)];
        auto tooWide = [&] {
            return std::any_of(texts.begin(), texts.end(),
                               [&](const vorn::String& t) { return !t.IsEmpty() && widthAt(t, size) >= space; });
        };
        while (size > minimum && tooWide()) size = std::max(minimum, size - 1.0);
        if (size <= minimum) return minimum;
    }
    return size;
}
