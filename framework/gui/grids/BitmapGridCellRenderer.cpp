#include "framework/gui/grids/BitmapGridCellRenderer.h"

#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/AbstractGrid.h"

#include <wx/dc.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {
wxSize logicalSize(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return wxSize();
    return wxSize(static_cast<int>(bitmap.GetLogicalWidth()), static_cast<int>(bitmap.GetLogicalHeight()));
}
}  // namespace

AbstractBitmapGridCellRenderer::AbstractBitmapGridCellRenderer(int size) : m_bitmapBox(size, size) {}

void AbstractBitmapGridCellRenderer::render(GridCellRenderInfo& info) {
    prepare(info);
    renderBitmap(info, wxBitmap());
}

int AbstractBitmapGridCellRenderer::preferredWidth(GridCellRenderInfo& info) {
    return textWidth(info) + m_bitmapBox.x;
}

void AbstractBitmapGridCellRenderer::renderIcon(GridCellRenderInfo& info, const Icon& icon) {
    renderBitmap(info, icon.bitmap(static_cast<wxWindow*>(info.grid)));
}

void AbstractBitmapGridCellRenderer::renderBitmap(GridCellRenderInfo& info, const wxBitmap& bitmap) {
    m_bitmap = bitmap;
    policy.deflateRect(info);
    policy.drawBackground(info);
    const wxSize size = logicalSize(m_bitmap);
    const int width = std::max(m_bitmapBox.x, size.x);
    if (width > 0) {
        wxRect& content = info.contentRect;
        if (m_bitmap.IsOk()) {
            // Centred in the box, vertically in the content.
            const int x = content.x + (width - size.x) / 2;
            const int y = content.y + (content.height - size.y) / 2;
            info.dc->DrawBitmap(m_bitmap, x, y, true);
        }
        const int shift = std::min(content.width, width + m_margin);
        content.x += shift;
        content.width -= shift;
    }
    policy.drawText(info);
}

}  // namespace vorn::gui::wx
