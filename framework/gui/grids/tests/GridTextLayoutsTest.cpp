/*
 * Compares text drawn through a layout cache, and through a direct drawing function, with what the
 * toolkit's own DrawText puts on a bitmap, pixel by pixel. The cache keeps one layout for each
 * pair of text and font up to a fixed number and drops the one unused for longest. Texts it can't
 * reproduce are refused with false and left to the caller. Its counters tell how many layouts were
 * made and how many of them were shaped alone, which lets the tests prove that a repeated text
 * came from the cache.
 */
#include "framework/gui/grids/GridTextLayouts.h"

#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <cairo.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// Draws each text once through the toolkit and once through the cache into
// two bitmaps; returns whether every pair of images is the same.
struct TextCanvas {
    // One bitmap serves all drawings, so each drawing has to clear it first and hand back a copy
    // as an image.
    wxBitmap bitmap{160, 24, 32};
    // Chooses between the two ways through the cache: from the kept mask when true, from the
    // layout when false.
    bool masked = false;
    wxImage draw(const wxString& text, const wxFont& font, const wxColour& colour, GridTextLayouts* layouts) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        if (layouts) {
            // A refused text would leave the bitmap blank, so a false result is reported here
            // instead of only as a pixel difference.
            EXPECT_TRUE(masked ? layouts->drawMasked(dc, text, 3, 2) : layouts->draw(dc, text, 3, 2));
        } else {
            dc.DrawText(text, 3, 2);
        }
        // The bitmap has to be released from the DC before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }
};

