#include "app/core/AppMainFrame.h"

#include "app/settings/wizards/gui/ActionConfigDialog.h"
#include "app/workspace/views/UiDescription.h"

#include "app/core/base/AppCommandHistory.h"
#include "app/install/EcuInfo.h"
#include "app/workspace/docking/WorkspaceDockArea.h"
#include "app/workspace/views/MainDocumentPanel.h"
#include "app/workspace/views/PropertiesPanel.h"
#include "app/workspace/docking/DockedWindow.h"
#include "app/workspace/views/ZolButtonSidebar.h"
#include "app/core/AppActions.h"
#include "app/core/commands/FrameCommands.h"
#include "app/core/base/AppConstants.h"
#include "app/settings/user/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "app/core/base/AutomationBoxes.h"
#include "app/core/base/PcLoggingServices.h"
#include "app/core/EcuDefinitionDrop.h"
#include "app/core/FrameHandOffs.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/LoggingCommands.h"
#include "app/core/MeasurementRate.h"
#include "app/core/NewCalWizard.h"
#include "app/core/WizardLibrary.h"
#include "app/core/StatusBar.h"
#include "app/editors/browser/CalAspectOpenDialog.h"
#include "app/core/base/TemporaryFiles.h"
#include "app/mediator/CalibrationTools.h"
#include "app/mediator/CommandStates.h"
#include "app/editors/tables/base/HoldMode.h"
#include "app/editors/tables/base/ParamEntryScript.h"
#include "app/mediator/EcuMediator.h"
#include "app/mediator/Session.h"
#include "app/mediator/SessionUnits.h"
#include "app/scripting/AppScript.h"
#include "framework/services/units/Units.h"
#include "app/settings/layouts/gui/CalBrowser.h"
#include "app/settings/user/PortSettings.h"
#include "app/settings/user/UserSettings.h"
#include "app/workspace/views/AppView.h"
#include "ecu/session/base/EcuError.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "app/settings/layouts/gui/PackageInstall.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/thread.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

using namespace vorn;

// The close runs boxes and waits for the connection to end, in loops of its
// own that hand the frame other events: from the frame's table of bound
// handlers, a search of that table in such a loop drops the entries unbound
// meanwhile under the search of the close (the toolkit asserts "nNew !=
// dynamicEvents.size()" at the exit, and the close's search goes on over a
// shorter table). The static table is never changed.
wxBEGIN_EVENT_TABLE(AppMainFrame, vorn::gui::wx::Frame)
    EVT_CLOSE(AppMainFrame::onClose)
wxEND_EVENT_TABLE()

namespace {

AppMainFrame* g_mainFrame = nullptr;

// Beats of the animation timer since the diagnostic log was last flushed.
int g_animationTicks = 0;

}  // namespace

