/*
 * Checks the size, fonts and painting of a TaskButton against values worked out again in the
 * tests. The fixture gives each test a fresh frame, and the buttons made in it are its children.
 * Painting tests have the button draw itself into a 24-bit bitmap, turn that into an image and
 * read single pixels, so what stands on the screen does not matter. Hover comes from mouse events
 * handed straight to the button and focus from really moving it, and the button has to be drawn
 * again after either.
 */
#include "framework/gui/controls/TaskButton.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/controls/Layout.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdlib>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

// One solid colour fills all 16 by 16 pixels, so that a test can find the icon's edges to the
// pixel.
Icon taskIcon(const wxColour& colour) {
    wxBitmap bitmap(16, 16, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // The bitmap has to leave the DC before the icon is made from it, as a bitmap selected into a
    // memory DC may not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return Icon(bitmap);
}

wxColour pixelOf(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Within two steps per channel: anti-aliasing and gradient rounding.
::testing::AssertionResult near(const wxColour& actual, const wxColour& expected) {
    // A channel of 100 passes against 102 and fails against 103; one channel out of range is
    // enough to fail.
    if (std::abs(actual.Red() - expected.Red()) <= 2 && std::abs(actual.Green() - expected.Green()) <= 2 &&
        std::abs(actual.Blue() - expected.Blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.GetAsString(wxC2S_CSS_SYNTAX) << " is not "
                                         << expected.GetAsString(wxC2S_CSS_SYNTAX);
}

// Straight blend from a at t = 0 to b at t = 1. From 200 to 100 at 0.25 it gives 175. The cast
// drops the fraction, an error that near() tolerates. Keep t between 0 and 1, or a channel can
// leave its range.
wxColour mix(const wxColour& a, const wxColour& b, double t) {
    return wxColour(static_cast<unsigned char>(a.Red() + (b.Red() - a.Red()) * t),
                    static_cast<unsigned char>(a.Green() + (b.Green() - a.Green()) * t),
                    static_cast<unsigned char>(a.Blue() + (b.Blue() - a.Blue()) * t));
}

struct TaskButtons : testing::Test {
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "task", wxDefaultPosition, wxSize(500, 300)); }
    void TearDown() override {
        // Deleted at once together with its child buttons; the short loop run afterwards lets work
        // still queued finish before the next test starts.
        delete frame;
        runLoopFor(10ms);
    }
    wxFrame* frame = nullptr;
};

TEST_F(TaskButtons, SizeFromTheTexts) {
    // A screen DC measures text although the frame is never shown here.
    wxScreenDC dc;
    auto* plain = new TaskButton(frame, wxID_ANY, {Icon(), String("Open the calibration"), String(), String()});
    dc.SetFont(plain->labelFont());
    const wxSize title = dc.GetTextExtent("Open the calibration");
    // Without icon and note, a title of 150 by 19 with a character height of 19 gives 202 by 38,
    // as half of 19 is rounded down to 9.
    EXPECT_EQ(plain->GetMinSize(), wxSize(10 + title.x + 42, 10 + title.y + dc.GetCharHeight() / 2));
    EXPECT_EQ(plain->GetSize(), plain->GetMinSize());
    EXPECT_EQ(plain->noteFont().GetPointSize(), 9);
    EXPECT_EQ(plain->labelFont().GetPointSize(), 12);

    // Three note lines add their heights and 5 pixels; a wide note widens
    // the button; the extra line adds nothing.
    const String note("short\na much longer second line of the note that is wider than the title\nthird");
    auto* noted = new TaskButton(frame, wxID_ANY, {taskIcon(*wxRED), String("Open the calibration"), note,
                                                   String("extra text")});
    ASSERT_EQ(noted->noteLines().size(), 3u);
    // From here GetCharHeight() is that of the note font, so the noted button adds half a note
    // line below, where the plain one adds half a title line.
    dc.SetFont(noted->noteFont());
    int nw = 0, nh = 0, lh = 0;
    dc.GetMultiLineTextExtent(note, &nw, &nh, &lh);
    EXPECT_EQ(noted->noteLineHeight(), lh);
    EXPECT_EQ(nh, 3 * lh);
    // The wider of title and note decides, each with its own padding. With a title of 150 by 20
    // and three note lines of 15, 400 wide, the width is 31 + max(192, 424) = 455 and the height
    // 10 + 20 + 5 + 45 + 7 = 87.
    EXPECT_EQ(noted->GetMinSize(),
              wxSize(10 + 16 + 5 + std::max(title.x + 42, nw + 24), 10 + title.y + 5 + nh + dc.GetCharHeight() / 2));
}

TEST_F(TaskButtons, FontsFallBackToTheParentsFace) {
    // Eight points differ from both expected sizes, 12 and 9, so a size taken over from the parent
    // would fail the test.
    frame->SetFont(wxFont(wxFontInfo(8).FaceName("DejaVu Serif").Bold()));
    auto* button = new TaskButton(frame, wxID_ANY, {Icon(), String("Title"), String("note"), String("extra")});
    const bool segoe = isFontFaceInstalled("Segoe UI");
    // Without the theme's fonts: "Segoe UI" where installed, else the
    // parent's font at 12 points; notes and extra line 9 points.
    EXPECT_EQ(button->labelFont().GetFaceName(), segoe ? wxString("Segoe UI") : frame->GetFont().GetFaceName());
    EXPECT_EQ(button->labelFont().GetPointSize(), 12);
    for (const wxFont* font : {&button->noteFont(), &button->extraFont()}) {
        EXPECT_EQ(font->GetFaceName(), button->labelFont().GetFaceName());
        EXPECT_EQ(font->GetPointSize(), 9);
    }
}

// Moves the keyboard focus through the X server.
class TaskButtonInput : public TaskButtons {};

TEST_F(TaskButtonInput, PlatesPerHoverAndFocus) {
    // No icon and no texts, so that the sampled pixels show nothing but background and plate.
    auto* button = new TaskButton(frame, wxID_ANY, {Icon(), String(), String(), String()});
    button->SetSize(120, 40);
    const int w = 120, h = 40;
    wxBitmap bitmap(w, h, 24);

    // Neither hovered nor focused: only the white background.
    button->draw(bitmap);
    wxImage image = bitmap.ConvertToImage();
    for (const wxPoint& p : {wxPoint(0, 0), wxPoint(60, 0), wxPoint(60, 20), wxPoint(119, 39)})
        EXPECT_EQ(pixelOf(image, p.x, p.y), *wxWHITE);

    struct Case {
        bool hover;
        bool focus;
    };
    // The focused case comes first, so the frame is already shown when the next case moves the
    // focus away from the button.
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        const TaskButton::Plate plate = TaskButton::lightPlate(c.hover, c.focus);
        if (c.focus) {
            frame->Show();
            ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(button)) << "the button holds the keyboard";
        } else {
            frame->SetFocus();
            // Focus changes arrive through the event loop, so drawing straight after SetFocus()
            // could still show the old state.
            ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return wxWindow::FindFocus() != button; })) << "the button lost the focus";
        }
        // The event goes directly to the button, so the real pointer may be anywhere.
        wxMouseEvent enter(c.hover ? wxEVT_ENTER_WINDOW : wxEVT_LEAVE_WINDOW);
        button->GetEventHandler()->ProcessEvent(enter);
        EXPECT_EQ(button->isPointerOver(), c.hover);
        button->draw(bitmap);
        image = bitmap.ConvertToImage();
        // Outer line along the edges, inner line inside it, the fill shaded
        // from top to bottom, and rounded corners that let the white through.
        EXPECT_TRUE(near(pixelOf(image, 60, 0), plate.border)) << c.hover << c.focus;
        EXPECT_TRUE(near(pixelOf(image, 0, 20), plate.border)) << c.hover << c.focus;
        EXPECT_TRUE(near(pixelOf(image, 60, h - 1), plate.border)) << c.hover << c.focus;
        // Gradients run over h - 2 = 38 rows and are read at the middle of a pixel row: row 1 lies
        // at 1.5 / 38, about 0.04, and row 20 at 20.5 / 38, about 0.54.
        EXPECT_TRUE(near(pixelOf(image, 60, 1), mix(plate.lineTop, plate.lineBottom, 1.5 / (h - 2))))
            << c.hover << c.focus;
        EXPECT_TRUE(near(pixelOf(image, 60, 20), mix(plate.fillTop, plate.fillBottom, 20.5 / (h - 2))))
            << c.hover << c.focus;
        EXPECT_TRUE(near(pixelOf(image, 60, 3), mix(plate.fillTop, plate.fillBottom, 3.5 / (h - 2))))
            << c.hover << c.focus;
        // Anti-aliasing mixes the corner pixel, so its exact colour is not fixed; it only has to
        // be brighter in sum than the border.
        const wxColour corner = pixelOf(image, 0, 0);
        EXPECT_GT(corner.Red() + corner.Green() + corner.Blue(),
                  plate.border.Red() + plate.border.Green() + plate.border.Blue());
    }
}

