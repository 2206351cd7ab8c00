#include "framework/gui/shell/DragValueController.h"

#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// A target control: a window with a number behind the value interface.
class ValueWindow : public wxWindow, public Buddyable {
public:
    explicit ValueWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(200, 10), wxSize(40, 20)) {}
    double value() override { return number; }
    void setValue(double v) override {
        number = v;
        ++sets;
    }
    Range range() override { return limits; }

    double number = 0.0;
    int sets = 0;
    Range limits{-1000.0, 1000.0, 0.1};
};

struct Fixture {
    Fixture() {
        frame = new wxFrame(nullptr, wxID_ANY, "drag", wxPoint(50, 50), wxSize(320, 200));
        handle = new wxWindow(frame, wxID_ANY, wxPoint(10, 10), wxSize(120, 40));
        target = new ValueWindow(frame);
        frame->Show();
        runLoopFor(30ms);
        started = dragValueStarted().connect([this] { log.push_back("started"); });
        ended = dragValueEnded().connect([this] { log.push_back("ended"); });
    }
    ~Fixture() { delete frame; }

    bool mouse(wxEventType type, int x, int y, bool shift = false, bool ctrl = false) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetShiftDown(shift);
        event.SetControlDown(ctrl);
        event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        event.SetEventObject(handle);
        return handle->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame;
    wxWindow* handle;
    ValueWindow* target;
    std::vector<std::string> log;
    SignalConnection started, ended;
};

TEST(DragValueController, StepsPerPixelWithShiftAndCtrlModifiers) {
    struct Case {
        bool shift, ctrl;
        double expected;
    };
    // Three pixels up with a step of 0.1.
    const Case cases[] = {{false, false, 0.3}, {true, false, 3.0}, {true, true, 30.0}, {false, true, 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shift ? "shift " : "") + (c.ctrl ? "ctrl" : ""));
        Fixture f;
        DragValueController controller(f.handle);
        ASSERT_TRUE(controller.setTarget(f.target));
        f.target->number = 5.0;
        EXPECT_TRUE(f.mouse(wxEVT_LEFT_DOWN, 30, 20, c.shift, c.ctrl));
        EXPECT_TRUE(controller.isDragging());
        EXPECT_TRUE(f.mouse(wxEVT_MOTION, 30, 20, c.shift, c.ctrl));  // no distance: nothing
        EXPECT_EQ(f.target->sets, 0);
        EXPECT_TRUE(f.mouse(wxEVT_MOTION, 30, 17, c.shift, c.ctrl));
        EXPECT_NEAR(f.target->number, 5.0 + c.expected, 1e-9);
        // Moving down lowers it by the same amount again.
        EXPECT_TRUE(f.mouse(wxEVT_MOTION, 30, 23, c.shift, c.ctrl));
        EXPECT_NEAR(f.target->number, 5.0, 1e-9);
        EXPECT_TRUE(f.mouse(wxEVT_LEFT_UP, 30, 23));
        EXPECT_FALSE(controller.isDragging());
        EXPECT_EQ(f.log, (std::vector<std::string>{"started", "ended"}));
    }
}

TEST(DragValueController, ClampsAtTheRangeAndTreatsNotANumberAsZero) {
    Fixture f;
    DragValueController controller(f.handle);
    ASSERT_TRUE(controller.setTarget(f.target));
    f.target->limits = {0.0, 10.0, 1.0};
    f.target->number = 10.0;
    f.mouse(wxEVT_LEFT_DOWN, 30, 20);
    f.mouse(wxEVT_MOTION, 30, 15);  // further up at the maximum: not set again
    EXPECT_EQ(f.target->sets, 0);
    f.mouse(wxEVT_MOTION, 30, 22);
    EXPECT_EQ(f.target->number, 8.0);
    f.mouse(wxEVT_MOTION, 30, 120);  // far below the minimum
    EXPECT_EQ(f.target->number, 0.0);
    f.mouse(wxEVT_LEFT_UP, 30, 20);

    f.target->number = std::numeric_limits<double>::quiet_NaN();
    f.mouse(wxEVT_LEFT_DOWN, 30, 20);
    f.mouse(wxEVT_MOTION, 30, 16);
    EXPECT_EQ(f.target->number, 4.0);
    f.mouse(wxEVT_LEFT_UP, 30, 20);

    // A range function replaces the control's own range.
    f.target->rangeFunction = [] { return Buddyable::Range{0.0, 100.0, 5.0}; };
    f.target->number = 0.0;
    f.mouse(wxEVT_LEFT_DOWN, 30, 20);
    f.mouse(wxEVT_MOTION, 30, 18);
    EXPECT_EQ(f.target->number, 10.0);
    f.mouse(wxEVT_LEFT_UP, 30, 20);
}

