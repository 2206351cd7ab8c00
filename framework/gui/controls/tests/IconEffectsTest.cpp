// The icon effects on single pixels and small bitmaps: lightness inversion,
// recolouring, backgrounds with borders scaled by percent, the automatic
// theme, and the disabled look of tool bar bitmaps.

#include "framework/gui/controls/IconEffects.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <array>
#include <vector>

namespace vorn::gui::wx {
namespace {

using Rgba = std::array<int, 4>;

// One colour everywhere (straight alpha).
wxBitmap filled(int size, Rgba c) {
    // The single-pixel SetAlpha needs an image that already has an alpha channel, so the picture
    // starts from clearedImage; a plain wxImage has none.
    wxImage image = clearedImage(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            image.SetRGB(x, y, c[0], c[1], c[2]);
            image.SetAlpha(x, y, c[3]);
        }
    // The depth of 32 asks for a bitmap that keeps the alpha channel.
    return wxBitmap(image, 32);
}

// Reads one pixel back as straight colour. The whole bitmap is converted on each call, which is
// fine at these sizes. An image without an alpha channel must not be asked for alpha, so it counts
// as opaque, 255.
Rgba at(const wxBitmap& bitmap, int x, int y) {
    const wxImage image = bitmap.ConvertToImage();
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// Sets the colour theme for one scope, so that a failed ASSERT that leaves the test early still
// resets it. The destructor goes to NoColourTheme and not to the mode found before, so these
// objects are not meant to be nested. wxTheApp must be an App.
struct ThemeMode {
    explicit ThemeMode(int mode) { static_cast<App*>(wxTheApp)->setColourThemeMode(mode); }
    ~ThemeMode() { static_cast<App*>(wxTheApp)->setColourThemeMode(App::NoColourTheme); }
};

// Inverting the lightness shifts all three channels by 255 minus the sum of the largest and
// smallest. For (200, 100, 50) that is 255 - 250 = 5, giving (205, 105, 55); pure red has the sum
// 255 and stays as it is. Grey 128 gives 126, not 127, so the table also pins the rounding.
TEST(IconEffects, LightnessInversionPerPixel) {
    const struct {
        Rgba in, out;
    } cases[] = {
        {{0, 0, 0, 255}, {255, 255, 255, 255}},
        {{255, 255, 255, 255}, {0, 0, 0, 255}},
        {{128, 128, 128, 255}, {126, 126, 126, 255}},
        {{64, 64, 64, 255}, {191, 191, 191, 255}},
        {{200, 100, 50, 255}, {205, 105, 55, 255}},
        {{255, 0, 0, 255}, {255, 0, 0, 255}},
        {{0, 0, 0, 77}, {255, 255, 255, 77}},
    };
    for (const auto& c : cases) {
        unsigned char r = c.in[0], g = c.in[1], b = c.in[2];
        invertLightness(r, g, b);
        EXPECT_EQ((Rgba{r, g, b, c.in[3]}), c.out);
        // The same cases run through the icon source, which has to agree with the per-pixel
        // function. Black and white keep their exact values at alpha 77 even when the bitmap
        // stores premultiplied colour.
        IconSourceInvertLightness source(std::make_shared<IconSourceFixed>(filled(4, c.in)));
        EXPECT_EQ(at(source.createBitmap(100), 1, 1), c.out) << "alpha untouched";
    }
    // A source without a picture yields an invalid bitmap, and the effect has to hand that on
    // instead of working on its pixels.
    IconSourceInvertLightness none(std::make_shared<IconSourceEmpty>(wxSize(0, 0)));
    EXPECT_FALSE(none.createBitmap(100).IsOk());
    EXPECT_THROW(none.scaledInside(wxSize(4, 4)), Exception);
}

TEST(IconEffects, LightnessInversionOfAColour) {
    struct Case {
        wxColour in, out;
    };
    for (const Case& c : {Case{*wxWHITE, *wxBLACK}, Case{*wxBLACK, *wxWHITE},
                          Case{wxColour(255, 0, 0), wxColour(255, 0, 0)},
                          Case{wxColour(200, 100, 50), wxColour(205, 105, 55)},
                          Case{wxColour(0, 0, 0, 40), wxColour(255, 255, 255, 255)}}) {
        // The overload for wxColour returns an opaque colour whatever the alpha of its input:
        // black at alpha 40 becomes white at 255.
        const wxColour out = invertLightness(c.in);
        EXPECT_EQ(out, c.out) << c.in.GetAsString(wxC2S_CSS_SYNTAX);
        EXPECT_EQ(out.Alpha(), 255);
    }
    // A saturated dark colour keeps its hue: blue stays the largest channel.
    const wxColour navy = invertLightness(wxColour(0, 0, 100));
    // The sum of largest and smallest is 100 here, so each channel moves up by 155 and the result
    // is (155, 155, 255).
    EXPECT_GT(navy.Blue(), navy.Red());
    EXPECT_EQ(navy.Red(), navy.Green());
    EXPECT_GT(navy.Red(), 100);
}

TEST(IconEffects, ColourizingKeepsTheShape) {
    const wxBitmap shape = filled(4, {10, 20, 30, 100});
    IconSourceColourized red(std::make_shared<IconSourceFixed>(shape), wxColour(255, 0, 0));
    const wxBitmap b = red.createBitmap(100);
    // The colour of the shape is replaced entirely, nothing of (10, 20, 30) shows through; the
    // alpha of 100 is what carries the shape.
    EXPECT_EQ(at(b, 2, 2), (Rgba{255, 0, 0, 100}));
    // IsSameAs compares the shared data and not the pixels, so this holds only if the second call
    // returns the bitmap made by the first.
    EXPECT_TRUE(red.createBitmap(100).IsSameAs(b));

    wxImage rgb(4, 4);
    const wxBitmap opaque(rgb);
    // The next check is about bitmaps without alpha. If the platform made this one 32 bits deep,
    // it would test something else, hence the ASSERT.
    ASSERT_EQ(opaque.GetDepth(), 24);
    IconSourceColourized flat(std::make_shared<IconSourceFixed>(opaque), wxColour(255, 0, 0));
    // Without an alpha channel there is no shape to colour, so the inner bitmap comes back itself,
    // still in its own colours.
    EXPECT_TRUE(flat.createBitmap(100).IsSameAs(opaque));
    EXPECT_THROW(flat.scaledInside(wxSize(4, 4)), Exception);
}

TEST(IconEffects, BackgroundBordersScaleWithThePercent) {
    // A fully transparent icon shows the background alone.
    const auto clear = std::make_shared<IconSourceEmpty>(wxSize(8, 8));
    const SmartColour fill(ColourRgba{0, 0, 255, 255});
    const SmartColour border(ColourRgba{255, 0, 0, 255});
    const Rgba F{0, 0, 255, 255}, B{255, 0, 0, 255}, N{0, 0, 0, 0};

    IconSourceBackground thin(clear, fill, border, 1);
    const wxBitmap at100 = thin.createBitmap(100);
    EXPECT_EQ(at(at100, 0, 0), B);
    EXPECT_EQ(at(at100, 7, 3), B);
    EXPECT_EQ(at(at100, 1, 1), F);
    // At 200 % the border is 2 pixels: fill and outline start one in.
    const wxBitmap at200 = thin.createBitmap(200);
    EXPECT_EQ(at200.GetWidth(), 16);
    EXPECT_EQ(at(at200, 0, 0)[3], 0);
    EXPECT_EQ(at(at200, 1, 1), B);
    EXPECT_EQ(at(at200, 14, 8), B);
    EXPECT_EQ(at(at200, 15, 8)[3], 0);
    EXPECT_EQ(at(at200, 2, 2), F);
    // At 125 % a width of 1 still draws one pixel.
    EXPECT_EQ(at(thin.createBitmap(125), 0, 0), B);

    IconSourceBackground none(clear, fill, border, 0);
    const wxBitmap plain = none.createBitmap(100);
    EXPECT_EQ(at(plain, 0, 0), F);
    EXPECT_EQ(at(plain, 4, 4), F);
    (void)N;

    // The icon is blended over the background.
    const auto half = std::make_shared<IconSourceFixed>(filled(8, {255, 255, 255, 128}));
    IconSourceBackground over(half, fill, fill, 0);
    // White at alpha 128 over opaque blue: red and green are 255 * 128 / 255 = 128, blue is 128 +
    // 127 = 255, and the result stays opaque.
    EXPECT_EQ(at(over.createBitmap(100), 4, 4), (Rgba{128, 128, 255, 255}));
    EXPECT_THROW(over.scaledInside(wxSize(4, 4)), Exception);
}

TEST(IconEffects, EffectsOfAnIconWithoutAPictureDrawNothing) {
    // A button may be given no picture; its hover plate and tint are then
    // empty icons too, which draw as no bitmap instead of reading a null
    // source.
    const Icon none;
    for (const Icon& made : {makeBackgroundIcon(none), makeTintedBackgroundIcon(none),
                             makeColourizedIcon(none, *wxRED), makeDisabledIcon(none)}) {
        EXPECT_FALSE(made.hasSource());
        EXPECT_FALSE(made.bitmap(100).IsOk());
    }
}

// One source object is drawn under each mode in turn. The theme is therefore looked up on every
// createBitmap, and a bitmap kept from an earlier mode must not be returned after a change. Only
// the dark theme inverts.
TEST(IconEffects, AutoThemeFollowsTheThemeWithoutBeingRebuilt) {
    const auto inner = std::make_shared<IconSourceFixed>(filled(4, {0, 0, 0, 255}));
    IconSourceAutoTheme theme(inner);
    EXPECT_EQ(at(theme.createBitmap(100), 1, 1), (Rgba{0, 0, 0, 255}));
    {
        ThemeMode dark(App::DarkColourTheme);
        EXPECT_EQ(at(theme.createBitmap(100), 1, 1), (Rgba{255, 255, 255, 255}));
        EXPECT_THROW(theme.scaledInside(wxSize(4, 4)), Exception);
    }
    {
        ThemeMode light(App::LightColourTheme);
        EXPECT_EQ(at(theme.createBitmap(100), 1, 1), (Rgba{0, 0, 0, 255}));
    }
    // Both scopes have ended, so the mode is NoColourTheme again.
    EXPECT_EQ(at(theme.createBitmap(100), 1, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceAutoTheme>(inner), std::make_shared<IconSourceAutoTheme>(inner)));
}

// sameSource compares by value: each pair consists of separate objects, equal when kind, inner
// source, name and parameters agree. Each negative case changes one of these, so a comparison that
// forgets a field fails here.
TEST(IconEffects, EqualityOfTheWrappingKinds) {
    const auto a = std::make_shared<IconSourceEmpty>(wxSize(4, 4));
    const auto b = std::make_shared<IconSourceEmpty>(wxSize(5, 4));
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceColourized>(a, *wxRED), std::make_shared<IconSourceColourized>(a, *wxRED)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceColourized>(a, *wxRED), std::make_shared<IconSourceColourized>(a, *wxBLUE)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceColourized>(a, *wxRED), std::make_shared<IconSourceColourized>(b, *wxRED)));
    auto named = std::make_shared<IconSourceInvertLightness>(a);
    // The name counts even though both sources draw the same picture.
    named->setName(String("n"));
    EXPECT_FALSE(sameSource(named, std::make_shared<IconSourceInvertLightness>(a)));
    const SmartColour red(ColourRgba{255, 0, 0, 255});
    const SmartColour blue(ColourRgba{0, 0, 255, 255});
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceBackground>(a, red, blue, 1), std::make_shared<IconSourceBackground>(a, red, blue, 1)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceBackground>(a, red, blue, 1), std::make_shared<IconSourceBackground>(a, red, blue, 2)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceBackground>(a, red, blue, 1), std::make_shared<IconSourceBackground>(a, blue, blue, 1)));
}

