#include "framework/gui/shell/App.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ToolkitSettings.h"
#include "framework/platform/ProcessorFeatures.h"
#include "framework/services/shell/Elevation.h"
#include "framework/services/system/FileVersionInfo.h"
#include "framework/services/system/Process.h"
#include "framework/services/system/Registry.h"
#include "framework/services/threads/RunnableThread.h"

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/platinfo.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <typeinfo>
#include <utility>

namespace vorn::gui::wx {

namespace {

wxDEFINE_EVENT(VORN_EVT_CALL_QUEUE, wxThreadEvent);

constexpr std::size_t kPoolGrowth = 64;
constexpr long kBorderMask = 0x1F200000;
constexpr long kThemeBorder = 0x10000000;
constexpr long kSimpleBorder = 0x02000000;

std::atomic<App*> g_app{nullptr};
std::atomic<bool> g_relaunch{false};
std::atomic<bool> g_relaunchElevated{false};

void showWarning(const String& title, const String& message) {
    wxMessageBox(message, title, wxOK | wxICON_WARNING, nullptr);
}

int askAbortRetryIgnore(const String& title, const String& text) {
    wxMessageDialog box(nullptr, text, title, wxYES_NO | wxCANCEL | wxICON_ERROR);
    box.SetYesNoCancelLabels(tr("&Abort"), tr("&Retry"), tr("&Ignore"));
    switch (box.ShowModal()) {
    case wxID_NO: return wxID_RETRY;
    case wxID_CANCEL: return wxID_IGNORE;
    default: return wxID_ABORT;
    }
}

App::WarningPrompt g_warningPrompt = &showWarning;
App::ErrorPrompt g_errorPrompt = &askAbortRetryIgnore;

// A top-level window hidden before the X server's map of its show reached the
// toolkit is taken for shown again when that map arrives, though it stays
// hidden; a later Show() would then do nothing and the window could never be
// brought back. Such a show is undone before anything hears of it.
bool undoStaleShow(wxEvent& event) {
    if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown()) return false;
    auto* top = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (!top || !top->IsShown()) return false;
    GtkWidget* widget = top->GetHandle();
    if (!widget || gtk_widget_get_visible(widget)) return false;
    top->Hide();
    return true;
}

// Where a top-level window lies as the toolkit keeps it, after the window
// manager moved or restacked it: GTK's toolkit takes the decorations off the
// position it is told with a size it caches for each kind of window, and a
// window of the same kind that closes (a prompt) can leave that at nothing;
// the window then seems to lie where its client area begins, a title bar
// lower than it is, and its saved place and what is centred on it follow.
// Its frame's corner is its client area's less its own decorations, which it
// knows apart from that cache.
void keepTopLevelPosition(wxEvent& event) {
    if (event.GetEventType() != wxEVT_MOVE) return;
    auto* top = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (!top || top->IsMaximized() || top->IsFullScreen()) return;
    GtkWidget* widget = top->GetHandle();
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!window || !gdk_window_is_visible(window)) return;
    // Until the manager has told the window of its frame the toolkit asks
    // GTK, which knows no better.
    const auto& decor = top->m_decorSize;
    if (decor.left == 0 && decor.top == 0 && decor.right == 0 && decor.bottom == 0) return;
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const wxPoint corner(x - decor.left, y - decor.top);
    if (corner == wxPoint(top->m_x, top->m_y)) return;
    top->m_x = corner.x;
    top->m_y = corner.y;
    static_cast<wxMoveEvent&>(event).SetPosition(corner);
}

// The double click being handed to its window from the filter, which lets
// it through untouched then.
const wxEvent* g_redispatched = nullptr;

