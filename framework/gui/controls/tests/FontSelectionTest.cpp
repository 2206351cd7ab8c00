/*
 * Checks how a font selection turns into display text, into a real wxFont and into archive
 * attributes, and how it is read back. The tests set the selection's fields by hand or get them
 * from an XML snippet through load(), then resolve them against a default font that the test
 * passes in. Face and style each have their own flag for following that default, so the cases
 * switch them separately. The last test measures text on a memory DC to check the font size
 * search.
 */
#include "framework/gui/controls/FontSelection.h"

#include "framework/core/ArchiveXmlDoc.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/fontenum.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// The install script brings the DejaVu fonts.
const wxString kFace = "DejaVu Sans";

wxFont faceFont(const wxString& face, wxFontWeight weight = wxFONTWEIGHT_NORMAL) {
    return wxFont(wxFontInfo(10).FaceName(face).Weight(weight));
}

// The tables do not cover all values: 600 and 94 have no text, and a text such as "heavy" reads as
// 400. A value outside them is therefore lost when it goes to text and back.
TEST(FontSelection, TextTables) {
    EXPECT_EQ(fontWeightText(400), String(L"normal"));
    EXPECT_EQ(fontWeightText(700), String(L"bold"));
    EXPECT_EQ(fontWeightText(600), String());
    EXPECT_EQ(fontWeightFromText(String(L"bold")), 700);
    EXPECT_EQ(fontWeightFromText(String(L"heavy")), 400);
    EXPECT_EQ(fontStyleText(93), String(L"italic"));
    EXPECT_EQ(fontStyleText(94), String());
    EXPECT_EQ(fontStyleFromText(String(L"italic")), 93);
    EXPECT_EQ(fontStyleFromText(String()), 90);

    // The last case pairs a style and a weight that are both outside the tables; it gets the plain
    // name, not an empty one.
    struct Case {
        int style, weight;
        const wchar_t* name;
    } cases[] = {{90, 400, L"Normal"}, {90, 700, L"Bold"}, {93, 400, L"Italic"}, {93, 700, L"Bold Italic"},
                 {94, 600, L"Normal"}};
    for (const Case& c : cases) EXPECT_EQ(FontSelection::styleName(FontStyle{c.style, c.weight}), String(c.name));
}

