/*
 * Exercises the scaling arithmetic, window placement, window snapshots and a framed bitmap against
 * real wx windows and pixels. Expected sizes derive from one DPI figure, read from the
 * environment, so the same assertions hold at 96 and at 144 DPI. Placement is checked first as
 * pure rectangle arithmetic and then on frames positioned relative to the first display. The
 * snapshot tests build a frame with known colours, let the event loop run so that it is painted,
 * and compare single pixels of the captured image. The frames are plain pointers, and each test
 * that creates one destroys it at its end.
 */
#include "framework/gui/controls/DpiScaling.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdlib>
#include <string>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application. CI runs the DpiScaling tests a second time at 144 DPI
// (scripts/test.sh) and says so in CALVIX_TEST_DPI.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

// Falls back to 96, the DPI at which the scale is 100 percent. Text that is not a number would
// give 0 through atoi, and the expected percentages would then be 0 as well.
int expectedDpi() {
    const char* dpi = std::getenv("CALVIX_TEST_DPI");
    return dpi ? std::atoi(dpi) : 96;
}

// Joins the channels as decimal text, such as "255,0,0", so one comparison covers a pixel and a
// failure prints its whole colour.
std::string rgb(const wxImage& image, int x, int y) {
    return std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

// Waits until the window has been mapped and painted once.
void settle(wxWindow* window) {
    window->Update();
    // The condition is never true, so the loop runs for the full 150 ms and handles the pending
    // map and paint events.
    runLoopUntil([] { return false; }, 150ms);
}

TEST(DpiScaling, PercentsAndLengthsUseIntegerArithmetic) {
    struct Case {
        int dpi, percent;
    } percents[] = {{96, 100}, {120, 125}, {144, 150}, {168, 175}, {192, 200}, {100, 104}};
    // The division truncates: 100 DPI gives 100 * 100 / 96 = 104.17, hence 104.
    for (const Case& c : percents) EXPECT_EQ(detail::percentOfDpi(c.dpi), c.percent) << c.dpi;

    struct Length {
        int percent, length, scaled;
    } lengths[] = {{125, 10, 12}, {150, 20, 30}, {150, -1, -1}, {100, 7, 7}, {175, 3, 5}, {150, 0, 0}};
    // Lengths truncate too: 125 percent of 10 is 12.5 and becomes 12, 175 percent of 3 is 5.25 and
    // becomes 5. The value -1, wx's mark for a default size, must come back as -1.
    for (const Length& l : lengths) EXPECT_EQ(detail::scaleByPercent(l.percent, l.length), l.scaled) << l.length;

    // A percentage of 0 returns the length unchanged instead of dividing by zero. With 150
    // percent, 15.0 * 100 / 150 gives 10.0.
    EXPECT_DOUBLE_EQ(unscaleDouble(0, 7.5), 7.5);
    EXPECT_DOUBLE_EQ(unscaleDouble(150, 15.0), 10.0);
}

TEST(DpiScaling, WindowsAndDeviceContextsTakeTheScreensResolution) {
    const int dpi = expectedDpi();
    // Integer division in the same order as the scaling code is expected to use: 144 DPI gives
    // 150.
    const int percent = dpi * 100 / 96;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "dpi", wxPoint(20, 20), wxSize(200, 100));
    frame->Show();
    EXPECT_EQ(screenDpi(), dpi);
    EXPECT_EQ(windowDpi(frame), dpi);
    // Without a window the screen's resolution applies.
    EXPECT_EQ(windowDpi(nullptr), dpi);
    EXPECT_EQ(dpiScalePercent(frame), percent);
    EXPECT_EQ(screenScalePercent(), percent);
    EXPECT_EQ(scaleInt(frame, 10), 10 * percent / 100);
    // The axes are handled separately, so a default of -1 on one axis stays while the other is
    // scaled.
    EXPECT_EQ(scaleSize(frame, -1, 20), wxSize(-1, 20 * percent / 100));
    EXPECT_EQ(scaleSize(frame, wxSize(40, -1)), wxSize(40 * percent / 100, -1));
    EXPECT_DOUBLE_EQ(scaleDouble(frame, 2.5), percent * 2.5 / 100);
    {
        // The block ends the client DC before the frame it draws on is destroyed.
        wxClientDC dc(frame);
        EXPECT_EQ(dcScalePercent(dc), percent);
        EXPECT_EQ(dcScaleInt(dc, 10), 10 * percent / 100);
        EXPECT_EQ(dcScaleSize(dc, 8, -1), wxSize(8 * percent / 100, -1));
        EXPECT_DOUBLE_EQ(dcScaleDouble(dc, 4.0), percent * 4.0 / 100);
    }
    wxBitmap bitmap(10, 10, 24);
    wxMemoryDC memory(bitmap);
    // A memory DC belongs to no window, yet it must report the screen's percentage so that
    // off-screen drawing matches the window.
    EXPECT_EQ(dcScalePercent(memory), percent);
    frame->Destroy();
}

