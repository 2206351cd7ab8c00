#pragma once
// The off-screen bitmap a window paints into before it copies the picture
// to the screen; the caller keeps it between paints.
#include <wx/bitmap.h>

class wxWindow;

namespace vorn::gui::wx {

// The bitmap to paint into: at least the window's client size and 16 x 16,
// never smaller than it already is, at the window's content scale with 32
// bits and alpha. An up-to-date bitmap is returned as it is.
wxBitmap& prepareBuffer(wxBitmap& buffer, wxWindow* window);

}  // namespace vorn::gui::wx
