/*
 * Exercises a progress dialog as a modeless window, as a message log and as a modal dialog, then
 * the helper that runs a job on another thread and shows such a dialog when the job takes long.
 * The input tests hand a list of steps to a driver, which works through them while the dialog is
 * up and uses simulated mouse input for the button. Values shared with a running job are atomic,
 * and the others are read after the helper has returned. Each test gets its own owner frame.
 */
#include "framework/gui/shell/ProgressDialog.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::ModalDriver;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "owner"); }
    // Child windows are deleted with their parent, so a dialog still alive after a failed check
    // goes here too.
    void TearDown() override { delete frame; }
    wxFrame* frame;
};

TEST_F(ProgressDialogTest, GaugeValuesAndPulsing) {
    auto* dialog = new ProgressDialog(frame, "Work", 0);
    const wxSize least = scaleSize(dialog, 400, 180);
    EXPECT_GE(dialog->GetSize().x, least.x);
    EXPECT_GE(dialog->GetSize().y, least.y);
    EXPECT_EQ(dialog->GetMinSize(), dialog->GetSize());
    EXPECT_EQ(dialog->gauge()->GetName(), "gauge");
    EXPECT_EQ(dialog->gauge()->GetRange(), 100);
    struct Case {
        double fraction;
        int value;
    };
    // The fraction is multiplied by the range and cut off, not rounded: 0.999 of 100 gives 99, so
    // the full value appears only when the work is complete.
    for (const Case& c : {Case{0, 0}, Case{0.5, 50}, Case{0.999, 99}, Case{1.0, 100}}) {
        dialog->setProgress(c.fraction);
        EXPECT_EQ(dialog->gauge()->GetValue(), c.value) << c.fraction;
        EXPECT_EQ(dialog->lastValue(), c.value);
    }
    // A negative fraction stands for unknown progress. It is stored as -1 whatever its size and
    // makes the gauge pulse.
    dialog->setProgress(-0.5);
    EXPECT_EQ(dialog->lastValue(), -1);
    dialog->setValue(-1);  // equal to the last value: the gauge keeps pulsing
    EXPECT_EQ(dialog->lastValue(), -1);
    dialog->setRange(1000);
    // The same rule with the new range: 0.25 of 1000 is 250.
    dialog->setProgress(0.25);
    EXPECT_EQ(dialog->gauge()->GetValue(), 250);

    dialog->addMessage("first", 0, true);
    dialog->addMessage("second", 1, false);
    EXPECT_EQ(dialog->message()->GetLabel(), "second");  // one line, replaced
    dialog->setDetail("detail");
    EXPECT_EQ(dialog->detail()->GetLabel(), "detail");

    int aborted = 0;
    dialog->aborted.connect([&] { ++aborted; });
    dialog->finish();
    // A second finish has to be harmless. The gauge stands at the full range of 1000, and a later
    // abortIfRunning sends no signal.
    dialog->finish();
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(dialog->abortButton()->GetLabel(), "&OK");
    EXPECT_EQ(dialog->gauge()->GetValue(), 1000);
    dialog->abortIfRunning();
    EXPECT_EQ(aborted, 0);
    // Finished and modeless: the button closes the dialog.
    wxWeakRef<wxWindow> alive(dialog);
    dialog->Show();
    dialog->abortButton()->clicked();
    EXPECT_TRUE(runLoopUntil([&] { return !alive; })) << "the button did not close the finished dialog";
}

TEST_F(ProgressDialogTest, LogStylesAndScrolling) {
    // With LogText the messages go to a log that keeps them all, and the single message line does
    // not exist.
    auto* dialog = new ProgressDialog(frame, "Log", LogText | ExtraSizer | NoHeader);
    ASSERT_NE(dialog->log(), nullptr);
    EXPECT_EQ(dialog->message(), nullptr);
    EXPECT_NE(dialog->extraSizer(), nullptr);
    EXPECT_EQ(dialog->level1Style().GetTextColour(), wxColour(170, 0, 0));
    EXPECT_EQ(dialog->level2Style().GetTextColour(), wxColour(170, 170, 0));
    dialog->Show();
    runLoopFor(50ms);
    dialog->addMessage("plain", 0, true);
    dialog->addMessage("error", 1, false);
    dialog->addMessage("warning", 2, false);
    RichTextEdit* log = dialog->log();
    EXPECT_TRUE(log->GetValue().StartsWith("plain\nerror\nwarning"));
    wxTextAttr attr;
    const long errorAt = log->GetValue().Find("error");
    // One position past the start lies inside the word, so the style read cannot be that of the
    // line break before it.
    ASSERT_TRUE(log->GetStyle(errorAt + 1, attr));
    EXPECT_EQ(attr.GetTextColour(), wxColour(170, 0, 0));
    ASSERT_TRUE(log->GetStyle(log->GetValue().Find("warning") + 1, attr));
    EXPECT_EQ(attr.GetTextColour(), wxColour(170, 170, 0));

    // Many lines keep the end in view; a log scrolled up stays there.
    for (int i = 0; i < 60; ++i) dialog->addMessage(wxString::Format("line %d", i), 0, false);
    // Scrolling to the end may happen only when the loop runs, so the result is waited for.
    EXPECT_TRUE(runLoopUntil([&] { return log->IsPositionVisible(log->GetLastPosition()); }));
    log->ShowPosition(0);
    log->Scroll(0, 0);
    // Confirms that the end is out of view before more lines arrive; otherwise the last check
    // could not tell a log that stayed put from one that moved.
    ASSERT_TRUE(runLoopUntil([&] { return !log->IsPositionVisible(log->GetLastPosition()); }));
    for (int i = 0; i < 5; ++i) dialog->addMessage("more", 0, false);
    // A fixed time instead of a condition: the end is already out of view, so a wait for that
    // would return at once and miss a late scroll.
    runLoopFor(50ms);
    EXPECT_FALSE(log->IsPositionVisible(log->GetLastPosition()));
    dialog->Destroy();
}

