#include "logdata/config/gui/ChannelNameCell.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/dc.h>

#include <algorithm>

namespace yev {

int ChannelNameCellPolicy::iconMargin(wxDC& dc) const {
    return vorn::gui::wx::dcScaleInt(dc, 19) + vorn::gui::wx::dcScaleInt(dc, iconWidth);
}

wxSize ChannelNameCellPolicy::bestSize(vorn::gui::wx::GridCellRenderInfo& cell) const {
    if (!cell.dc) return wxSize(0, 0);
    wxSize size = cell.dc->GetTextExtent(cell.text);
    size.x += 2 * horizontalMargin + iconMargin(*cell.dc);
    size.y += 2 * verticalMargin;
    return size;
}

void ChannelNameCellPolicy::decorate(vorn::gui::wx::GridCellRenderInfo& cell) {
    if (!cell.dc) return;
    const int margin = iconMargin(*cell.dc);
    cell.contentRect.x += margin;
    cell.contentRect.width = std::max(0, cell.contentRect.width - margin);
}

const std::vector<vorn::gui::wx::Icon>& ChannelNameCellPolicy::icons() {
    if (m_icons.empty()) {
        static const char* const names[] = {"distance.png", "log-channel.png", "formula.png",
                                            "timer.png",    "adjustment.png",  "channels.png"};
        for (const char* name : names)
            m_icons.push_back(vorn::gui::wx::findPngSilently(vorn::String(name)));
    }
    return m_icons;
}

}  // namespace yev
