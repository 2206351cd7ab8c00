/*
 * Checks toasters from bare arithmetic up to real windows. Placement, fade opacity, link rectangle
 * and title font come from static functions, so plain tests feed them numbers. The fixture tests
 * drive a SimpleToaster on a fake clock: a test adds milliseconds, then calls onTimer() itself,
 * and so can read a fade at an exact moment. The event loop runs where the window system or queued
 * work has to catch up. Destroying a toaster's frame ends the toaster.
 */
#include "framework/gui/popup/Toaster.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/FontSelection.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <chrono>
#include <cstdlib>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Time moves when a test adds to `now`, so a slow machine changes no result. The toaster has to
// read this very object at its ticks, since `now` changes after the clock is handed over.
class FakeClock : public TickSource {
public:
    uint32_t milliseconds() const override { return now; }
    LocalTimeOfDay localTime() const override { return {}; }
    uint32_t now = 100000;
};

// Both edges of a direction together mean centred; neither means right or bottom, so 0 gives the
// same place as wxRIGHT | wxBOTTOM. The two directions do not influence each other.
TEST(ToasterPlacement, EveryCombinationOfEdges) {
    const wxRect area(100, 50, 400, 300);
    const wxSize size(80, 40);
    const wxPoint offset(7, 3);
    // Centre column (2 * 100 + 400 - 1) / 2 - 40 + 7 = 266, centre row
    // (2 * 50 + 300 - 1) / 2 - 20 + 3 = 182.
    struct Case {
        int placement;
        wxPoint expected;
    };
    // The offset pushes inward from the edge in use: left is 100 + 7 = 107 and top 50 + 3 = 53,
    // while right comes to 412 and bottom to 306. The extra 1 leaves a column and a row free at
    // the far edges.
    const int right = 100 + 400 - 80 - 7 - 1, bottom = 50 + 300 - 3 - 40 - 1;
    for (const Case& c : {Case{0, {right, bottom}}, Case{wxRIGHT | wxBOTTOM, {right, bottom}},
                          Case{wxLEFT, {107, bottom}}, Case{wxTOP, {right, 53}}, Case{wxLEFT | wxTOP, {107, 53}},
                          Case{wxLEFT | wxRIGHT, {266, bottom}}, Case{wxTOP | wxBOTTOM, {right, 182}},
                          Case{wxLEFT | wxRIGHT | wxTOP, {266, 53}}, Case{wxTOP | wxBOTTOM | wxLEFT, {107, 182}},
                          Case{wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, {266, 182}}}) {
        EXPECT_EQ(AbstractToaster::placeIn(area, size, offset, c.placement), c.expected) << c.placement;
    }
    // Default placement and offset: one pixel inside the last column and row.
    const wxPoint corner = AbstractToaster::placeIn(area, size, wxPoint(0, 0), wxRIGHT | wxBOTTOM);
    EXPECT_EQ(corner.x + size.x - 1, area.GetRight() - 1);
    EXPECT_EQ(corner.y + size.y - 1, area.GetBottom() - 1);
}

// The opacity is a linear share of the target in whole numbers: elapsed * target / duration while
// showing, with the remaining time in place of the elapsed while hiding.
TEST(ToasterFade, AlphaFollowsTheElapsedTime) {
    struct Case {
        int64_t elapsed;
        bool showing;
        int target, expected;
    };
    // Fractions are cut off: 150 * 255 / 300 = 127.5 gives 127, and 299 ms still gives 254. A late
    // tick at 400 ms is held at the target 239 instead of running past it.
    for (const Case& c : {Case{0, true, 255, 0}, Case{100, true, 255, 85}, Case{150, true, 255, 127},
                          Case{299, true, 255, 254}, Case{300, true, 255, 255}, Case{400, true, 239, 239},
                          Case{0, false, 255, 255}, Case{100, false, 255, 170}, Case{300, false, 255, 0},
                          Case{150, false, 239, 119}}) {
        EXPECT_EQ(AbstractToaster::fadeAlpha(c.elapsed, 300, c.target, c.showing), c.expected)
            << c.elapsed << (c.showing ? " showing" : " hiding");
    }
}