TEST(FontSelection, DescribesFaceAndStyle) {
    // Without this face the toolkit would pick a substitute, and the descriptions below would fail
    // for a reason that has nothing to do with the selection.
    ASSERT_TRUE(wxFontEnumerator::IsValidFacename(kFace));
    const wxFont defaultFont = faceFont(kFace);
    FontSelection selection;
    EXPECT_EQ(selection.describe(defaultFont), String(L"Default: DejaVu Sans (Normal)"));
    // The default style follows the default font, whatever weight holds.
    selection.weight = 400;
    EXPECT_EQ(selection.describe(faceFont(kFace, wxFONTWEIGHT_BOLD)), String(L"Default: DejaVu Sans (Bold)"));

    selection.font = faceFont("DejaVu Serif");
    selection.useDefaultFace = false;
    selection.useDefaultStyle = false;
    // These two values count only because useDefaultStyle is now off; the weight set above was
    // ignored while it was on.
    selection.weight = 700;
    selection.style = 93;
    EXPECT_EQ(selection.describe(defaultFont), String(L"DejaVu Serif (Bold Italic)"));
    const wxFont used = selection.toFont(defaultFont);
    EXPECT_EQ(used.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(used.GetNumericWeight(), 700);
    EXPECT_EQ(used.GetStyle(), wxFONTSTYLE_ITALIC);

    selection.useDefaultFace = true;
    EXPECT_EQ(selection.toFont(defaultFont).GetFaceName(), kFace);
    selection.font = wxFont();
    selection.useDefaultFace = false;  // no valid face of its own: the default one
    // Face and style fall back separately: the face comes from the default font, while 700 and 93
    // are still the selection's own and give "Bold Italic".
    EXPECT_EQ(selection.describe(defaultFont), String(L"Default: DejaVu Sans (Bold Italic)"));
}

struct Loaded {
    FontSelection selection;
    std::vector<std::string> warnings;
};

// The slot is connected before serialize() runs, because a warning raised with no slot connected
// would not be recorded. The element has to be entered first so that the attributes are read from
// the font tag.
Loaded load(const std::string& xml) {
    ArchiveXmlDoc reader(Archive::Load);
    reader.fromUtf8(xml);
    Loaded out;
    reader.warnings().connect([&](const String& w) { out.warnings.push_back(w.ToStdString()); });
    ArchiveElement element(reader, L"font");
    out.selection.serialize(reader);
    return out;
}

TEST(FontSelection, ArchivesAsAttributes) {
    FontSelection selection;
    selection.font = faceFont("DejaVu Serif");
    selection.useDefaultFace = false;
    selection.useDefaultStyle = false;
    selection.weight = 700;
    selection.style = 93;
    ArchiveXmlDoc saved(Archive::Save);
    saved.setPrettyPrint(false);
    {
        // The block closes the element before the text is taken, so the tag is complete when it is
        // searched.
        ArchiveElement element(saved, L"font");
        selection.serialize(saved);
    }
    std::string xml;
    saved.toUtf8(xml);
    EXPECT_NE(xml.find("<font default_face=\"0\" face=\"DejaVu Serif\" default_style=\"0\" weight=\"bold\" "
                       "style=\"italic\"/>"),
              std::string::npos)
        << xml;
    const Loaded back = load(xml);
    EXPECT_EQ(back.selection, selection);
    EXPECT_TRUE(back.warnings.empty());

    // Values outside the tables: empty texts, read back as the defaults.
    selection.weight = 600;
    selection.style = 94;
    ArchiveXmlDoc odd(Archive::Save);
    odd.setPrettyPrint(false);
    {
        ArchiveElement element(odd, L"font");
        selection.serialize(odd);
    }
    odd.toUtf8(xml);
    EXPECT_NE(xml.find("weight=\"\" style=\"\""), std::string::npos) << xml;
    const Loaded oddBack = load(xml);
    EXPECT_EQ(oddBack.selection.weight, 400);
    EXPECT_EQ(oddBack.selection.style, 90);
}

TEST(FontSelection, MissingOrEmptyFaceFallsBackToTheDefault) {
    // The flag is accepted as "false" here, although saving writes "0". An empty face counts as no
    // face and gives no warning.
    const Loaded empty = load("<font default_face=\"false\" face=\"\"/>");
    EXPECT_FALSE(empty.selection.font.IsOk());
    EXPECT_TRUE(empty.warnings.empty());
    EXPECT_EQ(empty.selection.describe(faceFont(kFace)), String(L"Default: DejaVu Sans (Normal)"));

    const Loaded missing = load("<font default_face=\"false\" face=\"No Such Face 123\"/>");
    // A face that is not installed turns the flag itself on, so the selection really follows the
    // default from then on, and the warning names the lost face.
    EXPECT_TRUE(missing.selection.useDefaultFace);
    EXPECT_FALSE(missing.selection.font.IsOk());
    EXPECT_EQ(missing.warnings,
              (std::vector<std::string>{"Font face not found: No Such Face 123, using default face."}));

    // Already following the default face: no warning.
    const Loaded quiet = load("<font default_face=\"true\" face=\"No Such Face 123\"/>");
    EXPECT_TRUE(quiet.warnings.empty());
    EXPECT_FALSE(quiet.selection.font.IsOk());
}

// The fitted size must be the largest that still fits the height, within an upper and a lower
// limit.
TEST(FontSelection, FitsToAHeight) {
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC dc(bitmap);
    const int ppi = dc.GetPPI().y;
    for (int height : {10, 20, 40}) {
        const wxFont font = fitFontToHeight(faceFont(kFace), dc, height);
        // The upper limit is the height converted to points plus two. At 96 pixels per inch a
        // height of 20 gives 20 * 72 / 96 + 2 = 17 points.
        EXPECT_LE(font.GetPointSize(), height * 72 / ppi + 2) << height;
        dc.SetFont(font);
        EXPECT_LE(dc.GetTextExtent("8").y, height) << height;
        // One point larger would not fit.
        wxFont larger = font;
        larger.SetPointSize(font.GetPointSize() + 1);
        dc.SetFont(larger);
        // At the limit the search stopped because of the limit and not because of the text height,
        // so a larger size might still fit and cannot be tested.
        if (font.GetPointSize() < height * 72 / ppi + 2) {
            EXPECT_GT(dc.GetTextExtent("8").y, height) << height;
        }
    }
    // Too small for any size: the search stops at 4 points.
    if (ppi == 96) {
        // At 96 pixels per inch the upper limit for height 4 is 4 * 72 / 96 + 2 = 5, just above
        // the floor of 4. Other resolutions move that limit, hence the condition.
        EXPECT_EQ(fitFontToHeight(faceFont(kFace), dc, 4).GetPointSize(), 4);
    }
}

}  // namespace
}  // namespace vorn::gui::wx
