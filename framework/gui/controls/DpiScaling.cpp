/*
 * Scales lengths by the screen's font resolution, places windows within a display, and makes
 * bitmaps of windows, screen areas and framed pictures. Scaling goes from a resolution to a whole
 * percentage, 96 being 100 %, and then to the length, so both steps round down for integers.
 * Centring computes a position and lets fitRect pull it into the display's client area. The bitmap
 * code converts between cairo's premultiplied pixels and the straight alpha that wxImage holds.
 */
#include "framework/gui/controls/DpiScaling.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::gui::wx {

namespace {

// The screen's font resolution (Xft.dpi, GDK_DPI_SCALE); 96 when unknown.
int resolutionOf(GdkScreen* screen) {
    if (!screen) return 96;
    const double dpi = gdk_screen_get_resolution(screen);
    // GDK reports -1 when no resolution has been set, hence the test for a positive value.
    return dpi > 0.0 ? int(std::lround(dpi)) : 96;
}

}  // namespace

int screenDpi() { return resolutionOf(gdk_screen_get_default()); }

int windowDpi(wxWindow* window) {
    if (!window) return screenDpi();
    GtkWidget* widget = window->GetHandle();
    // A window that has no GTK widget yet is measured by the default screen.
    return widget ? resolutionOf(gtk_widget_get_screen(widget)) : screenDpi();
}

namespace detail {

// Truncates: 120 gives 125, and 110 gives 114 rather than 114.58.
int percentOfDpi(int dpi) { return dpi * 100 / 96; }

// Negative lengths pass through unscaled, so wxWidgets' -1 for "default" keeps its meaning. At 125
// %, 10 becomes 12.
int scaleByPercent(int percent, int length) { return length < 0 ? length : length * percent / 100; }

}  // namespace detail

int dpiScalePercent(wxWindow* window) { return detail::percentOfDpi(windowDpi(window)); }

int dcScalePercent(wxDC& dc) {
    // The order matters: a DC tied to a window follows that window, and the DC's own resolution is
    // the last resort, as for a printer.
    if (wxWindow* window = dc.GetWindow()) return dpiScalePercent(window);
    // A memory DC draws for the screen, as a compatible DC does.
    if (dynamic_cast<wxMemoryDC*>(&dc)) return screenScalePercent();
    return detail::percentOfDpi(dc.GetPPI().x);
}

int screenScalePercent() { return detail::percentOfDpi(screenDpi()); }

int scaleInt(wxWindow* window, int length) { return detail::scaleByPercent(dpiScalePercent(window), length); }

int dcScaleInt(wxDC& dc, int length) { return detail::scaleByPercent(dcScalePercent(dc), length); }

wxSize scaleSize(wxWindow* window, int width, int height) {
    const int percent = dpiScalePercent(window);
    return wxSize(detail::scaleByPercent(percent, width), detail::scaleByPercent(percent, height));
}

wxSize scaleSize(wxWindow* window, const wxSize& size) { return scaleSize(window, size.x, size.y); }

wxSize dcScaleSize(wxDC& dc, int width, int height) {
    const int percent = dcScalePercent(dc);
    return wxSize(detail::scaleByPercent(percent, width), detail::scaleByPercent(percent, height));
}

// Unlike the integer form this keeps fractions and scales negative values too: at 125 %, 3 gives
// 3.75.
double scaleDouble(wxWindow* window, double x) { return dpiScalePercent(window) * x / 100.0; }

double dcScaleDouble(wxDC& dc, double x) { return dcScalePercent(dc) * x / 100.0; }

// A percentage of 0 counts as 100, which avoids the division by zero. At 125, 50 goes back to 40.
double unscaleDouble(int percent, double x) { return x * 100.0 / (percent == 0 ? 100 : percent); }

// ---- placement ------------------------------------------------------------------------------

