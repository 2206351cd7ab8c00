#pragma once
// What the set-value popup of map and table views shows and where it goes,
// without a window: the description of the selected sites (their axis
// positions) and the popup's place beside the selected cells on the screen.
//
// GUI thread only (the description reads the model).

#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"

class IMetaObjectModel;

namespace set_value {

// A screen rectangle; right and bottom are exclusive (x + width, y + height).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The axis positions of one site: "<axis 0 label>: <column's axis value>",
// and for more than one axis "\n<axis 1 label>: <row's axis value>"; the
// labels carry " [unit]" when the axis has one. Without an object (or
// model): "X: <column>, Y: <row>".
vorn::String siteText(const IMetaObjectModel* model, const vorn::ModelIndex& site);

// One site: its text; a full rectangle of several sites: "From:\n" top-left
// "\n\nTo:\n" bottom-right; other selections of several sites "{Multiple
// Sites}"; nothing selected: empty.
vorn::String selectionDescription(const IMetaObjectModel* model, const vorn::ModelSelection& selection);

// The popup's rectangle (its size width x height) beside near, inside the
// display's client area: centred below near, else above; else centred
// beside it, right before left; else at near's corner; then moved into the
// area.
ScreenRect placeNear(const ScreenRect& near, const ScreenRect& area, int width, int height);

}  // namespace set_value
