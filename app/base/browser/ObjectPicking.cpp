/*
 * Turns the picker's search text into wildcard patterns and tests rows against them, with the
 * arithmetic for pane growth and window placement beside it. The text gets its outer stars before
 * it is split, and objectRowHidden takes the finished list.
 */
#include "app/base/browser/ObjectPicking.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/MetaObject.h"

#include <algorithm>

vorn::String objectSearchPatternText(const vorn::String& text) {
    const vorn::String t = text.trimmed();
    if (t.empty()) return vorn::String();
    vorn::String pattern = vorn::String(L"*") + t + vorn::String(L"*");
    // One pass can leave a new pair behind, so this repeats until nothing is replaced: "**a"
    // becomes "***a*", then "**a*", then "*a*".
    while (pattern.Replace(L"**", L"*") > 0) {
    }
    return pattern;
}

std::vector<vorn::String> objectSearchPatterns(const vorn::String& text) {
    std::vector<vorn::String> out;
    const vorn::String all = objectSearchPatternText(text);
    size_t start = 0;
    const std::wstring w = all.ToStdWstring();
    // The bound includes w.size() so that an empty text or a trailing ";" ends through the npos
    // break with an empty part, which is dropped.
    while (start <= w.size()) {
        const size_t end = w.find(L';', start);
        const std::wstring part = w.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty()) out.emplace_back(part);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return out;
}

bool objectRowHidden(const vorncom::MetaObject* object, const vorncom::Category* category,
                     const vorn::WildcardList& patterns) {
    if (!object) return false;
    if (category && !object->isInCategory(category)) return true;
    if (!patterns.isEmpty() && !patterns.matches(object->name())) return true;
    return false;
}

int categoryPaneGrowth(int savedCategoriesWidth) {
    // Widths below 150 count as 150, so the branches meet: 150 gives 155 and 151 gives 156.
    return savedCategoriesWidth <= 150 ? 155 : savedCategoriesWidth + 5;
}

int placeCentredInArea(int point, int extent, int areaStart, int areaExtent) {
    int start = point - extent / 2;
    // With the area 0 to 1000, point 950 and extent 200, start 850 becomes 799. An extent larger
    // than the area ends at areaStart and sticks out at the far end.
    if (start + extent > areaStart + areaExtent - 1) start = areaStart + areaExtent - 1 - extent;
    return std::max(start, areaStart);
}

ObjectPickerState& objectPickerState() {
    static ObjectPickerState state;
    return state;
}

// Assigns into the one static object, so references handed out earlier stay valid and see the
// fresh values.
void resetObjectPickerState() { objectPickerState() = ObjectPickerState(); }
