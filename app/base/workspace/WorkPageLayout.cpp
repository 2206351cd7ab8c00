#include "app/base/workspace/WorkPageLayout.h"

#include "framework/core/Archive.h"

#include <algorithm>
#include <array>
#include <optional>

namespace vorn {

namespace {

// What is left of the area once the cuts are taken out of it: for each
// rectangle a cut meets, its parts left of, above, right of and below the
// cut, each as large as it goes, so that every empty rectangle lies in one.
std::vector<PageRect> uncoveredParts(const PageRect& area, const std::vector<PageRect>& cuts) {
    std::vector<PageRect> free{area};
    for (const PageRect& o : cuts) {
        std::vector<PageRect> next;
        const auto keep = [&next](int x, int y, int width, int height) {
            if (width > 0 && height > 0) next.push_back(PageRect{x, y, width, height});
        };
        for (const PageRect& f : free) {
            if (!f.intersects(o)) {
                next.push_back(f);
                continue;
            }
            if (o.x > f.x) keep(f.x, f.y, o.x - f.x, f.height);
            if (o.y > f.y) keep(f.x, f.y, f.width, o.y - f.y);
            const int r = o.x + o.width, fr = f.x + f.width;
            if (r < fr) keep(r, f.y, fr - r, f.height);
            const int b = o.y + o.height, fb = f.y + f.height;
            if (b < fb) keep(f.x, b, f.width, fb - b);
        }
        free = std::move(next);
    }
    return free;
}

}  // namespace

namespace {

std::vector<PageRect> freeRectanglesIn(const PageRect& area, const std::vector<PageRect>& others) {
    std::vector<PageRect> free = uncoveredParts(area, others);
    std::stable_sort(free.begin(), free.end(), [](const PageRect& a, const PageRect& b) { return a.x < b.x; });
    return free;
}

}  // namespace

std::vector<PageRect> freeRectangles(const PageSize& client, const std::vector<PageRect>& others) {
    return freeRectanglesIn(PageRect{0, 0, client.width, client.height}, others);
}

std::array<PageRect, 3> reachableSquares(const PageRect& r) {
    const int side = std::max(0, std::min({kReachableCorner, r.width, r.height}));
    const int right = r.x + r.width - side, bottom = r.y + r.height - side;
    return {PageRect{r.x, r.y, side, side}, PageRect{r.x, bottom, side, side}, PageRect{right, bottom, side, side}};
}

namespace {

bool onPage(const PageSize& client, const PageScroll& scroll, const PageRect& r) {
    const PagePoint& view = scroll.viewStart;
    return r.x >= 0 && r.y >= 0 && (scroll.x || (r.x >= view.x && r.x + r.width <= view.x + client.width)) &&
           (scroll.y || (r.y >= view.y && r.y + r.height <= view.y + client.height));
}

bool hasArea(const PageRect& r) { return r.width > 0 && r.height > 0; }

// What a new window must leave of each other window: one of its squares
// that none of the rest covers, where it has one; else, where a user's move
// or a page with no room left it without one, a square's worth of what
// shows of it (or, failing that, anything that shows), so that no window is
// ever covered whole.
struct Shown {
    std::vector<PageRect> squares;
    std::vector<PageRect> parts;
    bool usable = false;
};

bool holdsSquare(const PageRect& r, int side) { return r.width >= side && r.height >= side; }

std::vector<Shown> shownOfEach(const std::vector<PageRect>& others) {
    std::vector<Shown> shown(others.size());
    for (size_t i = 0; i < others.size(); ++i) {
        if (!hasArea(others[i])) continue;
        for (const PageRect& square : reachableSquares(others[i])) {
            bool covered = false;
            for (size_t j = 0; j < others.size() && !covered; ++j)
                covered = j != i && square.intersects(others[j]);
            if (!covered) shown[i].squares.push_back(square);
        }
        if (!shown[i].squares.empty()) continue;
        std::vector<PageRect> rest;
        for (size_t j = 0; j < others.size(); ++j)
            if (j != i) rest.push_back(others[j]);
        shown[i].parts = uncoveredParts(others[i], rest);
        const int side = reachableSquares(others[i])[0].width;
        shown[i].usable = std::any_of(shown[i].parts.begin(), shown[i].parts.end(),
                                      [side](const PageRect& part) { return holdsSquare(part, side); });
    }
    return shown;
}

bool keepsShowing(const Shown& theirs, const PageRect& window, int side) {
    if (!theirs.squares.empty())
        return std::any_of(theirs.squares.begin(), theirs.squares.end(),
                           [&](const PageRect& square) { return !square.intersects(window); });
    for (const PageRect& part : theirs.parts)
        for (const PageRect& left : uncoveredParts(part, {window}))
            if (!theirs.usable || holdsSquare(left, side)) return true;
    return theirs.parts.empty();
}

bool reachableBeside(const PageSize& client, const std::vector<PageRect>& others, const std::vector<Shown>& shown,
                     const PageRect& window, const PageScroll& scroll) {
    const std::array<PageRect, 3> squares = reachableSquares(window);
    if (squares[0].width <= 0) return false;
    const int pastRight = window.x + window.width - client.width, pastBottom = window.y + window.height - client.height;
    if ((pastRight > 0 && pastRight <= scroll.snapX) || (pastBottom > 0 && pastBottom <= scroll.snapY)) return false;
    const bool ownShows = std::any_of(squares.begin(), squares.end(), [&](const PageRect& square) {
        return onPage(client, scroll, square) &&
               std::none_of(others.begin(), others.end(), [&](const PageRect& o) { return square.intersects(o); });
    });
    if (!ownShows) return false;
    for (size_t i = 0; i < others.size(); ++i)
        if (!keepsShowing(shown[i], window, reachableSquares(others[i])[0].width)) return false;
    return true;
}

}  // namespace

bool isReachablePlace(const PageSize& client, const std::vector<PageRect>& others, const PageRect& window,
                      const PageScroll& scroll) {
    return reachableBeside(client, others, shownOfEach(others), window, scroll);
}

PagePoint reachablePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& wanted, const PageScroll& scroll) {
    const int w = window.width, h = window.height;
    const std::vector<Shown> shown = shownOfEach(others);
    if (reachableBeside(client, others, shown, PageRect{wanted.x, wanted.y, w, h}, scroll)) return wanted;
    const int side = reachableSquares(PageRect{0, 0, w, h})[0].width;
    // Each rule keeps the window's corner out of a box; the nearest place
    // lies where the wanted one does in each direction or on an edge of one
    // of the boxes: a square of it just beside another window, the window
    // just beside another one's square, a square of it at the client's edge.
    // What the page shows starts at its view start: its edges are places
    // too.
    const PagePoint& view = scroll.viewStart;
    std::vector<int> xs{wanted.x, 0, client.width - side, client.width - w, client.width + scroll.snapX + 1 - w,
                        view.x, view.x + client.width - side, view.x + client.width - w};
    std::vector<int> ys{wanted.y, 0, client.height - side, client.height - h, client.height + scroll.snapY + 1 - h,
                        view.y, view.y + client.height - side, view.y + client.height - h};
    for (const PageRect& o : others) {
        for (const int offset : {0, w - side}) xs.insert(xs.end(), {o.x - side - offset, o.x + o.width - offset});
        for (const int offset : {0, h - side}) ys.insert(ys.end(), {o.y - side - offset, o.y + o.height - offset});
        for (const PageRect& square : reachableSquares(o)) {
            xs.insert(xs.end(), {square.x - w, square.x + square.width});
            ys.insert(ys.end(), {square.y - h, square.y + square.height});
        }
    }
    // Beside what shows of a window with no clear square, or a square's
    // worth inside it.
    for (size_t i = 0; i < others.size(); ++i) {
        const int theirs = reachableSquares(others[i])[0].width;
        for (const PageRect& part : shown[i].parts) {
            xs.insert(xs.end(), {part.x - w, part.x + part.width, part.x + theirs, part.x + part.width - theirs - w});
            ys.insert(ys.end(), {part.y - h, part.y + part.height, part.y + theirs, part.y + part.height - theirs - h});
        }
    }
    const auto unique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs);
    unique(ys);
    // Inside the viewport first; only where it has no place, beyond it.
    for (const PageScroll& reach : {PageScroll{false, false, scroll.snapX, scroll.snapY, scroll.viewStart}, scroll}) {
        bool found = false;
        PagePoint best = wanted;
        long long bestDistance = 0;
        for (const int y : ys) {
            if (y < 0) continue;
            for (const int x : xs) {
                if (x < 0) continue;
                const long long dx = x - wanted.x, dy = y - wanted.y;
                const long long distance = dx * dx + dy * dy;
                if (found && (distance > bestDistance ||
                              (distance == bestDistance && (y > best.y || (y == best.y && x >= best.x)))))
                    continue;
                if (!reachableBeside(client, others, shown, PageRect{x, y, w, h}, reach)) continue;
                found = true;
                best = PagePoint{x, y};
                bestDistance = distance;
            }
        }
        if (found) return best;
    }
    return wanted;
}

