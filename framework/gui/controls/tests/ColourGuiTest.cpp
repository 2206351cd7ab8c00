/*
 * Checks the colour layer inside the running App: system entries and their overrides, change
 * notices, the theme mode, the blending and text helpers, an HTML page and gradient drawing.
 * Overrides, theme mode and top window belong to the whole process, so tests that change them set
 * them back at their end for whatever runs next. A theme takes effect in two steps,
 * setColourThemeMode() and then applyDarkThemeColours(), and the windows are created after both.
 * Drawing is checked by rendering to a bitmap, converting it to a wxImage and reading single
 * pixels.
 */
#include "framework/gui/controls/Colours.h"

#include "framework/core/ModelProxyFold.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs a
// vorn::gui::wx::App, which installs the platform's colours.
namespace vorn::gui::wx {
namespace {

// Takes ints so that calls need no casts; values outside 0 to 255 would wrap when narrowed to
// uint8_t.
ColourRgba rgba(int r, int g, int b, int a = 255) {
    return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// Decimal channels in the order red, green, blue, alpha, so a failed comparison prints readable
// numbers: rgba(1, 2, 3, 4) gives "1,2,3,4".
std::string text(const ColourRgba& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
           std::to_string(c.alpha);
}

class Counter : public IColourObserver {
public:
    void colourChanged(IColourSource*) override { ++changes; }
    void sourceReplaced(IColourSource*, IColourSource*) override {}
    int changes = 0;
};

// The cast is unchecked, so it holds only while wxTheApp really is an App.
App& app() { return *static_cast<App*>(wxTheApp); }

TEST(SystemColours, AreThePlatformsColours) {
    for (int id = 0; id < ColourGroupSystem::kCount; ++id) {
        const wxColour platform = wxSystemSettings::GetColour(static_cast<wxSystemColour>(id));
        // Both ways of reading an entry, SmartColour and themeColour(), must match the toolkit, so
        // this test needs every override to be absent when it starts.
        EXPECT_EQ(text(SmartColour(id).value()), text(toRgba(platform))) << id;
        EXPECT_EQ(themeColour(id), platform) << id;
    }
    // The models' theme colours are the same ones, in the model's colour word.
    EXPECT_EQ(themeColourOf(15), packRgba(toRgba(themeColour(15))));
    EXPECT_EQ(themeColourOf(17), packRgba(toRgba(themeColour(17))));
}

// Four colours cover the kinds of source: a system entry, a colour following another colour, a
// fixed value and a named one. Only the first two may report a change when entry 15 does.
TEST(SystemColours, ANoticeToTheTopWindowReachesOnlyWhatFollowsSystemEntries) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "colours");
    auto* panel = new wxPanel(frame);
    app().SetTopWindow(frame);

    SmartColour face(15);
    SmartColour follower(&face);
    // Copies the value face has at this moment, so the later override of entry 15 must not reach
    // it.
    SmartColour fixed(face.value());
    SmartColour named("Named/Red");
    Counter faceCount, followerCount, fixedCount, namedCount;
    face.addObserver(&faceCount);
    follower.addObserver(&followerCount);
    fixed.addObserver(&fixedCount);
    named.addObserver(&namedCount);

    // The dark theme's override changes what the entry returns.
    setSystemColourOverride(15, rgba(30, 30, 30));
    // A notice handled by a child window must leave the counters at 0, although the override is
    // already in place. The new value is announced only once the top window hears of it.
    wxSysColourChangedEvent toChild;
    toChild.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(toChild);
    EXPECT_EQ(faceCount.changes, 0);

    // The same notice at the top window counts once for face and once for follower, which hears of
    // it through face.
    wxSysColourChangedEvent toTop;
    toTop.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(toTop);
    EXPECT_EQ(faceCount.changes, 1);
    EXPECT_EQ(followerCount.changes, 1);
    EXPECT_EQ(text(follower.value()), text(rgba(30, 30, 30)));
    EXPECT_EQ(fixedCount.changes, 0);
    EXPECT_EQ(namedCount.changes, 0);

    // Nothing moved: nobody repaints.
    wxSysColourChangedEvent again;
    // The override is still 30, 30, 30, so this third notice finds the same value as before and
    // the count stays at 1.
    again.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(faceCount.changes, 1);

