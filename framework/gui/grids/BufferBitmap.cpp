/*
 * Keeps one bitmap whose capacity grows per dimension and is reallocated when a request exceeds
 * it: after 800 x 600, a request for 900 x 400 allocates 900 x 600.
 */
#include "framework/gui/grids/BufferBitmap.h"

#include <wx/window.h>

namespace vorn::gui::wx {

bool BufferBitmap::ensureSize(int width, int height, int depth) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool changed = width != m_width || height != m_height;
    bool grew = false;
    if (width > m_capacityWidth) {
        m_capacityWidth = width;
        grew = true;
    }
    if (height > m_capacityHeight) {
        m_capacityHeight = height;
        grew = true;
    }
    // A new bitmap does not carry the old contents over. Growth past the capacity also exceeds the
    // size in use, so the result is then true and tells the caller to redraw.
    if (grew || (!m_bitmap.IsOk() && m_capacityWidth > 0 && m_capacityHeight > 0)) create(depth);
    m_width = width;
    m_height = height;
    return changed;
}

void BufferBitmap::reset() {
    m_capacityWidth = m_capacityHeight = 0;
    m_width = m_height = 0;
    if (m_bitmap.IsOk()) m_bitmap = wxBitmap();
}

void BufferBitmap::create(int depth) {
    // The 64-bit product cannot overflow for large sizes.
    if (int64_t(m_capacityWidth) * m_capacityHeight <= 0) {
        m_bitmap = wxBitmap();
        return;
    }
    wxBitmap bitmap;
    if (m_window)
        bitmap.CreateWithDIPSize(m_capacityWidth, m_capacityHeight, m_window->GetDPIScaleFactor(), depth);
    else
        bitmap.Create(m_capacityWidth, m_capacityHeight, depth);
    if (depth == 32) bitmap.UseAlpha();
    m_bitmap = bitmap;
    ++m_allocations;
}

}  // namespace vorn::gui::wx
