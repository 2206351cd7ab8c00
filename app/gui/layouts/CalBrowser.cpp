/*
 * Implements the modal picker for calibration, aspect and profile files, which can open, save or
 * choose a folder. The constructor builds the controls, goes to the first folder, and then
 * connects the signals and applies the saved layout. The tool bar's file suffix and the browser
 * panel's name together give one path, which is checked before the dialog ends with wxID_OK; the
 * caller then reads selectedPath(). The kind bits select which base and last folders of the user
 * settings apply. Layout choices live in a separate state file, read during construction and
 * written by the destructor.
 */
#include "app/gui/layouts/CalBrowser.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/FavouriteLinks.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Files.h"
#include "framework/core/FromString.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Geometry.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/filedlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <map>

namespace vorn::layouts {

using namespace gui::wx;
using detail::FreezeScope;
using detail::stateBool;

// The folder bit in kinds selects a reduced form without splitter, notes or OS dialog button. Code
// that touches those three must therefore test the pointer first, as the rest of the class does.
CalBrowser::CalBrowser(wxWindow* parent, const String& title, uint32_t kinds, bool saveMode, const String& initialPath)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER), m_saveMode(saveMode), m_kinds(kinds) {
    const bool folderMode = (kinds & CalBrowserFolder) != 0;
    m_toolBar = new FileBrowserToolBar(this);
    m_toolBar->setExtensions(calBrowserExtensions(kinds));
    m_toolBar->loadFavourites(favouritesFolder(String("cal")));

    wxWindow* middle = nullptr;
    if (folderMode) {
        m_browser = new FileBrowserPanel(this, true);
        middle = m_browser;
    } else {
        // Both panes are created as children of the splitter, whereas the folder form parents the
        // browser to the dialog itself. That is why the panel is made separately in each branch.
        m_splitter = new Splitter(this);
        m_browser = new FileBrowserPanel(m_splitter, false);
        auto* notesPane = new Panel(m_splitter);
        auto* notesSizer = new wxBoxSizer(wxVERTICAL);
        notesSizer->Add(new LabelDivider(notesPane, tr("Notes")), 0, wxEXPAND);
        // Notes can be typed only when saving. In the open form the read-only style stops the
        // user, but SetValue from code still fills the control.
        m_notes = new RichTextEdit(notesPane, wxString(), wxTE_MULTILINE | wxBORDER_NONE | (saveMode ? 0 : wxTE_READONLY));
        notesSizer->Add(m_notes, 1, wxEXPAND);
        notesPane->SetSizer(notesSizer);
        m_splitter->split(m_browser, notesPane, 0);
        m_splitter->setSashPosition(-1, 80);
        middle = m_splitter;
    }
    m_toolBar->setOwner(m_browser);

    // Save mode is tested first, so a folder dialog in save mode also reads "Save". The wxID_OK id
    // marks this as the affirmative button, while the checks run in onAccept().
    m_accept = new Button(this, saveMode ? tr("&Save") : (folderMode ? tr("&Select") : tr("&Open")), 0, wxID_OK);
    if (!folderMode) m_osDialog = new Button(this, tr("OS File Dialog"));
    // Has no handler below: the wxID_CANCEL id is what lets the dialog's standard handling close
    // it.
    m_cancel = new Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    m_toolBar->build();

    detail::assignHelpTopic("CalBrowser/toolbar", m_toolBar);
    detail::assignHelpTopic("CalBrowser/fileBrowser", m_browser);
    if (m_notes) detail::assignHelpTopic("CalBrowser/notes", m_notes);
    if (m_osDialog) detail::assignHelpTopic("CalBrowser/osFileDialogButton", m_osDialog);
    detail::assignHelpTopic("CalBrowser/acceptButton", m_accept);
    detail::assignHelpTopic("CalBrowser/cancelButton", m_cancel);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (m_osDialog) buttons->Add(m_osDialog, 0);
    buttons->AddStretchSpacer();
    buttons->Add(m_accept, 0);
    buttons->AddSpacer(5);
    buttons->Add(m_cancel, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_toolBar, 0, wxEXPAND);
    column->Add(middle, 1, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);
    SetSize(scaleSize(this, 640, 480));
    Centre();

    m_toolBar->setKindWord(String(calBrowserKind(kinds).word));
    // Runs before the signals are connected, so this first navigation does not reach
    // onSelectionChanged() or the favourite synchronisation. An initial path wins over the last
    // used folder.
    if (!initialPath.empty())
        selectPath(initialPath);
    else
        m_browser->setFolder(true, true, startFolder());
    m_toolBar->setBaseFolder(baseFolder());

    if (m_osDialog) m_osDialog->clicked.connect([this] { showOsFileDialog(); }, this);
    m_accept->clicked.connect([this] { onAccept(); }, this);
    m_browser->itemActivated.connect([this] { onItemActivated(); }, this);
    m_browser->folderChanged.connect([this](const ShellPath& folder) { m_toolBar->syncFavourite(folder); }, this);
    m_browser->selectionChanged.connect([this](const ShellPath& item) { onSelectionChanged(item); }, this);
    m_toolBar->baseFolderChosen.connect([this](const String& folder) { onRootFolderChanged(folder); }, this);
    m_toolBar->favouritesChanged.connect([this] { rebuildPlaces(); }, this);
    m_toolBar->fillEcuNames();
    m_toolBar->fillEcuVersions();

    Layout();
    // Comes after the default size, centring and Layout(), so that a saved geometry and sash
    // position replace the defaults and are not overwritten by them.
    loadSettings();
    rebuildPlaces();
}