    // An override with alpha 0 takes the earlier one away: afterwards entry 15 equals the
    // platform's button face again. The notice is raised directly here, without a window event.
    setSystemColourOverride(15, rgba(0, 0, 0, 0));
    systemColoursChanged()();
    EXPECT_EQ(themeColour(15), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The counters are declared after the colours and so are destroyed before them; removing them
    // first leaves no colour holding a pointer to a dead observer.
    face.removeObserver(&faceCount);
    follower.removeObserver(&followerCount);
    fixed.removeObserver(&fixedCount);
    named.removeObserver(&namedCount);
    // The app lets go of the frame before it is deleted; the panel goes with its parent.
    app().SetTopWindow(nullptr);
    delete frame;
}

// Dark implies a theme, but a theme need not be dark: the light mode sets the first flag and not
// the second.
TEST(ColourTheme, FollowsTheApplicationsMode) {
    struct Case {
        int mode;
        bool theme, dark;
    } cases[] = {{App::NoColourTheme, false, false}, {App::DarkColourTheme, true, true}, {App::LightColourTheme, true, false}};
    for (const Case& c : cases) {
        app().setColourThemeMode(c.mode);
        EXPECT_EQ(App::hasColourTheme(), c.theme) << c.mode;
        EXPECT_EQ(App::isDarkTheme(), c.dark) << c.mode;
    }
    app().setColourThemeMode(App::NoColourTheme);
}

bool gtkPrefersDark() {
    // g_object_get writes a gboolean, which is int-sized, so a C++ bool would be too small to
    // receive it. The trailing nullptr ends the property list.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE;
}

// Gives #RRGGBB, so darkFace reads "#2D2D30".
std::string html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).ToStdString(); }

std::string pixelOf(const wxImage& image, const wxPoint& at) {
    return html(wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y)));
}