// The toolkit takes a right press soon after another for a double click and
// sends only the double click, where a single right press that no window
// takes is followed by a context menu event. A window opening its menu on
// that event then missed a quick second right click (a user choosing from
// the menu and clicking again in place). A right double click no window
// takes is followed by the same event. Event_Skip for any other event, else
// whether the click or its menu event was taken, as the toolkit reports a
// single press.
int rightDoubleClickMenu(wxEvent& event) {
    if (event.GetEventType() != wxEVT_RIGHT_DCLICK) return wxEventFilter::Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!window) return wxEventFilter::Event_Skip;
    bool taken = false;
    {
        const wxEvent* outer = g_redispatched;
        g_redispatched = &event;
        struct Reset {
            const wxEvent* outer;
            ~Reset() { g_redispatched = outer; }
        } reset{outer};
        taken = window->GetEventHandler()->ProcessEvent(event);
    }
    if (!taken && !window->IsBeingDeleted()) {
        const wxPoint at = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, window->GetId(), at);
        menu.SetEventObject(window);
        taken = window->HandleWindowEvent(menu);
    }
    return taken ? wxEventFilter::Event_Processed : wxEventFilter::Event_Ignore;
}

}  // namespace

// Knows the modal boxes shown (the toolkit tells every hook), and carries out
// a close request step by step from a timer, which also runs inside the
// boxes' loops.
class App::CloseRequest : public wxTimer, public wxModalDialogHook {
public:
    explicit CloseRequest(App& app) : m_app(app) { Register(); }
    ~CloseRequest() override {
        Stop();
        Unregister();
    }

    void request() {
        m_pending = true;
        step();
        if (m_pending && !IsRunning()) Start(50);
    }

    void Notify() override { step(); }

    static ModalRefusal refusal;

protected:
    int Enter(wxDialog* dialog) override {
        // A refused dialog never shows, so it has no loop to end and no Exit.
        if (refusal)
            if (const int answer = refusal(dialog); answer != wxID_NONE) return answer;
        m_boxes.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        std::erase(m_boxes, dialog);
        if (m_asked == dialog) m_asked = nullptr;
    }

private:
    void step() {
        if (!m_pending) {
            Stop();
            return;
        }
        if (!m_boxes.empty()) {
            // Each box is asked once; its loop then returns to the one below.
            wxDialog* box = m_boxes.back();
            if (box != m_asked) {
                m_asked = box;
                endBox(box);
            }
            return;
        }
        if (wxEventLoopBase::GetActive() != m_app.GetMainLoop()) return;
        m_pending = false;
        Stop();
        if (wxWindow* top = m_app.GetTopWindow()) top->Close(false);
    }

    static void endBox(wxDialog* box) {
        // GTK runs its own message dialog, which a toolkit close does not
        // reach: it is answered as its close button would answer it.
        if (dynamic_cast<wxMessageDialog*>(box)) {
            if (box->m_widget && GTK_IS_DIALOG(box->m_widget))
                gtk_dialog_response(GTK_DIALOG(box->m_widget), GTK_RESPONSE_DELETE_EVENT);
            return;
        }
        box->Close(false);
    }

    App& m_app;
    bool m_pending = false;
    // The modal boxes shown, innermost last, and the one asked to end.
    std::vector<wxDialog*> m_boxes;
    wxDialog* m_asked = nullptr;
};

App::App() : m_signalWindow(std::make_unique<wxEvtHandler>()), m_closeRequest(std::make_unique<CloseRequest>(*this)) {
    installColourServices();
    m_pool.resize(kPoolGrowth);
    m_signalWindow->Bind(VORN_EVT_CALL_QUEUE, [this](wxThreadEvent&) { runCallQueue(); });
    g_app.store(this);
    readVersionRecord();
}

App::~App() {
    m_closeRequest.reset();
    App* self = this;
    g_app.compare_exchange_strong(self, nullptr);
    stopRunnableThread();
    AnimTimer::shutdownAll();
    {
        // Calls that never ran are dropped with the queue.
        std::lock_guard lock(m_queueLock);
        m_pool.splice(m_pool.end(), m_runList);
    }
    m_signalWindow.reset();
    storeVersionRecord();
    if (m_worker) m_worker->stopAndJoin();
    relaunchIfRequested();
    m_worker.reset();
}

