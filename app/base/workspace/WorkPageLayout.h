#pragma once
// The two window-free rules of a work page: where a new window goes in the
// free space of the page, and the window titles of a page that is kept only
// as its archive (the tab menus list them without building the windows).

#include "framework/core/String.h"

#include <vector>

namespace vorn {

class Archive;

// Page geometry in client pixels, kept free of the window toolkit so that the
// placement rule runs without a display.
struct PagePoint {
    int x = 0;
    int y = 0;
    bool operator==(const PagePoint&) const = default;
};

struct PageSize {
    int width = 0;
    int height = 0;
    bool operator==(const PageSize&) const = default;
};

struct PageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PageRect&) const = default;
    PagePoint position() const { return {x, y}; }
    // True when the two share at least one pixel.
    bool intersects(const PageRect& o) const {
        return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.x + o.width && o.x < x + width &&
               y < o.y + o.height && o.y < y + height;
    }
};

// The free rectangles of a client area of that size once the others are
// taken out of it, sorted by their left edge. A rectangle cut by another
// one leaves its left, top, right and bottom parts; the right and bottom
// parts start on the last column or row of the other one.
std::vector<PageRect> freeRectangles(const PageSize& client, const std::vector<PageRect>& others);

// The top-left corner for a window of that size: (0, 0) on an empty page;
// else the first free rectangle (from the left) that the window fits
// exactly in one direction and within in the other, then the first it fits
// within; the fallback when none holds it. A window fits a free rectangle
// one pixel larger than the rectangle.
PagePoint freeSpacePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& fallback);

// The titles of the docked windows in the archive, which stands on a
// page's element: the "components" below it, depth first, every non-empty
// "title" of a docked window's views ("windows", or a single "info").
std::vector<String> archivedWindowTitles(Archive& archive);

}  // namespace vorn
