/*
 * Lays out and paints a chart of layers over shared axes, and reads values back under the mouse. A
 * paint begins the renderer, runs layout and then draw. layout builds the axis records again if
 * the chart is dirty, takes the bands for titles, labels and ticks off the outer rectangle and
 * sets the ticks for the plot area that is left; draw relies on those results. Text is measured
 * through one metrics object that points at a renderer only while a Binding lives. The mouse
 * read-out inverts the scale that the line layer stored when it was last drawn.
 */
#include "framework/gui/chart/Chart2D.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/App.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>

namespace vorn::gui::wx {

namespace {

constexpr ColourRgba opaque(uint8_t r, uint8_t g, uint8_t b) { return ColourRgba{r, g, b, 255}; }
constexpr ColourRgba kBlack = opaque(0, 0, 0);

}  // namespace

// ------------------------------------------------------------------ data

ChartDataSet::ChartDataSet() : colour(App::isDarkTheme() ? opaque(238, 51, 51) : opaque(255, 0, 0)) {}

// The first dimension on a horizontal axis, or null. The pointer refers into dimensions and is
// good only while that list is unchanged.
const ChartDataDimension* ChartDataSet::xDimension() const {
    for (const auto& d : dimensions)
        if (d.axis && d.axis->horizontal) return &d;
    return nullptr;
}

const ChartDataDimension* ChartDataSet::yDimension() const {
    for (const auto& d : dimensions)
        if (d.axis && !d.axis->horizontal) return &d;
    return nullptr;
}

Chart2DColours::Chart2DColours() {
    // The theme is read once, here. After a change of theme a new object is needed, which is what
    // refreshChart makes.
    if (App::isDarkTheme()) {
        background = opaque(34, 34, 34);
        plotBackground = opaque(34, 34, 34);
        text = opaque(241, 241, 241);
        minorGrid = opaque(40, 40, 40);
        majorGrid = opaque(52, 52, 52);
        zeroLine = opaque(102, 102, 102);
        ticks = opaque(136, 136, 136);
        frame = opaque(136, 136, 136);
    } else {
        background = opaque(238, 238, 238);
        plotBackground = opaque(255, 255, 255);
        text = opaque(0, 0, 0);
        minorGrid = opaque(238, 238, 255);
        majorGrid = opaque(221, 221, 255);
        zeroLine = opaque(170, 170, 238);
        ticks = opaque(0, 0, 0);
        frame = opaque(0, 0, 0);
    }
}

// ----------------------------------------------------------------- layer

void ChartLayer2DLine::draw(Chart2D& chart, ChartRenderer& renderer) {
    // Without both a horizontal and a vertical dimension there is nothing to place the curve on,
    // and the layer draws nothing.
    const ChartDataDimension* xd = dataSet ? dataSet->xDimension() : nullptr;
    const ChartDataDimension* yd = dataSet ? dataSet->yDimension() : nullptr;
    if (!xd || !yd) return;
    points.clear();
    stroked.clear();

    const wxRect& plot = chart.plotRect;
    const double xmin = xd->axis->activeMin();
    double xspan = xd->axis->activeMax() - xmin;
    // An empty range counts as 1 wide, so that the scales below do not divide by zero.
    if (xspan == 0) xspan = 1;
    const double ymin = yd->axis->activeMin();
    double yspan = yd->axis->activeMax() - ymin;
    if (yspan == 0) yspan = 1;
    // Pixel = value * scale + offset. With the plot at x 50, 400 wide, and values 0 to 200, the
    // scale is 2 and the offset 50, so 100 lands on 250. The y scale is negative because pixels
    // grow downwards. These are members because valueAt turns the x mapping round.
    xScale = plot.width / xspan;
    xOffset = plot.x - xmin * xScale;
    yScale = -plot.height / yspan;
    yOffset = plot.y + plot.height - ymin * yScale;

    const ChartDataSet& set = *dataSet;
    auto add = [&](double t) {
        const double px = xd->value(t) * xScale + xOffset;
        const double py = yd->value(t) * yScale + yOffset;
        // As a staircase, the old height is carried to the new x first, and the jump follows as a
        // vertical line.
        if (!straightLines && !points.empty()) points.emplace_back(px, points.back().m_y);
        points.emplace_back(px, py);
    };
    // A step that is not positive, or too small to move t, would never
    // reach the end: only the end point is drawn then.
    if (set.tStep > 0) {
        for (double t = set.tStart; t < set.tEnd;) {
            add(t);
            const double next = t + set.tStep;
            if (!(next > t)) break;
            t = next;
        }
    }
    // Added apart from the loop, so that the curve ends exactly at tEnd even if the step does not
    // divide the span: 0 to 1 by 0.3 gives 0, 0.3, 0.6, 0.9 and 1.
    add(set.tEnd);
    if (points.empty()) return;

    const std::vector<wxPoint2DDouble>* line = &points;
    // Thinning pays only when there are on average more than four points for a pixel column, the
    // most that a run keeps; a plot 400 wide needs more than 1600.
    if (decimate && points.size() > 4 * std::size_t(std::max(1, plot.width))) {
        // Per pixel column: first, lowest, highest and last point in their
        // order, which strokes the same pixels as all of them.
        stroked.reserve(4 * std::size_t(plot.width) + 8);
        std::size_t start = 0;
        const std::size_t n = points.size();
        while (start < n) {
            // A run is a stretch of neighbouring points in one column; a curve that comes back to
            // the column later starts another run. As end begins at start + 1, the outer loop
            // advances even if x is not a number and equals nothing.
            const double column = std::floor(points[start].m_x);
            std::size_t lo = start, hi = start, end = start + 1;
            while (end < n && std::floor(points[end].m_x) == column) {
                if (points[end].m_y < points[lo].m_y) lo = end;
                if (points[end].m_y > points[hi].m_y) hi = end;
                ++end;
            }
            // The indices are in rising order, so repeats stand side by side and one comparison
            // removes them. A run from 5 to 9 with its lowest point at 7 and its highest at 5
            // gives 5, 5, 7, 9 and keeps three. The start value n is no valid index.
            std::size_t keep[4] = {start, std::min(lo, hi), std::max(lo, hi), end - 1};
            std::size_t previous = n;
            for (std::size_t k : keep) {
                if (k == previous) continue;
                stroked.push_back(points[k]);
                previous = k;
            }
            start = end;
        }
        line = &stroked;
    }
    renderer.setClip(plot);
    renderer.setPen(set.colour, lineWidth);
    if (line == &stroked) {
        // A decimated line zigzags across whole columns: stroked in short
        // pieces (sharing their end points) the rasterizer sorts few edges
        // per scan line instead of thousands.
        constexpr std::size_t kPiece = 64;
        // 130 points make pieces from 0, 64 and 128, the last with two points. The condition i + 1
        // < size keeps out a piece of one point, which is why a line of a single point is stroked
        // separately.
        for (std::size_t i = 0; i + 1 < line->size(); i += kPiece)
            renderer.strokeLines(line->data() + i, std::min(kPiece + 1, line->size() - i));
        if (line->size() == 1) renderer.strokeLines(line->data(), 1);
    } else {
        renderer.strokeLines(line->data(), line->size());
    }
    // The clip is widened again because what draw paints afterwards, such as the frame, lies
    // outside the plot.
    renderer.setClip(chart.rect);
}

// Reads the curve at the mouse's x; the height of the mouse plays no part. The mapping is the one
// stored by the last draw, so it matches what is on the screen.
std::pair<double, double> ChartLayer2DLine::valueAt(const wxPoint& point) const {
    const double scale = xScale == 0 ? 1 : xScale;
    double x = point.x / scale - xOffset / scale;
    const ChartDataDimension* xd = dataSet ? dataSet->xDimension() : nullptr;
    if (!xd) return {x, x};
    const double span = xd->axis->activeMax() - xd->axis->activeMin();
    if (span > 0 && std::isfinite(span)) {
        // Rounds x to a step that suits the span: a span of 2 gives e = -2 and hundredths, a span
        // of 200 gives whole numbers. Larger spans are not rounded more coarsely than that.
        const double e = std::trunc(std::log10(span) - 3);
        const double d = e <= 0 ? std::pow(10.0, -e) : 1;
        x = std::round(x * d) / d;
    }
    // The curve runs over a parameter, so y is found by going from x back to t and then forward.
    // Without an inverse or a vertical dimension y repeats x.
    double y = x;
    const ChartDataDimension* yd = dataSet->yDimension();
    if (yd && xd->inverse) {
        const double t = xd->inverse(x);
        y = yd->value ? yd->value(t) : t;
    }
    return {x, y};
}

// ----------------------------------------------------------------- chart

Chart2D::Binding::Binding(Chart2D& chart, ChartRenderer& renderer)
    : m_metrics(*chart.metrics), m_previous(chart.metrics->renderer) {
    // Bindings nest, because the drawing steps bind again although their caller already has. Each
    // one puts back the pointer it found, so an inner one does not unbind the outer, and no
    // renderer stays bound beyond the outermost.
    m_metrics.renderer = &renderer;
}

Chart2D::Binding::~Binding() { m_metrics.renderer = m_previous; }

// The one metrics object is handed to the tick generators of all axes, so binding it once serves
// them all.
Chart2D::Chart2D()
    : normalFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      metrics(std::make_shared<ChartAxisTickGenMetrics>()) {
    boldFont = normalFont;
    boldFont.SetNumericWeight(700);
}

Chart2D::~Chart2D() = default;

void Chart2D::clearLayers() {
    // The axis records stay as they are until the next layout sees dirty and builds them again.
    layers.clear();
    dirty = true;
}

void Chart2D::addLayer(std::shared_ptr<ChartLayer2D> layer) {
    layers.push_back(std::move(layer));
    dirty = true;
}

void Chart2D::invalidate() { dirty = true; }

// Axes are told apart by address: two axes with equal settings are still two, and layers that hold
// the same object share one record.
ChartAxisLayout* Chart2D::layoutOf(const ChartAxis* axis) const {
    for (ChartAxisLayout* a : allAxes)
        if (a->axis.get() == axis) return a;
    return nullptr;
}

template <class F>
void Chart2D::forEachSide(F f) {
    for (auto* side : {&bottomAxes, &topAxes, &leftAxes, &rightAxes})
        for (auto& a : *side) f(*a);
}

void Chart2D::rebuildAxes(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    // allAxes, xAxes and yAxes hold plain pointers to records that the four side lists own, so
    // these lists must be cleared and filled together.
    allAxes.clear();
    xAxes.clear();
    yAxes.clear();
    bottomAxes.clear();
    topAxes.clear();
    leftAxes.clear();
    rightAxes.clear();
    for (const auto& layer : layers) {
        if (!layer || !layer->dataSet) continue;
        for (const ChartDataDimension* d : {layer->dataSet->xDimension(), layer->dataSet->yDimension()}) {
            // An axis that an earlier layer brought in is not added twice, so the layers on it
            // share one scale and one set of ticks.
            if (!d || layoutOf(d->axis.get())) continue;
            auto record = std::make_unique<ChartAxisLayout>();
            record->axis = d->axis;
            record->labelFont = normalFont;
            record->titleFont = boldFont;
            // Taken before the record is moved into its side list. The record itself stays where
            // it is when that list grows, so the pointer remains good.
            ChartAxisLayout* raw = record.get();
            allAxes.push_back(raw);
            if (d->axis->horizontal) {
                xAxes.push_back(raw);
                (d->axis->oppositeSide ? topAxes : bottomAxes).push_back(std::move(record));
            } else {
                yAxes.push_back(raw);
                (d->axis->oppositeSide ? rightAxes : leftAxes).push_back(std::move(record));
            }
        }
    }
    measureAxes(renderer);
    // Cleared last: if measuring throws, the chart stays dirty and the next layout starts over.
    dirty = false;
}

void Chart2D::configureTicks() {
    forEachSide([&](ChartAxisLayout& a) {
        const ChartAxis& axis = *a.axis;
        const int length = axis.horizontal ? plotRect.width : plotRect.height;
        // A plot squeezed below nothing is skipped, since a negative length would turn into a huge
        // unsigned one.
        if (length < 0) return;
        // Must be set before setup, which places the ticks at once and reads both flags for the
        // decimals and the label stride.
        a.ticks.fixedDecimals = true;
        a.ticks.rotatedLabels = axis.rotateLabels;
        a.ticks.setup(unsigned(length), metrics, axis.timeLabels, axis.horizontal, axis.logarithmic,
                      axis.activeMin(), axis.activeMax());
    });
}

void Chart2D::measureAxes(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    // The size of the labels depends on the ticks, the ticks on the plot, and the plot on the
    // labels. The circle is broken by measuring with the whole rectangle as the plot; layoutAxes
    // sets the ticks again for the final one.
    plotRect = rect;
    configureTicks();
    forEachSide([&](ChartAxisLayout& a) { measureAxis(renderer, a); });
}

void Chart2D::measureAxis(ChartRenderer& renderer, ChartAxisLayout& a) {
    Binding binding(*this, renderer);
    const ChartAxis& axis = *a.axis;
    wxSize label(0, 0);
    renderer.setFont(a.labelFont, kBlack);
    if (axis.showLabels) {
        a.ticks.longestLabel(scratch);
        if (!scratch.empty()) label = renderer.textExtent(scratch);
    }
    a.labelWidth = label.x;
    a.labelHeight = label.y;
    // A negative axisGap stands for the width of a space. It is measured here while the label font
    // is still set, as the title font replaces it next.
    a.gap = axisGap >= 0 ? axisGap : renderer.textExtent(" ").x;
    wxSize title(0, 0);
    renderer.setFont(a.titleFont, kBlack);
    if (axis.showTitle && !axis.title.empty()) title = renderer.textExtent(axis.title);
    a.titleWidth = title.x;
    a.titleHeight = title.y;
    // From here on width and height mean the extent on the screen, also for turned text, so
    // layoutAxes need not know about rotation.
    if (axis.rotateTitle) std::swap(a.titleWidth, a.titleHeight);
    if (axis.rotateLabels) std::swap(a.labelWidth, a.labelHeight);
}

void Chart2D::layoutAxes(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    plotRect = rect;
    const int w0 = renderer.textExtent("0000").x;

    // Bottom and top, from the outside in.
    int b = rect.y + rect.height - 1;
    int g = -w0;
    // Works inwards from the edge, so the last axis added to a side lies outermost. Each takes d
    // for the title, e for labels and ticks, and a gap g towards the next axis.
    for (auto it = bottomAxes.rbegin(); it != bottomAxes.rend(); ++it) {
        ChartAxisLayout& a = **it;
        g = a.gap;
        const int d = g + a.titleHeight;
        const int e = a.labelHeight + a.majorTickLength + g;
        a.titleRect = wxRect(rect.x, b - d, a.titleWidth, d);
        a.ticksRect = wxRect(rect.x, a.titleRect.y - e, rect.width, e);
        b -= d + e + g;
    }
    // The gap after the innermost axis is given back. With a height of 300 from 0, gap 4, title
    // 14, labels 12 and ticks 6, d is 18, e is 22, b ends at 255 and the plot is 260 high. Without
    // axes g is -w0, which leaves a margin as wide as four digits.
    plotRect.height = g + b - plotRect.y + 1;

    b = rect.y;
    g = -w0;
    for (auto it = topAxes.rbegin(); it != topAxes.rend(); ++it) {
        ChartAxisLayout& a = **it;
        g = a.gap;
        const int d = g + a.titleHeight;
        const int e = a.labelHeight + a.majorTickLength + g;
        a.titleRect = wxRect(rect.x, b, a.titleWidth, d);
        a.ticksRect = wxRect(rect.x, a.titleRect.y + a.titleRect.height - 1, rect.width, e);
        b += d + e + g;
    }
    // The height must be corrected before y moves, because it is worked out from the old y. The
    // left side does the same with width and x.
    plotRect.height += plotRect.y + g - b;
    plotRect.y = b - g;

    // Right and left.
    b = rect.x + rect.width - 1;
    g = -w0;
    for (auto it = rightAxes.rbegin(); it != rightAxes.rend(); ++it) {
        ChartAxisLayout& a = **it;
        g = a.gap;
        const int d = g + a.titleWidth;
        const int e = a.labelWidth + a.majorTickLength + g;
        a.titleRect = wxRect(b - d, rect.y, d, a.titleHeight);
        a.ticksRect = wxRect(a.titleRect.x - e, rect.y, e, rect.height);
        b -= d + e + g;
    }
    plotRect.width = g + b - plotRect.x + 1;

    b = rect.x;
    g = -w0;
    for (auto it = leftAxes.rbegin(); it != leftAxes.rend(); ++it) {
        ChartAxisLayout& a = **it;
        g = a.gap;
        const int d = g + a.titleWidth;
        const int e = a.labelWidth + a.majorTickLength + g;
        a.titleRect = wxRect(b, rect.y, d, a.titleHeight);
        a.ticksRect = wxRect(a.titleRect.x + a.titleRect.width - 1, rect.y, e, rect.height);
        b += d + e + g;
    }
    plotRect.width += plotRect.x + g - b;
    plotRect.x = b - g;

    // A second pass, because the bottom and top bands were placed before the left and right ones
    // had narrowed the plot. Now the ticks are lined up with the plot and the titles centred on
    // it.
    for (ChartAxisLayout* a : allAxes) {
        if (a->axis->horizontal) {
            a->ticksRect.x = plotRect.x;
            a->ticksRect.width = plotRect.width;
            a->titleRect = a->titleRect.CentreIn(plotRect, wxHORIZONTAL);
        } else {
            a->ticksRect.y = plotRect.y;
            a->ticksRect.height = plotRect.height;
            a->titleRect = a->titleRect.CentreIn(plotRect, wxVERTICAL);
        }
        a->outerRect = a->ticksRect.Union(a->titleRect);
    }
    // The ticks now get the final plot size; before this they still match the size used for
    // measuring or the previous layout.
    configureTicks();
}

void Chart2D::layout(const wxRect& r, ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    renderer.setFont(normalFont, kBlack);
    // Set before the rebuild, which measures the axes against this rectangle.
    rect = r;
    if (dirty) rebuildAxes(renderer);
    layoutAxes(renderer);
}

// Later steps paint over earlier ones: the grid lies under the curves and the frame on top. layout
// must have run first for the current size. Without a plot area just the background and the titles
// appear, since drawPlotArea also draws the axes.
void Chart2D::draw(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    drawBackground(renderer);
    if (hasPlotArea()) drawPlotArea(renderer);
    drawAxisTitles(renderer);
    if (hasPlotArea()) {
        drawLayers(renderer);
        drawOverlay(renderer);
        drawFrame(renderer);
    }
}

void Chart2D::drawBackground(ChartRenderer& renderer) {
    renderer.setBrush(colours.background);
    renderer.fillRect(rect.x, rect.y, rect.width, rect.height);
}

void Chart2D::drawOverlay(ChartRenderer&) {}

void Chart2D::drawPlotArea(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    renderer.setBrush(colours.plotBackground);
    renderer.fillRect(plotRect.x, plotRect.y, plotRect.width, plotRect.height);
    const int right = plotRect.x + plotRect.width - 1;
    const int bottom = plotRect.y + plotRect.height - 1;
    auto gridLine = [&](const ChartAxisLayout& a, int position) {
        if (position < 0) return;  // logarithmic ticks before the first decade
        if (a.axis->horizontal) {
            const int x = plotRect.x + position;
            if (x > right) return;
            renderer.drawLine(wxPoint(x, plotRect.y), wxPoint(x, bottom));
        } else {
            // Positions count from the low end, so on a vertical axis 0 is the bottom row of the
            // plot.
            const int y = plotRect.y + plotRect.height - position - 1;
            if (y < plotRect.y) return;
            renderer.drawLine(wxPoint(plotRect.x, y), wxPoint(right, y));
        }
    };
    // Two passes over all axes, so that a minor line of one axis does not cross over a major line
    // of another.
    for (bool minorPass : {true, false}) {
        for (ChartAxisLayout* a : allAxes) {
            if (!a->axis->gridLines) continue;
            renderer.setPen(minorPass ? colours.minorGrid : colours.majorGrid, 1);
            a->ticks.restart();
            bool minor, labelled;
            int position;
            while (a->ticks.next(minor, labelled, position))
                if (minor == minorPass) gridLine(*a, position);
            if (minorPass || a->axis->logarithmic || !a->ticks.hasTicks()) continue;
            renderer.setPen(colours.zeroLine, 1);
            const int zero = a->ticks.zeroPosition();
            if (a->axis->horizontal) {
                const int x = plotRect.x + zero;
                // A zero on the left edge of the plot is left out here, and one on the bottom edge
                // below, as the frame runs right beside it.
                if (plotRect.x < x && x < right) renderer.drawLine(wxPoint(x, plotRect.y), wxPoint(x, bottom));
            } else {
                const int y = plotRect.y + plotRect.height - zero - 1;
                if (plotRect.y <= y && y < bottom) renderer.drawLine(wxPoint(plotRect.x, y), wxPoint(right, y));
            }
        }
    }
    for (ChartAxisLayout* a : allAxes) drawAxis(renderer, *a);
}

void Chart2D::drawAxis(ChartRenderer& renderer, ChartAxisLayout& a) {
    Binding binding(*this, renderer);
    const ChartAxis& axis = *a.axis;
    renderer.setPen(colours.ticks, 1);
    a.ticks.restart();
    const wxRect& t = a.ticksRect;
    const bool opposite = axis.oppositeSide;
    int baseX = 0, baseY = 0;
    if (axis.horizontal) {
        // The base line runs on the side of the ticks rectangle that faces the plot: near its top
        // for a bottom axis, near its bottom for a top axis.
        baseY = opposite ? t.y + t.height - 2 : t.y + 1;
        renderer.drawLine(wxPoint(plotRect.x, baseY), wxPoint(plotRect.x + plotRect.width, baseY));
    } else {
        baseX = opposite ? t.x - 1 : t.x + t.width;
        renderer.drawLine(wxPoint(baseX, plotRect.y), wxPoint(baseX, plotRect.y + plotRect.height));
    }
    bool minor, labelled;
    int p;
    while (a.ticks.next(minor, labelled, p)) {
        if (p < 0) continue;  // logarithmic ticks before the first decade
        int x = 0, y = 0;
        if (axis.horizontal) {
            x = t.x + p;
            if (x > t.x + t.width) continue;
        } else {
            y = t.y + t.height - p - 1;
            if (y < t.y - 1) continue;
        }
        int length = minor ? a.minorTickLength : a.majorTickLength;
        // The sign turns the tick away from the plot: down and left for bottom and left axes, up
        // and right for the opposite sides.
        if (opposite) length = -length;
        renderer.setPen(colours.ticks, 1);
        if (axis.horizontal)
            renderer.drawLine(wxPoint(x, baseY), wxPoint(x, baseY + length));
        else
            renderer.drawLine(wxPoint(baseX - length, y), wxPoint(baseX, y));
        if (!labelled || !axis.showLabels) continue;
        renderer.setFont(a.labelFont, colours.text);
        a.ticks.currentLabel(scratch);
        // The generator gives an empty text for a value that needs more decimals than the axis
        // shows; the tick is drawn but gets no label.
        if (scratch.empty()) continue;
        wxSize size = renderer.textExtent(scratch);
        if (axis.rotateLabels) std::swap(size.x, size.y);
        int left, top;
        if (axis.horizontal) {
            // Labels are centred on their tick and set off by the tick length and the gap. length
            // may be negative here, hence the absolute value for vertical axes.
            left = x - size.x / 2;
            top = opposite ? baseY - a.majorTickLength - a.gap - size.y : baseY + a.majorTickLength + a.gap;
        } else {
            top = y - size.y / 2;
            left = opposite ? baseX + a.gap + std::abs(length) : baseX - a.gap - size.x - std::abs(length);
        }
        // Turned by a quarter, the text starts at the lower end of its box and runs upwards, so
        // its origin is the bottom, not the top.
        if (axis.rotateLabels)
            renderer.drawRotatedText(scratch, wxPoint2DDouble(left, top + size.y + 1), M_PI / 2);
        else
            renderer.drawText(scratch, wxPoint2DDouble(left, top - 2));
    }
}

void Chart2D::drawAxisTitles(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    forEachSide([&](ChartAxisLayout& a) { drawAxisTitle(renderer, a); });
}

void Chart2D::drawAxisTitle(ChartRenderer& renderer, ChartAxisLayout& a) {
    const wxRect& r = a.titleRect;
    // A title that is hidden or empty was measured as 0 by 0, which leaves its rectangle without
    // width or height, so showTitle needs no test here.
    if (r.width < 1 || r.height < 1) return;
    renderer.setFont(a.titleFont, colours.text);
    if (a.axis->rotateTitle)
        renderer.drawRotatedText(a.axis->title, wxPoint2DDouble(r.x, r.y + r.height - 1), M_PI / 2);
    else
        renderer.drawText(a.axis->title, wxPoint2DDouble(r.x, r.y));
}

void Chart2D::drawLayers(ChartRenderer& renderer) {
    Binding binding(*this, renderer);
    // In the order they were added, so a later layer covers an earlier one.
    for (const auto& layer : layers)
        if (layer) layer->draw(*this, renderer);
}

void Chart2D::drawFrame(ChartRenderer& renderer) {
    renderer.setPen(colours.frame, 1);
    wxRect frame = plotRect;
    // One pixel larger on each side, so the frame surrounds the plot and does not cover its outer
    // rows and columns.
    frame.Inflate(1, 1);
    renderer.strokeRectPixels(frame);
}

// ------------------------------------------------------------ status text

namespace {

StatusTextSink& statusSink() {
    // Made at the first call, so it can be used during static initialization elsewhere.
    static StatusTextSink sink;
    return sink;
}

}  // namespace

void setChartStatusTextSink(StatusTextSink sink) { statusSink() = std::move(sink); }

void setChartStatusText(const String& text) {
    // A sink that is set takes the text in place of the status bar; setting an empty one brings
    // the status bar back.
    if (statusSink()) {
        statusSink()(text);
        return;
    }
    // The cast gives null if the top window is not a frame. Then, or without a status bar, the
    // text is dropped.
    auto* frame = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame) : nullptr;
    if (frame && frame->GetStatusBar()) frame->SetStatusText(text, 0);
}