bool samePixels(const wxImage& a, const wxImage& b) {
    // The sizes are compared first, as std::equal would otherwise read past the end of a smaller
    // image. Three bytes for each pixel are compared, so an alpha channel is left out.
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

TEST(GridTextLayoutsTest, CachedTextsMatchTheToolkitsDrawingAndMeasure) {
    // Four texts in two fonts make eight entries, so the cache holds all of them without dropping
    // one.
    GridTextLayouts layouts(8);
    TextCanvas canvas;
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const wxFont bold = normal.Bold();
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows; without the split the b of the word would become part of the byte.
    const std::vector<wxString> texts = {"R0400000:C07 311", wxString::FromUTF8("Drehzahl \xC3\xBC""ber 6000 1/min"),
                                         "x", wxString::FromUTF8("\xD8\xB3\xD8\xB1\xD8\xB9\xD8\xA9 speed")};
    for (const wxFont& font : {normal, bold}) {
        for (const wxString& text : texts) {
            // The same colour and place are used for all three pictures, so any difference comes
            // from the way of drawing.
            const wxImage expected = canvas.draw(text, font, wxColour(20, 90, 160), nullptr);
            EXPECT_TRUE(samePixels(canvas.draw(text, font, wxColour(20, 90, 160), &layouts), expected))
                << text << " first use";
            EXPECT_TRUE(samePixels(canvas.draw(text, font, wxColour(20, 90, 160), &layouts), expected))
                << text << " from the cache";
            // A fresh DC for measuring; draw has already released the bitmap, which can be
            // selected into only one DC at a time.
            wxMemoryDC dc(canvas.bitmap);
            dc.SetFont(font);
            wxSize extent;
            ASSERT_TRUE(layouts.extent(dc, text, extent));
            // Compared with the toolkit's own extent, as columns sized by one and drawn by the
            // other would otherwise cut texts off.
            EXPECT_EQ(extent, dc.GetTextExtent(text)) << text;
        }
    }
    EXPECT_LE(layouts.size(), 8u) << "bounded";
}

// The glyphs kept as a mask give the toolkit's picture on their first
// drawing, from the mask, in another colour and after the text left the
// cache and came back.
TEST(GridTextLayoutsTest, MaskedTextsMatchTheToolkitsDrawing) {
    // Room for only two entries while eight pairs of text and font are drawn, so layouts and their
    // masks are dropped along the way.
    GridTextLayouts layouts(2);
    TextCanvas canvas;
    canvas.masked = true;
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const std::vector<wxString> texts = {"123.45", "R0400000:C07 311", wxString::FromUTF8("\xC3\xBC""ber 6000"), "x"};
    for (const wxFont& font : {normal, normal.Bold()}) {
        for (const wxString& text : texts) {
            // The second colour meets a text already in the cache: the kept glyphs must not carry
            // the colour they were first drawn in.
            for (const wxColour& colour : {wxColour(20, 90, 160), wxColour(200, 0, 40)}) {
                const wxImage expected = canvas.draw(text, font, colour, nullptr);
                EXPECT_TRUE(samePixels(canvas.draw(text, font, colour, &layouts), expected)) << text;
                EXPECT_TRUE(samePixels(canvas.draw(text, font, colour, &layouts), expected)) << text << " from the mask";
            }
        }
    }
    EXPECT_LE(layouts.size(), 2u) << "masks go with their layouts";
}

// A seeded corpus of cell texts as calibration data shows them: numbers with
// signs and units, names in Latin with accents, Greek, Cyrillic, CJK, Arabic
// and Hebrew, combining marks, spaces and marks the fonts lack. Each text is
// drawn on its first use and again from the cache, in two fonts, and must
// give the toolkit's pixels and extent.
std::vector<wxString> cellTextCorpus(int count) {
    static const char* const pieces[] = {
        "0", "7", "42", "-3", "+12.5", "0.000", "1e-05", "-273.15", "65535", "0x7FFF", "3.141593", "1,234.5",
        " ", " ", "  ", "%", "/", ":", "(", ")", "[", "]", "=", "<", ">", "_", "#", "*",
        "\xC2\xB0""C", "1/min", "km/h", "\xC2\xB5s", "ms", "Nm", "bar", "kPa", "mm\xC2\xB2", "m\xC2\xB3/h",
        "\xE2\x80\xB0", "\xC2\xB1", "\xC3\x97", "\xE2\x82\xAC", "\xE2\x88\x92""5", "\xE2\x80\x93",
        "\xE2\x80\xA6", "\xC2\xA0", "\xE2\x84\xA6", "\xE2\x89\xA4", "\xE2\x89\xA5", "\xE2\x88\x9E",
        "Drehzahl", "Z\xC3\xBCndwinkel", "Kennfeld", "Stra\xC3\x9F""e", "r\xC3\xA9glage", "\xC3\x85ngstr\xC3\xB6m",
        "\xC5\x81\xC3\xB3""d\xC5\xBA", "\xC4\x8C""esk\xC3\xBD", "ECU_1", "RPM", "lambda", "iq",
        "\xCE\xBB", "\xCE\x94p", "\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\xA9",
        "\xD0\x9E\xD0\xB1\xD0\xBE\xD1\x80\xD0\xBE\xD1\x82\xD1\x8B", "\xD0\x94\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5",
        "\xE8\xBD\xAC\xE9\x80\x9F", "\xE6\xB8\xA9\xE5\xBA\xA6", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
        "\xED\x95\x9C\xEA\xB8\x80",
        "\xD8\xB3\xD8\xB1\xD8\xB9\xD8\xA9", "\xD8\xB6\xD8\xBA\xD8\xB7", "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
        "e\xCC\x81", "a\xCC\x88", "n\xCC\x83o", "o\xCC\x84\xCC\x81", "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82",
        "\xE2\x80\x8E", "\xC2\xAD", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80", "\xE2\x9C\x93", "\xE2\x86\x92"};
    // The fixed seed gives the same texts on each call, so both fonts are tested with the same
    // corpus and a failure can be repeated.
    vorn::testing::CorpusRandom random(1290);
    std::vector<wxString> texts;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // One to five pieces for each text, joined without separators, so scripts, digits and
        // marks meet directly within one text.
        const uint32_t parts = 1 + random.below(5);
        for (uint32_t p = 0; p < parts; ++p) text += random.pick(pieces);
        texts.push_back(wxString::FromUTF8(text));
    }
    return texts;
}

TEST(GridTextLayoutsTest, ACorpusOfCellTextsMatchesTheToolkitsDrawingAndMeasure) {
    // Far fewer entries than the 400 texts in two fonts need, so the cache keeps dropping old
    // ones. The second drawing follows the first at once and still finds its entry.
    GridTextLayouts layouts(64);
    TextCanvas canvas;
    // Wider than the default canvas, since a text of five pieces would run past 160 pixels and its
    // end would go uncompared.
    canvas.bitmap = wxBitmap(420, 28, 32);
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    int differing = 0;
    for (const wxFont& font : {normal, normal.Bold()}) {
        for (const wxString& text : cellTextCorpus(400)) {
            const wxImage expected = canvas.draw(text, font, wxColour(30, 30, 30), nullptr);
            const bool first = samePixels(canvas.draw(text, font, wxColour(30, 30, 30), &layouts), expected);
            const bool again = samePixels(canvas.draw(text, font, wxColour(30, 30, 30), &layouts), expected);
            // The message names the first drawing that failed: if the first use already differs,
            // the second is not mentioned.
            EXPECT_TRUE(first && again) << text.utf8_string() << (first ? " from the cache" : " first use");
            differing += !(first && again);
            wxMemoryDC dc(canvas.bitmap);
            dc.SetFont(font);
            wxSize extent;
            ASSERT_TRUE(layouts.extent(dc, text, extent));
            EXPECT_EQ(extent, dc.GetTextExtent(text)) << text.utf8_string();
        }
    }
    EXPECT_EQ(differing, 0);
    // Both ways of drawing were compared: texts shaped alone and laid out.
    EXPECT_GT(layouts.shapedAlone(), layouts.made() / 4);
    // Bounds the share from both sides, so a change that sends nearly all texts down one path
    // fails here. With 800 layouts made, for example, between 200 and 600 of them would have to be
    // shaped alone.
    EXPECT_LT(layouts.shapedAlone(), layouts.made() * 3 / 4);
}

// A text drawn again (from its kept glyphs or their mask) gives the pixels
// of its first drawing, also where the font draws subpixel colour fringes
// that a one-channel mask could not keep.
TEST(GridTextLayoutsTest, TextsDrawnAgainKeepTheirPixelsUnderEveryAntialiasing) {
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    for (const cairo_antialias_t antialias : {CAIRO_ANTIALIAS_GRAY, CAIRO_ANTIALIAS_SUBPIXEL}) {
        // A new cache for each mode, so no glyphs drawn under the other antialiasing are reused.
        GridTextLayouts layouts;
        wxBitmap bitmap(200, 24, 32);
        const auto draw = [&](const wxString& text) {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(wxColour(10, 10, 10));
            // The options below are set on the cairo context behind the DC; without one the test
            // reports it and goes on with the DC's own options.
            cairo_t* cr = cairoContextOf(dc);
            EXPECT_NE(cr, nullptr);
            if (cr) {
                cairo_font_options_t* options = cairo_font_options_create();
                cairo_font_options_set_antialias(options, antialias);
                cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_RGB);
                cairo_set_font_options(cr, options);
                // Cairo keeps its own copy of the options, so they can be released right after
                // being set.
                cairo_font_options_destroy(options);
            }
            EXPECT_TRUE(layouts.draw(dc, text, 4, 3));
            dc.SelectObject(wxNullBitmap);
            return bitmap.ConvertToImage();
        };
        bool fringes = false;
        // The text of blanks has no ink at all and must still be accepted and repeated.
        for (const wxString& text : {wxString("   "), wxString("R0400000:C07 311"), wxString("-12.5 km/h"),
                                     wxString::FromUTF8("Z\xC3\xBCndwinkel \xC2\xB0""C")}) {
            const wxImage first = draw(text);
            EXPECT_TRUE(samePixels(draw(text), first)) << text << " antialias " << int(antialias);
            EXPECT_TRUE(samePixels(draw(text), first)) << text << " antialias " << int(antialias) << ", third";
            for (int i = 0; i < first.GetWidth() * first.GetHeight(); ++i) {
                const unsigned char* p = first.GetData() + 3 * i;
                // The text is a neutral grey on white, so with grey antialiasing the three
                // channels of each pixel stay equal. Channels that differ can only come from
                // subpixel rendering.
                fringes = fringes || p[0] != p[1] || p[1] != p[2];
            }
        }
        // Each of the four texts was drawn three times but shaped once.
        EXPECT_EQ(layouts.shapedAlone(), 4u);
        // Whether fringes appear depends on the display and its fonts, so their absence is printed
        // and does not fail the test.
        if (antialias == CAIRO_ANTIALIAS_SUBPIXEL && !fringes) std::printf("no subpixel fringes on this server\n");
    }
}