namespace {

// The clear place whose corner lies nearest what the page shows (in it or
// on its edge first), then nearest the wanted one (ties: the higher, then
// the further left), in the page's space beyond what it shows: the free part of
// the page grown by the window's size past its views' and the viewport's far
// edges, in each direction it scrolls to. There the window covers no pixel
// of another, so each keeps all of itself; none where the page scrolls in
// neither direction.
std::optional<PagePoint> clearPlaceBeyond(const PageSize& client, const std::vector<PageRect>& others,
                                          const PageSize& window, const PagePoint& wanted, const PageScroll& scroll) {
    const int w = window.width, h = window.height;
    if (w <= 0 || h <= 0 || (!scroll.x && !scroll.y)) return std::nullopt;
    int right = scroll.viewStart.x + client.width, bottom = scroll.viewStart.y + client.height;
    for (const PageRect& o : others) {
        right = std::max(right, o.x + o.width);
        bottom = std::max(bottom, o.y + o.height);
    }
    const PageRect area{0, 0, scroll.x ? right + w : client.width, scroll.y ? bottom + h : client.height};
    const std::vector<Shown> shown = shownOfEach(others);
    const PagePoint& view = scroll.viewStart;
    // How far the corner lies from what the page shows, then from the
    // wanted place, then how high and how far left: smaller is better.
    const auto rank = [&](int x, int y) {
        const long long outX = std::max({0, view.x - x, x - (view.x + client.width)});
        const long long outY = std::max({0, view.y - y, y - (view.y + client.height)});
        const long long dx = x - wanted.x, dy = y - wanted.y;
        return std::array<long long, 4>{outX * outX + outY * outY, dx * dx + dy * dy, y, x};
    };
    std::optional<PagePoint> best;
    std::array<long long, 4> bestRank{};
    for (const PageRect& f : uncoveredParts(area, others)) {
        if (f.width < w || f.height < h) continue;
        const int lastX = f.x + f.width - w, lastY = f.y + f.height - h;
        // Nearest the wanted place within the part, at an edge of what the
        // page shows, or at an edge that a stretching page's snap leaves
        // alone.
        const int xs[] = {std::clamp(wanted.x, f.x, lastX), f.x, lastX, view.x, view.x + client.width,
                          view.x + client.width - w, client.width - w, client.width + scroll.snapX + 1 - w};
        const int ys[] = {std::clamp(wanted.y, f.y, lastY), f.y, lastY, view.y, view.y + client.height,
                          view.y + client.height - h, client.height - h, client.height + scroll.snapY + 1 - h};
        for (const int y : ys) {
            if (y < f.y || y > lastY) continue;
            for (const int x : xs) {
                if (x < f.x || x > lastX) continue;
                const std::array<long long, 4> ranked = rank(x, y);
                if (best && ranked >= bestRank) continue;
                if (!reachableBeside(client, others, shown, PageRect{x, y, w, h}, scroll)) continue;
                best = PagePoint{x, y};
                bestRank = ranked;
            }
        }
    }
    return best;
}

}  // namespace

