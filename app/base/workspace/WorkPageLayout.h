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
// within. A window fits a free rectangle one pixel larger than the
// rectangle. Where none holds it, the fallback when the window is
// reachable there, else the reachable place nearest to it (see
// reachablePosition).
PagePoint freeSpacePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& fallback);

// The side of the square at a top corner of a window (its title bar's end)
// that must stay clear of each earlier window, so that a click there
// reaches it whichever earlier window was raised last. It is the cascade's
// step: windows of one size cascaded by it stay reachable.
inline constexpr int kReachableCorner = 20;

// True when a window at that place can be reached beside the others: its
// top-left or top-right corner square (kReachableCorner) lies inside the
// client area and outside each other window, no other window lies wholly
// inside it, and each other window keeps one of its own top corner squares
// clear of it.
bool isReachablePlace(const PageSize& client, const std::vector<PageRect>& others, const PageRect& window);

// The place nearest to the wanted one (ties: the higher, then the further
// left) where a window of that size is reachable beside the others; the
// wanted place itself when it is, and when no place is.
PagePoint reachablePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& wanted);

// The titles of the docked windows in the archive, which stands on a
// page's element: the "components" below it, depth first, every non-empty
// "title" of a docked window's views ("windows", or a single "info").
std::vector<String> archivedWindowTitles(Archive& archive);

}  // namespace vorn
