/*
 * Picks the display under the anchor, computes a rectangle on the roomier side of the anchor and
 * applies it to the window.
 */
#include "framework/gui/popup/PlacePopupWindow.h"

#include <wx/display.h>
#include <wx/window.h>

#include <algorithm>

namespace vorn::gui::wx {

// In a 1000x800 area at 0,0 with the anchor at 100,600 sized 150x20, below is 181 and aboveRoom
// 600. A 120x300 popup goes above, at 100,300, widened to 200.
wxRect popupRectInArea(const wxRect& area, int width, int height, const wxRect& anchor) {
    // The popup starts on the anchor's last pixel row when below.
    const int below = area.y + area.height - (anchor.y + anchor.height) + 1;
    const int aboveRoom = anchor.y - area.y;
    const bool above = below < aboveRoom;
    const int popupHeight = std::min(height, std::max(below, aboveRoom));
    int popupWidth = std::max(width, anchor.width);
    if (popupWidth <= 200) popupWidth = 200;
    int x = anchor.x;
    if (x + popupWidth > area.x + area.width - 1) x = area.x + area.width - popupWidth - 1;
    x = std::max(x, area.x);
    const int y = above ? anchor.y - popupHeight : anchor.y + anchor.height - 1;
    return wxRect(x, y, popupWidth, popupHeight);
}

void placePopupWindow(wxWindow* window, int height, const wxRect& anchor) {
    int index = wxDisplay::GetFromPoint(anchor.GetTopLeft());
    // An anchor corner off every display falls back to the first one.
    if (index == wxNOT_FOUND) index = 0;
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    const wxRect rect = popupRectInArea(area, window->GetSize().x, height, anchor);
    window->SetSize(rect.x, rect.y, rect.width, rect.height, wxSIZE_AUTO);
    window->Layout();
}

}  // namespace vorn::gui::wx