// The theme the setting chose, applied at start, is what the windows show:
// the owner-drawn controls in the dark table's colours, the native ones in
// GTK's dark variant; in the light theme the platform's own colours.
TEST(ColourTheme, StartUpColoursAreWhatTheControlsShow) {
    const wxColour darkFace(0x2D, 0x2D, 0x30), darkWindow(0x25, 0x25, 0x26), darkText(0xF1, 0xF1, 0xF1);
    // Dark comes twice with the platform's colours in between, which shows that the dark table can
    // be taken away and applied again in one process.
    struct Case {
        const char* name;
        int mode;
        bool dark;
    } cases[] = {{"dark", App::DarkColourTheme, true}, {"light", App::NoColourTheme, false}, {"dark again", App::DarkColourTheme, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().setColourThemeMode(c.mode);
        // Reads the mode set on the line before, and has to run before the windows below are
        // created.
        applyDarkThemeColours();
        EXPECT_EQ(gtkPrefersDark(), c.dark);
        const std::pair<int, wxColour> entries[] = {{15, darkFace}, {5, darkWindow}, {18, darkText}, {8, darkText}};
        // With the dark flag off, the expected value is the platform's own, so an override left
        // over from the previous round would show here.
        for (const auto& [id, dark] : entries) {
            const wxColour platform = wxSystemSettings::GetColour(static_cast<wxSystemColour>(id));
            EXPECT_EQ(html(themeColour(id)), html(c.dark ? dark : platform)) << id;
        }

        auto* frame = new wxFrame(nullptr, wxID_ANY, "theme", wxDefaultPosition, wxSize(200, 120));
        auto* panel = new Panel(frame);
        panel->SetSize(0, 0, 200, 120);
        auto* button = new Button(panel, "");
        button->SetSize(20, 20, 80, 30);
        frame->Show();
        wxBitmap shot;
        // The picture is in the frame's coordinates, so points in the panel or button are
        // converted through the screen before a pixel is read.
        snapshotWindow(frame, shot, 24);
        const wxImage image = shot.ConvertToImage();
        const std::string face = html(c.dark ? darkFace : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        // The button covers x 20 to 99 and y 20 to 49 of the panel, so (150, 90) is bare panel.
        EXPECT_EQ(pixelOf(image, frame->ScreenToClient(panel->ClientToScreen(wxPoint(150, 90)))), face);
        // Without a theme the button keeps GTK's own face colour.
        if (c.dark) {
            // The middle of the 80 by 30 button; its label is empty, so no letter can cover the
            // point.
            EXPECT_EQ(pixelOf(image, frame->ScreenToClient(button->ClientToScreen(wxPoint(40, 15)))), face);
        }
        frame->Destroy();
    }
    // Mode first, then the colours: resetting the mode alone would leave the dark table applied
    // for later tests.
    app().setColourThemeMode(App::NoColourTheme);
    applyDarkThemeColours();
}

TEST(ColourHelpers, BlendContrastAndConvert) {
    // For greys the choice flips between 128, which gets white text, and 129, which gets black.
    EXPECT_EQ(contrastingTextColour(wxColour(255, 255, 255)), *wxBLACK);
    EXPECT_EQ(contrastingTextColour(wxColour(129, 129, 129)), *wxBLACK);
    EXPECT_EQ(contrastingTextColour(wxColour(128, 128, 128)), *wxWHITE);
    EXPECT_EQ(contrastingTextColour(wxColour(0, 0, 90)), *wxWHITE);

    // Half of 255 is 127.5 and comes out as 127, so channels are cut, not rounded. The result is
    // opaque although both inputs have alpha 10.
    EXPECT_EQ(blendColours(wxColour(0, 100, 255, 10), wxColour(255, 0, 0, 10), 0.5), wxColour(127, 50, 127, 255));
    // Weight 0 returns the first colour.
    EXPECT_EQ(blendColours(wxColour(10, 10, 10), wxColour(20, 20, 20), 0.0), wxColour(10, 10, 10));
    EXPECT_EQ(blendThemeColours(5, 5, 0.3), themeColour(5));

    EXPECT_EQ(namedColour(String(L"tomato")), wxColour(0xFF, 0x63, 0x47));
    EXPECT_EQ(namedColour(String(L"NoSuchColour")), *wxBLACK);

    const wxColour translucent(1, 2, 3, 4);
    SmartColour fromToolkit(toRgba(translucent));
    EXPECT_TRUE(fromToolkit.isFixed());
    EXPECT_EQ(text(fromToolkit.value()), text(rgba(1, 2, 3, 4)));
    EXPECT_EQ(toWxColour(fromToolkit), translucent);
    // The text form puts alpha first: channels 1, 2, 3 with alpha 4 give #04010203.
    EXPECT_EQ(fromToolkit.text(), String(L"#04010203"));
}

TEST(HtmlColourTextTest, WritesThePageInTheThemeColours) {
    HtmlColourText page;
    page.addParagraph(String(L"First"));
    // Paragraphs are taken as markup: the b tags appear in the page as given, not escaped.
    page.addParagraph(String(L"<b>Second</b>"));
    const String expected = String(L"<html><body bgcolor=\"") + colourHexText(SmartColour(5).value()) +
                            String(L"\" text=\"") + colourHexText(SmartColour(8).value()) + String(L"\" link=\"") +
                            colourHexText(SmartColour(13).value()) +
                            String(L"\">\n<p>First</p><p><b>Second</b></p>\n</body>\n</html>\n");
    EXPECT_EQ(page.toHtml(), expected);
    EXPECT_TRUE(page.background.isFixed());
}

// Orientation 0 runs from the bottom up, 1 from left to right, 2 from the top down and 3 from
// right to left. The bitmap is 100 pixels long in that direction, so line i must have the colour
// at i / 100.
TEST(GradientDrawing, PaintsEachLineWithItsColourAt) {
    Gradient gradient{SmartColour(rgba(0, 0, 0)), SmartColour(rgba(255, 255, 255))};
    gradient.addStop(0.5, SmartColour(rgba(255, 0, 0)), 0.2);
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool columns = orientation == 1 || orientation == 3;
        wxBitmap bitmap(columns ? 100 : 8, columns ? 8 : 100, 24);
        {
            // The inner block ends the DC, and with it its hold on the bitmap, before the bitmap
            // is converted.
            wxMemoryDC dc(bitmap);
            // Green is none of the gradient's stops, so a line that drawGradient() leaves out
            // stands out.
            dc.SetBackground(*wxGREEN_BRUSH);
            dc.Clear();
            drawGradient(dc, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), gradient, orientation);
        }
        const wxImage image = bitmap.ConvertToImage();
        // Both ends, and both sides of the stop at 0.5, where an offset of one line would show.
        for (int i : {0, 10, 49, 50, 60, 90, 99}) {
            const ColourRgba expected = gradient.colourAt(i / 100.0);
            int x = 4, y = 4;
            switch (orientation) {
            case 0: y = 99 - i; break;
            case 1: x = i; break;
            case 2: y = i; break;
            default: x = 99 - i; break;
            }
            // The image gives no alpha here, so rgba() fills in 255 and the gradient's colours
            // must be opaque to match.
            EXPECT_EQ(text(rgba(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))), text(expected))
                << "line " << i;
        }
    }
}

}  // namespace
}  // namespace vorn::gui::wx
