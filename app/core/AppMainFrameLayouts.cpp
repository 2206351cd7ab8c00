// The main frame's workspace (the side-docked windows in "workspace.xml"),
// full screen and what stays in it, and its layout files (the pages of the
// document area).

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/WizardLibrary.h"
#include "framework/gui/controls/AuiToolBar.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/scripting/ScriptTrust.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/layouts/DefaultLayoutDialogs.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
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




// UTC now as a file time (100 ns since 1601).
int64_t fileTimeNow() {
    using namespace std::chrono;
    // The count is in nanoseconds, so dividing by 100 gives ticks of 100 ns: one second after the
    // 1970 epoch is 10,000,000 ticks.
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    // The constant is the distance from 1601 to 1970 in the same ticks, so the 1970 epoch itself
    // comes out as 116444736000000000.
    return since1970 + 116444736000000000LL;
}

// Serves both directions: the archive's mode decides whether text is written out or filled in.
// When the element tests false, text keeps its old value, so a caller that must not inherit an
// earlier value has to clear it first.
void transferText(vorn::Archive& archive, const wchar_t* name, String& text) {
    vorn::ArchiveElement element(archive, name);
    if (element) vorn::Archive::transferValue(archive, text);
}


// The catch blocks here end in this box after logging. A single default OK button means there is
// no answer to evaluate.
void errorBox(const String& text, const String& detail) {
    gw::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::TaskDialogButton::Default;
    vorn::appErrorBox(text, detail, {ok});
}



}  // namespace

// ---- workspace ------------------------------------------------------------------

void AppMainFrame::useWorkspaceAndWorkingLayouts() {
    // Hooks up the loaders that the reset and tab code call through function members. Both lambdas
    // capture this, so they must not be called after the frame is gone. Tabs opened through
    // m_tabLoader pass keepName as false and so may take the name of their file.
    m_workspaceFiles = true;
    m_workingLayoutLoader = [this] { loadWorkingLayoutForCurrentEcu(); };
    m_tabLoader = [this](const std::vector<String>& files) { loadTabs(files, false); };
}