void applyProgramToolkitSettings() {
    // Sent to every window, update-UI events cost each idle pass a walk of
    // the whole window tree; the windows that follow state with them say so.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetUpdateInterval(kUpdateUiInterval);
}

App* App::instancePointer() { return g_app.load(); }

App& App::instance() {
    App* app = g_app.load();
    if (!app) throw InternalException(String("App pointer invalid"));
    return *app;
}

ISettings& App::settings() { return instance().settingsStore(); }

ISettings& App::settingsStore() {
    if (Settings* settings = appSettingsObject()) return *settings;
    throw InternalException(String("App settings not set"));
}

String App::temporaryFileName(const String& prefix) { return GenerateTemporaryFileName(prefix, String()); }

bool App::callAfter(const Signal<>& signal) { return queueCall(signal, false); }

bool App::callAfterOnce(const Signal<>& signal) { return queueCall(signal, true); }

bool App::queueCall(const Signal<>& signal, bool once) {
    const void* identity = signal.impl();
    {
        std::lock_guard lock(m_queueLock);
        bool waiting = false;
        if (once) {
            for (const QueuedCall& call : m_incoming) {
                // The signal being queued lives, so a waiting call whose
                // signal is gone is another one.
                if (!call.signal.expired() && call.identity == identity) {
                    waiting = true;
                    break;
                }
            }
        }
        if (!waiting) {
            if (m_pool.empty()) m_pool.resize(kPoolGrowth);
            m_pool.front().signal = SignalProxy<>(signal);
            m_pool.front().identity = identity;
            m_incoming.splice(m_incoming.end(), m_pool, m_pool.begin());
        }
        m_pending.exchange(1);
    }
    // Every call posts its own wake-up, as the hidden window's message did.
    m_signalWindow->QueueEvent(new wxThreadEvent(VORN_EVT_CALL_QUEUE));
    return true;
}

void App::runCallQueue() {
    if (m_pending.load() == 0) return;
    {
        std::lock_guard lock(m_queueLock);
        m_pending.exchange(0);
        m_runList.splice(m_runList.end(), m_incoming);
    }
    while (!m_runList.empty()) {
        SignalProxy<> signal;
        {
            std::lock_guard lock(m_queueLock);
            QueuedCall& call = m_runList.front();
            signal = std::move(call.signal);
            call = QueuedCall();
            m_pool.splice(m_pool.begin(), m_runList, m_runList.begin());
        }
        // An exception leaves the rest on the run list for the next wake-up.
        signal();
    }
}

void App::addListener(const Listener& listener) {
    std::erase(m_listeners, listener);
    m_listeners.insert(m_listeners.begin(), listener);
}

void App::removeListener(const Listener& listener) { std::erase(m_listeners, listener); }

bool App::hasColourTheme() {
    const App* app = g_app.load();
    return app && app->m_colourThemeMode != NoColourTheme;
}

bool App::isDarkTheme() {
    const App* app = g_app.load();
    return app && app->m_colourThemeMode == DarkColourTheme;
}

long App::adjustBorderForTheme(long style) {
    if (hasColourTheme() && (style & kBorderMask) == kThemeBorder) return (style & ~kBorderMask) | kSimpleBorder;
    return style;
}

long App::adjustBorderForThemeDefault(long style) {
    if (hasColourTheme() && ((style & kBorderMask) == kThemeBorder || (style & kBorderMask) == 0))
        return (style & ~kBorderMask) | kSimpleBorder;
    return style;
}

RunnableThread& App::runnableThread() {
    if (!m_worker) {
        m_worker = std::make_unique<RunnableThread>();
        m_worker->start();
    }
    return *m_worker;
}

void App::stopRunnableThread() {
    if (m_worker) m_worker->requestStop();
}

