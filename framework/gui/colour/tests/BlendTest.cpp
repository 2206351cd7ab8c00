#include "framework/gui/colour/Blend.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace vorn::gui::wx {
namespace {

wxBitmap solid(int w, int h, const wxColour& c) {
    wxBitmap bitmap(w, h, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(c));
    dc.Clear();
    return bitmap;
}

// A bitmap with straight alpha, as images and icons carry it.
wxBitmap withAlpha(int w, int h, const wxColour& c, unsigned char alpha) {
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetAlpha(x, y, alpha);
    return wxBitmap(image, 32);
}

// Blends source over a 20 x 20 target of background into dest and gives the
// target's pixels.
wxImage blendOnto(const wxColour& background, const wxBitmap& source, double opacity, const wxRect& dest) {
    wxBitmap target = solid(20, 20, background);
    {
        wxMemoryDC dc(target);
        drawBitmapBlended(source, dc, opacity, dest);
    }
    return target.ConvertToImage();
}

struct Pixel {
    int r, g, b;
};
Pixel at(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }
bool operator==(const Pixel& a, const Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

TEST(BitmapBlending, OpaqueSourceAtOpacities) {
    const wxColour background(200, 100, 50);
    const wxBitmap source = solid(8, 8, wxColour(10, 240, 128));
    const wxRect dest(2, 2, 8, 8);
    struct Case {
        double opacity;
        Pixel expected;
    } cases[] = {
        {0.0, {200, 100, 50}},
        {1.0, {10, 240, 128}},
        // k = 127: (127 src + 128 dst) / 255
        {0.5, {105, 169, 88}},
    };
    for (const Case& c : cases) {
        const wxImage image = blendOnto(background, source, c.opacity, dest);
        EXPECT_EQ(at(image, 5, 5), c.expected) << c.opacity;
        EXPECT_EQ(at(image, 1, 1), (Pixel{200, 100, 50}));  // outside the destination
    }
}

TEST(BitmapBlending, SourceWithAlphaIsComposedPremultiplied) {
    const wxColour background(100, 200, 255);
    const wxBitmap source = withAlpha(8, 8, wxColour(200, 40, 0), 128);
    struct Case {
        double opacity;
        Pixel expected;
    } cases[] = {
        {0.0, {100, 200, 255}},
        // premultiplied (100, 20, 0), a = 128
        {1.0, {150, 120, 127}},
        // a = 63; the colour and its alpha both halved
        {0.5, {124, 160, 192}},
    };
    for (const Case& c : cases) {
        const wxImage image = blendOnto(background, source, c.opacity, wxRect(0, 0, 8, 8));
        EXPECT_EQ(at(image, 3, 3), c.expected) << c.opacity;
    }
    // An opaque white source over white: no channel passes 255.
    const wxImage white = blendOnto(*wxWHITE, withAlpha(4, 4, *wxWHITE, 255), 1.0, wxRect(0, 0, 4, 4));
    EXPECT_EQ(at(white, 1, 1), (Pixel{255, 255, 255}));
}

// A destination larger than the source composes only the overlap.
TEST(BitmapBlending, OnlyTheOverlapIsComposed) {
    const wxBitmap source = solid(4, 4, *wxBLACK);
    const wxImage image = blendOnto(*wxWHITE, source, 1.0, wxRect(5, 5, 10, 10));
    EXPECT_EQ(at(image, 5, 5), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(image, 8, 8), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(image, 9, 9), (Pixel{255, 255, 255}));
    EXPECT_EQ(at(image, 14, 5), (Pixel{255, 255, 255}));

    // A part of the source from its own origin.
    wxBitmap two = solid(8, 4, *wxBLACK);
    {
        wxMemoryDC dc(two);
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(4, 0, 4, 4);
    }
    wxBitmap target = solid(20, 20, *wxWHITE);
    {
        wxMemoryDC dc(target);
        drawBitmapBlendedPart(two, wxRect(4, 0, 4, 4), dc, wxRect(0, 0, 4, 4), 1.0);
    }
    const wxImage part = target.ConvertToImage();
    EXPECT_EQ(at(part, 0, 0), (Pixel{255, 0, 0}));
    EXPECT_EQ(at(part, 3, 3), (Pixel{255, 0, 0}));
    EXPECT_EQ(at(part, 4, 0), (Pixel{255, 255, 255}));
}

}  // namespace
}  // namespace vorn::gui::wx
