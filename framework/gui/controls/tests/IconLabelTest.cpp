/*
 * Shows an ImageWidget and an IconLabel in real frames and checks painted pixels, layout and event
 * delivery. Test pictures are made by solidSquare(); painted results come back through
 * snapshotWindow() and are read with pixelAt(). Checks that depend on the frame being laid out
 * first run the event loop until the expected geometry appears, with a time limit. The controls
 * are children of their frame, so deleting the frame at the end of a test removes them too.
 */
#include "framework/gui/controls/IconLabel.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

wxBitmap solidSquare(int side, const wxColour& colour) {
    wxBitmap bitmap(side, side, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // Takes the bitmap out of the DC before it is returned; a bitmap still selected into a memory
    // DC must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxColour pixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(ImageWidget, PaintsItsBitmapCentredOnItsBackground) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "image", wxDefaultPosition, wxSize(200, 120));
    auto* widget = new ImageWidget(frame, Icon(solidSquare(10, wxColour(255, 0, 0))));
    EXPECT_EQ(widget->GetMinSize(), wxSize(10, 10));
    widget->SetBackgroundColour(wxColour(0, 0, 255));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(widget, 0, 0);
    frame->SetSizer(sizer);
    // Replaces the 10 x 10 minimum that came from the icon. With proportion 0 and no expand flag
    // the sizer gives the widget this size, so the square starts at (40 - 10) / 2 = 15 and (30 -
    // 10) / 2 = 10.
    widget->SetMinSize(wxSize(40, 30));
    frame->Show();
    frame->Layout();
    ASSERT_TRUE(runLoopUntil([&] { return widget->IsShownOnScreen() && widget->GetClientSize() == wxSize(40, 30); }, 30s))
        << widget->GetClientSize().x << "x" << widget->GetClientSize().y;
    wxBitmap shot;
    snapshotWindow(widget, shot, 24);
    const wxImage image = shot.ConvertToImage();
    // The 10 x 10 square sits at (15, 10)-(24, 19).
    const wxColour red(255, 0, 0), blue(0, 0, 255);
    for (const wxPoint& p : {wxPoint(15, 10), wxPoint(24, 19), wxPoint(20, 15)})
        EXPECT_EQ(pixelAt(image, p.x, p.y), red) << p.x << "," << p.y;
    // The first four points lie one pixel outside the left, right, top and bottom edges, so a
    // square that is off by one pixel fails; the last two are opposite corners of the widget.
    for (const wxPoint& p : {wxPoint(14, 15), wxPoint(25, 15), wxPoint(20, 9), wxPoint(20, 20), wxPoint(0, 0),
                             wxPoint(39, 29)})
        EXPECT_EQ(pixelAt(image, p.x, p.y), blue) << p.x << "," << p.y;

    // A new icon sets a new minimum size; an icon without source paints only
    // the background and keeps the size.
    widget->setIcon(Icon(solidSquare(24, red)));
    EXPECT_EQ(widget->GetMinSize(), wxSize(24, 24));
    widget->setIcon(Icon());
    EXPECT_FALSE(widget->cachedBitmap().IsOk());
    EXPECT_EQ(widget->GetMinSize(), wxSize(24, 24));
    frame->Layout();
    runLoopFor(100ms);
    snapshotWindow(widget, shot, 24);
    const wxImage empty = shot.ConvertToImage();
    // Layout() follows the 24 x 24 minimum, so the widget is no longer 40 x 30; the centre is
    // therefore worked out from the snapshot itself.
    EXPECT_EQ(pixelAt(empty, empty.GetWidth() / 2, empty.GetHeight() / 2), blue);
    delete frame;
}

TEST(IconLabel, PressOnAnyPartEmitsOnceAndStillReachesTheChild) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "icon label", wxDefaultPosition, wxSize(300, 100));
    auto* label = new IconLabel(frame, Icon(solidSquare(16, *wxGREEN)), String("Pick me"));
    EXPECT_EQ(label->GetName(), "vornpanel");
    EXPECT_EQ(label->image()->GetMinSize(), wxSize(16, 16));
    // Image, 5-pixel gap, text.
    frame->Show();
    // GetRight() is the last column inside the image, so + 1 gives the first column after it. An
    // image at x = 0 that is 16 wide has its right edge at 15, and the text starts at 21.
    EXPECT_TRUE(runLoopUntil([&] { return label->label()->GetPosition().x == label->image()->GetRect().GetRight() + 1 + 5; }, 30s))
        << "the text follows the image after the gap";
    EXPECT_EQ(label->label()->GetPosition().x, label->image()->GetRect().GetRight() + 1 + 5);
    EXPECT_GE(label->GetMinSize().x, 16 + 5 + label->label()->GetBestSize().x);

    int clicks = 0;
    label->clicked.connect([&] { ++clicks; });
    int childPresses = 0;
    // Handlers bound later are tried first, so these counters see a press before handlers the
    // controls bound earlier. Without Skip() the search would end here and those handlers would
    // miss it.
    for (wxWindow* child : {static_cast<wxWindow*>(label->image()), static_cast<wxWindow*>(label->label())})
        child->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
            ++childPresses;
            event.Skip();
        });
    for (wxWindow* target :
         {static_cast<wxWindow*>(label->image()), static_cast<wxWindow*>(label->label()), static_cast<wxWindow*>(label)}) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(press);
    }
    // Three presses give three clicks, so a press on a child is not counted a second time for the
    // label around it. The label itself has no counting handler, which leaves two child presses.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(childPresses, 2);
    delete frame;
}

// Sets each property on the outer control and reads it back from the parts: background from text
// and image, foreground and font from the text.
TEST(IconLabel, ColoursAndFontReachTextAndImage) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "icon label");
    auto* label = new IconLabel(frame, Icon(solidSquare(16, *wxGREEN)), String("Text"));
    EXPECT_TRUE(label->SetBackgroundColour(wxColour(10, 20, 30)));
    EXPECT_EQ(label->label()->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_EQ(label->image()->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_TRUE(label->SetForegroundColour(wxColour(200, 100, 0)));
    EXPECT_EQ(label->label()->GetForegroundColour(), wxColour(200, 100, 0));
    wxFont bold = label->GetFont().Bold();
    EXPECT_TRUE(label->SetFont(bold));
    EXPECT_EQ(label->label()->GetFont(), bold);
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx
