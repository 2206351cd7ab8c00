// Skinned scroll bars: the geometry as tables, the palette, pixels of both
// themes, and bars driven by synthetic presses, drags, wheel and keys.
#include "framework/gui/grids/ScrollBar.h"

#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
// After the GTK headers, which need Xlib's short names that it undoes.
#include "framework/testsupport/QuickClick.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::ColourThemeMode;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Builds a skin 16 thick at the origin and leaves minimum at its default. The maximum is
// inclusive: 0..100 is 101 units, so with a page of 10 the last position is 101 - 10 = 91. A
// height of 232 gives a track of 200 between the two arrows.
ScrollBarSkin verticalSkin(int height, int position, int maximum, int page) {
    ScrollBarSkin skin(wxVERTICAL);
    skin.rect = wxRect(0, 0, 16, height);
    skin.position = position;
    skin.maximum = maximum;
    skin.page = page;
    return skin;
}

TEST(ScrollBarSkinTest, GeometryTable) {
    struct Case {
        const char* name;
        ScrollBarSkin skin;
        wxRect track, thumb;
    } cases[] = {
        // Track 16..216 (200 long); thumb 200 * 10 / 101 = 19; offset (200-19) * 45 / 91 = 89.
        {"middle", verticalSkin(232, 45, 100, 10), wxRect(0, 16, 16, 200), wxRect(0, 105, 16, 19)},
        {"top", verticalSkin(232, 0, 100, 10), wxRect(0, 16, 16, 200), wxRect(0, 16, 16, 19)},
        {"last", verticalSkin(232, 91, 100, 10), wxRect(0, 16, 16, 200), wxRect(0, 197, 16, 19)},
        // A long document: the thumb keeps half the thickness.
        {"long", verticalSkin(232, 0, 1000000, 10), wxRect(0, 16, 16, 200), wxRect(0, 16, 16, 8)},
        // Between one and three widths long: a centred square one pixel longer.
        {"short", verticalSkin(40, 0, 100, 50), wxRect(0, 12, 16, 17), wxRect(0, 12, 16, 8)},
    };
    // The "last" row shows the far limit: offset (200 - 19) * 91 / 91 = 181 puts the thumb at 16 +
    // 181 = 197, and its bottom row 215 is also the track's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.skin.isVisible());
        EXPECT_EQ(c.skin.trackRect(), c.track);
        EXPECT_EQ(c.skin.thumbRect(), c.thumb);
        // The arrows stay 16 by 16 even on the bar of height 40, where they take y 0..15 and
        // 24..39 while the track takes 12..28. There the rectangles overlap.
        EXPECT_EQ(c.skin.firstArrowRect(), wxRect(0, 0, 16, 16));
        EXPECT_EQ(c.skin.secondArrowRect(), wxRect(0, c.skin.rect.height - 16, 16, 16));
        // Page areas overlap the thumb by one pixel on each side.
        const wxRect back = c.skin.pageBackRect(), forward = c.skin.pageForwardRect();
        // GetBottom is the last row inside a rectangle. In the "middle" case the thumb covers
        // 105..123, so row 105 is also in the back area and row 123 also in the forward area.
        EXPECT_EQ(back.GetBottom(), c.thumb.y);
        EXPECT_EQ(forward.y, c.thumb.GetBottom());
        EXPECT_EQ(forward.GetBottom(), c.track.GetBottom());
    }

    ScrollBarSkin horizontal(wxHORIZONTAL);
    // An origin away from zero shows that every rectangle is given in the coordinates of rect: the
    // track starts at 10 + 16 = 26 and the far arrow at 10 + 232 - 16 = 226.
    horizontal.rect = wxRect(10, 5, 232, 16);
    horizontal.maximum = 100;
    horizontal.page = 10;
    horizontal.position = 45;
    EXPECT_EQ(horizontal.trackRect(), wxRect(26, 5, 200, 16));
    EXPECT_EQ(horizontal.thumbRect(), wxRect(26 + 89, 5, 19, 16));
    EXPECT_EQ(horizontal.secondArrowRect(), wxRect(226, 5, 16, 16));

    // Offsets and positions: 64-bit products, R rather than the clamped length.
    ScrollBarSkin big = verticalSkin(232, 0, 2000000000, 100000000);
    // The natural thumb length is 200 * 100000000 / 2000000001 = 9. The product 191 * 1000000000
    // does not fit in 32 bits; divided by 1900000001 it gives offset 100.
    EXPECT_EQ(big.offsetFromPosition(1000000000), int((200LL - 9) * 1000000000 / (2000000001LL - 100000000)));
    EXPECT_EQ(big.positionFromOffset(big.maxOffset()), 2000000001 - 100000000);
    // A page of 101 covers all the units 0..100, so the number of positions to move over is zero
    // and must not be divided by.
    ScrollBarSkin full = verticalSkin(232, 0, 100, 101);
    EXPECT_EQ(full.positionFromOffset(50), 0) << "no room to move: 0";
    full.minimum = 5;
    full.page = 96;  // the whole range: R fills the track
    // Units 5..100 are 96, the same as the page. The result is a plain 0 here, below the minimum,
    // so a caller with another minimum cannot take it as a valid position.
    EXPECT_EQ(full.positionFromOffset(3), 0) << "0, not the minimum";

    struct Hidden {
        int minimum, maximum, page;
        bool visible;
    } hidden[] = {{0, 0, 1, false}, {5, 5, 1, false}, {0, 10, 11, false}, {0, 2, 1, true}, {0, 10, 10, true}};
    // All five rows agree with one rule: the bar shows when maximum - minimum + 1 is greater than
    // page. For 0..10 that is 11 units, so a page of 11 hides the bar and a page of 10 shows it.
    for (const Hidden& h : hidden) {
        ScrollBarSkin s = verticalSkin(100, 0, h.maximum, h.page);
        s.minimum = h.minimum;
        EXPECT_EQ(s.isVisible(), h.visible) << h.minimum << " " << h.maximum << " " << h.page;
    }
}

