// The main window's status bar driven by progress and by an ECU's signals,
// and the measurement-rate button with its one modeless dialog.
// Before the framework label, whose generic text header hides the native one.
#include <wx/stattext.h>

#include "app/core/MeasurementRate.h"
#include "app/core/StatusBar.h"

#include "app/base/session/Session.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

// After the toolkit: the X11 headers define names the toolkit uses.
#include "framework/testsupport/ScreenPixels.h"

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
using vorncom::CommsStatus;

// Puts a status bar without a host into a real frame and waits until it is on the screen, because
// the tests depend on painting and timers that need a shown window.
struct StatusFrame {
    StatusFrame() {
        frame = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(30, 30), wxSize(700, 200));
        bar = new StatusBar(frame);
        frame->SetStatusBar(bar);
        frame->Show();
        runLoopUntil([&] { return bar->IsShownOnScreen(); });
    }
    ~StatusFrame() {
        frame->Destroy();
        // The frame is deleted from the event loop, so the loop runs briefly to keep it from
        // reaching into the next test.
        runLoopFor(10ms);
    }
    wxFrame* frame;
    StatusBar* bar;
};

// Follows the gauge through running, finished, hidden and restarted. While work is running no
// countdown exists; reaching the end starts one, and new progress cancels it.
TEST(StatusBarTest, ProgressShowsTheGaugeAndHidesItAboutASecondAfterTheEnd) {
    StatusFrame f;
    EXPECT_FALSE(f.bar->gauge()->IsShown());
    f.bar->progress(0.5);
    EXPECT_TRUE(f.bar->gauge()->IsShown());
    EXPECT_EQ(f.bar->gauge()->GetValue(), 50);
    // -1 stands for no countdown; during one the value is the number of frames left.
    EXPECT_EQ(f.bar->hideCountdown(), -1);
    EXPECT_FALSE(f.bar->holdsFrameClock());

    f.bar->progress(0.999);
    EXPECT_EQ(f.bar->gauge()->GetValue(), 99);  // truncated, not rounded
    // Taken before the final progress call, so the time measured can't come out shorter than the
    // countdown really was.
    const auto end = std::chrono::steady_clock::now();
    f.bar->progress(1.0);
    EXPECT_EQ(f.bar->gauge()->GetValue(), 100);
    EXPECT_TRUE(f.bar->holdsFrameClock());
    // The countdown is one second's worth of frames at the default rate, which ties the delay to
    // the frame clock rather than to a timer of its own.
    EXPECT_EQ(f.bar->hideCountdown(), vorn::gui::wx::AnimTimer::defaultFramesPerSecond());
    EXPECT_TRUE(f.bar->gauge()->IsShown());
    ASSERT_TRUE(runLoopUntil([&] { return !f.bar->gauge()->IsShown(); }, 30s));
    // The lower bound is well under the nominal second, so a frame clock running somewhat fast
    // doesn't fail the test, while hiding the gauge at once still does.
    EXPECT_GE(std::chrono::steady_clock::now() - end, 600ms);
    EXPECT_FALSE(f.bar->holdsFrameClock());
    EXPECT_EQ(f.bar->hideCountdown(), -1);

    // New work during the countdown keeps the gauge.
    f.bar->progress(0.2);
    // A negative value empties the gauge and starts the countdown, just as 1.0 does with a full
    // gauge.
    f.bar->progress(-1.0);
    EXPECT_EQ(f.bar->gauge()->GetValue(), 0);
    EXPECT_TRUE(f.bar->holdsFrameClock());
    f.bar->progress(0.3);
    EXPECT_FALSE(f.bar->holdsFrameClock());
    // Longer than the one-second countdown, so a countdown that had not been cancelled would have
    // hidden the gauge by now.
    runLoopFor(1500ms);
    EXPECT_TRUE(f.bar->gauge()->IsShown());
    EXPECT_EQ(f.bar->gauge()->GetValue(), 30);
}

