/*
 * Tests the application object on a running toolkit and holds the environment that starts and ends
 * that toolkit for the whole program. Signals queued from any thread, and events from the window
 * system, are delivered only while the event loop runs, so the tests pump it with runLoopFor or
 * runLoopUntil. Other tests feed hand-made events straight into FilterEvent or a window and need
 * no loop for the answer. The application is shared by all tests, so those that change its
 * listeners, prompts or theme mode put them back.
 */
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include "framework/core/ColourGroups.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TopLevelMapWatch.h"
#include "framework/services/system/FileVersionInfo.h"
#include "framework/services/system/Registry.h"

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/init.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// GTK and its libraries keep allocations until exit that the leak checker
// reports; the sanitizer builds check these tests for everything else.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;

class GuiEnvironment : public testing::Environment {
public:
    // The assertion makes the set-up fail when no display can be opened. The guards are installed
    // only once the toolkit is up.
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("framework_gui_tests", [] { return new App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

// Registered while statics are initialised, before the tests are run. The test library owns the
// object and deletes it; the pointer is never read, hence the attribute.
[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The cast holds because SetUp starts the toolkit with an App. Before that there is no
// application, so this must not be called from static initialisers.
App& app() { return *static_cast<App*>(wxTheApp); }

using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

TEST(CallAfter, RaisesQueuedSignalsLaterOnTheGuiThreadInQueueOrder) {
    std::vector<std::string> log;
    Signal<> a, b;
    a.connect([&log] { log.push_back(wxThread::IsMain() ? "a" : "a off the GUI thread"); });
    b.connect([&log] { log.push_back("b"); });
    app().callAfter(a);
    app().callAfter(b);
    app().callAfter(a);
    // Queuing from the GUI thread does not raise anything on the spot either.
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(runLoopUntil([&] { return log.size() == 3; }));
    // The signal queued twice is raised twice, on both sides of the other one; callAfterOnce is
    // the call that merges.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST(CallAfter, SignalDestroyedBeforeTheQueueRunsIsSkipped) {
    std::vector<std::string> log;
    auto doomed = std::make_unique<Signal<>>();
    Signal<> kept;
    doomed->connect([&log] { log.push_back("doomed"); });
    kept.connect([&log] { log.push_back("kept"); });
    app().callAfter(*doomed);
    app().callAfter(kept);
    // The queue still has an entry for this signal when it dies. The signal queued behind it shows
    // that delivery carries on past the dead entry.
    doomed.reset();
    ASSERT_TRUE(runLoopUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, (std::vector<std::string>{"kept"}));
}

TEST(CallAfter, SignalQueuedAgainFromItsSlotIsRaisedOnALaterPass) {
    int raised = 0;
    Signal<> again;
    // Raises one and two queue the signal again from inside its own slot, while the queue is being
    // delivered; the third does not, so the count stops at 3.
    again.connect([&] {
        if (++raised < 3) app().callAfter(again);
    });
    app().callAfter(again);
    ASSERT_TRUE(runLoopUntil([&] { return raised == 3; }));
}

TEST(CallAfter, QueuesFromManyWorkerThreadsAreAllDeliveredOnTheGuiThread) {
    constexpr int kThreads = 8, kCalls = 100;
    std::vector<std::unique_ptr<Signal<>>> signals;
    // Plain ints without a lock are enough, since the slots are expected to run on the GUI thread
    // and offThread counts any that do not.
    std::vector<int> counts(kThreads, 0);
    int offThread = 0;
    for (int t = 0; t < kThreads; ++t) {
        signals.push_back(std::make_unique<Signal<>>());
        // The index is captured by value because the loop variable is gone when the slot runs.
        signals.back()->connect([&, t] {
            ++counts[t];
            if (!wxThread::IsMain()) ++offThread;
        });
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) app().callAfter(*signals[t]);
        });
    // The GUI thread waits here, so all 8 x 100 = 800 calls are queued before the first one is
    // delivered.
    for (auto& w : workers) w.join();
    ASSERT_TRUE(runLoopUntil([&] {
        for (int c : counts)
            if (c != kCalls) return false;
        return true;
    }));
    EXPECT_EQ(offThread, 0);
}

// The hand-off cases as one table: each queues from the GUI thread and from
// a worker, then lets the GUI thread run and compares what was raised.
struct HandOffCase {
    const char* name;
    std::function<void(std::vector<std::string>& log)> run;
    std::vector<std::string> expected;
};

String g_lastError;
// Takes the place of the exception prompt: it keeps the text for the case that throws and answers
// Ignore, so the event loop goes on.
int answerIgnore(const String&, const String& text) {
    g_lastError = text;
    return wxID_IGNORE;
}

TEST(CallAfter, HandOffCases) {
    App::setExceptionPrompts(nullptr, &answerIgnore);
    const std::vector<HandOffCase> cases = {
        {"two threads, first queued runs first",
         [](std::vector<std::string>& log) {
             // Static, so that the worker's lambda can name the signal without capturing it.
             static Signal<> gui, worker;
             gui.connect([&log] { log.push_back("gui"); });
             worker.connect([&log] { log.push_back("worker"); });
             app().callAfter(gui);
             // Joining at once makes sure that the worker's entry is queued, and behind the one of
             // the GUI thread.
             std::thread([] { app().callAfter(worker); }).join();
             ASSERT_TRUE(runLoopUntil([&] { return log.size() == 2; }));
         },
         {"gui", "worker"}},
        {"callAfterOnce: the same signal once, two signals twice",
         [](std::vector<std::string>& log) {
             static Signal<> a, b;
             a.connect([&log] { log.push_back("a"); });
             b.connect([&log] { log.push_back("b"); });
             app().callAfterOnce(a);
             // The first entry for a is still waiting, so asking again from another thread adds
             // nothing, while b gets an entry of its own.
             std::thread([] {
                 app().callAfterOnce(a);
                 app().callAfterOnce(b);
             }).join();
             // Runs for a fixed time instead of until two entries are there, so that a surplus
             // third one would be seen.
             runLoopFor(std::chrono::milliseconds(50));
         },
         {"a", "b"}},
        {"a throwing emission leaves the rest queued until the next call's wake-up",
         [](std::vector<std::string>& log) {
             static Signal<> thrower, second, later;
             thrower.connect([] { throw std::runtime_error("slot failed"); });
             second.connect([&log] { log.push_back("second"); });
             later.connect([&log] { log.push_back("later"); });
             app().callAfter(thrower);
             app().callAfter(second);
             runLoopFor(std::chrono::milliseconds(50));
             // Logged after the loop has run and before the next wake-up. Because it comes before
             // "second" in the expected list, it proves that the throw left that signal waiting.
             log.push_back(g_lastError.find("slot failed") != String::npos ? "shown" : "not shown");
             // Queuing one more signal wakes the queue, which then delivers the one left over
             // before the new one.
             std::thread([] { app().callAfter(later); }).join();
             ASSERT_TRUE(runLoopUntil([&] { return log.size() >= 3; }));
             runLoopFor(std::chrono::milliseconds(20));
         },
         {"shown", "second", "later"}},
        {"a delegate sent on the GUI thread has run when send returns; posts run in order",
         [](std::vector<std::string>& log) {
             postDelegate([&log] { log.push_back("posted"); });
             // The delegate runs inside send, so "sent" is logged before its result, and both come
             // before the delegate posted earlier, which waits for the loop.
             log.push_back(MessageDelegateServer::instance().send(makeMessageDelegate([&log] { log.push_back("sent"); }))
                               ? "true"
                               : "false");
             std::thread([&log] { postDelegate([&log] { log.push_back("posted by worker"); }); }).join();
             ASSERT_TRUE(runLoopUntil([&] { return log.size() == 4; }));
         },
         {"sent", "true", "posted", "posted by worker"}},
    };
    for (const HandOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // A failed ASSERT in a case only leaves that case's function, so the comparison below
        // still runs and shows how far the log got.
        c.run(log);
        EXPECT_EQ(log, c.expected);
    }
    // Takes the test's prompt out again, since the prompts are shared by the whole process.
    App::setExceptionPrompts(nullptr, nullptr);
}

// An answer of -1 lets the event go on to the next listener and then to normal handling.
int listenerA(void* context, wxEvent&) {
    static_cast<std::vector<std::string>*>(context)->push_back("a");
    return -1;
}
// Any answer but -1 ends the pass and becomes the result of FilterEvent; 7 is chosen only to be
// recognised.
int listenerB(void* context, wxEvent&) {
    static_cast<std::vector<std::string>*>(context)->push_back("b");
    return 7;
}

TEST(AppListeners, NewestFirstHeldOnceAndTheFirstAnswerWins) {
    std::vector<std::string> log;
    // A listener is a context and a function, passed by value; the same pair counts as the same
    // listener when it is added again or removed.
    const App::Listener a{&log, &listenerA}, b{&log, &listenerB};
    app().addListener(b);
    app().addListener(a);
    app().addListener(a);  // moves to the front, held once
    wxCommandEvent event(wxEVT_BUTTON);
    EXPECT_EQ(app().FilterEvent(event), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    // One removal is enough although the listener was added twice; the empty log below proves it.
    app().removeListener(a);
    app().removeListener(b);
    log.clear();
    EXPECT_EQ(app().FilterEvent(event), -1);
    EXPECT_TRUE(log.empty());
}

// A listener that removes another one as it runs, as a popup's dismissal
// destroys a window whose listener comes later in the same pass.
struct Dismissing {
    std::vector<std::string> log;
    // Emptied when the victim is removed, so a call that still reached the victim would show in
    // the log as its own text.
    std::unique_ptr<std::string> victimState = std::make_unique<std::string>("alive");
    App::Listener victim{};
    App::Listener self{};
};
int dismissingListener(void* context, wxEvent&) {
    auto* d = static_cast<Dismissing*>(context);
    d->log.push_back("dismiss");
    app().removeListener(d->victim);
    d->victimState.reset();  // what the removed listener's context pointed to is gone
    return -1;
}
int victimListener(void* context, wxEvent&) {
    auto* d = static_cast<Dismissing*>(context);
    d->log.push_back(d->victimState ? "victim " + *d->victimState : "victim called after its removal");
    return -1;
}
int trailingListener(void* context, wxEvent&) {
    static_cast<Dismissing*>(context)->log.push_back("trailing");
    return -1;
}

TEST(AppListeners, AListenerRemovedDuringAPassIsNotAskedInThatPass) {
    Dismissing d;
    d.victim = {&d, &victimListener};
    d.self = {&d, &dismissingListener};
    const App::Listener trailing{&d, &trailingListener};
    // The newest is asked first, so they are added in reverse: dismissing, then victim, then
    // trailing.
    app().addListener(trailing);
    app().addListener(d.victim);
    app().addListener(d.self);  // asked first
    wxCommandEvent event(wxEVT_BUTTON);
    EXPECT_EQ(app().FilterEvent(event), -1);
    // The trailing entry proves that the pass went on past the removed listener instead of ending
    // there.
    EXPECT_EQ(d.log, (std::vector<std::string>{"dismiss", "trailing"}));
    app().removeListener(d.self);
    app().removeListener(trailing);
}

TEST(AppFocus, FocusChangedCarriesThePreviousWindowFirst) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "focus");
    auto* one = new wxWindow(frame, wxID_ANY);
    auto* two = new wxWindow(frame, wxID_ANY);
    std::vector<std::pair<wxWindow*, wxWindow*>> seen;
    // The slot captures locals: its receiver ends the connection with the test.
    GuardedObject receiver;
    app().focusChanged.connect([&](wxWindow* previous, wxWindow* now) { seen.emplace_back(previous, now); },
                               &receiver);
    // Made by hand and given to the filter, so no window needs the real focus. The event's object
    // is the window that gains it and its window the one that loses it.
    wxFocusEvent gained(wxEVT_SET_FOCUS);
    gained.SetEventObject(two);
    gained.SetWindow(one);
    app().FilterEvent(gained);
    wxFocusEvent lost(wxEVT_KILL_FOCUS);  // the same change seen from the other side
    lost.SetEventObject(one);
    lost.SetWindow(two);
    app().FilterEvent(lost);
    // Both events tell of the same change, so the signal is raised once.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, one);
    EXPECT_EQ(seen[0].second, two);
    EXPECT_EQ(app().focusWindow(), two);
    EXPECT_EQ(app().previousFocusWindow(), one);
    // Windows that go while they hold the focus are not answered afterwards.
    delete two;
    // Only the pointer to the deleted window is cleared; the previous one stays until its own
    // window goes.
    EXPECT_EQ(app().focusWindow(), nullptr);
    EXPECT_EQ(app().previousFocusWindow(), one);
    delete one;
    EXPECT_EQ(app().previousFocusWindow(), nullptr);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

TEST(AppTheme, BordersFollowTheTheme) {
    const long themeBorder = 0x10000000, simpleBorder = 0x02000000, other = 0x00000040;
    struct Case {
        int mode;
        long style, plain, withDefault;
    };
    // In dark mode the theme border is exchanged for the simple one: 0x10000040 becomes
    // 0x02000040. For a style with no border, 0x40, the first function changes nothing and the
    // second adds the simple border. Without a colour theme both return the style as it came.
    const Case cases[] = {
        {App::NoColourTheme, themeBorder | other, themeBorder | other, themeBorder | other},
        {App::NoColourTheme, other, other, other},
        {App::DarkColourTheme, themeBorder | other, simpleBorder | other, simpleBorder | other},
        {App::DarkColourTheme, other, other, simpleBorder | other},
        {App::DarkColourTheme, 0x00200000 | other, 0x00200000 | other, 0x00200000 | other},
    };
    const int before = app().colourThemeMode();
    for (const Case& c : cases) {
        app().setColourThemeMode(c.mode);
        EXPECT_EQ(App::adjustBorderForTheme(c.style), c.plain) << c.mode << " " << c.style;
        EXPECT_EQ(App::adjustBorderForThemeDefault(c.style), c.withDefault) << c.mode << " " << c.style;
    }
    app().setColourThemeMode(before);
}

String g_warning, g_warningTitle, g_errorTitle;
void recordWarning(const String& title, const String& message) {
    g_warningTitle = title;
    g_warning = message;
}
// The test sets this to choose what the prompt answers.
int g_answer = wxID_IGNORE;
int answer(const String& title, const String&) {
    g_errorTitle = title;
    return g_answer;
}

TEST(AppExceptions, HandlersThrowingAreShownOrPassedOnByKind) {
    App::setExceptionPrompts(&recordWarning, &answer);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "exceptions");
    auto call = [&](std::function<void()> body) {
        // Each call binds one more handler to the same frame. The toolkit asks the newest first,
        // and it does not skip the event, so only this call's body runs.
        frame->Bind(wxEVT_BUTTON, [body](wxCommandEvent&) { body(); });
        wxCommandEvent event(wxEVT_BUTTON);
        // Processed directly with no event loop in between, so an exception the application passes
        // on comes out at the caller.
        frame->ProcessWindowEventLocally(event);
    };
    // This kind goes to the warning prompt; other standard exceptions go to the prompt that has an
    // answer, where Ignore swallows them.
    EXPECT_NO_THROW(call([] { throw NonFatalException(String("Disk is full")); }));
    EXPECT_EQ(g_warning, String("Disk is full"));
    EXPECT_EQ(g_warningTitle, String("Error"));
    g_answer = wxID_IGNORE;
    EXPECT_NO_THROW(call([] { throw std::runtime_error("ignored"); }));
    EXPECT_EQ(g_errorTitle, String("Unhandled exception"));
    // The prompt would still answer Ignore here, yet running out of memory and a thrown value that
    // is no exception object are passed on.
    EXPECT_THROW(call([] { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_THROW(call([] { throw 42; }), int);
    App::setExceptionPrompts(nullptr, nullptr);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

TEST(AppRestart, ARestartIsRequestedOnlyWhenTheTopWindowAgreesToClose) {
    for (bool veto : {true, false}) {
        SCOPED_TRACE(veto ? "vetoed" : "agreed");
        // The request is a process-wide flag, so each round starts with it cleared.
        App::setRelaunch(false);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "top");
        // The handler replaces the frame's own closing, so the round that agrees has to destroy
        // the frame itself. The frame is captured by value, as the handler holds the pointer on
        // its own.
        frame->Bind(wxEVT_CLOSE_WINDOW, [veto, frame](wxCloseEvent& event) {
            if (veto)
                event.Veto();
            else
                frame->Destroy();
        });
        app().SetTopWindow(frame);
        app().requestRestart();
        EXPECT_EQ(App::relaunchRequested(), !veto);
        App::setRelaunch(false);  // this test program must not start again
        // A vetoed close leaves the frame alive; in the other round its handler has already
        // destroyed it.
        if (veto) frame->Destroy();
        runLoopFor(std::chrono::milliseconds(10));
    }
}

// The top window hears of the system colours first and passes the notice
// to its children: only the top window's own handling counts, once, and a
// notice sent again from inside a slot adds nothing.
TEST(AppHooks, ASystemColourChangeIsRaisedOnlyForTheTopWindow) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "colours");
    auto* child = new wxWindow(frame, wxID_ANY);
    // Kept so that the shared application gets its own top window back at the end.
    wxWindow* top = app().GetTopWindow();
    app().SetTopWindow(frame);
    int raised = 0;
    bool resend = false;
    GuardedObject receiver;
    systemColoursChanged().connect(
        [&] {
            ++raised;
            // In the last step the slot sends the notice once more while the first is still being
            // handled. The count goes from 1 to 2, not further, so the inner notice raised nothing
            // and did not recurse.
            if (!resend) return;
            wxSysColourChangedEvent again;
            again.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(again);
        },
        &receiver);
    auto send = [](wxWindow* window) {
        wxSysColourChangedEvent event;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    };
    send(child);
    EXPECT_EQ(raised, 0);
    send(frame);
    EXPECT_EQ(raised, 1);
    resend = true;
    send(frame);
    EXPECT_EQ(raised, 2);
    app().SetTopWindow(top);
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

int answerOne(void*, wxEvent&) { return 1; }

TEST(AppHooks, AListenersAnswerStopsFocusTrackingAndTheActivationSignal) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "filter");
    auto* one = new wxWindow(frame, wxID_ANY);
    auto* two = new wxWindow(frame, wxID_ANY);
    std::vector<bool> activations;
    int focusChanges = 0;
    GuardedObject receiver;
    app().activeChanged.connect([&](bool active) { activations.push_back(active); }, &receiver);
    app().focusChanged.connect([&](wxWindow*, wxWindow*) { ++focusChanges; }, &receiver);
    wxFocusEvent gained(wxEVT_SET_FOCUS);
    gained.SetEventObject(two);
    gained.SetWindow(one);
    wxActivateEvent inactive(wxEVT_ACTIVATE_APP, false);
    wxActivateEvent active(wxEVT_ACTIVATE_APP, true);

    const App::Listener stopper{nullptr, &answerOne};
    app().addListener(stopper);
    // Earlier tests may have left any window here, so the test compares with this value instead of
    // null.
    wxWindow* const focusBefore = app().focusWindow();
    // The listener answers first, so neither the tracked focus nor the signal hears of the event.
    // The same event objects are sent again below without it, which leaves the listener as the
    // only difference.
    EXPECT_EQ(app().FilterEvent(gained), 1);
    EXPECT_EQ(app().FilterEvent(inactive), 1);
    EXPECT_EQ(focusChanges, 0);
    EXPECT_EQ(app().focusWindow(), focusBefore);
    EXPECT_TRUE(activations.empty());
    app().removeListener(stopper);

    EXPECT_EQ(app().FilterEvent(gained), -1);
    EXPECT_EQ(focusChanges, 1);
    EXPECT_EQ(app().focusWindow(), two);
    EXPECT_EQ(app().FilterEvent(inactive), -1);
    EXPECT_EQ(app().FilterEvent(active), -1);
    EXPECT_EQ(activations, (std::vector<bool>{false, true}));
    frame->Destroy();
    runLoopFor(std::chrono::milliseconds(10));
}

// A missing key, a missing value and a failed read each give a text of their own, so a failed
// comparison shows which one it was.
String storedVersion() {
    try {
        RegistryKey key(HKEY_CURRENT_USER);
        if (!key.openSubKey(App::versionRecordKey())) return String("<no key>");
        key.open(App::versionRecordKey(), KEY_READ);
        bool ok = false;
        const String value = key.queryValue(String("current"), &ok).toString(String(), &ok);
        return ok ? value : String("<no value>");
    } catch (const std::exception&) {
        return String("<unreadable>");
    }
}

// Writes the record without going through the application, so a later read shows whether the
// application has written over it.
void storeByHand(const String& version) {
    RegistryKey key(HKEY_CURRENT_USER);
    key.create(App::versionRecordKey());
    key.setValue(String("current"), RegistryValue(version));
}

TEST(AppHooks, TheVersionIsRecordedOncePerNewVersionAndNeverWithoutOne) {
    vorn::testing_support::TempFolder home("calvix-version");
    vorn::testing_support::ScopedEnvironment environment;
    const char* const previous = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the pointer from getenv may not outlive a change of the environment.
    // An unset variable is remembered as an empty text.
    const std::string before = previous ? previous : "";
    // Moved to a fresh folder so that the record starts out missing, which the first checks rely
    // on.
    environment.set("XDG_CONFIG_HOME", home.str());
    EXPECT_EQ(App::versionRecordKey(), String("Software\\ZOL\\Calvix\\version"));

    // The running program's version is its file's: every program of the
    // build carries its version block.
    app().readVersionRecord();
    const String running = FileVersionInfoHolder()->versionText();
    EXPECT_EQ(app().currentVersion(), running);
    EXPECT_NE(running, String("0.0.0.0"));
    EXPECT_EQ(app().lastRunVersion(), String());

    // A program without a version writes nothing.
    app().setCurrentVersion(String());
    app().storeVersionRecord();
    EXPECT_EQ(storedVersion(), String("<no key>"));

    // The first run of a version writes it.
    app().readVersionRecord();
    // Reading the record has also put the running program's version back in place of the empty one
    // set above.
    app().storeVersionRecord();
    EXPECT_EQ(storedVersion(), running);

    // The second run of it reads it and leaves the record alone: a value
    // changed meanwhile stays.
    app().readVersionRecord();
    EXPECT_EQ(app().lastRunVersion(), running);
    storeByHand(String("changed meanwhile"));
    // The decision rests on the version found at the last read, not on what the record holds now:
    // the two already differ here, and still nothing is written.
    app().storeVersionRecord();
    EXPECT_EQ(storedVersion(), String("changed meanwhile"));

    // A new version is written again.
    app().readVersionRecord();
    EXPECT_EQ(app().lastRunVersion(), String("changed meanwhile"));
    app().setCurrentVersion(String("4.5.28"));
    app().storeVersionRecord();
    EXPECT_EQ(storedVersion(), String("4.5.28"));

    // Read once more under the restored environment, so the application does not keep the versions
    // set in this test.
    environment.set("XDG_CONFIG_HOME", before);
    app().readVersionRecord();
}

// Under a manager that tells frame extents the toolkit holds a first show
// back until it has them, so a window hidden meanwhile is never mapped.
bool showsWaitForTheManager() {
    GdkScreen* screen = gdk_screen_get_default();
    // The hint exists only under X11; with another backend, or with no screen, the answer is
    // false.
    return screen && GDK_IS_X11_SCREEN(screen) &&
           gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"));
}

// The server maps a window shown and hidden at once only after the hide; the
// toolkit takes that late map for a show. The window must stay hidden, be
// taken for hidden, and come back on the next Show().
TEST(AppWindows, AWindowHiddenBeforeItsMapArrivesStaysHiddenAndShowsAgain) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Mapped late", wxDefaultPosition, wxSize(300, 200));
    // One entry for each show event, true for shown. Only the last is compared, so the number of
    // events in between is left open.
    std::vector<bool> heard;
    frame->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        heard.push_back(event.IsShown());
        event.Skip();
    });
    {
        // The watch has to be in place before Show(), or it could miss the map.
        vorn::testing_support::TopLevelMapWatch map(frame);
        frame->Show();
        frame->Hide();
        // Under such a manager the map never comes for a window hidden this soon, and waiting for
        // it would run into the time limit.
        if (!showsWaitForTheManager()) {
            ASSERT_TRUE(runLoopUntil([&] { return map.mapped(); }));
        }
    }
    EXPECT_FALSE(frame->IsShown());
    // Asked of GTK as well, because the toolkit's own flag and the widget's state could disagree
    // after the late map.
    EXPECT_FALSE(gtk_widget_get_visible(frame->GetHandle()));
    ASSERT_FALSE(heard.empty());
    EXPECT_FALSE(heard.back()) << "the window's own handlers last heard that it is hidden";

    {
        vorn::testing_support::TopLevelMapWatch map(frame);
        // Show() returns false when the window already counts as shown, so true proves that the
        // late map did not change the toolkit's view.
        EXPECT_TRUE(frame->Show()) << "taken for hidden, so the show is done";
        ASSERT_TRUE(runLoopUntil([&] { return map.mapped(); }));
    }
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(gtk_widget_get_visible(frame->GetHandle()));
    EXPECT_TRUE(heard.back());
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(frame));
}