// In the first case the right edge would be 1800 + 300 = 2100, past 1920, so x becomes 1920 - 300
// = 1620, and y becomes 1040 - 200 = 840. The fourth case has an area that does not start at 0:
// its right edge is 100 + 800 = 900, so x becomes 800, and y rises from 40 to the area's top at
// 50.
TEST(WindowPlacement, FitRectMovesRectanglesBackIntoTheArea) {
    struct Case {
        wxRect area;
        wxRect in;
        wxRect out;
    } cases[] = {
        {wxRect(0, 0, 1920, 1040), wxRect(1800, 1000, 300, 200), wxRect(1620, 840, 300, 200)},
        {wxRect(0, 0, 1920, 1040), wxRect(100, 100, 300, 200), wxRect(100, 100, 300, 200)},
        {wxRect(0, 0, 1920, 1040), wxRect(-50, -20, 300, 200), wxRect(0, 0, 300, 200)},
        {wxRect(100, 50, 800, 600), wxRect(850, 40, 100, 100), wxRect(800, 50, 100, 100)},
        // Too large for the area: the top-left corner wins.
        {wxRect(0, 0, 640, 480), wxRect(10, 10, 1000, 1000), wxRect(0, 0, 1000, 1000)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitRect(c.area, c.in.x, c.in.y, c.in.width, c.in.height), c.out)
            << c.in.x << "," << c.in.y << " in " << c.area.width << "x" << c.area.height;
    }
}

TEST(WindowPlacement, CentreOnKeepsTheWindowOnTheReferencesDisplay) {
    // Positions are relative to the client area, since a panel or a second display can move its
    // origin away from (0, 0).
    const wxRect area = wxDisplay(0u).GetClientArea();
    auto* reference = new wxFrame(nullptr, wxID_ANY, "reference", wxPoint(area.x + 100, area.y + 100), wxSize(400, 300));
    auto* dialog = new wxFrame(nullptr, wxID_ANY, "dialog", wxDefaultPosition, wxSize(200, 100));
    EXPECT_EQ(displayClientArea(reference), area);

    centreOn(dialog, reference);
    // The reference's centre is 100 + 400 / 2 = 300 across and 100 + 300 / 2 = 250 down. Taking
    // off half the dialog, 100 and 50, gives 200 on both axes.
    EXPECT_EQ(dialog->GetRect(), wxRect(area.x + 200, area.y + 200, 200, 100));

    // Near the display's edge the centred window is pulled back inside.
    reference->SetSize(area.GetRight() - 150, area.GetBottom() - 80, 300, 160);
    centreOn(dialog, reference);
    // Plain centring would start 100 left of the right edge and run past it. GetRight and
    // GetBottom name the last pixel inside, so a 200 by 100 window that just fits starts at right
    // - 199 and bottom - 99.
    EXPECT_EQ(dialog->GetRect(), wxRect(area.GetRight() - 199, area.GetBottom() - 99, 200, 100));

    // A reference on no display: the display's work area is the reference.
    reference->SetSize(area.GetRight() + 5000, area.GetBottom() + 5000, 300, 200);
    EXPECT_EQ(displayClientArea(reference), area);
    centreOn(dialog, reference);
    EXPECT_EQ(dialog->GetRect(), wxRect(area.x + (area.width - 200) / 2, area.y + (area.height - 100) / 2, 200, 100));
    dialog->Destroy();
    reference->Destroy();
}

// A frame with a green background, a red and a blue panel that overlap, and
// a native button.
struct PaintedFrame {
    // A plain pointer without a destructor behind it: the test using this struct must destroy the
    // frame, which takes the child windows with it.
    wxFrame* frame;
    PaintedFrame(const wxPoint& at) {
        frame = new wxFrame(nullptr, wxID_ANY, "snapshot", at, wxSize(300, 200));
        // As the frame's sole direct child the panel is stretched by wx over the client area, so
        // green shows wherever no other child lies.
        auto* background = new wxPanel(frame);
        background->SetBackgroundColour(*wxGREEN);
        auto* red = new wxPanel(background, wxID_ANY, wxPoint(10, 10), wxSize(100, 100));
        red->SetBackgroundColour(*wxRED);
        auto* blue = new wxPanel(background, wxID_ANY, wxPoint(60, 60), wxSize(100, 100));
        blue->SetBackgroundColour(*wxBLUE);
        new wxButton(background, wxID_ANY, "Native", wxPoint(180, 20));
        frame->Show();
    }
};

TEST(WindowSnapshot, ShowsTheTopMostChildWhereChildrenOverlap) {
    PaintedFrame painted(wxPoint(0, 0));
    settle(painted.frame);
    wxBitmap shot;
    snapshotWindow(painted.frame, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetLogicalSize(), painted.frame->GetSize());
    const wxImage image = shot.ConvertToImage();
    EXPECT_EQ(rgb(image, 5, 5), "0,255,0");
    // Red covers 10 to 109 on both axes and blue 60 to 159, so (20,20) lies in red alone, (80,80)
    // in both and (150,150) in blue alone.
    EXPECT_EQ(rgb(image, 20, 20), "255,0,0");
    // The later sibling lies on top, as GTK stacks and shows them.
    EXPECT_EQ(rgb(image, 80, 80), "0,0,255");
    EXPECT_EQ(rgb(image, 150, 150), "0,0,255");
    // The native button is drawn too: its face is neither panel's colour.
    const std::string face = rgb(image, 185, 25);
    // The button starts at (180,20), so (185,25) is just inside it. Green here would mean that the
    // background was captured without the button.
    EXPECT_NE(face, "0,255,0");
    EXPECT_NE(face, "0,0,0");

    painted.frame->Destroy();
}