TEST(GridTextLayoutsTest, RepeatedTextsAreLaidOutOnceAndTheOldestGoFirst) {
    GridTextLayouts layouts(3);
    wxBitmap bitmap(64, 16, 32);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    for (int pass = 0; pass < 4; ++pass)
        for (const char* text : {"a", "b", "c"}) ASSERT_TRUE(layouts.draw(dc, text, 0, 0));
    // Twelve drawings, three layouts: the later passes found everything in the cache.
    EXPECT_EQ(layouts.made(), 3u);
    layouts.draw(dc, "a", 0, 0);  // a is now the newest
    layouts.draw(dc, "d", 0, 0);  // evicts b
    layouts.draw(dc, "a", 0, 0);
    layouts.draw(dc, "c", 0, 0);
    // Only d was new. Drawing a again had made b the oldest, so b went and both a and c were still
    // there.
    EXPECT_EQ(layouts.made(), 4u);
    layouts.draw(dc, "b", 0, 0);
    // The return of b needs a fifth layout and pushes out d, by then the one unused for longest.
    EXPECT_EQ(layouts.made(), 5u);
    EXPECT_EQ(layouts.size(), 3u);

    wxFont other = dc.GetFont();
    // A larger point size makes a different font, so the b kept for the old size does not match.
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
    // Each attribute is taken back before the next is set, so every refusal below has a single
    // cause.
    font.SetUnderlined(false);
    font.SetStrikethrough(true);
    dc.SetFont(font);
    EXPECT_FALSE(layouts.draw(dc, "struck", 0, 0));
    font.SetStrikethrough(false);
    dc.SetFont(font);
    EXPECT_FALSE(layouts.draw(dc, "two\nlines", 0, 0));
    // Comes last because the mode stays set on the DC; the font is plain again and the text has
    // one line, so only the background is left as a reason.
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    EXPECT_FALSE(layouts.draw(dc, "solid", 0, 0));
    // Refused texts must not take up room in the cache either.
    EXPECT_EQ(layouts.size(), 0u);
}

