#include "app/base/workspace/WorkPageLayout.h"

#include "framework/core/Archive.h"

#include <algorithm>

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
    return fallback;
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
