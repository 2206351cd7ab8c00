#include "framework/gui/grids/GridTextLayouts.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

// Draws each text once through the toolkit and once through the cache into
// two bitmaps; returns whether every pair of images is the same.
struct TextCanvas {
    wxBitmap bitmap{160, 24, 32};
    bool masked = false;
    wxImage draw(const wxString& text, const wxFont& font, const wxColour& colour, GridTextLayouts* layouts) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        if (layouts) {
            EXPECT_TRUE(masked ? layouts->drawMasked(dc, text, 3, 2) : layouts->draw(dc, text, 3, 2));
        } else {
            dc.DrawText(text, 3, 2);
        }
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

bool samePixels(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(GridTextLayoutsTest, CachedTextsMatchTheToolkitsDrawingAndMeasure) {
    GridTextLayouts layouts(8);
    TextCanvas canvas;
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxFont bold = normal.Bold();
    const std::vector<wxString> texts = {"R0400000:C07 311", wxString::FromUTF8("Drehzahl \xC3\xBC""ber 6000 1/min"),
                                         "x", wxString::FromUTF8("\xD8\xB3\xD8\xB1\xD8\xB9\xD8\xA9 speed")};
    for (const wxFont& font : {normal, bold}) {
        for (const wxString& text : texts) {
            const wxImage expected = canvas.draw(text, font, wxColour(20, 90, 160), nullptr);
            EXPECT_TRUE(samePixels(canvas.draw(text, font, wxColour(20, 90, 160), &layouts), expected))
                << text << " first use";
            EXPECT_TRUE(samePixels(canvas.draw(text, font, wxColour(20, 90, 160), &layouts), expected))
                << text << " from the cache";
            wxMemoryDC dc(canvas.bitmap);
            dc.SetFont(font);
            wxSize extent;
            ASSERT_TRUE(layouts.extent(dc, text, extent));
            EXPECT_EQ(extent, dc.GetTextExtent(text)) << text;
        }
    }
    EXPECT_LE(layouts.size(), 8u) << "bounded";
}

// The glyphs kept as a mask give the toolkit's picture on their first
// drawing, from the mask, in another colour and after the text left the
// cache and came back.
TEST(GridTextLayoutsTest, MaskedTextsMatchTheToolkitsDrawing) {
    GridTextLayouts layouts(2);
    TextCanvas canvas;
    canvas.masked = true;
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const std::vector<wxString> texts = {"123.45", "R0400000:C07 311", wxString::FromUTF8("\xC3\xBC""ber 6000"), "x"};
    for (const wxFont& font : {normal, normal.Bold()}) {
        for (const wxString& text : texts) {
            for (const wxColour& colour : {wxColour(20, 90, 160), wxColour(200, 0, 40)}) {
                const wxImage expected = canvas.draw(text, font, colour, nullptr);
                EXPECT_TRUE(samePixels(canvas.draw(text, font, colour, &layouts), expected)) << text;
                EXPECT_TRUE(samePixels(canvas.draw(text, font, colour, &layouts), expected)) << text << " from the mask";
            }
        }
    }
    EXPECT_LE(layouts.size(), 2u) << "masks go with their layouts";
}

TEST(GridTextLayoutsTest, RepeatedTextsAreLaidOutOnceAndTheOldestGoFirst) {
    GridTextLayouts layouts(3);
    wxBitmap bitmap(64, 16, 32);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    for (int pass = 0; pass < 4; ++pass)
        for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(layouts.draw(dc, text, 0, 0));
    EXPECT_EQ(layouts.made(), 3u);
    layouts.draw(dc, "a", 0, 0);  // a is now the newest
    layouts.draw(dc, "d", 0, 0);  // evicts b
    layouts.draw(dc, "a", 0, 0);
    layouts.draw(dc, "c", 0, 0);
    EXPECT_EQ(layouts.made(), 4u);
    layouts.draw(dc, "b", 0, 0);
    EXPECT_EQ(layouts.made(), 5u);
    EXPECT_EQ(layouts.size(), 3u);

    wxFont other = dc.GetFont();
    other.SetPointSize(other.GetPointSize() + 4);
    dc.SetFont(other);
    layouts.draw(dc, "b", 0, 0);
    EXPECT_EQ(layouts.made(), 6u) << "a layout belongs to its font";
}

TEST(GridTextLayoutsTest, LeavesMultiLineUnderlinedAndSolidBackgroundTextsToTheToolkit) {
    GridTextLayouts layouts;
    wxBitmap bitmap(64, 32, 32);
    wxMemoryDC dc(bitmap);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetUnderlined(true);
    dc.SetFont(font);
    EXPECT_FALSE(layouts.draw(dc, "underlined", 0, 0));
    font.SetUnderlined(false);
    font.SetStrikethrough(true);
    dc.SetFont(font);
    EXPECT_FALSE(layouts.draw(dc, "struck", 0, 0));
    font.SetStrikethrough(false);
    dc.SetFont(font);
    EXPECT_FALSE(layouts.draw(dc, "two\nlines", 0, 0));
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    EXPECT_FALSE(layouts.draw(dc, "solid", 0, 0));
    EXPECT_EQ(layouts.size(), 0u);
}

}  // namespace
}  // namespace vorn::gui::wx
