// The main frame's workspace (the side-docked windows in "workspace.xml")
// and its layout files (the pages of the document area), and the working
// layout each definition keeps: where it lives, which file a calibration
// opens with, and the commands that save, revert and delete it.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/WizardLibrary.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/base/session/Session.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/LayoutFileInfo.h"
#include "app/gui/layouts/DefaultLayoutDialogs.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <chrono>
#include <memory>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;
namespace logging = vorn::logging;

namespace {

// The version the layout files carry, as the files of other installations do.
constexpr const char kLayoutWriterVersion[] = "4.5.27.6042";

bool g_layoutModified = false;

String layoutAppName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

// UTC now as a file time (100 ns since 1601).
int64_t fileTimeNow() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return since1970 + 116444736000000000LL;
}

void transferText(vorn::Archive& archive, const wchar_t* name, String& text) {
    vorn::ArchiveElement element(archive, name);
    if (element) vorn::Archive::transferValue(archive, text);
}

String identityTextOf(vorncom::Vyn* definition) {
    if (!definition) return String();
    String text = definition->name();
    text.Trim(true).Trim(false);
    String version = definition->version();
    version.Trim(true).Trim(false);
    if (!version.empty()) text += String(" ") + version;
    return text;
}

void errorBox(const String& text, const String& detail) {
    gw::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::TaskDialogButton::Default;
    vorn::appErrorBox(text, detail, {ok});
}

// True: a notification offers the switch; false: a task dialog asks.
bool switchLayoutNotification() {
    return appSettings().user.value(String("switch_layout_notification"), vorn::Variant(true)).toBool();
}

bool saveUserSettings() {
    try {
        appSettings().user.save();
        return true;
    } catch (const std::exception& e) {
        logging::error(String("Could not save settings file: ") + vorn::exceptionText(e));
        return false;
    }
}

}  // namespace

// ---- workspace ------------------------------------------------------------------

void AppMainFrame::useWorkspaceAndWorkingLayouts() {
    m_workspaceFiles = true;
    m_workingLayoutLoader = [this] { loadWorkingLayoutForCurrentEcu(); };
    m_tabLoader = [this](const std::vector<String>& files) { loadTabs(files, false); };
}

void AppMainFrame::loadWorkspace() {
    String candidate = vorn::joinPath(vorn::appFolder(1, false), String("workspace.xml"));
    if (!vorn::fileExists(candidate)) candidate = vorn::joinPath(vorn::appFolder(3, false), String("workspace.xml"));
    wxBusyCursor busy;
    try {
        if (m_documentArea) m_documentArea->clearTabs();
        if (vorn::fileExists(candidate) && m_dockArea) {
            {
                wxWindowUpdateLocker frozen(m_dockArea.get());
                vorn::ArchiveXml archive(candidate, vorn::Archive::Load);
                jscript::ScriptDocumentScope scripts(candidate);
                serializeWorkspace(archive);
            }
            if (m_dockArea) {
                m_dockArea->Layout();
                m_dockArea->Refresh();
            }
            refreshTitleAndPage();
        } else {
            applyDefaultWorkspace();
        }
        Refresh();
        Update();
    } catch (const std::exception& e) {
        logging::error(String("Could not load the workspace layout: ") + vorn::exceptionText(e));
        errorBox(tr("Could not load the workspace layout.\r\nSetting to default."), vorn::exceptionText(e));
        resetWorkspace();
    }
}

