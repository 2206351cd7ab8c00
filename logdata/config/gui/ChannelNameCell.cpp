/*
 * Measures and draws channel names in grid cells, with room for an icon at the left. The policy
 * works out the margin and shifts the text, and the renderer runs the policy's steps in order and
 * adds the frame. The steps hand their result on by changing the cell info's content rectangle in
 * place, so their order matters.
 */
#include "logdata/config/gui/ChannelNameCell.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/dc.h>
#include <wx/window.h>

#include <algorithm>

namespace yev {

int ChannelNameCellPolicy::iconMargin(wxDC& dc) const {
    // With the default icon width this is 19 + 16 = 35 pixels at 96 DPI and 70 at twice that
    // scale.
    return vorn::gui::wx::dcScaleInt(dc, 19) + vorn::gui::wx::dcScaleInt(dc, iconWidth);
}

wxSize ChannelNameCellPolicy::bestSize(vorn::gui::wx::GridCellRenderInfo& cell) const {
    // Text cannot be measured without a device context.
    if (!cell.dc) return wxSize(0, 0);
    wxSize size = cell.dc->GetTextExtent(cell.text);
    // Must use the same margin as decorate, or a column sized to fit would cut off its names.
    size.x += 2 * horizontalMargin + iconMargin(*cell.dc);
    size.y += 2 * verticalMargin;
    return size;
}

void ChannelNameCellPolicy::decorate(vorn::gui::wx::GridCellRenderInfo& cell) {
    if (!cell.dc) return;
    const int margin = iconMargin(*cell.dc);
    cell.contentRect.x += margin;
    // A cell narrower than the margin gets width 0: 20 - 35 would otherwise give -15.
    cell.contentRect.width = std::max(0, cell.contentRect.width - margin);
}

const std::vector<vorn::gui::wx::Icon>& ChannelNameCellPolicy::icons() {
    // An empty list means not loaded yet. Each name adds an entry whatever the lookup finds, so
    // the positions follow the names.
    if (m_icons.empty()) {
        static const char* const names[] = {"distance.png", "log-channel.png", "formula.png",
                                            "timer.png",    "adjustment.png",  "channels.png"};
        for (const char* name : names)
            m_icons.push_back(vorn::gui::wx::findPngSilently(vorn::String(name)));
    }
    return m_icons;
}

void LogChannelSelectionCellRenderer::render(vorn::gui::wx::GridCellRenderInfo& info) {
    prepare(info);
    m_policy.deflateRect(info);
    m_policy.drawBackground(info);
    // Comes after the background, so the shift affects the text only.
    m_policy.decorate(info);
    m_policy.drawText(info);
    drawFrame(info);
}

int LogChannelSelectionCellRenderer::preferredHeight(wxWindow* grid) {
    return grid->GetCharHeight() + 2 * m_policy.verticalMargin;
}

int LogChannelSelectionCellRenderer::preferredWidth(vorn::gui::wx::GridCellRenderInfo& info) {
    return m_policy.bestSize(info).x;
}

wxRect LogChannelSelectionCellRenderer::contentRect(vorn::gui::wx::GridCellRenderInfo& info) {
    m_policy.deflateRect(info);
    m_policy.decorate(info);
    return info.contentRect;
}

wxSize LogChannelSelectionCellRenderer::textExtent(vorn::gui::wx::GridCellRenderInfo& info) {
    return m_policy.bestSize(info);
}

void LogChannelSelectionCellRenderer::renderSteps(vorn::gui::wx::GridCellRenderInfo& info, int steps) {
    if (steps & vorn::gui::wx::kStepDeflate) m_policy.deflateRect(info);
    if (steps & vorn::gui::wx::kStepBackground) m_policy.drawBackground(info);
    if (steps & vorn::gui::wx::kStepText) {
        // The margin belongs to the text step, so names drawn step by step line up with those from
        // render.
        m_policy.decorate(info);
        m_policy.drawText(info);
    }
}

void LogChannelSelectionCellRenderer::drawFrame(vorn::gui::wx::GridCellRenderInfo& info) {
    if (!info.dc || !m_policy.pen.IsOk() || m_policy.pen.GetStyle() == wxPENSTYLE_TRANSPARENT) return;
    info.dc->SetPen(m_policy.pen);
    // A filled rectangle would cover the text drawn before it.
    info.dc->SetBrush(*wxTRANSPARENT_BRUSH);
    info.dc->DrawRectangle(info.cellRect);
}

}  // namespace yev
