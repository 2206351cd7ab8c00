/*
 * Paints one grid cell in the colours its grid supplies. A render call prepares the cell info,
 * then runs the deflate, background and text steps through one policy. The background step asks
 * the grid for colour mode, selection weight and state bits, and writes the chosen background and
 * text colours into the info, which carries them on to the text step. Without a grid the policy
 * falls back to the basic background.
 */
#include "app/gui/tables/MetaGridCellRenderer.h"

#include "framework/gui/grids/GridCellRenderer.h"

#include <wx/dc.h>

#include <algorithm>

using vorn::ColourRgba;

namespace {

wxColour rendererWx(const ColourRgba& c) { return wxColour(c.red, c.green, c.blue, c.alpha); }
ColourRgba rendererRgba(const wxColour& c) { return ColourRgba{c.Red(), c.Green(), c.Blue(), c.Alpha()}; }
// Alpha is ignored, so two colours differing only in opacity count as the same.
bool rendererSameColour(const wxColour& a, const wxColour& b) {
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

}  // namespace

// Black on light colours, white on dark, by weighted brightness cut to an integer: pure green
// gives 149, and 255 - 149 = 106 is below 128, so black; pure red gives 76, so white.
ColourRgba metaGridContrast(const ColourRgba& c) {
    const int luma = int(0.114 * c.blue + 0.587 * c.green + 0.299 * c.red);
    return 255 - luma < 128 ? ColourRgba{0, 0, 0, 255} : ColourRgba{255, 255, 255, 255};
}

// Moves each channel, alpha included, from a (t = 0) to b (t = 1) and drops the fraction: 255 to 0
// at 0.75 is 63.75, stored as 63. Nothing is clamped here, so t must lie in 0..1.
ColourRgba metaGridBlend(const ColourRgba& a, const ColourRgba& b, double t) {
    auto channel = [t](uint8_t from, uint8_t to) { return uint8_t(int(from + (int(to) - int(from)) * t)); };
    return ColourRgba{channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue),
                      channel(a.alpha, b.alpha)};
}

MetaGridCellRenderPolicy::MetaGridCellRenderPolicy() {
    horizontalMargin = 5;
    verticalMargin = 2;
}

void MetaGridCellRenderPolicy::drawBackground(vorn::gui::wx::GridCellRenderInfo& info) {
    if (!grid) {
        BasicGridCellRenderPolicy::drawBackground(info);
        return;
    }
    wxDC& dc = *info.dc;
    const ColourRgba solid = grid->solidBackground();
    const int mode = grid->colourMode();
    const double amount = grid->selectionAmount(info.row, info.column);
    const uint8_t state = grid->cellState(info.row, info.column);
    // The low five bits pick the state colour; bit 0x80 is tested separately for the lock frame.
    const int calibrationState = state & 0x1F;
    const wxRect& r = info.cellRect;

    // Trails take precedence over every colour mode. The selection tint goes on after the trail
    // tint, and the contrast colour is taken from the final mix.
    if (grid->trailsShown()) {
        const double w = std::min(1.0, grid->trailValue(info.row, info.column));
        ColourRgba background = metaGridBlend(solid, ColourRgba{255, 0, 0, 255}, w);
        if (amount != 0.0) background = metaGridBlend(background, grid->selectionColour(), amount);
        info.backgroundColour = rendererWx(background);
        info.textColour = rendererWx(metaGridContrast(background));
        BasicGridCellRenderPolicy::drawBackground(info);
    } else if (mode == 5) {
        grid->cellColours(info);
        dc.SetPen(*wxTRANSPARENT_PEN);
        brush.SetColour(info.backgroundColour);
        dc.SetBrush(brush);
        dc.DrawRectangle(r);
        scratch = rendererWx(grid->stateColour(calibrationState));
        // The corner triangle has legs of half the cell height: 10 pixels in a cell 20 high.
        const int a = r.height / 2;
        const int right = r.x + r.width;
        const int bottom = r.y + r.height;
        const wxPoint marker[4] = {wxPoint(right, bottom - a), wxPoint(right, bottom), wxPoint(right - a, bottom),
                                   wxPoint(right, bottom - a)};
        brush.SetColour(scratch);
        dc.SetBrush(brush);
        dc.DrawPolygon(4, marker, 0, 0, wxODDEVEN_RULE);
        markerOutline = rendererWx(metaGridContrast(rendererRgba(info.backgroundColour)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(markerOutline));
        dc.DrawLine(right - a, bottom, right, bottom - a);
    } else if (mode == 3) {
        const ColourRgba s = grid->stateTextColour(calibrationState);
        // A selected cell swaps roles: the state colour fills it and the text takes the contrast.
        if (info.flags & vorn::gui::wx::kCellSelected) {
            info.backgroundColour = rendererWx(s);
            info.textColour = rendererWx(metaGridContrast(s));
        } else {
            info.textColour = rendererWx(s);
            info.backgroundColour =
                rendererWx(amount != 0.0 ? metaGridBlend(solid, grid->selectionColour(), amount) : solid);
        }
        // Equal text and background would make the value unreadable.
        if (rendererSameColour(info.textColour, info.backgroundColour))
            info.textColour = rendererWx(metaGridContrast(rendererRgba(info.backgroundColour)));
        BasicGridCellRenderPolicy::drawBackground(info);
    } else {
        grid->cellColours(info);
        BasicGridCellRenderPolicy::drawBackground(info);
    }

    // With a filled brush the frames below would paint over the background. The lock frame wins
    // over the white selection frame.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (state & 0x80) {
        scratch = rendererWx(grid->lockColour());
        dc.SetPen(wxPen(scratch));
        dc.DrawRectangle(r);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(wxRect(r).Deflate(1));
    } else if (amount != 0.0) {
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(r);
    }
}

MetaGridCellRenderer::MetaGridCellRenderer(IMetaGridCellSource* grid) {
    metaPolicy.grid = grid;
    policy.horizontalMargin = metaPolicy.horizontalMargin;
    policy.verticalMargin = metaPolicy.verticalMargin;
}

void MetaGridCellRenderer::render(vorn::gui::wx::GridCellRenderInfo& info) {
    prepare(info);
    renderSteps(info, vorn::gui::wx::kStepDeflate | vorn::gui::wx::kStepBackground | vorn::gui::wx::kStepText);
}

// The background must precede the text, which it would otherwise cover. Unlike render, this does
// not call prepare.
void MetaGridCellRenderer::renderSteps(vorn::gui::wx::GridCellRenderInfo& info, int steps) {
    if (steps & vorn::gui::wx::kStepDeflate) metaPolicy.deflateRect(info);
    if (steps & vorn::gui::wx::kStepBackground) metaPolicy.drawBackground(info);
    if (steps & vorn::gui::wx::kStepText) metaPolicy.drawText(info);
}
