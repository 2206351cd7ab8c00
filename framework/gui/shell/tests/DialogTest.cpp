/*
 * Runs dialogs and frames through their endings and checks which signals fire, what ShowModal
 * returns and when the window is gone. A modal test first builds a list of steps and gives it to a
 * timer, then calls ShowModal; the timer plays the steps from inside the modal loop, and what they
 * recorded is checked after the loop returns. Modeless tests act on the dialog directly and then
 * turn the event loop so that a pending destruction can finish. The remaining tests cover how a
 * custom dialog splits its text and groups its buttons, how a frame builds its geometry key, and
 * how a close waits for a running dialog.
 */
#include "framework/gui/shell/Dialog.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Frame.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application; keys and clicks go through the X server.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Counts a dialog's three ending signals. The slots hold a pointer to this object, so it has to
// stay where it is while the dialog can still emit.
struct Counters {
    int accepted = 0;
    int rejected = 0;
    int closed = 0;
    void watch(Dialog* dialog) {
        dialog->accepted.connect([this] { ++accepted; });
        dialog->rejected.connect([this] { ++rejected; });
        dialog->closed.connect([this] { ++closed; });
    }
    // The order is accepted, rejected, closed, the same as in the tests' tables: {0, 1, 0} is one
    // rejection and nothing else.
    std::vector<int> all() const { return {accepted, rejected, closed}; }
};

// Runs the steps one per timer tick once the dialog's modal loop is up. The
// steps run no nested loop: ending the modal loop from inside one would end
// the nested loop instead.
using Steps = std::vector<std::function<void()>>;
class WhenModal : public wxTimer {
public:
    // Started before ShowModal is called, since that call blocks; the ticks arrive once an event
    // loop runs.
    WhenModal(wxDialog* dialog, Steps steps) : m_dialog(dialog), m_steps(std::move(steps)) { Start(50); }
    void Notify() override {
        // The tick count grows only while the dialog is modal, because the left side is tested
        // first. With 50 ms ticks the first step runs on the fourth modal tick, which leaves the
        // dialog some time to be mapped and drawn.
        if (!m_dialog->IsModal() || ++m_ticks < 4)
            return;
        // The index moves on before the step is called, so a step runs once even if it ends the
        // dialog. The tick after the last step stops the timer.
        if (m_next < m_steps.size())
            m_steps[m_next++]();
        else
            Stop();
    }

private:
    wxDialog* m_dialog;
    Steps m_steps;
    size_t m_ticks = 0;
    size_t m_next = 0;
};

// The empty middle step gives the focus change a tick of its own. The simulated key goes to
// whichever window holds the keyboard, so typing in the same tick could miss the button.
Steps pressKey(wxWindow* focus, int key) {
    return {[focus] { focus->SetFocus(); }, [] {}, [key] { wxUIActionSimulator().Char(key); }};
}

// The rectangle is read when the step runs, not when the list is built, so the click follows the
// final layout. Move and click are separate ticks, which lets the pointer arrive first. A button
// at x 200 and 80 wide is clicked at x 240.
Steps clickAt(wxWindow* window) {
    return {[window] {
                const wxRect r = window->GetScreenRect();
                wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            },
            [] { wxUIActionSimulator().MouseClick(); }};
}

Steps once(std::function<void()> action) {
    return {std::move(action)};
}

