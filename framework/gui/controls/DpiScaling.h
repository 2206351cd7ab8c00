#pragma once
// DPI scaling, window placement and window snapshots.
//
// Lengths in the program's own drawing and layout code are written for 96
// DPI and scaled with the scale percent of the window or device context that
// uses them: percent = DPI * 100 / 96, length * percent / 100, integer
// arithmetic throughout, and the toolkit's -1 (a default size) stays -1.
// On GTK the DPI is the font resolution of the window's screen; GTK's own
// integer scale factor already enlarges every length in logical pixels, so it
// belongs to bitmaps only (docs/platform.md).

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxWindow;

namespace vorn::gui::wx {

// Pixels per inch of the window's display (a null window: the screen's).
int windowDpi(wxWindow* window);
int screenDpi();
int dpiScalePercent(wxWindow* window);
int dcScalePercent(wxDC& dc);
int screenScalePercent();

// length * percent / 100; negative lengths are kept as they are.
int scaleInt(wxWindow* window, int length);
int dcScaleInt(wxDC& dc, int length);
// Each component as scaleInt does it; -1 (a default) stays -1.
wxSize scaleSize(wxWindow* window, int width, int height);
wxSize scaleSize(wxWindow* window, const wxSize& size);
wxSize dcScaleSize(wxDC& dc, int width, int height);
double scaleDouble(wxWindow* window, double x);
double dcScaleDouble(wxDC& dc, double x);
// x * 100 / percent; a percent of 0 counts as 100.
double unscaleDouble(int percent, double x);

namespace detail {
int percentOfDpi(int dpi);
int scaleByPercent(int percent, int length);
}  // namespace detail

// The work area of the display that holds the window, else of the first one.
wxRect displayClientArea(wxWindow* window);
// Moves the rectangle into the area where it sticks out (right and bottom
// first, then left and top); the size stays.
wxRect fitRect(const wxRect& area, int x, int y, int width, int height);
// Centres the window on the reference, kept on the reference's display; a
// reference that lies on no display counts as that display's work area.
void centreOn(wxWindow* window, wxWindow* reference);
// centreOn the application's top window.
void centreOnApp(wxWindow* window);

// A bitmap of the window's size (and content scale) showing the window and
// its shown child windows, native controls included, as they are drawn.
void snapshotWindow(wxWindow* window, wxBitmap& bitmap, int depth);
// Draws the window tree into target with the window's origin at (0, 0).
// Nothing is drawn for a window that is not shown. Depth 32 keeps
// transparency.
void renderWindow(wxWindow* window, wxDC& target, int depth);

// The screen's pixels under the rectangle (screen coordinates), as the X
// server shows them; an invalid bitmap when the screen cannot be read.
// (The toolkit's screen device context cannot read back under GTK 3.)
wxBitmap copyScreenArea(const wxRect& area);

// The checked look of menu icons: a dim fill with a one-pixel rim, the
// source drawn over it.
wxBitmap framedBitmap(const wxBitmap& source);

}  // namespace vorn::gui::wx