AppMainFrame::AppMainFrame(AppMainFrameContext context)
    : Frame(nullptr, wxEmptyString, wxDEFAULT_FRAME_STYLE, "AppMainFrame", wxSize(500, 430)),
      m_context(std::move(context)) {
    if (m_context.helpGenRun) m_helpGenRun = true;
    // The wizard tree exists before the menus that list it.
    m_wizardLibrary = std::make_unique<WizardLibrary>([this] { return static_cast<wxWindow*>(this); });
    // Changes made in the manager or an editor reach the menu once per burst.
    m_wizardLibrary->wizards().dataChanged->connect(
        [this](const vorn::ModelSelection&, const vorn::Model*) { wizardModelChanged(); }, this);
    wizardsUpdated.connect(
        [this] {
            rebuildWizardsMenu();
            m_wizardLibrary->notifyChanged();
        },
        this);
    m_wizardLibrary->wizards().storeRequested.connect([this] { storeLayoutOfWizards(); }, this);
    // The mediator comes first: the commands and the session are bound to it.
    m_ecuMediator = std::make_unique<EcuMediator>(this);
    m_ecuMediator->setHelpGenRun(m_helpGenRun);
    m_ecuMediator->setFileChooser([this](const EcuMediator::FileRequest& r) {
        return chooseCalibrationFile(r.mode, r.title, r.defaultPath, r.filter, r.text);
    });
    installPackageServices();
    m_ecuMediator->setNewCalibrationWizard([this](wxWindow* parent, EcuMediator::NewCalibrationFinished done) {
        auto* wizard = new NewCalWizard(parent, m_definitionStore);
        m_newCalWizard = wizard;
        wizard->finished.connect([done](NewCalWizard* w, bool success) {
            vorn::RefCountedGuardedPtr<vorncom::ICalibration> made;
            if (success) made = vorn::RefCountedGuardedPtr<vorncom::ICalibration>(w->calibration().get());
            done(success, made);
        });
        wizard->showModeless();
    });
    // Crash recovery and the last file open through the calibration files.
    m_backupRestorer = [this](const String& calibration, const String& layout) {
        if (!m_ecuMediator || !m_ecuMediator->restoreCal(calibration)) return false;
        if (!layout.empty()) {
            // The backup holds the whole layout of the lost session: it
            // replaces the tabs opening the calibration may have brought,
            // and keeps the layout name it recorded (the backup file itself
            // is moved aside next).
            if (m_documentArea) m_documentArea->clearTabs();
            loadTabs({layout}, true);
        }
        return true;
    };
    m_lastFileOpener = [this](const String& path) { return m_ecuMediator && m_ecuMediator->open(path, false); };
    m_mediator = m_ecuMediator.get();
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundColour(vorn::gui::wx::themeColour(12));
    g_mainFrame = this;
    // The notifications stack from this window's corner.
    try {
        vorn::gui::wx::NotificationController::instance().setMainWindow(this);
    } catch (const vorn::Exception& e) {
        logging::warning(e.message());
    }
    m_dockArea = new vorn::WorkspaceDockArea(this);
    m_commands = std::make_unique<FrameCommands>(*this);
    m_actions = std::make_unique<AppActions>(
        this, [this](AppActions& table) { m_commands->registerRows(table, m_context.updateTestAddress); });
    m_actions->loadShortcuts();
    commandsChanged();
    buildToolBar();
    buildMenuBar();
    // Automation describes the running program through these.
    vorn::setMainFrameDescription(this, [this] {
        vorn::HelpDescriptionSource source;
        source.menuBar = GetMenuBar();
        return source;
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (m_toolBar) sizer->Add(m_toolBar.get(), 0, wxEXPAND);
    sizer->Add(m_dockArea.get(), 1, wxEXPAND);
    SetSizer(sizer);
    setUndoHistory(&commandHistory());
    m_appScript = std::make_unique<AppScript>(commandHistory(), [this] { connectToEcu(); },
                                              [this] { m_commands->ecu().verifyCalibration(); });
    m_appScript->setServices(appScriptServices());
    // Channel scripts see the same "app" as every other script.
    setChannelScriptApplicationObject(static_cast<jscript::AppScriptOperations*>(m_appScript.get()));
    m_statusBar = new StatusBar(this, this);
    SetStatusBar(m_statusBar);
    m_statusBar->SetStatusText(tr("Ready"));
    SetSize(wxSize(800, 600));
    SetMinSize(wxSize(200, 200));
    updateTitle();
    Layout();
    restoreWindowState();

    m_connections.emplace_back(statusSignal.connect(
        [this](String text, int level, bool flag) { showStatusMessage(text, level, flag); }, this));
    m_connections.emplace_back(packageOpenSignal.connect([this](String path) { openPackage(path); }, this));
    // Every change of the recent calibrations shows in the File menu.
    m_connections.emplace_back(::appSettings().recentCalibrations.changed.connect([this] { rebuildRecentFilesMenu(); }, this));
    rebuildRecentFilesMenu();
    m_connections.emplace_back(m_ecuMediator->checksumErrorChanged.connect([this](bool) { eeStateChanged(); }, this));
    // Every view binds itself to the session the frame raises.
    m_connections.emplace_back(sessionChanged.connect([](Session* session) { vorn::viewSessionSignal()(session); }, this));
    // The PC logging view's state shows in the status bar and the menus.
    m_connections.emplace_back(pcLoggingStateSignal().connect([this](int state) { pcLoggingStateChanged(state); }, this));
    // The properties panel docks to the right of the documents the first
    // time it is shown and comes forward after that.
    vorn::setPropertiesPanelHooks({[self = vorn::GuardedPtr<AppMainFrame>(this)](vorn::PropertiesPanel& panel) {
        AppMainFrame* frame = self.get();
        vorn::WorkspaceDockArea* area = frame ? frame->dockArea() : nullptr;
        if (!area) return;
        if (!area->findComponentOfWindow(&panel)) {
            if (panel.GetParent() != area) panel.Reparent(area);
            vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
                new vorn::DockedWindow(&panel, vorn::tr("Properties"), vorn::gui::wx::Icon(), 0));
            if (!area->dockComponent(docked.get(), vorn::DockRight, area->findComponentOfWindow(frame->documentArea())))
                return;
        }
        area->showDockedWindow(&panel, true);
    }});
    installViewHooks();
    newSession();
    m_dropTarget = new AppMainFrameFileDropTarget(this);
    m_connections.emplace_back(m_dropTarget->filesDropped.connect(
        [this](int x, int y, const wxArrayString& files) { openFiles(x, y, files); }, this));
    SetDropTarget(m_dropTarget);
    if (!m_helpGenRun) {
        m_animTimer = vorn::gui::wx::AnimTimer::instance();
        if (m_animTimer.get())
            m_tickConnection = m_animTimer->tick.connect([this] { animationTick(); }, this);
    }
    m_actions->disconnect.setEnabled(false);
    updateFileCommandStates();
    definitionReset();
    // Some commands follow the chosen port (the simulator's window): a port
    // chosen in the preferences shows in them at once.
    Bind(vorn::gui::wx::VORN_EVT_SETTINGS_CHANGED, [this](vorn::gui::wx::SettingsChangedEvent& event) {
        event.Skip();
        definitionReset();
    });
    calibrationReset();
    m_actions->fullscreenStatusBar.setChecked(m_fullScreenOptions & full_screen::StatusBar);
    m_actions->fullscreenMenuBar.setChecked(m_fullScreenOptions & full_screen::MenuBar);
    m_actions->fullscreenToolBar.setChecked(m_fullScreenOptions & full_screen::ToolBar);
    m_actions->fullscreenDockedWindows.setChecked(m_fullScreenOptions & full_screen::DockedWindows);
    postDelegate([self = vorn::GuardedPtr<AppMainFrame>(this)] {
        if (AppMainFrame* frame = self.get()) frame->recoverAfterCrash();
    });
}

vorn::gui::wx::Action& AppMainFrame::exitAction() { return m_actions->exit; }
vorn::gui::wx::Action& AppMainFrame::undoAction() { return m_actions->undo; }
vorn::gui::wx::Action& AppMainFrame::redoAction() { return m_actions->redo; }

AppMainFrame::~AppMainFrame() {
    if (vorn::describedMainFrame() == this) vorn::setMainFrameDescription(nullptr, {});
    // Running exports end before anything they may report to goes.
    m_exportJobs->waitForAll();
    m_tabButtons.clear();
    // Wizard windows show views of the session: they close first.
    WizardLibrary::closeAllWizards();
    m_sessionConnections.clear();
    m_connections.clear();
    m_tickConnection.disconnect();
    m_animTimer = {};
    // The views on the pages show models the session owns: they go first.
    if (m_documentArea) m_documentArea->clearTabs();
    // So do those in the floating windows (the PC-logging frame), which would
    // otherwise go with this window's children, after the session.
    const std::vector<wxWindow*> children(GetChildren().begin(), GetChildren().end());
    for (wxWindow* child : children)
        if (child->IsTopLevel() && !(wxTheApp && wxTheApp->IsScheduledForDestruction(child))) delete child;
    // A request a script posted finds nothing once this is gone.
    setChannelScriptApplicationObject(nullptr);
    m_appScript.reset();
    // The session points at the mediator; the mediator owns the ECU session.
    m_session.reset();
    m_ecuMediator.reset();
    m_mediator = nullptr;
    if (m_toolBar) vorn::gui::wx::ActionHandler::instance().unregisterAuiToolBar(m_toolBar.get());
    m_actions.reset();
    if (auto* app = vorn::gui::wx::App::instancePointer()) app->stopRunnableThread();
    if (!m_closing) shutDown();
    vorn::gui::wx::detachActionHandler(this);
    removeTemporaryFolder();
    if (g_mainFrame == this) g_mainFrame = nullptr;
}

AppMainFrame* AppMainFrame::instance() { return g_mainFrame; }

MainWindow* MainWindow::instance() { return g_mainFrame; }

void AppMainFrame::playLog(const String& path) { playLogFile(*this, path); }

void AppMainFrame::setMainStatusText(const String& text) {
    if (g_mainFrame && g_mainFrame->GetStatusBar()) g_mainFrame->GetStatusBar()->SetStatusText(text, 0);
}

String AppMainFrame::titleBase(const String& fileName, bool hasCalibration, const String& definitionName, bool modified,
                               const String& serialNumber, const String& calibrationName) {
    String base;
    if (!fileName.empty()) {
        base = String(wxFileName(fileName).GetFullName());
    } else if (hasCalibration) {
        base = tr("Untitled");
        if (!definitionName.empty()) base += String(" ") + definitionName;
    }
    if (base.empty()) return base;
    if (modified) base = String(tr("[Modified] ")) + base;
    if (!serialNumber.empty()) base += String(" - SN:%0").arg(serialNumber);
    if (!calibrationName.empty()) base += String(" - Cal Name \"") + calibrationName + "\"";
    return base + " - ";
}

void AppMainFrame::updateTitle() {
    if (!m_ecuMediator) return;
    vorncom::Ecu* ecu = m_ecuMediator->calibration();
    const bool hasCalibration = ecu && ecu->calibration().get();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    const bool modified = m_ecuMediator->isModified();
    const String base = titleBase(m_ecuMediator->calibrationFileName(), hasCalibration,
                                  definition ? definition->name() : String(), modified,
                                  m_ecuMediator->serialNumber(), String());
    const String title = base + m_context.title;
    if (String(GetTitle()) != title) SetTitle(title);
    updateFileCommandStates();
}

void AppMainFrame::updateFileCommandStates() {
    if (m_actions) m_commands->file().updateStates(*m_actions);
}

void AppMainFrame::onClose(wxCloseEvent& event) {
    // A box still open (one raised outside an automation call, say) runs on
    // this window's behalf: it is cancelled first, and the close comes again.
    if (putOffCloseWhileModal(!event.CanVeto())) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (m_ecuMediator && event.CanVeto() && !m_ecuMediator->checkAndPromptSave(false)) {
        event.Veto();
        return;
    }
    event.Skip();
    if (m_workspaceFiles) {
        askSaveChangedTabs();
        saveWorkspace();
    }
    if (m_ecuMediator) {
        wxBusyCursor busy;
        m_tickConnection.disconnect();
        m_ecuMediator->closeConnectionAndWait();
    }
    saveWindowState();
    shutDown();
}

void AppMainFrame::shutDown() { m_closing = true; }

void AppMainFrame::requestUpdateCheck() {
    if (m_context.checkForUpdates) m_context.checkForUpdates();
}

void AppMainFrame::reportSettingsFailure(const char* logPattern, const char* message, const String& detail) {
    logging::error(String(logPattern).arg(detail));
    if (m_context.automationMode || !IsShown()) return;
    vorn::gui::wx::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = vorn::gui::wx::TaskDialogButton::Default;
    vorn::appErrorBox(tr(message), detail, {ok});
}

// The frame's place is kept in the user settings' own "frame" element, and
// only where those are the application's settings (not beside a bare store).
void AppMainFrame::saveWindowState() {
    auto* user = dynamic_cast<UserSettings*>(vorn::gui::wx::appSettingsObject());
    if (!user) return;
    try {
        user->frameMaximized = IsMaximized();
        const int display = wxDisplay::GetFromWindow(this);
        user->displayIndex = display < 0 ? 0 : display;
        if (!IsMaximized() && !IsIconized()) {
            const wxRect rect = GetRect();
            user->frameWidth = rect.width;
            user->frameHeight = rect.height;
            user->frameX = rect.x;
            user->frameY = rect.y;
        }
        user->save();
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not save settings file: %0", "Could not save settings file.", String(e.what()));
    }
}

void AppMainFrame::restoreWindowState() {
    Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return;
    Freeze();
    try {
        // Read once per start: a second read would run the port migration
        // again and drop what the start-up set since (the user folders).
        if (!m_context.userSettingsLoaded || !m_context.userSettingsLoaded()) settings->load();
        m_commands->help().showStoredUpdateChannel(
            settings->value(String("update_use_beta_channel"), Variant(false)).toBool());
        if (auto* user = dynamic_cast<UserSettings*>(settings)) {
            const int x = user->frameX, y = user->frameY;
            if (user->frameWidth >= 0 && user->frameHeight >= 0) SetSize(x, y, user->frameWidth, user->frameHeight);
            const int display = user->displayIndex;
            if (display >= 0 && static_cast<unsigned>(display) < wxDisplay::GetCount()) {
                const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
                if (area.Contains(wxPoint(x, y)))
                    Move(x, y);
                else
                    Move(area.GetTopLeft());
            }
            if (GetSize().x <= 0 || GetSize().y <= 0) Move(0, 0);
            if (user->frameMaximized) Maximize();
        }
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not load settings file: %0", "Could not load settings file.", String(e.what()));
    }
    Thaw();
}

// ---- file-open dispatch ----------------------------------------------------

void AppMainFrame::installPackageServices() {
    // Packages are installed by the package windows, which see the frame's
    // open definition and close its calibration before a restore.
    m_packageOpener = [](const String& path) { vorn::layouts::openPackage(path); };
    wxWeakRef<AppMainFrame> self(this);
    vorn::layouts::PackageHooks hooks;
    hooks.openDefinitionIdentity = [self]() {
        vorncom::Ecu* ecu = self && self->m_ecuMediator ? self->m_ecuMediator->calibration() : nullptr;
        vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
        return definition ? definition->identity() : vorncom::EcuIdentity();
    };
    hooks.closeCalibrationForRestore = [self] { return self && self->closeCalibrationSession(true); };
    vorn::layouts::setPackageHooks(std::move(hooks));
}

void AppMainFrame::openPackage(const String& path) {
    if (m_packageOpener)
        m_packageOpener(path);
    else
        logging::warning(String("Package installation is not available: ") + path);
}

// ---- hand-offs ---------------------------------------------------------------

bool AppMainFrame::openVyn(const vorncom::EcuIdentity& identity, std::chrono::milliseconds timeout) {
    if (!wxThread::IsMain()) {
        // The result slot outlives a send that timed out: the delegate may
        // still run later.
        auto result = std::make_shared<bool>(false);
        vorn::GuardedPtr<AppMainFrame> self(this);
        auto open = [self, identity, result] {
            if (AppMainFrame* frame = self.get()) *result = frame->openVyn(identity);
        };
        if (!MessageDelegateServer::instance().send(makeMessageDelegate(open), timeout))
            throw SendDelegateFailure(String("AppMainFrame::openVyn"));
        return *result;
    }
    if (m_vynOpener) return m_vynOpener(identity);
    return vorncom::isEcuDefinitionInstalled(identity);
}

void AppMainFrame::statusMessage(const String& text, int level, bool flag) {
    if (wxThread::IsMain()) {
        showStatusMessage(text, level, flag);
        return;
    }
    postDelegate([proxy = SignalProxy<String, int, bool>(statusSignal), text, level, flag] { proxy(text, level, flag); });
}

void AppMainFrame::commsMessage(const String& text, vorncom::CommsMsgLevel level, bool flag) {
    statusMessage(text, static_cast<int>(level), flag);
}

void AppMainFrame::showStatusMessage(const String& text, int level, bool flag) {
    if (m_statusSink)
        m_statusSink->statusMessage(text, level, flag);
    else if (GetStatusBar())
        GetStatusBar()->SetStatusText(text, 0);
}

// ---- session -------------------------------------------------------------------

std::shared_ptr<Session> makeSession(EcuMediator* mediator) {
    return std::make_shared<Session>(mediator ? mediator->calibration() : nullptr, mediator, 0);
}

void AppMainFrame::setMediator(vorncom::IEcuMediator* mediator) {
    m_mediator = mediator ? mediator : m_ecuMediator.get();
}

void AppMainFrame::newSession() {
    m_sessionConnections.clear();
    // The views on the tabs read the session they were made for until the
    // tabs are cleared below: it lives on until they are gone.
    std::shared_ptr<Session> previous = std::move(m_session);
    // Another mediator (one a test sets) lends its calibration only: the
    // session's mediator is the ECU session mediator.
    if (m_mediator == m_ecuMediator.get())
        m_session = makeSession(m_ecuMediator.get());
    else
        m_session = std::make_shared<Session>(m_mediator ? m_mediator->calibration() : nullptr, nullptr, 0);
    if (m_statusBar) m_statusBar->setEcu(m_session.get());
    connectSignals(m_session.get());
    ensureDocumentArea();
    sessionChanged(m_session.get());
    if (m_documentArea) m_documentArea->clearTabs();
    if (m_dockArea) m_dockArea->Layout();
}

void AppMainFrame::ensureDocumentArea() {
    if (m_documentArea || !m_dockArea) return;
    vorn::setMainDocumentHooks({[self = vorn::GuardedPtr<AppMainFrame>(this)](const String& text) {
        if (AppMainFrame* frame = self.get()) frame->showStatusMessage(text, 0, false);
    }});
    auto* panel = new vorn::MainDocumentPanel(this);
    m_documentArea = panel;
    panel->installInWorkspace(*m_dockArea);
    auto* sidebar = new vorn::ZolButtonSidebar(panel);
    m_buttonSidebar = sidebar;
    panel->setButtonSidebar(sidebar);
    m_documentTabCount = [area = wxWeakRef<vorn::MainDocumentPanel>(panel)] { return area ? area->tabCount() : 0; };
}

void AppMainFrame::closeConnectionAndWait() {
    if (m_ecuMediator) m_ecuMediator->closeConnectionAndWait();
}

void AppMainFrame::refreshTitleAndPage() {
    updateTitle();
    Refresh();
}

void AppMainFrame::refreshTitle() { updateTitle(); }

void AppMainFrame::updateActionStates() {
    updateUndoActions();
    if (!m_actions) return;
    updateFileCommandStates();
    // The tools of the conversion and comparison subsystem, when there.
    const std::pair<vorn::gui::wx::Action*, CalibrationTools::Member> tools[] = {
        {&m_actions->saveAspect, CalibrationTools::AspectSaving},
        {&m_actions->compareCalibrationDefaults, CalibrationTools::DefaultsComparison},
        {&m_actions->convertCalibration, CalibrationTools::ConversionWizard},
        {&m_actions->editConversionTemplate, CalibrationTools::TemplateBuilder}};
    for (const auto& [action, member] : tools) action->setEnabled(calibrationTools(member) != nullptr);
}

void AppMainFrame::connectSignals(Session* session) {
    if (!session) return;
    m_sessionConnections.emplace_back(
        session->currentObjectChanged.connect([this](vorncom::MetaObject*) { rebuildObjectMenus(); }, this));
}

void AppMainFrame::rebuildObjectMenus() {
    WindowUpdateLock lock(this);
    rebuildDefinitionMenus();
    objectMenusRebuilt();
}

// ---- undo ------------------------------------------------------------------------

void AppMainFrame::setUndoHistory(vorn::CommandHistory* history) {
    m_history = history;
    if (history)
        m_connections.emplace_back(
            history->currentChanged.connect([this](const ModelSelection&) { updateUndoActions(); }, this));
    updateUndoActions();
}

void AppMainFrame::updateUndoActions() {
    if (m_actions) m_commands->edit().updateStates(*m_actions);
}

// ---- periodic work -------------------------------------------------------------

vorn::ActionConfigDialog* AppMainFrame::shortcutDialog() const { return m_commands->tools().shortcutDialog(); }

void AppMainFrame::wizardModelChanged() {
    if (m_wizardUpdatePending) return;
    m_wizardUpdatePending = true;
    postDelegate([self = vorn::GuardedPtr<AppMainFrame>(this)] {
        AppMainFrame* frame = self.get();
        if (!frame) return;
        frame->m_wizardUpdatePending = false;
        frame->wizardsUpdated();
    });
}

void AppMainFrame::storeLayoutOfWizards() {
    // Later: the editor that asks may be closing, and the store may ask.
    postDelegate([self = vorn::GuardedPtr<AppMainFrame>(this)] {
        AppMainFrame* frame = self.get();
        if (!frame) return;
        // The wizards are part of the layout: it has changed.
        markLayoutModified();
        frame->askSaveChangedTabs();
    });
}

void AppMainFrame::animationTick() {
    frameUpdate();
    if (g_animationTicks++ > 50) {
        g_animationTicks = 0;
        if (logging::Logger::instance()) logging::flush();
    }
}

bool AppMainFrame::appBoolSetting(const String& key) {
    auto* app = vorn::gui::wx::App::instancePointer();
    if (!app) return true;
    return app->settingsStore().value(key, Variant(true)).toBool();
}

bool AppMainFrame::userBoolSetting(const String& key, bool defaultValue) {
    Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return defaultValue;
    return settings->value(key, Variant(defaultValue)).toBool();
}

// ---- tab buttons ------------------------------------------------------------------

void AppMainFrame::rebuildTabButtons(const TabButtonList& rows) {
    for (const auto& action : m_tabButtons) {
        if (m_toolBar) m_toolBar->DeleteTool(action->id());
        if (m_tabButtonMenu) action->removeFrom(*m_tabButtonMenu);
    }
    m_tabButtons.clear();
    if (m_tabButtonMenu) {
        // The separator between the edit command and the buttons goes with them.
        const size_t count = m_tabButtonMenu->GetMenuItemCount();
        if (count > 0 && m_tabButtonMenu->FindItemByPosition(count - 1)->IsSeparator())
            m_tabButtonMenu->Destroy(m_tabButtonMenu->FindItemByPosition(count - 1));
        if (rows.count() > 0) appendSeparatorIfNeeded(*m_tabButtonMenu);
    }
    for (int row = 0; row < rows.count(); ++row) {
        const TabButtonItem& item = rows.items[row];
        auto action = std::make_unique<vorn::gui::wx::Action>();
        action->set(this, tabButtonLabel(item.path), item.path, item.icon);
        action->triggered.connect([actor = TabButtonActor(item.path)](bool, vorn::gui::wx::ActionEventArgs&) { actor(); });
        if (m_toolBar) action->addTo(*m_toolBar);
        if (m_tabButtonMenu) action->appendTo(*m_tabButtonMenu, {});
        m_tabButtons.push_back(std::move(action));
    }
    if (m_toolBar) m_toolBar->Realize();
}

void AppMainFrame::openTabFile(const String& path) {
    if (!m_session) return;
    wxBusyCursor busy;
    if (m_tabLoader) {
        m_tabLoader(std::vector<String>{path});
        return;
    }
    // The layout file's tabs replace the document area's.
    if (!m_documentArea) return;
    m_documentArea->clearTabs();
    loadTabs({path}, false);
    saveWorkingLayout();
}

// ---- full screen ------------------------------------------------------------------

void AppMainFrame::setFullScreenOption(uint32_t option, bool on) {
    const uint32_t before = m_fullScreenOptions;
    if (on)
        m_fullScreenOptions |= option;
    else
        m_fullScreenOptions &= ~option;
    if (m_fullScreenOptions != before && IsFullScreen()) {
        // The toolkit applies the bar flags when full screen is entered.
        ShowFullScreen(false);
        setFullScreenMode(true);
    }
}

void AppMainFrame::setFullScreenMode(bool on) {
    if (!on) {
        ShowFullScreen(false);
        if (m_toolBar && GetSizer()) GetSizer()->Show(m_toolBar.get(), true);
        Layout();
        return;
    }
    long style = wxFULLSCREEN_NOCAPTION | wxFULLSCREEN_NOBORDER;
    if (!(m_fullScreenOptions & full_screen::MenuBar)) style |= wxFULLSCREEN_NOMENUBAR;
    if (!(m_fullScreenOptions & full_screen::ToolBar)) style |= wxFULLSCREEN_NOTOOLBAR;
    if (!(m_fullScreenOptions & full_screen::StatusBar)) style |= wxFULLSCREEN_NOSTATUSBAR;
    ShowFullScreen(true, style);
    if (m_toolBar && GetSizer()) GetSizer()->Show(m_toolBar.get(), (m_fullScreenOptions & full_screen::ToolBar) != 0);
    Layout();
}

bool AppMainFrame::archiveFullScreenOptions(vorn::Archive& archive) {
    return full_screen::archiveOptions(archive, m_fullScreenOptions);
}

// ---- the ECU commands --------------------------------------------------------

void AppMainFrame::connectToEcu() { m_commands->ecu().connect(); }

void AppMainFrame::showProgress(double fraction) {
    if (m_statusBar) m_statusBar->progress(fraction);
}

void AppMainFrame::commsStatusChanged(uint32_t status) {
    // Disconnect only means something while a connection is there.
    if (m_actions) m_actions->disconnect.setEnabled(vorncom::CommsStatus{status}.isConnected());
    if (m_session) m_session->commsStatusChanged(vorncom::CommsStatus{status});
    if (qvcore::EcuInfoDialog* info = ecuInfoDialog()) info->panel()->commsStatusChanged(status);
}

bool AppMainFrame::eeChecksumError() const { return m_ecuMediator && m_ecuMediator->checksumErrorState() == 1; }

bool AppMainFrame::freezeOn() const {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    return ecu && ecu->calibration().get() && ecu->freeze;
}

void AppMainFrame::toggleFreeze() { setFreeze(!freezeOn()); }

void AppMainFrame::setFreeze(bool on) {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    // Nothing to freeze without a calibration.
    if (!ecu || !ecu->calibration().get() || ecu->freeze == on) {
        if (m_actions && m_actions->toggleFreeze.isChecked() != freezeOn())
            m_actions->toggleFreeze.setChecked(freezeOn());
        return;
    }
    ecu->freeze = on;
    if (m_actions && m_actions->toggleFreeze.isChecked() != on) m_actions->toggleFreeze.setChecked(on);
    freezeChanged();
}

String AppMainFrame::freezeShortcutText() const {
    if (!m_actions) return String();
    return m_actions->toggleFreeze.acceleratorText();
}

void AppMainFrame::toggleCoarseEdit() {
    m_coarseEdit = !m_coarseEdit;
    coarseEditChanged();
}

int AppMainFrame::autoStoreState() const {
    if (!m_ecuMediator || !m_ecuMediator->hasAutoStore()) return -1;
    return m_ecuMediator->autoStoreState() ? 1 : 0;
}

void AppMainFrame::setAutoStore(bool on) {
    if (m_ecuMediator && m_ecuMediator->hasAutoStore()) m_ecuMediator->setAutoStore(on);
}

bool AppMainFrame::canStoreChanges() const {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    if (!ecu || !ecu->calibration().get()) return false;
    const uint32_t status = m_ecuMediator->commsStatus();
    return (status & vorncom::CommsStatus::kConnected) && (status & vorncom::CommsStatus::kIdentified) &&
           !(status & vorncom::CommsStatus::kOffline);
}

void AppMainFrame::storeChanges() {
    if (m_ecuMediator) m_ecuMediator->commitCalibration();
}

void AppMainFrame::startPcLogging() {
    // The commands are bound only while the logging services are there.
    if (!m_actions || !pcLoggingServices()) return;
    vorn::gui::wx::ActionEventArgs args;
    args.action = &m_actions->pcLoggingStart;
    m_actions->pcLoggingStart.trigger(args);
}

void AppMainFrame::stopPcLogging() {
    if (!m_actions || !pcLoggingServices()) return;
    vorn::gui::wx::ActionEventArgs args;
    args.action = &m_actions->pcLoggingStop;
    m_actions->pcLoggingStop.trigger(args);
}

void AppMainFrame::refreshEcuStatePanes() {
    if (!m_statusBar) return;
    m_statusBar->setEcu(m_session.get());
    m_statusBar->Refresh();
}

// ---- deferred start-up ---------------------------------------------------------

void AppMainFrame::sortArguments(const std::vector<String>& arguments, std::vector<String>& files, String& layout) {
    for (const String& argument : arguments) {
        // Switches begin with "-", or with "/" when no further "/" follows
        // (an absolute path here begins with "/" too).
        if (argument.empty() || argument[0] == '-') continue;
        if (argument[0] == '/' && argument.find('/', 1) == String::npos) continue;
        const wxString extension = wxFileName(argument).GetExt();
        if (extension.empty()) continue;
        logging::info(String("Command line file: ") + argument);
        if (extension.IsSameAs("vxt", false) || extension.IsSameAs("ZolLayout", false)) {
            if (layout.empty()) layout = argument;
        } else {
            files.push_back(argument);
        }
    }
}

String AppMainFrame::crashRecoveryQuestion() {
    return String(tr("It looks like %0 crashed when you were last using it.\n\nWould you like to try and recover your "
                     "calibration and template?"))
        .arg(vorn::appDisplayName());
}

bool AppMainFrame::recoverBackups(const String& folder) {
    const String calibration = joinPath(folder, String("backup.ZolTune"));
    const String layout = joinPath(folder, String("backup.ZolLayout"));
    if (!fileExists(calibration)) return false;
    bool recovered = false;
    const vorn::GuardedPtr<AppMainFrame> self(this);
    if (askCrashRecovery() && self.get() && m_backupRestorer)
        recovered = m_backupRestorer(calibration, fileExists(layout) ? layout : String());
    if (!self.get()) return recovered;
    // Whatever the answer: the question comes once per crash.
    const auto keepAside = [&folder](const String& backup, const char* copyName) {
        if (!fileExists(backup)) return;
        const String copy = joinPath(folder, String(copyName));
        if (!wxCopyFile(backup, copy, true) || !wxRemoveFile(backup))
            logging::error(String("Could not move the backup %0 to %1").arg(backup).arg(copy));
    };
    keepAside(calibration, "backup_copy.ZolTune");
    keepAside(layout, "backup_copy.ZolLayout");
    return recovered;
}

bool AppMainFrame::askCrashRecovery() {
    const String text = crashRecoveryQuestion();
    // An automation call answers as a box would there: not Yes.
    if (vorn::gui::wx::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
        return false;
    }
    namespace gw = vorn::gui::wx;
    gw::CustomDialog dialog(this, vorn::appDisplayName(), text);
    dialog.SetName("CrashRecoveryQuestion");
    dialog.addImage(gw::messageBoxArt(wxICON_QUESTION));
    gw::CustomDialogButton yes, no;
    yes.id = wxID_YES;
    yes.flags = gw::CustomDialogButton::Default;
    yes.alignment = wxALIGN_RIGHT;
    no.id = wxID_NO;
    no.alignment = wxALIGN_RIGHT;
    dialog.addButtons({yes, no});
    return dialog.ShowModal() == wxID_YES;
}

void AppMainFrame::recoverAfterCrash() {
    wxBusyCursor busy;
    // The pending events (and the boxes below) may close the frame.
    const vorn::GuardedPtr<AppMainFrame> self(this);
    try {
        wxSafeYield(this, true);
        if (!self.get() || m_closing) return;
        if (m_workspaceFiles) loadWorkspace();
        if (!self.get()) return;
        vorn::RecentFiles& recent = ::appSettings().recentCalibrations;
        const String recentPath = recent.filePath.empty() ? appDataPath(String("recent_files.xml")) : recent.filePath;
        if (fileExists(recentPath)) recent.loadFromFile(recentPath);

        std::vector<String> files;
        String layout;
        sortArguments(m_arguments, files, layout);
        if (!files.empty()) {
            wxArrayString paths;
            for (const String& file : files) paths.Add(file);
            openFiles(0, 0, paths);
            if (!self.get()) return;
        }

        bool recovered = false;
        if (!m_context.automationMode) recovered = recoverBackups(appDataFolder());
        if (!self.get()) return;

        if (!recovered && m_ecuMediator && m_ecuMediator->calibrationFileName().empty() &&
            ::appSettings().user.openLastFileAtStartup && m_lastFileOpener) {
            const String last = recent.lastFile;
            if (!last.empty()) {
                // A file that fails to open is no longer the last one.
                recent.lastFile.clear();
                recent.modified = true;
                recent.saveToFile(recentPath);
                if (m_lastFileOpener(last)) {
                    recent.lastFile = last;
                    recent.modified = true;
                    recent.saveToFile(recentPath);
                }
            }
        }
        if (!layout.empty() && self.get()) openFile(layout);
    } catch (const std::exception& e) {
        const String text = String(tr("An error occured during startup:\n%1")).arg(String(String::FromUTF8(e.what())));
        logging::error(text);
        if (self.get()) vorn::appMessageBox(text, wxOK | wxICON_ERROR, this);
    }
    if (self.get()) m_startUpFinished = true;
}

// ---- calibration and ECU commands --------------------------------------------------

String AppMainFrame::chooseCalibrationFile(int mode, const String& title, const String& defaultPath,
                                           vorncom::Vyn* filter, String* text) {
    const bool save = mode == 6;
    vorn::layouts::CalBrowser browser(this, title, vorn::layouts::CalBrowserCalibration, save, defaultPath);
    if (filter) browser.setIdentityFilters(filter->identity());
    if (text) browser.setNotes(*text);
    if (browser.ShowModal() != wxID_OK) return String();
    if (text) *text = browser.notes();
    return browser.selectedPath();
}

bool AppMainFrame::closeCalibrationSession(bool prompt) {
    if (!m_ecuMediator) return false;
    if (!prompt) m_ecuMediator->setModified(false);
    const Session* before = m_session.get();
    if (!m_ecuMediator->closeCalibration()) return false;
    // Closing an open calibration ends its documents through
    // closeCalibrationDocuments, which makes the next session already.
    if (m_session.get() == before) newSession();
    return true;
}

void AppMainFrame::calibrationReset() {
    if (m_documentTabCount && m_workingLayoutLoader && m_documentTabCount() == 0) m_workingLayoutLoader();
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    const bool open = ecu && ecu->calibration().isAlive();
    if (m_actions) {
        for (const char* id : {"actions/openMatchingCalibration", "actions/closeCalibration"})
            if (vorn::gui::wx::Action* action = m_actions->findAction(id)) action->setEnabled(open);
    }
    updateActionStates();
}

void AppMainFrame::showStatusText(const String& text) {
    if (GetStatusBar()) GetStatusBar()->SetStatusText(text, 0);
}

void AppMainFrame::closeCalibrationDocuments() {
    askSaveChangedTabs();
    newSession();
}

void AppMainFrame::definitionReset() {
    if (!m_actions) return;
    m_commands->ecu().updateDefinitionStates(*m_actions);
    rebuildObjectMenus();
}

AppScriptServices AppMainFrame::appScriptServices() {
    AppScriptServices services;
    services.setFullScreen = [this](bool on) { setFullScreenMode(on); };
    services.isFullScreen = [this] { return isFullScreenMode(); };
    services.disconnectEcu = [this] {
        if (m_ecuMediator) m_ecuMediator->closeConnection();
    };
    services.readDataLog = [this] {
        if (m_ecuMediator) m_ecuMediator->readDataLog();
    };
    services.startPcLogging = [this] { startPcLogging(); };
    services.stopPcLogging = [this] { stopPcLogging(); };
    services.setFreezeChannels = [this](bool on) { setFreeze(on); };
    services.freezeChannels = [this] { return freezeOn(); };
    // Bit 0 of the comms status is the link.
    services.isConnected = [this] {
        return m_ecuMediator && m_ecuMediator->calibration() && (m_ecuMediator->commsStatus() & 1u) != 0;
    };
    services.hasUnits = [this] { return m_session && m_session->unitsModel(); };
    services.displayUnits = [this](const vorn::String& text) {
        const vorn::units::UnitID id(text);
        const vorn::String symbol = m_session->unitsModel()->current().unitSymbol(id);
        return symbol.isEmpty() ? id.unit : symbol;
    };
    services.convertUnits = [this](double value, const vorn::String& fromText,
                                   const vorn::String& toText) -> std::optional<double> {
        const vorn::units::UnitID from(fromText), to(toText);
        if (!from.quantity.isEmpty() && !to.quantity.isEmpty() && from.quantity != to.quantity) return std::nullopt;
        vorn::LinearTransform transform;
        if (!m_session->unitsModel()->current().convert(from, to, transform)) return std::nullopt;
        return transform.apply(value);
    };
    // The displays' held extremes: nothing without a loaded definition.
    services.resetChannelMinMax = [this] {
        if (m_ecuMediator && m_ecuMediator->calibration()) HoldModeHandler::instance().resetMinMax();
    };
    services.startLogPlayback = [this] { playbackRun(*this, true); };
    services.stopLogPlayback = [this] { playbackRun(*this, false); };
    services.setLogPlaybackPosition = [this](int64_t milliseconds) {
        PcLoggingServices* logging = pcLoggingServices();
        if (wxWindow* panel = logging ? showLogTransportPanel(*this) : nullptr) logging->seek(panel, milliseconds);
    };
    services.unitPreference = [this](const vorn::String& name) -> std::optional<vorn::String> {
        auto* units = m_session ? dynamic_cast<SessionUnits*>(m_session->unitPreferences()) : nullptr;
        const std::optional<vorn::UnitSelection> selection =
            units ? units->preferences().findSelection(name) : std::nullopt;
        if (!selection) return std::nullopt;
        return selection->unit.toString();
    };
    services.setUnitPreference = [this](const vorn::String& name, const vorn::String& unit) {
        auto* units = m_session ? dynamic_cast<SessionUnits*>(m_session->unitPreferences()) : nullptr;
        if (!units) return false;
        const vorn::units::UnitID wanted(unit);
        // The preferences answer true for any stored choice: a choice equal
        // to the one held changes nothing.
        const std::optional<vorn::UnitSelection> held = units->preferences().findSelection(name);
        if (held && held->unit == wanted) return false;
        return units->preferences().setSelectionByName(name, wanted);
    };
    return services;
}
