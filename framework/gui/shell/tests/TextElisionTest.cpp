#include "framework/gui/shell/TextElision.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

const wxString kEllipsis(wchar_t(0x2026), 1);

class TextElision : public ::testing::Test {
protected:
    TextElision() : m_bitmap(64, 64) {
        m_dc.SelectObject(m_bitmap);
        m_dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    }
    ~TextElision() override { m_dc.SelectObject(wxNullBitmap); }

    int widthOf(const wxString& text) { return m_dc.GetTextExtent(text).GetWidth(); }
    wxRect extentOf(const wxString& text) { return wxRect(wxPoint(0, 0), m_dc.GetTextExtent(text)); }
    static std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};

TEST_F(TextElision, NegativeWidthEmptiesEveryForm) {
    String a = "Hello";
    elide(a, -1, m_dc);
    String b = "Hello";
    elideInPlace(b, extentOf(b), -1, m_dc);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "");
    EXPECT_EQ(elided("Hello", extentOf("Hello"), -1, m_dc), "");
    EXPECT_EQ(elidedPath("C:\\a\\b.txt", -1, m_dc), "");
    EXPECT_EQ(ellipsizePath("C:\\a\\b.txt", -1, m_dc), "");
    EXPECT_EQ(utf8(withEllipsis("ab")), utf8(wxString("ab") + kEllipsis));
}

// Each form against the same texts and widths: what fits stays, a single
// character stays, and the shortest result still keeps one character.
TEST_F(TextElision, EndElisionTable) {
    const wxString text = "Calibration data";
    const struct Case {
        const char* name;
        wxString text;
        int width;
        wxString expected;  // empty: check the longest fitting prefix instead
    } cases[] = {
        {"fits", text, widthOf(text), text},
        {"one wide character", "W", 1, "W"},
        {"tiny width keeps a character", text, 3, wxString("C") + kEllipsis},
        {"cut to fit", text, widthOf(wxString("Calibr") + kEllipsis), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String viaElide = c.text;
        elide(viaElide, c.width, m_dc);
        String inPlace = c.text;
        elideInPlace(inPlace, extentOf(c.text), c.width, m_dc);
        const String copy = elided(c.text, extentOf(c.text), c.width, m_dc);
        for (const String& result : {viaElide, inPlace, copy}) {
            if (!c.expected.empty()) {
                EXPECT_EQ(utf8(result), utf8(c.expected));
                continue;
            }
            // The result fits, ends in the ellipsis, and one more character
            // of the text would not fit.
            ASSERT_TRUE(result.EndsWith(kEllipsis)) << utf8(result);
            const wxString kept = result.Left(result.length() - 1);
            EXPECT_TRUE(c.text.StartsWith(kept));
            EXPECT_LE(widthOf(result), c.width);
            EXPECT_GT(widthOf(c.text.Left(kept.length() + 1) + kEllipsis), c.width) << utf8(result);
        }
    }
}

// With the measured extent given, the in-place form replaces the last two
// characters by the ellipsis at once and the copying form only the last.
TEST_F(TextElision, FirstStepDiffersBetweenInPlaceAndCopy) {
    const wxRect tooWide(0, 0, 1000, 10);
    String inPlace = "abcdef";
    elideInPlace(inPlace, tooWide, 500, m_dc);
    EXPECT_EQ(utf8(inPlace), utf8(wxString("abcd") + kEllipsis));
    EXPECT_EQ(utf8(elided("abcdef", tooWide, 500, m_dc)), utf8(wxString("abcde") + kEllipsis));
    // A text longer than the width in characters is cut to that many first.
    EXPECT_EQ(utf8(elided("abcdefghijkl", tooWide, 8, m_dc)).substr(0, 1), "a");
    EXPECT_LE(elided("abcdefghijkl", tooWide, 8, m_dc).length(), 8);
    // Two characters never become a lone ellipsis.
    String two = "WW";
    elideInPlace(two, tooWide, 2, m_dc);
    EXPECT_EQ(utf8(two), utf8(wxString("W") + kEllipsis));
}

// The path elider measures head, ellipsis, middle and tail apart, so the
// joined text may come out a pixel wider than their sum.
constexpr int kJoinSlack = 2;

TEST_F(TextElision, PathKeepsItsFirstAndLastElement) {
    const wxString path = "C:\\Program Files\\Vendor\\Tool\\bin\\calibration.hex";
    EXPECT_EQ(utf8(elidedPath(path, widthOf(path), m_dc)), utf8(path));
    EXPECT_EQ(utf8(elidedPath("/usr/lib/x.so", 10000, m_dc)), "/usr/lib/x.so");

    const int width = widthOf(wxString("C:\\") + kEllipsis + "ndor\\Tool\\bin\\calibration.hex");
    const String shortened = elidedPath(path, width, m_dc);
    EXPECT_TRUE(shortened.StartsWith("C:\\" + kEllipsis)) << utf8(shortened);
    EXPECT_TRUE(shortened.EndsWith("\\calibration.hex")) << utf8(shortened);
    EXPECT_LE(widthOf(shortened), width + kJoinSlack);
    EXPECT_LT(shortened.length(), static_cast<int>(path.length()));

    // Forward slashes separate as well; the first element of an absolute
    // path is its root.
    const wxString unixPath = "/home/user/projects/engine/maps/calibration.hex";
    const String shortUnix = elidedPath(unixPath, widthOf(wxString("/home/") + kEllipsis + "s/calibration.hex"), m_dc);
    EXPECT_TRUE(shortUnix.StartsWith("/" + kEllipsis)) << utf8(shortUnix);
    EXPECT_TRUE(shortUnix.EndsWith("/calibration.hex")) << utf8(shortUnix);

    // Without separators the front of the text goes.
    const String plain = ellipsizePath("abcdefghijklmnop", widthOf(kEllipsis + "mnop"), m_dc);
    EXPECT_TRUE(plain.StartsWith(kEllipsis)) << utf8(plain);
    EXPECT_TRUE(plain.EndsWith("p")) << utf8(plain);
    EXPECT_LE(widthOf(plain), widthOf(kEllipsis + "mnop") + kJoinSlack);
}

TEST_F(TextElision, PathMiddleKeepsOneCharacterOrGoesWhenNothingElseFits) {
    // Head, ellipsis and tail exactly fill the width: the middle shrinks
    // one by one, but never below one character.
    const int exact = std::max(widthOf("C:\\") + widthOf("\\file.txt") + widthOf(kEllipsis),
                               widthOf(wxString("C:\\") + kEllipsis + "\\file.txt"));
    EXPECT_EQ(utf8(ellipsizePath("C:\\abcdef\\file.txt", exact, m_dc)),
              utf8(wxString("C:\\") + kEllipsis + "f\\file.txt"));
    // Narrower than the ellipsis itself: nothing cut before, so no ellipsis
    // and no middle.
    EXPECT_EQ(utf8(ellipsizePath("W", 1, m_dc)), "");
    // Cut by the character count first: the ellipsis stays.
    EXPECT_EQ(utf8(ellipsizePath("WWWW", 1, m_dc)), utf8(kEllipsis));
}

}  // namespace
}  // namespace vorn::gui::wx