wxRect displayClientArea(wxWindow* window) {
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    // No window, or one that lies on no display, falls back to the first display.
    if (index == wxNOT_FOUND) index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

wxRect fitRect(const wxRect& area, int x, int y, int width, int height) {
    if (!area.Contains(x + width - 1, y + height - 1)) {
        // Moves left or up by the overhang, never right or down. In an area 1000 wide at 0, a
        // width of 200 at x 900 overhangs by 100 and moves to 800.
        x += std::min(0, area.x + area.width - width - x);
        y += std::min(0, area.y + area.height - height - y);
    }
    // Runs second so that the top left corner wins when the rectangle is larger than the area: a
    // width of 1200 in 1000 was moved to -200 and comes back to 0. The size is never reduced.
    if (!area.Contains(x, y)) {
        x = std::max(x, area.x);
        y = std::max(y, area.y);
    }
    return wxRect(x, y, width, height);
}

void centreOn(wxWindow* window, wxWindow* reference) {
    if (!window) return;
    const wxRect area = displayClientArea(reference ? reference : window);
    wxRect r = reference ? reference->GetScreenRect() : area;
    // A reference with both of these corners off the display, or without a size, is no use for
    // centring, so the display area stands in for it.
    if ((!area.Contains(r.GetTopLeft()) && !area.Contains(r.GetBottomRight())) || r.width <= 0 || r.height <= 0)
        r = area;
    const wxSize size = window->GetSize();
    const int x = r.x + (r.width - size.x) / 2;
    const int y = r.y + (r.height - size.y) / 2;
    const wxRect placed = fitRect(area, x, y, size.x, size.y);
    // The flag makes a computed coordinate of -1 a real position; otherwise wxWidgets would read
    // it as "leave unchanged".
    window->SetSize(placed.x, placed.y, placed.width, placed.height, wxSIZE_ALLOW_MINUS_ONE);
}

void centreOnApp(wxWindow* window) { centreOn(window, wxTheApp ? wxTheApp->GetTopWindow() : nullptr); }

// ---- snapshots --------------------------------------------------------------------------------

void snapshotWindow(wxWindow* window, wxBitmap& bitmap, int depth) {
    if (!window) return;
    const double scale = window->GetContentScaleFactor();
    // Sizes are logical pixels on GTK already: the bitmap has the window's
    // size and the scale, so its pixels are the screen's.
    bitmap.CreateWithDIPSize(window->GetSize(), scale, depth);
    wxMemoryDC dc(bitmap);
    renderWindow(window, dc, depth);
}

void renderWindow(wxWindow* window, wxDC& target, int depth) {
    if (!window || !window->IsShown()) return;
    GtkWidget* widget = window->GetHandle();
    if (!widget || !gtk_widget_get_visible(widget)) return;
    // A size change not yet allocated would leave GTK nothing to draw with.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (top && GTK_IS_CONTAINER(top) && gtk_widget_get_visible(top)) gtk_container_check_resize(GTK_CONTAINER(top));

    const wxSize size = window->GetSize();
    const double scale = window->GetContentScaleFactor();
    // From here width and height count device pixels, while the device scale set on the surface
    // lets GTK go on drawing in logical units. A window of 200 by 100 at scale 2 gives 400 by 200
    // pixels.
    const int width = int(size.x * scale);
    const int height = int(size.y * scale);
    if (width <= 0 || height <= 0) return;

    // GTK draws the widget tree in its stacking order, the way the screen
    // shows it, whether or not the window is covered.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Pending drawing must reach the surface's memory before the pixels are read directly.
    cairo_surface_flush(surface);

    const bool alpha = depth == 32;
    wxImage image(width, height, false);
    if (alpha) image.InitAlpha();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the stride cairo reports, not by the width. A pixel is a native-endian
        // 32-bit word with alpha on top, so the shifts hold for either byte order.
        const auto* row = reinterpret_cast<const uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Alpha 0 would divide by zero and 255 changes nothing, so both are passed over. With
            // alpha 128, a stored 64 becomes (16320 + 64) / 128 = 128. Without an alpha channel
            // the premultiplied values are kept, which looks like drawing over black.
            if (alpha && a != 0 && a != 255) {
                // Cairo keeps colours premultiplied.
                r = std::min(255u, (r * 255 + a / 2) / a);
                g = std::min(255u, (g * 255 + a / 2) / a);
                b = std::min(255u, (b * 255 + a / 2) / a);
            }
            image.SetRGB(x, y, static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
            if (alpha) image.SetAlpha(x, y, static_cast<unsigned char>(a));
        }
    }
    cairo_surface_destroy(surface);

    // Passing the scale makes the bitmap cover the window's logical size when drawn, not its
    // device pixel count.
    const wxBitmap picture(image, alpha ? 32 : 24, scale);
    target.DrawBitmap(picture, 0, 0, alpha);
}