TEST(ScrollBarSkinTest, PaletteOfBothThemes) {
    const ScrollBarColours dark = scrollBarColoursFor(true), light = scrollBarColoursFor(false);
    EXPECT_EQ(dark.track, wxColour(62, 62, 66));
    EXPECT_EQ(dark.thumbPressed, wxColour(239, 235, 239));
    EXPECT_EQ(dark.arrowHover, wxColour(28, 151, 234));
    EXPECT_EQ(light.track, wxColour(232, 232, 232));
    EXPECT_EQ(light.thumb, wxColour(210, 210, 210));
    // A resting arrow has the colour of a hovered thumb, in both themes.
    EXPECT_EQ(dark.arrow, dark.thumbHover);
    EXPECT_EQ(light.arrow, light.thumbHover);
}

// Reads one pixel without its alpha; x and y have to lie inside the image.
wxColour pixelOf(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(ScrollBarSkinTest, PaintsTrackThumbHoverAndArrowsInBothThemes) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ScrollBarColours colours = scrollBarColoursFor(dark);
        ScrollBarSkin skin = verticalSkin(232, 45, 100, 10);  // thumb 105..123
        // The skin is captured by reference, so changes made to it between calls show in the next
        // picture. Neither theme's track is black, so a pixel that is still black was not painted.
        auto paint = [&](const wxPoint& pointer) {
            wxBitmap bitmap(16, 232, 24);
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            skin.paint(nullptr, dc, pointer, colours);
            // The bitmap has to leave the DC before it is converted.
            dc.SelectObject(wxNullBitmap);
            return bitmap.ConvertToImage();
        };
        // Outside the bar, so that nothing is drawn as hovered.
        const wxPoint away(-50, -50);
        wxImage image = paint(away);
        EXPECT_EQ(pixelOf(image, 8, 60), colours.track);
        EXPECT_EQ(pixelOf(image, 8, 110), colours.thumb);
        EXPECT_EQ(pixelOf(image, 1, 110), colours.track) << "the thumb is narrowed by a fifth";
        EXPECT_EQ(pixelOf(image, 8, 9), colours.arrow) << "the up glyph";
        EXPECT_EQ(pixelOf(image, 8, 232 - 16 + 6), colours.arrow) << "the down glyph";
        image = paint(wxPoint(8, 110));
        EXPECT_EQ(pixelOf(image, 8, 110), colours.thumbHover);
        image = paint(wxPoint(8, 8));
        // Where a palette gives both states the same colour, the pixel could not tell them apart,
        // so the check applies only when they differ.
        if (colours.arrowHover != colours.arrow) {
            EXPECT_EQ(pixelOf(image, 8, 9), colours.arrowHover);
        }
        skin.pressed = true;
        // Position 45 alone would put the thumb at y 105. While pressed, the drag offset decides
        // instead: offset 0 puts it at 16..34, which covers the pixel at y 20.
        skin.dragOffset = 0;
        image = paint(away);
        EXPECT_EQ(pixelOf(image, 8, 20), colours.thumbPressed) << "a dragged thumb sits at its drag offset";
        skin.pressed = false;

        // Shorter than wide: track and thumb, no arrows.
        skin.rect = wxRect(0, 0, 16, 12);
        image = paint(away);
        EXPECT_NE(pixelOf(image, 8, 4), colours.arrow);
        skin.maximum = 0;  // nothing to scroll: nothing drawn
        image = paint(away);
        EXPECT_EQ(pixelOf(image, 8, 60), *wxBLACK);
    }
}

