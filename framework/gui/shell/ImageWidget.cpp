/*
 * Shows an icon centred in a panel by keeping a bitmap made from it, which is renewed on each
 * resize and icon change and drawn by the paint callback.
 */
#include "framework/gui/shell/ImageWidget.h"

#include <wx/dc.h>

namespace vorn::gui::wx {

ImageWidget::ImageWidget(wxWindow* parent, const Icon& icon, long style)
    : Panel(parent, "vornpanel", style), m_icon(icon) {
    setPaintCallback(this, [](void* context, wxDC& dc) { static_cast<ImageWidget*>(context)->draw(dc); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        rebuild();
        Refresh();
        event.Skip();
    });
    // The bitmap has to exist before its size can become the panel's.
    rebuild();
    if (m_bitmap.IsOk()) {
        const wxSize size = m_bitmap.GetLogicalSize();
        SetMinSize(size);
        SetSize(size);
    }
}

// An icon that yields no bitmap leaves the former minimum size in place and paints as an empty
// panel.
void ImageWidget::setIcon(const Icon& icon) {
    m_icon = icon;
    rebuild();
    if (m_bitmap.IsOk()) SetMinSize(m_bitmap.GetLogicalSize());
    Refresh();
}

void ImageWidget::rebuild() {
    m_bitmap = m_icon.bitmap(static_cast<wxWindow*>(this));
}

void ImageWidget::draw(wxDC& dc) {
    dc.Clear();
    if (!m_bitmap.IsOk())
        return;
    const wxSize client = GetClientSize();
    const wxSize size = m_bitmap.GetLogicalSize();
    // A panel smaller than the bitmap crops it evenly: 32 against 48 gives an offset of -8.
    dc.DrawBitmap(m_bitmap, (client.x - size.x) / 2, (client.y - size.y) / 2, true);
}

}  // namespace vorn::gui::wx