void AppMainFrame::serializeWorkspace(vorn::Archive& archive) {
    wxBusyCursor busy;
    // The side windows are made under the dock area and bound to the session.
    vorn::WindowArchiveScope windowScope(archive, m_dockArea.get());
    vorn::SessionArchiveScope sessionScope(archive, m_session.get());
    const bool reading = archive.isLoading();
    bool hadLayout = false;
    {
        vorn::ArchiveElement workspace(archive, L"workspace");
        if (workspace || !reading) {
            vorn::ArchiveElement layout(archive, L"layout");
            if (layout && m_dockArea) {
                hadLayout = true;
                m_dockArea->serialize(archive);
            }
        }
        archiveFullScreenOptions(archive);
        vorn::ArchiveElement toolWindows(archive, L"tool_windows");
        if (toolWindows) {
            bool liveTrim = !reading && m_liveTrimOpen && m_liveTrimOpen();
            vorn::ArchiveElement potbox(archive, L"virtual_potbox");
            if (potbox) vorn::Archive::transferValue(archive, liveTrim);
            if (reading && liveTrim && m_openLiveTrim) m_openLiveTrim();
        }
    }
    if (m_actions) {
        m_actions->fullscreenStatusBar.setChecked(m_fullScreenOptions & 0x01);
        m_actions->fullscreenMenuBar.setChecked(m_fullScreenOptions & 0x02);
        m_actions->fullscreenToolBar.setChecked(m_fullScreenOptions & 0x04);
        m_actions->fullscreenDockedWindows.setChecked(m_fullScreenOptions & 0x08);
    }
    if (reading && !hadLayout) resetWorkspace();
}

void AppMainFrame::saveWorkspace() {
    wxBusyCursor busy;
    if (m_dockArea) m_dockArea->Layout();
    try {
        const String path = vorn::joinPath(vorn::appFolder(1, true), String("workspace.xml"));
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        serializeWorkspace(archive);
        archive.finish();
    } catch (const std::exception& e) {
        logging::error(String("Could not save the workspace layout: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst saving the workspace layout:\n\n%1")).arg(vorn::exceptionText(e)), String());
    }
}

void AppMainFrame::resetWorkspace() {
    wxBusyCursor busy;
    const String path = vorn::joinPath(vorn::appFolder(1, false), String("workspace.xml"));
    if (vorn::fileExists(path)) wxRemoveFile(path);
    askSaveChangedTabs();
    clearWorkspace();
    newSession();
    applyDefaultWorkspace();
    if (m_workingLayoutLoader) m_workingLayoutLoader();
}

