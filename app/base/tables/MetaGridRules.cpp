/*
 * Works out where the grid's parts lie, what a point or key press hits and how a cell is coloured,
 * from its arguments and BlockGeometry's own fields alone. computeLayout comes first and yields
 * the cell size and the areas that a BlockGeometry is filled with. updateContent must follow any
 * change of counts, cell size or area, because the scroll limits, and through them cellRect and
 * scrollIntoView, rest on contentWidth and contentHeight. The colour, selection and move functions
 * keep nothing between calls, so the caller stores each result and passes it back in as the next
 * starting state.
 */
#include "app/base/tables/MetaGridRules.h"

#include <algorithm>
#include <cmath>

namespace meta_grid {

using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::ModelSelection;

// ---- block geometry -----------------------------------------------------------------------------------

void BlockGeometry::updateContent() {
    // The content is never smaller than the area, so a block that fits has a scroll limit of 0: 10
    // columns of 33.4 make 334, which an area of 400 raises to 400.
    contentWidth = std::max(int(columns * cellWidth), area.width);
    contentHeight = std::max(int(rows * cellHeight), area.height);
    clampScroll();
}

void BlockGeometry::clampScroll() {
    scrollX = std::clamp(scrollX, 0.0, maxScrollX());
    scrollY = std::clamp(scrollY, 0.0, maxScrollY());
}

Rect BlockGeometry::cellRect(int row, int column) const {
    // Clamped copies are used because the method is const and the stored offsets may be out of
    // range after a resize that has not yet gone through clampScroll.
    const double sx = std::clamp(scrollX, 0.0, maxScrollX());
    const double sy = std::clamp(scrollY, 0.0, maxScrollY());
    // Both edges are floored from the multiplied position, not summed from rounded widths, so
    // rounding never builds up. With a cell width of 10.5, column 0 starts at 0 and is 9 wide, and
    // column 1 starts at 10 and is 10 wide.
    const int left = int(std::floor(column * cellWidth));
    const int top = int(std::floor(row * cellHeight));
    Rect r;
    r.x = area.x + left + 1 - int(sx);
    r.y = area.y + top + 1 - int(sy);
    r.width = int(std::floor((column + 1) * cellWidth)) - left - 1;
    r.height = int(std::floor((row + 1) * cellHeight)) - top - 1;
    return r;
}

int BlockGeometry::columnAt(int x) const {
    if (columns <= 0 || cellWidth <= 0.0) return -1;
    // Points outside the area still hit the nearest end column, which keeps a drag beyond the edge
    // working; -1 is left for a block without cells.
    const int c = int(std::floor((x + scrollX - area.x) / cellWidth));
    return std::clamp(c, 0, columns - 1);
}

int BlockGeometry::rowAt(int y) const {
    if (rows <= 0 || cellHeight <= 0.0) return -1;
    const int r = int(std::floor((y + scrollY - area.y) / cellHeight));
    return std::clamp(r, 0, rows - 1);
}

bool BlockGeometry::scrollIntoView(int row, int column) {
    const double oldX = scrollX, oldY = scrollY;
    // An index outside the block leaves that direction's offset alone, so -1 scrolls in the other
    // direction only.
    if (column >= 0 && column < columns) {
        const double left = column * cellWidth;
        const double right = (column + 1) * cellWidth;
        // The far edge is tested first and the near edge last, so the near edge wins for a cell
        // larger than the area. Column 5 of width 50 in an area of 200 scrolls from 0 to 100.
        if (right - scrollX > area.width) scrollX = right - area.width;
        if (left < scrollX) scrollX = left;
    }
    if (row >= 0 && row < rows) {
        const double top = row * cellHeight;
        const double bottom = (row + 1) * cellHeight;
        if (bottom - scrollY > area.height) scrollY = bottom - area.height;
        if (top < scrollY) scrollY = top;
    }
    clampScroll();
    return scrollX != oldX || scrollY != oldY;
}

// ---- layout ---------------------------------------------------------------------------------------------

LayoutResult computeLayout(const LayoutInput& in) {
    LayoutResult out;
    Rect rest = in.client;
    if (in.hasXAxis) {
        rest.y += in.titleHeight;
        rest.height -= in.titleHeight;
    }
    if (in.hasYAxis) {
        rest.x += in.titleHeight;
        rest.width -= in.titleHeight;
    }
    // An axis block takes the room of one more cell, so it shares in the division: 4 columns and a
    // Y axis in 500 pixels get 100 each.
    const int fitColumns = in.columns + (in.hasYAxis ? 1 : 0);
    const int fitRows = in.rows + (in.hasXAxis ? 1 : 0);
    const double fitWidth = fitColumns > 0 ? double(std::max(0, rest.width)) / fitColumns : 0.0;
    const double fitHeight = fitRows > 0 ? double(std::max(0, rest.height)) / fitRows : 0.0;

    const double scale = in.dpiPercent / 100.0;
    int minWidth = int(16 * scale);
    int minHeight = int(16 * scale);
    if (in.minCellWidth > 0) minWidth = std::max(minWidth, in.minCellWidth);
    if (in.minCellHeight > 0) minHeight = std::max(minHeight, in.minCellHeight);
    auto widen = [&](int w, int h) {
        if (w <= 0 && h <= 0) return;
        // Both paddings grow with the text height: a text 40 wide and 16 high needs a cell of at
        // least 44 by 20.
        minHeight = std::max(minHeight, h + h / 8 + 2);
        minWidth = std::max(minWidth, w + h / 8 + 2);
    };
    widen(in.textWidth, in.textHeight);
    widen(in.largeTextWidth, in.largeTextHeight);
    out.minCellWidth = minWidth;
    out.minCellHeight = minHeight;
    out.cellWidth = std::max(double(minWidth), fitWidth);
    out.cellHeight = std::max(double(minHeight), fitHeight);

    // The axis blocks take whole pixels, while cellWidth and cellHeight keep their fractions for
    // the cells.
    const int cw = int(out.cellWidth);
    const int ch = int(out.cellHeight);
    const int left = in.hasYAxis ? cw : 0;
    const int top = in.hasXAxis ? ch : 0;
    out.cells = Rect{rest.x + left, rest.y + top, std::max(0, rest.width - left), std::max(0, rest.height - top)};
    if (in.hasXAxis) {
        // The extra pixel makes the axis overlap the first pixel line of the cells, so the two
        // share one grid line.
        out.xAxis = Rect{out.cells.x, out.cells.y - ch, out.cells.width, ch + 1};
        out.xTitle = Rect{out.xAxis.x, out.xAxis.y - in.titleHeight, out.xAxis.width, in.titleHeight};
    }
    if (in.hasYAxis) {
        out.yAxis = Rect{out.cells.x - cw, out.cells.y, cw + 1, out.cells.height};
        out.yTitle = Rect{out.yAxis.x - in.titleHeight, out.yAxis.y, in.titleHeight, out.yAxis.height};
    }
    out.corner = Rect{in.client.x, in.client.y, out.cells.x - in.client.x, out.cells.y - in.client.y};
    // The button needs both axes: the X axis gives its height and the Y axis the corner's width.
    // The shared grid line is taken off the height again.
    if (in.hasXAxis && out.corner.width > 0)
        out.cornerButton = Rect{out.corner.x, out.xAxis.y, out.corner.width, std::max(0, out.xAxis.height - 1)};
    else
        out.cornerButton = Rect{out.corner.x, out.corner.y, 0, 0};

    // The thickness follows the display scale, truncated but at least 1: 3 pixels at 100 percent,
    // 4 at 150.
    const int thick = std::max(1, int(3 * scale));
    out.horizontalIndicator =
        Rect{out.cells.x + 1, out.cells.bottom() - 1 - thick, std::max(0, out.cells.width - 2), thick};
    out.verticalIndicator =
        Rect{out.cells.right() - 1 - thick, out.cells.y + 1, thick, std::max(0, out.cells.height - 2)};

    // The best size is built from the minimum cell size, not the stretched one, so it does not
    // grow with the client area.
    out.bestWidth = fitColumns * minWidth + (in.hasYAxis ? in.titleHeight : 0);
    out.bestHeight = fitRows * minHeight + (in.hasXAxis ? in.titleHeight : 0);
    return out;
}

double fitFontSize(double minimum, double maximum, double cellWidth, double cellHeight,
                   const std::function<void(double points, int& width, int& height)>& measure) {
    constexpr double kLargest = 50.0;
    double size = minimum;
    while (true) {
        int w = 0, h = 0;
        measure(size, w, h);
        // Every way out of the loop leaves size one step past the last accepted one, hence the
        // size - 1 below. From 8, with 12 the first that does not fit, the answer is 11; if 8
        // itself fails, 7 is raised back to 8.
        if (!(w < cellWidth && h < cellHeight)) break;
        size += 1.0;
        if (maximum > 0.0 && size > maximum) break;
        if (size > kLargest) break;
    }
    return std::max(minimum, std::min(size - 1.0, std::max(minimum, kLargest)));
}

// ---- colours --------------------------------------------------------------------------------------------

ColourRgba blend(const ColourRgba& c1, const ColourRgba& c2, double t) {
    // The difference is taken as int because it can be negative: 200 to 100 at 0.5 gives 150. t
    // has to lie in 0..1 for the result to fit a byte.
    auto channel = [t](uint8_t a, uint8_t b) { return uint8_t(int((int(b) - int(a)) * t + a)); };
    return ColourRgba{channel(c1.red, c2.red), channel(c1.green, c2.green), channel(c1.blue, c2.blue), 255};
}

double gradientPosition(double value, double minimum, double maximum) {
    // The negated comparison also catches limits that are NaN, and an equal pair that would divide
    // by 0.
    if (!(maximum > minimum) || !std::isfinite(value)) return 0.0;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0, 1.0);
}