// ------------------------------------------------------------------ view

Chart2DView::Chart2DView(wxWindow* parent)
    : Panel(parent, "panel", 0), m_renderer(std::make_unique<ChartRendererGC>()) {
    m_canvas.attach(this, this, &Chart2DView::paint);
    Bind(wxEVT_MOTION, &Chart2DView::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &Chart2DView::onLeave, this);
}

Chart2DView::~Chart2DView() {
    m_renderer.reset();
}

void Chart2DView::addLayer(std::shared_ptr<ChartLayer2D> layer) { m_chart.addLayer(std::move(layer)); }

void Chart2DView::refreshChart() {
    // A new set takes the grid, tick and frame colours from the current theme; background and text
    // then follow the window.
    Chart2DColours c;
    c.background = toRgba(GetBackgroundColour());
    c.text = toRgba(GetForegroundColour());
    m_chart.colours = c;
    m_chart.invalidate();
    m_canvas.redraw(true);
}

void Chart2DView::paint(wxBitmap& bitmap) {
    wxSize size = m_canvas.drawSize();
    if (size.x <= 0 || size.y <= 0) size = bitmap.GetSize();
    m_renderer->begin(bitmap);
    // Declared after begin has succeeded, so end is called exactly for a begun renderer, also when
    // layout or drawing throws.
    struct EndGuard {
        ChartRenderer& renderer;
        ~EndGuard() { renderer.end(); }
    } guard{*m_renderer};
    m_chart.layout(wxRect(0, 0, size.x, size.y), *m_renderer);
    m_chart.draw(*m_renderer);
}

String Chart2DView::readOut(const wxPoint& point) const {
    const wxRect& plot = m_chart.plotRect;
    const bool inside = point.x >= plot.x && point.x <= plot.x + plot.width && point.y >= plot.y &&
                        point.y <= plot.y + plot.height - 1;
    if (!inside || m_chart.layers.empty()) return String();
    // Reads the first layer alone, and only if it is a line; for other kinds the text is empty.
    auto* line = dynamic_cast<ChartLayer2DLine*>(m_chart.layers.front().get());
    if (!line) return String();
    const auto [x, y] = line->valueAt(point);
    return String("X = %0, Y = %1").arg(x).arg(y);
}

void Chart2DView::onMotion(wxMouseEvent& event) {
    event.Skip();
    // Outside the plot the read-out is empty, so moving off it clears the status text too.
    setChartStatusText(readOut(event.GetPosition()));
}

void Chart2DView::onLeave(wxMouseEvent& event) {
    event.Skip();
    setChartStatusText(String());
}

}  // namespace vorn::gui::wx