TEST(IconEffects, FactoriesUseTheThemeColours) {
    EXPECT_FALSE(makeDisabledIcon(Icon()).hasSource());
    const Icon icon(filled(4, {0, 0, 0, 200}));
    const Icon disabled = makeDisabledIcon(icon);
    // The raw pointer is valid only as long as the icon disabled holds its source.
    auto* colourized = dynamic_cast<IconSourceColourized*>(disabled.source().get());
    ASSERT_NE(colourized, nullptr);
    EXPECT_EQ(colourized->colour(), themeColour(17));
    EXPECT_TRUE(disabled.name().empty());

    const wxColour highlight = themeColour(13);
    // The icon is fully transparent, so the pixel read is the background alone, here even in the
    // corner.
    EXPECT_EQ(at(makeBackgroundIcon(Icon(filled(4, {0, 0, 0, 0}))).bitmap(100), 0, 0),
              (Rgba{highlight.Red(), highlight.Green(), highlight.Blue(), 255}));
    const wxColour tint = blendThemeColours(15, 18, 0.1);
    // Pixel (2, 2) of a 4-pixel icon is not on its edge, so an outline one pixel wide would not be
    // what is read.
    EXPECT_EQ(at(makeTintedBackgroundIcon(Icon(filled(4, {0, 0, 0, 0}))).bitmap(100), 2, 2),
              (Rgba{tint.Red(), tint.Green(), tint.Blue(), 255}));
}

