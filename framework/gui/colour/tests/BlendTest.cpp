/*
 * Checks the bitmap blend, first against pixel values worked out by hand, then against a slow
 * reference. The small tests blend a painted source over a 20 x 20 target and read the result back
 * as an image. The random test gives one background, source and set of rectangles to both
 * referenceBlend and the blend under test, and expects no byte to differ. The arithmetic is in
 * integers, so the places where a division truncates are part of the expected result.
 */
#include "framework/gui/colour/Blend.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <random>

namespace vorn::gui::wx {
namespace {

// Depth 24 leaves the bitmap without an alpha channel. The DC lets go of it when the function
// ends, so a caller can select it into a DC of its own.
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
    // The alpha channel must exist before SetAlpha can write to it; the depth of 32 below carries
    // it into the bitmap.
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
        // The inner scope ends the DC, and with it the selection of target, before the pixels are
        // read.
        wxMemoryDC dc(target);
        drawBitmapBlended(source, dc, opacity, dest);
    }
    return target.ConvertToImage();
}

// Channels are ints, so they compare and print as numbers rather than as characters.
struct Pixel {
    int r, g, b;
};
Pixel at(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }
bool operator==(const Pixel& a, const Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
// GoogleTest finds this by the namespace of Pixel and uses it in failure messages, so it has to
// stay beside the type.
void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

// At opacity 0.5 the factor is 127.5 cut to 127, so red is (127 * 10 + 128 * 200) / 255 = 26870 /
// 255 = 105, truncated. Rounding the factor up to 128 would give 104.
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

// At opacity 1 red is the premultiplied 100 plus the background's share, (100 * 127 + 127) / 255 =
// 50, together 150. At 0.5 the source gives 100 * 127 / 255 = 49 and the background (100 * 192 +
// 127) / 255 = 75, together 124.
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
    // The 4 x 4 source covers pixels 5 to 8 of a destination that runs from 5 to 14; from 9 on the
    // background must stay, as the source is not stretched.
    EXPECT_EQ(at(image, 5, 5), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(image, 8, 8), (Pixel{0, 0, 0}));
    EXPECT_EQ(at(image, 9, 9), (Pixel{255, 255, 255}));
    EXPECT_EQ(at(image, 14, 5), (Pixel{255, 255, 255}));

    // A part of the source from its own origin.
    wxBitmap two = solid(8, 4, *wxBLACK);
    {
        wxMemoryDC dc(two);
        dc.SetBrush(*wxRED_BRUSH);
        // Without the transparent pen a black outline would lie on the corner pixels checked
        // below.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(4, 0, 4, 4);
    }
    wxBitmap target = solid(20, 20, *wxWHITE);
    {
        wxMemoryDC dc(target);
        // The left half of the source is black and the right half red, so red shows that the
        // part's origin was followed.
        drawBitmapBlendedPart(two, wxRect(4, 0, 4, 4), dc, wxRect(0, 0, 4, 4), 1.0);
    }
    const wxImage part = target.ConvertToImage();
    EXPECT_EQ(at(part, 0, 0), (Pixel{255, 0, 0}));
    EXPECT_EQ(at(part, 3, 3), (Pixel{255, 0, 0}));
    EXPECT_EQ(at(part, 4, 0), (Pixel{255, 255, 255}));
}