int resolveColourMode(int mode, int preference) {
    if (mode != 0) return mode;
    return preference != 0 ? preference : 4;
}

CellColours cellColours(const CellColourInput& in) {
    CellColours out;
    out.text = in.text;
    // Editing comes first and returns, so neither trails nor the selection tint reach an edited
    // cell.
    if (in.editing) {
        out.background = in.editBackground;
        out.drawText = false;
        return out;
    }
    bool stateText = false;
    // Trails replace the colour mode altogether, so there is no corner mark and no state-coloured
    // text while they show.
    if (in.trailsShown) {
        out.background = blend(in.solid, ColourRgba{255, 0, 0, 255}, std::min(1.0, std::max(0.0, in.trailWeight)));
    } else {
        switch (in.colourMode) {
        case 5:
            out.background = in.gradient;
            out.cornerMark = true;
            out.mark = in.state;
            break;
        case 3:
            out.background = in.solid;
            stateText = true;
            break;
        case 2: out.background = in.state; break;
        case 1: out.background = in.solid; break;
        default: out.background = in.gradient; break;
        }
    }
    // The tint is blended in after the mode has chosen its colour; the corner mark keeps the pure
    // state colour.
    if (in.selectionWeight != 0.0) out.background = blend(out.background, in.selectionTint, in.selectionWeight);
    // In StateText the state colour is the point of the mode, so it wins over
    // the contrast colour; only a state colour that would vanish into the
    // final background, or a disabled grid, leaves the ordinary text colour.
    if (stateText && in.enabled && !(in.state == out.background)) {
        out.text = in.state;
        return out;
    }
    out.contrastText = in.textContrast;
    return out;
}