// Looks for the file in folder 1, where saveWorkspace writes, and falls back to folder 3. A saved
// workspace therefore wins over the one in folder 3. If neither exists, or there is no dock area,
// the default windows are opened instead.
void AppMainFrame::loadWorkspace() {
    String candidate = vorn::joinPath(vorn::appFolder(1, false), String("workspace.xml"));
    if (!vorn::fileExists(candidate)) candidate = vorn::joinPath(vorn::appFolder(3, false), String("workspace.xml"));
    wxBusyCursor busy;
    try {
        if (m_documentArea) m_documentArea->clearTabs();
        if (vorn::fileExists(candidate) && m_dockArea) {
            {
                // The lock sits in an inner block so that painting resumes before the Layout and
                // Refresh that follow it.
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
        // Refresh marks the frame as needing paint and Update paints it at once, while the busy
        // cursor is still up.
        Refresh();
        Update();
    } catch (const std::exception& e) {
        logging::error(String("Could not load the workspace layout: ") + vorn::exceptionText(e));
        errorBox(tr("Could not load the workspace layout.\r\nSetting to default."), vorn::exceptionText(e));
        // The archive was destroyed when the exception left the try block, so the reset can delete
        // the folder 1 file. Without that deletion the same unreadable file would be picked again
        // on the next load.
        resetWorkspace();
    }
}

// One routine for loading and saving, which keeps the element names of both in step. loadWorkspace
// and saveWorkspace differ in the archive mode they pass, and isLoading() picks the few steps that
// belong to one direction.
void AppMainFrame::serializeWorkspace(vorn::Archive& archive) {
    wxBusyCursor busy;
    // The side windows are made under the dock area and bound to the session.
    vorn::WindowArchiveScope windowScope(archive, m_dockArea.get());
    vorn::SessionArchiveScope sessionScope(archive, m_session.get());
    const bool reading = archive.isLoading();
    // Records whether a layout was found, for the check at the end.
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
        // The layout element has closed by now but the workspace element is still open, so the
        // options and tool windows are stored beside the layout, not inside it.
        archiveFullScreenOptions(archive);
        vorn::ArchiveElement toolWindows(archive, L"tool_windows");
        if (toolWindows) {
            // When saving, this holds whether the live trim window is open; without a callback it
            // is false. When loading it starts false, so a file without the element opens nothing.
            bool liveTrim = !reading && m_liveTrimOpen && m_liveTrimOpen();
            vorn::ArchiveElement potbox(archive, L"virtual_potbox");
            if (potbox) vorn::Archive::transferValue(archive, liveTrim);
            if (reading && liveTrim && m_openLiveTrim) m_openLiveTrim();
        }
    }
    // Loading may have changed the option bits, so the menu checks are set again from them. With
    // the value 0x05, status bar and tool bar are checked, menu bar and docked windows are not.
    if (m_actions) {
        m_actions->fullscreenStatusBar.setChecked(m_fullScreenOptions & 0x01);
        m_actions->fullscreenMenuBar.setChecked(m_fullScreenOptions & 0x02);
        m_actions->fullscreenToolBar.setChecked(m_fullScreenOptions & 0x04);
        m_actions->fullscreenDockedWindows.setChecked(m_fullScreenOptions & 0x08);
    }
    // A file without a layout counts as no workspace at all. The test for reading matters: a save
    // without a dock area also leaves hadLayout false, and a reset there would delete the
    // workspace file and clear the windows.
    if (reading && !hadLayout) resetWorkspace();
}

void AppMainFrame::saveWorkspace() {
    wxBusyCursor busy;
    // Settles the window sizes before they are written.
    if (m_dockArea) m_dockArea->Layout();
    try {
        const String path = vorn::joinPath(vorn::appFolder(1, true), String("workspace.xml"));
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        serializeWorkspace(archive);
        // Stays inside the try so that an exception while finishing the file is reported like one
        // from the writing itself.
        archive.finish();
    } catch (const std::exception& e) {
        logging::error(String("Could not save the workspace layout: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst saving the workspace layout:\n\n%1")).arg(vorn::exceptionText(e)), String());
    }
}

// The order matters. Changed tabs are offered for saving while they still exist, then the dock
// area is emptied, a new session is made, the default windows open, and the working layout is
// loaded last. Only the folder 1 file is deleted; a copy in folder 3 stays and is found by the
// next loadWorkspace.
void AppMainFrame::resetWorkspace() {
    wxBusyCursor busy;
    const String path = vorn::joinPath(vorn::appFolder(1, false), String("workspace.xml"));
    if (vorn::fileExists(path)) wxRemoveFile(path);
    askSaveChangedTabs();
    clearWorkspace();
    newSession();
    applyDefaultWorkspace();
    // May be unset; useWorkspaceAndWorkingLayouts provides it. Without it the reset ends with the
    // default windows.
    if (m_workingLayoutLoader) m_workingLayoutLoader();
}

