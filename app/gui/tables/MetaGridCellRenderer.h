#pragma once
// The cell renderer of the older cell grid (the model-grid-based grid of
// the older grid views and of the axis headers). The framework grid draws
// each cell through it: the background and text colours come from the
// colour mode, the cell state, the selection and the trail; then the state
// marker of mode 5 and the outlines of locked and selected cells.
//
// What the renderer needs of its grid is the narrow IMetaGridCellSource;
// the grid implements it and installs the renderer. GUI thread only.

#include "framework/core/SmartColour.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <cstdint>

// The grid as its renderer sees it; rows and columns are the grid's.
class IMetaGridCellSource {
public:
    virtual ~IMetaGridCellSource() = default;
    // "Preferences/GridSolidBgColour".
    virtual vorn::ColourRgba solidBackground() const = 0;
    // The framework grid's selection colour.
    virtual vorn::ColourRgba selectionColour() const = 0;
    // "Preferences/GridLockColour".
    virtual vorn::ColourRgba lockColour() const = 0;
    // The colour mode in force (0 already resolved through the user
    // setting): 3 StateText, 5 State and Gradient, any other the grid's own.
    virtual int colourMode() const = 0;
    // The cell's state byte: low five bits the state, bit 7 locked.
    virtual uint8_t cellState(int row, int column) const = 0;
    // The source cell's selection weight times the selection opacity.
    virtual double selectionAmount(int row, int column) const = 0;
    // Whether trails are on, and the trail weight of a source cell.
    virtual bool trailsShown() const = 0;
    virtual double trailValue(int row, int column) const = 0;
    // The state colour and state text colour of a state (the colour
    // settings' tables).
    virtual vorn::ColourRgba stateColour(int state) const = 0;
    virtual vorn::ColourRgba stateTextColour(int state) const = 0;
    // The grid's own background and text colours for the cell in its
    // colour mode, into the info.
    virtual void cellColours(vorn::gui::wx::GridCellRenderInfo& info) = 0;
};

// Black when 255 - luma < 128, else white (luma 0.114 B + 0.587 G +
// 0.299 R, truncated); alpha 255.
vorn::ColourRgba metaGridContrast(const vorn::ColourRgba& background);
// background + (target - background) x t per channel, alpha included,
// truncated.
vorn::ColourRgba metaGridBlend(const vorn::ColourRgba& background, const vorn::ColourRgba& target, double t);

struct MetaGridCellRenderPolicy : vorn::gui::wx::BasicGridCellRenderPolicy {
    MetaGridCellRenderPolicy();

    // The cell step: colours, background, marker and outlines.
    void drawBackground(vorn::gui::wx::GridCellRenderInfo& info);

    IMetaGridCellSource* grid = nullptr;
    wxColour markerOutline;
    wxColour scratch;
};

// The framework's text renderer with the cell step of the policy in place
// of its plain background; sizes and measuring are the text renderer's,
// with the same margins.
class MetaGridCellRenderer : public vorn::gui::wx::BasicGridCellRenderer {
public:
    explicit MetaGridCellRenderer(IMetaGridCellSource* grid);

    // Text preparation, then the three steps.
    void render(vorn::gui::wx::GridCellRenderInfo& info) override;
    // Bit 1 shrink by the margins, 2 the cell step, 4 the text.
    void renderSteps(vorn::gui::wx::GridCellRenderInfo& info, int steps) override;

    MetaGridCellRenderPolicy metaPolicy;
};
