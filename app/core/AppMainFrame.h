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

#include "app/core/LoggingCommands.h"
#include "app/core/MainWindow.h"
#include "app/core/MenuVisibility.h"
#include "app/core/StatusBar.h"
#include "app/core/TabButtons.h"
#include "app/gui/mediator/EcuMediatorHost.h"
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
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {
class ActionConfigDialog;
class Archive;
class CommandHistory;
class MainDocumentPanel;
class WorkspaceDockArea;
class ZolButtonSidebar;
}
namespace vorn::gui::wx {
class AuiToolBar;
class MenuBar;
class MenuPopup;
class Notification;
}  // namespace vorn::gui::wx
class wxMenu;
class wxMenuItem;
namespace vorncom {
class EcuInstallHandler;
class IEcuMediator;
class MetaObject;
class Vyn;
}
namespace qvcore {
class EcuInfoDialog;
}

class AppActions;
class FrameCommands;
class WizardLibrary;
class AppMainFrame;
class AppScript;
struct AppScriptServices;
class MeasurementRateButton;
class NewCalWizard;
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
    // A link while the frame lives.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult defaultResult) override;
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
    // Whether the start-up has read the user settings from their files
    // (asked when the window state is restored); none: not read.
    std::function<bool()> userSettingsLoaded;
    // The update check after the update channel changed; none: no check.
    std::function<void()> checkForUpdates;
    // The run has a testing address for the update check (Help then offers
    // its check).
    bool updateTestAddress = false;
};

class AppMainFrame : public vorn::gui::wx::Frame, public MainWindow, public IEcuMediatorHost, public StatusBarHost {
public:
    explicit AppMainFrame(AppMainFrameContext context);
    ~AppMainFrame() override;

    // The main frame, or null.
    static AppMainFrame* instance();
    wxFrame* frameWindow() override { return this; }
    void playLog(const vorn::String& path) override;
    // Sets the text of status pane 0 when there is a status bar.
    static void setMainStatusText(const vorn::String& text);

    // The title: the calibration's part ("[Modified] ", the file name or
    // "Untitled" with the definition's name, the serial number, the
    // calibration's name), then the program's name and version. The window
    // title is set only when it changes.
    void updateTitle();
    // The calibration's part of the title; empty without one.
    static vorn::String titleBase(const vorn::String& fileName, bool hasCalibration, const vorn::String& definitionName,
                                  bool modified, const vorn::String& serialNumber, const vorn::String& calibrationName);
    // Geometry into the user settings, which are then saved; and back.
    void saveWindowState();
    // Also checks "actions/updateUseBetaChannel" by "update_use_beta_channel".
    void restoreWindowState();
    void shutDown();
    // The run's update check (none in a frame made without one).
    void requestUpdateCheck();

    vorn::gui::wx::MenuPopup* fileMenu() const { return m_fileMenu; }
    // The tool bar (null when it had no tool) and the measurement-rate
    // button at its end.
    vorn::gui::wx::AuiToolBar* toolBar() const { return m_toolBar; }
    MeasurementRateButton* measurementRateButton() const { return m_measurementRateButton; }
    // The command table, from construction to shutdown.
    AppActions* actions() const override { return m_actions.get(); }
    // The frame's commands, one class a menu, for the frame's whole life.
    FrameCommands& commands() { return *m_commands; }
    vorn::gui::wx::Action& exitAction();
    vorn::gui::wx::Action& undoAction();
    vorn::gui::wx::Action& redoAction();
    bool closing() const { return m_closing; }

    // ---- signals the frame makes for itself ----
    vorn::Signal<vorn::String, int, bool> statusSignal;
    vorn::Signal<vorn::String> packageOpenSignal;
    vorn::Signal<Session*> sessionChanged;
    // The menus that list ECU objects were rebuilt.
    vorn::Signal<> objectMenusRebuilt;
    // The deferred update after changes of the user-wizard model ran.
    vorn::Signal<> wizardsUpdated;
    // The commands' shortcuts changed (after start-up read them, and after
    // the shortcut dialog's OK).
    vorn::Signal<> commandsChanged;

