#pragma once
// The two window-free rules of a work page: where a new window goes in the
// free space of the page, and the window titles of a page that is kept only
// as its archive (the tab menus list them without building the windows).

#include "framework/core/String.h"

#include <array>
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
// parts start on the first column or row past the other one, so that a
// window in a free rectangle covers no pixel of another.
std::vector<PageRect> freeRectangles(const PageSize& client, const std::vector<PageRect>& others);

// The directions in which the page scrolls: there a place beyond the
// viewport's edge can be scrolled to, so it is a place too.
struct PageScroll {
    bool x = true;
    bool y = true;
    // A page that stretches its windows with it pulls a window's far edge
    // that passes the viewport's edge by up to this many pixels back to
    // that edge (so that a scroll bar coming and going changes nothing),
    // which would move the squares of a window placed there: no window is
    // placed so.
    int snapX = 0;
    int snapY = 0;
    // The page's point at the viewport's top-left corner, where the user
    // has scrolled it to: what the page shows is the client area from
    // there.
    PagePoint viewStart = {};
};

// The top-left corner for a window of that size: (0, 0) on an empty page;
// else the first free rectangle (from the left) of what the page shows
// (the client area from the scroll's view start) that the window fits
// exactly in one direction and within in the other, then the first it fits
// within, each only where the window is reachable there (isReachablePlace).
// Where none holds it, the clear place nearest what the page shows, then
// nearest the fallback, beside or below the others where the page scrolls,
// covering none of them. Only on a page that scrolls in neither direction
// the fallback or the reachable place nearest to it with a square of the
// window inside what the page shows (see reachablePosition), over other
// windows, and failing that the nearest reachable place anywhere.
PagePoint freeSpacePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& fallback, const PageScroll& scroll = {});

// The side of the squares of a window that a click raises it by: the
// title bar's start, where the title's text begins (the body's top-left
// corner where it shows no title bar), and the body's two bottom corners.
// The caption's buttons sit at the title bar's other end, where a click
// would act on the window instead of raising it, so that end never counts.
// It is the cascade's step: windows of one size cascaded by it stay
// reachable.
inline constexpr int kReachableCorner = 20;

// Those squares of a window: top-left, bottom-left, bottom-right.
std::array<PageRect, 3> reachableSquares(const PageRect& window);

// True when a window at that place keeps the page reachable: one of its
// squares lies on the page (inside what it shows, or beyond its edge
// where the page scrolls) and outside every other window, and each other
// window that has a square clear of the rest keeps one clear of it too. A
// window with none (moved there by its user) keeps a square's worth of
// what shows of it, or where nothing that large shows, some of it.
// Where every window was so placed, each one has a square that no other
// covers, so no stacking of them hides one.
bool isReachablePlace(const PageSize& client, const std::vector<PageRect>& others, const PageRect& window,
                      const PageScroll& scroll = {});

// The place nearest to the wanted one (ties: the higher, then the further
// left) where a window of that size is reachable beside the others, first
// with its square inside what the page shows, then anywhere it scrolls
// to; the wanted place itself when it is reachable, and when no place is.
PagePoint reachablePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& wanted, const PageScroll& scroll = {});

// The titles of the docked windows in the archive, which stands on a
// page's element: the "components" below it, depth first, every non-empty
// "title" of a docked window's views ("windows", or a single "info").
std::vector<String> archivedWindowTitles(Archive& archive);

}  // namespace vorn