void App::requestClose() {
    if (m_closeRequest) m_closeRequest->request();
}

void App::requestRestart() {
    wxWindow* top = GetTopWindow();
    if (top && top->Close(false)) g_relaunch.store(true);
}

void App::setRelaunch(bool on) { g_relaunch.store(on); }
void App::setRelaunchElevated(bool on) { g_relaunchElevated.store(on); }
bool App::relaunchRequested() { return g_relaunch.load(); }
bool App::relaunchElevatedRequested() { return g_relaunchElevated.load(); }

void App::relaunchIfRequested() {
    if (!g_relaunchElevated.load() && !g_relaunch.load()) return;
    // The arguments travel as a vector: quoting them into one command line
    // would let the receiving side split them differently.
    std::vector<String> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    if (arguments.empty()) return;
    try {
        if (g_relaunchElevated.load()) {
            String error;
            const String program = arguments.front();
            arguments.erase(arguments.begin());
            if (!runElevated(program, arguments, &error)) logging::error(String("Relaunch elevated: ") + error);
        } else {
            startDetachedProcess(arguments);
        }
    } catch (const std::exception& e) {
        logging::error(String("Relaunch: ") + String(e.what()));
    }
}

void App::logSystemInfo() { logSystemInfo(String(GetAppDisplayName()), m_currentVersion); }

void App::logSystemInfo(const String& productName, const String& version) {
    if (!logging::Logger::isInstalled()) return;
    const char* bits = sizeof(void*) == 8 ? " (64 Bit)" : " (32 Bit)";
    logging::info(productName + " Version: " + version + bits);
    const wxPlatformInfo& platform = wxPlatformInfo::Get();
    logging::info(String(platform.GetOperatingSystemFamilyName()) + " " +
                  wxString::Format("%d.%d.%d", platform.GetOSMajorVersion(), platform.GetOSMinorVersion(),
                                 platform.GetOSMicroVersion()));
    logging::info(String(wxGetOsDescription()));
    const platform::ProcessorFeatureWords words = platform::processorFeatures();
    logging::info(String("SSE Supported: ") + (platform::hasSse(words) ? "Yes" : "No"));
    logging::info(String("SSE2 Supported: ") + (platform::hasSse2(words) ? "Yes" : "No"));
}

const String& App::versionRecordKey() {
    static const String key = joinRegistryPath(
        joinRegistryPath(joinRegistryPath(String("Software"), String("ZOL")), String("Calvix")), String("version"));
    return key;
}

void App::readVersionRecord() {
    FileVersionInfo info;
    m_currentVersion = info.loadModule(nullptr) ? info.versionText() : String();
    m_lastRunVersion.clear();
    try {
        RegistryKey key(HKEY_CURRENT_USER);
        if (key.openSubKey(versionRecordKey())) {
            key.open(versionRecordKey(), KEY_READ | KEY_WRITE);
            bool ok = false;
            String stored = key.queryValue(String("current"), &ok).toString(String(), &ok);
            if (ok) m_lastRunVersion = stored;
        }
    } catch (const std::exception&) {
        // No record of a previous run.
    }
}

void App::storeVersionRecord() {
    if (m_currentVersion.empty() || m_currentVersion == m_lastRunVersion) return;
    try {
        RegistryKey key(HKEY_CURRENT_USER);
        key.create(versionRecordKey(), KEY_READ | KEY_WRITE);
        key.setValue(String("current"), RegistryValue(m_currentVersion));
    } catch (const std::exception&) {
        // The record is a courtesy: a registry that cannot be written costs
        // nothing but the note of this run.
    }
}

void App::CleanUp() {
    // Its timer must not outlive the toolkit.
    m_closeRequest.reset();
    wxApp::CleanUp();
    AnimTimer::shutdownAll();
}

int App::OnExit() {
    exitSignal();
    return wxApp::OnExit();
}

