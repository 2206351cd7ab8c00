/*
 * Turns sizes measured by the caller into time labels, a plot rectangle, value axis columns and
 * legend rows. The functions are plain arithmetic and keep no state. They meet in scopePlotLayout,
 * whose input takes the highest column from scopeAxisColumns plus one and the height from
 * scopeLegendLayout, so both have to be known before the plot is placed.
 */
#include "app/base/instruments/ScopeTimeAxis.h"

#include <algorithm>
#include <charconv>

namespace {

// Has to equal ScopeHistory::kDivisionPixels, from which the sample period is derived; otherwise
// the labels would drift away from the samples.
constexpr int kDivisionPixels = 30;

vorn::String generalNumber(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, hence the explicit length below.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    return vorn::String(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

ScopeTimeUnit scopeTimeUnit(double msPerDivision) {
    if (msPerDivision < 0.1) return {L"Time [\u00b5s]", 1000.0};
    if (msPerDivision > 100.0) return {L"Time [s]", 0.001};
    return {L"Time [ms]", 1.0};
}

std::vector<vorn::String> scopeTimeLabels(int clientWidth, double msPerDivision, ScopeType type) {
    std::vector<vorn::String> labels;
    if (clientWidth <= 0) return labels;
    const double factor = scopeTimeUnit(msPerDivision).factor;
    const double sign = type == kScopeScrollFromRight ? -1.0 : 1.0;
    // A width of 60 pixels holds the starts of divisions 0 and 1, 61 pixels also that of division
    // 2. At 0.05 ms per division their labels read 0, 50 and 100.
    for (int i = 0; i <= (clientWidth - 1) / kDivisionPixels; ++i) {
        // No "-0" for the right edge's first label.
        const double value = i == 0 ? 0.0 : sign * i * msPerDivision * factor;
        labels.push_back(generalNumber(value));
    }
    return labels;
}

ScopePlotLayout scopePlotLayout(const ScopeLayoutInput& in) {
    ScopePlotLayout plot;
    plot.width = in.clientWidth;
    plot.height = in.clientHeight;
    if (in.drawAxes) {
        plot.y = 5;
        plot.height = in.clientHeight - (in.textHeight + in.labelWidth + 20);
        plot.axes = plot.height >= kScopeMinimumPlotHeight;
        if (!plot.axes) {
            plot.y = 0;
            plot.height = in.clientHeight;
        }
    }
    // The legend is judged on the height the axes left. With 38 pixels remaining, a 30-pixel
    // legend would leave 8, so it is dropped while the axes stay.
    if (in.drawLegend && in.legendHeight > 0) {
        const int height = plot.height - in.legendHeight;
        plot.legend = height >= kScopeMinimumPlotHeight;
        if (plot.legend) {
            plot.y += in.legendHeight;
            plot.height = height;
        }
    }
    if (plot.axes) {
        plot.x = (in.digitHeight + 6) * in.axisColumns;
        plot.width = in.clientWidth - plot.x - 5;
    }
    return plot;
}

std::vector<int> scopeAxisColumns(const std::vector<ScopeAxisRequest>& channels) {
    std::vector<int> taken;
    for (const ScopeAxisRequest& c : channels)
        if (c.drawsAxis && c.hasParameter && c.column >= 0) taken.push_back(c.column);
    // binary_search below needs this order; duplicates do no harm. Requested columns -1, 0, -1, 2
    // come out as 1, 0, 3, 2.
    std::sort(taken.begin(), taken.end());
    std::vector<int> columns;
    int next = 0;
    for (const ScopeAxisRequest& c : channels) {
        if (!c.drawsAxis || !c.hasParameter) {
            columns.push_back(-1);
            continue;
        }
        if (c.column >= 0) {
            columns.push_back(c.column);
            continue;
        }
        while (std::binary_search(taken.begin(), taken.end(), next)) ++next;
        columns.push_back(next++);
    }
    return columns;
}

ScopeLegendLayout scopeLegendLayout(const std::vector<int>& nameWidths, int textHeight, int clientWidth,
                                    bool axesDrawn) {
    ScopeLegendLayout layout;
    layout.entries.resize(nameWidths.size());
    const int rowHeight = textHeight + 4;
    const int left = axesDrawn ? rowHeight : 2;
    int x = left;
    int y = 4;
    bool any = false;
    for (std::size_t i = 0; i < nameWidths.size(); ++i) {
        if (nameWidths[i] < 0) continue;
        const int width = nameWidths[i] + 18;
        // The test against left keeps an entry wider than the window on the row it starts, instead
        // of leaving an empty row above it.
        if (x != left && x + width > clientWidth) {
            y += rowHeight;
            x = left;
        }
        ScopeLegendPlace& place = layout.entries[i];
        place.entry = {x, y - 2, width, rowHeight};
        place.colourBox = {x + 2, y, textHeight, textHeight};
        if (textHeight > 9) {
            // Shrinks the box around its centre to 8 or 9 pixels: a text height of 15 gives an
            // inset of 3 and a side of 9.
            const int inset = textHeight / 2 - 4;
            place.colourBox = {place.colourBox.x + inset, place.colourBox.y + inset, place.colourBox.width - 2 * inset,
                               place.colourBox.height - 2 * inset};
        }
        place.textX = place.colourBox.x + place.colourBox.width + 3;
        place.textY = y;
        x += width;
        any = true;
    }
    if (any) layout.height = y + rowHeight + 5;
    return layout;
}