// Sends the button's command event straight to its handler, without the pointer or a modal loop.
// ProcessEvent is synchronous, so the effects can be checked on the next line; the event object is
// set because handlers may ask which control sent it.
void clickButton(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// A dialog with one button for the keyboard focus and two standard ones, set 100 pixels apart so
// that a click at the centre of one cannot land on another. It counts data transfers and can
// decline the Escape key on request.
class EscapeDialog : public Dialog {
public:
    EscapeDialog() : Dialog(nullptr, "dialog") {
        focus = new Button(this, "Focus", 0, 7001);
        ok = new Button(this, "", 0, wxID_OK);
        ok->SetPosition(wxPoint(100, 0));
        apply = new Button(this, "", 0, wxID_APPLY);
        apply->SetPosition(wxPoint(200, 0));
        SetSize(320, 120);
    }
    // Returning true reports a successful transfer, so validation does not hold back the endings
    // under test; the count shows whether the transfer was asked for.
    bool TransferDataFromWindow() override {
        ++transfers;
        return true;
    }
    bool letEscapeThrough = false;
    int transfers = 0;
    Button* focus;
    Button* ok;
    Button* apply;

protected:
    // False means the dialog leaves the key alone; otherwise the base class decides.
    bool onEscape() override { return letEscapeThrough ? false : Dialog::onEscape(); }
};

TEST(DialogInput, ModalEndingsSignalOnce) {
    struct Case {
        const char* name;
        // A function of the dialog rather than a ready list, because the steps need the buttons of
        // a dialog that is created later, once for each case.
        std::function<Steps(EscapeDialog*)> steps;
        int code;
        std::vector<int> signals;  // accepted, rejected, closed
    };
    // The first two cases end as a rejection and the third as an acceptance. Code 42 is neither OK
    // nor Cancel, so ShowModal returns it and no signal is expected.
    const std::vector<Case> cases = {
        {"escape key", [](EscapeDialog* d) { return pressKey(d->focus, WXK_ESCAPE); }, wxID_CANCEL, {0, 1, 0}},
        {"close box", [](EscapeDialog* d) { return once([d] { d->Close(false); }); }, wxID_CANCEL, {0, 1, 0}},
        {"ok button", [](EscapeDialog* d) { return clickAt(d->ok); }, wxID_OK, {1, 0, 0}},
        {"other code", [](EscapeDialog* d) { return once([d] { d->endDialog(42); }); }, 42, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto* dialog = new EscapeDialog;
        Counters counters;
        counters.watch(dialog);
        // Handlers that try to end the dialog again change nothing.
        dialog->rejected.connect([dialog] { dialog->reject(); });
        // If this second ending took hold, ShowModal would return 5 instead of wxID_OK in the
        // button's case.
        dialog->accepted.connect([dialog] { dialog->endDialog(5); });
        WhenModal when(dialog, c.steps(dialog));
        EXPECT_EQ(dialog->ShowModal(), c.code) << c.name;
        EXPECT_EQ(counters.all(), c.signals) << c.name;
        dialog->Destroy();
    }
    // Destroy may only queue a top level window for deletion; turning the loop briefly lets that
    // happen before the next test.
    runLoopFor(20ms);
}

TEST(DialogInput, EscapeGoesThroughWhenOnEscapeSaysSo) {
    auto* dialog = new EscapeDialog;
    dialog->letEscapeThrough = true;
    Counters counters;
    counters.watch(dialog);
    bool stillModal = false;
    Steps steps = pressKey(dialog->focus, WXK_ESCAPE);
    // Leaves a tick for the typed key to be delivered and handled before the next step looks at
    // the dialog.
    steps.push_back([] {});
    steps.push_back([&] {
        // Had Escape ended the dialog, the timer would find it no longer modal and skip this step:
        // the flag would stay false and the result would not be 7.
        stillModal = dialog->IsModal();
        // The key is declined, so the loop needs this call to end at all.
        dialog->endDialog(7);
    });
    WhenModal when(dialog, steps);
    EXPECT_EQ(dialog->ShowModal(), 7);
    EXPECT_TRUE(stillModal);
    EXPECT_EQ(counters.all(), (std::vector<int>{0, 0, 0}));
    dialog->Destroy();
    runLoopFor(20ms);
}

// The owner brought to the front while a modal dialog runs (a splash that
// goes, say) stays below the dialog: Xvfb has no window manager to keep the
// dialog on top, so a click meant for the dialog would reach the owner.
TEST(DialogInput, AnOwnerRaisedDuringAModalLoopLeavesTheDialogTakingClicks) {
    auto* frame = new Frame(nullptr, "owner");
    frame->SetSize(0, 0, 500, 400);
    frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }, 30s));
    auto* dialog = new Dialog(frame, "modal");
    // A second child keeps the box at its own size (a lone child fills the
    // dialog, and a click beside its label toggles nothing).
    auto* box = new wxCheckBox(dialog, wxID_ANY, "Acknowledge", wxPoint(20, 20));
    (new Label(dialog, "below"))->SetPosition(wxPoint(20, 80));
    // The dialog covers x 60 to 360 and y 60 to 220, wholly inside the owner's 500 by 400.
    // Wherever the owner came out on top, the click would land on it, so the test can tell the two
    // apart.
    dialog->SetSize(60, 60, 300, 160);
    // The empty step gives the X server a tick to carry out the restacking before the pointer
    // moves.
    Steps steps = {[frame] { raiseBelowModalDialogs(frame); }, [] {}};
    for (auto& step : clickAt(box)) steps.push_back(std::move(step));
    // The toggle lands a tick or two after the release.
    steps.push_back([] {});
    steps.push_back([] {});
    bool checked = false;
    steps.push_back([&] {
        // Read inside the loop, while the dialog is still up, and checked after ShowModal returns.
        checked = box->GetValue();
        dialog->endDialog(wxID_OK);
    });
    WhenModal when(dialog, steps);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(checked) << "the click reached the owner instead of the dialog";
    dialog->Destroy();
    frame->Destroy();
    runLoopFor(20ms);
}

