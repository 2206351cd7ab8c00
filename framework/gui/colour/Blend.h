#pragma once
// Lays a bitmap over what a DC already shows at an opacity from 0
// (invisible) to 1 (opaque); DrawBitmap cannot apply a global opacity, so
// the pixels are composed here in one pass.
#include <wx/gdicmn.h>

class wxBitmap;
class wxDC;

namespace vorn::gui::wx {

// The whole bitmap into destination.
void drawBitmapBlended(const wxBitmap& bitmap, wxDC& dc, double opacity, const wxRect& destination);
// source of the bitmap into destination; only the overlap of the two sizes
// is composed, the rest of destination is left as it was.
void drawBitmapBlendedPart(const wxBitmap& bitmap, const wxRect& source, wxDC& dc, const wxRect& destination,
                           double opacity);

}  // namespace vorn::gui::wx