TEST(DragValueController, OnlyTheLeftButtonOfAnEnabledTargetDrags) {
    Fixture f;
    DragValueController controller(f.handle);
    EXPECT_FALSE(controller.setTarget(f.frame));  // a frame has no value interface
    EXPECT_EQ(controller.target(), nullptr);
    // Without a target the press is announced but no drag follows.
    EXPECT_TRUE(f.mouse(wxEVT_LEFT_DOWN, 30, 20));
    EXPECT_FALSE(controller.isDragging());
    EXPECT_EQ(f.log, std::vector<std::string>{"started"});
    f.mouse(wxEVT_LEFT_UP, 30, 20);

    ASSERT_TRUE(controller.setTarget(f.target));
    // The other buttons are not bound and reach the handle's own handling.
    EXPECT_FALSE(f.mouse(wxEVT_RIGHT_DOWN, 30, 20));
    EXPECT_FALSE(f.mouse(wxEVT_MIDDLE_DOWN, 30, 20));
    EXPECT_FALSE(controller.isDragging());

    // A target whose parent is disabled counts as disabled.
    f.log.clear();
    f.frame->Disable();
    f.mouse(wxEVT_LEFT_DOWN, 30, 20);
    EXPECT_FALSE(controller.isDragging());
    f.frame->Enable();
    EXPECT_EQ(f.log, std::vector<std::string>{"started"});

    // A listener of the start may retarget the controller just in time.
    f.log.clear();
    controller.setTarget(nullptr, nullptr);
    SignalConnection late = dragValueStarted().connect([&] { controller.setTarget(f.target); });
    f.mouse(wxEVT_LEFT_DOWN, 30, 20);
    EXPECT_TRUE(controller.isDragging());
    f.mouse(wxEVT_MOTION, 30, 19);
    EXPECT_NEAR(f.target->number, 0.1, 1e-12);
    f.mouse(wxEVT_LEFT_UP, 30, 19);
}

// Reads the real pointer back from the X server.
TEST(DragValueControllerInput, CaptureLossRestoresTheCursorAndPointer) {
    Fixture f;
    DragValueController controller(f.handle);
    controller.setTarget(f.target);
    f.mouse(wxEVT_LEFT_DOWN, 40, 25);
    ASSERT_TRUE(controller.isDragging());
    EXPECT_TRUE(f.handle->HasCapture());
    EXPECT_TRUE(f.handle->GetCursor().IsSameAs(hiddenDragCursor()));

    wxMouseCaptureLostEvent lost(f.handle->GetId());
    lost.SetEventObject(f.handle);
    f.handle->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(controller.isDragging());
    EXPECT_FALSE(f.handle->HasCapture());
    EXPECT_FALSE(f.handle->GetCursor().IsSameAs(hiddenDragCursor()));
    EXPECT_TRUE(f.handle->GetCursor().IsOk());
    runLoopFor(30ms);
    EXPECT_EQ(wxGetMousePosition(), f.handle->ClientToScreen(wxPoint(40, 25)));
    EXPECT_EQ(f.log, (std::vector<std::string>{"started", "ended"}));
    // A later release does nothing more.
    f.mouse(wxEVT_LEFT_UP, 40, 25);
    EXPECT_EQ(f.log.size(), 2u);
}