TEST(Dialog, ApplyTransfersWithoutEnding) {
    auto* dialog = new EscapeDialog;
    Counters counters;
    counters.watch(dialog);
    dialog->Show();
    // The transfer happens within this call, so the count and the visibility can be checked
    // without turning the loop.
    clickButton(dialog->apply);
    EXPECT_EQ(dialog->transfers, 1);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(counters.all(), (std::vector<int>{0, 0, 0}));
    dialog->Destroy();
    runLoopFor(20ms);
}

TEST(Dialog, ModelessCloseRejectsOncePerShowing) {
    auto* dialog = new EscapeDialog;
    // The guard becomes empty when the dialog is destroyed, which lets the test ask about its life
    // without touching a deleted window.
    GuardedPtr<Dialog> guard(dialog);
    Counters counters;
    counters.watch(dialog);
    dialog->Show();
    dialog->Close(false);
    EXPECT_FALSE(dialog->IsShown());
    // The signal closed stays at 0 here: the dialog is not set to be destroyed on close, so it is
    // hidden and can be shown again.
    EXPECT_EQ(counters.all(), (std::vector<int>{0, 1, 0}));
    // A second showing can end again; ending twice in one showing cannot.
    dialog->Show();
    // The accept adds the one ending of this showing, and the reject after it must add nothing:
    // from {0, 1, 0} to {1, 1, 0}.
    dialog->accept();
    dialog->reject();
    EXPECT_EQ(counters.all(), (std::vector<int>{1, 1, 0}));
    runLoopFor(20ms);
    // Two endings and a turn of the loop have only hidden the dialog; it goes when it is
    // explicitly destroyed.
    EXPECT_TRUE(guard);
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(dialog));
    EXPECT_FALSE(guard);
}

