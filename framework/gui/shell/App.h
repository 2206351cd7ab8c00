#pragma once
// The application object's base: the GUI toolkit's application with the
// call-after queue (parameterless signals raised later on the GUI thread,
// from any thread), event-filter listeners, the focus and exit signals, the
// colour theme the application runs with, the one worker thread, the
// exception policy of event handlers, start-up diagnostics and the relaunch
// of the program when the application object goes.

#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <atomic>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class wxEvtHandler;
class wxWindow;
class wxDialog;

namespace vorn {
class ISettings;
class RunnableThread;
}  // namespace vorn

namespace vorn::gui::wx {

class App : public wxApp {
public:
    App();
    ~App() override;

    // Raised by OnExit.
    Signal<> exitSignal;
    // The previous focus window, then the new one.
    Signal<wxWindow*, wxWindow*> focusChanged;
    // Raised for every application activation event the event filter sees
    // (true: activated), unless a listener answered for the event.
    Signal<bool> activeChanged;

    // The running application: null, or throwing InternalException
    // "App pointer invalid", when there is none.
    static App* instancePointer();
    static App& instance();
    // The running application's settings; throws as instance() does.
    static ISettings& settings();

    // Queues one raising of the signal for the GUI thread, if it still
    // exists then; calls run in the order queued. Any thread.
    bool callAfter(const Signal<>& signal);
    // The same, unless that signal already waits among the calls not yet
    // taken up by the GUI thread.
    bool callAfterOnce(const Signal<>& signal);

    // An event-filter listener: handler(context, event) answers -1 to leave
    // the event to others. The most recently added listener is asked first.
    struct Listener {
        void* context = nullptr;
        int (*handler)(void* context, wxEvent& event) = nullptr;
        bool operator==(const Listener& other) const = default;
    };
    void addListener(const Listener& listener);
    void removeListener(const Listener& listener);

    wxWindow* focusWindow() const { return m_focusWindow.get(); }
    wxWindow* previousFocusWindow() const { return m_previousFocusWindow.get(); }

    // The colour theme, decided once at start-up from the user's settings.
    enum ColourThemeMode : int { NoColourTheme = 0, DarkColourTheme = 1, LightColourTheme = 2 };
    void setColourThemeMode(int mode) { m_colourThemeMode = mode; }
    int colourThemeMode() const { return m_colourThemeMode; }
    // A light or dark colour theme is active (false without an application).
    static bool hasColourTheme();
    static bool isDarkTheme();
    // With a theme, a theme border becomes a simple border; the default form
    // also gives a simple border to a style without border bits.
    static long adjustBorderForTheme(long style);
    static long adjustBorderForThemeDefault(long style);
    // GTK draws every window class from the theme already; nothing to adapt.
    static void applyThemeToWindowClasses() {}

    // The application's worker thread, started on first use.
    RunnableThread& runnableThread();
    // Asks the worker thread, when there is one, to stop.
    void stopRunnableThread();

    // Asks the top window to close as its close box would (a close it may
    // veto), as the desktop does at the end of a session. A modal box runs a
    // loop of its own inside the main one and would be destroyed under it:
    // the boxes shown are ended first, innermost first, each as its Cancel
    // would end it, and the top window is asked once control is back in the
    // main loop.
    void requestClose();
    // Asks the top window to close; when it agrees, the program is started
    // again once this object is destroyed.
    void requestRestart();
    // The relaunch requests carried out by the destructor.
    static void setRelaunch(bool on);
    static void setRelaunchElevated(bool on);
    static bool relaunchRequested();
    static bool relaunchElevatedRequested();

    // The start-up lines of the diagnostic log (product, version, system,
    // processor features). The static form serves a run that ends before
    // the application object exists.
    void logSystemInfo();
    static void logSystemInfo(const String& productName, const String& version);

