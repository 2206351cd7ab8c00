// The meta grid's window-free rules: layout of the blocks and titles, cell
// geometry and hits, the font fit, cell colours, click selection, crossing
// between blocks, the wheel, the position box and the shadows.
#include "app/base/tables/MetaGridRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace meta_grid;
using vorn::ColourRgba;
using vorn::ModelIndex;
using vorn::ModelSelection;

namespace {

// One string per rectangle lets a single comparison cover position and size, and a failure prints
// all four numbers. The form is "x,y WxH", so {51, 39, 349, 261} reads "51,39 349x261".
std::string str(const Rect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// A 12 by 16 map with both axes in a 400 by 300 window. The other layout tests copy it and change
// a few fields, so a new value here shifts the expected pixels in all of them.
LayoutInput mapInput() {
    LayoutInput in;
    in.client = {0, 0, 400, 300};
    in.rows = 12;
    in.columns = 16;
    in.hasXAxis = in.hasYAxis = true;
    in.titleHeight = 18;
    in.textWidth = 30;
    in.textHeight = 14;
    return in;
}

}  // namespace

TEST(MetaGridRules, LayoutOfAMapPlacesAxesTitlesCornerAndButton) {
    const LayoutResult out = computeLayout(mapInput());
    // Minimum cell: text + height/8 + 2; the fit height (282 / 13) is larger.
    EXPECT_EQ(out.minCellWidth, 33);
    EXPECT_EQ(out.minCellHeight, 17);
    // Fitting would give (400 - 18) / 17 = 22.5 pixels a column, below the minimum of 33, so the
    // minimum wins and the cells run past the window.
    EXPECT_DOUBLE_EQ(out.cellWidth, 33.0);
    EXPECT_NEAR(out.cellHeight, 282.0 / 13.0, 1e-9);
    // The origin is the title plus one axis cell, rounded down: x = 18 + 33 = 51, y = floor(18 +
    // 21.69) = 39. The size is what remains of the window, 400 - 51 and 300 - 39.
    EXPECT_EQ(str(out.cells), "51,39 349x261");
    EXPECT_EQ(str(out.xAxis), "51,18 349x22");
    // Both axis blocks reach one pixel into the cells: 18 + 22 = 40 against a cell top of 39, and
    // 18 + 34 = 52 against a left edge of 51.
    EXPECT_EQ(str(out.xTitle), "51,0 349x18");
    EXPECT_EQ(str(out.yAxis), "18,39 34x261");
    EXPECT_EQ(str(out.yTitle), "0,39 18x261");
    EXPECT_EQ(str(out.corner), "0,0 51x39");
    EXPECT_EQ(str(out.cornerButton), "0,18 51x21");
    // The indicators are 3 pixels thick, end one pixel short of the window edge (296 + 3 = 299)
    // and are inset by one pixel at both ends (349 - 2 = 347).
    EXPECT_EQ(str(out.horizontalIndicator), "52,296 347x3");
    EXPECT_EQ(str(out.verticalIndicator), "396,40 3x259");
    // (columns + 1) x minimum width + title, (rows + 1) x minimum height + title.
    EXPECT_EQ(out.bestWidth, 17 * 33 + 18);
    EXPECT_EQ(out.bestHeight, 13 * 17 + 18);
}

// Dropping an axis must free its title and its cell strip together; otherwise the remaining blocks
// would keep a gap at the left or the top.
TEST(MetaGridRules, LayoutWithoutYAxisOrWithoutAxes) {
    LayoutInput table = mapInput();
    table.hasYAxis = false;
    table.rows = 1;
    table.columns = 8;
    const LayoutResult t = computeLayout(table);
    EXPECT_TRUE(t.yAxis.isEmpty());
    EXPECT_TRUE(t.yTitle.isEmpty());
    EXPECT_EQ(t.cells.x, 0) << "no Y column";
    // Without a Y axis neither its title nor its extra column is subtracted: 400 / 8 = 50, which
    // is above the minimum of 33.
    EXPECT_DOUBLE_EQ(t.cellWidth, 50.0);
    EXPECT_EQ(t.cornerButton.width, 0);
    EXPECT_EQ(str(t.xTitle), "0,0 400x18");

    LayoutInput bare = mapInput();
    bare.hasXAxis = bare.hasYAxis = false;
    const LayoutResult b = computeLayout(bare);
    EXPECT_EQ(str(b.cells), "0,0 400x300");
    EXPECT_TRUE(b.corner.isEmpty());
    EXPECT_TRUE(b.cornerButton.isEmpty());
    // With no axes the best width has no extra column and no title, 16 x 33 = 528, against 579 for
    // the full map.
    EXPECT_EQ(b.bestWidth, 16 * 33);

    // A high DPI raises the 16 px minimum; a minimum cell size raises it more.
    LayoutInput dpi = mapInput();
    // With no text size, the text rule alone would give only 2 pixels, so the scaled minimum
    // decides: 16 x 200 / 100 = 32.
    dpi.textWidth = dpi.textHeight = 0;
    dpi.dpiPercent = 200;
    EXPECT_EQ(computeLayout(dpi).minCellWidth, 32);
    dpi.minCellWidth = 40;
    EXPECT_EQ(computeLayout(dpi).minCellWidth, 40);
}

// The width of 10.5 is fractional on purpose: it shows that edges are rounded from the running
// total, so rounding errors do not add up across the columns.
TEST(MetaGridRules, CellGeometryHitsAndScrolling) {
    BlockGeometry g;
    g.rows = 4;
    g.columns = 10;
    g.cellWidth = 10.5;
    g.cellHeight = 20.0;
    g.area = {10, 20, 50, 60};
    g.updateContent();
    EXPECT_EQ(g.contentWidth, 105);
    EXPECT_EQ(g.contentHeight, 80);
    // The left edge is 10 + floor(10.5) + 1 = 21 and the width floor(21) - floor(10.5) - 1 = 10.
    // The one pixel taken off leaves room for the grid line, and neighbours may differ by a pixel.
    EXPECT_EQ(str(g.cellRect(0, 1)), "21,21 10x19");
    EXPECT_EQ(str(g.cellRect(0, 2)), "32,21 9x19") << "floor(31.5) - floor(21) - 1";
    EXPECT_EQ(g.columnAt(10), 0);
    EXPECT_EQ(g.columnAt(30), 1);
    EXPECT_EQ(g.columnAt(-50), 0) << "clamped";
    EXPECT_EQ(g.rowAt(1000), 3) << "clamped";

    // Scrolling is held between 0 and content minus area: 105 - 50 = 55 across, while the negative
    // vertical value returns to 0.
    g.scrollX = 1000;
    g.scrollY = -5;
    g.clampScroll();
    EXPECT_DOUBLE_EQ(g.scrollX, 55.0);
    EXPECT_DOUBLE_EQ(g.scrollY, 0.0);
    EXPECT_EQ(g.cellRect(0, 9).x, 10 + 94 + 1 - 55);
    EXPECT_EQ(g.columnAt(10), 5) << "(0 + 55) / 10.5";

    g.scrollX = 0;
    // Only as much is scrolled as the far cell needs: 105 - 50 = 55 and 80 - 60 = 20. The result
    // tells whether anything moved, so the same call repeated gives false.
    EXPECT_TRUE(g.scrollIntoView(3, 9));
    EXPECT_DOUBLE_EQ(g.scrollX, 55.0);
    EXPECT_DOUBLE_EQ(g.scrollY, 20.0);
    EXPECT_FALSE(g.scrollIntoView(3, 9));
    EXPECT_TRUE(g.scrollIntoView(0, 0));
    EXPECT_DOUBLE_EQ(g.scrollX, 0.0);

    // A block that was never laid out must not divide by its zero cell width; -1 stands apart from
    // the clamped results above.
    BlockGeometry empty;
    empty.columns = 3;
    EXPECT_EQ(empty.columnAt(5), -1) << "cell size 0: no cell";
}

TEST(MetaGridRules, FontFitStaysBetweenTheMinimumAndFiftyPoints) {
    auto measure = [](double pt, int& w, int& h) {
        w = int(4 * pt);
        h = int(1.5 * pt);
    };
    // A maximum of 0 means no limit of its own. The text must be strictly smaller than the cell:
    // 14 points measure 56 by 21 and fit 60 by 30, while 15 points are exactly 60 wide and do not.
    struct Case {
        double minimum, maximum, width, height, expected;
    };
    const std::vector<Case> cases = {
        {7, 0, 60, 30, 14},        // 4 x 15 = 60 no longer fits
        {7, 10, 60, 30, 10},       // held at the maximum
        {7, 0, 10000, 10000, 50},  // never above 50
        {12, 0, 20, 20, 12},       // never below the minimum
        {7, 0, 200, 15, 9},        // the height decides: 1.5 x 10 = 15
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fitFontSize(c.minimum, c.maximum, c.width, c.height, measure), c.expected)
            << c.minimum << " " << c.maximum << " " << c.width << "x" << c.height;
}

// The colours are all different, so a wrong source shows up in the comparison. Mode 5 keeps the
// gradient as background and moves the state into the corner mark.
TEST(MetaGridRules, CellColoursByModeEditingTrailsAndSelection) {
    const ColourRgba gradient{0, 0, 200, 255}, solid{200, 200, 200, 255}, state{0, 128, 0, 255},
        tint{0, 0, 0, 255}, edit{255, 255, 255, 255}, text{10, 10, 10, 255};
    auto input = [&](int mode) {
        CellColourInput in;
        in.colourMode = mode;
        in.gradient = gradient;
        in.solid = solid;
        in.state = state;
        in.selectionTint = tint;
        in.editBackground = edit;
        in.text = text;
        return in;
    };
    struct Case {
        const char* name;
        CellColourInput in;
        ColourRgba background;
        ColourRgba text;
        bool mark;
    };
    std::vector<Case> cases = {
        {"solid", input(1), solid, text, false},
        {"state", input(2), state, text, false},
        {"state text", input(3), solid, state, false},
        {"gradient", input(4), gradient, text, false},
        {"state and gradient", input(5), gradient, text, true},
    };
    // Selection blends the background towards the tint by its weight: 200 x 0.5 + 0 x 0.5 = 100 in
    // each channel. The text colour is left alone.
    Case selected{"selected half", input(1), ColourRgba{100, 100, 100, 255}, text, false};
    selected.in.selectionWeight = 0.5;
    cases.push_back(selected);
    // A trail is blended over the gradient in the same way, so at half weight the blue channel
    // falls from 200 to 100.
    Case trails{"trail weight 0.5", input(4), ColourRgba{227, 100, 100, 255}, text, false};
    trails.in.trailsShown = true;
    trails.in.trailWeight = 0.5;
    cases.push_back(trails);
    Case disabled{"state text disabled", input(3), solid, text, false};
    disabled.in.enabled = false;
    cases.push_back(disabled);
    for (const Case& c : cases) {
        const CellColours out = cellColours(c.in);
        EXPECT_EQ(out.background, c.background) << c.name;
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.cornerMark, c.mark) << c.name;
        EXPECT_TRUE(out.drawText) << c.name;
    }
    // Full selection weight would turn any other cell into the black tint; here it must lose
    // against the edit background. The text is not drawn while the cell is edited.
    CellColourInput editing = input(4);
    editing.editing = true;
    editing.selectionWeight = 1.0;
    const CellColours e = cellColours(editing);
    EXPECT_EQ(e.background, edit) << "no tint on the edited cell";
    EXPECT_FALSE(e.drawText);

