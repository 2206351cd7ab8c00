/*
 * Checks the life of a splash frame and the alpha of the picture drawn for it. The frame tests
 * follow one path: construction centres the frame, a close request made too early is put off until
 * the minimum time is over, the closed signal fires once, and the event loop then deletes the
 * frame. ClosedWatch records the signal and the deletion, and the tests wait for the deletion
 * before they return. The bitmap test compares the alpha of the whole picture with the recorded
 * rectangles.
 */
#include "framework/gui/shell/SplashFrame.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <chrono>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

wxBitmap solidPicture(int width, int height) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 20, 90, 160);
    // InitAlpha() makes the picture fully opaque, and the depth of 32 carries that alpha into the
    // bitmap.
    image.InitAlpha();
    return wxBitmap(image, 32);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The handler holds this, so a watch has to stay where it was made and outlive the signal. The
// tests ensure that by waiting for the guarded pointer to become null, which happens when the
// frame is deleted.
struct ClosedWatch {
    explicit ClosedWatch(SplashFrame* frame) : splash(frame) {
        connection = frame->closed.connect([this] {
            ++count;
            at = Clock::now();
        });
    }
    GuardedPtr<SplashFrame> splash;
    SignalConnection connection;
    int count = 0;
    Clock::time_point at;
};

TEST(SplashFrame, ShowsCentredAndOpaqueWithoutACompositor) {
    const wxRect area(100, 50, 800, 600);
    auto* splash = new SplashFrame(solidPicture(300, 200), area);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->GetName(), "frame");
    EXPECT_EQ(splash->GetWindowStyleFlag() & (wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR);
    EXPECT_EQ(splash->GetClientSize(), wxSize(300, 200));
    // Centred in the area: 100 + (800 - 300) / 2 = 350 across and 50 + (600 - 200) / 2 = 250 down.
    // The window manager may move the frame late, hence the wait.
    ASSERT_TRUE(runLoopUntil([&] { return splash->GetScreenPosition() == wxPoint(350, 250); }, 30s))
        << splash->GetScreenPosition().x << "," << splash->GetScreenPosition().y;
    EXPECT_EQ(splash->opacity(), 0);
    // Xvfb has no compositor: the frame cannot be made see-through, so the
    // fade only takes its time and ends opaque.
    EXPECT_FALSE(splash->CanSetTransparent());
    const auto start = Clock::now();
    splash->fade(true);
    // fade() returns only when it has finished, so the time measured right after it is its length.
    EXPECT_GE(secondsSince(start), 0.2);
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(splash->opacity(), 1);
    // The program's run (app/core ProgramRunTest) checks the painted picture on
    // its own display.
    ClosedWatch watch(splash);
    EXPECT_TRUE(splash->close());
    // The signal fires inside close(), while the object itself lives until the loop runs. That is
    // why the opacity can still be read on the next line.
    EXPECT_EQ(watch.count, 1);
    EXPECT_EQ(splash->opacity(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return !watch.splash; }, 30s));
}

TEST(SplashFrame, AnEarlyCloseRequestWaitsForTheMinimumTime) {
    auto* splash = new SplashFrame(solidPicture(120, 80), wxRect(0, 0, 640, 480));
    const auto created = Clock::now();
    EXPECT_DOUBLE_EQ(splash->minimumTime(), 2.0);
    ClosedWatch watch(splash);
    runLoopFor(500ms);
    // About 0.5 s have passed of the 2.0 s minimum, so the request is only remembered and the call
    // returns false.
    EXPECT_FALSE(splash->Destroy());
    EXPECT_TRUE(splash->closeRequested());
    runLoopFor(900ms);
    // At about 1.4 s the minimum is still not over.
    EXPECT_EQ(watch.count, 0);
    ASSERT_TRUE(watch.splash);
    ASSERT_TRUE(runLoopUntil([&] { return watch.count == 1; }, 30s));
    EXPECT_GE(std::chrono::duration<double>(watch.at - created).count(), 2.0);
    ASSERT_TRUE(runLoopUntil([&] { return !watch.splash; }, 30s));
    EXPECT_EQ(watch.count, 1);
}

TEST(SplashFrame, CloseRequestsAfterTheMinimumAndImmediateClosesGoAtOnce) {
    // After the minimum time a close request closes at once.
    auto* late = new SplashFrame(solidPicture(60, 40), wxRect(0, 0, 640, 480));
    ClosedWatch lateWatch(late);
    ASSERT_TRUE(runLoopUntil([&] { return late->minimumTimeElapsed(); }, 30s));
    EXPECT_TRUE(late->Destroy());
    EXPECT_EQ(lateWatch.count, 1);

    // An immediate close ignores the minimum time; a later request finds
    // the frame closing and does nothing more.
    auto* early = new SplashFrame(solidPicture(60, 40), wxRect(0, 0, 640, 480));
    ClosedWatch earlyWatch(early);
    const auto start = Clock::now();
    EXPECT_TRUE(early->close());
    // Staying under 1.0 s shows that the close did not wait for the 2.0 s minimum.
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(earlyWatch.count, 1);
    // The loop has not run since the first close, so the frame still exists and can be asked
    // again.
    EXPECT_FALSE(early->close());
    EXPECT_EQ(earlyWatch.count, 1);
    ASSERT_TRUE(runLoopUntil([&] { return !earlyWatch.splash && !lateWatch.splash; }, 30s));
}

TEST(SplashBitmap, OnlyRecordedAreasBecomeOpaque) {
    wxImage base(160, 40);
    base.SetRGB(wxRect(0, 0, 160, 40), 0, 0, 0);
    base.InitAlpha();
    // Starts from a fully see-through picture, so any opaque pixel in the result comes from a
    // recorded rectangle.
    std::fill_n(base.GetAlpha(), 160 * 40, 0);
    base.SetAlpha(150, 5, 77);  // kept as it was

    SplashBitmap splash{wxBitmap(base, 32)};
    splash.dc().DrawText("Version 5.2", 2, 2);
    // The text starts at (2, 2), so adding 4 to its extent leaves a margin of 2 pixels on each
    // side.
    splash.rects().push_back(wxRect(wxPoint(0, 0), splash.dc().GetTextExtent("Version 5.2") + wxSize(4, 4)));
    splash.dc().DrawText("NOTE", 100, 2);  // no rectangle: stays see-through
    splash.rects().push_back(wxRect(-10, 30, 20, 40));  // clipped to the picture
    const wxImage result = splash.bitmap().ConvertToImage();
    ASSERT_TRUE(result.HasAlpha());
    const wxRect first(wxPoint(0, 0), splash.rects()[0].GetSize());
    bool textDrawn = false;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 160; ++x) {
            // The second rectangle, 20x40 at (-10, 30), keeps only columns 0 to 9 and rows 30 to
            // 39 inside the 160x40 picture.
            const bool opaque = first.Contains(x, y) || (x < 10 && y >= 30);
            const int expected = opaque ? 255 : (x == 150 && y == 5 ? 77 : 0);
            // ASSERT stops at the first wrong pixel instead of reporting up to 6400 of them.
            ASSERT_EQ(result.GetAlpha(x, y), expected) << x << "," << y;
            // The base is black, so a bright pixel proves that the text itself is there and not
            // just an opaque rectangle.
            if (first.Contains(x, y) && result.GetRed(x, y) > 128) textDrawn = true;
        }
    }
    EXPECT_TRUE(textDrawn);
}

}  // namespace
}  // namespace vorn::gui::wx