TEST(IconEffects, DisabledLookPixelFormulas) {
    // Premultiplied blue, green, red, alpha.
    std::vector<unsigned char> pixels = {255, 255, 255, 255,  1, 1, 1, 1,  0, 0, 0, 0,  0, 0, 128, 128,
                                         10, 20, 30, 40,      0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    std::vector<unsigned char> grey = pixels;
    // The buffer is 4 by 2 pixels with 16 bytes per row, and the rectangle covers the first row
    // only. Pixel n of that row starts at byte 4 * n.
    greyscalePixels(grey.data(), 4, 2, 16, wxRect(0, 0, 4, 1));
    // Luminance of pure red at half alpha: 0.299 * 255 * 128 / 255.
    EXPECT_EQ((std::vector<int>(grey.begin() + 12, grey.begin() + 16)), (std::vector<int>{38, 38, 38, 128}));
    EXPECT_EQ((std::vector<int>(grey.begin() + 8, grey.begin() + 12)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>(grey.begin(), grey.begin() + 4)), (std::vector<int>{255, 255, 255, 255}));
    // Outside the rectangle nothing changes.
    EXPECT_EQ((std::vector<int>(grey.begin() + 16, grey.begin() + 20)), (std::vector<int>{10, 20, 30, 40}));

    std::vector<unsigned char> faded = pixels;
    // The rectangle reaches beyond the bitmap on all sides and has to be clipped; otherwise the
    // function would write outside the vector.
    fadePixels(faded.data(), 4, 2, 16, wxRect(-5, -5, 100, 100));
    // Colour and alpha shrink by the same factor, slightly under a half and rounded down: 255
    // becomes 126, 128 becomes 63 and 1 becomes 0. Scaling both keeps the premultiplied colour
    // from exceeding its alpha.
    EXPECT_EQ((std::vector<int>(faded.begin(), faded.begin() + 8)), (std::vector<int>{126, 126, 126, 126, 0, 0, 0, 0}));
    EXPECT_EQ(faded[15], 63);

    // Red gives the grey 0.299 * 255 = 76; reading back divides by alpha, 37 * 255 / 126 = 75.
    const wxBitmap look = disabledLook(filled(2, {255, 0, 0, 255}));
    // Grey 76, faded to 37 over alpha 126, is 75 in straight colour.
    EXPECT_EQ(at(look, 0, 0), (Rgba{75, 75, 75, 126}));
}

}  // namespace
}  // namespace vorn::gui::wx