    // A mode of 0 defers to the second argument, and if that is 0 too the result is the gradient,
    // mode 4. A mode that is set wins over the second argument.
    EXPECT_EQ(resolveColourMode(0, 2), 2);
    EXPECT_EQ(resolveColourMode(0, 0), 4);
    EXPECT_EQ(resolveColourMode(3, 2), 3);
    // The position is (value - low) / (high - low), held to 0..1. An empty range such as 10..10
    // gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(gradientPosition(15, 10, 20), 0.5);
    EXPECT_DOUBLE_EQ(gradientPosition(25, 10, 20), 1.0);
    EXPECT_DOUBLE_EQ(gradientPosition(5, 10, 10), 0.0);
}

TEST(MetaGridRules, StateTextKeepsTheStateColourUnderAutomaticContrast) {
    const ColourRgba solid{200, 200, 200, 255}, state{0, 128, 0, 255}, tint{0, 0, 0, 255}, text{10, 10, 10, 255};
    auto input = [&](bool contrast, bool enabled, ColourRgba stateColour, double selection) {
        CellColourInput in;
        in.colourMode = 3;
        in.textContrast = contrast;
        in.enabled = enabled;
        in.selectionWeight = selection;
        in.solid = solid;
        in.state = stateColour;
        in.selectionTint = tint;
        in.text = text;
        return in;
    };
    struct Case {
        const char* name;
        CellColourInput in;
        ColourRgba text;
        bool contrast;
    };
    // The solid 200 under a half-weight black tint. The comparison that guards against hidden text
    // uses this final background, not the solid colour before the tint.
    const ColourRgba halfTinted{100, 100, 100, 255};
    const std::vector<Case> cases = {
        {"contrast on", input(true, true, state, 0.0), state, false},
        {"contrast off", input(false, true, state, 0.0), state, false},
        {"selected, contrast on", input(true, true, state, 0.5), state, false},
        // A state colour that is the background would hide the text.
        {"state colour is the background", input(true, true, solid, 0.0), text, true},
        {"state colour is the tinted background", input(true, true, halfTinted, 0.5), text, true},
        {"state colour is the untinted background only", input(true, true, solid, 0.5), solid, false},
        {"disabled", input(false, false, state, 0.0), text, false},
    };
    for (const Case& c : cases) {
        const CellColours out = cellColours(c.in);
        EXPECT_EQ(out.text, c.text) << c.name;
        EXPECT_EQ(out.contrastText, c.contrast) << c.name;
    }
    // The other modes keep the contrast colour.
    CellColourInput gradient = input(true, true, state, 0.0);
    // Same input, other mode: the exception for the state colour belongs to state text alone.
    gradient.colourMode = 4;
    EXPECT_TRUE(cellColours(gradient).contrastText);
}

