/*
 * Replaces the caller's bitmap only when the window has outgrown it or the content scale has
 * changed.
 */
#include "framework/gui/controls/PaintBuffer.h"

#include <wx/window.h>

#include <algorithm>

namespace vorn::gui::wx {

wxBitmap& prepareBuffer(wxBitmap& buffer, wxWindow* window) {
    const wxSize client = window->GetClientSize();
    const bool valid = buffer.IsOk();
    // Never shrinks: a window resized back and forth keeps one bitmap.
    const int width = std::max({valid ? buffer.GetWidth() : 0, client.x, 16});
    const int height = std::max({valid ? buffer.GetHeight() : 0, client.y, 16});
    const double scale = window->GetContentScaleFactor();
    // A 300 x 200 bitmap and a 250 x 240 client area give 300 x 240, so a new one is made. A
    // reused bitmap still holds its last picture.
    if (valid && buffer.GetWidth() == width && buffer.GetHeight() == height && buffer.GetScaleFactor() == scale)
        return buffer;
    buffer = wxBitmap();
    buffer.Create(width, height, 32);
    buffer.SetScaleFactor(scale);
    buffer.UseAlpha();
    return buffer;
}

}  // namespace vorn::gui::wx