    // ---- file-open dispatch ----
    // Dropped files and those named on the command line: only the first of
    // the list is handled, after the frame comes forward.
    void openFiles(int x, int y, const wxArrayString& paths);
    // By the file's kind (FileDrops.h): the ECU definition prompt first,
    // then the kinds by extension; a package installs from a temporary copy
    // once the drop is over. False for a path no handler took.
    bool openFile(const vorn::String& path);
    // ".CalvixPkg" and the older ".qvpkg", in any case.
    static bool isPackageFile(const vorn::String& path);
    // Opens the package at path; the installation of packages is given by
    // setPackageOpener.
    void openPackage(const vorn::String& path);
    void setPackageOpener(std::function<void(const vorn::String&)> opener) { m_packageOpener = std::move(opener); }
    // The package windows as the opener, with the frame's open definition and
    // calibration lent to them.
    void installPackageServices();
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
    EcuMediator* ecuMediator() const override { return m_ecuMediator.get(); }
    // The mediator the frame's session and commands use: its own unless
    // another is set (null puts its own back).
    void setMediator(vorncom::IEcuMediator* mediator);
    vorncom::IEcuMediator* mediator() const { return m_mediator; }
    // A new session from the mediator's current calibration; it replaces
    // and releases the previous one.
    void newSession();
    // The mediator closes the ECU connection and waits for the close.
    void closeConnectionAndWait() override;
    // The ECU commands' connect (the mediator asks to save first).
    void connectToEcu() override;

    // ---- calibration ----
    // The wizard while it is open.
    NewCalWizard* newCalibrationWizard() const { return m_newCalWizard.get(); }
    // The installed definitions the wizard lists; null for the program's.
    void setDefinitionStore(vorncom::EcuInstallHandler* store) { m_definitionStore = store; }
    // The mediator's save question and close, then a new empty session;
    // false when the user cancelled.
    bool closeCalibrationSession(bool prompt);
    // The working calibration was replaced, closed or reloaded: with no
    // document tab open the working layout is loaded; the commands that
    // need a calibration follow.
    void calibrationReset() override;
    // A calibration replaced by another takes its pages with it: their
    // views show objects of its definition, which goes with it. Changed
    // tabs are offered for saving first, then the session is replaced.
    void closeCalibrationDocuments() override;
    // The definition changed (and at construction): the commands that
    // follow the definition and the port are enabled by their rules.
    void definitionReset() override;
    void showStatusText(const vorn::String& text) override;
    // The document area's tab count and the working layout's loader, given
    // by the document area; without them no layout is loaded.
    void setDocumentTabCount(std::function<int()> count) { m_documentTabCount = std::move(count); }
    void setWorkingLayoutLoader(std::function<void()> load) { m_workingLayoutLoader = std::move(load); }
    // The chooser of calibration files the mediator and the compare command
    // use; by default the calibration browser.
    vorn::String chooseCalibrationFile(int mode, const vorn::String& title, const vorn::String& defaultPath,
                                       vorncom::Vyn* filter, vorn::String* text) override;

    // ---- deferred start-up ----
    // Posted by the constructor: command-line files, crash recovery and the
    // last calibration, once the main loop runs.
    void recoverAfterCrash();
    bool startUpFinished() const { return m_startUpFinished; }
    // The calls held for the end of the start-up run now when one of its
    // boxes is up, inside that box's loop.
    void serveHeldCallsInStartUpBox();
    // Runs call once that deferred start-up has run, or at once when it has
    // or there is no main frame. A client's call that came earlier (a client
    // connects as soon as the program serves) would be undone by it: the
    // workspace it loads clears the pages the call made, the last file
    // replaces the calibration. The calls run in the order they came.
    static void afterStartUp(std::function<void()> call);
    // The command-line arguments (from index 1 on) that name files: those
    // that begin with "-", those that begin with "/" and hold no further "/"
    // (switches), and those without an extension are skipped. The first layout file ("vxt" or "ZolLayout", any case) is the
    // layout; the others are the files.
    static void sortArguments(const std::vector<vorn::String>& arguments, std::vector<vorn::String>& files,
                              vorn::String& layout);
    void setArguments(std::vector<vorn::String> arguments) override { m_arguments = std::move(arguments); }
    // The crash-recovery backups in the folder: asks whether to recover
    // (the restore is handed to the given function, true when it worked;
    // the frame's own restores the calibration and then loads the layout
    // backup, when there is one, as the tabs), then moves both backups to
    // their "backup_copy" names whatever the answer. True when a
    // calibration was recovered.
    bool recoverBackups(const vorn::String& folder);
    void setBackupRestorer(std::function<bool(const vorn::String& calibration, const vorn::String& layout)> restore) {
        m_backupRestorer = std::move(restore);
    }
    // Opens the last calibration at start-up (true when it opened); the
    // calibration files give it.
    void setLastFileOpener(std::function<bool(const vorn::String&)> open) { m_lastFileOpener = std::move(open); }
    // The question of the crash recovery; asked in a window named
    // "CrashRecoveryQuestion" with Yes and No (an automation call answers
    // No).
    static vorn::String crashRecoveryQuestion();
    bool askCrashRecovery();

