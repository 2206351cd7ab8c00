#include "app/base/graphs/FollowSelection.h"

#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/WeightedSelection.h"

namespace {

// Only the current site moves; a change when it differed.
bool moveCursor(WeightedSelection& selection, const vorn::ModelIndex& site) {
    const vorn::ModelIndex before = selection.cursor();
    selection.setCursor(site);
    return !(selection.cursor() == before);
}

}  // namespace

bool followSelection(int mode, WeightedSelection& selection, int i, int j, double fx, double fy) {
    const vorn::ModelIndex site(j, i);
    if (mode == kFollowHardSelection) {
        if (selection.count() == 1 && selection.front() == site) return moveCursor(selection, site);
        selection.clearAll();
        selection.add(site);
        selection.setCursor(site);
        return true;
    }
    if (mode == kFollowSoftSelection) {
        const double column = i + fx, row = j + fy;
        if (selection.followX() == column && selection.followY() == row) return moveCursor(selection, site);
        selection.clearAll();
        // No site is selected, so the rebuilt weights are the follow
        // point's bilinear ones alone.
        selection.setFollowPoint(column, row);
        selection.setCursor(site);
        return true;
    }
    return false;
}