// Saves however the dialog was closed, Cancel included. The child controls can still be read here,
// because wxWidgets destroys them in the base class destructor, after this body.
CalBrowser::~CalBrowser() { saveSettings(); }

// Calibration is the fallback: a kind word other than "aspect" or "profile" gets the calibration
// folder.
String CalBrowser::baseFolder() const {
    UserSettings& user = ::appSettings().user;
    const CalBrowserKindInfo& kind = calBrowserKind(m_kinds);
    if (String(kind.word) == String("aspect")) return user.baseAspectsFolder();
    if (String(kind.word) == String("profile")) return user.baseProfileFolder();
    return user.baseCalibrationFolder();
}

// Uses the last folder of the same kind, and falls back to the base folder when none has been
// recorded.
String CalBrowser::startFolder() const {
    UserSettings& user = ::appSettings().user;
    const CalBrowserKindInfo& kind = calBrowserKind(m_kinds);
    String last;
    if (String(kind.word) == String("aspect"))
        last = user.lastAspect;
    else if (String(kind.word) == String("profile"))
        last = user.lastProfile;
    else
        last = user.lastCal;
    return last.empty() ? baseFolder() : last;
}

// Selects the whole proposed name, so that the first key typed replaces it. The panel may have no
// name box, hence the test.
int CalBrowser::ShowModal() {
    if (TextEdit* name = m_browser->nameBox()) {
        name->SetFocus();
        name->SelectAll();
    }
    return Dialog::ShowModal();
}

// Worked out from the controls at each call, not stored on accept, so read it after ShowModal()
// while the dialog object still exists.
String CalBrowser::selectedPath() const { return m_browser->chosenPath(m_toolBar->ecuFileSuffix()); }
String CalBrowser::currentFolder() const { return m_browser->currentFolder(); }
// Returns an empty string in the folder form, which has no notes control; setNotes() does nothing
// there.
String CalBrowser::notes() const { return m_notes ? String(m_notes->GetValue()) : String(); }

void CalBrowser::setNotes(const String& text) {
    if (m_notes) m_notes->SetValue(text);
}

void CalBrowser::setEcuFilter(const String& name) { m_toolBar->selectEcuName(name); }
void CalBrowser::setVersionFilter(const String& version) { m_toolBar->selectEcuVersion(version); }

void CalBrowser::setIdentityFilters(const vorncom::EcuIdentity& identity) {
    setEcuFilter(identityEcuName(identity));
    setVersionFilter(identityVersion(identity));
}

void CalBrowser::setIdentityChoices(const vorncom::EcuIdentity& identity) { m_toolBar->setSingleEcu(identity); }

