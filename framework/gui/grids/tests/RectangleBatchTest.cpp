#include "framework/gui/grids/RectangleBatch.h"

#include <gtest/gtest.h>

#include <functional>

#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/pen.h>

namespace vorn::gui::wx {
namespace {

wxImage paint(const std::function<void(wxDC&)>& draw) {
    wxBitmap bitmap(40, 30, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

bool samePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The batch gives the picture of the same rectangles filled one by one
// through the DC, counts one change per colour and starts empty again.
TEST(RectangleBatchTest, FillsWhatTheDcWouldFillWithOneChangePerColour) {
    const wxColour red(200, 10, 10), blue(10, 20, 220);
    RectangleBatch batch;
    int colours = 0;
    const wxImage batched = paint([&](wxDC& dc) {
        batch.add(wxRect(1, 1, 10, 8), red);
        batch.add(wxRect(12, 1, 10, 8), blue);
        batch.add(wxRect(23, 1, 10, 8), red);
        batch.addOutline(wxRect(2, 12, 12, 10), blue);
        batch.add(wxRect(0, 0, 0, 5), blue);  // empty: nothing
        EXPECT_FALSE(batch.empty());
        colours = batch.fill(dc);
        EXPECT_TRUE(batch.empty());
        EXPECT_EQ(batch.fill(dc), 0) << "emptied by the fill";
    });
    EXPECT_EQ(colours, 2);
    const wxImage direct = paint([&](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(red));
        dc.DrawRectangle(1, 1, 10, 8);
        dc.DrawRectangle(23, 1, 10, 8);
        dc.SetBrush(wxBrush(blue));
        dc.DrawRectangle(12, 1, 10, 8);
        // The outline's four sides.
        dc.DrawRectangle(2, 12, 12, 1);
        dc.DrawRectangle(2, 21, 12, 1);
        dc.DrawRectangle(2, 13, 1, 8);
        dc.DrawRectangle(13, 13, 1, 8);
    });
    EXPECT_TRUE(samePixels(batched, direct));
    // The outline is one pixel wide, its corners in the full colour (a
    // stroked rectangle blends them), and leaves the inside alone.
    EXPECT_EQ(wxColour(batched.GetRed(2, 12), batched.GetGreen(2, 12), batched.GetBlue(2, 12)), blue);
    EXPECT_EQ(wxColour(batched.GetRed(13, 21), batched.GetGreen(13, 21), batched.GetBlue(13, 21)), blue);
    EXPECT_EQ(wxColour(batched.GetRed(3, 13), batched.GetGreen(3, 13), batched.GetBlue(3, 13)), *wxWHITE);
}

}  // namespace
}  // namespace vorn::gui::wx
