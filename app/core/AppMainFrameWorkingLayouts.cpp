// The working layout each definition keeps (where it lives, which file a
// calibration opens with, the switch to another ECU's, the backups and the
// commands that save, revert and delete it), the layout file commands and
// the auto-save modes.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/WizardLibrary.h"
#include "framework/gui/controls/AuiToolBar.h"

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

// The modified mark that does not need a frame, so that the static markLayoutModified() can set it
// at any time. It goes together with the frame's m_layoutModified: code that clears one must clear
// the other.
bool g_layoutModified = false;

String layoutAppName() { return String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()); }

// Name and version are trimmed and joined by one blank: " ABC " and "1.2" give "ABC 1.2". An empty
// version leaves just "ABC" with no trailing blank, and no definition gives an empty text.
String identityTextOf(vorncom::Vyn* definition) {
    if (!definition) return String();
    String text = definition->name();
    text.Trim(true).Trim(false);
    String version = definition->version();
    version.Trim(true).Trim(false);
    if (!version.empty()) text += String(" ") + version;
    return text;
}

// True: a notification offers the switch; false: a task dialog asks.
bool switchLayoutNotification() {
    return appSettings().user.value(String("switch_layout_notification"), vorn::Variant(true)).toBool();
}

// A failure is logged and shows no box. The callers here ignore the result, since the changed
// setting still holds in memory for this run.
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

// ---- layout file commands ----------------------------------------------------------

