/*
 * Reads drawn layer icons back as pixels to check their look and their link to the layer colours.
 * The first test draws numbered swatches straight from a colour at two scales and compares size,
 * transparency, fill and digit contrast. The second goes through LayerIcons built over a Layers
 * object, changes the colour object it handed in and expects the next lookup to show the change.
 * Pixels and expected swatch are weighed by the same brightness formula, so their difference tells
 * digit from background.
 */
#include "logdata/config/gui/LayerIcons.h"

#include "framework/testsupport/GuiTestEnvironment.h"
#include "logdata/files/LogFile.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdlib>

VORN_GUI_TEST_ENVIRONMENT("log_config_gui_tests");

using vorn::ColourRgba;
using namespace yev;

namespace {

uint32_t packed(uint8_t r, uint8_t g, uint8_t b) { return vorn::packRgba(ColourRgba{r, g, b, 255}); }

bool near(const wxImage& image, int x, int y, int r, int g, int b, int tolerance = 24) {
    return std::abs(image.GetRed(x, y) - r) <= tolerance && std::abs(image.GetGreen(x, y) - g) <= tolerance &&
           std::abs(image.GetBlue(x, y) - b) <= tolerance;
}

double luma(const wxImage& image, int x, int y) {
    return 0.299 * image.GetRed(x, y) + 0.587 * image.GetGreen(x, y) + 0.114 * image.GetBlue(x, y);
}

// Pixels of the inner area that the digit makes darker (sign -1) or
// lighter (sign 1) than the swatch by a clear step; the digit's strokes are
// thin and anti-aliased at small sizes.
int digitPixels(const wxImage& image, double swatchLuma, int sign, int inset) {
    // The step is signed and strict, so one pixel can count in one direction at most. On the
    // yellow swatch, of brightness about 211, a pixel has to fall below about 171 to count as
    // darker.
    int n = 0;
    const int size = image.GetWidth();
    for (int y = inset; y < size - inset; ++y)
        for (int x = inset; x < size - inset; ++x)
            if (sign * (luma(image, x, y) - swatchLuma) > 40) ++n;
    return n;
}

}  // namespace

TEST(LayerIconsTest, NumberedSwatchesAtTwoScales) {
    struct Case {
        int scale;
        uint32_t colour;
        int r, g, b;
        bool blackDigit;
    };
    const Case cases[] = {
        {100, packed(255, 230, 0), 255, 230, 0, true},
        {100, packed(20, 20, 140), 20, 20, 140, false},
        {150, packed(255, 230, 0), 255, 230, 0, true},
        {150, packed(20, 20, 140), 20, 20, 140, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        wxBitmap bitmap;
        drawNumberedSwatch(c.scale, bitmap, 0, c.colour);
        ASSERT_TRUE(bitmap.IsOk());
        const wxImage image = bitmap.ConvertToImage();
        // Whole-number division: 16 pixels at scale 100 and 24 at scale 150.
        const int size = 16 * c.scale / 100;
        ASSERT_EQ(image.GetWidth(), size);
        ASSERT_EQ(image.GetHeight(), size);
        EXPECT_DOUBLE_EQ(bitmap.GetScaleFactor(), c.scale / 100.0);
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 0);  // the corner stays transparent
        // Column 4 at scale 100 and column 5 at 150: past the transparent edge, yet left of the
        // digit, so the plain fill can be read there.
        const int inside = 3 * c.scale / 100 + 1;
        EXPECT_EQ(image.GetAlpha(inside, size / 2), 255);
        EXPECT_TRUE(near(image, inside, size / 2, c.r, c.g, c.b)) << int(image.GetRed(inside, size / 2));
        const double swatch = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
        const int black = digitPixels(image, swatch, -1, inside + 1);
        const int white = digitPixels(image, swatch, 1, inside + 1);
        if (c.blackDigit) {
            EXPECT_GT(black, 0);
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 0);
            EXPECT_EQ(black, 0);
        }
    }
}

TEST(LayerIconsTest, IconsFollowTheStyleColour) {
    Layers layers;
    LayerIcons icons(layers, 100);
    vorn::SmartColour red(ColourRgba{255, 0, 0, 255});
    layers.setColour(2, red);
    const LayerIconRecord& record = icons.icons(2);
    ASSERT_TRUE(record.numbered.hasSource());
    EXPECT_EQ(record.drawnColour, packed(255, 0, 0));
    wxImage plain = record.plain.bitmap(100).ConvertToImage();
    EXPECT_TRUE(near(plain, 8, 8, 255, 0, 0));

    // The layers are not told of this change. They were given the colour object itself, so the new
    // value has to reach the icons through it.
    red.setColour(ColourRgba{0, 0, 0, 255});  // to opaque black after another colour
    EXPECT_EQ(icons.icons(2).drawnColour, packed(0, 0, 0));
    plain = icons.icons(2).plain.bitmap(100).ConvertToImage();
    EXPECT_TRUE(near(plain, 8, 8, 0, 0, 0));

    vorn::RCPtr<LogFile> file(new LogFile());
    layers.addLayer(file.get(), -1);
    EXPECT_TRUE(icons.iconFor(layers.activeLayer(0)).hasSource());
    // A layer that was not added to these layers gets an icon without a source instead of a
    // failure.
    Layer stranger(nullptr, -1);
    EXPECT_FALSE(icons.iconFor(&stranger).hasSource());
}
