/*
 * Draws option cells in steps: one preparation, then inset, background with state bars, and text.
 * The steps work on one info object: the inset changes its content rectangle and the bar step its
 * bold flag, so both come before the text. Cells outside the value column get no bars and no extra
 * width.
 */
#include "app/gui/tables/OptionCellRenderer.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"

#include <wx/dc.h>

#include <cstdint>

namespace gw = vorn::gui::wx;

void OptionCellRenderPolicy::insetStep(gw::BasicGridCellRenderPolicy& basic, gw::GridCellRenderInfo& info) const {
    basic.deflateRect(info);
    if (isValueCell(info)) info.contentRect.Deflate(kBarWidth, 0);
}

void OptionCellRenderPolicy::stateBarStep(gw::BasicGridCellRenderPolicy& basic, gw::GridCellRenderInfo& info) const {
    basic.drawBackground(info);
    // Cleared ahead of the early returns, so a cell without a state is not drawn bold.
    info.bold = 0;
    if (!isValueCell(info) || !source.stateOf) return;
    int state = 0;
    if (!source.stateOf(info, state)) return;
    if (state != 0 && modifiedBold && modifiedBold()) info.bold = 1;
    // Bold looks at the whole state, the colour only at its low five bits. State 9 is bold when
    // the setting is on, but lies outside 0 to 7 and so takes colour 0.
    const int code = state & 0x1f;
    const wxColour colour = stateColour ? stateColour(code >= 0 && code <= 7 ? code : 0) : wxColour();
    wxDC& dc = *info.dc;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    const wxRect& cell = info.cellRect;
    dc.DrawRectangle(cell.x, cell.y, kBarWidth, cell.height);
    dc.DrawRectangle(cell.x + cell.width - kBarWidth, cell.y, kBarWidth, cell.height);
}

OptionCellRenderer::OptionCellRenderer(OptionCellSource source) {
    option.source = std::move(source);
    option.modifiedBold = [] { return appSettings().user.displayModifiedBold; };
    // The low byte is dropped: 0x11223344 gives red 0x11, green 0x22 and blue 0x33.
    option.stateColour = [](int code) {
        const uint32_t rgba = appSettings().user.stateColour(code);
        return wxColour(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8));
    };
}

void OptionCellRenderer::render(gw::GridCellRenderInfo& info) {
    prepare(info);
    renderSteps(info, gw::kStepDeflate | gw::kStepBackground | gw::kStepText);
}

void OptionCellRenderer::renderSteps(gw::GridCellRenderInfo& info, int steps) {
    if (steps & gw::kStepDeflate) option.insetStep(policy, info);
    if (steps & gw::kStepBackground) option.stateBarStep(policy, info);
    if (steps & gw::kStepText) policy.drawText(info);
}

int OptionCellRenderer::preferredWidth(gw::GridCellRenderInfo& info) {
    const int width = BasicGridCellRenderer::preferredWidth(info);
    return option.isValueCell(info) ? width + 2 * OptionCellRenderPolicy::kBarWidth : width;
}

wxRect OptionCellRenderer::contentRect(gw::GridCellRenderInfo& info) {
    if (!option.isValueCell(info)) return BasicGridCellRenderer::contentRect(info);
    // Narrows both rectangles in the info as well as the result: x 100 and width 80 become 104 and
    // 72.
    wxRect inner = info.cellRect;
    inner.x += OptionCellRenderPolicy::kBarWidth;
    inner.width -= 2 * OptionCellRenderPolicy::kBarWidth;
    info.cellRect = inner;
    info.contentRect = inner;
    return inner;
}
