#include "framework/gui/chart/RotatedText.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <cmath>

namespace vorn::gui::wx {

void GetRotatedTextExtent(const wxDC& dc, const wxString& text, int* width, int* height, double angle) {
    int w = 0, h = 0;
    if (angle == 0 && dc.GetFont().IsOk()) {
        dc.GetTextExtent(text, &w, &h);
    } else {
        // GTK rotates the unrotated layout, so its extent in the DC's font
        // (the Swiss font when the DC has none) is the text rectangle.
        const wxFont font = dc.GetFont().IsOk() ? dc.GetFont() : *wxSWISS_FONT;
        dc.GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        const double a = angle * M_PI / 180;
        const int cw = int(std::cos(a) * w), sw = int(std::sin(a) * w);
        const int sh = int(std::sin(a) * h), ch = int(std::cos(a) * h);
        wxRect box(0, 0, 1, 1);
        box.Union(wxRect(cw, -sw, 1, 1));
        box.Union(wxRect(sh, ch, 1, 1));
        box.Union(wxRect(sh + cw, ch - sw, 1, 1));
        // wxRect::Union returns the union and also updates box.
        w = box.width;
        h = box.height;
    }
    if (width) *width = w;
    if (height) *height = h;
}

wxSize GetRotatedTextExtent(const wxDC& dc, const wxString& text, double angle) {
    int w = 0, h = 0;
    GetRotatedTextExtent(dc, text, &w, &h, angle);
    return wxSize(w, h);
}

}  // namespace vorn::gui::wx
