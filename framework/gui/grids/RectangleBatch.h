#pragma once
// Filled rectangles gathered by colour and drawn with one fill per colour.
// A cell grid paints thousands of small rectangles (backgrounds, outlines)
// in few colours; the toolkit's DC builds a path object, a brush pattern and
// a fill for each one, where the DC's Cairo context fills a whole colour's
// rectangles as one path of pixel-aligned boxes. A DC that does not paint
// through Cairo gets the same rectangles through DrawRectangle.
//
// The rectangles of one batch must not overlap (the order between colours
// is not kept). The storage is kept between paints. GUI thread only.

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class wxDC;

namespace vorn::gui::wx {

class RectangleBatch {
public:
    void add(const wxRect& rect, const wxColour& colour);
    // The one-pixel outline just inside rect, as four rectangles.
    void addOutline(const wxRect& rect, const wxColour& colour);
    bool empty() const { return m_count == 0; }
    // Draws every rectangle and empties the batch; the number of colours
    // drawn (each one brush or source change). The DC's pen and brush are
    // left transparent when it drew through them.
    int fill(wxDC& dc);

private:
    struct Group {
        uint32_t colour = 0;
        std::vector<wxRect> rects;
    };
    std::vector<Group> m_groups;
    std::unordered_map<uint32_t, std::size_t> m_index;
    std::size_t m_used = 0;
    std::size_t m_count = 0;
};

}  // namespace vorn::gui::wx
