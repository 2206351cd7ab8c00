#include "framework/gui/controls/Button.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPoints.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; keys go through the X server (wxUIActionSimulator).
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

using ThemeMode = vorn::testing_support::ColourThemeMode;

// Toolkit assertions report through a dialog; tests that provoke one count
// it instead.
class AssertCounter {
public:
    AssertCounter() : m_old(wxSetAssertHandler(&AssertCounter::handle)) { count() = 0; }
    ~AssertCounter() { wxSetAssertHandler(m_old); }
    static int& count() {
        static int n = 0;
        return n;
    }

private:
    static void handle(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++count(); }
    wxAssertHandler_t m_old;
};

class TestButton : public Button {
public:
    using Button::Button;
    bool isPressed() const override { return pressed; }
    bool pressed = false;
};

wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxImage drawn(ButtonBase* button, bool hover, bool focus = false) {
    const wxSize size = button->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    button->draw(dc, hover, focus);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

wxBitmap redSquare(int size) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), 255, 0, 0);
    return wxBitmap(image);
}

TEST(Button, ColoursPerStateUnderAColourTheme) {
    ThemeMode theme(App::DarkColourTheme);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(300, 200));
    auto* button = new TestButton(frame, "");
    auto* other = new TestButton(frame, "");
    button->SetSize(10, 10, 80, 30);
    other->SetSize(10, 60, 80, 30);
    EXPECT_EQ(button->GetBackgroundColour(), themeColour(15));
    EXPECT_EQ(button->GetForegroundColour(), themeColour(18));
    struct Case {
        const char* name;
        bool hover, pressed, disabled, isDefault;
        wxColour centre, rim;
    };
    const wxColour hoverColour(1, 2, 3), pressedColour(4, 5, 6);
    const Case plain[] = {
        {"normal", false, false, false, false, themeColour(15), themeColour(16)},
        {"hover without hover colours", true, false, false, false, themeColour(16), themeColour(16)},
        {"pressed", false, true, false, false, themeColour(15), themeColour(13)},
        {"default", false, false, false, true, themeColour(15), themeColour(20)},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.name);
        button->pressed = c.pressed;
        if (c.isDefault) other->SetDefault();
        if (c.isDefault) button->SetDefault();
        const wxImage image = drawn(button, c.hover);
        EXPECT_EQ(pixel(image, 40, 15), c.centre);
        EXPECT_EQ(pixel(image, 0, 15), c.rim);
        EXPECT_EQ(pixel(image, 40, 0), c.rim);
        button->pressed = false;
    }
    EXPECT_TRUE(button->hasDefaultStyle());
    EXPECT_FALSE(other->hasDefaultStyle());

    button->setHoverBackground(SmartColour(toRgba(hoverColour)));
    button->setPressedBackground(SmartColour(toRgba(pressedColour)));
    EXPECT_EQ(pixel(drawn(button, true), 40, 15), hoverColour);
    button->pressed = true;
    EXPECT_EQ(pixel(drawn(button, false), 40, 15), pressedColour);
    EXPECT_EQ(pixel(drawn(button, true), 40, 15), hoverColour);  // no pressed-hover colour: the hover one
    button->setPressedHoverBackground(SmartColour(toRgba(wxColour(7, 8, 9))));
    EXPECT_EQ(pixel(drawn(button, true), 40, 15), wxColour(7, 8, 9));
    button->pressed = false;
    button->setDisabledBackground(SmartColour(toRgba(wxColour(20, 30, 40))));
    button->Disable();
    EXPECT_EQ(pixel(drawn(button, true), 40, 15), wxColour(20, 30, 40));
    delete frame;
}

TEST(Button, FlatButtonWithoutThemeFillsWithItsStateColours) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new TestButton(frame, "", wxBORDER_NONE);
    button->SetSize(0, 0, 60, 24);
    button->SetBackgroundColour(wxColour(100, 110, 120));
    EXPECT_EQ(pixel(drawn(button, false), 0, 0), wxColour(100, 110, 120));
    EXPECT_EQ(pixel(drawn(button, true), 30, 12), wxColour(100, 110, 120));  // hover keeps it
    button->setHoverBackground(SmartColour(toRgba(wxColour(9, 9, 9))));
    EXPECT_EQ(pixel(drawn(button, true), 0, 0), wxColour(9, 9, 9));
    // The native face otherwise: the centre is not the parent's white.
    auto* themed = new TestButton(frame, "");
    themed->SetSize(0, 30, 60, 24);
    themed->SetBackgroundColour(wxColour(200, 10, 10));
    EXPECT_EQ(pixel(drawn(themed, false), 30, 12), wxColour(200, 10, 10));
    delete frame;
}

