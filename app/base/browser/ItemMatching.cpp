/*
 * Decides whether two items have the same binary shape and translates site coordinates between a
 * source and a destination item. AxisMap keeps one entry per source axis; init() fills it, pair()
 * exchanges entries, and mapSite() and sourceIndices() read it in opposite directions.
 */
#include "app/base/browser/ItemMatching.h"

#include "ecu/definition/MetaObject.h"
#include "framework/core/Paths.h"

#include <algorithm>

namespace vorncom {

bool BinaryCompatibleVynItemMatcher::matches(const MetaObject* a, const MetaObject* b) const {
    if (!a || !b || !m_inner.matches(a, b)) return false;
    if (a->dataType() != b->dataType()) return false;
    const int axes = a->axisCount();
    if (axes != b->axisCount()) return false;
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axisA = a->axis(i);
        const MetaObject* axisB = b->axis(i);
        // A missing axis counts as 0 sites, so it matches another missing or empty one.
        const int sitesA = axisA ? vorncom::intSites(axisA->siteCount()) : 0;
        const int sitesB = axisB ? vorncom::intSites(axisB->siteCount()) : 0;
        if (sitesA != sitesB) return false;
    }
    return true;
}

}  // namespace vorncom

void AxisMap::init(const vorncom::MetaObject& destination, int sourceAxisCount) {
    const int m = std::max(0, destination.axisCount());
    defaultSite.assign(static_cast<std::size_t>(m), 0);
    map.clear();
    // With 3 source axes and 2 destination axes the map becomes 0, 1, -1.
    for (int i = 0; i < sourceAxisCount; ++i) map.push_back(i < m ? i : -1);
}

vorncom::SiteIndex AxisMap::mapSite(const vorncom::SiteIndex& source) const {
    std::vector<uint32_t> site = defaultSite;
    const int n = std::min(source.count(), static_cast<int>(map.size()));
    // Runs downwards so that the lowest source axis wins if two go to one target, the same axis
    // sourceOf() finds.
    for (int i = n - 1; i >= 0; --i) {
        const int target = map[static_cast<std::size_t>(i)];
        if (target >= 0 && target < static_cast<int>(site.size())) site[static_cast<std::size_t>(target)] = source[i];
    }
    return site.empty() ? vorncom::SiteIndex() : vorncom::SiteIndex(site.data(), static_cast<int>(site.size()));
}

void AxisMap::sourceIndices(const std::vector<uint32_t>& destination, std::vector<uint32_t>& out) const {
    out.assign(map.size(), 0);
    for (std::size_t j = 0; j < map.size(); ++j)
        if (const int d = map[j]; d >= 0 && std::size_t(d) < destination.size()) out[j] = destination[std::size_t(d)];
}

int AxisMap::sourceOf(int destinationAxis) const {
    for (std::size_t j = 0; j < map.size(); ++j)
        if (map[j] == destinationAxis) return int(j);
    return -1;
}

void AxisMap::pair(int destinationAxis, int sourceAxis) {
    if (sourceAxis < 0 || std::size_t(sourceAxis) >= map.size()) return;
    // Both old entries are read before either is overwritten. With the map 0, 1, pair(0, 1) finds
    // previous 0 and other 1 and leaves 1, 0. If no source axis went to the destination, only one
    // entry changes.
    const int previous = sourceOf(destinationAxis);
    const int other = map[std::size_t(sourceAxis)];
    if (previous == sourceAxis) return;
    map[std::size_t(sourceAxis)] = destinationAxis;
    if (previous >= 0) map[std::size_t(previous)] = other;
}

vorn::String conversionTemplateLabel(const vorn::String& name, const vorn::String& path) {
    return name + L" (" + vorn::fileName(path) + L")";
}