bool App::OnExceptionInMainLoop() {
    if (rethrowMainLoopExceptions) throw;
    return wxApp::OnExceptionInMainLoop();
}

namespace {
App::LoopActivated g_loopActivated = nullptr;
}

void App::setLoopActivated(LoopActivated hook) { g_loopActivated = hook; }

App::ModalRefusal App::CloseRequest::refusal = nullptr;

void App::setModalRefusal(ModalRefusal hook) { CloseRequest::refusal = hook; }

bool App::refusesModeless(wxDialog* dialog) {
    return CloseRequest::refusal && CloseRequest::refusal(dialog) != wxID_NONE;
}

void App::OnEventLoopEnter(wxEventLoopBase* loop) {
    wxApp::OnEventLoopEnter(loop);
    if (g_loopActivated) g_loopActivated(loop);
}

void App::setExceptionPrompts(WarningPrompt warning, ErrorPrompt error) {
    g_warningPrompt = warning ? warning : &showWarning;
    g_errorPrompt = error ? error : &askAbortRetryIgnore;
}

void App::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
    // Slots repaint, and a repaint may make the toolkit send the notice again.
    static bool checking = false;
    if (!checking && event.GetEventType() == wxEVT_SYS_COLOUR_CHANGED) {
        checking = true;
        struct Clear {
            ~Clear() { checking = false; }
        } clear;
        const wxWindow* top = GetTopWindow();
        if (top && handler == static_cast<const wxEvtHandler*>(top)) systemColoursChanged()();
    }
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (const NonFatalException& e) {
        g_warningPrompt(tr("Error"), e.message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::filesystem::filesystem_error& e) {
        // A file or folder the command could not use is no fault of the
        // program: it is reported, naming it, and the program goes on.
        g_warningPrompt(tr("Error"), fromNativePath(e.what()));
    } catch (const std::exception& e) {
        const String text = tr("An exception occurred:\n\n%0\n\nType: %1\n\n"
                               "Abort terminates the program, Retry exits the program normally and "
                               "Ignore tries to continue.")
                                .arg(fromNativePath(e.what()))
                                .arg(String(typeid(e).name()));
        switch (g_errorPrompt(tr("Unhandled exception"), text)) {
        case wxID_RETRY:
            if (wxWindow* top = GetTopWindow()) top->Destroy();
            break;
        case wxID_IGNORE: break;
        default:
            logging::flush();
            std::abort();
        }
    }
}

int App::FilterEvent(wxEvent& event) {
    if (&event == g_redispatched) return wxApp::FilterEvent(event);
    if (undoStaleShow(event)) return Event_Processed;
    keepTopLevelPosition(event);
    // The list may change while a listener runs: a listener removed meanwhile
    // (a popup dismissed by an earlier one) may already be gone and is not
    // asked; one added meanwhile waits for the next event.
    const std::vector<Listener> listeners = m_listeners;
    for (const Listener& listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
        const int result = listener.handler(listener.context, event);
        if (result != -1) return result;
    }
    trackFocus(event);
    if (event.GetEventType() == wxEVT_ACTIVATE_APP) activeChanged(static_cast<wxActivateEvent&>(event).GetActive());
    if (const int menu = rightDoubleClickMenu(event); menu != Event_Skip) return menu;
    return wxApp::FilterEvent(event);
}

void App::trackFocus(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_SET_FOCUS && type != wxEVT_KILL_FOCUS) return;
    auto& focus = static_cast<wxFocusEvent&>(event);
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    wxWindow* gained = type == wxEVT_SET_FOCUS ? window : focus.GetWindow();
    wxWindow* lost = type == wxEVT_SET_FOCUS ? focus.GetWindow() : window;
    if (gained == m_focusWindow.get() && lost == m_previousFocusWindow.get()) return;
    m_focusWindow = gained;
    m_previousFocusWindow = lost;
    focusChanged(lost, gained);
}

}  // namespace vorn::gui::wx