// An existing folder is opened; everything else is split into folder and name. For example,
// C:\cals\base.cal opens C:\cals and proposes base.cal, and so does a file that does not exist
// yet. An empty path leaves the browser as it is.
void CalBrowser::selectPath(const String& path) {
    if (path.empty()) return;
    if (isDirectory(path)) {
        m_browser->setFolder(true, true, path);
        return;
    }
    m_browser->setFolder(true, true, parentPath(path));
    m_browser->setName(fileName(path));
}

void CalBrowser::setFileName(const String& name) { m_browser->setName(name); }

// Clears the list first, so it can be run again whenever the favourites or the base folder change
// without doubling entries. The order of the calls is the order of adding: base folder, system
// places, then favourites.
void CalBrowser::rebuildPlaces() {
    m_browser->Freeze();
    m_browser->clearPlaces();
    const String base = baseFolder();
    if (!base.empty()) m_browser->addPlace(ShellPath(base));
    m_browser->addPlace(ShellPath(kCsidlDesktop));
    m_browser->addPlace(ShellPath(kCsidlPersonal));
    m_browser->addPlace(ShellPath(kCsidlDrives));
    // The network has no place here.
    m_toolBar->addFavouritesToPlaces();
    m_browser->Thaw();
}

void CalBrowser::onAccept() {
    if (m_kinds & CalBrowserFolder) {
        const String path = selectedPath();
        // Navigates first and then checks where the browser ended up. If it did not arrive at the
        // requested folder, the comparison fails and the message appears. The path is made
        // absolute because the current folder is compared as text.
        m_browser->setFolder(true, true, path);
        if (directoryExists(m_browser->currentFolder()) && m_browser->currentFolder() == absolutePath(path)) {
            endDialog(wxID_OK);
            return;
        }
        appBox(tr("Selected folder does not exist."), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // File dialogs share one route, so the button and activating an item in the list apply the
    // same checks.
    onItemActivated();
}

// Ends the dialog only with an acceptable path; each other outcome leaves it open for another try.
// An empty name does nothing.
void CalBrowser::onItemActivated() {
    if (m_browser->name().empty()) return;
    const String path = selectedPath();
    // Tested before the save and open branches, so typing the name of a folder enters it and does
    // not accept it as a file.
    if (isDirectory(path)) {
        m_browser->setFolder(true, true, path);
        return;
    }
    if (!m_saveMode) {
        if (fileExists(path)) {
            endDialog(wxID_OK);
            return;
        }
        appBox(tr("Selected file does not exist."), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // A new file needs no question. During an automation call an existing file is accepted unasked
    // as well, so the call is not held up by a message box.
    if (!fileExists(path) || automationCallDepth() != 0) {
        endDialog(wxID_OK);
        return;
    }
    const String question = String(tr("\"%1\" already exists.  Overwrite?")).arg(m_browser->name()).str();
    // Any answer other than Yes returns to the browser with the name still in place.
    if (appBox(question, wxYES_NO | wxICON_QUESTION, this) == wxID_YES) endDialog(wxID_OK);
}

void CalBrowser::onSelectionChanged(const ShellPath& item) {
    // When saving, the notes are the user's own text for the new file, so selecting an existing
    // file must not replace them.
    if (m_saveMode || !m_notes) return;
    wxBusyCursor busy;
    // Thaws the window on leaving the function, even if reading the notes throws.
    FreezeScope frozen(this);
    // Shell items that are not files give an empty path, which clears the notes so that those of
    // the previous file do not linger.
    const String path = item.isFile() ? item.path() : String();
    if (!path.empty() && !isDirectory(path))
        m_notes->SetValue(vorncom::Calibration::readFileNotes(path));
    else
        m_notes->Clear();
}

String CalBrowser::osDialogWildcard() const {
    const String patterns = m_toolBar->ecuFileMasks();
    String pattern;
    // The bits are tested in order, so a dialog for several kinds takes the first match: with both
    // calibration and aspect set, the label says calibration.
    if (m_kinds & CalBrowserCalibration)
        pattern = tr("Calibration Files (%0)|%0");
    else if (m_kinds & (CalBrowserAspectLegacy | CalBrowserAspect))
        pattern = tr("Aspect Files (%0)|%0");
    else
        pattern = tr("Profile Files (%0)|%0");
    // wxString::Replace changes every occurrence, filling both the label before the bar and the
    // filter after it. Masks of "*.a;*.b" would give "Calibration Files (*.a;*.b)|*.a;*.b".
    pattern.Replace(L"%0", patterns);
    return pattern;
}

// Hands the whole choice to the system dialog and ends with its result, so cancelling there closes
// this browser too. The style flags make the system dialog do the existence and overwrite checks,
// as onAccept() is bypassed.
void CalBrowser::showOsFileDialog() {
    const long style = m_saveMode ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(this, GetTitle(), currentFolder(), wxString(), osDialogWildcard(), style, wxDefaultPosition,
                        wxDefaultSize, wxString("filedlg"));
    Hide();
    int result = wxID_CANCEL;
    try {
        result = dialog.ShowModal();
        if (result == wxID_OK) {
            const String chosen(dialog.GetPath());
            // Puts the choice into the hidden browser, because selectedPath() reads the controls
            // and the caller asks for it as usual.
            m_browser->setFolder(true, true, parentPath(chosen));
            m_browser->setName(fileName(chosen));
        }
    } catch (...) {
        // Ends the modal loop before passing the exception on; otherwise the hidden window would
        // keep running with nothing left to close it.
        endDialog(result);
        throw;
    }
    endDialog(result);
}

void CalBrowser::onRootFolderChanged(const String& folder) {
    UserSettings& user = ::appSettings().user;
    const String word(calBrowserKind(m_kinds).word);
    if (word == String("aspect"))
        user.baseAspects = folder;
    else if (word == String("profile"))
        user.baseProfile = folder;
    else
        user.baseCal = folder;
    // Saved at once, so the new base folder stays even if the dialog is then cancelled. The places
    // are rebuilt afterwards because the base folder is their first entry.
    user.save();
    m_toolBar->setBaseFolder(folder);
    rebuildPlaces();
}

// Without a state file the constructor's defaults stand. A missing or unreadable flag falls back
// singly: the two view flags keep the tool bar's current state, while the two ECU folder flags
// become true.
void CalBrowser::loadSettings() {
    const String path = calBrowserSettingsPath();
    if (!isRegularFile(path)) return;
    const auto values = readBrowserState(path);
    m_toolBar->setShowPlaces(stateBool(values, "show_places", m_toolBar->showPlaces()));
    m_toolBar->setShowFolderTree(stateBool(values, "show_folder_tree", m_toolBar->showFolderTree()));
    m_toolBar->setUseEcuFolders(stateBool(values, "use_ecu_folders", true));
    m_toolBar->setUseEcuVersionFolders(stateBool(values, "use_version_folders", true));
    // Must follow both ECU folder flags, so that the folder is updated from the restored values.
    m_toolBar->updateEcuFolder();
    if (const auto found = values.find(String("geometry")); found != values.end()) applyGeometry(this, found->second);
    if (m_splitter)
        if (const auto found = values.find(String("split_state")); found != values.end()) m_splitter->restoreState(found->second);
}

// Writes the keys that loadSettings() reads, with flags as "1" or "0"; a renamed key has to change
// in both.
void CalBrowser::saveSettings() {
    std::map<String, String> values;
    values[String("use_ecu_folders")] = String(m_toolBar->useEcuFolders() ? "1" : "0");
    values[String("use_version_folders")] = String(m_toolBar->useEcuVersionFolders() ? "1" : "0");
    values[String("show_folder_tree")] = String(m_toolBar->showFolderTree() ? "1" : "0");
    values[String("show_places")] = String(m_toolBar->showPlaces() ? "1" : "0");
    values[String("geometry")] = geometryText(this);
    if (m_splitter) values[String("split_state")] = m_splitter->saveState();
    // Called from the destructor, where an escaping exception would terminate the program, so a
    // failed write is dropped here.
    try {
        writeBrowserState(calBrowserSettingsPath(), values);
    } catch (const std::exception&) {
        // Left as it was; the browser opens with its defaults next time.
    }
}

}  // namespace vorn::layouts
