/*
 * Words a selection of table sites for display and places a popup beside a given rectangle on the
 * screen. selectionDescription() tells apart an empty selection, a single site, a full rectangle
 * and anything else, and uses siteText() for the sites it names. placeNear() is separate from both
 * and works on plain rectangles.
 */
#include "app/base/tables/SetValueLayout.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <climits>

namespace set_value {

namespace {

vorn::String axisPart(const IMetaObjectModel& model, int axis, int position) {
    vorn::String value;
    model.axisValueText(value, axis, position, -1);
    return model.axisLabel(axis) + L": " + value;
}

int clampInto(int start, int size, int areaStart, int areaSize) {
    // A popup larger than the area keeps its start at the area's start.
    return std::max(areaStart, std::min(start, areaStart + areaSize - size));
}

}  // namespace

vorn::String siteText(const IMetaObjectModel* model, const vorn::ModelIndex& site) {
    // Without an object there are no axis values to show, so the plain column and row numbers are
    // given.
    if (!model || !model->object()) {
        return vorn::String(L"X: ") + vorn::String(std::to_wstring(site.column())) + L", Y: " +
               vorn::String(std::to_wstring(site.row()));
    }
    // Columns run along axis 0 and rows along axis 1.
    vorn::String text = axisPart(*model, 0, site.column());
    if (model->axisCount() > 1) text += vorn::String(L"\n") + axisPart(*model, 1, site.row());
    return text;
}

vorn::String selectionDescription(const IMetaObjectModel* model, const vorn::ModelSelection& selection) {
    if (selection.isEmpty()) return vorn::String();
    int minRow = INT_MAX, maxRow = INT_MIN, minColumn = INT_MAX, maxColumn = INT_MIN;
    bool sitesOnly = true;
    for (const vorn::ModelIndex& index : selection) {
        // An index with a negative row or column is not a site; one of them is enough to end in
        // the general text below.
        if (index.row() < 0 || index.column() < 0) {
            sitesOnly = false;
            continue;
        }
        minRow = std::min(minRow, index.row());
        maxRow = std::max(maxRow, index.row());
        minColumn = std::min(minColumn, index.column());
        maxColumn = std::max(maxColumn, index.column());
    }
    if (sitesOnly && selection.count() == 1) return siteText(model, selection.front());
    // The list holds no duplicates: a full rectangle has exactly its area.
    const long long area = sitesOnly ? (long long)(maxRow - minRow + 1) * (maxColumn - minColumn + 1) : -1;
    // Rows 2 to 3 and columns 1 to 3 span 2 * 3 = 6 sites, so six selected sites are named by
    // their corners, and five are not.
    if (sitesOnly && area == selection.count()) {
        return vorn::tr("From:\n") + siteText(model, vorn::ModelIndex(minRow, minColumn)) + vorn::tr("\n\nTo:\n") +
               siteText(model, vorn::ModelIndex(maxRow, maxColumn));
    }
    return vorn::String(L"{Multiple Sites}");
}

ScreenRect placeNear(const ScreenRect& near, const ScreenRect& area, int width, int height) {
    ScreenRect out{near.x, near.y, width, height};
    const bool below = near.bottom() + height <= area.bottom();
    const bool above = near.y - height >= area.y;
    const bool right = near.right() + width <= area.right();
    const bool left = near.x - width >= area.x;
    // Below wins over above, and right over left. If no side fits, the popup starts at the
    // rectangle's own corner.
    if (below || above) {
        out.x = near.x + (near.width - width) / 2;
        out.y = below ? near.bottom() : near.y - height;
    } else if (right || left) {
        out.y = near.y + (near.height - height) / 2;
        out.x = right ? near.right() : near.x - width;
    }
    // Centring can push the popup over an edge: in an area from 0 to 100, a width of 30 starting
    // at 90 moves back to 70.
    out.x = clampInto(out.x, width, area.x, area.width);
    out.y = clampInto(out.y, height, area.y, area.height);
    return out;
}

}  // namespace set_value