TEST(Button, DisabledLabelIsGreyWithoutADisabledForeground) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new TestButton(frame, "WWW", wxBORDER_NONE);
    button->SetFont(wxFontInfo(30).Bold());
    button->SetBackgroundColour(*wxWHITE);
    button->SetForegroundColour(*wxRED);
    button->SetSize(0, 0, 160, 60);
    const auto count = [&](const wxColour& colour) {
        const wxImage image = drawn(button, false);
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 160; ++x) n += pixel(image, x, y) == colour;
        return n;
    };
    EXPECT_GT(count(*wxRED), 30);
    button->Disable();
    EXPECT_EQ(count(*wxRED), 0);
    EXPECT_GT(count(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)), 30);
    delete frame;
}

// The bounding box of the red pixels.
wxRect redBox(const wxImage& image) {
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (pixel(image, x, y) == *wxRED) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

TEST(Button, BitmapPlacementFollowsItsPosition) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new TestButton(frame, "Label", wxBORDER_NONE);
    button->SetBackgroundColour(*wxWHITE);
    button->SetForegroundColour(*wxBLACK);
    button->SetSize(0, 0, 160, 80);
    button->setStateBitmap(redSquare(10), ButtonBase::StateNormal);
    ASSERT_TRUE(button->hasImageData());
    // The first bitmap brings margins from the font.
    EXPECT_EQ(button->bitmapMargins(), wxSize(button->GetCharWidth(), button->GetCharHeight() / 2));
    button->setBitmapMargins(2, 3);

    wxClientDC measure(button);
    measure.SetFont(button->GetFont());
    const int tw = measure.GetTextExtent("Label").GetWidth();
    const int gap = 2 * button->GetCharWidth() / 3;
    const int groupX = (160 - (tw + 10 + gap)) / 2;
    struct Case {
        wxDirection position;
        wxPoint at;
    } cases[] = {
        {wxLEFT, wxPoint(groupX, 35)},
        {wxRIGHT, wxPoint(groupX + tw + gap, 35)},
        {wxTOP, wxPoint(75, 3)},
        {wxBOTTOM, wxPoint(75, 80 - 1 - 10 - 3)},
    };
    for (const Case& c : cases) {
        button->setBitmapPosition(c.position);
        EXPECT_EQ(redBox(drawn(button, false)), wxRect(c.at, wxSize(10, 10))) << int(c.position);
    }
    // Without a label the bitmap is centred whatever the position.
    button->SetLabel("");
    for (wxDirection position : {wxLEFT, wxTOP, wxBOTTOM}) {
        button->setBitmapPosition(position);
        EXPECT_EQ(redBox(drawn(button, false)), wxRect(75, 35, 10, 10));
    }
    // An invalid bitmap drops the image data with every state.
    button->setStateBitmap(wxBitmap(), ButtonBase::StateDisabled);
    EXPECT_FALSE(button->hasImageData());
    EXPECT_FALSE(button->stateBitmap(ButtonBase::StateNormal).IsOk());
    delete frame;
}

TEST(DpiScaling, ButtonBestSizes) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* empty = new Button(frame, "");
    EXPECT_EQ(empty->GetBestSize(), wxSize(0, 0));

    auto* text = new Button(frame, "&Apply");
    wxClientDC dc(text);
    dc.SetFont(text->GetFont());
    const wxSize extent = dc.GetTextExtent("Apply");
    const wxSize standard = ButtonBase::defaultPushButtonSize();
    EXPECT_EQ(text->GetBestSize(), wxSize(std::max(extent.x + 3 * text->GetCharWidth(), standard.x),
                                          std::max((extent.y + 8) * 11 / 10, standard.y)));
    auto* exact = new Button(frame, "Apply", wxBU_EXACTFIT);
    EXPECT_EQ(exact->GetBestSize(), wxSize(extent.x + 3 * exact->GetCharWidth(), (extent.y + 8) * 11 / 10));

    // A bitmap alone, flat: its size and margins only.
    auto* image = new Button(frame, Icon(redSquare(16)), "", wxBORDER_NONE);
    EXPECT_TRUE(image->HasFlag(wxBU_NOTEXT));
    EXPECT_EQ(image->GetBestSize(), wxSize(16, 16));
    // With a label the theme step pulls the margins in by 3 a side.
    auto* both = new Button(frame, Icon(redSquare(16)), "Go", wxBORDER_NONE);
    EXPECT_EQ(both->bitmapMargins(), wxSize(-3, -3));
    const wxSize go = [&] {
        const wxSize e = dc.GetTextExtent("Go");
        return wxSize(std::max(e.x + 3 * both->GetCharWidth(), standard.x), std::max((e.y + 8) * 11 / 10, standard.y));
    }();
    EXPECT_EQ(both->GetBestSize(), wxSize(go.x + 16 - 6, std::max(go.y, 16) - 6));
    EXPECT_TRUE(both->stateBitmap(ButtonBase::StateDisabled).IsOk());
    delete frame;
}