// Shows the precedence between the status bits. Identified without connected still counts as
// disconnected, connected alone is connecting, and errors or offline replace online when their bit
// is added.
TEST(StatusBarTest, CommsStatusMapsToTheFiveStates) {
    struct Case {
        uint32_t word;
        int state;
    };
    const Case cases[] = {
        {0, CommsStatePane::Disconnected},
        {CommsStatus::kIdentified, CommsStatePane::Disconnected},
        {CommsStatus::kConnected, CommsStatePane::Connecting},
        {CommsStatus::kConnected | CommsStatus::kIdentified, CommsStatePane::Online},
        {CommsStatus::kConnected | CommsStatus::kIdentified | CommsStatus::kSecured, CommsStatePane::Online},
        {CommsStatus::kConnected | CommsStatus::kIdentified | CommsStatus::kErrors, CommsStatePane::Errors},
        {CommsStatus::kConnected | CommsStatus::kIdentified | CommsStatus::kOffline, CommsStatePane::Offline},
    };
    for (const Case& c : cases) EXPECT_EQ(CommsStatePane::stateOf(CommsStatus{c.word}), c.state) << c.word;
    EXPECT_EQ(CommsStatePane::longText(CommsStatePane::Errors), String("Online, experiencing comms errors"));
    EXPECT_EQ(CommsStatePane::longText(CommsStatePane::Connecting), String("Establishing connection"));
    EXPECT_EQ(CommsStatePane::iconName(CommsStatePane::Offline), String("error.png"));
    // State numbers outside the five, here 7 and -1, give empty texts, so callers can pass a state
    // without checking its range first.
    EXPECT_TRUE(CommsStatePane::shortLabel(7).empty());
    EXPECT_TRUE(CommsStatePane::iconName(-1).empty());
}

// Moves the bar from one session to another and checks by connection count and by effect that the
// old session's signals no longer arrive. At the end a pane is destroyed while its session still
// sends signals.
TEST(StatusBarTest, EachEcuHookUpReplacesThePreviousOneAndDeadPanesAreSkipped) {
    StatusFrame f;
    vorncom::Ecu firstEcu, secondEcu;
    // The sessions hold plain pointers to the ECUs, which are declared first and therefore
    // destroyed last.
    Session first(&firstEcu, nullptr, 0), second(&secondEcu, nullptr, 0);
    Session empty(nullptr, nullptr, 0);
    const CommsStatus online{CommsStatus::kConnected | CommsStatus::kIdentified};
    const CommsStatus connecting{CommsStatus::kConnected};

    f.bar->setEcu(nullptr);  // nothing to connect to
    f.bar->setEcu(&empty);
    // A null session and a session without an ECU are both accepted and connect nothing.
    EXPECT_EQ(f.bar->connectionCount(), 0u);
    f.bar->setEcu(&first);
    EXPECT_EQ(f.bar->connectionCount(), 3u);
    first.commsStatusChanged(online);
    EXPECT_EQ(f.bar->commsStatePane()->state(), CommsStatePane::Online);

    // The auto-store pane repaints on both kinds of change signal.
    runLoopFor(50ms);
    // The loop run above lets outstanding paints finish first, so a higher count later comes from
    // the signal and not from the window's first drawing.
    int paints = f.bar->autoStoreStatePane()->paintCount();
    firstEcu.changed();
    EXPECT_TRUE(runLoopUntil([&] { return f.bar->autoStoreStatePane()->paintCount() > paints; }, 30s));
    paints = f.bar->autoStoreStatePane()->paintCount();
    firstEcu.dataChanged(vorncom::ICalibration::Changes{});
    EXPECT_TRUE(runLoopUntil([&] { return f.bar->autoStoreStatePane()->paintCount() > paints; }, 30s));

    f.bar->setEcu(&second);
    f.bar->setEcu(&second);  // twice: still one set of slots
    // Still 3 after two more calls: each hook-up drops the earlier connections, where adding to
    // them would give 9.
    EXPECT_EQ(f.bar->connectionCount(), 3u);
    first.commsStatusChanged(connecting);  // the old ECU reaches nothing
    // The pane keeps the last state it was told; changing the ECU doesn't reset it, and the old
    // session's connecting status must not show.
    EXPECT_EQ(f.bar->commsStatePane()->state(), CommsStatePane::Online);
    int calls = 0;
    // An independent listener on the same signal. Its count shows that the signal was really sent,
    // and later that sending still works after the pane has gone.
    vorn::SignalConnection counter = second.commsStatusChanged.connect([&](const CommsStatus&) { ++calls; });
    second.commsStatusChanged(connecting);
    EXPECT_EQ(f.bar->commsStatePane()->state(), CommsStatePane::Connecting);
    EXPECT_EQ(calls, 1);

    // The pane goes; the ECU's next status skips its slot.
    f.bar->commsStatePane()->Destroy();
    second.commsStatusChanged(online);
    EXPECT_EQ(calls, 2);
    runLoopFor(20ms);
}

