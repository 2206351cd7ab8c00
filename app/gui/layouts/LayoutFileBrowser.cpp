/*
 * Builds one dialog in two shapes, chosen by m_saveMode in the constructor. Open mode has an
 * installed page, a browse page and an info panel; save mode has the browse page with a notes box,
 * so pointers for the other mode's controls stay null and the methods test them. A file picked in
 * open mode is read by a thread, and onRead() shows the result if it still fits the selection. The
 * accept button, an activated file and an activated installed layout all end in accept(), which
 * decides whether the dialog may close. Options, geometry and splitter are loaded at the end of
 * construction and saved by the destructor.
 */
#include "app/gui/layouts/LayoutFileBrowser.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/FavouriteLinks.h"
#include "app/base/layouts/FileNaming.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/layouts/FileBrowserToolBar.h"
#include "app/gui/layouts/LayoutFileInfoPanel.h"
#include "framework/core/AppFolders.h"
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
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/checkbox.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace vorn::layouts {

using namespace gui::wx;
using detail::FreezeScope;
using detail::stateBool;

LayoutFileBrowser::LayoutFileBrowser(wxWindow* parent, const String& title, bool saveMode, const String& initialPath)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER), m_saveMode(saveMode) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The parent of the tabs depends on the mode: open mode puts them inside m_infoSplitter so
    // that the info panel can stand beside them, save mode puts them straight on the dialog.
    wxWindow* pagesParent = this;
    if (!m_saveMode) {
        m_infoSplitter = new Splitter(this);
        pagesParent = m_infoSplitter;
    }
    m_tabs = new TabControl(pagesParent);
    if (!m_saveMode) {
        m_installed = new DefaultLayoutPanel(m_tabs->pagePanel());
        TabBarPage page;
        page.label = tr("Installed Layouts");
        m_tabs->addPage(m_installed, page);
    }

    auto* browsePage = new Panel(m_tabs->pagePanel());
    m_browsePage = browsePage;
    auto* browseSizer = new wxBoxSizer(wxVERTICAL);
    // The tool bar gets its extension, base folder, favourites and owner before build() is called;
    // keep new settings ahead of that call as well.
    m_toolBar = new FileBrowserToolBar(browsePage);
    m_toolBar->setExtensions(String(kLayoutExtension));
    m_toolBar->setKindWord(String("layout"));
    m_toolBar->setBaseFolder(::appSettings().user.baseLayoutsFolder());
    m_toolBar->setTrimEcuTexts();
    m_toolBar->loadFavourites(favouritesFolder(String("tabs")));
    browseSizer->Add(m_toolBar, 0, wxEXPAND);
    // Save mode shares the browse page with a notes pane through a second splitter. In open mode
    // m_notes and m_notesSplitter stay null, and the notes of a file appear in the info panel
    // instead.
    if (m_saveMode) {
        m_notesSplitter = new Splitter(browsePage);
        m_browser = new FileBrowserPanel(m_notesSplitter, false);
        auto* notesPane = new Panel(m_notesSplitter);
        auto* notesSizer = new wxBoxSizer(wxVERTICAL);
        notesSizer->Add(new LabelDivider(notesPane, tr("Notes")), 0, wxEXPAND);
        m_notes = new RichTextEdit(notesPane, wxString(), wxTE_MULTILINE);
        notesSizer->Add(m_notes, 1, wxEXPAND);
        notesPane->SetSizer(notesSizer);
        m_notesSplitter->split(m_browser, notesPane, 0);
        m_notesSplitter->setSashPosition(-1, scaleInt(this, 80));
        browseSizer->Add(m_notesSplitter, 1, wxEXPAND);
    } else {
        m_browser = new FileBrowserPanel(browsePage, false);
        browseSizer->Add(m_browser, 1, wxEXPAND);
    }
    browsePage->SetSizer(browseSizer);
    m_toolBar->setOwner(m_browser);
    m_toolBar->build();
    TabBarPage page;
    page.label = tr("Browse");
    m_tabs->addPage(browsePage, page);

    // The splitter can be filled only now, because m_tabs and m_info must both exist as its
    // children before they are split.
    if (!m_saveMode) {
        m_info = new LayoutFileInfoPanel(m_infoSplitter);
        m_info->SetMinSize(wxSize(scaleInt(this, 100), -1));
        m_infoSplitter->split(m_tabs, m_info, 1);
        m_infoSplitter->setSashPosition(-1, scaleInt(this, 240));
        column->Add(m_infoSplitter, 1, wxEXPAND | wxALL, 5);
    } else {
        column->Add(m_tabs, 1, wxEXPAND | wxALL, 5);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Exactly one of the two check boxes exists, and both start ticked. The getters give a fixed
    // answer for the box that is missing.
    if (m_saveMode) {
        m_saveCurrentTab = new wxCheckBox(this, wxID_ANY, tr("Save Current Tab Only"));
        m_saveCurrentTab->SetValue(true);
        buttons->Add(m_saveCurrentTab, 0, wxALIGN_CENTER_VERTICAL);
    } else {
        m_replaceTabs = new wxCheckBox(this, wxID_ANY, tr("Close Existing Layout"));
        m_replaceTabs->SetValue(true);
        buttons->Add(m_replaceTabs, 0, wxALIGN_CENTER_VERTICAL);
    }
    buttons->AddStretchSpacer();
    m_accept = new Button(this, m_saveMode ? tr("&Save") : tr("&Open"), 0, wxID_OK);
    m_cancel = new Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    buttons->Add(m_accept, 0, wxRIGHT, 5);
    buttons->Add(m_cancel, 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(column);

    detail::assignHelpTopic("LayoutFileBrowser/tabs", m_tabs);
    if (m_installed) detail::assignHelpTopic("LayoutFileBrowser/pageDefaultTabs", m_installed);
    detail::assignHelpTopic("LayoutFileBrowser/pageBrowse", m_browsePage);
    detail::assignHelpTopic("LayoutFileBrowser/toolbar", m_toolBar);
    detail::assignHelpTopic("LayoutFileBrowser/fileBrowser", m_browser);
    if (m_notes) detail::assignHelpTopic("LayoutFileBrowser/notesEdit", m_notes);
    if (m_saveCurrentTab) detail::assignHelpTopic("LayoutFileBrowser/saveCurrentTabOnly", m_saveCurrentTab);
    if (m_replaceTabs) detail::assignHelpTopic("LayoutFileBrowser/replaceTabs", m_replaceTabs);
    detail::assignHelpTopic("LayoutFileBrowser/acceptButton", m_accept);
    detail::assignHelpTopic("LayoutFileBrowser/cancelButton", m_cancel);

    // Start folder: the last layouts folder, else the base folder; an
    // initial path opens its own folder.
    String start = ::appSettings().user.lastTabs;
    if (start.empty()) start = m_toolBar->baseFolder();
    if (!initialPath.empty()) {
        // The start folder is set before the signals below are connected, so the dialog's own
        // handlers do not run for it. An initial path that is a folder sets no name; one that is a
        // file also puts its name in the name box.
        m_browser->setFolder(true, false, directoryOf(initialPath));
        if (!isDirectory(initialPath)) m_browser->setName(fileName(initialPath));
    } else if (!start.empty()) {
        m_browser->setFolder(true, false, start);
    }

    m_accept->clicked.connect([this] { accept(); }, this);
    m_browser->itemActivated.connect([this] { accept(); }, this);
    m_browser->selectionChanged.connect([this](const ShellPath& item) { onFileSelected(item); }, this);
    m_browser->folderChanged.connect([this](const ShellPath& folder) { m_toolBar->syncFavourite(folder); }, this);
    // A newly chosen base folder is written to the settings and saved at once, then given to the
    // tool bar, and only then are the places rebuilt, since rebuildPlaces() reads the folder back
    // from the tool bar.
    m_toolBar->baseFolderChosen.connect(
        [this](const String& folder) {
            ::appSettings().user.baseTabs = folder;
            ::appSettings().user.save();
            m_toolBar->setBaseFolder(folder);
            rebuildPlaces();
        },
        this);
    m_toolBar->favouritesChanged.connect([this] { rebuildPlaces(); }, this);
    m_tabs->currentPageChanged.connect([this](TabPage) { onPageChanged(); }, this);
    // These handlers use m_info without a test: m_installed exists only in open mode, where m_info
    // has been created above.
    if (m_installed) {
        m_installed->layoutSelected.connect([this](const LayoutFileInfo& info) { m_info->showInfo(info); }, this);
        m_installed->layoutActivated.connect([this](const String&) { accept(); }, this);
    }
    m_toolBar->fillEcuNames();
    m_toolBar->fillEcuVersions();
    m_toolBar->applyEcuFilter();

    // The default size comes before loadState(), so that a stored geometry replaces it. The places
    // are built last, once the stored tool bar options are in force.
    SetSize(scaleSize(this, m_saveMode ? 640 : 800, 480));
    Layout();
    loadState();
    rebuildPlaces();
}

LayoutFileBrowser::~LayoutFileBrowser() {
    // The state is read from the child controls, which still exist here because the window base
    // class destroys them after this body has run.
    saveState();
    // The result signal is cut before the thread is told to stop, so a read that finishes late no
    // longer reaches onRead() on a dialog that is going away. The thread is asked to stop but not
    // waited for.
    m_threadConnection.disconnect();
    if (DefaultLayoutEnumeratorThread* thread = m_thread.get()) thread->requestStop();
}

// Each mode has its own file, so the geometry and options of the open dialog do not overwrite
// those of the save dialog.
String LayoutFileBrowser::stateFilePath() const {
    return joinPath(appFolder(1, true), String(m_saveMode ? "save_layout_browser.xml" : "open_layout_browser.xml"));
}

// Not null in either mode once the constructor has built the pages; loadState() and saveState()
// rely on that.
Splitter* LayoutFileBrowser::modeSplitter() const { return m_saveMode ? m_notesSplitter : m_infoSplitter; }

void LayoutFileBrowser::loadState() {
    const String path = stateFilePath();
    // On the first run there is no file, and the defaults set by the constructor stand.
    if (!isRegularFile(path)) return;
    const auto values = readBrowserState(path);
    // Each option passes the tool bar's present value as the fallback, so a file that lacks a key
    // leaves that option as it is.
    m_toolBar->setShowPlaces(stateBool(values, "show_places", m_toolBar->showPlaces()));
    m_toolBar->setShowFolderTree(stateBool(values, "show_folder_tree", m_toolBar->showFolderTree()));
    m_toolBar->setUseEcuFolders(stateBool(values, "use_ecu_folders", m_toolBar->useEcuFolders()));
    m_toolBar->setUseEcuVersionFolders(stateBool(values, "use_version_folders", m_toolBar->useEcuVersionFolders()));
    // Called after both folder options are set, so that the folder is worked out once from the
    // final pair.
    m_toolBar->updateEcuFolder();
    if (const auto found = values.find(String("geometry")); found != values.end()) applyGeometry(this, found->second);
    // The key differs by mode and must match the one written in saveState(), or the splitter
    // position is lost.
    const char* splitKey = m_saveMode ? "split_state" : "info_splitter";
    if (const auto found = values.find(String(splitKey)); found != values.end()) modeSplitter()->restoreState(found->second);
}

void LayoutFileBrowser::saveState() {
    std::map<String, String> values;
    values[String("use_ecu_folders")] = String(m_toolBar->useEcuFolders() ? "1" : "0");
    values[String("use_version_folders")] = String(m_toolBar->useEcuVersionFolders() ? "1" : "0");
    values[String("show_folder_tree")] = String(m_toolBar->showFolderTree() ? "1" : "0");
    values[String("show_places")] = String(m_toolBar->showPlaces() ? "1" : "0");
    values[String("geometry")] = geometryText(this);
    values[String(m_saveMode ? "split_state" : "info_splitter")] = modeSplitter()->saveState();
    // This runs from the destructor, where an exception that escaped would end the program; the
    // write is therefore caught here.
    try {
        writeBrowserState(stateFilePath(), values);
    } catch (const std::exception&) {
        // The state is a convenience: a file that cannot be written is left.
    }
}

// Clears the list and fills it again in a fixed order: base folder, desktop, personal folder,
// drives, then favourites. Clearing first keeps a second call from doubling the entries. An empty
// base folder gets no place.
void LayoutFileBrowser::rebuildPlaces() {
    FreezeScope freeze(m_browser);
    m_browser->clearPlaces();
    const String base = m_toolBar->baseFolder();
    if (!base.empty()) m_browser->addPlace(ShellPath(base));
    m_browser->addPlace(ShellPath(kCsidlDesktop));
    m_browser->addPlace(ShellPath(kCsidlPersonal));
    m_browser->addPlace(ShellPath(kCsidlDrives));
    // The network has no place here.
    m_toolBar->addFavouritesToPlaces();
}

// Does nothing in open mode, where there is no notes box; notes() then returns an empty string.
void LayoutFileBrowser::setNotes(const String& text) {
    if (m_notes) m_notes->SetValue(text);
}

String LayoutFileBrowser::notes() const { return m_notes ? String(m_notes->GetValue()) : String(); }

void LayoutFileBrowser::clearSaveCurrentTabOnly() {
    if (m_saveCurrentTab) m_saveCurrentTab->SetValue(false);
}

// False in open mode, where the box does not exist.
bool LayoutFileBrowser::saveCurrentTabOnly() const { return m_saveCurrentTab && m_saveCurrentTab->GetValue(); }

// True when there is no box, as in save mode. A box hidden by hideReplaceTabs() still counts with
// the value it holds, which is ticked unless it was changed.
bool LayoutFileBrowser::replaceTabs() const { return !m_replaceTabs || m_replaceTabs->GetValue(); }

void LayoutFileBrowser::hideReplaceTabs() {
    if (m_replaceTabs) m_replaceTabs->Hide();
    Layout();
}

void LayoutFileBrowser::setFilePath(const String& path) {
    m_browser->setFolder(true, false, directoryOf(path));
    String name = fileName(path);
    // The layout extension is recognised in upper or lower case and taken off the name shown; a
    // file with another extension keeps its full name.
    if (fileExtension(path).CmpNoCase(String(kLayoutExtension)) == 0) {
        const std::size_t dot = name.find(L'.');
        if (dot != String::npos) name = name.substr(0, dot);
    }
    m_browser->setName(name);
}

// Puts the identity into the tool bar and the installed page, then filters once at the end.
// Without a version the version text is emptied, which leaves the filter to the ECU name.
void LayoutFileBrowser::setIdentityParts(const vorncom::EcuIdentity& identity, bool withVersion) {
    m_toolBar->setEcuNameText(identityEcuName(identity));
    m_toolBar->setEcuVersionText(withVersion ? identityVersion(identity) : String());
    if (m_installed) m_installed->setIdentity(identity);
    m_toolBar->fillEcuVersions();
    // Set a second time because the list was refilled just above; whatever the refill did to the
    // text, the filter then sees the identity's version.
    if (withVersion) m_toolBar->setEcuVersionText(identityVersion(identity));
    m_toolBar->applyEcuFilter();
}

void LayoutFileBrowser::setIdentity(const vorncom::EcuIdentity& identity) { setIdentityParts(identity, false); }
void LayoutFileBrowser::setIdentityWithVersion(const vorncom::EcuIdentity& identity) { setIdentityParts(identity, true); }

// The two parts are used by nameSuffix() in save mode; in open mode the suffix comes from the tool
// bar and these are ignored.
void LayoutFileBrowser::setSaveNameParts(const String& ecuName, const String& version) {
    m_ecuPart = ecuName;
    m_versionPart = version;
}

void LayoutFileBrowser::showBrowsePage() { m_tabs->selectWindow(m_browsePage); }

// The page is taken out of the tabs and hidden but not destroyed, so m_browser and m_toolBar
// remain valid for the other methods.
void LayoutFileBrowser::hideBrowsePage() {
    if (!m_browsePage) return;
    m_tabs->removePage(TabPage::ofWindow(m_browsePage));
    m_browsePage->Hide();
}

void LayoutFileBrowser::hideInstalledPage() {
    if (!m_installed) return;
    m_tabs->removePage(TabPage::ofWindow(m_installed));
    m_installed->Hide();
}

bool LayoutFileBrowser::isInstalledPageCurrent() const {
    // Both tests are needed: m_installed stays set after hideInstalledPage() has removed the page,
    // so the pointer alone does not tell whether the page is still among the tabs.
    return m_installed && m_tabs->indexOfPage(TabPage::ofWindow(m_installed)) >= 0 &&
           m_tabs->currentPage().window() == m_installed;
}

String LayoutFileBrowser::nameSuffix() const {
    if (!m_saveMode) return m_toolBar->ecuFileSuffix();
    return layoutSaveSuffix(m_ecuPart, m_versionPart);
}

// The path depends on the page in front, so it can change without a new file being picked. On the
// browse page the name goes through chosenPath() with the suffix for the current mode.
String LayoutFileBrowser::selectedPath() const {
    if (isInstalledPageCurrent()) return m_installed->selectedPath();
    return m_browser->chosenPath(nameSuffix());
}

// Replaces what the list held with exactly one entry, even when that path is empty.
void LayoutFileBrowser::selectedPaths(std::vector<String>& out) const {
    out.clear();
    out.push_back(selectedPath());
}

String LayoutFileBrowser::currentFolder() const { return m_browser->currentFolder(); }

void LayoutFileBrowser::setCancelLabel(const String& text) {
    m_cancel->SetLabel(text);
    Layout();
}

int LayoutFileBrowser::ShowModal() {
    // Focus and full selection mean that the first key typed replaces the suggested name.
    if (TextEdit* name = m_browser->nameBox()) {
        name->SetFocus();
        name->SelectAll();
    }
    return Dialog::ShowModal();
}

void LayoutFileBrowser::onFileSelected(const ShellPath& item) {
    wxBusyCursor busy;
    FreezeScope freeze(this);
    // A folder or other non-file item has no summary, so the notes or the info panel are emptied,
    // whichever the mode has.
    if (!item.isFile()) {
        if (m_notes) m_notes->Clear();
        if (m_info) m_info->clear();
        return;
    }
    // In save mode picking a file leaves the notes as they are. Past this point the dialog is in
    // open mode, so m_info is not null.
    if (m_saveMode) return;
    // An earlier read is cut off first: its signal is disconnected, then its thread is asked to
    // stop, before the members are reused for the new one.
    m_threadConnection.disconnect();
    if (DefaultLayoutEnumeratorThread* thread = m_thread.get()) thread->requestStop();
    m_info->clear();
    m_info->setNotesText(tr("Reading File..."));
    // The number ties a result to its request. If file A is picked as request 1 and file B as
    // request 2, a result that carries 1 is dropped in onRead().
    ++m_requestId;
    auto* thread = new DefaultLayoutEnumeratorThread({item.path()}, m_requestId);
    m_thread = thread;
    // Connected before the thread starts, so that even a very quick read cannot finish unheard.
    m_threadConnection = thread->finished.connect([this](EnumeratedLayoutsPtr result) { onRead(result); }, this);
    thread->start();
}

void LayoutFileBrowser::onRead(const EnumeratedLayoutsPtr& result) {
    // One path was asked for, so a result with no layout or with several is not used, nor is one
    // from an older request.
    if (!result || result->requestId != m_requestId || result->layouts.size() != 1) return;
    // The selection may have moved on since the request, to another item or to the installed page,
    // and then this summary no longer belongs on screen.
    if (result->layouts.front().path != selectedPath()) return;
    m_thread = nullptr;
    // Kept so that onPageChanged() can show the summary again when the user returns to the browse
    // page, without reading the file anew.
    m_currentInfo = result->layouts.front();
    m_info->showInfo(m_currentInfo);
}

void LayoutFileBrowser::onPageChanged() {
    // The signal is connected in both modes, but save mode has no info panel.
    if (!m_info) return;
    if (isInstalledPageCurrent())
        m_info->showInfo(m_installed->selectedInfo());
    else
        m_info->showInfo(m_currentInfo);
}

// Closes the dialog only when the choice can be used; in the other cases it stays open. An empty
// name on the browse page does nothing, and a folder is entered instead of accepted. The installed
// page skips both of these tests.
void LayoutFileBrowser::accept() {
    const bool browsing = !isInstalledPageCurrent();
    if (browsing && m_browser->name().empty()) return;
    const String path = selectedPath();
    if (browsing && isDirectory(path)) {
        m_browser->setFolder(true, false, path);
        return;
    }
    if (m_saveMode) {
        // In save mode a new name is accepted at once. For an existing file any answer but yes
        // returns to the dialog with the name still in place.
        if (fileExists(path)) {
            const String question = String("\"") + m_browser->name() + String("\"") + tr(" already exists.  Overwrite?");
            if (appBox(question, wxYES_NO | wxICON_QUESTION, this) != wxID_YES) return;
        }
        endDialog(wxID_OK);
        return;
    }
    // In open mode the file must exist; otherwise the message below appears and the user can
    // choose again.
    if (!path.empty() && fileExists(path)) {
        endDialog(wxID_OK);
        return;
    }
    appBox(tr("Selected file does not exist."), wxOK | wxICON_INFORMATION, this);
}

}  // namespace vorn::layouts
