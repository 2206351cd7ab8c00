/*
 * Checks where an SVG picture lands in a bitmap and what happens to its document. Most tests parse
 * a small drawing or add a path, render it into a target rectangle and read the pixels back, often
 * as the box drawnBox finds. The view box, or failing that the drawing's bounds, is scaled evenly
 * to fit and centred. The last test follows the source text through a failed parse, a move and a
 * clear.
 */
#include "framework/gui/shell/SvgImage.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <utility>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

// The box around the pixels the drawing covered (alpha, or not white).
wxRect drawnBox(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    wxRect box;
    bool any = false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // The half-way threshold leaves out faint pixels at smoothed edges, which would widen
            // the box.
            const bool drawn = image.HasAlpha() ? image.GetAlpha(x, y) > 128
                                                : image.GetRed(x, y) < 128;
            if (!drawn) continue;
            // The first hit starts the box. Without any hit it stays empty, which the check of a
            // cleared picture relies on.
            box = any ? box.Union(wxRect(x, y, 1, 1)) : wxRect(x, y, 1, 1);
            any = true;
        }
    return box;
}

wxBitmap transparent(int w, int h) {
    wxImage image(w, h);
    // InitAlpha() makes the image opaque, so each pixel's alpha has to be cleared afterwards.
    image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetAlpha(x, y, 0);
    return wxBitmap(image, 32);
}

TEST(SvgImage, FitsAndCentresTheViewBox) {
    SvgImage image;
    image.parse(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48"><rect width="48" height="48"/></svg>)");
    EXPECT_EQ(image.viewBox().width, 48.0);
    wxBitmap bitmap = transparent(40, 20);
    image.render(bitmap, bitmap.GetSize(), SvgRect{4, 2, 32, 16});
    // The smaller of 32/48 and 16/48 sets the scale, so the square becomes 16x16. The 16 columns
    // left over are halved, which moves it 8 to the right of the target's x = 4.
    EXPECT_EQ(drawnBox(bitmap), wxRect(4 + 8, 2, 16, 16)) << "scale 1/3, centred across";
    EXPECT_NE(image.source().find("viewBox"), std::string::npos);
}

TEST(SvgImage, WithoutViewBoxTheDrawingsBoundsAreShown) {
    SvgImage image;
    image.addFilledPath("M 10 10 H 20 V 30 H 10 Z", 0x000000FF);
    const SvgRect box = image.viewBox();
    EXPECT_EQ(box.x, 10.0);
    EXPECT_EQ(box.width, 10.0);
    EXPECT_EQ(box.height, 20.0);
    wxBitmap bitmap = transparent(20, 20);
    image.render(bitmap, bitmap.GetSize(), SvgRect{0, 0, 20, 20});
    // The 10x20 bounds fit the height at scale 1, and the 10 spare columns put the drawing at x =
    // 5.
    EXPECT_EQ(drawnBox(bitmap), wxRect(5, 0, 10, 20));

    image.setViewBox(SvgRect{0, 0, 40, 40});
    EXPECT_EQ(image.viewBox().width, 40.0) << "a set view box wins";
    EXPECT_THROW(image.addFilledPath("M 0 0 L x", 0xFF0000FF), Exception);
}

TEST(SvgImage, BitmapsWithoutAlphaAreDrawnOnTheirPixels) {
    wxImage white(10, 10);
    white.SetRGB(wxRect(0, 0, 10, 10), 255, 255, 255);
    wxBitmap bitmap(white, 24);
    ASSERT_FALSE(bitmap.ConvertToImage().HasAlpha());
    SvgImage image;
    image.parse(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="1" height="2"/></svg>)");
    image.render(bitmap, bitmap.GetSize(), SvgRect{0, 0, 10, 10});
    const wxImage after = bitmap.ConvertToImage();
    // The 2x2 view box is scaled by 5, so the rectangle covers columns 0 to 4: column 2 is dark
    // and column 8 is untouched.
    EXPECT_LT(after.GetRed(2, 5), 128);
    EXPECT_EQ(after.GetRed(8, 5), 255) << "the rest keeps its pixels";
}

TEST(SvgImage, ParseErrorsKeepTheSourceAndMovesTakeTheDocument) {
    SvgImage image;
    image.parse(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"/>)");
    const std::string before = image.source();
    // The markup is well formed and only the path data is broken, so the failure comes from
    // reading the drawing. The earlier document has to survive it.
    EXPECT_THROW(image.parse(R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M 0 0 L q"/></svg>)"), Exception);
    EXPECT_EQ(image.source(), before);

    SvgImage moved(std::move(image));
    EXPECT_TRUE(moved.hasDocument());
    // The source of the move is read on purpose: it has to be left without a document.
    EXPECT_FALSE(image.hasDocument());
    EXPECT_EQ(moved.source(), before);
    moved.clear();
    EXPECT_TRUE(moved.source().empty());
    wxBitmap degenerate = transparent(4, 4);
    moved.render(degenerate, degenerate.GetSize(), SvgRect{0, 0, 4, 4});
    EXPECT_TRUE(drawnBox(degenerate).IsEmpty()) << "an empty picture draws nothing";
}

}  // namespace
}  // namespace vorn::gui::wx
