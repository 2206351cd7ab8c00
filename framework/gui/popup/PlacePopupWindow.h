#pragma once
// Sizes and places a popup under (or above) an anchor rectangle given in
// screen pixels, inside the work area of the display that holds the
// anchor's top-left corner. GUI thread only.

#include <wx/gdicmn.h>

class wxWindow;

namespace vorn::gui::wx {

// The popup opens above the anchor when there is more room there; its
// height is at most the room on that side, its width at least the anchor's
// and more than 200 pixels.
void placePopupWindow(wxWindow* window, int height, const wxRect& anchor);

// The rectangle placePopupWindow gives a window of that width, for the
// display work area given.
wxRect popupRectInArea(const wxRect& area, int width, int height, const wxRect& anchor);

}  // namespace vorn::gui::wx