    // ---- the mediator's requests ----
    void refreshTitleAndPage() override;
    void refreshTitle() override;
    void updateActionStates() override;
    // Save, Save As, Save New Version and the reset of the calibration's
    // states follow the open calibration (Save its unsaved changes, a new
    // version its file name).
    void updateFileCommandStates();
    wxWindow* dialogParent() override { return this; }
    void showProgress(double fraction) override;
    void refreshEcuStatePanes() override;
    // Passed on to the session, whose followers (the comms pane) show it.
    void commsStatusChanged(uint32_t status) override;
    Session* session() const override { return m_session.get(); }
    void connectSignals(Session* session);

    // ---- workspace ----
    // The docking workspace that fills the client area, the tabbed document
    // area docked in it (made with the first session) and the tab button
    // sidebar beside the tabs.
    vorn::WorkspaceDockArea* dockArea() const { return m_dockArea; }
    vorn::MainDocumentPanel* documentArea() const { return m_documentArea; }
    vorn::ZolButtonSidebar* buttonSidebar() const { return m_buttonSidebar; }
    void rebuildObjectMenus();

    // ---- workspace and layout files ----
    // "workspace.xml" of the user's data folder, else of the common data
    // folder; neither: the default workspace (view explorer and properties).
    // A failure shows its text and resets the workspace.
    void loadWorkspace();
    void saveWorkspace();
    // The dock area's "layout", "fullscreenopt" and "tool_windows" in
    // "workspace"; a read without "layout" resets the workspace.
    void serializeWorkspace(vorn::Archive& archive);
    void resetWorkspace();
    void askResetWorkspace();
    void clearWorkspace();
    void applyDefaultWorkspace();
    // The pages of the files appended to the document area; false without a
    // calibration or while the area is busy. More than one file, or one
    // that is not the working layout, is then saved as the working layout.
    bool loadTabs(const std::vector<vorn::String>& files, bool keepName);
    // The pages of a tab template held as text (a calibration aspect keeps
    // one), appended as loadTabs appends a file's; its scripts belong to the
    // document at documentPath. The layout's own file is not changed.
    bool openTabTemplate(const vorn::String& text, const vorn::String& documentPath) override;
    bool saveLayout(const vorn::String& path);
    // The current page only, without "filename" and "notes".
    bool saveCurrentTab(const vorn::String& path) override;
    bool saveLayoutAs();
    void clearLayout();
    // The open keyboard shortcut dialog, or null.
    vorn::ActionConfigDialog* shortcutDialog() const;
    void loadWorkingLayout(const vorn::String& path);
    bool showInFolder(const vorn::String& path);
    // The current tab as the text of a "template" element (the program's
    // version, the time and the identity as attributes); empty without a
    // tab or after an error, which is shown. Reading one appends its tab.
    vorn::String currentTabAsTemplate();
    void readTabFromTemplate(const vorn::String& xml);
    const vorn::String& layoutNotes() const { return m_layoutNotes; }
    const vorn::String& layoutFileName() const { return m_layoutFileName; }
    const vorn::String& currentLayoutPath() const { return m_currentLayoutPath; }
    // What "tool_windows/virtual_potbox" opens and tells: the live-trim frame.
    void setLiveTrimFrameHooks(std::function<bool()> isOpen, std::function<void()> open) {
        m_liveTrimOpen = std::move(isOpen);
        m_openLiveTrim = std::move(open);
    }

    // The program's own run: a calibration without tabs opens with its
    // working layout, and tab files load through loadTabs. Frames made for
    // tests keep to themselves.
    void useWorkspaceAndWorkingLayouts() override;

