#pragma once
// The main frame's workspace in a real frame, as the workspace and the
// docking drag tests use it: a document with a window on each side, and
// the pointer moves they make.

#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockAutoHidePanel.h"
#include "app/gui/docking/DockDocument.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/docking/tests/DockGuiTestSupport.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace vorn::docking_test {

using testing_support::runLoopUntil;
using testing_support::TestFrame;

inline void moveTo(wxUIActionSimulator& input, const wxPoint& point) {
    input.MouseMove(point);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == point; }));
}

inline wxPoint screenCentre(wxWindow* window, const wxRect& rect) {
    return testing_support::screenPoint(window, wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

// Slides in one step, as the tests run them.
struct OneFrameSlides {
    OneFrameSlides() : saved(::appSettings().user.value(String("autohide_anim_frames"))) {
        ::appSettings().user.setValue(String("autohide_anim_frames"), Variant(int32_t(1)));
    }
    // An empty value removes the key again.
    ~OneFrameSlides() { ::appSettings().user.setValue(String("autohide_anim_frames"), saved); }
    Variant saved;
};

struct WorkspaceFixture {
    WorkspaceFixture() : frame("workspace", wxSize(800, 500)) {
        // A window manager maps a new frame a few pixels wide for a moment
        // before it gives it its size: docked into it then, the windows
        // would be squeezed to their least widths before the test begins.
        EXPECT_TRUE(testing_support::waitUntilPlaced(frame.frame, wxSize(800, 500)));
        wxTheApp->SetTopWindow(frame.frame);
        workspace = new WorkspaceDockArea(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(workspace, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        page = makeView(workspace, *wxWHITE);
        document = RefCountedGuardedPtr<DockComponent>(new DockDocument(page));
        workspace->setContent(document);
        frame.frame->Layout();
        leftView = makeView(workspace, *wxRED);
        rightView = makeView(workspace, *wxBLUE);
        left = dockView(leftView, "Left");
        right = dockView(rightView, "Right");
        // Beside the document each keeps its best width.
        for (DockComponent* window : {left.get(), right.get()}) {
            window->asDockedWindow()->activeInfo()->bestWidth = 150;
            window->updateSizeHints();
        }
        EXPECT_TRUE(workspace->dockComponent(left.get(), DockLeft, document.get()));
        EXPECT_TRUE(workspace->dockComponent(right.get(), DockRight, document.get()));
        frame.frame->Layout();
        workspace->applyGeometry();
        EXPECT_TRUE(runLoopUntil([&] { return leftView->IsShownOnScreen() && page->GetSize().x > 0; }));
        // Points and sizes are taken once a window manager has framed and
        // sized the frame and the area has laid its windows out for it.
        EXPECT_TRUE(testing_support::waitUntilPlaced(leftView));
        EXPECT_TRUE(runLoopUntil([&] { return !workspace->isLayoutUpdateQueued(); }));
        EXPECT_TRUE(testing_support::waitUntilPlaced(leftView));
    }
    ~WorkspaceFixture() { workspace->closeAutoHidePanel(false); }

    DockAutoHideStrip* leftStrip() const { return workspace->strip(DockLeft); }
    bool flyoutStill() const { return workspace->flyout() && workspace->flyout()->animation() == DockAutoHidePanel::Still; }

    // Pins the left window with its caption's pin button.
    void pinLeft(wxUIActionSimulator& input) {
        DockedWindow* window = left->asDockedWindow();
        ASSERT_TRUE(window->pinButton()->isVisible());
        moveTo(input, screenCentre(window->caption(), window->pinButton()->rect()));
        ASSERT_TRUE(runLoopUntil([&] { return window->pinButton()->isHovered(); }));
        input.MouseClick();
        ASSERT_TRUE(runLoopUntil([&] { return left->state() == DockState::AutoHide && !workspace->flyout(); }));
    }

    OneFrameSlides slides;
    TestFrame frame;
    WorkspaceDockArea* workspace;
    wxPanel* page;
    wxPanel* leftView;
    wxPanel* rightView;
    RefCountedGuardedPtr<DockComponent> document;
    RefCountedGuardedPtr<DockComponent> left;
    RefCountedGuardedPtr<DockComponent> right;
};

}  // namespace vorn::docking_test
