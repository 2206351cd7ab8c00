#include "app/base/workspace/WorkPageLayout.h"

#include "framework/core/Archive.h"

#include <algorithm>
#include <array>

namespace vorn {

std::vector<PageRect> freeRectangles(const PageSize& client, const std::vector<PageRect>& others) {
    std::vector<PageRect> free{PageRect{0, 0, client.width, client.height}};
    for (const PageRect& o : others) {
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
            const int r = o.x + o.width - 1, fr = f.x + f.width - 1;
            if (r < fr) keep(r, f.y, fr - r, f.height);
            const int b = o.y + o.height - 1, fb = f.y + f.height - 1;
            if (b < fb) keep(f.x, b, f.width, fb - b);
        }
        free = std::move(next);
    }
    std::stable_sort(free.begin(), free.end(), [](const PageRect& a, const PageRect& b) { return a.x < b.x; });
    return free;
}

PagePoint freeSpacePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& fallback, const PageScroll& scroll) {
    if (others.empty()) return PagePoint{0, 0};
    const std::vector<PageRect> free = freeRectangles(client, others);
    const int w = window.width, h = window.height;
    for (const PageRect& f : free)
        if ((w == f.width + 1 && h <= f.height + 1) || (h == f.height + 1 && w <= f.width + 1)) return f.position();
    for (const PageRect& f : free)
        if (w <= f.width + 1 && h <= f.height + 1) return f.position();
    return reachablePosition(client, others, window, fallback, scroll);
}

std::array<PageRect, 3> reachableSquares(const PageRect& r) {
    const int side = std::max(0, std::min({kReachableCorner, r.width, r.height}));
    const int right = r.x + r.width - side, bottom = r.y + r.height - side;
    return {PageRect{r.x, r.y, side, side}, PageRect{r.x, bottom, side, side}, PageRect{right, bottom, side, side}};
}

namespace {

bool onPage(const PageSize& client, const PageScroll& scroll, const PageRect& r) {
    return r.x >= 0 && r.y >= 0 && (scroll.x || r.x + r.width <= client.width) &&
           (scroll.y || r.y + r.height <= client.height);
}

bool hasArea(const PageRect& r) { return r.width > 0 && r.height > 0; }

// The squares of each other window that none of the rest covers: a new
// window must leave one of them clear where there is one.
std::vector<std::vector<PageRect>> clearSquares(const std::vector<PageRect>& others) {
    std::vector<std::vector<PageRect>> clear(others.size());
    for (size_t i = 0; i < others.size(); ++i) {
        if (!hasArea(others[i])) continue;
        for (const PageRect& square : reachableSquares(others[i])) {
            bool covered = false;
            for (size_t j = 0; j < others.size() && !covered; ++j)
                covered = j != i && square.intersects(others[j]);
            if (!covered) clear[i].push_back(square);
        }
    }
    return clear;
}

bool reachableBeside(const PageSize& client, const std::vector<PageRect>& others,
                     const std::vector<std::vector<PageRect>>& clear, const PageRect& window, const PageScroll& scroll) {
    const std::array<PageRect, 3> squares = reachableSquares(window);
    if (squares[0].width <= 0) return false;
    const bool ownShows = std::any_of(squares.begin(), squares.end(), [&](const PageRect& square) {
        return onPage(client, scroll, square) &&
               std::none_of(others.begin(), others.end(), [&](const PageRect& o) { return square.intersects(o); });
    });
    if (!ownShows) return false;
    for (const std::vector<PageRect>& theirs : clear)
        if (!theirs.empty() &&
            std::all_of(theirs.begin(), theirs.end(), [&](const PageRect& square) { return square.intersects(window); }))
            return false;
    return true;
}

}  // namespace

bool isReachablePlace(const PageSize& client, const std::vector<PageRect>& others, const PageRect& window,
                      const PageScroll& scroll) {
    return reachableBeside(client, others, clearSquares(others), window, scroll);
}

PagePoint reachablePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& wanted, const PageScroll& scroll) {
    const int w = window.width, h = window.height;
    const std::vector<std::vector<PageRect>> clear = clearSquares(others);
    if (reachableBeside(client, others, clear, PageRect{wanted.x, wanted.y, w, h}, scroll)) return wanted;
    const int side = reachableSquares(PageRect{0, 0, w, h})[0].width;
    // Each rule keeps the window's corner out of a box; the nearest place
    // lies where the wanted one does in each direction or on an edge of one
    // of the boxes: a square of it just beside another window, the window
    // just beside another one's square, a square of it at the client's edge.
    std::vector<int> xs{wanted.x, 0, client.width - side, client.width - w};
    std::vector<int> ys{wanted.y, 0, client.height - side, client.height - h};
    for (const PageRect& o : others) {
        for (const int offset : {0, w - side}) xs.insert(xs.end(), {o.x - side - offset, o.x + o.width - offset});
        for (const int offset : {0, h - side}) ys.insert(ys.end(), {o.y - side - offset, o.y + o.height - offset});
        for (const PageRect& square : reachableSquares(o)) {
            xs.insert(xs.end(), {square.x - w, square.x + square.width});
            ys.insert(ys.end(), {square.y - h, square.y + square.height});
        }
    }
    const auto unique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs);
    unique(ys);
    // Inside the viewport first; only where it has no place, beyond it.
    for (const PageScroll& reach : {PageScroll{false, false}, scroll}) {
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
                if (!reachableBeside(client, others, clear, PageRect{x, y, w, h}, reach)) continue;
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