    // ---- working layouts ----
    // "default." + the definition's name (+ "." + version per version) +
    // extension, in "templates" of the user's data folder (per version) or
    // the "working_layouts" folder (per ECU type); empty without a
    // definition.
    vorn::String workingLayoutPath(const vorn::String& extension = vorn::String(".ZolLayout"));
    // The per-type file, the per-version file, the definition's default
    // layout, the last saved working layout of another ECU (asked), or the
    // layout browser; true when a layout was loaded or nothing needed it.
    bool loadWorkingLayoutForCurrentEcu();
    // An empty path loads nothing; an empty area gets one "Untitled" tab.
    bool loadWorkingLayoutFile(const vorn::String& path);
    bool saveWorkingLayout();
    // Before the tabs are discarded: by "tabs_save_mode2" (2 never, 1
    // always, 0 asks when changed); true when saved.
    bool askSaveChangedTabs();
    void backupLayout(const vorn::String& path);
    void switchWorkingLayoutNotification(const vorn::String& own, const vorn::String& lastSaved);
    bool switchWorkingLayoutPrompt(const vorn::String& own, const vorn::String& lastSaved);
    bool openLayoutWithFileDialog();
    void revertToLastWorkingLayout();
    void deleteWorkingLayout();
    // "actions/openLayout" (switching false) and "actions/switchLayout".
    void openLayoutCommand(bool switching);
    void setAutoSaveMode(int mode);
    // The "Backup" folder of the program's documents folder.
    static vorn::String layoutBackupFolder();
    static void markLayoutModified();
    bool layoutModified() const { return m_layoutModified; }
    // The default layout of an identity; by default the layout files'
    // choice, which may ask the user.
    void setDefaultLayoutFinder(std::function<vorn::String(const vorncom::EcuIdentity&)> finder) {
        m_defaultLayoutFinder = std::move(finder);
    }
    // The switch notification while it is listed.
    const std::shared_ptr<vorn::gui::wx::Notification>& switchNotification() const { return m_switchNotice; }
    const std::shared_ptr<vorn::gui::wx::Notification>& backupNotification() const { return m_backupNotice; }

    // ---- menus ----
    // The menus the frame keeps, null when absent from the menu bar.
    vorn::gui::wx::MenuPopup* editMenu() const { return m_editMenu; }
    vorn::gui::wx::MenuPopup* ecuMenu() const { return m_ecuMenu; }
    vorn::gui::wx::MenuPopup* viewMenu() const { return m_viewMenu; }
    vorn::gui::wx::MenuPopup* wizardsMenu() const { return m_wizardsMenu; }
    // The user's wizards, read from and written to the layout file.
    WizardLibrary& wizardLibrary() { return *m_wizardLibrary; }
    vorn::gui::wx::MenuPopup* layoutMenu() const { return m_layoutMenu; }
    vorn::gui::wx::MenuPopup* helpMenu() const { return m_helpMenu; }
    vorn::gui::wx::MenuPopup* recentCalibrationsMenu() const { return m_recentMenu; }
    // What keeps the empty menus off the bar; null before the bar is built.
    MenuVisibility* menuVisibility() const { return m_menuVisibility.get(); }
    void rebuildWizardsMenu();
    // Appends the action unless it declines (it has no handler yet);
    // whether it was added.
    static bool appendAction(vorn::gui::wx::MenuPopup& menu, vorn::gui::wx::Action& action);
    static bool appendAction(vorn::gui::wx::MenuPopup& menu, vorn::gui::wx::Action* action);
    // A separator unless the menu is empty or already ends in one.
    static void appendSeparatorIfNeeded(wxMenu& menu);
    static void removeItemsAfter(wxMenu& menu, wxMenuItem* item);
    static void removeAllItems(wxMenu& menu);
    static void enableAllItems(wxMenu& menu, bool enable);
    static int menuRowsPerColumn();
    static vorn::String menuGroupPrefix(const vorn::String& name);

    // ---- object views and the frame's own windows ----
    // The items that add a view of the object to the current page of the
    // document area: a map's grid, graph, slice and site target, a table's
    // grid and graph, a log map's controller and views, then the views of
    // the map it corrects. Other objects get none; how many were added.
    int menuAddObjectSubItems(vorn::gui::wx::MenuPopup& menu, vorncom::MetaObject* object);
    // View > Tables and View > Maps: the fixed entries, then (rebuilt when
    // the definition changes) one sub-menu per table or map of it.
    vorn::gui::wx::MenuPopup* tablesMenu() const { return m_tablesMenu; }
    vorn::gui::wx::MenuPopup* mapsMenu() const { return m_mapsMenu; }
    // The frame's one ECU information window, made on first use over the
    // frame's mediator; shown and raised.
    void showEcuInfo();
    qvcore::EcuInfoDialog* ecuInfoDialog() const;

