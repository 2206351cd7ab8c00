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
                            const PagePoint& fallback) {
    if (others.empty()) return PagePoint{0, 0};
    const std::vector<PageRect> free = freeRectangles(client, others);
    const int w = window.width, h = window.height;
    for (const PageRect& f : free)
        if ((w == f.width + 1 && h <= f.height + 1) || (h == f.height + 1 && w <= f.width + 1)) return f.position();
    for (const PageRect& f : free)
        if (w <= f.width + 1 && h <= f.height + 1) return f.position();
    return reachablePosition(client, others, window, fallback);
}

namespace {

bool contains(const PageRect& outer, const PageRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool insideClient(const PageSize& client, const PageRect& r) {
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= client.width && r.y + r.height <= client.height;
}

// The squares at the two ends of a window's title bar.
std::array<PageRect, 2> topCorners(const PageRect& r) {
    const int side = std::min({kReachableCorner, r.width, r.height});
    return {PageRect{r.x, r.y, side, side}, PageRect{r.x + r.width - side, r.y, side, side}};
}

}  // namespace

bool isReachablePlace(const PageSize& client, const std::vector<PageRect>& others, const PageRect& window) {
    const int side = std::min({kReachableCorner, window.width, window.height});
    if (side <= 0) return false;
    const std::array<PageRect, 2> corners = topCorners(window);
    for (const PageRect& o : others) {
        if (o.width <= 0 || o.height <= 0) continue;
        if (contains(window, o)) return false;
        // Leaving a sliver of an earlier window is not enough to click it:
        // one end of its title bar must stay clear of the new one.
        const std::array<PageRect, 2> theirs = topCorners(o);
        if (std::all_of(theirs.begin(), theirs.end(), [&](const PageRect& c) { return c.intersects(window); }))
            return false;
        if (std::none_of(std::begin(corners), std::end(corners),
                         [&](const PageRect& c) { return insideClient(client, c) && !c.intersects(o); }))
            return false;
    }
    // Alone on the page a corner must still show.
    return std::any_of(std::begin(corners), std::end(corners),
                       [&](const PageRect& c) { return insideClient(client, c); });
}

PagePoint reachablePosition(const PageSize& client, const std::vector<PageRect>& others, const PageSize& window,
                            const PagePoint& wanted) {
    const int w = window.width, h = window.height;
    if (isReachablePlace(client, others, PageRect{wanted.x, wanted.y, w, h})) return wanted;
    const int side = std::min({kReachableCorner, w, h});
    // The nearest place lies where the wanted one does in each direction,
    // or on an edge where one of the rules starts or stops holding: a
    // corner square just beside another window, the window just past
    // covering another one, or a corner at the client's edge.
    std::vector<int> xs{wanted.x, 0, client.width - w, client.width - side};
    std::vector<int> ys{wanted.y, 0, client.height - side};
    for (const PageRect& o : others) {
        const int theirSide = std::min({kReachableCorner, o.width, o.height});
        xs.insert(xs.end(), {o.x + o.width, o.x + o.width - w + side, o.x - side, o.x - w, o.x + 1,
                             o.x + o.width - w - 1, o.x + theirSide, o.x + o.width - theirSide - w});
        ys.insert(ys.end(), {o.y + o.height, o.y - side, o.y + 1, o.y + o.height - h - 1, o.y + theirSide, o.y - h});
    }
    const auto unique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs);
    unique(ys);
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
            if (!isReachablePlace(client, others, PageRect{x, y, w, h})) continue;
            found = true;
            best = PagePoint{x, y};
            bestDistance = distance;
        }
    }
    return best;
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