// Through the X server: a modal dialog fed 0, 0.5 and 1, then aborted with a
// click on its button; the signal comes once.
class ProgressDialogInput : public ProgressDialogTest {};

TEST_F(ProgressDialogInput, FedThenAbortedByAClick) {
    ProgressDialog dialog(frame, "Modal", 0);
    int aborted = 0;
    std::vector<int> seen;
    dialog.aborted.connect([&] { ++aborted; });
    // Moving and clicking are separate steps, which gives the loop a chance to handle the move
    // before the button is pressed.
    ModalDriver<ProgressDialog> driver({[&](ProgressDialog* d) {
                                            for (double f : {0.0, 0.5, 1.0}) {
                                                d->setProgress(f);
                                                seen.push_back(d->gauge()->GetValue());
                                            }
                                        },
                                        [](ProgressDialog* d) {
                                            const wxRect r = d->abortButton()->GetScreenRect();
                                            wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                                        },
                                        [](ProgressDialog*) { wxUIActionSimulator().MouseClick(); }});
    EXPECT_EQ(dialog.ShowModal(), dialog.escapeCode());
    EXPECT_EQ(seen, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(aborted, 1);
    // Reaching 1.0 does not finish the dialog. Only finish does that, so the click still counted
    // as an abort.
    EXPECT_FALSE(dialog.isFinished());
}

// A job run with progress: off the GUI thread; a quick one shows nothing; a
// long one brings up the dialog over its parent, which tells the job's
// fraction while the loop runs and ends with the job; its button stops the
// job; the job's error comes out where it was run.
TEST_F(ProgressDialogInput, AJobRunsOffTheGuiThreadWithItsProgressShownWhenLong) {
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id ran;
    EXPECT_TRUE(runWithProgress(frame, "Job", "Quick", [&](const JobProgress& progress) {
        // Written on the job's thread without a lock and read after runWithProgress returns, which
        // is sound because the job has ended by then.
        ran = std::this_thread::get_id();
        EXPECT_TRUE(progress(0.5));
    }));
    EXPECT_NE(ran, gui);
    for (wxWindow* w : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<ProgressDialog*>(w), nullptr) << "a quick job shows nothing";
    EXPECT_THROW(runWithProgress(frame, "Job", "Failing", [](const JobProgress&) { throw Exception(String("failed")); }),
                 Exception);

    using Driver = ModalDriver<ProgressDialog>;
    // Set on the GUI thread and polled by the job, hence atomic. The job cannot end before it is
    // set, which keeps the dialog up for the driver's steps.
    std::atomic<bool> release{false};
    bool posted = false;
    {
        Driver watch({[&](ProgressDialog* d) {
                          EXPECT_EQ(d->GetParent(), frame);
                          EXPECT_EQ(d->message()->GetLabel(), "Long");
                          // The job reports 0.25, which is 25 on the default range of 100. The
                          // step is repeated until the value has travelled from the job's thread
                          // to the gauge.
                          if (d->gauge()->GetValue() != 25) return Driver::stayOnThisStep();
                          // The posted call runs only if the event loop handles pending events, so
                          // the next step holds the job back until that has been seen.
                          wxTheApp->CallAfter([&] { posted = true; });
                      },
                      [&](ProgressDialog*) {
                          if (!posted) return Driver::stayOnThisStep();
                          release = true;
                      }});
        EXPECT_TRUE(runWithProgress(frame, "Job", "Long", [&](const JobProgress& progress) {
            while (!release) {
                progress(0.25);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }));
    }
    EXPECT_TRUE(posted) << "the loop ran during the job";

    std::atomic<bool> stopSeen{false};
    {
        Driver stop({[](ProgressDialog* d) {
                         const wxRect r = d->abortButton()->GetScreenRect();
                         wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                     },
                     [](ProgressDialog*) { wxUIActionSimulator().MouseClick(); }});
        // The job reports -1 until progress returns false after the click. The result is then
        // false, and the exception thrown after the stop does not reach the caller, unlike that of
        // the failing job above.
        EXPECT_FALSE(runWithProgress(frame, "Job", "Stopped", [&](const JobProgress& progress) {
            while (progress(-1)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stopSeen = true;
            throw Exception(String("stopped"));
        }));
    }
    EXPECT_TRUE(stopSeen);
}

}  // namespace
}  // namespace vorn::gui::wx
