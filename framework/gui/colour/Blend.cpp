#include "framework/gui/colour/Blend.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

// A pixel of a bitmap with alpha: GTK hands it over with straight alpha, the
// composition works on premultiplied colour as the formula expects.
inline unsigned premultiplied(unsigned colour, unsigned alpha) { return (colour * alpha + 127) / 255; }

}  // namespace

void drawBitmapBlended(const wxBitmap& bitmap, wxDC& dc, double opacity, const wxRect& destination) {
    drawBitmapBlendedPart(bitmap, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), dc, destination, opacity);
}

void drawBitmapBlendedPart(const wxBitmap& bitmap, const wxRect& source, wxDC& dc, const wxRect& destination,
                           double opacity) {
    if (!bitmap.IsOk() || destination.width <= 0 || destination.height <= 0) return;
    const unsigned k = unsigned(std::clamp(opacity, 0.0, 1.0) * 255);

    wxBitmap work(destination.width, destination.height, 24);
    {
        wxMemoryDC memory(work);
        memory.Blit(0, 0, destination.width, destination.height, &dc, destination.x, destination.y, wxCOPY);
    }
    // Only the part of the source inside the bitmap counts.
    wxRect from = source;
    from.Intersect(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    const int rows = std::min(destination.height, from.height);
    const int columns = std::min(destination.width, from.width);
    if (rows > 0 && columns > 0) {
        wxNativePixelData target(work, wxRect(0, 0, columns, rows));
        wxBitmap& src = const_cast<wxBitmap&>(bitmap);
        if (bitmap.HasAlpha()) {
            wxAlphaPixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            if (!pixels || !target) return;
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    const unsigned alpha = s.Alpha();
                    const unsigned a = alpha * k / 255;
                    d.Blue() = (d.Blue() * (255 - a) + 127) / 255 + premultiplied(s.Blue(), alpha) * k / 255;
                    d.Green() = (d.Green() * (255 - a) + 127) / 255 + premultiplied(s.Green(), alpha) * k / 255;
                    d.Red() = (d.Red() * (255 - a) + 127) / 255 + premultiplied(s.Red(), alpha) * k / 255;
                }
                srcRow.OffsetY(pixels, 1);
                dstRow.OffsetY(target, 1);
            }
        } else {
            wxNativePixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            if (!pixels || !target) return;
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    d.Blue() = (k * s.Blue() + (255 - k) * d.Blue()) / 255;
                    d.Green() = (k * s.Green() + (255 - k) * d.Green()) / 255;
                    d.Red() = (k * s.Red() + (255 - k) * d.Red()) / 255;
                }
                srcRow.OffsetY(pixels, 1);
                dstRow.OffsetY(target, 1);
            }
        }
    }
    wxMemoryDC memory(work);
    dc.Blit(destination.x, destination.y, destination.width, destination.height, &memory, 0, 0, wxCOPY);
}

}  // namespace vorn::gui::wx