TEST(MetaGridRules, ClickSelectionWithCtrlAndShift) {
    // Two selected cells with the anchor at (1, 1) and the current cell at (1, 2). The Shift case
    // depends on that anchor.
    ModelSelection two;
    two.add(ModelIndex(1, 1));
    two.add(ModelIndex(1, 2));
    two.setRange(ModelIndex(1, 1), ModelIndex(1, 2));
    const ModelIndex cell(3, 4);

    const ModelSelection plain = clickSelection(two, cell, false, false);
    EXPECT_EQ(plain.count(), 1);
    EXPECT_TRUE(plain.contains(cell));

    const ModelSelection added = clickSelection(two, cell, true, false);
    EXPECT_EQ(added.count(), 3);

    const ModelSelection removed = clickSelection(two, ModelIndex(1, 2), true, false);
    EXPECT_EQ(removed.count(), 1) << "Ctrl on a selected cell removes only that cell";
    EXPECT_TRUE(removed.contains(ModelIndex(1, 1)));

    EXPECT_EQ(clickSelection(two, cell, true, true), added) << "Ctrl with Shift acts as Ctrl";

    // Shift spans a rectangle from the anchor to the clicked cell and keeps the anchor, so a
    // further Shift click would start from the same corner.
    const ModelSelection range = clickSelection(two, cell, false, true);
    EXPECT_EQ(range.count(), 3 * 4) << "rows 1..3, columns 1..4 from the anchor";
    EXPECT_EQ(range.anchor(), ModelIndex(1, 1));

    // With nothing selected there is no anchor to extend from, so Shift behaves like a plain
    // click.
    const ModelSelection alone = clickSelection(ModelSelection(), cell, false, true);
    EXPECT_EQ(alone.count(), 1);
}