bool AppMainFrame::saveLayoutAs() {
    // False covers a cancelled browser as well as a failed save. deleteWorkingLayout() relies on
    // that to delete nothing unless a copy was really written.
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
    // Notes and file name are taken over before the save and stay even if it fails. The remembered
    // folder waits for success, because it is where the open dialog starts next time.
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

// ---- working layouts -------------------------------------------------------------

String AppMainFrame::workingLayoutPath(const String& extension) {
    // An empty path means that no definition is loaded, and callers take it as "no working
    // layout". Otherwise the folder is created on the way, so the path can be written to at once.
    // The extension carries its own dot, as in ".vtb".
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    if (!definition) return String();
    UserSettings& user = appSettings().user;
    if (user.workingLayoutPerVersion()) {
        const String folder = vorn::joinPath(vorn::appFolder(1, true), String("templates"));
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        // With name "ABC" and version "1.2" the file is "default.ABC.1.2" plus the extension. An
        // empty version adds no dot of its own.
        const String version = definition->version();
        return vorn::joinPath(folder, String("default.") + definition->name() +
                                          (version.empty() ? String() : String(".") + version) + extension);
    }
    const String folder = user.workingLayoutsFolder();
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The version is left out on this path, so versions 1.2 and 1.3 of "ABC" share one
    // "default.ABC" file.
    String name = definition->name();
    name.Trim(true).Trim(false);
    return vorn::joinPath(folder, String("default.") + name + extension);
}

bool AppMainFrame::loadWorkingLayoutForCurrentEcu() {
    // The tabs go first, so they are gone even when there is no definition and this returns false.
    // The file is then sought in order: the working layout, the per-version one, a default layout,
    // and last the user's choice in the browser.
    if (m_documentArea) m_documentArea->clearTabs();
    String p = workingLayoutPath();
    if (p.empty()) return false;
    // The mediator needs no test: a path that is not empty came from its calibration.
    vorncom::Ecu* ecu = m_ecuMediator->calibration();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    UserSettings& user = appSettings().user;
    if (!vorn::fileExists(p) && !user.workingLayoutPerVersion()) {
        // No per-type file yet: the per-version one, when there is one.
        user.setWorkingLayoutPerVersion(true);
        // workingLayoutPath() reads the setting, so it is switched for this one call and put back
        // straight after, without being saved. If that file is missing too, p keeps the per-type
        // path.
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
    // A switch is offered only if both files exist and differ. With p for ECU "A" and q last saved
    // for ECU "B", the dialog form decides what is loaded and returns from here, while the
    // notification form lets p load first.
    if (!m_helpGenRun && m_session) {
        q = m_session->lastWorkingLayout();
        if (!q.empty() && vorn::fileExists(q) && vorn::fileExists(p) && p != q) {
            if (!switchLayoutNotification()) return switchWorkingLayoutPrompt(p, q);
            notify = true;
        }
    }
    const String openTitle = String(tr("Open Layout for %0")).arg(identityTextOf(definition));
    // The automation test stands last, so it is reached only when the browser would really open.
    // Cancelling the browser empties p, which loads as an empty layout and not as a failure.
    if (!vorn::fileExists(p) && !m_helpGenRun && !vorn::skipSideQuestionInAutomationCall(openTitle)) {
        vorn::layouts::LayoutFileBrowser browser(this, openTitle, false, String());
        browser.setCancelLabel(tr("Use Empty Layout"));
        if (definition) browser.setIdentityWithVersion(definition->identity());
        p = browser.ShowModal() == wxID_OK ? browser.selectedPath() : String();
    }
    const bool loaded = loadWorkingLayoutFile(p);
    // Offered after the load, as its Switch button replaces the tabs that have just been opened.
    if (notify) switchWorkingLayoutNotification(p, q);
    return loaded;
}

bool AppMainFrame::loadWorkingLayoutFile(const String& path) {
    // The overlay is shown here only if it is not up already. Whoever put it up takes it down, so
    // a load inside a longer operation does not hide the overlay of that operation.
    const bool overlay = appSettings().user.loadingOverlayEnabled && m_documentArea &&
                         !m_documentArea->isLoadingOverlayShown();
    if (overlay) m_documentArea->showLoadingOverlay(true);
    if (m_documentArea) m_documentArea->clearTabs();
    // An empty path is a valid request for an empty layout and counts as success.
    bool result = true;
    if (!path.empty()) result = loadTabs({path}, true);
    // The document area is not left without a page: one is added after an empty path and also
    // after a load that brought no tabs.
    if (m_documentArea && m_documentArea->tabCount() == 0)
        m_documentArea->addWorkPage(tr("Untitled"), gw::findThemedPng(String("windows.png")), true, false);
    // The placeholder tab is no change of the user's.
    m_layoutModified = g_layoutModified = false;
    // Runs after both modified flags are cleared, so that the actions are updated from the settled
    // state.
    updateActionStates();
    if (overlay && m_documentArea) m_documentArea->showLoadingOverlay(false);
    return result;
}

bool AppMainFrame::saveWorkingLayout() {
    // With no tabs open there is nothing worth keeping, and a save would replace the stored
    // working layout with an empty one.
    if (m_documentArea && m_documentArea->tabCount() == 0) return false;
    const String p = workingLayoutPath();
    if (p.empty()) return false;
    const bool saved = saveLayout(p);
    if (saved) {
        // This path is what loadWorkingLayoutForCurrentEcu() later compares with the next ECU's
        // own file to offer the switch. Both the path and the cleared flags wait for success, so a
        // failed save leaves the layout marked as modified.
        if (m_session) m_session->setLastWorkingLayout(p);
        m_layoutModified = g_layoutModified = false;
    }
    return saved;
}

// True only when the layout was saved. Discarding, closing the box, an unchanged layout and a
// missing calibration all return false, so the result does not tell whether the user was asked.
bool AppMainFrame::askSaveChangedTabs() {
    if (m_documentArea && m_documentArea->tabCount() == 0) return false;
    if (!m_ecuMediator) return false;
    if (workingLayoutPath().empty()) return false;
    UserSettings& user = appSettings().user;
    // Mode 2 discards and mode 1 saves without asking; neither looks at the modified flag. Any
    // other value asks, and then only if the layout has changed.
    const int mode = int(user.tabsSaveMode);
    if (mode == 2) return false;
    if (mode == 1) return saveWorkingLayout();
    if (!layoutModified()) return false;
    vorn::gui::wx::CustomDialog dialog(this, layoutAppName(),
                                       tr("The tabs layout has changed.\n\nStore current layout as the default?"));
    dialog.SetName("SaveTabsQuestion");
    dialog.setContentOrientation(wxVERTICAL);
    // wxRB_GROUP starts the group and the next two buttons join it because they lack the flag.
    // Their order of creation therefore matters, as does creating no other radio button in
    // between.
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
    // Closing the box any other way is no decision, so the chosen radio button is ignored and the
    // mode stays.
    if (answer != wxID_SAVE && answer != wxID_NO) return false;
    // The radio button sets the mode for later and the pressed button settles this time. "Always
    // Save" with Discard stores mode 1 but still drops the present changes.
    if (never->GetValue())
        setAutoSaveMode(2);
    else if (always->GetValue())
        setAutoSaveMode(1);
    return answer == wxID_SAVE ? saveWorkingLayout() : false;
}

void AppMainFrame::setAutoSaveMode(int mode) {
    // Checking the menu item below can call back into this method. The busy flag ends such a
    // nested call before it touches the setting.
    if (m_autoSaveModeBusy) return;
    m_autoSaveModeBusy = true;
    UserSettings& user = appSettings().user;
    // The settings are written only for a real change, while the menu is brought into line on each
    // call, even when the mode is the same.
    if (int(user.tabsSaveMode) != mode) {
        user.tabsSaveMode = vorn::TabsSaveMode(mode);
        saveUserSettings();
    }
    if (m_actions) m_actions->checkAutoSaveMode(mode);
    m_autoSaveModeBusy = false;
}

// Static, as the view signal reaches it without a frame. With no frame alive just the global mark
// is set.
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
        // Keeps the parts of the first name, so the numbers do not pile up. If
        // "default.ABC.ZolLayout" is taken, the loop tries "default.ABC (1).ZolLayout" and then
        // "default.ABC (2).ZolLayout" until one is free.
        const wxFileName parts(destination);
        for (int n = 1; vorn::fileExists(destination); ++n)
            destination = vorn::joinPath(String(parts.GetPath()),
                                         String(parts.GetName()) + String::Format(" (%d).", n) + String(parts.GetExt()));
        // A failed copy is thrown to reach the handler below, which shows it as an error
        // notification. The caller gets no result and carries on.
        if (!wxCopyFile(path, destination, true))
            throw vorn::Exception(String("Could not copy the file to ") + destination);
        // The notification can outlast the frame, so its buttons hold a weak reference and do
        // nothing once the frame is gone. The destination is copied into them for the same reason.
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

// Expects the ECU's own layout to be loaded already and only offers the other one; nothing changes
// until a button is pressed. A failure to read the layout's details ends in an error notification
// and leaves the loaded tabs alone.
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
            // The backup comes before the switch: a later saveWorkingLayout() writes to the
            // current ECU's working path, and could then replace the contents of its own layout
            // with the other one.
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
    // Also tells how this was reached. When set, the user came through "More Options..." and the
    // own layout is already on screen. When not set, nothing has been loaded yet and this dialog
    // has to settle it.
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
    // Offered only when the own layout is not loaded yet; after the notification it would just
    // load the same file again.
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
    // The check box is the notification setting itself: checked means that the next switch is
    // offered by a notification. It starts from the present value, so a user who came from the
    // notification can uncheck it to get this dialog back.
    params.checkBoxChecked = notifyInstead;
    gw::TaskDialog dialog(this, params);
    dialog.SetName("SwitchWorkingLayoutDialog");
    const int result = dialog.ShowModal();
    // Stored whichever button closed the dialog, Cancel included.
    appSettings().user.setValue(String("switch_layout_notification"), vorn::Variant(dialog.isChecked()));
    saveUserSettings();
    switch (result) {
    case wxID_OK:
        if (ownExists) backupLayout(own);
        // Loads the file directly. Going through loadWorkingLayoutForCurrentEcu() would find the
        // same two files and raise the same question again.
        return loadWorkingLayoutFile(lastSaved);
    case wxID_BACKWARD:
        return loadWorkingLayoutFile(own);
    case wxID_OPEN:
        return openLayoutWithFileDialog();
    case wxID_CANCEL:
        // After the notification the own layout stays as it is. Otherwise Cancel still loads it,
        // since the tabs were cleared before the question.
        if (notifyInstead) return false;
        return loadWorkingLayoutFile(own);
    default:
        return false;
    }
}

// False stands for no session, a cancelled dialog and a failed load alike.
bool AppMainFrame::openLayoutWithFileDialog() {
    if (!m_session) return false;
    vorncom::Ecu* ecu = m_session->ecu();
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    wxBusyCursor busy;
    String wildcard;
    String defaultName;
    if (definition) {
        const String name = definition->name(), version = definition->version();
        // For name "ABC" and version "1.2" the suggested file is "ABC.1.2.ZolLayout". The filters
        // become "*.ABC.1.2.ZolLayout" for this version and "*.ABC.*.ZolLayout" for all versions;
        // the leading star takes in a prefix such as "default".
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
    // Cleared only after the dialog is accepted, so cancelling keeps the open tabs. All the chosen
    // files are then loaded together, and the folder is remembered only if that works.
    if (m_documentArea) m_documentArea->clearTabs();
    if (!loadTabs(files, false)) return false;
    appSettings().user.lastTabs = String(dialog.GetDirectory());
    saveUserSettings();
    return true;
}

void AppMainFrame::openLayoutCommand(bool switching) {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    // The browser filters by the definition, so without one there is nothing to offer.
    if (!m_documentArea || !definition) return;
    vorn::layouts::LayoutFileBrowser browser(this, switching ? tr("Switch Layout") : tr("Open Layout"), false, String());
    browser.setIdentityWithVersion(definition->identity());
    if (!switching) browser.showBrowsePage();
    if (browser.ShowModal() != wxID_OK) return;
    wxBusyCursor busy;
    const String path = browser.selectedPath();
    // A switch replaces the open tabs in any case. A plain open does so only if the user chose it
    // in the browser, and otherwise adds to them.
    if (switching || browser.replaceTabs()) m_documentArea->clearTabs();
    const bool fromDefaults = browser.isInstalledPageCurrent();
    if (!loadTabs({path}, fromDefaults)) return;
    if (fromDefaults) {
        // An installed layout must not become the file that the next Save Layout starts from, so
        // the name is cleared. Its folder is not remembered either; that is done for the user's
        // own files in the other branch.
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
    // Runs the whole search again as for a newly opened calibration, so the switch offer or the
    // layout browser can appear here too.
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
        // A copy that was cancelled or could not be written stops the deletion, so the layout is
        // not lost against the user's wish.
        if (!saveLayoutAs()) return;
    } else if (answer != wxID_YES) {
        return;
    }
    // Both paths are taken while the calibration is still open, because workingLayoutPath()
    // returns an empty text once it is closed.
    const String layout = workingLayoutPath();
    const String buttons = workingLayoutPath(String(".vtb"));
    // Closed before the files are removed, so that a layout written during the close does not
    // bring a deleted file back. The definition belongs to the closed calibration and must not be
    // used after this.
    closeCalibrationSession(true);
    for (const String& path : {layout, buttons})
        if (!path.empty() && vorn::fileExists(path)) wxRemoveFile(path);
}
