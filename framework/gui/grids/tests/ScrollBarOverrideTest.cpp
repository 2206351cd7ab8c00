// The skinned-bar engine over a window's own scroll bars: state read from the
// window, arrow and page presses with the repeat, thumb drags and the
// scroll-window events the window hears.
#include "framework/gui/grids/ScrollBarOverride.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// The tests drive the engine directly through mouseDown, dragTo and endTracking, without a real
// mouse. They read the result back from the window's scroll position and from the log of thumb
// events.
class ScrollBarOverrideTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "override", wxDefaultPosition, wxSize(300, 300));
        auto* outer = new wxPanel(frame);
        window = new wxPanel(outer, wxID_ANY, wxPoint(0, 0), wxSize(200, 250), wxVSCROLL | wxHSCROLL);
        frame->Show();
        window->SetScrollbar(wxVERTICAL, 0, 10, 100);
        window->SetScrollbar(wxHORIZONTAL, 0, 50, 200);
        for (const auto& type : {wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
            window->Bind(type, [this](wxScrollWinEvent& e) {
                log.push_back((e.GetEventType() == wxEVT_SCROLLWIN_THUMBTRACK ? "track " : "release ") +
                              std::to_string(e.GetPosition()));
            });
        engine = std::make_unique<ScrollBarOverride>(window);
        // The vertical strip is 232 long with a 16 pixel arrow at each end, which leaves its track
        // y 16..215. The press points in the tests count on this.
        engine->setSkinRect(wxVERTICAL, wxRect(0, 0, 16, 232));
        engine->setSkinRect(wxHORIZONTAL, wxRect(0, 232, 200, 16));
        runLoopFor(std::chrono::milliseconds(20));
    }
    void TearDown() override {
        // The engine works on the window, so it goes first, while the window still exists. Destroy
        // only schedules the frame's deletion, and the loop run lets it happen.
        engine.reset();
        frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }

    wxFrame* frame = nullptr;
    wxPanel* window = nullptr;
    std::unique_ptr<ScrollBarOverride> engine;
    std::vector<std::string> log;
};

TEST_F(ScrollBarOverrideTest, ReadsTheWindowAndStepsByArrowAndPage) {
    engine->updateFromWindow();
    const ScrollBarSkin& v = engine->skin(wxVERTICAL);
    // The range of 100 units becomes an inclusive maximum: units 0..99.
    EXPECT_EQ(v.maximum, 99);
    EXPECT_EQ(v.page, 10);
    EXPECT_EQ(engine->skin(wxHORIZONTAL).page, 50);

    ASSERT_TRUE(engine->mouseDown(wxVERTICAL, wxPoint(8, 232 - 5)));
    EXPECT_EQ(window->GetScrollPos(wxVERTICAL), 1);
    // No event loop runs between press and release, so the repeat cannot fire and the position
    // stays at exactly 1.
    EXPECT_TRUE(engine->hasTimer());
    engine->endTracking();
    EXPECT_FALSE(engine->hasTimer());
    EXPECT_EQ(log, (std::vector<std::string>{"track 1", "release 1"}));
    EXPECT_FALSE(engine->mouseDown(wxVERTICAL, wxPoint(100, 100))) << "outside the skin";

    // Held in the page area: a page at once, then every 100 ms while the
    // pointer stays in that area, which ends once the thumb reaches it.
    window->SetScrollPos(wxVERTICAL, 0);
    log.clear();
    // The repeat asks this function where the pointer is, so a fixed point stands for a button
    // held still.
    engine->pointer = [] { return wxPoint(8, 150); };
    ASSERT_TRUE(engine->mouseDown(wxVERTICAL, wxPoint(8, 150)));
    EXPECT_EQ(window->GetScrollPos(wxVERTICAL), 10);
    ASSERT_TRUE(runLoopUntil([this] { return window->GetScrollPos(wxVERTICAL) >= 50; }, std::chrono::seconds(30)));
    runLoopFor(std::chrono::milliseconds(350));
    // The thumb is 20 long and moves 2 pixels per position. At 50 it covers y 116..135, still
    // short of 150; at 60 it covers 136..155, so paging ends there. The extra 350 ms would let a
    // repeat that went on carry the thumb past the pointer.
    const int stopped = window->GetScrollPos(wxVERTICAL);
    EXPECT_LT(stopped, 90);
    engine->updateFromWindow();
    const wxRect thumb = engine->skin(wxVERTICAL).thumbRect();
    EXPECT_TRUE(thumb.y <= 150 && 150 <= thumb.GetBottom() + 1) << thumb.y << " " << thumb.GetBottom();
    engine->endTracking();
    EXPECT_EQ(log.back(), "release " + std::to_string(stopped));
}

TEST_F(ScrollBarOverrideTest, ThumbDragStopsAtTheLastPositionAndCornerIsPainted) {
    engine->updateFromWindow();
    const wxRect thumb = engine->skin(wxVERTICAL).thumbRect();
    ASSERT_TRUE(engine->mouseDown(wxVERTICAL, wxPoint(8, thumb.y + 2)));
    EXPECT_EQ(engine->trackingOrientation(), wxVERTICAL);
    // Far more than the track's length, so the drag is held at the last position: 100 units less a
    // page of 10 is 90.
    engine->dragTo(wxPoint(8, thumb.y + 2 + 1000));
    EXPECT_EQ(window->GetScrollPos(wxVERTICAL), 90);
    engine->dragTo(wxPoint(8, thumb.y + 2 - 1000));
    EXPECT_EQ(window->GetScrollPos(wxVERTICAL), 0);
    engine->endTracking();
    // The press alone sends nothing; each drag sends one track, and the release repeats the last
    // position.
    EXPECT_EQ(log, (std::vector<std::string>{"track 90", "track 0", "release 0"}));

    wxBitmap bitmap(220, 260, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // A pointer outside both strips keeps hover colours out of the picture.
    engine->pointer = [] { return wxPoint(-1, -1); };
    ASSERT_TRUE(engine->paint(dc));
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const wxColour track = scrollBarColours().track;
    EXPECT_EQ(wxColour(image.GetRed(8, 240), image.GetGreen(8, 240), image.GetBlue(8, 240)), track) << "the corner";
    EXPECT_EQ(wxColour(image.GetRed(8, 100), image.GetGreen(8, 100), image.GetBlue(8, 100)), track);
}

}  // namespace
}  // namespace vorn::gui::wx