TEST(MetaGridRules, MovesCrossBetweenBlocks) {
    // The flags x and y say whether the grid has that axis. When the button flag is set the move
    // starts at the corner button, and the index is invalid because the button is no cell.
    struct Case {
        BlockKind from;
        bool button;
        ModelIndex index;
        int dx, dy;
        bool x, y;
        MoveTarget target;
        int row, column;
    };
    const std::vector<Case> cases = {
        {BlockKind::Cells, false, ModelIndex(0, 5), 0, -1, true, true, MoveTarget::XAxis, 0, 5},
        {BlockKind::Cells, false, ModelIndex(7, 0), -1, 0, true, true, MoveTarget::YAxis, 7, 0},
        {BlockKind::Cells, false, ModelIndex(0, 5), 0, -1, false, true, MoveTarget::None, 0, 0},
        {BlockKind::XAxis, false, ModelIndex(0, 5), 0, 1, true, true, MoveTarget::Cells, 0, 5},
        {BlockKind::YAxis, false, ModelIndex(7, 0), 1, 0, true, true, MoveTarget::Cells, 7, 0},
        {BlockKind::XAxis, false, ModelIndex(0, 0), 0, -1, true, true, MoveTarget::CornerButton, 0, 0},
        {BlockKind::YAxis, false, ModelIndex(0, 0), -1, 0, true, true, MoveTarget::CornerButton, 0, 0},
        {BlockKind::XAxis, false, ModelIndex(0, 0), 0, -1, true, false, MoveTarget::None, 0, 0},
        {BlockKind::Cells, true, ModelIndex(), 1, 0, true, true, MoveTarget::XAxis, 0, 0},
        {BlockKind::Cells, true, ModelIndex(), 0, 1, true, true, MoveTarget::YAxis, 0, 0},
    };
    for (const Case& c : cases) {
        const CrossedMove m = crossBlocks(c.from, c.button, c.index, c.dx, c.dy, c.x, c.y);
        EXPECT_EQ(m.target, c.target) << int(c.from) << " " << c.dx << "," << c.dy;
        // Row and column are compared only for targets that are blocks; for the corner button and
        // for no target the zeros in the table are fillers.
        if (m.target == MoveTarget::Cells || m.target == MoveTarget::XAxis || m.target == MoveTarget::YAxis) {
            EXPECT_EQ(m.row, c.row);
            EXPECT_EQ(m.column, c.column);
        }
    }
    // With no current cell, a step enters from the side opposite to its direction: up starts in
    // the last row, left in the last column. An empty grid has no cell to enter.
    EXPECT_EQ(moveFromNothing(12, 16, 0, -1), ModelIndex(11, 0));
    EXPECT_EQ(moveFromNothing(12, 16, 0, 1), ModelIndex(0, 0));
    EXPECT_EQ(moveFromNothing(12, 16, -1, 0), ModelIndex(0, 15));
    EXPECT_TRUE(moveFromNothing(0, 16, 1, 0).isInvalid());
}