// ---- framed bitmap ------------------------------------------------------------------------------

namespace {

// A premultiplied channel as a wxImage holds it, straight: 255 c / alpha,
// rounded and clamped.
unsigned char straightChannel(unsigned c, unsigned alpha) {
    if (alpha == 0) return 0;
    return static_cast<unsigned char>(std::min(255u, (c * 255 + alpha / 2) / alpha));
}

}  // namespace

wxBitmap framedBitmap(const wxBitmap& source) {
    if (!source.IsOk()) return wxBitmap();
    const wxImage picture = source.ConvertToImage();
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    wxImage framed(width, height, false);
    framed.InitAlpha();
    // The frame's colours are premultiplied (a translucent steel blue).
    struct Fill {
        unsigned red, green, blue, alpha;
    };
    // The first entry fills the inside, the second the one-pixel rim. Made straight, the rim is
    // 51, 95, 168 at alpha 175.
    const Fill fills[2] = {{6, 11, 20, 31}, {35, 65, 115, 175}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const Fill& f = fills[rim ? 1 : 0];
            framed.SetRGB(x, y, straightChannel(f.red, f.alpha), straightChannel(f.green, f.alpha),
                          straightChannel(f.blue, f.alpha));
            framed.SetAlpha(x, y, static_cast<unsigned char>(f.alpha));
        }
    // The source over the frame, with its own transparency.
    const bool hasAlpha = picture.HasAlpha();
    const bool hasMask = picture.HasMask();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (hasMask && picture.IsTransparent(x, y)) continue;
            const unsigned sa = hasAlpha ? picture.GetAlpha(x, y) : 255u;
            if (sa == 0) continue;
            const unsigned da = framed.GetAlpha(x, y);
            // Alpha of the source laid over the frame: 128 over the inside's 31 gives 128 + 15 =
            // 143. It is at least 1 because sa is not 0 here, so the division by oa below is
            // defined.
            const unsigned oa = sa + da * (255 - sa) / 255;
            auto over = [&](unsigned s, unsigned d) {
                // Weights both colours by their alpha and divides by the result's, as the image
                // holds straight colours. With the alphas above, 200 over 49 gives (25600 + 756 +
                // 71) / 143 = 184. An opaque source pixel replaces the frame entirely.
                return static_cast<unsigned char>((s * sa + d * da * (255 - sa) / 255 + oa / 2) / oa);
            };
            framed.SetRGB(x, y, over(picture.GetRed(x, y), framed.GetRed(x, y)),
                          over(picture.GetGreen(x, y), framed.GetGreen(x, y)),
                          over(picture.GetBlue(x, y), framed.GetBlue(x, y)));
            framed.SetAlpha(x, y, static_cast<unsigned char>(oa));
        }
    // Keeping the source's scale factor gives the result the same logical size.
    return wxBitmap(framed, 32, source.GetScaleFactor());
}

wxBitmap copyScreenArea(const wxRect& area) {
    // An empty area, a missing root window or a failed capture each yield an invalid bitmap, so
    // callers need to test IsOk.
    if (area.width <= 0 || area.height <= 0) return wxBitmap();
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return wxBitmap();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, area.x, area.y, area.width, area.height);
    if (!pixels) return wxBitmap();
    // The bitmap takes the pixel buffer over.
    return wxBitmap(pixels);
}

}  // namespace vorn::gui::wx