// The bars are children of the panel, so destroying the frame deletes them too. Their handlers
// write to the log through the fixture, and the loop run in TearDown lets the deletion happen
// while the fixture still exists.
class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "bars", wxDefaultPosition, wxSize(300, 300));
        panel = new wxPanel(frame);
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }
    // A press takes the mouse capture, which the X server grants only on a
    // window it shows: the tests that press wait until a manager has the
    // frame placed, as a user's press finds it.
    ScrollBar* placedSkinnedBar() {
        ScrollBar* bar = skinnedBar();
        EXPECT_TRUE(testing_support::waitUntilPlaced(frame, wxSize(300, 300))) << "the frame shows";
        return bar;
    }
    ScrollBar* skinnedBar() {
        // The theme object lives only until this function returns. That is enough, because a bar
        // settles at construction whether it is skinned.
        ColourThemeMode theme(App::DarkColourTheme);
        auto* bar = new ScrollBar(panel, wxVERTICAL);
        bar->SetSize(0, 0, 16, 232);
        bar->SetScrollbar(0, 10, 100, 10);  // range 100, page 10: positions 0..90
        bar->Bind(wxEVT_SCROLL_LINEUP, [this](wxScrollEvent& e) { log.push_back("lineup " + std::to_string(e.GetPosition())); });
        bar->Bind(wxEVT_SCROLL_LINEDOWN, [this](wxScrollEvent& e) { log.push_back("linedown " + std::to_string(e.GetPosition())); });
        bar->Bind(wxEVT_SCROLL_PAGEDOWN, [this](wxScrollEvent& e) { log.push_back("pagedown " + std::to_string(e.GetPosition())); });
        bar->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) { log.push_back("track " + std::to_string(e.GetPosition())); });
        // Logged without a position, unlike the others, so tests compare the bare word.
        bar->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent&) { log.push_back("release"); });
        bar->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent& e) { log.push_back("changed " + std::to_string(e.GetPosition())); });
        return bar;
    }
    // Hands the bar an event directly, in the bar's own coordinates and without the X server.
    // ProcessEvent returns after the handlers have run, so a test can check the result on the next
    // line. The left button counts as down for a press and a motion, and as up for a release.
    void mouse(ScrollBar* bar, wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<std::string> log;
};