void AppMainFrame::askResetWorkspace() {
    // During an automation call the depth is not zero, the condition stops there, and the reset
    // runs without a question that could block the calling script.
    if (vorn::gui::wx::automationCallDepth() == 0 &&
        vorn::appMessageBox(tr("Reset Workspace?\n\nThis will reset the side-docked window layout.\n\nContinue?"),
                            wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    resetWorkspace();
}

void AppMainFrame::clearWorkspace() {
    if (!m_dockArea) return;
    m_dockArea->clear();
    // Emptying the dock area takes out the document area's place as well, so it has to be
    // installed again.
    if (m_documentArea) m_documentArea->installInWorkspace(*m_dockArea);
}

// Builds the default by triggering the two view actions, so the windows open through the same
// handlers as the commands. It removes nothing itself; resetWorkspace calls clearWorkspace
// beforehand.
void AppMainFrame::applyDefaultWorkspace() {
    wxBusyCursor busy;
    if (!m_actions) return;
    for (vorn::gui::wx::Action* action : {&m_actions->viewSelector, &m_actions->viewProperties}) {
        // An action without an owner is skipped and the other one still runs.
        if (!action->owner()) continue;
        vorn::gui::wx::ActionEventArgs args;
        args.action = action;
        action->trigger(args);
    }
}

// ---- full screen ------------------------------------------------------------------

void AppMainFrame::setFullScreenOption(uint32_t option, bool on) {
    // Kept to notice a call that changes nothing, which would otherwise make the screen flicker
    // out of full screen and back. Switching 0x04 off in 0x05 leaves 0x01 and counts as a change;
    // doing it again does not.
    const uint32_t before = m_fullScreenOptions;
    if (on)
        m_fullScreenOptions |= option;
    else
        m_fullScreenOptions &= ~option;
    if (m_fullScreenOptions != before && IsFullScreen()) {
        // The toolkit applies the bar flags when full screen is entered.
        ShowFullScreen(false);
        // Goes through setFullScreenMode so that the style is worked out from the new bits.
        setFullScreenMode(true);
    }
}

void AppMainFrame::setFullScreenMode(bool on) {
    if (!on) {
        ShowFullScreen(false);
        // Entering may have hidden the tool bar in the sizer, so leaving shows it again whatever
        // the option says.
        if (m_toolBar && GetSizer()) GetSizer()->Show(m_toolBar.get(), true);
        Layout();
        return;
    }
    // The option bits say what stays visible while the toolkit's flags say what to hide, hence the
    // negated tests. With just the menu bar bit set, the tool bar and status bar flags are added.
    long style = wxFULLSCREEN_NOCAPTION | wxFULLSCREEN_NOBORDER;
    if (!(m_fullScreenOptions & full_screen::MenuBar)) style |= wxFULLSCREEN_NOMENUBAR;
    if (!(m_fullScreenOptions & full_screen::ToolBar)) style |= wxFULLSCREEN_NOTOOLBAR;
    if (!(m_fullScreenOptions & full_screen::StatusBar)) style |= wxFULLSCREEN_NOSTATUSBAR;
    ShowFullScreen(true, style);
    // This tool bar is an item of the frame's sizer, so it is shown or hidden there as well, and
    // Layout then gives its space to the rest.
    if (m_toolBar && GetSizer()) GetSizer()->Show(m_toolBar.get(), (m_fullScreenOptions & full_screen::ToolBar) != 0);
    Layout();
}

// The options go in by reference, so loading overwrites m_fullScreenOptions; serializeWorkspace
// updates the menu checks afterwards.
bool AppMainFrame::archiveFullScreenOptions(vorn::Archive& archive) {
    return full_screen::archiveOptions(archive, m_fullScreenOptions);
}

// ---- layout files ----------------------------------------------------------------

bool AppMainFrame::loadTabs(const std::vector<String>& files, bool keepName) {
    return loadTabSources(files, nullptr, keepName);
}

// The layout comes from text. documentPath is not opened here; it serves as the document name for
// the scripts and the wizards.
bool AppMainFrame::openTabTemplate(const String& text, const String& documentPath) {
    return loadTabSources({documentPath}, &text, true);
}

// Shared by file and text loading. It needs a session, an ECU with a calibration and a document
// area, and returns false without a message if one is missing. m_currentLayoutPath is already
// empty by then. It clears no tabs itself; loadWorkingLayout does so before calling.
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
                    // A missing file is passed over without an error and the remaining ones still
                    // load.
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
                    // transferText leaves the text alone when a file has no notes, so without this
                    // clear the notes of the previous file would stay. After several files, the
                    // notes are those of the last one read.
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
            // With keepName the name read from the file's filename element stands, which lets a
            // working layout keep the name of the layout it came from. Otherwise a file that is
            // neither factory nor installed gives its own path as the name.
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
        // The working layout is rewritten when the tabs came from somewhere else: several files, a
        // text template, or one file other than the working file. Loading the working file itself
        // skips this, as it would just be written back.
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

// Head shared by saveLayout and saveCurrentTab, written as child elements. The caller must have
// the template element open.
void writeTemplateHead(vorn::Archive& archive, vorncom::Ecu* ecu) {
    String version = vorn::appVersionText();
    transferText(archive, L"qvversion", version);
    int64_t stamp = fileTimeNow();
    {
        vorn::ArchiveElement element(archive, L"timestamp");
        if (element) vorn::Archive::transferValue(archive, stamp);
    }
}

// Accepts a null ECU and returns an empty string for it, as it does for an ECU without a
// definition.
String identityJson(vorncom::Ecu* ecu) {
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    return definition ? String(String::FromUTF8(definition->identity().toJson())) : String();
}

}  // namespace

// Writes the elements that loadTabSources reads, so a name changed here must change there too. It
// leaves m_currentLayoutPath and m_layoutFileName as they are.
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
        // The template element closes with the block above, so the document is complete before it
        // is finished.
        archive.finish();
        if (m_ecuMediator) m_ecuMediator->resetCommsThrottle();
        return true;
    } catch (const std::exception& e) {
        logging::error(String("Saving the layout failed: ") + vorn::exceptionText(e));
        errorBox(tr("An error occurred whilst saving the layout."), vorn::exceptionText(e));
        return false;
    }
}