// The clock is a member, so it outlives toasters still parented to the owner, which go when
// TearDown destroys it.
class Toasters : public ::testing::Test {
protected:
    void SetUp() override {
        owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 30), wxSize(500, 400));
        owner->Show();
        runLoopUntil([&] { return owner->IsShownOnScreen(); }, 2s);
    }
    void TearDown() override {
        owner->Destroy();
        // Destroying a frame leaves its deletion to the event loop; without this run the old owner
        // would linger into the next test.
        runLoopFor(20ms);
    }
    SimpleToaster* makeToaster() {
        auto* toaster = new SimpleToaster(owner);
        // The clock goes in before a show can take its start time from it.
        toaster->setClock(clock);
        toaster->setText("Update available", "Version 2 can be installed.\nIt fixes things.");
        toaster->updateLayout();
        return toaster;
    }
    wxFrame* owner = nullptr;
    FakeClock clock;
};

TEST_F(Toasters, FrameAndWindowNames) {
    SimpleToaster* toaster = makeToaster();
    ASSERT_NE(toaster->frame(), nullptr);
    EXPECT_EQ(toaster->frame()->GetName(), "ToasterFrame");
    EXPECT_EQ(toaster->frame()->GetTitle(), "ToasterFrame");
    EXPECT_EQ(toaster->frame()->GetParent(), owner);
    EXPECT_TRUE(toaster->frame()->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_EQ(toaster->targetAlpha(), 255);
}

// One whole life: 300 ms fade in, 5000 ms delay, 300 ms fade out, destruction. Each phase is timed
// from the tick that ended the one before, so the ticks here land on the boundaries.
TEST_F(Toasters, FadeInThenAutoHideCountsFromTheEndOfTheShow) {
    SimpleToaster* toaster = makeToaster();
    wxWeakRef<wxFrame> frame = toaster->frame();
    toaster->setDestroyOnHide();
    toaster->setAutoHide();
    clock.now += 1000;  // time before the show does not count
    toaster->showToaster(300, AbstractToaster::TransitionFade);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(toaster->currentAlpha(), 0);
    EXPECT_TRUE(toaster->isAnimating());
    clock.now += 150;
    toaster->onTimer();
    EXPECT_EQ(toaster->currentAlpha(), 127);
    // Translucency during the fade changes only the target.
    toaster->setTranslucent();
    EXPECT_EQ(toaster->currentAlpha(), 127);
    clock.now += 150;
    toaster->onTimer();
    // The fade ends at the new target, not at the 255 it began with.
    EXPECT_EQ(toaster->currentAlpha(), 239);
    EXPECT_FALSE(toaster->isAnimating());
    // The show has ended: the timer runs on for the delay, counted from here.
    EXPECT_TRUE(toaster->isTimerRunning());
    // Exactly 5000 ms is not yet enough; the hide starts once the delay is exceeded, at 5001.
    clock.now += 5000;
    toaster->onTimer();
    EXPECT_FALSE(toaster->isAnimating());
    clock.now += 1;
    toaster->onTimer();
    EXPECT_TRUE(toaster->isAnimating());  // the fade out over 300 ms
    clock.now += 100;
    toaster->onTimer();
    EXPECT_EQ(toaster->currentAlpha(), 159);  // 200 * 239 / 300
    clock.now += 200;
    toaster->onTimer();
    // Hiding schedules the destruction, so the frame still exists here and the toaster can be
    // asked about its timer. Once the loop below has run, the toaster must not be touched.
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(toaster->isTimerRunning());
    runLoopUntil([&] { return !frame; }, 2s);
    EXPECT_FALSE(frame) << "destroyed once hidden";
}

TEST_F(Toasters, ImmediateShowAndHideAndOtherKinds) {
    SimpleToaster* toaster = makeToaster();
    toaster->setTranslucent();
    // A duration of 0 takes effect inside the call: full target opacity at once, and no timer left
    // running, as no auto hide is set.
    toaster->showToaster(0, AbstractToaster::TransitionFade);
    EXPECT_TRUE(toaster->frame()->IsShown());
    EXPECT_EQ(toaster->currentAlpha(), 239);
    EXPECT_FALSE(toaster->isTimerRunning());
    toaster->hideToaster(0, AbstractToaster::TransitionFade);
    EXPECT_FALSE(toaster->frame()->IsShown());

    // A kind other than the fade leaves the opacity but still takes its time.
    toaster->showToaster(200, 7);
    EXPECT_EQ(toaster->currentAlpha(), 239);
    clock.now += 100;
    toaster->onTimer();
    EXPECT_TRUE(toaster->isAnimating());
    // The hide interrupts the show 100 ms in and takes a full 200 ms of its own: still shown at
    // 199, hidden at 200.
    toaster->hideToaster(200, 7);
    clock.now += 199;
    toaster->onTimer();
    EXPECT_TRUE(toaster->frame()->IsShown());
    EXPECT_EQ(toaster->currentAlpha(), 239);
    clock.now += 1;
    toaster->onTimer();
    EXPECT_FALSE(toaster->frame()->IsShown());
    toaster->frame()->Destroy();
}

// The button reuses the kind of the last show but not its duration: the show took 100 ms, the hide
// takes 300, so the frame is still shown at 299.
TEST_F(Toasters, CloseButtonHidesWithTheLastKind) {
    SimpleToaster* toaster = makeToaster();
    toaster->showToaster(100, AbstractToaster::TransitionFade);
    clock.now += 100;
    toaster->onTimer();
    toaster->closeButton()->click();
    EXPECT_TRUE(toaster->isAnimating());
    clock.now += 299;
    toaster->onTimer();
    EXPECT_TRUE(toaster->frame()->IsShown());
    clock.now += 1;
    toaster->onTimer();
    EXPECT_FALSE(toaster->frame()->IsShown());
    // Opacity 0 proves that the fade was used; a kind such as 7 would have left it at 255.
    EXPECT_EQ(toaster->currentAlpha(), 0);
    // Closing a hidden toaster hides it at once.
    toaster->closeButton()->click();
    EXPECT_FALSE(toaster->isAnimating());
    toaster->frame()->Destroy();
}

// repositionLater() queues a move and marks it pending; another call before it runs adds nothing.
// moveCount() is what tells one move from two, as the final position would be the same.
TEST_F(Toasters, FollowsTheOwnerAndCoalescesDeferredMoves) {
    SimpleToaster* toaster = makeToaster();
    toaster->setPlacement(wxPoint(10, 10), wxRIGHT | wxBOTTOM);
    toaster->showToaster(0, 0);
    const wxRect ownerRect = owner->GetScreenRect();
    EXPECT_EQ(toaster->frame()->GetPosition(),
              AbstractToaster::placeIn(ownerRect, toaster->GetSize(), wxPoint(10, 10), wxRIGHT | wxBOTTOM));
    // Events left over from showing the windows drain here, so that a late one adds no move to the
    // count below.
    runLoopFor(50ms);

    // Requests made before the GUI thread gets to them make one move.
    toaster->setPlacement(wxPoint(0, 0), wxLEFT | wxTOP);
    const int moves = toaster->moveCount();
    toaster->repositionLater();
    toaster->repositionLater();
    EXPECT_TRUE(toaster->isRepositionPending());
    EXPECT_EQ(toaster->moveCount(), moves);
    runLoopUntil([&] { return !toaster->isRepositionPending(); }, 2s);
    EXPECT_EQ(toaster->moveCount(), moves + 1);
    EXPECT_EQ(toaster->frame()->GetPosition(), owner->GetScreenRect().GetTopLeft());

    // The owner grows: the toaster follows to its new centre.
    toaster->setPlacement(wxPoint(0, 0), wxLEFT | wxRIGHT | wxTOP | wxBOTTOM);
    // reposition() moves at once, so `before` is the centre at the old size. Growing the owner by
    // 60 x 40 shifts that centre by 30 x 20.
    toaster->reposition();
    const wxPoint before = toaster->frame()->GetPosition();
    owner->SetSize(owner->GetSize() + wxSize(60, 40));
    runLoopUntil([&] { return toaster->frame()->GetPosition() != before; }, 2s);
    runLoopFor(50ms);
    EXPECT_EQ(toaster->frame()->GetPosition(), toaster->computePosition());
    EXPECT_NE(toaster->frame()->GetPosition(), before);

    // A toaster destroyed with a move still queued is skipped.
    toaster->repositionLater();
    toaster->frame()->Destroy();
    // The queued move comes up here, after the toaster is gone. Getting through the loop is the
    // check.
    runLoopFor(50ms);
}

TEST_F(Toasters, WithoutOwnerTheWorkAreaIsTheReference) {
    auto* toaster = new SimpleToaster(nullptr);
    toaster->setText("Title", "Message");
    toaster->updateLayout();
    toaster->setPlacement(wxPoint(0, 0), wxLEFT | wxTOP);
    EXPECT_EQ(toaster->computePosition(), wxDisplay(0u).GetClientArea().GetTopLeft());
    // With no owner to go down with, this toaster would survive TearDown.
    toaster->frame()->Destroy();
}

TEST_F(Toasters, LayoutAndPainting) {
    SimpleToaster* toaster = makeToaster();
    const int m = toaster->margin();
    Button* close = toaster->closeButton();
    const wxSize size = toaster->GetSize();
    EXPECT_EQ(close->GetPosition(), wxPoint(size.x - close->GetSize().x - 1, 1));
    wxMemoryDC measure;
    measure.SetFont(toaster->messageFont());
    wxCoord mw = 0, mh = 0;
    measure.GetMultiLineTextExtent("Version 2 can be installed.\nIt fixes things.", &mw, &mh);
    measure.SetFont(toaster->titleFont());
    const wxSize title = measure.GetTextExtent("Update available");
    // Width: the wider of the message and the title row (title, margin, close button), plus a
    // margin on each side. Height: the message, the taller of title and button, a margin between
    // them, and one above and below.
    EXPECT_EQ(size.x, std::max(int(mw), title.x + m + close->GetSize().x) + 2 * m);
    EXPECT_EQ(size.y, mh + std::max(title.y, close->GetSize().y) + m + 2 * m);

    // The link goes under the text and makes the toaster taller.
    int clicks = 0;
    toaster->linkClicked.connect([&] { ++clicks; });
    toaster->setLink("Download");
    Hyperlink* link = toaster->link();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(toaster->GetSize().y, size.y + link->GetSize().y + m);
    // Laying out again must not add the link's row a second time.
    toaster->updateLayout();
    EXPECT_EQ(toaster->GetSize().y, size.y + link->GetSize().y + m);
    EXPECT_EQ(link->GetPosition(), wxPoint(2 * m, toaster->GetClientSize().y - m - link->GetClientSize().y));
    toaster->setLink("Get it");
    EXPECT_EQ(toaster->link(), link);
    EXPECT_EQ(link->GetLabel(), "Get it");
    link->clicked();
    EXPECT_EQ(clicks, 1);

    // Background, border and title colour.
    wxBitmap bitmap(toaster->GetClientSize());
    {
        // The context has a block of its own because it must let go of the bitmap before the
        // bitmap is converted.
        wxMemoryDC dc(bitmap);
        toaster->paint(dc);
    }
    const wxImage image = bitmap.ConvertToImage();
    // Distance per channel summed; the border and text are anti-aliased.
    auto distance = [&](int x, int y, const wxColour& c) {
        return std::abs(image.GetRed(x, y) - c.Red()) + std::abs(image.GetGreen(x, y) - c.Green()) +
               std::abs(image.GetBlue(x, y) - c.Blue());
    };
    EXPECT_LE(distance(0, 0, themeColour(16)), 30);
    EXPECT_LE(distance(image.GetWidth() - 1, image.GetHeight() - 1, themeColour(16)), 40);
    EXPECT_EQ(distance(2, image.GetHeight() / 2, themeColour(5)), 0);
    // Anti-aliased glyphs need not contain the pure title colour, so one pixel in the title's box
    // counts as ink when it is less than half as far from that colour as from the background.
    bool titleInk = false;
    for (int y = m; y < m + title.y && !titleInk; ++y)
        for (int x = m; x < m + title.x && !titleInk; ++x)
            titleInk = distance(x, y, themeColour(13)) < distance(x, y, themeColour(5)) / 2;
    EXPECT_TRUE(titleInk);
    toaster->frame()->Destroy();
}

TEST(ToasterFonts, TitleFallsBackWhenTheFacesAreMissing) {
    wxFont fallback(wxFontInfo(10).FaceName("DejaVu Sans"));
    const wxFont title = SimpleToaster::titleFontFor(fallback);
    ASSERT_TRUE(title.IsOk());
    // The branches follow the order of choice, and a run checks the one that fits the installed
    // fonts. In the last, the 10 point fallback comes out at 11 points and bold.
    if (isFontFaceInstalled("Segoe UI")) {
        EXPECT_EQ(title.GetFaceName(), "Segoe UI");
        EXPECT_EQ(title.GetPointSize(), 12);
    } else if (isFontFaceInstalled(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName())) {
        EXPECT_EQ(title.GetPointSize(), 12);
        EXPECT_EQ(title.GetWeight(), wxFONTWEIGHT_LIGHT);
    } else {
        EXPECT_EQ(title.GetPointSize(), 11);
        EXPECT_EQ(title.GetWeight(), wxFONTWEIGHT_BOLD);
    }
}

// The margin is 5 at 100 percent, scaled and cut to whole pixels: 6 at 125, 7 at 150, 10 at 200.
// At 125 percent the left is 2 * 6 + 32 = 44, the top 100 - 6 - 20 = 74 and the width 300 - 3 * 6
// - 32 = 250.
TEST(ToasterLink, SitsUnderTheTextLinedUpWithItAtEveryScale) {
    struct Case {
        int scale, icon;
        wxSize client;
        int height;
        wxRect link;
    } cases[] = {
        {100, 0, {300, 100}, 20, {10, 75, 285, 20}},    // 96 DPI, no icon: two margins in
        {125, 32, {300, 100}, 20, {44, 74, 250, 20}},   // 120 DPI
        {150, 48, {400, 120}, 22, {62, 91, 331, 22}},   // 144 DPI: 400 - 21 - 48
        {200, 64, {500, 150}, 30, {84, 110, 406, 30}},  // 192 DPI
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimpleToaster::linkRect(c.scale, c.icon, c.client, c.height), c.link) << c.scale;
}

TEST_F(Toasters, TheLinkShowsTheFaceBehindIt) {
    SimpleToaster* toaster = makeToaster();
    toaster->setLink("Download");
    Hyperlink* link = toaster->link();
    ASSERT_NE(link, nullptr);
    const wxRect expected =
        SimpleToaster::linkRect(dpiScalePercent(toaster), 0, toaster->GetClientSize(), link->GetClientSize().y);
    EXPECT_EQ(link->GetRect(), expected);
    EXPECT_EQ(link->GetMinSize(), expected.GetSize());
    // The link lies below the message.
    EXPECT_GE(link->GetPosition().y, toaster->GetClientSize().y - toaster->margin() - link->GetSize().y);

    // The face behind the link is the toaster's own face at that place,
    // whatever origin the context had; the origin is the same afterwards.
    wxBitmap whole(toaster->GetClientSize());
    {
        wxMemoryDC dc(whole);
        toaster->paint(dc);
    }
    wxBitmap behind(link->GetSize());
    {
        wxMemoryDC dc(behind);
        // If paintFaceOn() added its shift to this origin, the face would land (3, 4) off and the
        // comparison below would fail.
        dc.SetDeviceOrigin(3, 4);
        toaster->paintFaceOn(dc, link);
        EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(3, 4));
    }
    const wxImage face = whole.ConvertToImage().GetSubImage(link->GetRect());
    const wxImage painted = behind.ConvertToImage();
    // The loops index both images by the size of one, so a mismatch has to stop the test here.
    ASSERT_EQ(face.GetSize(), painted.GetSize());
    int differing = 0;
    for (int y = 0; y < face.GetHeight(); ++y)
        for (int x = 0; x < face.GetWidth(); ++x)
            if (face.GetRed(x, y) != painted.GetRed(x, y) || face.GetGreen(x, y) != painted.GetGreen(x, y) ||
                face.GetBlue(x, y) != painted.GetBlue(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);

    // An erase without a context paints through one of the link's own and
    // is consumed, so the link's background is never erased.
    toaster->showToaster(0, AbstractToaster::TransitionFade);
    ASSERT_TRUE(runLoopUntil([&] { return link->IsShownOnScreen(); }, 30s));
    wxEraseEvent erase(link->GetId(), nullptr);
    erase.SetEventObject(link);
    EXPECT_TRUE(link->GetEventHandler()->ProcessEvent(erase));
    EXPECT_FALSE(erase.GetSkipped());
    toaster->frame()->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx
