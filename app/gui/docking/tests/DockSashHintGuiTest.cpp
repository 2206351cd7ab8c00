// The bar a sash shows while it is dragged: a frameless tool window named
// "DockSashHint" with no title, over the sash's own rectangle, black and
// half transparent where the server can blend (this Xvfb has no
// compositor, so it is an opaque black bar), hidden until the sash shows
// it; checked on the screen while a real drag runs.
#include "app/gui/docking/DockSplitter.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <wx/filename.h>
#include <wx/uiaction.h>

#include <chrono>

namespace {

using vorn::testing_support::runLoopUntil;

// Moves the bar freely and takes no drop.
class FreeSash : public vorn::IDockSashHandler {
public:
    void sashMoved(const wxPoint& at) override { moved = at; }
    wxPoint constrainSash(const wxPoint& at) override { return at; }
    wxPoint moved;
};

wxPoint centreOf(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

TEST(DockSashHint, AFramelessUntitledToolWindowOverTheSash) {
    vorn::testing_support::TestFrame frame{"sash hint", wxSize(300, 200)};
    FreeSash handler;
    auto* sash = new vorn::DockSash(frame.frame, &handler, 6, wxVERTICAL);
    sash->SetSize(100, 0, 6, 200);
    auto* hint = new vorn::DockSashHint(sash, sash->GetScreenRect());
    EXPECT_EQ(hint->GetName(), wxString("DockSashHint"));
    EXPECT_TRUE(hint->GetTitle().empty());
    EXPECT_FALSE(hint->IsShown()) << "the sash shows it";
    EXPECT_TRUE(hint->HasFlag(wxFRAME_TOOL_WINDOW));
    EXPECT_TRUE(hint->HasFlag(wxFRAME_NO_TASKBAR));
    EXPECT_TRUE(hint->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_EQ(hint->GetBackgroundColour(), *wxBLACK);
    EXPECT_EQ(hint->GetParent(), sash);
    EXPECT_EQ(hint->GetSize(), sash->GetSize());
    hint->Destroy();
}

TEST(DockSashHint, ShownAsABlackBarDuringADrag) {
    vorn::testing_support::TestFrame frame{"sash drag", wxSize(300, 200)};
    // The frame's own empty sizer keeps the frame from laying its only
    // child over its client area as a window manager sizes it.
    frame.frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    FreeSash handler;
    auto* sash = new vorn::DockSash(frame.frame, &handler, 6, wxVERTICAL);
    sash->SetSize(100, 0, 6, 200);
    ASSERT_TRUE(runLoopUntil([&] { return sash->IsShownOnScreen(); }));

    wxUIActionSimulator input;
    const wxPoint start = centreOf(vorn::testing_support::screenRect(sash));
    input.MouseMove(start);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == start; }));
    input.MouseDown();
    const wxPoint to(start.x + 60, start.y);
    for (int step = 1; step <= 4; ++step) {
        const wxPoint at(start.x + 15 * step, start.y);
        input.MouseMove(at);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at && sash->hint(); }));
    }
    vorn::DockSashHint* hint = sash->hint();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return hint->IsShownOnScreen() && hint->GetScreenPosition().x == to.x - 3; }));
    EXPECT_EQ(hint->GetSize(), wxSize(6, 200));
    if (!hint->translucent()) {
        // Poll the server at a gentle pace until the bar is drawn.
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        bool black = false;
        wxColour seen, seenLow;
        EXPECT_TRUE(runLoopUntil([&] {
            if (black || std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return black;
            last = std::chrono::steady_clock::now();
            vorn::testing_support::ScreenPixels pixels(hint);
            seen = pixels.at(1, 10);
            seenLow = pixels.at(4, 190);
            black = pixels.ok() && pixels.at(1, 10) == *wxBLACK && pixels.centre() == *wxBLACK &&
                    pixels.at(4, 190) == *wxBLACK;
            if (black) {
#ifdef VORN_DOCKING_SCREENSHOT_FOLDER
                wxFileName::Mkdir(VORN_DOCKING_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
                vorn::testing_support::ScreenPixels around(frame.frame->GetScreenRect());
                around.image().SaveFile(wxString(VORN_DOCKING_SCREENSHOT_FOLDER) + "/dock-sash-hint.png",
                                        wxBITMAP_TYPE_PNG);
#endif
            }
            return black;
        })) << "an opaque black bar of the sash's size; near the top " << seen.GetAsString().ToStdString() << ", near the bottom " << seenLow.GetAsString().ToStdString() << " at " << hint->GetScreenRect().y << "+" << hint->GetScreenRect().height;
    }
    input.MouseUp();
    ASSERT_TRUE(runLoopUntil([&] { return !sash->hint(); }));
    EXPECT_EQ(handler.moved.x, to.x - 3) << "the drop reports where the bar stood";
}

}  // namespace
