#include "framework/gui/grids/RectangleBatch.h"

#include "framework/gui/grids/GridTextLayouts.h"

#include <cairo.h>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

namespace vorn::gui::wx {

namespace {

uint32_t packed(const wxColour& c) {
    return (uint32_t(c.Alpha()) << 24) | (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | uint32_t(c.Blue());
}

}  // namespace

void RectangleBatch::add(const wxRect& rect, const wxColour& colour) {
    if (rect.width <= 0 || rect.height <= 0 || !colour.IsOk()) return;
    const uint32_t key = packed(colour);
    auto found = m_index.find(key);
    std::size_t slot;
    if (found != m_index.end()) {
        slot = found->second;
    } else {
        slot = m_used++;
        if (slot == m_groups.size()) m_groups.emplace_back();
        m_groups[slot].colour = key;
        m_groups[slot].rects.clear();
        m_index.emplace(key, slot);
    }
    m_groups[slot].rects.push_back(rect);
    ++m_count;
}

void RectangleBatch::addOutline(const wxRect& r, const wxColour& colour) {
    if (r.width <= 0 || r.height <= 0) return;
    add(wxRect(r.x, r.y, r.width, 1), colour);
    if (r.height > 1) add(wxRect(r.x, r.GetBottom(), r.width, 1), colour);
    if (r.height > 2) {
        add(wxRect(r.x, r.y + 1, 1, r.height - 2), colour);
        if (r.width > 1) add(wxRect(r.GetRight(), r.y + 1, 1, r.height - 2), colour);
    }
}

int RectangleBatch::fill(wxDC& dc) {
    const int colours = int(m_used);
    if (cairo_t* cr = cairoContextOf(dc)) {
        cairo_save(cr);
        cairo_new_path(cr);
        for (std::size_t i = 0; i < m_used; ++i) {
            const Group& g = m_groups[i];
            cairo_set_source_rgba(cr, ((g.colour >> 16) & 0xFF) / 255.0, ((g.colour >> 8) & 0xFF) / 255.0,
                                  (g.colour & 0xFF) / 255.0, ((g.colour >> 24) & 0xFF) / 255.0);
            for (const wxRect& r : g.rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    } else if (m_used > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (std::size_t i = 0; i < m_used; ++i) {
            const Group& g = m_groups[i];
            dc.SetBrush(wxBrush(wxColour((g.colour >> 16) & 0xFF, (g.colour >> 8) & 0xFF, g.colour & 0xFF,
                                         (g.colour >> 24) & 0xFF)));
            for (const wxRect& r : g.rects) dc.DrawRectangle(r);
        }
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    }
    m_index.clear();
    m_used = 0;
    m_count = 0;
    return colours;
}

}  // namespace vorn::gui::wx
