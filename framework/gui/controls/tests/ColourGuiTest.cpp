#include "framework/gui/controls/Colours.h"

#include "framework/core/ColourGroups.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/SmartGradient.h"
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs a
// vorn::gui::wx::App, which installs the platform's colours.
namespace vorn::gui::wx {
namespace {

ColourRgba rgba(int r, int g, int b, int a = 255) {
    return ColourRgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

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

App& app() { return *static_cast<App*>(wxTheApp); }

TEST(SystemColours, AreThePlatformsColours) {
    for (int id = 0; id < ColourGroupSystem::kCount; ++id) {
        const wxColour platform = wxSystemSettings::GetColour(static_cast<wxSystemColour>(id));
        EXPECT_EQ(text(SmartColour(id).value()), text(toRgba(platform))) << id;
        EXPECT_EQ(themeColour(id), platform) << id;
    }
    // The models' theme colours are the same ones, in the model's colour word.
    EXPECT_EQ(themeColourOf(15), packRgba(toRgba(themeColour(15))));
    EXPECT_EQ(themeColourOf(17), packRgba(toRgba(themeColour(17))));
}

TEST(SystemColours, ANoticeToTheTopWindowReachesOnlyWhatFollowsSystemEntries) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "colours");
    auto* panel = new wxPanel(frame);
    app().SetTopWindow(frame);

    SmartColour face(15);
    SmartColour follower(&face);
    SmartColour fixed(face.value());
    SmartColour named("Named/Red");
    Counter faceCount, followerCount, fixedCount, namedCount;
    face.addObserver(&faceCount);
    follower.addObserver(&followerCount);
    fixed.addObserver(&fixedCount);
    named.addObserver(&namedCount);

    // The dark theme's override changes what the entry returns.
    setSystemColourOverride(15, rgba(30, 30, 30));
    wxSysColourChangedEvent toChild;
    toChild.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(toChild);
    EXPECT_EQ(faceCount.changes, 0);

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
    again.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(again);
    EXPECT_EQ(faceCount.changes, 1);

    setSystemColourOverride(15, rgba(0, 0, 0, 0));
    systemColoursChanged()();
    EXPECT_EQ(themeColour(15), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    face.removeObserver(&faceCount);
    follower.removeObserver(&followerCount);
    fixed.removeObserver(&fixedCount);
    named.removeObserver(&namedCount);
    app().SetTopWindow(nullptr);
    delete frame;
}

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

TEST(ColourHelpers, BlendContrastAndConvert) {
    EXPECT_EQ(contrastingTextColour(wxColour(255, 255, 255)), *wxBLACK);
    EXPECT_EQ(contrastingTextColour(wxColour(129, 129, 129)), *wxBLACK);
    EXPECT_EQ(contrastingTextColour(wxColour(128, 128, 128)), *wxWHITE);
    EXPECT_EQ(contrastingTextColour(wxColour(0, 0, 90)), *wxWHITE);

    EXPECT_EQ(blendColours(wxColour(0, 100, 255, 10), wxColour(255, 0, 0, 10), 0.5), wxColour(127, 50, 127, 255));
    EXPECT_EQ(blendColours(wxColour(10, 10, 10), wxColour(20, 20, 20), 0.0), wxColour(10, 10, 10));
    EXPECT_EQ(blendThemeColours(5, 5, 0.3), themeColour(5));

    EXPECT_EQ(namedColour(String(L"tomato")), wxColour(0xFF, 0x63, 0x47));
    EXPECT_EQ(namedColour(String(L"NoSuchColour")), *wxBLACK);

    const wxColour translucent(1, 2, 3, 4);
    SmartColour fromToolkit(translucent);
    EXPECT_TRUE(fromToolkit.isFixed());
    EXPECT_EQ(text(fromToolkit.value()), text(rgba(1, 2, 3, 4)));
    EXPECT_EQ(fromToolkit.toColour(), translucent);
    EXPECT_EQ(fromToolkit.text(), String(L"#04010203"));
}

TEST(HtmlColourTextTest, WritesThePageInTheThemeColours) {
    HtmlColourText page;
    page.addParagraph(String(L"First"));
    page.addParagraph(String(L"<b>Second</b>"));
    const String expected = String(L"<html><body bgcolor=\"") + colourHexText(SmartColour(5).value()) +
                            String(L"\" text=\"") + colourHexText(SmartColour(8).value()) + String(L"\" link=\"") +
                            colourHexText(SmartColour(13).value()) +
                            String(L"\">\n<p>First</p><p><b>Second</b></p>\n</body>\n</html>\n");
    EXPECT_EQ(page.toHtml(), expected);
    EXPECT_TRUE(page.background.isFixed());
}

TEST(GradientDrawing, PaintsEachLineWithItsColourAt) {
    Gradient gradient{SmartColour(rgba(0, 0, 0)), SmartColour(rgba(255, 255, 255))};
    gradient.addStop(0.5, SmartColour(rgba(255, 0, 0)), 0.2);
    for (int orientation = 0; orientation < 4; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool columns = orientation == 1 || orientation == 3;
        wxBitmap bitmap(columns ? 100 : 8, columns ? 8 : 100, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxGREEN_BRUSH);
            dc.Clear();
            drawGradient(dc, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), gradient, orientation);
        }
        const wxImage image = bitmap.ConvertToImage();
        for (int i : {0, 10, 49, 50, 60, 90, 99}) {
            const ColourRgba expected = gradient.colourAt(i / 100.0);
            int x = 4, y = 4;
            switch (orientation) {
            case 0: y = 99 - i; break;
            case 1: x = i; break;
            case 2: y = i; break;
            default: x = 99 - i; break;
            }
            EXPECT_EQ(text(rgba(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))), text(expected))
                << "line " << i;
        }
    }
}

}  // namespace
}  // namespace vorn::gui::wx