TEST_F(TaskButtons, DarkThemePlateIsAPlainRectangleInThemeColours) {
    vorn::testing_support::ColourThemeMode theme(App::DarkColourTheme);
    auto* button = new TaskButton(frame, wxID_ANY, {Icon(), String(), String(), String()});
    button->SetSize(80, 30);
    wxBitmap bitmap(80, 30, 24);
    button->draw(bitmap);
    wxImage image = bitmap.ConvertToImage();
    // Corner and centre have the same colour, so neither a border nor a rounded corner shows in
    // the idle state.
    EXPECT_EQ(pixelOf(image, 0, 0), themeColour(12));
    EXPECT_EQ(pixelOf(image, 40, 15), themeColour(12));

    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    button->GetEventHandler()->ProcessEvent(enter);
    button->draw(bitmap);
    image = bitmap.ConvertToImage();
    // Hovered without focus: border and fill in colour 16, square corners.
    EXPECT_EQ(pixelOf(image, 0, 0), themeColour(16));
    EXPECT_EQ(pixelOf(image, 78, 28), themeColour(16));
    EXPECT_EQ(pixelOf(image, 40, 15), themeColour(16));
}

TEST_F(TaskButtons, IconCentredOnTheTitleAndTextColumn) {
    const int s = defaultSpacing();
    auto* button = new TaskButton(frame, wxID_ANY, {taskIcon(wxColour(255, 0, 0)), String("T"), String(), String()});
    wxBitmap bitmap(button->GetSize().x, button->GetSize().y, 24);
    button->draw(bitmap);
    const wxImage image = bitmap.ConvertToImage();
    wxScreenDC dc;
    dc.SetFont(button->labelFont());
    const int th = dc.GetTextExtent("T").y;
    // The icon's middle lies on the title's middle, 8 being half of its 16 pixels. A title 20 high
    // and a spacing of 5 give 10 + 5 - 8 = 7.
    const int top = static_cast<int>(th / 2.0 + s - 8.0);
    // Two opposite corners in red and the pixels just left of and above the icon in white pin down
    // its place exactly.
    EXPECT_EQ(pixelOf(image, s, top), wxColour(255, 0, 0));
    EXPECT_EQ(pixelOf(image, s + 15, top + 15), wxColour(255, 0, 0));
    EXPECT_EQ(pixelOf(image, s - 1, top), *wxWHITE);
    EXPECT_EQ(pixelOf(image, s, top - 1), *wxWHITE);
    // The title starts after the icon (one pixel of anti-aliasing allowed).
    for (int x = s + 16; x < s + 16 + s - 1; ++x)
        for (int y = 0; y < image.GetHeight(); ++y) EXPECT_EQ(pixelOf(image, x, y), *wxWHITE) << x << "," << y;

    // Without an icon the title starts at s and its colour is the accent.
    auto* textOnly = new TaskButton(frame, wxID_ANY, {Icon(), String("T"), String(), String()});
    wxBitmap second(textOnly->GetSize().x, textOnly->GetSize().y, 24);
    textOnly->draw(second);
    const wxImage plain = second.ConvertToImage();
    // Stays -1 if nothing was drawn, which then fails the lower bound below. Columns are searched
    // from the left, so the first hit is the title's left edge.
    int firstInk = -1;
    bool accent = false;
    for (int x = 0; x < plain.GetWidth() && firstInk < 0; ++x)
        for (int y = 0; y < plain.GetHeight(); ++y)
            if (pixelOf(plain, x, y) != *wxWHITE) {
                firstInk = x;
                break;
            }
    // Edge pixels of a letter are blends, so one pixel in the pure accent colour is enough.
    for (int x = 0; x < plain.GetWidth(); ++x)
        for (int y = 0; y < plain.GetHeight(); ++y)
            if (pixelOf(plain, x, y) == wxColour(0, 51, 153)) accent = true;
    // The letter need not begin exactly at s: its own side space and anti-aliasing may shift the
    // first ink a little.
    EXPECT_GE(firstInk, s - 1);
    EXPECT_LE(firstInk, s + 3);
    EXPECT_TRUE(accent);
}

}  // namespace
}  // namespace vorn::gui::wx