TEST_F(ScrollBarTest, ModeIsFixedAtConstruction) {
    // Built with no theme object in force, unlike the two skinned bars below.
    auto* native = new ScrollBar(panel, wxHORIZONTAL);
    EXPECT_FALSE(native->isSkinned());
    EXPECT_EQ(native->GetName(), wxString("scrollBar"));
    ScrollBar* skinned = skinnedBar();
    EXPECT_TRUE(skinned->isSkinned());
    EXPECT_EQ(skinned->GetName(), wxString("control"));
    EXPECT_FALSE(skinned->AcceptsFocusFromKeyboard());
    // The lambda keeps the light theme in force for the construction only.
    auto* fresh = [this] {
        ColourThemeMode theme(App::LightColourTheme);
        return new ScrollBar(panel, wxVERTICAL);
    }();
    EXPECT_EQ(fresh->GetRange(), 2);
    EXPECT_EQ(fresh->GetPageSize(), 1);
    // Brings the skin up to date with the bar's values before the test looks at it.
    fresh->update();
    EXPECT_TRUE(fresh->impl()->skin.isVisible()) << "range 2, page 1";
    fresh->SetScrollbar(0, 1, 0, 1);
    EXPECT_FALSE(fresh->impl()->skin.isVisible());

    // SetThumbPosition clamps and reports a change once.
    skinned->SetThumbPosition(500);
    EXPECT_EQ(skinned->GetThumbPosition(), 90);
    EXPECT_TRUE(skinned->isAtEnd());
    skinned->SetThumbPosition(90);
    skinned->SetThumbPosition(-4);
    EXPECT_EQ(log, (std::vector<std::string>{"changed 90", "changed 0"}));
    // The result tells whether the bar moved: at position 0 a line up has nowhere to go.
    EXPECT_FALSE(skinned->ScrollLines(-1));
    EXPECT_TRUE(skinned->ScrollLines(3));
    EXPECT_EQ(skinned->GetThumbPosition(), 3);
}

TEST_F(ScrollBarTest, ArrowPressesAndAHeldPageAreaRepeatUntilThePointer) {
    ScrollBar* bar = placedSkinnedBar();
    mouse(bar, wxEVT_LEFT_DOWN, 8, 232 - 5);
    mouse(bar, wxEVT_LEFT_UP, 8, 232 - 5);
    // The bar reports the change before the line step, and the release adds no entry of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1", "linedown 1"}));
    EXPECT_EQ(bar->impl()->timer, nullptr) << "released: the timer is gone";
    mouse(bar, wxEVT_LEFT_DOWN, 8, 5);
    mouse(bar, wxEVT_LEFT_UP, 8, 5);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    log.clear();

    // Held below the thumb: one page at once, then every 100 ms until the
    // thumb covers the pointer at y 150 (positions 50 and on).
    mouse(bar, wxEVT_LEFT_DOWN, 8, 150);
    // The first page comes with the press itself, before any event loop has run.
    EXPECT_EQ(bar->GetThumbPosition(), 10);
    ASSERT_NE(bar->impl()->timer, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runLoopUntil([bar] { return bar->GetThumbPosition() >= 60; }, std::chrono::seconds(30)));
    // Going from 10 to 60 takes five repeats, 500 ms at the nominal pace; the limit of 400 leaves
    // room for timer jitter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400)) << "steps every 100 ms";
    runLoopFor(std::chrono::milliseconds(350));
    const int stopped = bar->GetThumbPosition();
    EXPECT_LT(stopped, 90) << "paging stops once the thumb reaches the pointer";
    // At position 60 the thumb covers y 136..155 and so holds the pointer at 150. At 70 it would
    // start at 156, so a step too many fails the check.
    const wxRect thumb = bar->impl()->skin.thumbRect();
    EXPECT_TRUE(thumb.y <= 150 && 150 <= thumb.GetBottom() + 1) << thumb.y << " " << thumb.GetBottom();
    mouse(bar, wxEVT_LEFT_UP, 8, 150);
    EXPECT_EQ(bar->impl()->timer, nullptr);
}

