// The units page as text, and shown and previewed from the unit dialog.
#include "logdata/config/gui/UnitInfoPage.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/popup/HtmlPrintFrame.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "logdata/config/gui/UnitSelector.h"
#include "logdata/config/gui/tests/UnitsFixture.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/prntbase.h>
#include <wx/uiaction.h>

namespace yev {
namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;

// Gives each field its own value, so a colour found in the page shows which field it came from.
// All four begin with #0, which lets the print check look for that one prefix and catch any of
// them.
UnitInfoPageStyle colours() {
    UnitInfoPageStyle style;
    style.background = L"#010203";
    style.text = L"#040506";
    style.border = L"#070809";
    style.link = L"#0A0B0C";
    return style;
}

// Builds the page twice from the same units and the same four colours, with just the plain flag
// changed in between. The screen page has to put each colour in its own attribute, and the print
// page has to drop them.
TEST(UnitInfoPage, ScreenPageCarriesEveryColourAndThePrintPageNone) {
    const String screen = buildUnitInfoHtml(testing::smallUnits(), colours());
    EXPECT_TRUE(screen.StartsWith(L"<html><body bgcolor=\"#010203\" text=\"#040506\" link=\"#0A0B0C\">"
                                  L"<h2>Units Overview</h2><h3>"));
    EXPECT_NE(screen.Find(L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\" "
                          L"bordercolor =\"#070809\" bordercolorlight=\"#070809\" bordercolordark=\"#070809\">"),
              wxNOT_FOUND);

    // The colours stay filled in here, so their absence from the print page comes from the flag
    // and not from empty strings.
    UnitInfoPageStyle plain = colours();
    plain.plain = true;
    const String print = buildUnitInfoHtml(testing::smallUnits(), plain);
    EXPECT_TRUE(print.StartsWith(L"<html><body><h2>Units Overview</h2>"));
    // The leading space in " text=" and " link=" ties the search to an attribute of that name. The
    // last entry finds a leaked colour value whatever attribute carries it.
    for (const wchar_t* attribute : {L"bgcolor", L" text=", L" link=", L"bordercolor", L"#0"})
        EXPECT_EQ(print.Find(attribute), wxNOT_FOUND) << attribute;
    EXPECT_TRUE(print.EndsWith(L"</body></html>"));
    // The built-in print style stays plain whatever colours it carries.
    EXPECT_EQ(buildUnitInfoHtml(testing::smallUnits(), UnitInfoPageStyle::print()), print);
}

TEST(UnitInfoPage, RowsCaptionsAliasesAndEscaping) {
    UnitInfoPageStyle plain;
    plain.plain = true;
    // One page serves all the cases below. They look for fragments in it, so order is checked
    // within a fragment but not between fragments.
    const String page = buildUnitInfoHtml(testing::smallUnits(), plain);
    const String head = L"<tr><th width=\"50%\" align=\"left\">Name</th><th width=\"20%\" align=\"left\">Unit</th>"
                        L"<th width=\"30%\" align=\"left\">Math/Script Name</th></tr>";
    const String table = L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\">";
    struct Case {
        const wchar_t* what;
        String expected;
    } cases[] = {
        {L"caption from the display name", L"<p><b>Pressure Units</b><br>" + table + head},
        {L"caption from the id without a name", L"<p><b>temperature Units</b><br>"},
        {L"aliases under the script name",
         L"<tr><td valign=\"top\">Kilopascal</td><td valign=\"top\">kPa</td><td valign=\"top\">pressure:kPa"
         L"<br><br><i>Aliases:</i><br>kpa<br>KPA</td></tr>"},
        {L"no aliases", L"<td valign=\"top\">pressure:bar</td></tr></table></p><br><br>"},
        {L"markup and apostrophe escaped",
         L"<td valign=\"top\">Bob&apos;s &lt;odd&gt; degree</td><td valign=\"top\">B&amp;d</td>"},
        {L"a quantity without units keeps its head row", L"<p><b>Nothing Units</b><br>" + table + head +
                                                              L"</table></p><br><br></body></html>"},
    };
    for (const Case& c : cases) EXPECT_NE(page.Find(c.expected), wxNOT_FOUND) << c.what;
    // The fixture holds one apostrophe, in a unit's name, and the markup must not bring in others
    // by quoting attributes with it.
    EXPECT_EQ(page.Find(L"'"), wxNOT_FOUND);
    // Covers the double quote, which no fixture text contains. The ampersand must be escaped once:
    // "<" becomes "&lt;" and not "&amp;lt;".
    EXPECT_EQ(escapeUnitInfoText(L"a'b\"c<d>&"), L"a&apos;b&quot;c&lt;d&gt;&amp;");
}

TEST(UnitInfoPage, InfoButtonShowsThePageAndItsPrintPreview) {
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(30, 30), wxSize(300, 200));
    owner->Show();
    const vorn::units::UnitsModel units = testing::smallUnits();
    auto* dialog = new UnitSelectorDialog(owner, L"Select Units", units, String());
    dialog->Show();
    // The button's screen rectangle is used as the click target, so the dialog has to be on the
    // screen before it is read.
    ASSERT_TRUE(runLoopUntil([&] { return dialog->infoButton()->IsShownOnScreen(); }));
    wxUIActionSimulator sim;
    const wxRect button = dialog->infoButton()->GetScreenRect();
    sim.MouseMove(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    sim.MouseClick();
    // The click is handled by the event loop, so the frame may not exist yet on the first passes;
    // hence the null test before IsShown().
    ASSERT_TRUE(runLoopUntil([&] { return dialog->infoFrame() && dialog->infoFrame()->IsShown(); }));
    vorn::gui::wx::HtmlPrintFrame* frame = dialog->infoFrame();
    EXPECT_EQ(frame->GetTitle(), wxString("Unit Info - ") + wxTheApp->GetAppDisplayName());
    // The frame carries two pages at once, a coloured one to show and a plain one to print, and
    // both must come from the units given to the dialog.
    EXPECT_EQ(frame->displayHtml(), buildUnitInfoHtml(units, UnitInfoPageStyle::screen()));
    EXPECT_EQ(frame->outputHtml(), buildUnitInfoHtml(units, UnitInfoPageStyle::print()));
    EXPECT_NE(frame->displayHtml().Find(L"bgcolor=\"" + UnitInfoPageStyle::screen().background + L"\""),
              wxNOT_FOUND);

    // The page is painted in the theme's background colour.
    wxWindow* view = frame->view();
    const wxColour background = vorn::gui::wx::themeColour(5);
    // Painting follows the event loop, so the pixel near the lower right corner is read again on
    // each pass until it has the expected colour or the wait runs out.
    EXPECT_TRUE(runLoopUntil([&] {
        view->Update();
        vorn::testing_support::ScreenPixels pixels(view);
        return pixels.ok() && pixels.at(view->GetSize().x - 30, view->GetSize().y - 8) == background;
    })) << background.GetAsString(wxC2S_HTML_SYNTAX);

    frame->preview();
    wxPreviewFrame* preview = nullptr;
    // The preview window is found by its type among the top level windows, and counts once it is
    // shown.
    ASSERT_TRUE(runLoopUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* p = dynamic_cast<wxPreviewFrame*>(w); p && p->IsShown()) preview = p;
        return preview != nullptr;
    }));
    // The preview lays the print page out on its canvas.
    bool canvas = false;
    for (wxWindow* child : preview->GetChildren()) canvas = canvas || dynamic_cast<wxPreviewCanvas*>(child);
    EXPECT_TRUE(canvas);
    // Close(true) does not let the window refuse. Its removal can come later, so the loop runs
    // until no preview frame is listed, before the windows behind it are destroyed.
    preview->Close(true);
    EXPECT_TRUE(runLoopUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<wxPreviewFrame*>(w)) return false;
        return true;
    }));

    // The dialog goes before the frame that owns it. Destroy() on a top level window is carried
    // out later by the event loop, and waiting for an empty list keeps these windows out of the
    // next test.
    dialog->Destroy();
    owner->Destroy();
    EXPECT_TRUE(runLoopUntil([] { return wxTopLevelWindows.empty(); }));
}

}  // namespace
}  // namespace yev