TEST(WindowSnapshot, CapturesAWindowThatIsCoveredOrNotShown) {
    PaintedFrame painted(wxPoint(0, 0));
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(0, 0), wxSize(300, 200));
    cover->SetBackgroundColour(*wxWHITE);
    cover->Show();
    cover->Raise();
    // Waiting on the cover lets the loop place it over the painted frame before the capture, so a
    // plain copy of the screen would yield white.
    settle(cover);
    wxBitmap shot;
    snapshotWindow(painted.frame, shot, 32);
    const wxImage image = shot.ConvertToImage();
    EXPECT_EQ(rgb(image, 20, 20), "255,0,0");
    // At depth 32 the bitmap has an alpha channel, and the captured pixels must be fully opaque in
    // it.
    EXPECT_EQ(image.GetAlpha(20, 20), 255);

    // A hidden window draws nothing over what the target held.
    painted.frame->Hide();
    wxBitmap target(50, 50, 24);
    {
        // The bitmap is released from the DC at the end of the block, before it is converted to an
        // image. Clearing it to black first gives the hidden frame's red panel something to be
        // told apart from at (20,20).
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        renderWindow(painted.frame, dc, 24);
    }
    EXPECT_EQ(rgb(target.ConvertToImage(), 20, 20), "0,0,0");
    cover->Destroy();
    painted.frame->Destroy();
}

TEST(FramedBitmapTest, FillsRimsAndKeepsTheSourceOnTop) {
    wxImage source(8, 6);
    source.InitAlpha();
    // The whole source is made transparent, so what shows later comes from the frame, except for
    // the one opaque pixel set at (3,2).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) source.SetAlpha(x, y, 0);
    source.SetRGB(3, 2, 200, 100, 50);
    source.SetAlpha(3, 2, 255);
    const wxBitmap framed = framedBitmap(wxBitmap(source, 32));
    ASSERT_TRUE(framed.IsOk());
    EXPECT_EQ(framed.GetSize(), wxSize(8, 6));
    const wxImage image = framed.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    // Corners and edges carry the outer rim at alpha 175, pixels further in the fill at alpha 31.
    // Undoing the premultiplication gives 35 * 255 / 175 = 51 for the rim's red and 6 * 255 / 31 =
    // 49 for the fill's. The opaque source pixel keeps its own colour.
    struct Pixel {
        int x, y;
        std::string colour;
        int alpha;
    } pixels[] = {
        // The image holds straight colour: the frame's premultiplied
        // (35,65,115) and (6,11,20) divided by their alpha.
        {0, 0, "51,95,168", 175}, {7, 5, "51,95,168", 175}, {4, 0, "51,95,168", 175}, {0, 3, "51,95,168", 175},
        {1, 1, "49,90,165", 31},  {6, 4, "49,90,165", 31},  {3, 2, "200,100,50", 255},
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(rgb(image, p.x, p.y), p.colour) << p.x << "," << p.y;
        EXPECT_EQ(image.GetAlpha(p.x, p.y), p.alpha) << p.x << "," << p.y;
    }
}

TEST(FramedBitmapTest, OverWhiteShowsTheFramesPremultipliedColours) {
    wxImage source(8, 6);
    source.InitAlpha();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) source.SetAlpha(x, y, 0);
    // With a wholly transparent source the frame alone is blended onto the canvas.
    const wxBitmap framed = framedBitmap(wxBitmap(source, 32));
    wxBitmap canvas(8, 6, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.DrawBitmap(framed, 0, 0, true);
    }
    const wxImage shown = canvas.ConvertToImage();
    // Premultiplied c over white: c + 255 - alpha.
    const struct {
        int x, y;
        int red, green, blue;
    } pixels[] = {{0, 0, 115, 145, 195}, {7, 5, 115, 145, 195}, {1, 1, 230, 235, 244}, {4, 3, 230, 235, 244}};
    // For the rim's red that is 35 + 255 - 175 = 115, for the fill's 6 + 255 - 31 = 230. The
    // tolerance of 2 allows for rounding in the conversion and the blending.
    for (const auto& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " is " << rgb(shown, p.x, p.y));
        EXPECT_NEAR(shown.GetRed(p.x, p.y), p.red, 2);
        EXPECT_NEAR(shown.GetGreen(p.x, p.y), p.green, 2);
        EXPECT_NEAR(shown.GetBlue(p.x, p.y), p.blue, 2);
    }
}

}  // namespace
}  // namespace vorn::gui::wx