    // Slots for the program's application class.
    virtual void closeSplash() {}
    virtual void collectFileKinds(std::vector<String>& kinds) {}
    virtual ISettings& settingsStore();
    virtual String temporaryFileName(const String& prefix);
    virtual void checkForUpdates() {}
    virtual void checkForUpdatesNotify() {}
    virtual void checkForUpdatesSilently() {}
    // The version that last ran for the user, kept in the registry under
    // HKEY_CURRENT_USER "Software\ZOL\Calvix\version", value "current".
    // Read by the constructor: the program's own version from its version
    // resource, the stored one (empty when missing or unreadable). Stored
    // by the destructor when the program has a version and it differs from
    // the stored one. Neither throws.
    virtual void readVersionRecord();
    virtual void storeVersionRecord();
    const String& lastRunVersion() const { return m_lastRunVersion; }
    const String& currentVersion() const { return m_currentVersion; }
    // For a program without a version resource.
    void setCurrentVersion(const String& version) { m_currentVersion = version; }
    static const String& versionRecordKey();

    // How an escaping exception is shown, with the box's title ("Error" for
    // the warning, "Unhandled exception" for the error). The warning answers
    // nothing; the error prompt answers wxID_ABORT, wxID_RETRY or
    // wxID_IGNORE. The program and tests replace them; null puts the
    // toolkit's message boxes back.
    using WarningPrompt = void (*)(const String& title, const String& message);
    using ErrorPrompt = int (*)(const String& title, const String& text);
    static void setExceptionPrompts(WarningPrompt warning, ErrorPrompt error);

    // Asked before every modal dialog of the process is shown (the toolkit's
    // modal-dialog hook: boxes, dialogs, file and folder choosers): wxID_NONE
    // lets it show; any other id refuses it, and its ShowModal answers that
    // id at once without showing anything. One hook; null lets all show.
    using ModalRefusal = int (*)(wxDialog* dialog);
    static void setModalRefusal(ModalRefusal hook);
    // The same rule for a dialog shown without a loop of its own (a wizard
    // shown modeless): true when the hook refuses it, and it must not show.
    static bool refusesModeless(wxDialog* dialog);

    // Told each time an event loop becomes the active one: a modal dialog's
    // as it starts, the one below it again as that one ends. One hook.
    using LoopActivated = void (*)(wxEventLoopBase* loop);
    static void setLoopActivated(LoopActivated hook);
    void OnEventLoopEnter(wxEventLoopBase* loop) override;

    // Rethrown by OnExceptionInMainLoop (the program ends) unless cleared.
    bool rethrowMainLoopExceptions = true;

    int OnExit() override;
    // Also stops the threads that post to the application (the animation
    // timers): the toolkit forgets the application object right after this,
    // before its destructor runs, and a post in between would find none.
    void CleanUp() override;
    bool OnExceptionInMainLoop() override;
    // Every handler call: a system-colours-changed event handled by the top
    // window raises systemColoursChanged (framework/core/ColourGroups.h)
    // once per call, not again from inside its slots.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
    // Every event: the listeners first (the first answer other than -1 is
    // the result and ends the filtering), then the focus tracking and the
    // activation signal; -1 otherwise.
    int FilterEvent(wxEvent& event) override;

private:
    class CloseRequest;
    struct QueuedCall {
        SignalProxy<> signal;
        // The signal's identity while it lives.
        const void* identity = nullptr;
    };
    bool queueCall(const Signal<>& signal, bool once);
    void runCallQueue();
    void trackFocus(wxEvent& event);
    void relaunchIfRequested();

    std::vector<Listener> m_listeners;
    // Weak: a window that goes while it holds the focus sends no kill-focus
    // event, and commands ask for the focus window long after.
    wxWeakRef<wxWindow> m_focusWindow;
    wxWeakRef<wxWindow> m_previousFocusWindow;

    // Nodes move between the lists by splicing, so queueing allocates only
    // when the pool runs dry (64 more nodes at a time).
    std::mutex m_queueLock;
    std::list<QueuedCall> m_pool;
    std::list<QueuedCall> m_incoming;
    std::list<QueuedCall> m_runList;  // the GUI thread's
    std::atomic<int> m_pending{0};
    // The hidden window of the wake-ups.
    std::unique_ptr<wxEvtHandler> m_signalWindow;

    String m_lastRunVersion;
    String m_currentVersion;
    int m_colourThemeMode = NoColourTheme;
    std::unique_ptr<RunnableThread> m_worker;
    std::unique_ptr<CloseRequest> m_closeRequest;
};

}  // namespace vorn::gui::wx