// Writes a template that holds one tab, without file name, notes or wizards. Loading it with
// loadTabs therefore leaves the notes empty.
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
            // Declared after top, so it is destroyed first and closes inside the template element.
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


void AppMainFrame::clearLayout() {
    if (vorn::appMessageBox(tr("Clear Layout?\n\nThis operation cannot be undone.\n\nContinue?"),
                            wxOK | wxCANCEL | wxICON_WARNING, this) != wxID_OK)
        return;
    if (!m_documentArea) return;
    m_documentArea->clearTabs();
    // Gives the user one untitled page to work on in place of an empty area.
    m_documentArea->addWorkPage(tr("Untitled"), gw::findThemedPng(String("windows.png")), true, false);
    m_layoutNotes.clear();
}

// Builds the template in memory and returns its XML, which readTabFromTemplate can take back. An
// empty string means there was no tab or the writing failed; a failure has also been shown to the
// user. Version, time stamp and identity are attributes here, not child elements as in the saved
// files.
String AppMainFrame::currentTabAsTemplate() {
    if (!m_documentArea || m_documentArea->tabCount() == 0) return String();
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            vorn::ArchiveElement top(archive, L"template");
            String version = vorn::appVersionText();
            vorn::archiveStringAttribute(archive, L"qvversion", version);
            // The attribute helper takes text, so the 64-bit stamp is written as a decimal number.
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

// Reads tabs into the present document area without touching the session, the notes or the current
// layout path.
void AppMainFrame::readTabFromTemplate(const String& xml) {
    if (!m_documentArea) return;
    wxBusyCursor busy;
    try {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(xml);
        {
            vorn::ArchiveElement top(archive, L"template");
            // Thrown inside the try, so text with another root element ends in the log and error
            // box below.
            if (!top) throw vorn::Exception(String("The text holds no tab template."));
            m_documentArea->readTabs(archive);
        }
        if (m_ecuMediator) m_ecuMediator->resetCommsThrottle();
    } catch (const std::exception& e) {
        logging::error(String("Reading the tab template failed: ") + vorn::exceptionText(e));
        errorBox(String(tr("An error occurred whilst loading the tab:\n\n%1")).arg(vorn::exceptionText(e)), String());
    }
}

// Clears first, so the tabs are gone even if the load is then refused. keepName is true so that
// the name stored in the file is shown, not the path of the working file.
void AppMainFrame::loadWorkingLayout(const String& path) {
    if (m_documentArea) m_documentArea->clearTabs();
    loadTabs({path}, true);
}

bool AppMainFrame::showInFolder(const String& path) {
    // The file manager opens the folder that holds the file.
    return wxLaunchDefaultApplication(wxFileName(path).GetPath());
}