TEST(MetaGridRules, WheelPositionBoxAndShadows) {
    // The field horizontal is the expected direction; horizontalWheel is the input. One notch of
    // 120 is one cell and the sign turns, so -120 scrolls by +1, and inversion turns it again.
    struct Case {
        int rows, columns, rotation;
        bool horizontalWheel, shift, inverted;
        bool horizontal;
        double cells;
    };
    const std::vector<Case> cases = {
        {12, 16, -120, false, false, false, false, 1.0},
        {12, 16, -120, false, true, false, true, 1.0},
        {12, 16, 120, true, false, false, true, -1.0},
        {1, 16, -120, false, false, false, true, 1.0},  // a one-row grid scrolls sideways
        {12, 1, -120, true, false, true, false, -1.0},
    };
    for (const Case& c : cases) {
        const WheelScroll w = wheelScroll(c.rows, c.columns, c.rotation, 120, c.horizontalWheel, c.shift, c.inverted);
        EXPECT_EQ(w.horizontal, c.horizontal) << c.rows << "x" << c.columns;
        EXPECT_DOUBLE_EQ(w.cells, c.cells);
    }

    // The 16 x 20 by 12 x 10 content fills the area exactly, so scrolling plays no part in the box
    // positions.
    BlockGeometry g;
    g.rows = 12;
    g.columns = 16;
    g.cellWidth = 20;
    g.cellHeight = 10;
    g.area = {0, 0, 320, 120};
    g.updateContent();
    // Cell (2, 3) is at 61,21 19x9; half a cell right and, Y not inverted,
    // half a cell down.
    EXPECT_EQ(str(positionBox(g, 3, 0.5, 2, 0.5, false, false)), "70,26 21x10");
    // Mirroring counts from the far end: row 11 - 2 = 9 and column 15 - 3 = 12. The box starts one
    // pixel left of that cell at 241,91 and is 21 by 10 where the cell is 19 by 9.
    EXPECT_EQ(str(positionBox(g, 3, 0.0, 2, 0.0, true, true)), "240,91 21x10") << "mirrored to (9, 12)";

    // The alpha runs linearly from 120 over the shadow's length: 120 x (32 - 31) / 32 = 3.75
    // becomes 3. The last argument picks the end at which it is strongest.
    EXPECT_EQ(shadowAlpha(0, 32, true), 120);
    EXPECT_EQ(shadowAlpha(31, 32, true), 3);
    EXPECT_EQ(shadowAlpha(0, 32, false), 0);
    EXPECT_EQ(shadowAlpha(16, 32, false), 60);
}