// A second right click soon after the first comes from the toolkit as a
// double click only: a window that takes no double click gets a context menu
// event for it as for the first click; one that takes it gets none.
TEST(AppWindows, AQuickSecondRightClickOpensTheContextMenuAgain) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Right clicks", wxPoint(40, 40), wxSize(400, 200));
    // The panels lie side by side, each 200 wide, so the same point in both is 200 pixels apart.
    auto* plain = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 200));
    auto* own = new wxPanel(frame, wxID_ANY, wxPoint(200, 0), wxSize(200, 200));
    int plainMenus = 0, ownMenus = 0, ownDoubleClicks = 0;
    wxPoint menuAt;
    plain->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent& event) {
        ++plainMenus;
        menuAt = event.GetPosition();
    });
    own->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++ownMenus; });
    // The handler does not skip the event, which is how this window takes the double click for
    // itself.
    own->Bind(wxEVT_RIGHT_DCLICK, [&](wxMouseEvent&) { ++ownDoubleClicks; });
    {
        vorn::testing_support::TopLevelMapWatch map(frame);
        frame->Show();
        ASSERT_TRUE(runLoopUntil([&] { return map.mapped(); }));
    }
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, and so does the position in the context menu
    // event compared below.
    const wxPoint inPlain = plain->ClientToScreen(wxPoint(100, 100));
    sim.MouseMove(inPlain);
    // The move takes effect through the window system; a click sent before the pointer has arrived
    // could land elsewhere.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == inPlain; }));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // Waits for at least two, and the next line then asks for exactly two.
    EXPECT_TRUE(runLoopUntil([&] { return plainMenus >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(plainMenus, 2);
    EXPECT_EQ(menuAt, inPlain) << "the menu opens where the click was";

    // Far from the last clicks: a first click again.
    sim.MouseMove(own->ClientToScreen(wxPoint(100, 100)));
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(runLoopUntil([&] { return ownDoubleClicks >= 1; }, std::chrono::seconds(30)));
    // A second menu would come without any sign to wait for, so the loop gets a little more time
    // before the counts are compared.
    runLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(ownDoubleClicks, 1);
    EXPECT_EQ(ownMenus, 1) << "the window took its double click: no second menu";
    EXPECT_EQ(plainMenus, 2);
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(frame));
}

}  // namespace
}  // namespace vorn::gui::wx
