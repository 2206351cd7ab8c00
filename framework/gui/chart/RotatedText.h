#pragma once
// The box a line of text occupies when drawn rotated with
// wxDC::DrawRotatedText in a DC's current font.
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

namespace vorn::gui::wx {

// angle in degrees, counter-clockwise. A box spanning n pixels reports n + 1,
// except at angle 0, which gives the DC's own text extent.
void GetRotatedTextExtent(const wxDC& dc, const wxString& text, int* width, int* height, double angle);
wxSize GetRotatedTextExtent(const wxDC& dc, const wxString& text, double angle);

}  // namespace vorn::gui::wx