void AppMainFrame::askResetWorkspace() {
    if (vorn::gui::wx::automationCallDepth() == 0 &&
        vorn::appMessageBox(tr("Reset Workspace?\n\nThis will reset the side-docked window layout.\n\nContinue?"),
                            wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    resetWorkspace();
}

void AppMainFrame::clearWorkspace() {
    if (!m_dockArea) return;
    m_dockArea->clear();
    if (m_documentArea) m_documentArea->installInWorkspace(*m_dockArea);
}

void AppMainFrame::applyDefaultWorkspace() {
    wxBusyCursor busy;
    if (!m_actions) return;
    for (vorn::gui::wx::Action* action : {&m_actions->viewSelector, &m_actions->viewProperties}) {
        if (!action->owner()) continue;
        vorn::gui::wx::ActionEventArgs args;
        args.action = action;
        action->trigger(args);
    }
}

// ---- layout files ----------------------------------------------------------------

bool AppMainFrame::loadTabs(const std::vector<String>& files, bool keepName) {
    return loadTabSources(files, nullptr, keepName);
}

bool AppMainFrame::openTabTemplate(const String& text, const String& documentPath) {
    return loadTabSources({documentPath}, &text, true);
}

bool AppMainFrame::loadTabSources(const std::vector<String>& files, const String* templateText, bool keepName) {
    m_currentLayoutPath.clear();
    wxBusyCursor busy;
    vorncom::Ecu* ecu = m_session ? m_session->ecu() : nullptr;
    if (!m_session || !ecu || !ecu->calibration().get() || !m_documentArea) return false;
    const auto started = std::chrono::steady_clock::now();
    m_layoutFileName.clear();
    try {
        // The open wizards show the workspace that is replaced.
        WizardLibrary::closeAllWizards();
        m_wizardLibrary->wizards().clear();
        {
            wxWindowUpdateLocker frozen(m_documentArea.get());
            for (const String& file : files) {
                std::unique_ptr<vorn::ArchiveXml> read;
                if (templateText) {
                    read = std::make_unique<vorn::ArchiveXml>(vorn::Archive::Load);
                    read->fromString(*templateText);
                } else {
                    if (!vorn::fileExists(file)) continue;
                    read = std::make_unique<vorn::ArchiveXml>(file, vorn::Archive::Load);
                }
                vorn::ArchiveXml& archive = *read;
                // The scripts of the pages and views read from the file ask
                // whether this file's scripts may run.
                jscript::ScriptDocumentScope scripts(file);
                {
                    vorn::ArchiveElement top(archive, L"template");
                    String version, identity, timestamp;
                    transferText(archive, L"qvversion", version);
                    transferText(archive, L"identity", identity);
                    transferText(archive, L"filename", m_layoutFileName);
                    m_layoutNotes.clear();
                    transferText(archive, L"notes", m_layoutNotes);
                    m_session->serialize(archive);
                    m_wizardLibrary->readLayout(archive, file);
                    m_documentArea->readTabs(archive);
                }
            }
        }
        // A template held as text is no file of the layout's.
        if (!files.empty() && !templateText) {
            m_currentLayoutPath = files.front();
            vorn::layouts::LayoutFileInfo info(files.front());
            if (!keepName && !info.factory && !info.installed) m_layoutFileName = m_currentLayoutPath;
            // An installed layout becomes the one its ECU opens with next.
            if (vorncom::Vyn* definition = ecu->vyn())
                vorn::layouts::rememberLayoutVariant(definition->identity(), files.front());
        }
        refreshTitleAndPage();
        rebuildWizardsMenu();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (m_ecuMediator)
            m_ecuMediator->postStatusMessage(0, String(tr("Tabs loaded in %0 s")).arg(seconds),
                                             vorncom::CommsMsgLevel(0));
        const String working = workingLayoutPath();
        if (files.size() > 1 || templateText ||
            (files.size() == 1 && !working.empty() && !wxFileName(files.front()).SameAs(wxFileName(working))))
            saveWorkingLayout();
        if (m_documentArea) m_documentArea->selectTabIndex(m_documentArea->currentTabIndex());
        if (m_ecuMediator) m_ecuMediator->resetCommsThrottle();
        return true;
    } catch (const std::exception& e) {
        logging::error(String("Loading the tabs failed: ") + vorn::exceptionText(e));
        errorBox(tr("An error occurred whilst loading the tabs."), vorn::exceptionText(e));
        return false;
    }
}

namespace {

void writeTemplateHead(vorn::Archive& archive, vorncom::Ecu* ecu) {
    String version(kLayoutWriterVersion);
    transferText(archive, L"qvversion", version);
    int64_t stamp = fileTimeNow();
    {
        vorn::ArchiveElement element(archive, L"timestamp");
        if (element) vorn::Archive::transferValue(archive, stamp);
    }
}

String identityJson(vorncom::Ecu* ecu) {
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    return definition ? String(String::FromUTF8(definition->identity().toJson())) : String();
}

}  // namespace

bool AppMainFrame::saveLayout(const String& path) {
    if (!m_session || !m_documentArea) return false;
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        {
            vorn::ArchiveElement top(archive, L"template");
            writeTemplateHead(archive, m_session->ecu());
            transferText(archive, L"filename", m_layoutFileName);
            String identity = identityJson(m_session->ecu());
            transferText(archive, L"identity", identity);
            transferText(archive, L"notes", m_layoutNotes);
            m_session->serialize(archive);
            m_wizardLibrary->writeLayout(archive);
            m_documentArea->writeTabs(archive);
        }
        archive.finish();
        if (m_ecuMediator) m_ecuMediator->resetCommsThrottle();
        return true;
    } catch (const std::exception& e) {
        logging::error(String("Saving the layout failed: ") + vorn::exceptionText(e));
        errorBox(tr("An error occurred whilst saving the layout."), vorn::exceptionText(e));
        return false;
    }
}

bool AppMainFrame::saveCurrentTab(const String& path) {
    if (!m_session || !m_documentArea || m_documentArea->tabCount() == 0) return false;
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        {
            vorn::ArchiveElement top(archive, L"template");
            writeTemplateHead(archive, m_session->ecu());
            String identity = identityJson(m_session->ecu());
            transferText(archive, L"identity", identity);
            m_session->serialize(archive);
            vorn::ArchiveElement tabs(archive, L"tabs");
            m_documentArea->serializeCurrentTab(archive);
        }
        archive.finish();
        return true;
    } catch (const std::exception& e) {
        logging::error(String("Saving the tab failed: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst saving the layout:\n\n%1")).arg(vorn::exceptionText(e)), String());
        return false;
    }
}