TEST(Button, IconWithoutSourceRemovesTheBitmaps) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new Button(frame, Icon(redSquare(8)), "Icon");
    button->setBitmapPosition(wxTOP);
    ASSERT_TRUE(button->hasImageData());
    button->setIcon(Icon());
    EXPECT_FALSE(button->hasImageData());
    EXPECT_FALSE(button->icon().hasSource());
    button->setIcon(Icon(redSquare(8)));
    EXPECT_TRUE(button->hasImageData());
    EXPECT_EQ(button->bitmapPosition(), wxLEFT);
    EXPECT_EQ(button->stateBitmap(ButtonBase::StateNormal).GetSize(), wxSize(8, 8));
    delete frame;
}

TEST(Button, MarginsAndPositionNeedABitmap) {
    AssertCounter asserts;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new Button(frame, "x");
    button->setBitmapMargins(5, 5);
    button->setBitmapPosition(wxTOP);
    EXPECT_EQ(AssertCounter::count(), 2);
    EXPECT_EQ(button->bitmapMargins(), wxSize(0, 0));
    EXPECT_EQ(button->bitmapPosition(), wxLEFT);
    EXPECT_FALSE(button->hasImageData());
    delete frame;
}

TEST(Button, StandardButtonsBeforeTheDefaultIcons) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    Button* ok = createOkButton(frame);
    Button* cancel = createCancelButton(frame);
    EXPECT_EQ(ok->GetId(), wxID_OK);
    EXPECT_EQ(ok->GetLabel(), "&Ok");
    EXPECT_EQ(ok->GetName(), "button");
    EXPECT_FALSE(ok->hasImageData());
    EXPECT_EQ(cancel->GetId(), wxID_CANCEL);
    EXPECT_EQ(cancel->GetLabel(), "&Cancel");

    Button::defaultOkBitmap() = redSquare(12);
    Button* withBitmap = createOkButton(frame);
    Button::defaultOkBitmap() = wxBitmap();
    EXPECT_TRUE(withBitmap->hasImageData());

    auto* stock = new Button(frame, "", 0, wxID_OK);
    EXPECT_FALSE(stock->GetLabel().empty());
    EXPECT_EQ(stock->GetLabel().Find('&'), wxNOT_FOUND);
    delete frame;
}

class KeyFrame {
public:
    KeyFrame() {
        frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(40, 40), wxSize(300, 160));
        plain = new wxWindow(frame, wxID_ANY, wxPoint(0, 100), wxSize(100, 40));
        first = new Button(frame, "&First");
        first->SetPosition(wxPoint(5, 5));
        second = new Button(frame, "", 0, wxID_CANCEL);
        second->SetPosition(wxPoint(150, 5));
        frame->Show();
        frame->Raise();
        // Without a window manager the keys go to the window under the
        // pointer.
        EXPECT_TRUE(testing_support::pointerTo(plain, wxPoint(5, 5)));
        frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { log.push_back("parent " + std::to_string(e.GetId())); });
    }
    ~KeyFrame() { delete frame; }
    void key(int code, int modifiers = wxMOD_NONE) {
        EXPECT_TRUE(testing_support::typeKeyAndWait(code, modifiers)) << "the key " << code << " came";
    }
    void focus(wxWindow* w) { EXPECT_TRUE(testing_support::focusAndWait(w)); }
    wxFrame* frame;
    wxWindow* plain;
    Button* first;
    Button* second;
    std::vector<std::string> log;
};

