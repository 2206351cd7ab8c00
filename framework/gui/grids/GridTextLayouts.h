#pragma once
// Cell texts drawn through cached Pango layouts. Laying out a text (Pango's
// itemising, line breaking and HarfBuzz's shaping) costs more than drawing
// it, and a grid repaints the same texts again and again: on selection,
// hover and focus changes, after a model refresh. The toolkit builds and
// drops a layout for every DrawText; here one layout per (font, text) is
// kept in a bounded most-recently-used cache and only drawn again. A
// one-line Latin or numeric text that the font covers skips the layout: it
// is shaped in one call into a glyph string, which is kept instead and
// drawn at the layout's baseline with the layout's pixels. GUI thread only.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>

class wxDC;
typedef struct _cairo cairo_t;

namespace vorn::gui::wx {

// The DC's Cairo context, or null when it draws some other way.
cairo_t* cairoContextOf(wxDC& dc);

// Draws one line of text with its top-left corner at (x, y), pixel for
// pixel as wxDC::DrawText does, straight through the DC's graphics context:
// the toolkit's DrawText lays the text out a second time to grow the DC's
// bounding box, which no grid reads. A DC without a graphics context, with
// a solid text background, mirrored or right to left, and a text of
// several lines take the toolkit's DrawText.
void drawTextAt(wxDC& dc, const wxString& text, int x, int y);

class GridTextLayouts {
public:
    // The process-wide cache the grid renderers use.
    static GridTextLayouts& shared();

    explicit GridTextLayouts(std::size_t capacity = 4096);
    ~GridTextLayouts();
    GridTextLayouts(const GridTextLayouts&) = delete;
    GridTextLayouts& operator=(const GridTextLayouts&) = delete;

    // Draws one line of text with its top-left corner at (x, y) in the DC's
    // font and text colour, as wxDC::DrawText does; false (nothing drawn)
    // when the DC does not paint through Cairo or the text needs the
    // toolkit's own handling (a solid text background, several lines, an
    // underlined or struck-through font).
    bool draw(wxDC& dc, const wxString& text, int x, int y);
    // As draw, from the text's glyphs kept as a coverage mask after its
    // first drawing: for texts drawn again and again at whole-pixel
    // positions (a transformed DC takes draw's path).
    bool drawMasked(wxDC& dc, const wxString& text, int x, int y);
    // The text's extent in the DC's font; false as for draw.
    bool extent(wxDC& dc, const wxString& text, wxSize& out);

    // Off: draw and extent answer false and callers use the toolkit's
    // path (the benchmark measures both).
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    std::size_t size() const;
    std::size_t capacity() const { return m_capacity; }
    // Layouts made since construction (cache misses).
    std::size_t made() const { return m_made; }
    // Of those, the texts shaped alone (see shapeAlone in the source).
    std::size_t shapedAlone() const;
    void clear();

    struct Impl;

private:
    Impl* m_impl;
    std::size_t m_capacity;
    std::size_t m_made = 0;
    bool m_enabled = true;
};

}  // namespace vorn::gui::wx