bool AppMainFrame::saveLayoutAs() {
    if (!m_session || !m_documentArea) return false;
    vorn::layouts::LayoutFileBrowser browser(this, tr("Save Layout"), true, m_layoutFileName);
    browser.setNotes(m_layoutNotes);
    // The definition Open Layout filters by: the open calibration's, else
    // the session's ECU's.
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    if (!ecu || !ecu->vyn()) ecu = m_session->ecu();
    if (ecu && ecu->vyn()) {
        const vorncom::EcuIdentity& identity = ecu->vyn()->identity();
        browser.setIdentityWithVersion(identity);
        // The name carries the ECU and its version, which the open browser's
        // filter and its name suffix expect: a plain "name.ZolLayout" is not
        // listed there, and typing its name does not find it.
        browser.setSaveNameParts(vorn::layouts::identityEcuName(identity), vorn::layouts::identityVersion(identity));
    }
    if (browser.ShowModal() != wxID_OK) return false;
    wxBusyCursor busy;
    m_layoutNotes = browser.notes();
    const String path = browser.selectedPath();
    m_layoutFileName = path;
    const bool saved = browser.saveCurrentTabOnly() ? saveCurrentTab(path) : saveLayout(path);
    if (saved) {
        appSettings().user.lastTabs = String(wxFileName(path).GetPath());
        saveUserSettings();
    }
    return saved;
}

void AppMainFrame::clearLayout() {
    if (vorn::appMessageBox(tr("Clear Layout?\n\nThis operation cannot be undone.\n\nContinue?"),
                            wxOK | wxCANCEL | wxICON_WARNING, this) != wxID_OK)
        return;
    if (!m_documentArea) return;
    m_documentArea->clearTabs();
    m_documentArea->addWorkPage(tr("Untitled"), gw::findThemedPng(String("windows.png")), true, false);
    m_layoutNotes.clear();
}

String AppMainFrame::currentTabAsTemplate() {
    if (!m_documentArea || m_documentArea->tabCount() == 0) return String();
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            vorn::ArchiveElement top(archive, L"template");
            String version(kLayoutWriterVersion);
            vorn::archiveStringAttribute(archive, L"qvversion", version);
            String stamp = String::Format("%lld", static_cast<long long>(fileTimeNow()));
            vorn::archiveStringAttribute(archive, L"timestamp", stamp);
            String identity = identityJson(m_session ? m_session->ecu() : nullptr);
            vorn::archiveStringAttribute(archive, L"identity", identity);
            vorn::ArchiveElement tabs(archive, L"tabs");
            m_documentArea->serializeCurrentTab(archive);
        }
        String text;
        archive.toString(text, true);
        return text;
    } catch (const std::exception& e) {
        logging::error(String("Writing the tab as a template failed: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst saving the layout:\n\n%1")).arg(vorn::exceptionText(e)), String());
        return String();
    }
}

void AppMainFrame::readTabFromTemplate(const String& xml) {
    if (!m_documentArea) return;
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(xml);
        {
            vorn::ArchiveElement top(archive, L"template");
            if (!top) throw vorn::Exception(String("The text holds no tab template."));
            m_documentArea->readTabs(archive);
        }
        if (m_ecuMediator) m_ecuMediator->resetCommsThrottle();
    } catch (const std::exception& e) {
        logging::error(String("Reading the tab template failed: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst loading the tab:\n\n%1")).arg(vorn::exceptionText(e)), String());
    }
}

void AppMainFrame::loadWorkingLayout(const String& path) {
    if (m_documentArea) m_documentArea->clearTabs();
    loadTabs({path}, true);
}

bool AppMainFrame::showInFolder(const String& path) {
    // The file manager opens the folder that holds the file.
    return wxLaunchDefaultApplication(wxFileName(path).GetPath());
}

// ---- working layouts -------------------------------------------------------------

