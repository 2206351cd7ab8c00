#include "framework/gui/grids/Canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

namespace vorn::gui::wx {

void Canvas::attachCallback(wxWindow* window, std::function<void(wxBitmap&)> draw) {
    m_window = window;
    m_draw = std::move(draw);
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_PAINT, &Canvas::onPaint, this);
    window->Bind(wxEVT_SIZE, &Canvas::onSize, this);
    redraw(true);
}

void Canvas::invalidate(bool refresh) {
    if (refresh && m_window) m_window->Refresh(true);
}

void Canvas::redraw(bool refresh) {
    m_dirty = true;
    invalidate(refresh);
}

void Canvas::paint(wxDC& dc) {
    if (!m_window) return;
    const wxSize size = m_window->GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    if (!m_bitmap.IsOk() || m_bitmap.GetSize() != size) {
        m_bitmap = wxBitmap(size.x, size.y, 24);
        m_dirty = true;
    }
    if (m_dirty) {
        m_dirty = false;
        if (m_draw) m_draw(m_bitmap);
    }
    dc.DrawBitmap(m_bitmap, 0, 0);
}

void Canvas::onPaint(wxPaintEvent& event) {
    (void)event;
    wxPaintDC dc(m_window);
    paint(dc);
}

void Canvas::onSize(wxSizeEvent& event) {
    m_dirty = true;
    if (m_window) m_window->Refresh(false);
    event.Skip();
}

}  // namespace vorn::gui::wx