// ---- selection by mouse and keys ------------------------------------------------------------------------

ModelSelection clickSelection(const ModelSelection& before, const ModelIndex& cell, bool ctrl, bool shift) {
    if (shift && !ctrl) {
        ModelIndex from = before.anchor();
        if (from.isInvalid() && !before.isEmpty()) from = before.front();
        ModelSelection out;
        if (from.isInvalid()) {
            out.add(cell);
            out.setCurrent(cell);
        } else {
            out.selectRange(from, cell);
            // The old anchor stays the anchor, so repeated Shift clicks pivot around the same
            // cell.
            out.setRange(from, cell);
        }
        return out;
    }
    if (ctrl) {
        ModelSelection out = before;
        if (out.contains(cell)) {
            out.removeAll(cell);
            // The anchor must not point at a cell that has just been removed; the current cell
            // survives unless it is that cell.
            if (out.anchor() == cell) out.setRange(ModelIndex(), out.current() == cell ? ModelIndex() : out.current());
            return out;
        }
        out.add(cell);
        out.setRange(cell, cell);
        return out;
    }
    ModelSelection out;
    out.add(cell);
    out.setRange(cell, cell);
    return out;
}

CrossedMove crossBlocks(BlockKind from, bool fromButton, const ModelIndex& index, int dx, int dy, bool hasXAxis,
                        bool hasYAxis) {
    CrossedMove out;
    const bool bothAxes = hasXAxis && hasYAxis;
    if (fromButton) {
        if (dx > 0 && hasXAxis) out = {MoveTarget::XAxis, 0, 0};
        else if (dy > 0 && hasYAxis) out = {MoveTarget::YAxis, 0, 0};
        return out;
    }
    switch (from) {
    case BlockKind::Cells:
        // Vertical movement is tested first, so a diagonal move up and left goes to the X axis
        // when there is one.
        if (dy < 0 && hasXAxis) out = {MoveTarget::XAxis, 0, index.column()};
        else if (dx < 0 && hasYAxis) out = {MoveTarget::YAxis, index.row(), 0};
        break;
    case BlockKind::XAxis:
        if (dy > 0) out = {MoveTarget::Cells, 0, index.column()};
        else if ((dy < 0 || dx < 0) && bothAxes) out.target = MoveTarget::CornerButton;
        break;
    case BlockKind::YAxis:
        if (dx > 0) out = {MoveTarget::Cells, index.row(), 0};
        else if ((dy < 0 || dx < 0) && bothAxes) out.target = MoveTarget::CornerButton;
        break;
    }
    return out;
}

