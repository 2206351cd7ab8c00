#pragma once
// The program's single top-level window. This first layer has the title,
// the File menu with its last entry (Exit), the status bar, the window
// geometry kept in the user settings, and the close and destruction paths.
//
// It is also the hub through which worker threads, the session of the open
// calibration and the frame's own parts reach the GUI thread: status
// messages and package openings travel as signal proxies posted to the
// message-delegate server, a definition opening from a worker waits for the
// GUI thread, and files dropped on the frame or named on the command line
// go through one file-open dispatch.

#include "app/core/TabButtons.h"
#include "app/mediator/EcuMediatorHost.h"
#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/Frame.h"

#include <wx/dnd.h>
#include <wx/frame.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {
class Archive;
class CommandHistory;
}
namespace vorn::gui::wx {
class MenuBar;
class MenuPopup;
}  // namespace vorn::gui::wx
namespace vorncom {
class IEcuMediator;
}

class AppMainFrame;
class EcuMediator;
class Session;
class StatusBar;

// Where the frame's status messages end up on the GUI thread (the ECU
// session mediator's sink).
class IStatusMessageSink {
public:
    virtual ~IStatusMessageSink() = default;
    virtual void statusMessage(const vorn::String& text, int level, bool flag) = 0;
};

// The frame's file drop target: lets pending GUI events run, then hands the
// drop to the frame's file-open dispatch through its files-dropped signal
// and accepts it.
class AppMainFrameFileDropTarget : public wxFileDropTarget {
public:
    explicit AppMainFrameFileDropTarget(AppMainFrame* frame);
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    vorn::Signal<int, int, const wxArrayString&> filesDropped;

private:
    vorn::GuardedPtr<AppMainFrame> m_frame;
};

// What the main frame needs to know of the run that makes it, handed over
// at construction so that the frame does not reach back into the
// application object.
struct AppMainFrameContext {
    // The program's name and version, as the title shows them.
    vorn::String title;
    // Runs that make help pages and automation runs show no boxes of their own.
    bool helpGenRun = false;
    bool automationMode = false;
};

class AppMainFrame : public vorn::gui::wx::Frame, public IEcuMediatorHost {
public:
    explicit AppMainFrame(AppMainFrameContext context);
    ~AppMainFrame() override;

    // The main frame, or null.
    static AppMainFrame* instance();
    // Sets the text of status pane 0 when there is a status bar.
    static void setMainStatusText(const vorn::String& text);

    // The title: the calibration's part (none yet), then the program's name
    // and version.
    void updateTitle();
    // Geometry into the user settings, which are then saved; and back.
    void saveWindowState();
    void restoreWindowState();
    void shutDown();

    vorn::gui::wx::MenuPopup* fileMenu() const { return m_fileMenu; }
    vorn::gui::wx::Action& exitAction() { return m_exit; }
    vorn::gui::wx::Action& undoAction() { return m_undo; }
    vorn::gui::wx::Action& redoAction() { return m_redo; }
    bool closing() const { return m_closing; }

    // ---- signals the frame makes for itself ----
    vorn::Signal<vorn::String, int, bool> statusSignal;
    vorn::Signal<vorn::String> packageOpenSignal;
    vorn::Signal<Session*> sessionChanged;
    // The menus that list ECU objects were rebuilt.
    vorn::Signal<> objectMenusRebuilt;
    // The deferred update after changes of the user-wizard model ran.
    vorn::Signal<> wizardsUpdated;

    // ---- file-open dispatch ----
    // Every path is offered to the ECU definition prompt first; package
    // files open from a temporary copy once the drop is over. False for a
    // path no handler took.
    void openFiles(int x, int y, const wxArrayString& paths);
    bool openFile(const vorn::String& path);
    // ".CalvixPkg" and the older ".qvpkg", in any case.
    static bool isPackageFile(const vorn::String& path);
    // Opens the package at path; the installation of packages is given by
    // setPackageOpener.
    void openPackage(const vorn::String& path);
    void setPackageOpener(std::function<void(const vorn::String&)> opener) { m_packageOpener = std::move(opener); }
    AppMainFrameFileDropTarget* fileDropTarget() const { return m_dropTarget; }

    // ---- hand-offs ----
    // Opens the definition of the identity on the GUI thread. From another
    // thread it waits for the GUI thread (at most timeout) and throws
    // vorn::SendDelegateFailure when the hand-off failed.
    bool openVyn(const vorncom::EcuIdentity& identity,
                 std::chrono::milliseconds timeout = vorn::MessageDelegateServer::kSendTimeout);
    void setVynOpener(std::function<bool(const vorncom::EcuIdentity&)> opener) { m_vynOpener = std::move(opener); }
    // On the GUI thread the message goes to the status sink (without one, to
    // the status bar); from any other thread it is posted and repeated on
    // the GUI thread, in order.
    void statusMessage(const vorn::String& text, int level = 0, bool flag = false);
    void commsMessage(const vorn::String& text, vorncom::CommsMsgLevel level, bool flag);
    void setStatusSink(IStatusMessageSink* sink) { m_statusSink = sink; }