// Gives each test a frame with one rate button and its own settings, installed as the application
// settings. The settings object is a member of the fixture, so the global pointer must be cleared
// in TearDown() before the fixture is destroyed.
class MeasurementRateTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "rate", wxPoint(40, 40), wxSize(300, 120));
        button = new MeasurementRateButton(frame, "Rate");
        button->SetSize(10, 10, 120, 32);
        frame->Show();
        runLoopUntil([&] { return button->IsShownOnScreen(); });
        vorn::gui::wx::setAppSettings(&settings);
    }
    void TearDown() override {
        vorn::gui::wx::setAppSettings(nullptr);
        frame->Destroy();
        // Lets the loop delete the frame together with the button and any dialog still open under
        // it.
        runLoopFor(20ms);
    }
    // Works the real pointer, so the button must be on the screen and uncovered. Tests that don't
    // need this send a button event directly instead.
    void click() {
        wxUIActionSimulator sim;
        const wxRect r = button->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        // Gives the toolkit time to see the pointer enter the button before the click arrives.
        runLoopFor(30ms);
        sim.MouseClick();
    }

    vorn::Settings settings;
    wxFrame* frame = nullptr;
    MeasurementRateButton* button = nullptr;
};

// The rate is 1000 divided by the interval in milliseconds, with one decimal shown when needed:
// 1000 / 3 gives 333.3 Hz and 1000 / 8 gives 125 Hz. An interval of zero has no finite rate and
// reads as Max Rate.
TEST(MeasurementRateText, RateFromIntervalAndTheDefaultScale) {
    struct Case {
        double interval;
        const char* text;
    };
    for (const Case& c : {Case{10.0, "100 Hz"}, Case{3.0, "333.3 Hz"}, Case{8.0, "125 Hz"}, Case{1.0, "1000 Hz"},
                          Case{0.0, "Max Rate"}, Case{100.0, "10 Hz"}})
        EXPECT_EQ(MeasurementRateDialog::rateText(c.interval), String(c.text)) << c.interval;
    // The default scale spans one decade: its lower end is 10 to the power 0, which is 1, and its
    // upper end 10 to the power 0 + 1, which is 10.
    const vorn::gui::wx::LogScale scale;
    EXPECT_EQ(scale.logMin, 0.0);
    EXPECT_EQ(scale.logRange, 1.0);
    EXPECT_EQ(scale.min, 1.0);
    EXPECT_EQ(scale.max, 10.0);
}

TEST_F(MeasurementRateTest, DialogEditsTheStoredInterval) {
    // Stored before the dialog is created, since the dialog takes its first value from the
    // settings.
    settings.setValue(String(MeasurementRateDialog::kSettingKey), vorn::Variant(20.0));
    wxWeakRef<MeasurementRateDialog> dialog(new MeasurementRateDialog(button));
    EXPECT_EQ(dialog->GetTitle(), "Calvix: Measurement Rate");
    EXPECT_EQ(dialog->spinBox()->doubleValue(), 20.0);
    // 1000 / 20 ms is 50 Hz; after the edit below, 1000 / 25 ms is 40 Hz.
    EXPECT_EQ(dialog->rateLabel()->GetLabel(), "50 Hz");
    dialog->spinBox()->setDoubleValue(25.0);
    // The edit reaches the settings at once, without an OK button or closing the dialog.
    EXPECT_EQ(settings.value(String(MeasurementRateDialog::kSettingKey)).toDouble(), 25.0);
    EXPECT_EQ(dialog->rateLabel()->GetLabel(), "40 Hz");
    dialog->Destroy();
    runLoopFor(10ms);

    // Without a stored value the default of 10 ms.
    settings.remove(String(MeasurementRateDialog::kSettingKey));
    EXPECT_EQ(MeasurementRateDialog::storedInterval(), 10.0);
}

