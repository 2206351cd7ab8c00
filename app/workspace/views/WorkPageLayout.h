#pragma once
// The two window-free rules of a work page: where a new window goes in the
// free space of the page, and the window titles of a page that is kept only
// as its archive (the tab menus list them without building the windows).

#include "framework/core/String.h"

#include <wx/gdicmn.h>

#include <vector>

namespace vorn {

class Archive;

// The free rectangles of a client area of that size once the others are
// taken out of it, sorted by their left edge. A rectangle cut by another
// one leaves its left, top, right and bottom parts; the right and bottom
// parts start on the last column or row of the other one.
std::vector<wxRect> freeRectangles(const wxSize& client, const std::vector<wxRect>& others);

// The top-left corner for a window of that size: (0, 0) on an empty page;
// else the first free rectangle (from the left) that the window fits
// exactly in one direction and within in the other, then the first it fits
// within; (20, 20) when none holds it. A window fits a free rectangle one
// pixel larger than the rectangle.
wxPoint freeSpacePosition(const wxSize& client, const std::vector<wxRect>& others, const wxSize& window);

// The titles of the docked windows in the archive, which stands on a
// page's element: the "components" below it, depth first, every non-empty
// "title" of a docked window's views ("windows", or a single "info").
std::vector<String> archivedWindowTitles(Archive& archive);

}  // namespace vorn
