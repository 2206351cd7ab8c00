#include "app/core/AppMainFrame.h"

#include "app/gui/workspace/UiDescription.h"

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/ParamEntryScript.h"
#include "app/core/AppActions.h"
#include "app/core/FrameHandOffs.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/LoggingCommands.h"
#include "app/core/NewCalWizard.h"
#include "app/core/StatusBar.h"
#include "app/core/WizardLibrary.h"
#include "app/core/commands/FrameCommands.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/PackageInstall.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/scripting/AppScript.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ZolButtonSidebar.h"
#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Command.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"

#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/menu.h>
#include <wx/settings.h>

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
    // A frame closed before its start-up ended: the held calls run without it.
    releaseAfterStartUp();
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
    // A call that asks for the close answers the save question from its own
    // options first: the close that comes again after the dialogs have gone
    // is no call's, and a run started for automation would drop there what
    // is not saved, as at its end.
    if (m_ecuMediator && event.CanVeto() && vorn::questionOptions() && !m_ecuMediator->checkAndPromptSave(false)) {
        event.Veto();
        return;
    }
    if (putOffCloseWhileModal(!event.CanVeto())) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (m_ecuMediator && event.CanVeto() && !m_ecuMediator->checkAndPromptSaveAsTheRunEnds()) {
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

// ---- the ECU commands --------------------------------------------------------

void AppMainFrame::connectToEcu() { m_commands->ecu().connect(); }

// ---- calibration and ECU commands --------------------------------------------------

String AppMainFrame::chooseCalibrationFile(int mode, const String& title, const String& defaultPath,
                                           vorncom::Vyn* filter, String* text) {
    const bool save = mode == 6;
    // A client's call cannot choose a file, and in a run started for
    // automation nobody is there to.
    if (vorn::withholdDialog(vorn::dialogNotShownReason(title + String(": ") + vorn::tr("the file is chosen in a dialog"),
                                                        "choose")))
        return String();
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