    // ---- status bar ----
    StatusBar* statusBar() const { return m_statusBar; }
    // What its panes show: the EE checksum state comes from the mediator.
    // The PC-logging state arrives through pcLoggingStateChanged (0 to 2).
    bool eeChecksumError() const override;
    // The freeze flag of the ECU session object (false without a
    // calibration); the toggle raises freezeChanged.
    bool freezeOn() const override;
    void toggleFreeze() override;
    // The command's checked state follows.
    void setFreeze(bool on);
    vorn::String freezeShortcutText() const override;
    // The coarse-edit flag; the toggle raises coarseEditChanged.
    bool coarseEdit() const override { return m_coarseEdit; }
    void toggleCoarseEdit() override;
    // -1 without the definition's auto-store option, else its state.
    int autoStoreState() const override;
    void setAutoStore(bool on) override;
    bool canStoreChanges() const override;
    void storeChanges() override;
    // The PC-logging pane's double click: the start and stop commands of
    // PC logging (nothing while the logging services are not registered).
    void startPcLogging() override;
    void stopPcLogging() override;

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

    // ---- scripts ----
    // The object behind the scripts' global "app", made with the frame: its
    // connect and verify are the frame's commands, run after the script.
    AppScript* appScript() const { return m_appScript.get(); }
    // What the script object reaches of this frame: full screen, the
    // mediator's disconnect and internal log, PC logging, log playback (the
    // transport panel, shown first), the freeze, the link state, the
    // session's units and unit preferences.
    AppScriptServices appScriptServices();

    // ---- undo ----
    void setUndoHistory(vorn::CommandHistory* history);
    vorn::CommandHistory* undoHistory() const { return m_history; }

    // ---- periodic work ----
    // One change of the user-wizard model: the first posts one deferred
    // update, later ones are dropped until it has run.
    void wizardModelChanged();
    // A wizard editor saved: the working layout, which holds the wizards, is
    // stored as the layout's saving rules say (asking when they ask).
    void storeLayoutOfWizards();
    // One beat of the animation timer: the frame's update, then every 52nd
    // beat the diagnostic log is flushed.
    void animationTick();
    virtual void frameUpdate() {}

    // ---- recent calibrations ----
    // Refills the File menu's "Recent Calibrations" from the recent list
    // (the demo calibrations while that list is empty); runs on every change
    // of the list.
    void rebuildRecentFilesMenu();

    // ---- tab buttons of the current definition ----
    // "tab_buttons." + the definition's name + "." + its version (nothing
    // without a version) + ".vtb" in the "tab_buttons" folder of the user's
    // data folder; empty without a definition.
    vorn::String tabButtonsFilePath();
    // The set of the definition's file (none without a file), then the
    // buttons again.
    void loadTabButtons();
    void saveTabButtons();
    bool saveTabButtonsToFile(const vorn::String& path);
    // A new empty set for the current definition, or null without one.
    TabButtons* newTabButtons();
    TabButtons* tabButtons() const { return m_tabButtonSet.get(); }
    // The buttons of the current set (none without one).
    void rebuildTabButtons();

    // ---- packages ----
    // Opens the package at path with the session's calibration (or none):
    // the installation dialog, or an error box for an unreadable file.
    void installPackage(const vorn::String& path);

    // ---- PC-log export jobs ----
    // Kept alive until each has finished; the destructor waits for those
    // still running.
    void trackExportJob(const vorn::RefCountedGuardedPtr<PcLogExportJob>& job);
    ExportJobList& exportJobs() { return *m_exportJobs; }

    // Settings as booleans: through the application's settings store
    // (default true), and from the user settings with the caller's default.
    static bool appBoolSetting(const vorn::String& key);
    static bool userBoolSetting(const vorn::String& key, bool defaultValue);

private:
    void buildMenuBar();
    void buildToolBar();
    // loadTabs over files, or over one template's text (files then holds
    // the document its scripts belong to).
    bool loadTabSources(const std::vector<vorn::String>& files, const vorn::String* templateText, bool keepName);
    void onClose(wxCloseEvent& event);
    wxDECLARE_EVENT_TABLE();
    void reportSettingsFailure(const char* logPattern, const char* message, const vorn::String& detail);
    void showStatusMessage(const vorn::String& text, int level, bool flag);
    void updateUndoActions();
    // Makes the document area and its sidebar in the workspace, once.
    void ensureDocumentArea();
    // Where new views go, how objects are picked, the layout's modified
    // flag and the coarse step: the views ask the frame.
    void installViewHooks();
    // The scripts' "app" is this frame's AppScript.
    void installScriptHooks();
    // The tables and maps of the current definition in the View menu.
    void rebuildDefinitionMenus();
    // A dropped layout: installed or opened as the user answers.
    bool dropLayout(const vorn::String& path);
    bool installConversionTemplate(const vorn::String& path);

