#pragma once
// The rules of the map and table cell grid that need no window: where its
// blocks, titles and cells lie, which cell a point hits, how far it may
// scroll, the font size that fits the cells, the colours of one cell, how a
// click changes a block's selection, where a keyboard move crosses from one
// block into another, which way the wheel scrolls, where the live position
// box lies and the alpha of the edge shadows. The grid window measures its
// texts and draws; everything it decides goes through here.
//
// Pixels are integers except cell sizes and scroll offsets, which are kept as
// doubles so that a block fills its area exactly.

#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Variant.h"

#include <functional>

namespace meta_grid {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Which block of the grid: the cells, the row of X-axis values above them or
// the column of Y-axis values to their left.
enum class BlockKind : int { Cells = -1, XAxis = 0, YAxis = 1 };

// The geometry of one block.
struct BlockGeometry {
    int rows = 0;
    int columns = 0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    Rect area;
    int contentWidth = 0;
    int contentHeight = 0;
    double scrollX = 0.0;
    double scrollY = 0.0;

    // Content = cells times count, at least the area; the scroll offsets are
    // clamped into it.
    void updateContent();
    void clampScroll();
    double maxScrollX() const { return contentWidth > area.width ? contentWidth - area.width : 0.0; }
    double maxScrollY() const { return contentHeight > area.height ? contentHeight - area.height : 0.0; }
    // The cell's rectangle in the window: one pixel in at the top and left,
    // where the grid lines show, less the scroll offsets.
    Rect cellRect(int row, int column) const;
    // The column (row) under a window coordinate, clamped into the block; -1
    // when the block has no cells or a cell size of 0.
    int columnAt(int x) const;
    int rowAt(int y) const;
    // Scrolls just far enough for the cell to be wholly inside the area (or
    // its top-left, when it is larger); true when an offset changed.
    bool scrollIntoView(int row, int column);
};

// What the layout is computed from; the window measures the texts.
struct LayoutInput {
    Rect client;
    int rows = 0;
    int columns = 0;
    bool hasXAxis = false;
    bool hasYAxis = false;
    int titleHeight = 0;
    int dpiPercent = 100;
    // -1: none.
    int minCellWidth = -1;
    int minCellHeight = -1;
    // The longest text in bold at the measuring size, and, when the font is
    // larger than that, at the font size as well (0 when not measured).
    int textWidth = 0;
    int textHeight = 0;
    int largeTextWidth = 0;
    int largeTextHeight = 0;
};

struct LayoutResult {
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    int minCellWidth = 0;
    int minCellHeight = 0;
    Rect cells;
    Rect xAxis;
    Rect yAxis;
    Rect xTitle;
    Rect yTitle;
    Rect corner;
    Rect cornerButton;
    // The thin bars' hit areas along the bottom and right edge of the cells.
    Rect horizontalIndicator;
    Rect verticalIndicator;
    int bestWidth = 0;
    int bestHeight = 0;
};

LayoutResult computeLayout(const LayoutInput& in);

// The font size that fits the longest text into a cell: from the minimum up
// in whole points while the text measured in bold at that size is narrower
// and lower than the cell, never above maximum (when it is above 0) nor 50
// points; the answer is one point below the first size that did not fit, and
// never below the minimum. measure gives the text's width and height at a
// point size.
double fitFontSize(double minimum, double maximum, double cellWidth, double cellHeight,
                   const std::function<void(double points, int& width, int& height)>& measure);

// The colour of a cell and its text.
struct CellColourInput {
    // 0 is resolved before (the user's grid colour mode, Gradient when that
    // is 0 too): 1 Solid, 2 State, 3 StateText, 4 Gradient, 5 State and
    // Gradient.
    int colourMode = 4;
    bool editing = false;
    bool trailsShown = false;
    double trailWeight = 0.0;
    bool enabled = true;
    bool textContrast = false;
    // Selection weight times the selection tint factor.
    double selectionWeight = 0.0;
    vorn::ColourRgba gradient;
    vorn::ColourRgba solid;
    vorn::ColourRgba state;
    vorn::ColourRgba selectionTint;  // framework colour 13
    vorn::ColourRgba editBackground;  // framework colour 5
    vorn::ColourRgba text;            // the block's text colour
};

struct CellColours {
    vorn::ColourRgba background;
    vorn::ColourRgba text;
    bool drawText = true;
    // The text takes the contrasting colour of the final background.
    bool contrastText = false;
    // Colour mode 5: the state triangle in the bottom-right corner.
    bool cornerMark = false;
    vorn::ColourRgba mark;
};

CellColours cellColours(const CellColourInput& in);
// The user's grid colour mode for mode 0, Gradient when that is 0 too.
int resolveColourMode(int mode, int preference);
// c1 + (c2 - c1) x t per channel, truncated; alpha 255.
vorn::ColourRgba blend(const vorn::ColourRgba& c1, const vorn::ColourRgba& c2, double t);
// (value - minimum) / (maximum - minimum) clamped to 0..1; 0 for an empty
// or unordered range.
double gradientPosition(double value, double minimum, double maximum);

// A left click on a cell of a block, the block's selection before it and
// whether Ctrl and Shift were held: the block's new selection. Without Shift,
// Ctrl on a selected cell removes it, else the cell is added (to the old
// selection with Ctrl, else alone); Ctrl with Shift acts as Ctrl; Shift alone
// selects the range from the old anchor (its first item when it has none) to
// the cell, or the cell alone when there is neither.
vorn::ModelSelection clickSelection(const vorn::ModelSelection& before, const vorn::ModelIndex& cell, bool ctrl,
                                    bool shift);

// A keyboard move of a single selected item that cannot move further inside
// its block, and where it goes instead. The corner button stands beside the
// axes when both exist.
enum class MoveTarget { None, XAxis, YAxis, Cells, CornerButton };
struct CrossedMove {
    MoveTarget target = MoveTarget::None;
    int row = 0;
    int column = 0;
};
// from is BlockKind or the corner button (fromButton); index is the item in
// from's block.
CrossedMove crossBlocks(BlockKind from, bool fromButton, const vorn::ModelIndex& index, int dx, int dy, bool hasXAxis,
                        bool hasYAxis);
// With nothing selected, the cell a move selects: the far side in the
// direction of the move (up: last row, down: first row, left: last column,
// right: first column); the other coordinate 0.
vorn::ModelIndex moveFromNothing(int rows, int columns, int dx, int dy);

// The cells a wheel notch scrolls: horizontal (true) or vertical, and by how
// many cells (-rotation / delta, negated for an inverted wheel).
struct WheelScroll {
    bool horizontal = false;
    double cells = 0.0;
};
WheelScroll wheelScroll(int rows, int columns, int rotation, int delta, bool horizontalWheel, bool shift,
                        bool inverted);

// The live position box from the two axes' lookups (index and fraction; a
// failed lookup gives 0 and 0): the cell moved by its width times the X
// fraction and its height times the Y fraction, grown by a pixel left, right
// and at the bottom. invertX and invertY are the grid's orientation.
Rect positionBox(const BlockGeometry& cells, int column, double xFraction, int row, double yFraction, bool invertX,
                 bool invertY);

// The alpha of pixel i of an edge shadow depth pixels deep: falling from the
// edge for top and left shadows (leading), rising toward the edge for bottom
// and right ones.
int shadowAlpha(int i, int depth, bool leading);

}  // namespace meta_grid