// Follows the dialog's lifetime from the button's side: none at first, one however often the
// button is clicked, none again after closing, and no dialog left once the button itself is gone.
TEST_F(MeasurementRateTest, OneDialogPerButtonAndAFreshOneAfterClosing) {
    EXPECT_EQ(button->dialog(), nullptr);
    button->setAcceptsFocus(false);
    EXPECT_FALSE(button->AcceptsFocus());

    // The event goes straight to the button's handler, so this test doesn't depend on the
    // pointer's position or on what covers the button.
    wxCommandEvent clickEvent(wxEVT_BUTTON, button->GetId());
    clickEvent.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(clickEvent);
    MeasurementRateDialog* first = button->dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(first->IsModal());
    EXPECT_EQ(first->GetParent(), button);
    button->GetEventHandler()->ProcessEvent(clickEvent);
    EXPECT_EQ(button->dialog(), first);  // brought forward, not a second one

    // Closed by the user: destroyed, and the next click makes a new one.
    wxWeakRef<MeasurementRateDialog> closed(first);
    first->Close();
    // Closing leads to deletion from the event loop, so the weak reference is watched until it
    // clears. From then on the pointer first must not be used.
    ASSERT_TRUE(runLoopUntil([&] { return !closed; }, 30s));
    EXPECT_EQ(button->dialog(), nullptr);
    button->GetEventHandler()->ProcessEvent(clickEvent);
    ASSERT_NE(button->dialog(), nullptr);

    // The dialog goes with its button.
    wxWeakRef<MeasurementRateDialog> open(button->dialog());
    button->Destroy();
    // The button has been deleted, so the fixture's pointer is cleared as well; TearDown() works
    // on the frame and doesn't need it.
    button = nullptr;
    runLoopFor(20ms);
    EXPECT_FALSE(open);
}

class MeasurementRateInput : public MeasurementRateTest {
protected:
    // The pointer is parked away from the frame's tool bar: left over a
    // tool, it would keep working on the windows of the tests after this one
    // (the Navigate window then never got the focus).
    void TearDown() override {
        wxUIActionSimulator().MouseMove(5, wxGetDisplaySize().y - 10);
        // The motion is handled while the frame still exists, before the base class destroys it.
        runLoopFor(20ms);
        MeasurementRateTest::TearDown();
    }
};

// Repeats the dialog's life with real pointer clicks: open, click again while open, close, and
// open anew.
TEST_F(MeasurementRateInput, ClickedTwiceClosedAndClickedAgain) {
    click();
    ASSERT_TRUE(runLoopUntil([&] { return button->dialog() != nullptr; }, 30s));
    MeasurementRateDialog* first = button->dialog();
    ASSERT_TRUE(runLoopUntil([&] { return first->IsShownOnScreen(); }, 30s));
    // The dialog may lie over the button; move it aside for the second click.
    first->Move(button->GetScreenRect().GetRight() + 200, 300);
    // The window manager carries out the move in its own time; a click sent too early could hit
    // the dialog instead of the button.
    runLoopFor(200ms);
    click();
    // A fixed wait, because the expected outcome is that nothing new appears and there is no
    // condition to wait for.
    runLoopFor(300ms);
    EXPECT_EQ(button->dialog(), first);
    wxWeakRef<MeasurementRateDialog> closed(first);
    first->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !closed; }, 30s));
    click();
    ASSERT_TRUE(runLoopUntil([&] { return button->dialog() != nullptr; }, 30s));
    EXPECT_TRUE(button->dialog()->IsShown());
}

}  // namespace

namespace {

// The panes' source, set by the test.
class FakeHost : public StatusBarHost {
public:
    bool freezeOn() const override { return frozen; }
    void toggleFreeze() override { frozen = !frozen; }
    String freezeShortcutText() const override { return shortcut; }
    bool coarseEdit() const override { return coarse; }
    void toggleCoarseEdit() override { coarse = !coarse; }
    // Starting and stopping are merely counted. The host doesn't change the logging state by
    // itself, so a test has to raise pcLoggingStateChanged to move the pane on.
    void startPcLogging() override { ++starts; }
    void stopPcLogging() override { ++stops; }
    int autoStoreState() const override { return autoStore; }
    void setAutoStore(bool on) override { autoStore = on ? 1 : 0; }
    bool eeChecksumError() const override { return eeError; }
    bool canStoreChanges() const override { return online; }
    void storeChanges() override { ++stores; }