String AppMainFrame::workingLayoutPath(const String& extension) {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return String();
    UserSettings& user = appSettings().user;
    if (user.workingLayoutPerVersion()) {
        const String folder = vorn::joinPath(vorn::appFolder(1, true), String("templates"));
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const String version = definition->version();
        return vorn::joinPath(folder, String("default.") + definition->name() +
                                          (version.empty() ? String() : String(".") + version) + extension);
    }
    const String folder = user.workingLayoutsFolder();
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    String name = definition->name();
    name.Trim(true).Trim(false);
    return vorn::joinPath(folder, String("default.") + name + extension);
}

bool AppMainFrame::loadWorkingLayoutForCurrentEcu() {
    if (m_documentArea) m_documentArea->clearTabs();
    String p = workingLayoutPath();
    if (p.empty()) return false;
    vorncom::Ecu* ecu = m_ecuMediator->calibration();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    UserSettings& user = appSettings().user;
    if (!vorn::fileExists(p) && !user.workingLayoutPerVersion()) {
        // No per-type file yet: the per-version one, when there is one.
        user.setWorkingLayoutPerVersion(true);
        const String perVersion = workingLayoutPath();
        user.setWorkingLayoutPerVersion(false);
        if (vorn::fileExists(perVersion)) p = perVersion;
    }
    if (!vorn::fileExists(p) && definition && !m_helpGenRun) {
        // Without a default layout the browser below offers one, or none.
        const String found = m_defaultLayoutFinder ? m_defaultLayoutFinder(definition->identity())
                                                   : vorn::layouts::defaultLayoutFor(this, definition->identity());
        if (!found.empty()) p = found;
    }
    String q;
    bool notify = false;
    if (!m_helpGenRun && m_session) {
        q = m_session->lastWorkingLayout();
        if (!q.empty() && vorn::fileExists(q) && vorn::fileExists(p) && p != q) {
            if (!switchLayoutNotification()) return switchWorkingLayoutPrompt(p, q);
            notify = true;
        }
    }
    const String openTitle = String(tr("Open Layout for %0")).arg(identityTextOf(definition));
    if (!vorn::fileExists(p) && !m_helpGenRun && !vorn::skipDialogInAutomationCall(openTitle)) {
        vorn::layouts::LayoutFileBrowser browser(this, openTitle, false, String());
        browser.setCancelLabel(tr("Use Empty Layout"));
        if (definition) browser.setIdentityWithVersion(definition->identity());
        p = browser.ShowModal() == wxID_OK ? browser.selectedPath() : String();
    }
    const bool loaded = loadWorkingLayoutFile(p);
    if (notify) switchWorkingLayoutNotification(p, q);
    return loaded;
}

bool AppMainFrame::loadWorkingLayoutFile(const String& path) {
    const bool overlay = appSettings().user.loadingOverlayEnabled && m_documentArea &&
                         !m_documentArea->isLoadingOverlayShown();
    if (overlay) m_documentArea->showLoadingOverlay(true);
    if (m_documentArea) m_documentArea->clearTabs();
    bool result = true;
    if (!path.empty()) result = loadTabs({path}, true);
    if (m_documentArea && m_documentArea->tabCount() == 0)
        m_documentArea->addWorkPage(tr("Untitled"), gw::findThemedPng(String("windows.png")), true, false);
    // The placeholder tab is no change of the user's.
    m_layoutModified = g_layoutModified = false;
    updateActionStates();
    if (overlay && m_documentArea) m_documentArea->showLoadingOverlay(false);
    return result;
}

bool AppMainFrame::saveWorkingLayout() {
    if (m_documentArea && m_documentArea->tabCount() == 0) return false;
    const String p = workingLayoutPath();
    if (p.empty()) return false;
    const bool saved = saveLayout(p);
    if (saved) {
        if (m_session) m_session->setLastWorkingLayout(p);
        m_layoutModified = g_layoutModified = false;
    }
    return saved;
}