// A quick hand's clicks, press and release at once through the X server,
// twice on one spot of an arrow or of the track beside the thumb: the
// toolkit makes a double click of the second, and each click steps the bar.
TEST_F(ScrollBarTest, TwoQuickClicksOnOneSpotStepTheBarTwice) {
    ScrollBar* bar = skinnedBar();
    // The skin's rectangles are read below to choose the click points, so they have to be current
    // first.
    bar->update();
    const ScrollBarSkin& skin = bar->impl()->skin;
    const auto centre = [](const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); };
    const wxRect track = skin.trackRect();
    struct Case {
        const char* what;
        wxPoint at;
        int expected;
    };
    // The cases share one bar and their expected positions build on each other: two lines down
    // from 0 give 2, two lines up give 0, two pages of 10 give 20. Changing their order changes
    // the numbers.
    const Case cases[] = {
        {"the far arrow", centre(skin.secondArrowRect()), 2},
        {"the near arrow", centre(skin.firstArrowRect()), 0},
        // Near the track's far end, where the thumb two pages on is not.
        {"the track past the thumb", wxPoint(track.x + track.width / 2, track.GetBottom() - 4), 20},
    };
    int spot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case a few pixels aside, so that no click makes a double
        // click with the case before.
        const wxPoint at = c.at + wxPoint(spot++ % 2 ? -4 : 4, 0);
        ASSERT_TRUE(testing_support::pointerTo(bar, at));
        const size_t before = log.size();
        ASSERT_TRUE(testing_support::quickClick(1, 2));
        // Both released: the bar holds no capture and no repeat.
        EXPECT_TRUE(runLoopUntil([&] {
            // A step logs two entries, the change and the kind of step, so two clicks add at least
            // four. These clicks arrive through the event loop, which is why the test waits here
            // instead of checking at once.
            return log.size() >= before + 4 && !bar->HasCapture() && bar->impl()->timer == nullptr;
        }, std::chrono::seconds(30)));
        EXPECT_EQ(bar->GetThumbPosition(), c.expected) << "after " << log.size() - before << " notices";
    }
}

TEST_F(ScrollBarTest, ThumbDragStopsAtBothEnds) {
    ScrollBar* bar = placedSkinnedBar();
    bar->update();
    const wxRect thumb = bar->impl()->skin.thumbRect();
    mouse(bar, wxEVT_LEFT_DOWN, 8, thumb.y + 2);
    EXPECT_TRUE(bar->impl()->dragging);
    mouse(bar, wxEVT_MOTION, 8, thumb.y + 2 + 500);
    EXPECT_EQ(bar->GetThumbPosition(), 90);
    // The drag offset is limited along with the position, so the drawn thumb cannot leave the
    // track.
    EXPECT_EQ(bar->impl()->skin.dragOffset, bar->impl()->skin.maxOffset());
    mouse(bar, wxEVT_MOTION, 8, thumb.y + 2 - 500);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    EXPECT_EQ(bar->impl()->skin.dragOffset, 0);
    // Distances count from the press, not from the last motion: 100 pixels from the start leads to
    // about position 50, whatever the drags to both ends did before.
    mouse(bar, wxEVT_MOTION, 8, thumb.y + 2 + 100);
    const int dragged = bar->GetThumbPosition();
    EXPECT_GT(dragged, 0);
    mouse(bar, wxEVT_LEFT_UP, 8, thumb.y + 2 + 100);
    EXPECT_FALSE(bar->impl()->dragging);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "release");
    EXPECT_EQ(log.back(), "changed " + std::to_string(dragged));
    // All entries before the closing "release" and "changed" must be tracks. Writing i + 2 < size
    // avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 2 < log.size(); ++i) EXPECT_EQ(log[i].rfind("track ", 0), 0u) << "no change during a drag";
}