TEST(DragValueController, TargetDestroyedDuringDragAndHandleOwnership) {
    Fixture f;
    {
        DragValueController controller(f.handle);
        controller.setTarget(f.target);
        f.mouse(wxEVT_LEFT_DOWN, 30, 20);
        delete f.target;
        f.target = nullptr;
        EXPECT_EQ(controller.target(), nullptr);
        f.mouse(wxEVT_MOTION, 30, 10);  // nothing to set
        // The release still ends the drag, so the pointer is not left hidden.
        f.mouse(wxEVT_LEFT_UP, 30, 10);
        EXPECT_FALSE(controller.isDragging());
        EXPECT_FALSE(f.handle->HasCapture());
    }
    // Destroying a plain controller leaves the handle working and unbound.
    EXPECT_FALSE(f.mouse(wxEVT_LEFT_DOWN, 30, 20));

    auto* knob = new ValueWindow(f.frame);
    EXPECT_FALSE(attachDragValueController(f.handle, f.frame));
    EXPECT_FALSE(attachDragValueController(static_cast<Buddyable*>(nullptr), f.handle));
    ASSERT_TRUE(attachDragValueController(static_cast<Buddyable*>(knob), f.handle));
    f.log.clear();
    EXPECT_TRUE(f.mouse(wxEVT_LEFT_DOWN, 30, 20));
    f.mouse(wxEVT_MOTION, 30, 18);
    EXPECT_NEAR(knob->number, 0.2, 1e-12);
    // Destroyed with a drag in progress: the drag ends with the handle.
    delete f.handle;
    EXPECT_EQ(f.log, (std::vector<std::string>{"started", "ended"}));

    // The handle's bindings own an attached controller.
    auto* handle = new wxWindow(f.frame, wxID_ANY);
    wxWeakRef<DragValueController> owned(new DragValueController(handle, DragValueController::Owned{}));
    ASSERT_TRUE(owned);
    delete handle;
    EXPECT_FALSE(owned);
}

TEST(DragValueControllerInput, RealDragWithEachModifier) {
    struct Case {
        int modifiers;
        double expected;
    };
    const Case cases[] = {{wxMOD_SHIFT, 4.0}, {wxMOD_NONE, 0.4}, {wxMOD_SHIFT | wxMOD_CONTROL, 40.0},
                          {wxMOD_CONTROL, 0.04}};
    Fixture f;
    ASSERT_TRUE(attachDragValueController(f.handle, f.target));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        f.target->number = 0.0;
        f.log.clear();
        // Presses closer together than the double-click time arrive as a
        // double click, which does not start a drag.
        runLoopFor(600ms);
        wxUIActionSimulator sim;
        const wxPoint press = f.handle->ClientToScreen(wxPoint(60, 20));
        sim.MouseMove(press);
        runLoopFor(30ms);
        if (c.modifiers & wxMOD_SHIFT) sim.KeyDown(WXK_SHIFT);
        if (c.modifiers & wxMOD_CONTROL) sim.KeyDown(WXK_CONTROL);
        runLoopFor(30ms);
        sim.MouseDown();
        // Waits use EXPECT so that the button and keys are always released.
        EXPECT_TRUE(runLoopUntil([&] { return !f.log.empty(); }, 30s));
        sim.MouseMove(press.x, press.y - 4);
        EXPECT_TRUE(runLoopUntil([&] { return f.target->number != 0.0; }, 30s));
        EXPECT_NEAR(f.target->number, c.expected, 1e-9);
        // The pointer went back to the press point.
        EXPECT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == press; }, 30s));
        sim.MouseUp();
        if (c.modifiers & wxMOD_CONTROL) sim.KeyUp(WXK_CONTROL);
        if (c.modifiers & wxMOD_SHIFT) sim.KeyUp(WXK_SHIFT);
        EXPECT_TRUE(runLoopUntil([&] { return f.log.size() == 2; }, 30s));
        EXPECT_NEAR(f.target->number, c.expected, 1e-9);
        EXPECT_FALSE(f.handle->HasCapture());
    }
}

}  // namespace
}  // namespace vorn::gui::wx