TEST(Dialog, DestroyOnCloseEndsThroughTheCloseHandler) {
    struct Case {
        const char* name;
        std::function<void(Dialog*)> action;
        std::vector<int> signals;
    };
    const std::vector<Case> cases = {
        {"close box", [](Dialog* d) { d->Close(false); }, {0, 1, 1}},
        {"accept", [](Dialog* d) { d->accept(); }, {1, 0, 1}},
        // Hiding ends it through reject; closed belongs to the close handler path.
        {"hide", [](Dialog* d) { d->Hide(); }, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        auto* dialog = new EscapeDialog;
        dialog->setDestroyOnClose(true);
        GuardedPtr<Dialog> guard(dialog);
        Counters counters;
        counters.watch(dialog);
        dialog->Show();
        c.action(dialog);
        // The signals are compared right after the action, while the deletion itself may wait for
        // a later turn of the loop. The guard is therefore polled on the next line instead of
        // being checked at once.
        EXPECT_EQ(counters.all(), c.signals) << c.name;
        EXPECT_TRUE(runLoopUntil([&guard] { return !guard; }, 30s)) << c.name;
    }
}

TEST(Dialog, SlotThatDestroysTheDialogEndsItSafely) {
    for (bool viaAccept : {false, true}) {
        auto* dialog = new EscapeDialog;
        dialog->setDestroyOnClose(true);
        GuardedPtr<Dialog> guard(dialog);
        Counters counters;
        counters.watch(dialog);
        // A plain delete, not Destroy: the dialog is gone while its own signal is still being
        // emitted, so the code that emitted it must not touch the dialog afterwards.
        auto destroy = [dialog] { delete dialog; };
        dialog->rejected.connect(destroy);
        dialog->accepted.connect(destroy);
        dialog->Show();
        if (viaAccept)
            dialog->accept();
        else
            dialog->Close(false);
        // Checked before the loop turns, since the slot has already deleted the dialog.
        EXPECT_FALSE(guard);
        // One ending signal and no closed: the dialog no longer exists by the time closed would be
        // emitted.
        const std::vector<int> expected = viaAccept ? std::vector<int>{1, 0, 0} : std::vector<int>{0, 1, 0};
        EXPECT_EQ(counters.all(), expected);
        runLoopFor(20ms);
    }
}

// A heading is taken only when the first line is directly followed by an empty one. "Line
// one\nline two\n\nmore" has a single break first, so all of it stays the body, and a leading
// "\n\n" gives an empty heading with the rest as body.
TEST(CustomDialog, DescriptionSplitsIntoHeadingAndBody) {
    struct Case {
        const char* description;
        const char* heading;
        const char* body;
    };
    const Case cases[] = {
        {"Title\n\nThe text", "Title", "The text"},
        {"Line one\nline two\n\nmore", "", "Line one\nline two\n\nmore"},
        {"Plain text", "", "Plain text"},
        {"\n\nOnly body", "", "Only body"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto [heading, body] = splitHeading(c.description);
        EXPECT_EQ(heading, c.heading) << c.description;
        EXPECT_EQ(body, c.body) << c.description;
    }
    auto* none = new CustomDialog(nullptr, "t", "");
    // In the modern style a button that asks for the right side ends up in the left group, as the
    // counts below show.
    none->setModernStyle(true);
    none->addButton({wxID_OK, "", 0, wxALIGN_RIGHT, nullptr});
    EXPECT_EQ(none->leftButtons()->GetItemCount(), 1u);
    EXPECT_EQ(none->rightButtons()->GetItemCount(), 0u);
    // An empty description creates no labels at all, so callers have to expect null from both
    // getters.
    EXPECT_EQ(none->bodyLabel(), nullptr);
    EXPECT_EQ(none->headingLabel(), nullptr);
    none->Destroy();
    runLoopFor(20ms);
}

// Looks for one pixel with exactly this red, green and blue. Pixels blended at the edges of
// letters do not match, so text is found by its fully covered pixels. The bitmap must be valid;
// the caller asserts that first.
bool containsColour(const wxBitmap& bitmap, const wxColour& colour) {
    const wxImage image = bitmap.ConvertToImage();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                return true;
    return false;
}

TEST(CustomDialogInput, HeadingBodyAndThreeButtonGroups) {
    auto* dialog = new CustomDialog(nullptr, "Custom", "Save changes?\n\nThe calibration has unsaved edits.");
    wxBitmap red(16, 16);
    {
        wxImage image(16, 16);
        // One flat colour, so that the search in the screenshot can ask for exactly these three
        // values.
        image.SetRGB(wxRect(0, 0, 16, 16), 200, 30, 30);
        red = wxBitmap(image);
    }
    const Icon icon(red);
    dialog->addImage(icon);
    int keptOpenClicks = 0;
    // The alignment picks the group: 0 goes left, centred and 0x300 go to the middle, right goes
    // right. That makes 1, 2 and 2 buttons.
    dialog->addButtons({{wxID_HELP, "", 0, 0, nullptr},
                        {7100, "Keep", CustomDialogButton::KeepOpen, wxALIGN_CENTRE_HORIZONTAL, nullptr},
                        {7101, "Other", 0, 0x300, nullptr},
                        {wxID_OK, "", CustomDialogButton::Default, wxALIGN_RIGHT, nullptr},
                        {wxID_CANCEL, "", 0, wxALIGN_RIGHT, nullptr}});
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        if (e.GetId() == 7100)
            ++keptOpenClicks;
        // Without Skip this handler would consume the click, and the dialog's own handling, which
        // ends it for button 7101, might not run.
        e.Skip();
    });
    ASSERT_NE(dialog->headingLabel(), nullptr);
    EXPECT_EQ(dialog->headingLabel()->unwrappedText(), "Save changes?");
    EXPECT_EQ(dialog->bodyLabel()->unwrappedText(), "The calibration has unsaved edits.");
    EXPECT_EQ(dialog->headingLabel()->GetForegroundColour(), mainInstructionColour());
    EXPECT_EQ(dialog->leftButtons()->GetItemCount(), 1u);
    EXPECT_EQ(dialog->middleButtons()->GetItemCount(), 2u);
    EXPECT_EQ(dialog->rightButtons()->GetItemCount(), 2u);
    // The cast chooses the overload that takes an index; a bare 0 could also be read as a null
    // window pointer. The empty label given for wxID_OK has become the standard one.
    EXPECT_EQ(dialog->rightButtons()->GetItem(size_t(0))->GetWindow()->GetLabel(), "&OK");

    wxBitmap shot;
    std::vector<int> order;
    // The picture and the positions are taken inside the modal loop, when the dialog is laid out
    // and on screen; after ShowModal returns it is hidden.
    Steps steps = once([&] {
        snapshotWindow(dialog, shot, 24);
        const wxRect left = dialog->leftButtons()->GetItem(size_t(0))->GetWindow()->GetRect();
        const wxRect middle = dialog->middleButtons()->GetItem(size_t(0))->GetWindow()->GetRect();
        const wxRect right = dialog->rightButtons()->GetItem(size_t(0))->GetWindow()->GetRect();
        order = {left.x, middle.x, right.x};
    });
    // Button 7100 is clicked first and must leave the dialog open, then 7101 ends it. If the first
    // click ended the dialog, ShowModal would return 7100.
    for (size_t i : {0, 1})
        for (auto& step : clickAt(dialog->middleButtons()->GetItem(i)->GetWindow()))
            steps.push_back(step);
    WhenModal when(dialog, steps);
    EXPECT_EQ(dialog->ShowModal(), 7101);
    EXPECT_EQ(keptOpenClicks, 1);
    // Stops the test if the step never ran, because the lines below index into the vector.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(order[0], order[1]);
    EXPECT_LT(order[1], order[2]);
    ASSERT_TRUE(shot.IsOk());
    // The heading's colour and the icon are on screen.
    EXPECT_TRUE(containsColour(shot, mainInstructionColour()));
    EXPECT_TRUE(containsColour(shot, wxColour(200, 30, 30)));
    dialog->Destroy();
    runLoopFor(20ms);
}