ModelIndex moveFromNothing(int rows, int columns, int dx, int dy) {
    if (rows <= 0 || columns <= 0) return ModelIndex();
    int row = 0, column = 0;
    if (dy < 0) row = rows - 1;
    if (dx < 0) column = columns - 1;
    return ModelIndex(row, column);
}

WheelScroll wheelScroll(int rows, int columns, int rotation, int delta, bool horizontalWheel, bool shift,
                        bool inverted) {
    WheelScroll out;
    if (delta == 0) return out;
    out.cells = -double(rotation) / double(delta);
    if (inverted) out.cells = -out.cells;
    // A block with one row or one column has one useful direction, which overrides Shift and the
    // wheel's own axis.
    if (rows == 1) out.horizontal = true;
    else if (columns == 1) out.horizontal = false;
    else out.horizontal = shift || horizontalWheel;
    return out;
}

Rect positionBox(const BlockGeometry& cells, int column, double xFraction, int row, double yFraction, bool invertX,
                 bool invertY) {
    // Turning the axis round also turns the fraction: of 8 columns, column 2 with 0.25 becomes
    // column 5, moved a quarter width to the left.
    if (invertX) {
        column = cells.columns - 1 - column;
        xFraction = -xFraction;
    }
    // The offset below is subtracted, so an inverted Y moves the box up by the fraction, and the
    // negation here moves it down otherwise.
    if (invertY) row = cells.rows - 1 - row;
    else yFraction = -yFraction;
    Rect r = cells.cellRect(row, column);
    r.x += int(std::lround(r.width * xFraction));
    r.y += int(std::lround(-r.height * yFraction));
    r.x -= 1;
    r.width += 2;
    r.height += 1;
    return r;
}

int shadowAlpha(int i, int depth, bool leading) {
    if (depth <= 0) return 0;
    // Multiplying before dividing keeps the integer steps even: a depth of 6 gives 120, 100, 80
    // and so on for leading, and 0, 20, 40 and so on otherwise.
    return leading ? 120 * (depth - i) / depth : 120 * i / depth;
}

}  // namespace meta_grid