    // Outlives the command table, whose handlers call it.
    std::unique_ptr<FrameCommands> m_commands;
    std::unique_ptr<AppActions> m_actions;
    vorn::gui::wx::MenuBar* m_menuBar = nullptr;
    // Keeps empty menus off the bar; declared after nothing it outlives.
    std::unique_ptr<MenuVisibility> m_menuVisibility;
    wxWeakRef<vorn::gui::wx::AuiToolBar> m_toolBar;
    MeasurementRateButton* m_measurementRateButton = nullptr;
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

    AppMainFrameFileDropTarget* m_dropTarget = nullptr;
    wxWeakRef<vorn::WorkspaceDockArea> m_dockArea;
    wxWeakRef<vorn::MainDocumentPanel> m_documentArea;
    wxWeakRef<vorn::ZolButtonSidebar> m_buttonSidebar;
    bool m_startUpFinished = false;
    std::vector<std::function<void()>> m_afterStartUp;
    // Posts the calls held for the end of the start-up.
    void releaseAfterStartUp();
    std::vector<vorn::String> m_arguments;
    std::function<bool(const vorn::String&, const vorn::String&)> m_backupRestorer;
    std::function<bool(const vorn::String&)> m_lastFileOpener;
    std::unique_ptr<EcuMediator> m_ecuMediator;
    std::unique_ptr<AppScript> m_appScript;
    vorncom::IEcuMediator* m_mediator = nullptr;
    IStatusMessageSink* m_statusSink = nullptr;
    std::shared_ptr<Session> m_session;
    vorn::CommandHistory* m_history = nullptr;
    std::function<void(const vorn::String&)> m_packageOpener;
    std::function<bool(const vorncom::EcuIdentity&)> m_vynOpener;
    std::function<int()> m_documentTabCount;
    std::function<void()> m_workingLayoutLoader;
    bool m_wizardUpdatePending = false;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_animTimer;
    std::vector<vorn::SignalConnection> m_connections;
    std::vector<vorn::SignalConnection> m_sessionConnections;
    vorn::SignalConnection m_tickConnection;
    vorn::GuardedPtr<NewCalWizard> m_newCalWizard;
    vorncom::EcuInstallHandler* m_definitionStore = nullptr;
    bool m_coarseEdit = false;
    vorn::String m_layoutNotes;
    vorn::String m_layoutFileName;
    vorn::String m_currentLayoutPath;
    bool m_layoutModified = false;
    bool m_autoSaveModeBusy = false;
    bool m_workspaceFiles = false;
    std::function<bool()> m_liveTrimOpen;
    std::function<void()> m_openLiveTrim;
    std::function<vorn::String(const vorncom::EcuIdentity&)> m_defaultLayoutFinder;
    std::shared_ptr<vorn::gui::wx::Notification> m_switchNotice;
    std::shared_ptr<vorn::gui::wx::Notification> m_backupNotice;
    vorn::gui::wx::MenuPopup* m_tablesMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_mapsMenu = nullptr;
    // The separators after which the definition's tables and maps follow.
    wxMenuItem* m_tablesEnd = nullptr;
    wxMenuItem* m_mapsEnd = nullptr;
    // The definition the View menu lists.
    vorn::GuardedPtr<vorncom::Vyn> m_listedDefinition;
    bool m_definitionListed = false;
    wxWeakRef<wxWindow> m_ecuInfoDialog;
    vorn::gui::wx::MenuPopup* m_editMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_ecuMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_viewMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_wizardsMenu = nullptr;
    std::unique_ptr<WizardLibrary> m_wizardLibrary;
    vorn::gui::wx::MenuPopup* m_layoutMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_helpMenu = nullptr;
    vorn::gui::wx::MenuPopup* m_recentMenu = nullptr;
    std::unique_ptr<TabButtons> m_tabButtonSet;
    std::unique_ptr<ExportJobList> m_exportJobs = std::make_unique<ExportJobList>();
};

// A new main session over the mediator's ECU session object.
std::shared_ptr<Session> makeSession(EcuMediator* mediator);