TEST_F(ScrollBarTest, WheelRemainderKeysAndWindowScrollEvents) {
    ColourThemeMode theme(App::DarkColourTheme);
    auto* source = new wxPanel(panel, wxID_ANY, wxPoint(20, 0), wxSize(100, 100));
    auto* bar = new WindowScrollBar(panel, wxVERTICAL);
    bar->SetScrollbar(10, 10, 100, 10);
    // Wheel and key events sent to source now move the bar, though source is only its sibling. The
    // bar's own scroll events go to its parent, the panel, where the handlers above listen.
    bar->setEventSource(source);
    std::vector<std::pair<wxEventType, int>> windowEvents;
    for (const auto& type : {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_TOP})
        panel->Bind(type, [&windowEvents](wxScrollWinEvent& e) {
            windowEvents.push_back({e.GetEventType(), e.GetPosition()});
        });

    auto wheel = [source](int rotation, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        // 120 is one full notch; a negative rotation scrolls down.
        event.m_wheelDelta = 120;
        event.m_wheelAxis = axis;
        event.SetEventObject(source);
        source->GetEventHandler()->ProcessEvent(event);
    };
    wheel(-60);
    EXPECT_EQ(bar->GetThumbPosition(), 10) << "half a notch waits";
    // The second half completes the notch, -60 - 60 = -120, and moves the bar one line from 10 to
    // 11. The remainder has to be kept between events for this.
    wheel(-60);
    EXPECT_EQ(bar->GetThumbPosition(), 11);
    wheel(240);
    EXPECT_EQ(bar->GetThumbPosition(), 9) << "two notches, two lines";
    wheel(-120, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_EQ(bar->GetThumbPosition(), 9) << "the other axis is not this bar's";

    auto key = [source](int code) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.SetEventObject(source);
        source->GetEventHandler()->ProcessEvent(event);
    };
    // The wheel left the bar at 9, so this goes to 10.
    key(WXK_DOWN);
    key(WXK_END);
    EXPECT_EQ(bar->GetThumbPosition(), 90);
    key(WXK_HOME);
    key(WXK_UP);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    // LINEUP is sent with 0 although the bar already stood at 0, so a key is reported even when it
    // moves nothing. The wheel steps before the keys added none of these four events.
    const std::vector<std::pair<wxEventType, int>> expected = {
        {wxEVT_SCROLLWIN_LINEDOWN, 10}, {wxEVT_SCROLLWIN_BOTTOM, 90}, {wxEVT_SCROLLWIN_TOP, 0},
        {wxEVT_SCROLLWIN_LINEUP, 0}};
    EXPECT_EQ(windowEvents, expected);

    bar->setEventSource(nullptr);
    // Turned downwards on purpose: at position 0 an upward notch would leave the bar in place even
    // if it were still connected.
    wheel(-120);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
}

// The wheel over a drawn bar itself (a work page's own bar): it moves the
// bar a line a notch and tells the window it stands in for, which scrolls
// to the new position; a wheel along the other axis leaves both.
TEST_F(ScrollBarTest, TheWheelOverTheBarItselfMovesItAndTellsItsWindow) {
    ColourThemeMode theme(App::DarkColourTheme);
    auto* bar = new WindowScrollBar(panel, wxVERTICAL);
    bar->SetSize(0, 0, 16, 232);
    bar->SetScrollbar(10, 10, 100, 10);
    std::vector<std::pair<wxEventType, int>> windowEvents;
    // The line events are bound as well, so that the expected list proves a wheel over the bar
    // sends none of them.
    for (const auto& type : {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_LINEUP})
        panel->Bind(type, [&windowEvents](wxScrollWinEvent& e) { windowEvents.push_back({e.GetEventType(), e.GetPosition()}); });
    const auto wheel = [bar](int rotation, wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = axis;
        event.SetPosition(wxPoint(8, 100));
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    };
    wheel(-120);
    EXPECT_EQ(bar->GetThumbPosition(), 11);
    wheel(-240);
    EXPECT_EQ(bar->GetThumbPosition(), 13) << "two notches, two lines";
    wheel(120, wxMOUSE_WHEEL_HORIZONTAL);
    EXPECT_EQ(bar->GetThumbPosition(), 13) << "the other axis is not this bar's";
    wheel(120);
    // One event goes out per wheel event, not per line: the turn of two notches is reported once,
    // with its final position 13. The horizontal turn adds no entry.
    const std::vector<std::pair<wxEventType, int>> expected = {
        {wxEVT_SCROLLWIN_THUMBTRACK, 11}, {wxEVT_SCROLLWIN_THUMBTRACK, 13}, {wxEVT_SCROLLWIN_THUMBTRACK, 12}};
    EXPECT_EQ(windowEvents, expected);
}

}  // namespace
}  // namespace vorn::gui::wx