// The composition as it was first written, pixel by pixel through the
// toolkit's pixel access; the blend must give exactly its results.
void referenceBlend(const wxBitmap& bitmap, const wxRect& source, wxDC& dc, const wxRect& destination,
                    double opacity) {
    // Out-of-range opacities are clamped first: -0.5 gives 0 and 1.5 gives 255. The cast
    // truncates, so 0.999 gives 254.
    const unsigned k = unsigned(std::clamp(opacity, 0.0, 1.0) * 255);
    wxBitmap work(destination.width, destination.height, 24);
    {
        wxMemoryDC memory(work);
        // The work bitmap starts as a copy of the destination, so pixels outside the overlap go
        // back unchanged in the final blit.
        memory.Blit(0, 0, destination.width, destination.height, &dc, destination.x, destination.y, wxCOPY);
    }
    wxRect from = source;
    // A part that starts left of or above the bitmap is cut without moving the destination: x = -5
    // with width 10 becomes x = 0 with width 5, and column 0 lands on the destination's first
    // column.
    from.Intersect(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    const int rows = std::min(destination.height, from.height);
    const int columns = std::min(destination.width, from.width);
    if (rows > 0 && columns > 0) {
        wxNativePixelData target(work, wxRect(0, 0, columns, rows));
        wxBitmap& src = const_cast<wxBitmap&>(bitmap);
        // Adding 127 rounds to the nearest value, while the later scaling by k truncates; swapping
        // or merging the two steps changes results by one.
        const auto premultiplied = [](unsigned c, unsigned alpha) { return (c * alpha + 127) / 255; };
        if (bitmap.HasAlpha()) {
            wxAlphaPixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    const unsigned alpha = s.Alpha();
                    const unsigned a = alpha * k / 255;
                    // The sum fits a byte: with white on white the background gives 255 - a and
                    // the source a, together 255.
                    d.Blue() = (d.Blue() * (255 - a) + 127) / 255 + premultiplied(s.Blue(), alpha) * k / 255;
                    d.Green() = (d.Green() * (255 - a) + 127) / 255 + premultiplied(s.Green(), alpha) * k / 255;
                    d.Red() = (d.Red() * (255 - a) + 127) / 255 + premultiplied(s.Red(), alpha) * k / 255;
                }
                // The inner loop moves copies, so the row iterators still stand at the row's start
                // when they step down.
                srcRow.OffsetY(pixels, 1);
                dstRow.OffsetY(target, 1);
            }
        } else {
            wxNativePixelData pixels(src, wxRect(from.x, from.y, columns, rows));
            auto srcRow = pixels.GetPixels();
            auto dstRow = target.GetPixels();
            for (int y = 0; y < rows; ++y) {
                auto s = srcRow;
                auto d = dstRow;
                for (int x = 0; x < columns; ++x, ++s, ++d) {
                    // Without alpha both shares are summed before the single truncating division.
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

wxImage randomImage(std::mt19937& random, int w, int h, bool alpha) {
    wxImage image(w, h);
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char* data = image.GetData();
    for (int i = 0; i < w * h * 3; ++i) data[i] = static_cast<unsigned char>(byte(random));
    if (alpha) {
        image.InitAlpha();
        // Fully clear and opaque pixels are common in icons; the rest random.
        for (int i = 0; i < w * h; ++i) {
            // Picks 0 to 39 make a clear pixel and 40 to 79 an opaque one; the other 176 of 256
            // draw a second number.
            const int pick = byte(random);
            image.GetAlpha()[i] = static_cast<unsigned char>(pick < 40 ? 0 : pick < 80 ? 255 : byte(random));
        }
    }
    return image;
}

// Random pictures over random backgrounds, at random places and opacities,
// into 24- and 32-bit targets, through the whole and the part entry.
TEST(BitmapBlending, GivesThePixelByPixelResultsOnRandomPictures) {
    // The fixed seed makes a failing round repeatable; an added or removed draw changes all the
    // pictures after it.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> size(1, 90), offset(-20, 60);
    const double opacities[] = {0.0, 0.2, 0.5, 0.77, 1.0, 0.999, -0.5, 1.5};
    int compared = 0;
    for (int round = 0; round < 160; ++round) {
        // Four rounds in a row cover both kinds of source with both target depths.
        const bool alpha = round % 2 == 1;
        const int depth = round % 4 < 2 ? 24 : 32;
        const wxBitmap source(randomImage(random, size(random), size(random), alpha), alpha ? 32 : 24);
        const wxImage backgroundImage = randomImage(random, 80, 70, false);
        const wxRect destination(offset(random), offset(random), size(random), size(random));
        // The part's origin runs from -5 to 15 while a source may be one pixel wide, so partly and
        // wholly missed sources occur too.
        const wxRect part(offset(random) / 4, offset(random) / 4, size(random), size(random));
        const double opacity = opacities[round % std::size(opacities)];
        wxBitmap expected(backgroundImage, depth), actual(backgroundImage, depth);
        {
            wxMemoryDC dc(expected);
            if (round % 3 == 0)
                referenceBlend(source, wxRect(0, 0, source.GetWidth(), source.GetHeight()), dc, destination, opacity);
            else
                referenceBlend(source, part, dc, destination, opacity);
        }
        {
            wxMemoryDC dc(actual);
            if (round % 3 == 0)
                drawBitmapBlended(source, dc, opacity, destination);
            else
                drawBitmapBlendedPart(source, part, dc, destination, opacity);
        }
        const wxImage a = expected.ConvertToImage(), b = actual.ConvertToImage();
        ASSERT_EQ(a.GetSize(), b.GetSize());
        // Counting the differing bytes gives one message for a round instead of up to 80 * 70 * 3
        // = 16800.
        int differing = 0;
        for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; ++i) differing += a.GetData()[i] != b.GetData()[i];
        EXPECT_EQ(differing, 0) << "round " << round << " alpha " << alpha << " depth " << depth << " opacity "
                                << opacity << " destination " << destination.x << "," << destination.y << " "
                                << destination.width << "x" << destination.height;
        ++compared;
    }
    EXPECT_EQ(compared, 160);
}

}  // namespace
}  // namespace vorn::gui::wx