    // ---- session ----
    // The ECU session mediator the frame made and owns for its whole life.
    EcuMediator* ecuMediator() const { return m_ecuMediator.get(); }
    // The mediator the frame's session and commands use: its own unless
    // another is set (null puts its own back).
    void setMediator(vorncom::IEcuMediator* mediator);
    vorncom::IEcuMediator* mediator() const { return m_mediator; }
    // A new session from the mediator's current calibration; it replaces
    // and releases the previous one.
    void newSession();
    // The mediator closes the ECU connection and waits for the close.
    void closeConnectionAndWait();

    // ---- the mediator's requests ----
    void refreshTitleAndPage() override;
    void refreshTitle() override;
    void updateActionStates() override;
    wxWindow* dialogParent() override { return this; }
    Session* session() const { return m_session.get(); }
    void connectSignals(Session* session);
    void rebuildObjectMenus();

    // ---- status bar ----
    StatusBar* statusBar() const { return m_statusBar; }

    // ---- tab buttons ----
    // Drops the previous tab-button actions, then makes one per row, labelled
    // with the row's file name without extensions, that opens the row's path.
    void rebuildTabButtons(const TabButtonList& rows);
    vorn::gui::wx::MenuPopup* tabButtonMenu() const { return m_tabButtonMenu; }
    const std::vector<std::unique_ptr<vorn::gui::wx::Action>>& tabButtonActions() const { return m_tabButtons; }
    // With a session: the busy cursor, and the path as a one-element list to
    // the tab loading given by setTabLoader.
    void openTabFile(const vorn::String& path);
    void setTabLoader(std::function<void(const std::vector<vorn::String>&)> loader) { m_tabLoader = std::move(loader); }

    // ---- full screen ----
    uint32_t fullScreenOptions() const { return m_fullScreenOptions; }
    // Sets or clears one option; in full screen a change applies at once.
    void setFullScreenOption(uint32_t option, bool on);
    // Caption and border always go; the bars go unless their option is set.
    void setFullScreenMode(bool on);
    bool isFullScreenMode() const { return IsFullScreen(); }
    // The element "fullscreenopt" of the workspace; whether it was entered.
    bool archiveFullScreenOptions(vorn::Archive& archive);

    // ---- undo ----
    void setUndoHistory(vorn::CommandHistory* history);
    // The history's step inside a freeze of the frame and a change batch of
    // the current calibration.
    void undo();
    void redo();

    // ---- periodic work ----
    // One change of the user-wizard model: the first posts one deferred
    // update, later ones are dropped until it has run.
    void wizardModelChanged();
    // One beat of the animation timer: the frame's update, then every 52nd
    // beat the diagnostic log is flushed.
    void animationTick();
    virtual void frameUpdate() {}

    // Settings as booleans: through the application's settings store
    // (default true), and from the user settings with the caller's default.
    static bool appBoolSetting(const vorn::String& key);
    static bool userBoolSetting(const vorn::String& key, bool defaultValue);

private:
    void buildMenuBar();
    void onClose(wxCloseEvent& event);
    void reportSettingsFailure(const char* logPattern, const char* message, const vorn::String& detail);
    void showStatusMessage(const vorn::String& text, int level, bool flag);
    void updateUndoActions();
    void runHistoryStep(bool undo);

    // The command table's one action so far: File, Exit.
    vorn::gui::wx::Action m_exit;
    vorn::gui::wx::MenuBar* m_menuBar = nullptr;
    vorn::gui::wx::MenuPopup* m_fileMenu = nullptr;
    AppMainFrameContext m_context;
    bool m_helpGenRun = false;
    bool m_closing = false;
    // Bit 0 keeps the status bar, 1 the menu bar, 2 the tool bar, 3 the
    // docked windows in full-screen mode.
    uint32_t m_fullScreenOptions = 0x0B;
    StatusBar* m_statusBar = nullptr;
    vorn::gui::wx::MenuPopup* m_tabButtonMenu = nullptr;
    std::vector<std::unique_ptr<vorn::gui::wx::Action>> m_tabButtons;
    std::function<void(const std::vector<vorn::String>&)> m_tabLoader;

    vorn::gui::wx::Action m_undo;
    vorn::gui::wx::Action m_redo;
    AppMainFrameFileDropTarget* m_dropTarget = nullptr;
    std::unique_ptr<EcuMediator> m_ecuMediator;
    vorncom::IEcuMediator* m_mediator = nullptr;
    IStatusMessageSink* m_statusSink = nullptr;
    std::shared_ptr<Session> m_session;
    vorn::CommandHistory* m_history = nullptr;
    std::function<void(const vorn::String&)> m_packageOpener;
    std::function<bool(const vorncom::EcuIdentity&)> m_vynOpener;
    bool m_wizardUpdatePending = false;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_animTimer;
    std::vector<vorn::SignalConnection> m_connections;
    std::vector<vorn::SignalConnection> m_sessionConnections;
};

// A new main session over the mediator's ECU session object.
std::shared_ptr<Session> makeSession(EcuMediator* mediator);