    bool frozen = false, coarse = false, eeError = false, online = false;
    // For autoStore, -1 means that there is no auto-store object, 0 is off and 1 is on; the fake
    // starts without one.
    int autoStore = -1, starts = 0, stops = 0, stores = 0;
    String shortcut;
};

// Like StatusFrame, but with a host whose fields the test sets, so that the panes have something
// to show and to act on.
struct HostedStatusFrame {
    HostedStatusFrame() {
        frame = new wxFrame(nullptr, wxID_ANY, "status", wxPoint(30, 30), wxSize(900, 200));
        bar = new StatusBar(frame, &host);
        frame->SetStatusBar(bar);
        frame->Show();
        runLoopUntil([&] { return bar->IsShownOnScreen(); });
    }
    // The panes read the host while they live: the frame must be gone
    // before the host is, however long the loop takes to delete it.
    ~HostedStatusFrame() {
        // The weak reference clears when the frame is really deleted, which makes the wait below
        // exact instead of a guessed time.
        wxWeakRef<wxFrame> gone(frame);
        frame->Destroy();
        runLoopUntil([&] { return !gone; });
    }
    // Members are destroyed after the destructor's body has run, so the host outlives the frame as
    // long as that body waits for the deletion.
    FakeHost host;
    wxFrame* frame;
    StatusBar* bar;
};

// Runs one table over the panes, comparing the background, text, text colour and weight of each
// with what its source should produce.
TEST(StatusBarPanes, EachPaneShowsItsSourcesState) {
    HostedStatusFrame f;
    const wxColour panel = vorn::gui::wx::themeColour(15), text = vorn::gui::wx::themeColour(18);
    // For each row, set puts the host or the pane into a state and pane picks the pane to look at.
    // The remaining fields are the expected look.
    struct Case {
        const char* name;
        std::function<void(FakeHost&, StatusBar&)> set;
        std::function<StatePane*(StatusBar&)> pane;
        wxColour background;
        const char* text;
        wxColour textColour;
        bool bold;
    };
    // All rows share one frame and host, and nothing is reset between them, so a row has to set
    // the value its own pane depends on.
    const Case cases[] = {
        {"fine", [](FakeHost& h, StatusBar&) { h.coarse = false; }, [](StatusBar& b) { return b.coarseFineStatePane(); },
         panel, "Fine", text, false},
        {"coarse", [](FakeHost& h, StatusBar&) { h.coarse = true; }, [](StatusBar& b) { return b.coarseFineStatePane(); },
         *wxRED, "Coarse", *wxWHITE, true},
        {"logging off", [](FakeHost&, StatusBar& b) { b.pcLoggingStatePane()->setState(0); },
         [](StatusBar& b) { return b.pcLoggingStatePane(); }, panel, "PC Logging OFF", text, false},
        {"logging set up", [](FakeHost&, StatusBar& b) { b.pcLoggingStatePane()->setState(1); },
         [](StatusBar& b) { return b.pcLoggingStatePane(); }, wxColour(255, 119, 0), "PC Logging OFF", *wxWHITE, false},
        {"logging", [](FakeHost&, StatusBar& b) { b.pcLoggingStatePane()->setState(2); },
         [](StatusBar& b) { return b.pcLoggingStatePane(); }, wxColour(0, 170, 0), "PC Logging ON", *wxWHITE, true},
        {"auto store on", [](FakeHost& h, StatusBar&) { h.autoStore = 1; },
         [](StatusBar& b) { return b.autoStoreStatePane(); }, *wxBLACK, "Auto Store ON", *wxWHITE, true},
        {"auto store off", [](FakeHost& h, StatusBar&) { h.autoStore = 0; },
         [](StatusBar& b) { return b.autoStoreStatePane(); }, *wxRED, "Auto Store OFF", *wxWHITE, true},
        {"EE error", [](FakeHost& h, StatusBar&) { h.eeError = true; }, [](StatusBar& b) { return b.eeStatePane(); },
         *wxRED, "EE", *wxWHITE, true},
        {"EE fine", [](FakeHost& h, StatusBar&) { h.eeError = false; }, [](StatusBar& b) { return b.eeStatePane(); },
         panel, "", text, false},
        {"frozen", [](FakeHost& h, StatusBar&) { h.frozen = true; }, [](StatusBar& b) { return b.freezeStatePane(); },
         *wxRED, "", *wxWHITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(f.host, *f.bar);
        // No signal is raised after the host changes, so look() must work from the host's current
        // values and not from a remembered copy.
        const PaneLook look = c.pane(*f.bar)->look();
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.text, String(c.text));
        EXPECT_EQ(look.textColour, c.textColour);
        EXPECT_EQ(look.bold, c.bold);
    }
    // No auto-store object: no text on the pane's own background.
    f.host.autoStore = -1;
    EXPECT_TRUE(f.bar->autoStoreStatePane()->look().text.empty());
    // Window names are the class names; eight fields.
    for (const char* name : {"FreezeStatePane", "CoarseFineStatePane", "PcLoggingStatePane", "AutoStoreStatePane",
                             "EEStatePane", "CommsStatePane", "StatusBarProgress", "StatusBarLabel"})
        EXPECT_NE(f.bar->FindWindow(name), nullptr) << name;
    // Compares the real number of fields with the enumeration's count, so the two must be changed
    // together.
    EXPECT_EQ(f.bar->GetFieldsCount(), StatusBar::FieldCount);
}

// Checks for each pane that a double click reaches the host, and that the panes with a condition
// hold back when it isn't met.
TEST(StatusBarPanes, DoubleClicksRunThePanesActions) {
    HostedStatusFrame f;
    // Hands the event to the pane's own handler, so neither the pointer nor the pane's position
    // matters.
    const auto doubleClick = [](wxWindow* pane) {
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        event.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(event);
    };
    doubleClick(f.bar->freezeStatePane());
    EXPECT_TRUE(f.host.frozen);
    doubleClick(f.bar->coarseFineStatePane());
    EXPECT_TRUE(f.host.coarse);
    // PC logging: started from state 0, stopped from 1 (set up) and 2.
    doubleClick(f.bar->pcLoggingStatePane());
    // The first double click counted a start but left the pane at state 0. The signal moves it to
    // 1, and from there the next double click stops: one start and one stop in all.
    f.host.pcLoggingStateChanged(1);
    EXPECT_EQ(f.bar->pcLoggingStatePane()->state(), 1) << "the frame's signal reaches the pane";
    doubleClick(f.bar->pcLoggingStatePane());
    EXPECT_EQ(f.host.starts, 1);
    EXPECT_EQ(f.host.stops, 1);
    // Auto store flips only when there is an auto-store object.
    doubleClick(f.bar->autoStoreStatePane());
    // Still -1: the double click must not create a state where there is no auto-store object.
    EXPECT_EQ(f.host.autoStore, -1);
    f.host.autoStore = 0;
    doubleClick(f.bar->autoStoreStatePane());
    EXPECT_EQ(f.host.autoStore, 1);
    // Storing needs an online, identified ECU.
    doubleClick(f.bar->eeStatePane());
    // The fake host is not online yet, so the double click must not get as far as storeChanges().
    EXPECT_EQ(f.host.stores, 0);
    f.host.online = true;
    doubleClick(f.bar->eeStatePane());
    EXPECT_EQ(f.host.stores, 1);
}

TEST(StatusBarPanes, TheFreezeAndEeToolTipsFollowTheirSignals) {
    HostedStatusFrame f;
    // With no shortcut set the tip ends after the state; the part about toggling appears once the
    // host supplies a key.
    EXPECT_EQ(f.bar->freezeStatePane()->GetToolTipText(), "Freeze OFF.");
    f.host.frozen = true;
    f.host.shortcut = String("F8");
    // The signal carries no values, so the host's fields are set first and the pane reads them
    // when the signal arrives.
    f.host.freezeChanged();
    EXPECT_EQ(f.bar->freezeStatePane()->GetToolTipText(), "Freeze ON. Toggle with F8");
    EXPECT_EQ(f.bar->eeStatePane()->GetToolTipText(), "Double click to store changes in ECU.\n");
    f.host.eeError = true;
    f.host.eeStateChanged();
    // Compares the beginning alone, because more text may follow the error line.
    EXPECT_TRUE(f.bar->eeStatePane()->GetToolTipText().StartsWith("EE Checksum Error.\n"));
}

// Drives the blinking by hand through a replaced clock, so the 500 ms steps are exact and the test
// needn't wait. The timer is to be held while the pane is offline and let go afterwards.
TEST(StatusBarPanes, OfflineWinsAndBlinksEvery500msWhileTheTimerIsHeld) {
    StatusFrame f;
    CommsStatePane* pane = f.bar->commsStatePane();
    auto now = std::chrono::steady_clock::now();
    // The clock reads the local variable by reference, so adding to now is all it takes to let
    // time pass for the pane.
    pane->setClock([&] { return now; });
    EXPECT_EQ(pane->state(), CommsStatePane::Disconnected);
    EXPECT_FALSE(pane->boxColour().IsOk()) << "no box while disconnected";
    pane->onCommsStatus(CommsStatus{CommsStatus::kConnected | CommsStatus::kIdentified | CommsStatus::kErrors |
                                    CommsStatus::kOffline});
    EXPECT_EQ(pane->state(), CommsStatePane::Offline) << "offline wins over errors and online";
    ASSERT_TRUE(pane->holdsTimer());
    // Blinking starts in the true phase, a red box with white text; the false phase swaps the two
    // colours.
    EXPECT_TRUE(pane->blinkPhase());
    EXPECT_EQ(pane->boxColour(), *wxRED);
    EXPECT_EQ(pane->textColour(), *wxWHITE);
    struct Step {
        int advanceMs;
        bool phase;
    };
    // The times add up from the last flip: 499 ms keeps the phase, 1 ms more makes 500 and flips
    // it to false. Then 200 ms is too little, 300 more makes 500 and flips it back, and a single
    // step of 500 flips it again.
    for (const Step& s : {Step{499, true}, Step{1, false}, Step{200, false}, Step{300, true}, Step{500, false}}) {
        now += std::chrono::milliseconds(s.advanceMs);
        pane->blinkTick();
        EXPECT_EQ(pane->blinkPhase(), s.phase) << s.advanceMs;
    }
    EXPECT_EQ(pane->boxColour(), *wxWHITE);
    EXPECT_EQ(pane->textColour(), *wxRED);
    // A second offline status keeps the one timer; back online lets it go.
    pane->onCommsStatus(CommsStatus{CommsStatus::kConnected | CommsStatus::kOffline});
    // The second status lacks the identified bit and is still offline, so the pane must not give
    // up the timer.
    EXPECT_TRUE(pane->holdsTimer());
    pane->onCommsStatus(CommsStatus{CommsStatus::kConnected | CommsStatus::kIdentified});
    EXPECT_FALSE(pane->holdsTimer());
    EXPECT_EQ(pane->boxColour(), wxColour(0, 127, 0));
    const bool phase = pane->blinkPhase();
    now += std::chrono::seconds(1);
    // A whole second has passed, enough for two flips, but a tick that arrives after the timer was
    // let go changes nothing.
    pane->blinkTick();
    EXPECT_EQ(pane->blinkPhase(), phase) << "no blinking once online";
    // Errors without identification: errors, not connecting.
    EXPECT_EQ(CommsStatePane::stateOf(CommsStatus{CommsStatus::kConnected | CommsStatus::kErrors}),
              CommsStatePane::Errors);
}

// Compares real screen pixels with the expected backgrounds, which catches a pane whose look is
// right but which is not painted that way.
TEST(StatusBarPanes, ThePanesAreDrawnOnTheScreen) {
    HostedStatusFrame f;
    // Set without a signal, so nothing tells the pane to repaint; the Refresh() and Update() calls
    // below do that.
    f.host.coarse = true;
    f.bar->pcLoggingStatePane()->setState(1);
    f.bar->SetStatusText("Ready");
    f.bar->Refresh();
    f.bar->Update();
    // Reads one pixel at half height, one in from the pane's left edge, and tries again for up to
    // 5 s, because what was painted may reach the screen late.
    const auto shows = [](wxWindow* pane, const wxColour& colour) {
        return runLoopUntil(
            [&] {
                runLoopFor(50ms);  // the screen is read at most every 50 ms
                const wxSize size = pane->GetClientSize();
                return vorn::testing_support::ScreenPixels(pane).at(1, size.y / 2) == colour;
            },
            5s);
    };
    EXPECT_TRUE(shows(f.bar->coarseFineStatePane(), *wxRED));
    EXPECT_TRUE(shows(f.bar->pcLoggingStatePane(), wxColour(255, 119, 0))) << "orange while set up but off";
    // The text given to SetStatusText() has to arrive in the bar's own label, not just in the
    // native field.
    EXPECT_EQ(f.bar->label()->GetLabel(), "Ready");
}

}  // namespace