TEST(Button, ClickSignalOrPropagationAndTheKeyboard) {
    KeyFrame f;
    const std::string firstId = "parent " + std::to_string(f.first->GetId());
    f.focus(f.first);
    f.key(WXK_SPACE);
    EXPECT_EQ(f.log, (std::vector<std::string>{firstId}));

    f.log.clear();
    f.first->clicked.connect([&f] { f.log.push_back("clicked"); });
    f.key(WXK_SPACE);
    EXPECT_EQ(f.log, (std::vector<std::string>{"clicked"}));

    // Escape clicks Cancel, Alt and the mnemonic its button, Enter the default.
    f.log.clear();
    f.focus(f.plain);
    f.key(WXK_ESCAPE);
    f.key('F', wxMOD_ALT);
    f.key(WXK_RETURN);  // no default yet
    f.second->SetDefault();
    f.key(WXK_RETURN);
    EXPECT_EQ(f.log, (std::vector<std::string>{"parent 5101", "clicked", "parent 5101"}));
}

TEST(Button, DefaultAndTemporaryDefault) {
    KeyFrame f;
    f.focus(f.plain);  // no temporary default
    EXPECT_EQ(f.first->SetDefault(), nullptr);
    EXPECT_EQ(f.second->SetDefault(), f.first);
    EXPECT_FALSE(f.first->hasDefaultStyle());
    EXPECT_TRUE(f.second->hasDefaultStyle());

    f.focus(f.first);
    auto* tlw = static_cast<wxTopLevelWindow*>(f.frame);
    EXPECT_EQ(tlw->GetTmpDefaultItem(), f.first);
    EXPECT_TRUE(f.first->hasDefaultStyle());
    EXPECT_FALSE(f.second->hasDefaultStyle());
    EXPECT_TRUE(f.first->countsAsDefault());
    f.focus(f.plain);
    EXPECT_EQ(tlw->GetTmpDefaultItem(), nullptr);
    EXPECT_FALSE(f.first->hasDefaultStyle());
    EXPECT_TRUE(f.second->hasDefaultStyle());
    EXPECT_TRUE(f.second->countsAsDefault());

    // A button that goes while it is the temporary default leaves nothing.
    f.focus(f.first);
    delete f.first;
    EXPECT_EQ(tlw->GetTmpDefaultItem(), nullptr);
}

TEST(Button, KeyboardCueSwitchesDecideTheMnemonicUnderline) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* button = new TestButton(frame, "&Mnemonic", wxBORDER_NONE);
    button->SetBackgroundColour(*wxWHITE);
    button->SetSize(0, 0, 160, 40);
    ButtonBase::hideKeyboardCues() = true;
    const wxImage hidden = drawn(button, false);
    ButtonBase::hideKeyboardCues() = false;
    ButtonBase::showKeyboardCues() = true;
    const wxImage shown = drawn(button, false);
    const wxImage shownFocused = drawn(button, false, true);
    ButtonBase::showKeyboardCues() = false;
    bool differs = false;
    for (int y = 0; y < 40 && !differs; ++y)
        for (int x = 0; x < 160 && !differs; ++x) differs = pixel(hidden, x, y) != pixel(shown, x, y);
    EXPECT_TRUE(differs) << "the underline shows only with the cues on";
    // No focus rectangle while a cue switch is on.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(pixel(shown, x, y), pixel(shownFocused, x, y)) << x << "," << y;
    delete frame;
}

// A click at the centre of a button in a maximized frame lands on it. A
// window manager puts a maximized frame where it will and the toolkit does
// not follow it there; the button's point is taken once the frame is
// framed and at its size. Without a manager the frame stays where it asked.
TEST(ButtonInput, AClickAtItsCentreInAMaximizedFrameLandsOnIt) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "maximized", wxPoint(40, 40), wxSize(300, 160));
    auto* button = new Button(frame, "Press");
    button->SetPosition(wxPoint(20, 20));
    int clicks = 0;
    button->clicked.connect([&clicks] { ++clicks; });
    frame->Maximize();
    frame->Show();
    if (std::getenv("CALVIX_WINDOW_MANAGER")) {
        ASSERT_TRUE(runLoopUntil([&] { return frame->IsMaximized(); }, 30s)) << "the manager maximizes the frame";
    }
    EXPECT_TRUE(testing_support::clickCentreOf(button)) << "the button's point is taken: the frame is placed";
    EXPECT_TRUE(runLoopUntil([&] { return clicks == 1; }, 30s)) << "the click lands on the button";
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