PagePoint freeSpacePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& fallback, const PageScroll& scroll) {
    if (others.empty()) return PagePoint{0, 0};
    const std::vector<PageRect> free = freeRectanglesIn(
        PageRect{scroll.viewStart.x, scroll.viewStart.y, client.width, client.height}, others);
    const int w = window.width, h = window.height;
    // A free rectangle holds the window without touching another one; the
    // check keeps the rule of the page whatever the rectangles are.
    const auto takes = [&](const PageRect& f) {
        return isReachablePlace(client, others, PageRect{f.x, f.y, w, h}, scroll);
    };
    for (const PageRect& f : free)
        if (((w == f.width && h <= f.height) || (h == f.height && w <= f.width)) && takes(f)) return f.position();
    for (const PageRect& f : free)
        if (w <= f.width && h <= f.height && takes(f)) return f.position();
    // Where the page scrolls, beside or below what it shows rather than over
    // another window: every earlier window stays whole under the pointer
    // (a grid's every cell), and the page is scrolled to the new one.
    if (const std::optional<PagePoint> clear = clearPlaceBeyond(client, others, window, fallback, scroll)) return *clear;
    // Over other windows only with a square of it in sight: a click on one
    // of them then still leaves a part in sight that brings it back.
    const PageScroll inSight{false, false, scroll.snapX, scroll.snapY, scroll.viewStart};
    const PagePoint near = reachablePosition(client, others, window, fallback, inSight);
    if (isReachablePlace(client, others, PageRect{near.x, near.y, w, h}, inSight)) return near;
    return reachablePosition(client, others, window, fallback, scroll);
}

namespace {

void appendTitle(Archive& archive, std::vector<String>& titles) {
    String title;
    archiveStringAttribute(archive, L"title", title);
    if (!title.empty()) titles.push_back(title);
}

void walkComponents(Archive& archive, std::vector<String>& titles) {
    ArchiveElement components(archive, L"components");
    if (!components) return;
    ArchiveElementIterator each(archive, String("component"));
    while (each.next()) {
        String className;
        archiveStringAttribute(archive, L"class", className);
        if (className == "DockedWindow") {
            if (archive.hasChild(L"windows")) {
                ArchiveElement windows(archive, L"windows");
                if (windows) {
                    ArchiveElementIterator infos(archive, String("info"));
                    while (infos.next()) appendTitle(archive, titles);
                }
            } else if (archive.hasChild(L"info")) {
                ArchiveElement info(archive, L"info");
                if (info) appendTitle(archive, titles);
            }
        }
        walkComponents(archive, titles);
    }
}

}  // namespace

std::vector<String> archivedWindowTitles(Archive& archive) {
    std::vector<String> titles;
    walkComponents(archive, titles);
    return titles;
}

}  // namespace vorn