// Text drawn straight through the graphics context gives the toolkit's
// DrawText pixels in every DC state a cell paint meets (origins, scales,
// clipping, logical functions, fonts and colours) and in those it leaves to
// the toolkit (mirrored, right to left, a solid background, several lines).
TEST(GridTextLayoutsTest, TextDrawnAtAPlaceMatchesTheToolkitsDrawText) {
    // A named change to the DC, made on top of the common font and colour; the name appears in the
    // failure message.
    struct Setup {
        const char* name;
        std::function<void(wxDC&)> apply;
    };
    const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const std::vector<Setup> setups = {
        {"plain", [](wxDC&) {}},
        {"bold, another colour", [&](wxDC& dc) { dc.SetFont(normal.Bold()), dc.SetTextForeground(wxColour(200, 0, 40)); }},
        {"device origin", [](wxDC& dc) { dc.SetDeviceOrigin(-7, 5); }},
        {"logical origin", [](wxDC& dc) { dc.SetLogicalOrigin(4, -3); }},
        {"user scale", [](wxDC& dc) { dc.SetUserScale(1.5, 1.25); }},
        {"clipped", [](wxDC& dc) { dc.SetClippingRegion(10, 4, 50, 10); }},
        {"logical function", [](wxDC& dc) { dc.SetLogicalFunction(wxXOR); }},
        {"translucent colour", [](wxDC& dc) { dc.SetTextForeground(wxColour(0, 0, 255, 90)); }},
        {"right to left", [](wxDC& dc) { dc.SetLayoutDirection(wxLayout_RightToLeft); }},
        {"mirrored", [](wxDC& dc) { dc.SetAxisOrientation(false, false), dc.SetDeviceOrigin(150, 0); }},
        {"solid background",
         [](wxDC& dc) { dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID), dc.SetTextBackground(wxColour(250, 240, 0)); }},
    };
    // The two-line and the empty text are included because the direct function has to handle each
    // text itself: it returns no refusal for the caller to act on.
    const std::vector<wxString> texts = {"R0400000:C07 311", wxString::FromUTF8("Z\xC3\xBCndwinkel \xC2\xB0""C"),
                                         wxString::FromUTF8("\xE8\xBD\xAC\xE9\x80\x9F \xD8\xB3\xD8\xB1\xD8\xB9\xD8\xA9"),
                                         "two\nlines", "", "x"};
    wxBitmap bitmap(160, 40, 32);
    auto draw = [&](const Setup& setup, const wxString& text, bool direct) {
        {
            // The DC lives in a block of its own, so the bitmap is released before it is converted
            // to an image.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(230, 235, 240)));
            // Cleared before the setup is applied, so clipping, scales or a logical function can't
            // leave remains of the previous drawing.
            dc.Clear();
            dc.SetFont(normal);
            dc.SetTextForeground(wxColour(20, 90, 160));
            // Applied after the defaults, so a setup can replace the font and the colour.
            setup.apply(dc);
            if (direct)
                drawTextAt(dc, text, 3, 2);
            else
                dc.DrawText(text, 3, 2);
        }
        return bitmap.ConvertToImage();
    };
    int drawn = 0;
    for (const Setup& setup : setups) {
        for (const wxString& text : texts) {
            const wxImage expected = draw(setup, text, false);
            EXPECT_TRUE(samePixels(draw(setup, text, true), expected)) << setup.name << ": " << text;
            // An empty text in the plain state gives the bare background, the reference for
            // telling whether a case drew anything.
            const wxImage blank = draw(Setup{"blank", [](wxDC&) {}}, "", false);
            if (!samePixels(expected, blank)) ++drawn;
        }
    }
    // Two blank pictures would also count as equal, for instance if an origin moved the text off
    // the bitmap. Of the 11 * 6 = 66 cases more than 33 must show ink.
    EXPECT_GT(drawn, int(setups.size() * 3)) << "the cases draw something";
}

}  // namespace
}  // namespace vorn::gui::wx