bool AppMainFrame::askSaveChangedTabs() {
    if (m_documentArea && m_documentArea->tabCount() == 0) return false;
    if (!m_ecuMediator) return false;
    if (workingLayoutPath().empty()) return false;
    UserSettings& user = appSettings().user;
    const int mode = int(user.tabsSaveMode);
    if (mode == 2) return false;
    if (mode == 1) return saveWorkingLayout();
    if (!layoutModified()) return false;
    vorn::gui::wx::CustomDialog dialog(this, layoutAppName(),
                                       tr("The tabs layout has changed.\n\nStore current layout as the default?"));
    dialog.SetName("SaveTabsQuestion");
    dialog.setContentOrientation(wxVERTICAL);
    auto* ask = new wxRadioButton(&dialog, wxID_ANY, tr("Always Ask"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* always = new wxRadioButton(&dialog, wxID_ANY, tr("Always Save"));
    auto* never = new wxRadioButton(&dialog, wxID_ANY, tr("Always Discard"));
    ask->SetValue(true);
    for (wxRadioButton* radio : {ask, always, never}) dialog.addWindow(radio, 0, wxLEFT | wxRIGHT, 10);
    gw::CustomDialogButton save, discard;
    save.id = wxID_SAVE;
    save.label = tr("&Save");
    save.flags = gw::CustomDialogButton::Default;
    discard.id = wxID_NO;
    discard.label = tr("&Discard");
    dialog.addButtons({save, discard});
    const int answer = dialog.ShowModal();
    if (answer != wxID_SAVE && answer != wxID_NO) return false;
    if (never->GetValue())
        setAutoSaveMode(2);
    else if (always->GetValue())
        setAutoSaveMode(1);
    return answer == wxID_SAVE ? saveWorkingLayout() : false;
}

void AppMainFrame::setAutoSaveMode(int mode) {
    if (m_autoSaveModeBusy) return;
    m_autoSaveModeBusy = true;
    UserSettings& user = appSettings().user;
    if (int(user.tabsSaveMode) != mode) {
        user.tabsSaveMode = vorn::TabsSaveMode(mode);
        saveUserSettings();
    }
    if (m_actions) m_actions->checkAutoSaveMode(mode);
    m_autoSaveModeBusy = false;
}

void AppMainFrame::markLayoutModified() {
    g_layoutModified = true;
    if (AppMainFrame* frame = instance()) frame->m_layoutModified = true;
}

String AppMainFrame::layoutBackupFolder() {
    const String folder = vorn::joinPath(vorn::appDocumentsFolder(true), String("Backup"));
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

void AppMainFrame::backupLayout(const String& path) {
    try {
        const String name = vorn::layouts::normaliseLayoutFileName(String(wxFileName(path).GetFullName()));
        String destination = vorn::joinPath(layoutBackupFolder(), name);
        const wxFileName parts(destination);
        for (int n = 1; vorn::fileExists(destination); ++n)
            destination = vorn::joinPath(String(parts.GetPath()),
                                         String(parts.GetName()) + String::Format(" (%d).", n) + String(parts.GetExt()));
        if (!wxCopyFile(path, destination, true))
            throw vorn::Exception(String("Could not copy the file to ") + destination);
        wxWeakRef<AppMainFrame> self(this);
        std::vector<gw::NotificationAction> actions;
        gw::NotificationAction explore, revert;
        explore.label = tr("Explore");
        explore.callback = [self, destination] {
            if (self) self->showInFolder(destination);
        };
        revert.label = tr("Revert to Backup");
        revert.callback = [self, destination] {
            if (self) self->loadWorkingLayout(destination);
        };
        m_backupNotice = gw::showNotification(tr("A backup of the working layout was created"), {explore, revert},
                                              gw::Notification::Information);
        gw::setNotificationAutoClose(m_backupNotice, 30000);
    } catch (const std::exception& e) {
        gw::showNotification(String(tr("<b>Error saving layout backup</b><p>%0</p><p>%1</p>")).arg(path).arg(vorn::exceptionText(e)),
                             {}, gw::Notification::Error);
    }
}

namespace {
String ecuNameOfLayout(const String& path) {
    vorn::layouts::LayoutFileInfo info(path);
    try {
        info.read();
    } catch (const vorn::Exception&) {
        // The name part of the file name still tells the ECU.
    }
    return info.ecuText();
}
}  // namespace

void AppMainFrame::switchWorkingLayoutNotification(const String& own, const String& lastSaved) {
    try {
        const String ecuName = ecuNameOfLayout(lastSaved);
        wxWeakRef<AppMainFrame> self(this);
        std::vector<gw::NotificationAction> actions;
        gw::NotificationAction switchTo, more;
        switchTo.label = tr("Switch");
        switchTo.closesNotification = true;
        switchTo.callback = [self, own, lastSaved] {
            if (!self) return;
            self->backupLayout(own);
            self->loadWorkingLayout(lastSaved);
        };
        more.label = tr("More Options...");
        more.closesNotification = true;
        more.callback = [self, own, lastSaved] {
            if (self) self->switchWorkingLayoutPrompt(own, lastSaved);
        };
        // One such notification at a time.
        if (m_switchNotice) gw::closeNotification(m_switchNotice);
        m_switchNotice = gw::showNotification(
            String(tr("<b>Switch to Last Saved Working Layout?</b><br/><p>Last saved layout: %0</p>")).arg(ecuName),
            {switchTo, more}, gw::Notification::Information);
    } catch (const std::exception& e) {
        gw::showNotification(String(tr("<b>Error Loading Layout Information</b><br/><p>%0</p>")).arg(vorn::exceptionText(e)), {},
                             gw::Notification::Error);
    }
}

bool AppMainFrame::switchWorkingLayoutPrompt(const String& own, const String& lastSaved) {
    const bool notifyInstead = switchLayoutNotification();
    const bool ownExists = vorn::fileExists(own);
    const String ecuName = ecuNameOfLayout(lastSaved);
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    const String identity = identityTextOf(ecu ? ecu->vyn() : nullptr);

    gw::TaskDialogParams params;
    params.title = layoutAppName();
    params.icon = gw::findThemedPng(String("tab.48x48.png"));
    params.mainInstruction = tr("Switch to last saved working layout?");
    String content = String(tr("Loading layout for: %0\n")).arg(identity);
    if (ownExists)
        content += String(tr("There is a working layout for \"%0\" but the last saved working layout was for \"%1\"."))
                       .arg(identity)
                       .arg(ecuName) +
                   String(tr("\n\n%0 can be configured to use a single working layout per ECU type (all versions) in "
                             "General Preferences."))
                       .arg(layoutAppName());
    else
        content += String(tr("Working layout for %0 was not found.")).arg(identity);
    params.content = content;
    gw::TaskDialogButton useLast;
    useLast.id = wxID_OK;
    useLast.label = String(tr("Use last saved working layout (%0)")).arg(ecuName);
    useLast.icon = gw::findThemedPng(String("swap-horiz.png"));
    if (ownExists) useLast.note = String(tr("A backup of the working layout for \"%0\" will be created.")).arg(identity);
    params.commandButtons.push_back(useLast);
    if (ownExists && !notifyInstead) {
        gw::TaskDialogButton old;
        old.id = wxID_BACKWARD;
        old.label = String(tr("Use old working layout for %0")).arg(identity);
        old.icon = gw::findThemedPng(String("history.png"));
        old.note = tr("Load the existing layout");
        params.commandButtons.push_back(old);
    }
    gw::TaskDialogButton browse;
    browse.id = wxID_OPEN;
    browse.label = String(tr("Select a Layout for %0")).arg(identity);
    browse.icon = gw::findThemedPng(String("folder-open.png"));
    browse.note = tr("Browse for an alternative layout file.");
    params.commandButtons.push_back(browse);
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.footerButtons.push_back(cancel);
    params.checkBoxText = tr("Don't show again");
    params.checkBoxToolTip = tr("In future, a less intrusive notification will be shown.");
    params.checkBoxChecked = notifyInstead;
    gw::TaskDialog dialog(this, params);
    dialog.SetName("SwitchWorkingLayoutDialog");
    const int result = dialog.ShowModal();
    appSettings().user.setValue(String("switch_layout_notification"), vorn::Variant(dialog.isChecked()));
    saveUserSettings();
    switch (result) {
    case wxID_OK:
        if (ownExists) backupLayout(own);
        return loadWorkingLayoutFile(lastSaved);
    case wxID_BACKWARD:
        return loadWorkingLayoutFile(own);
    case wxID_OPEN:
        return openLayoutWithFileDialog();
    case wxID_CANCEL:
        if (notifyInstead) return false;
        return loadWorkingLayoutFile(own);
    default:
        return false;
    }
}

bool AppMainFrame::openLayoutWithFileDialog() {
    if (!m_session) return false;
    vorncom::Ecu* ecu = m_session->ecu();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    wxBusyCursor busy;
    String wildcard;
    String defaultName;
    if (definition) {
        const String name = definition->name(), version = definition->version();
        defaultName = name + "." + version + ".ZolLayout";
        wildcard = String(tr("%0 Tabs|*.%1%2.ZolLayout|All %1 Tabs|*.%1.*.ZolLayout|All Tab Files (*.ZolLayout)|"
                             "*.ZolLayout|XML Files (*.xml)|*.xml"))
                       .arg(identityTextOf(definition))
                       .arg(name)
                       .arg(String(".") + version);
    } else {
        wildcard = tr("All Tab Files (*.ZolLayout)|*.ZolLayout|XML Files (*.xml)|*.xml");
    }
    wxFileDialog dialog(this, tr("Open Layout"), appSettings().user.lastTabs, defaultName, wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return false;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<String> files;
    for (const wxString& path : chosen) files.push_back(String(path));
    if (m_documentArea) m_documentArea->clearTabs();
    if (!loadTabs(files, false)) return false;
    appSettings().user.lastTabs = String(dialog.GetDirectory());
    saveUserSettings();
    return true;
}

void AppMainFrame::openLayoutCommand(bool switching) {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!m_documentArea || !definition) return;
    vorn::layouts::LayoutFileBrowser browser(this, switching ? tr("Switch Layout") : tr("Open Layout"), false, String());
    browser.setIdentityWithVersion(definition->identity());
    if (!switching) browser.showBrowsePage();
    if (browser.ShowModal() != wxID_OK) return;
    wxBusyCursor busy;
    const String path = browser.selectedPath();
    if (switching || browser.replaceTabs()) m_documentArea->clearTabs();
    const bool fromDefaults = browser.isInstalledPageCurrent();
    if (!loadTabs({path}, fromDefaults)) return;
    if (fromDefaults) {
        m_layoutFileName.clear();
    } else {
        appSettings().user.lastTabs = browser.currentFolder();
        saveUserSettings();
    }
}

void AppMainFrame::revertToLastWorkingLayout() {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    if (!ecu || !ecu->vyn()) return;
    if (vorn::appMessageBox(tr("Are you sure you want to revert to the last working layout?"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxID_YES)
        return;
    if (m_documentArea) m_documentArea->clearTabs();
    loadWorkingLayoutForCurrentEcu();
}

void AppMainFrame::deleteWorkingLayout() {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    if (!ecu || !ecu->vyn()) return;
    vorn::gui::wx::CustomDialog question(
        this, layoutAppName(),
        String(tr("Are you sure you want to delete to the last working layout for %0?\nThis will also delete layout "
                  "file buttons for this ECU.\n\nThe current calibration will be closed during this process."))
            .arg(identityTextOf(ecu->vyn())));
    question.SetName("DeleteWorkingLayoutQuestion");
    question.addImage(gw::messageBoxArt(wxICON_QUESTION));
    gw::CustomDialogButton copy, yes, no;
    copy.id = wxID_SAVE;
    copy.label = tr("&Yes, but save a copy");
    yes.id = wxID_YES;
    yes.label = tr("Yes");
    no.id = wxID_NO;
    no.label = tr("&No");
    no.flags = gw::CustomDialogButton::Default;
    question.addButtons({copy, yes, no});
    const int answer = question.ShowModal();
    if (answer == wxID_SAVE) {
        if (!saveLayoutAs()) return;
    } else if (answer != wxID_YES) {
        return;
    }
    const String layout = workingLayoutPath();
    const String buttons = workingLayoutPath(String(".vtb"));
    closeCalibrationSession(true);
    for (const String& path : {layout, buttons})
        if (!path.empty() && vorn::fileExists(path)) wxRemoveFile(path);
}