TEST(Frame, GeometryKeyNeedsASettingsKey) {
    auto* frame = new Frame(nullptr, "frame");
    EXPECT_EQ(frame->GetName(), "frame");
    // Caught by hand because the message is compared too, not just the exception's type.
    try {
        frame->geometrySettingKey();
        ADD_FAILURE() << "no exception";
    } catch (const InternalException& e) {
        EXPECT_EQ(e.message(), "geometrySettingKey: Must set a default via setSettingsKey first");
    }
    // The default geometry key is the settings key with "/geometry" added; a key passed explicitly
    // is used as it is.
    frame->setSettingsKey("Windows/Main");
    EXPECT_EQ(frame->geometrySettingKey(), "Windows/Main/geometry");
    EXPECT_EQ(frame->geometrySetting()->key, "Windows/Main/geometry");
    EXPECT_EQ(frame->geometrySetting("Other")->key, "Other");
    delete frame;
}

}  // namespace
}  // namespace vorn::gui::wx

namespace vorn::gui::wx {
namespace {

// A frame that goes when it closes, as the program's main frame does.
class ClosingFrame : public Frame {
public:
    ClosingFrame() : Frame(nullptr, "closing") {
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            // The argument is true when the close is forced, that is, when it cannot be vetoed. A
            // true result means the close has been put off, so the frame must not be destroyed
            // now.
            if (putOffCloseWhileModal(!event.CanVeto())) {
                // wxWidgets rejects a veto on an event that does not allow one, so a forced close
                // is left by returning alone.
                if (event.CanVeto()) event.Veto();
                return;
            }
            Destroy();
        });
    }
};

// A close asked for while a dialog the frame owns runs its loop (a client's
// close, the session's end) once took the frame, and the dialog on the
// loop's stack with it, from under the loop.
TEST(FrameClose, AFrameAskedToCloseUnderARunningDialogGoesOnceTheDialogHasReturned) {
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "asked");
        wxWeakRef<ClosingFrame> frame(new ClosingFrame);
        frame->Show();
        int answer = -1;
        bool frameOutlivedTheDialog = false;
        {
            // The dialog lives on the stack inside this block and is a child of the frame. It must
            // be gone before the frame is, or the frame would delete an object it does not own.
            wxDialog dialog(frame.get(), wxID_ANY, "owned");
            wxTimer closer;
            closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { frame->Close(force); });
            // Fires from within the modal loop, since ShowModal is entered long before the 100 ms
            // are over.
            closer.StartOnce(100);
            answer = dialog.ShowModal();
            // Taken before the loop turns again, so it tells whether the frame was still there at
            // the moment ShowModal returned.
            frameOutlivedTheDialog = frame.get() != nullptr;
        }
        EXPECT_EQ(answer, wxID_CANCEL) << "the dialog is cancelled";
        EXPECT_TRUE(frameOutlivedTheDialog);
        EXPECT_TRUE(runLoopUntil([&] { return frame.get() == nullptr; }, 10s)) << "the frame closes after the dialog";
    }
    // Without a dialog the close goes through at once.
    wxWeakRef<ClosingFrame> frame(new ClosingFrame);
    frame->Show();
    // With no modal dialog the handler does not veto, so Close reports true; the frame may still
    // need a turn of the loop to be deleted.
    EXPECT_TRUE(frame->Close(false));
    EXPECT_TRUE(runLoopUntil([&] { return frame.get() == nullptr; }, 30s));
}

}  // namespace
}  // namespace vorn::gui::wx
