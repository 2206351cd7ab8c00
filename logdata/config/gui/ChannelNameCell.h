#pragma once
// How channel lists draw a channel's name: the text cell with a margin at
// its left for a channel-kind icon. The margin is kept for every name so
// that the names line up; the icons are loaded once, but none is drawn yet,
// as no list tells the kinds apart.

#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/GridCellRenderer.h"

#include <vector>

class wxDC;

namespace yev {

class LogContext;

struct ChannelNameCellPolicy : vorn::gui::wx::BasicGridCellRenderPolicy {
    // Pixels at 96 DPI.
    explicit ChannelNameCellPolicy(int iconWidth = 16) : iconWidth(iconWidth) {}

    // 19 pixels plus the icon width, each at 96 DPI, at the DC's scale.
    int iconMargin(wxDC& dc) const;
    // The text's size with the cell margins, widened by the icon margin.
    wxSize bestSize(vorn::gui::wx::GridCellRenderInfo& cell) const;
    // Moves the text rectangle right by the icon margin.
    void decorate(vorn::gui::wx::GridCellRenderInfo& cell);
    // "distance.png", "log-channel.png", "formula.png", "timer.png",
    // "adjustment.png", "channels.png"; loaded on first use.
    const std::vector<vorn::gui::wx::Icon>& icons();

    int iconWidth;

private:
    std::vector<vorn::gui::wx::Icon> m_icons;
};

// Draws the channel names of a log context's channel list (the channel
// selection dialog's grid): the background, the name right of the icon
// margin, and the frame in the policy's pen when it has one. Selected rows
// keep the margin, so the names stay in line.
class LogChannelSelectionCellRenderer : public vorn::gui::wx::GridCellRenderer {
public:
    explicit LogChannelSelectionCellRenderer(LogContext* context, int iconWidth = 16)
        : m_context(context), m_policy(iconWidth) {}

    void render(vorn::gui::wx::GridCellRenderInfo& info) override;
    int preferredHeight(wxWindow* grid) override;
    int preferredWidth(vorn::gui::wx::GridCellRenderInfo& info) override;
    // The text's place, right of the icon margin.
    wxRect contentRect(vorn::gui::wx::GridCellRenderInfo& info) override;
    wxSize textExtent(vorn::gui::wx::GridCellRenderInfo& info) override;
    void renderSteps(vorn::gui::wx::GridCellRenderInfo& info, int steps) override;

    LogContext* context() const { return m_context; }
    ChannelNameCellPolicy& policy() { return m_policy; }

private:
    void drawFrame(vorn::gui::wx::GridCellRenderInfo& info);

    LogContext* m_context;
    ChannelNameCellPolicy m_policy;
};

}  // namespace yev
