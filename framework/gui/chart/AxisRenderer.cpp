/*
 * Draws one axis with a wxDC and measures the room its labels need. Each pass over the ticks
 * starts with configureTicks, which sets up the tick generator for the plot's size, the range and
 * the DC's current font. drawTicks and measure both go through walk, so they work from the same
 * tick and label positions. The generator and the scratch string are shared members, so a pass
 * must finish before another starts.
 */
#include "framework/gui/chart/AxisRenderer.h"

#include "framework/gui/controls/Colours.h"

#include <wx/dc.h>
#include <wx/pen.h>

#include <cstdlib>

namespace vorn::gui::wx {

AxisRendererStyle::AxisRendererStyle()
    : minorGridColour(toRgba(wxColour(240, 240, 240))), majorGridColour(toRgba(wxColour(224, 224, 224))),
      tickColour(toRgba(*wxBLACK)) {}

AxisRenderer::AxisRenderer() {
    range.min = 0;
    range.max = 1;
}

void AxisRenderer::setRange(double min, double max) {
    // Replaces the whole range, so logarithmic goes back to its default as well; set it after this
    // call.
    range = AxisRange();
    range.min = min;
    range.max = max;
}

bool AxisRenderer::configureTicks(wxDC& dc, const wxRect& plot) {
    const double min = range.activeMin();
    const double max = range.activeMax();
    // The negated test refuses NaN limits as well as an empty or reversed range.
    if (!(max - min > 0)) return false;
    const int extent = style.horizontal ? plot.width : plot.height;
    if (extent <= 0) return false;
    // Tick positions span extent - 1 pixels, and the check above keeps this unsigned value from
    // wrapping.
    ticks.setup(unsigned(extent - 1), dc.GetFont(), timeLabels, style.horizontal, range.logarithmic, min, max);
    ticks.restart();
    return true;
}

void AxisRenderer::drawGrid(wxDC& dc, const wxRect& plot, bool minorPass) {
    if (!configureTicks(dc, plot)) return;
    dc.SetPen(wxPen(toWxColour(minorPass ? style.minorGridColour : style.majorGridColour), 1, wxPENSTYLE_SOLID));
    bool minor, labelled;
    int p;
    while (ticks.next(minor, labelled, p)) {
        if (minor != minorPass) continue;
        if (style.horizontal) {
            const int x = plot.x + p;
            if (x > plot.x + plot.width - 1) continue;
            // DrawLine leaves out its end point, so the line stops on the plot's last row.
            dc.DrawLine(x, plot.y, x, plot.y + plot.height);
        } else {
            // Positions grow upwards while y grows downwards: for a plot at y 0 with height 50, p
            // 0 gives 49, and p 50 gives -1 and is skipped.
            const int y = plot.y + plot.height - p - 1;
            if (y < plot.y) continue;
            dc.DrawLine(plot.x, y, plot.x + plot.width, y);
        }
    }
}

void AxisRenderer::drawMinorGrid(wxDC& dc, const wxRect& plot) { drawGrid(dc, plot, true); }
void AxisRenderer::drawMajorGrid(wxDC& dc, const wxRect& plot) { drawGrid(dc, plot, false); }

void AxisRenderer::walk(wxDC& dc, const wxRect& plot, const std::function<void(const WalkedTick&)>& visit) {
    if (!configureTicks(dc, plot)) return;
    dc.SetPen(wxPen(toWxColour(style.tickColour), 1, wxPENSTYLE_SOLID));
    const bool opposite = style.oppositeSide;
    bool minor, labelled;
    int p;
    while (ticks.next(minor, labelled, p)) {
        WalkedTick t{0, 0, 0, 0, 0, labelled, wxRect()};
        if (style.horizontal) {
            t.x = plot.x + p;
            if (t.x > plot.x + plot.width - 1) continue;
            t.y0 = opposite ? plot.y - 1 : plot.y + plot.height;
        } else {
            t.y = plot.y + plot.height - p - 1;
            if (t.y < plot.y) continue;
            t.x0 = opposite ? plot.x + plot.width : plot.x - 1;
        }
        t.length = minor ? style.minorTickLength : style.majorTickLength;
        if (opposite) t.length = -t.length;
        if (labelled) {
            // scratch holds this tick's label only until the next labelled tick, so a visitor must
            // use it during its call.
            ticks.currentLabel(scratch);
            const wxSize size = dc.GetTextExtent(scratch);
            const int w = size.x, h = size.y;
            if (style.horizontal) {
                const int left = t.x - w / 2;
                // The major length is used for minor ticks too, so labels along a horizontal axis
                // line up.
                const int top = opposite ? t.y0 - h - style.majorTickLength - style.labelGap
                                         : t.y0 + style.majorTickLength + style.labelGap;
                t.label = wxRect(left, top, w, h);
            } else {
                const int top = t.y - h / 2;
                // length is negative on the opposite side, so its absolute value gives the
                // distance.
                const int left = opposite ? t.x0 + std::abs(t.length) + style.labelGap
                                          : t.x0 - w - std::abs(t.length) - style.labelGap;
                t.label = wxRect(left, top, w, h);
            }
        }
        visit(t);
    }
}

void AxisRenderer::drawTicks(wxDC& dc, const wxRect& plot) {
    walk(dc, plot, [&](const WalkedTick& t) {
        if (style.horizontal)
            dc.DrawLine(t.x, t.y0, t.x, t.y0 + t.length);
        else
            dc.DrawLine(t.x0 - t.length, t.y, t.x0, t.y);
        if (t.labelled && style.showLabels) {
            dc.SetTextForeground(toWxColour(style.tickColour));
            dc.DrawText(scratch, t.label.x, t.label.y);
        }
    });
}

void AxisRenderer::draw(wxDC& dc, const wxRect& plot) {
    if (style.gridLines) {
        drawMinorGrid(dc, plot);
        drawMajorGrid(dc, plot);
    }
    drawTicks(dc, plot);
}

wxRect AxisRenderer::measure(wxDC& dc, const wxRect& plot) {
    wxRect result;
    bool any = false;
    walk(dc, plot, [&](const WalkedTick& t) {
        if (!t.labelled) return;
        any = true;
        if (result.width < 1 || result.height < 1)
            result = t.label;
        else if (t.label.width > 0 && t.label.height > 0)
            result = result.Union(t.label);
    });
    if (!any) return wxRect();
    // Labels start beyond the tick and the gap, so that strip is added on the side facing the
    // plot. With the default lengths and a plot ending at 100, labels start at 106; moving y back
    // by 6 and adding 6 to the height makes the result start at 100.
    const int a = style.labelGap + style.majorTickLength;
    if (style.horizontal) {
        result.height += a;
        if (!style.oppositeSide) result.y -= a;
    } else {
        result.width += a;
        if (!style.oppositeSide) result.x -= a;
    }
    return result;
}

}  // namespace vorn::gui::wx
