/*
 * Checks the splash picture's width for several display sizes, then renders one picture and
 * examines its pixels. The rendering needs loadStartUpResources() to have run first.
 */
#include "app/core/StartUpSplash.h"

#include "app/core/StartUpHooks.h"
#include "framework/core/Settings.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <map>
#include <set>

namespace {

TEST(StartUpSplash, PictureWidthFollowsTheDisplay) {
    // The other expected widths fit the longer side times 96, divided by the second argument and
    // by 6, with the fraction dropped: 1280 * 96 / 144 / 6 = 142.2, so 142. A zero second argument
    // can't be divided by and gives 300.
    EXPECT_EQ(splashPictureWidth(wxSize(1920, 1080), 0), 300);
    EXPECT_EQ(splashPictureWidth(wxSize(1920, 1080), 96), 320);
    EXPECT_EQ(splashPictureWidth(wxSize(1080, 1920), 96), 320);
    EXPECT_EQ(splashPictureWidth(wxSize(3840, 2160), 192), 320);
    EXPECT_EQ(splashPictureWidth(wxSize(1280, 1024), 144), 142);
}

TEST(StartUpSplash, ThePictureIsDrawnWithItsVersionOnAnOpaqueBand) {
    loadStartUpResources();
    const wxBitmap picture = renderSplashPicture(300, 100, vorn::String("4.5.27"));
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), wxSize(300, 150));
    const wxImage image = picture.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    std::set<unsigned long> colours;
    int opaque = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Partly transparent pixels are skipped, so blended edges don't add to the number of
            // colours.
            if (image.GetAlpha(x, y) != 255) continue;
            ++opaque;
            colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
        }
    // The art covers the picture but its rounded corners, and has its
    // gradients, curve and the version text.
    EXPECT_GT(opaque, 300 * 150 * 9 / 10);
    EXPECT_GT(colours.size(), 50u);
    EXPECT_EQ(image.GetAlpha(0, 0), 0) << "the rounded corner stays see-through";
}

}  // namespace
