/*
 * Runs a file browser whose address bar, folder tree, places list, file list and name box follow
 * one current folder. Requests from the address bar, the places, the history and setFolder go
 * through navigateTo, which moves the tree and then calls changeFolder; a click in the tree
 * reaches changeFolder through pathChanged. changeFolder updates the bar and the list, records the
 * history and raises folderChanged last. The pointers to the tree, the places and the list may be
 * null, because a tree-only panel has no list and the side panes can be hidden.
 */
#include "app/gui/layouts/FileBrowserPanel.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/FileNaming.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/files/FileGrids.h"
#include "framework/gui/shell/FileAddressBar.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/sizer.h>
#include <wx/utils.h>

namespace vorn::layouts {

using namespace gui::wx;
using detail::FreezeScope;
using detail::stateBool;

namespace {

bool hasWildcard(const String& text) { return text.find(L'*') != String::npos || text.find(L'?') != String::npos; }

// A function-local static is built on first use, so static initialisers in other sources may set
// or read the hooks whatever order they run in.
LayoutHooks& hooks() {
    static LayoutHooks h;
    return h;
}

}  // namespace

void setLayoutHooks(const LayoutHooks& h) { hooks() = h; }

namespace {
// The slot counts as filled as soon as one of the three hooks is set, not when all of them are.
const vorn::HookSlot kHookSlotLayoutHooks("LayoutHooks", [] {
    return hooks().isHelpGenerationRun || hooks().activeLayoutPath || hooks().checkForUpdates;
});
}  // namespace

const LayoutHooks& layoutHooks() { return hooks(); }
// Without a hook this answers false, and activeLayoutPath answers an empty string, so callers need
// no test of their own.
bool isHelpGenerationRun() { return hooks().isHelpGenerationRun && hooks().isHelpGenerationRun(); }
String activeLayoutPath() { return hooks().activeLayoutPath ? hooks().activeLayoutPath() : String(); }

// Builds either the bar with a tree alone, or the bar above two nested splitters: m_outer puts
// m_inner beside the file list, and m_inner stacks the places over the tree. m_inner has to exist
// before the tree and places are created, since it is their parent. Signals are connected last, so
// nothing done while building reaches the handlers.
FileBrowserPanel::FileBrowserPanel(wxWindow* parent, bool treeOnly) : Panel(parent), m_treeOnly(treeOnly) {
    if (isHelpGenerationRun()) m_showFolderTree = false;
    const int gap = scaleInt(this, defaultSpacing());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_addressBar = new FileAddressBar(this);
    sizer->Add(m_addressBar, 0, wxEXPAND);
    sizer->AddSpacer(gap);
    if (m_treeOnly) {
        createFolderTree();
        sizer->Add(m_folderTree, 1, wxEXPAND);
    } else {
        m_outer = new Splitter(this);
        sizer->Add(m_outer, 1, wxEXPAND);
        m_inner = new Splitter(m_outer);
        if (m_showFolderTree) createFolderTree();
        if (m_showPlaces) createPlacesList();

        m_listPanel = new Panel(m_outer);
        auto* listSizer = new wxBoxSizer(wxVERTICAL);
        m_fileList = new FileListGrid(m_listPanel);
        m_fileList->fileModel().setMode(FilesAndFolders);
        m_fileList->setColumns({FileColumnName, FileColumnModified, FileColumnSize});
        // Several files at once: a click takes one, Ctrl+click adds or
        // removes one, Shift+click a range; the name box then lists them.
        m_fileList->setSelectionMode(4);
        listSizer->Add(m_fileList, 1, wxEXPAND);
        auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
        nameRow->AddSpacer(gap);
        nameRow->Add(new Label(m_listPanel, tr("Name:")), 0, wxALIGN_CENTER_VERTICAL);
        nameRow->AddSpacer(gap);
        m_nameBox = new TextEdit(m_listPanel, String(), 0);
        nameRow->Add(m_nameBox, 1, wxALIGN_CENTER_VERTICAL);
        nameRow->AddSpacer(gap);
        listSizer->Add(nameRow, 0, wxEXPAND | wxTOP | wxBOTTOM, gap);
        m_listPanel->SetSizer(listSizer);
        arrangePanes(true);
    }
    SetSizer(sizer);

    m_addressBar->pathSelected.connect([this](ShellPath folder) { navigateTo(folder); }, this);
    // The name box is created together with the file list, so one test covers both.
    if (m_fileList) {
        m_fileList->selectedPathChanged.connect([this](ShellPath path) { onSelection(path); }, this);
        m_fileList->entryOpened.connect([this](ShellPath item) { onActivated(item); }, this);
        m_nameBox->enterPressed.connect([this](String) { onNameEntered(); }, this);
    }
    connectFolderTree();
}

// The child windows are deleted by the wxWindow base class, after this class's own members are
// gone. Cutting the tree's connections here keeps a late signal from reaching them.
FileBrowserPanel::~FileBrowserPanel() { disconnectFolderTree(); }

void FileBrowserPanel::createFolderTree() {
    m_folderTree = new FileTreeGrid(m_treeOnly ? static_cast<wxWindow*>(this) : m_inner);
    // A tree shown again later opens at the folder the panel is in. This runs before
    // connectFolderTree, so the move does not come back as a folder change.
    if (m_current.isValid()) m_folderTree->setPath(m_current, true);
}

void FileBrowserPanel::connectFolderTree() {
    if (!m_folderTree) return;
    m_treeChanged = m_folderTree->pathChanged.connect(
        [this](ShellPath folder) {
            // While navigateTo moves the tree itself, it calls changeFolder on its own afterwards,
            // so the tree's answer is dropped here.
            if (!m_movingTree) changeFolder(folder);
        },
        this);
    if (m_fileList) {
        FileListGrid* list = m_fileList;
        FileTreeGrid* tree = m_folderTree;
        // Refreshing the tree refreshes the list and the other way round. The lambdas hold plain
        // pointers, so disconnectFolderTree must run before the tree is destroyed.
        m_treeRefresh = m_folderTree->refreshOther.connect([list] { list->refreshFolder(); }, list);
        m_listRefresh = m_fileList->refreshOther.connect([tree] { tree->refreshTree(); }, tree);
    }
}

void FileBrowserPanel::disconnectFolderTree() {
    m_treeChanged.disconnect();
    m_treeRefresh.disconnect();
    m_listRefresh.disconnect();
}

void FileBrowserPanel::createPlacesList() {
    m_placesList = new FilePlacesPanel(m_inner);
    // The model keeps the places while the pane is hidden, so a newly created pane is filled from
    // it.
    for (const FilePlaceItemPtr& item : m_places.items) m_placesList->addItem(item);
    m_placesList->placeChosen.connect([this](const ShellPath& folder) { navigateTo(folder); }, this);
}

// Lays out the panes from whichever of m_placesList and m_folderTree are not null, so a caller
// sets or clears those pointers first. With both, the places sit above the tree.
void FileBrowserPanel::arrangePanes(bool scaled) {
    wxWindow* upper = m_placesList;
    wxWindow* lower = m_folderTree;
    // With no places the tree moves up and lower becomes null; with neither, both stay null and
    // the file list takes the whole width.
    if (!upper) std::swap(upper, lower);
    if (upper) {
        if (lower)
            m_inner->split(upper, lower, 0);
        else
            m_inner->split(upper, nullptr, 0);
        m_inner->setSashPosition(scaleInt(this, 120), -1);
        m_inner->Show();
        m_outer->split(m_inner, m_listPanel, 1);
        // The constructor passes true and the show and hide calls pass false, so the 230 goes
        // through scaleInt for the first layout alone.
        m_outer->setSashPosition(scaled ? scaleInt(this, 230) : 230, -1);
    } else {
        m_inner->split(nullptr, nullptr, 0);
        m_inner->Hide();
        m_outer->split(m_listPanel, nullptr, 1);
        m_outer->setSashPosition(0, -1);
    }
    m_outer->Layout();
}

// Takes a folder or a file; a file stands for the folder that holds it. If the folder is the one
// already shown, the bar is set again but no history entry is made and folderChanged is not
// raised.
void FileBrowserPanel::navigateTo(const ShellPath& target) {
    // Works on a path of its own, because goBack and goForward pass a reference into m_history.
    ShellItemId id;
    target.pidlCopy(id);
    ShellPath folder(id);
    wxBusyCursor busy;
    FreezeScope freeze(this);
    const ShellPath previous = m_current;
    m_current = folder;
    if (m_current.isFile()) m_current = m_current.parent();
    m_addressBar->setPath(m_current);
    if (m_folderTree && m_folderTree->currentPath() != m_current) {
        // The flag covers just the tree's move. Without it pathChanged would run changeFolder here
        // and the last line would run it again.
        m_movingTree = true;
        m_folderTree->setPath(m_current, true);
        m_movingTree = false;
    }
    if (m_current != previous) changeFolder(m_current);
}

// The one place where a new folder takes effect, reached from the tree, from navigateTo and from
// goUp. folderChanged comes last, so its listeners find the bar, the list and the history already
// up to date.
void FileBrowserPanel::changeFolder(const ShellPath& folder) {
    m_current = folder;
    m_addressBar->setPath(folder);
    if (m_fileList && m_fileList->fileModel().folder() != folder) m_fileList->setFolder(folder);
    pushHistory(folder);
    folderChanged(folder);
}

// Keeps m_historyIndex on the entry being shown. A new folder drops the entries ahead of it, as in
// a web browser.
void FileBrowserPanel::pushHistory(const ShellPath& folder) {
    if (!folder.isValid()) return;
    if (m_history.empty()) {
        m_history.push_back(folder);
        m_historyIndex = 0;
        return;
    }
    // goBack and goForward move the index before they navigate, so the folder they reach is
    // already the current entry and is not added again.
    if (m_history[static_cast<std::size_t>(m_historyIndex)] == folder) return;
    // One resize both cuts the forward entries and makes room for the new one. With A, B, C and
    // index 0, a visit to D resizes to 2 and gives A, D with index 1; at the end of the list it
    // simply grows by one.
    m_history.resize(static_cast<std::size_t>(m_historyIndex) + 2);
    m_history.back() = folder;
    ++m_historyIndex;
}

void FileBrowserPanel::goBack() {
    if (m_historyIndex <= 0) return;
    --m_historyIndex;
    navigateTo(m_history[static_cast<std::size_t>(m_historyIndex)]);
}

void FileBrowserPanel::goForward() {
    // An empty history has index -1 and stops at the first test.
    if (m_historyIndex < 0 || m_historyIndex >= static_cast<int>(m_history.size()) - 1) return;
    ++m_historyIndex;
    navigateTo(m_history[static_cast<std::size_t>(m_historyIndex)]);
}

// With a tree, the tree goes up and its pathChanged signal brings the change back to changeFolder.
// Without one the parent is taken directly, and an invalid parent is ignored.
void FileBrowserPanel::goUp() {
    if (m_folderTree) {
        m_folderTree->goUp();
        return;
    }
    const ShellPath parent = m_current.parent();
    if (parent.isValid()) changeFolder(parent);
}

// Moves to a folder given as text. A missing folder is created if the user agrees; otherwise the
// nearest existing parent is opened. If the root is missing or creation fails, the panel stays
// where it is.
void FileBrowserPanel::setFolder(bool viaDocuments, bool askToCreate, const String& text) {
    String path = absolutePath(text);
    if (path == currentFolder()) return;
    if (!fileExists(path) && rootPath(path) != path) {
        // Tested before the question, so the user is not asked to create a folder below a root
        // that does not exist.
        if (!directoryExists(rootPath(path))) return;
        bool resolved = false;
        if (askToCreate) {
            const int answer = appBox(String(tr("The folder \"%1\" does not exist.  Create it?")).arg(path).str(),
                                      wxYES_NO | wxICON_QUESTION, this);
            if (answer == wxID_YES) {
                try {
                    // Failure can come as false or as an exception; both show a box and leave the
                    // current folder alone.
                    if (!createDirectories(path)) {
                        appErrorBox(String(tr("Failed to create \"%1\".")).arg(path).str(), wxOK, this);
                        return;
                    }
                } catch (const std::exception& e) {
                    appErrorBox(String(tr("Failed to create \"%1\": ")).arg(path).str() + exceptionText(e), wxOK, this);
                    return;
                }
                resolved = true;
            }
        }
        // Without the question, or after No: the nearest existing parent.
        while (!resolved) {
            // With only /a present, /a/b/c becomes /a/b and then /a, where the loop stops. An
            // empty parent ends the search without navigating.
            path = parentPath(path);
            if (path.empty()) return;
            resolved = fileExists(path) || rootPath(path) == path;
        }
    }
    wxBusyCursor busy;
    path = absolutePath(path);
    ShellPath folder;
    // With viaDocuments set, fromDocumentsPath is tried first and the plain path is used when it
    // declines.
    if (!viaDocuments || !ShellPath::fromDocumentsPath(path, folder)) folder = ShellPath(path);
    navigateTo(folder);
}

// When there is a tree, its path is the answer; m_current serves when it is hidden.
String FileBrowserPanel::currentFolder() const {
    if (m_folderTree) return m_folderTree->currentPath().path();
    return m_current.path();
}

ShellPath FileBrowserPanel::currentFolderPath() const {
    if (m_folderTree) return m_folderTree->currentPath();
    return m_current;
}

// Returns the folder in a tree-only panel, otherwise the full path of the file named in the name
// box.
String FileBrowserPanel::chosenPath(const String& defaultExtension) const {
    if (m_treeOnly || !m_fileList) return currentFolder();
    const String typed = m_nameBox->text();
    // Text that matches the list's current name means the selected item itself, so its own path is
    // returned without joining or completing the name. With several files selected this gives the
    // first.
    if (!typed.empty() && typed == m_fileList->currentName()) {
        std::vector<ShellPath> selected;
        m_fileList->selectedPaths(selected);
        if (!selected.empty()) return selected.front().path();
    }
    const String result = isAbsolutePath(typed) ? typed : joinPath(currentFolder(), typed);
    return completeFileName(result, defaultExtension);
}

void FileBrowserPanel::setFilter(const String& masks) {
    if (m_fileList) m_fileList->setFilter(masks);
}

void FileBrowserPanel::setName(const String& text) {
    if (m_nameBox) m_nameBox->setText(text);
}

String FileBrowserPanel::name() const { return m_nameBox ? m_nameBox->text() : String(); }

void FileBrowserPanel::refresh() {
    // Only one of the two is refreshed here; connectFolderTree links them through refreshOther.
    if (m_folderTree)
        m_folderTree->refreshTree();
    else if (m_fileList)
        m_fileList->refreshFolder();
}

void FileBrowserPanel::newFolder() {
    if (m_fileList) m_fileList->newFolder();
}

void FileBrowserPanel::onSelection(const ShellPath& path) {
    std::vector<ShellPath> selected;
    m_fileList->selectedPaths(selected);
    if (selected.size() == 1) {
        if (selected.front().isFile()) m_nameBox->setText(selected.front().displayName());
    } else if (selected.size() > 1) {
        String names;
        for (const ShellPath& item : selected) {
            if (!item.isFile()) continue;
            if (!names.empty()) names += String(" ");
            names += String("\"") + item.displayName() + String("\"");
        }
        if (!names.empty()) m_nameBox->setText(names);
    }
    selectionChanged(path);
}

void FileBrowserPanel::onNameEntered() {
    const String text = m_nameBox->text();
    if (!hasWildcard(text)) {
        itemActivated();
        return;
    }
    String folder;
    String file;
    // A folder whose real name contains a wildcard character is opened as a folder, with an empty
    // filter.
    if (directoryExists(text)) {
        folder = text;
    } else {
        const std::size_t slash = text.rfind(L'/');
        folder = slash == String::npos ? String() : String(text.substr(0, slash == 0 ? 1 : slash));
        file = slash == String::npos ? text : String(text.substr(slash + 1));
    }
    // navigateTo raises folderChanged, and a listener may destroy the panel. The members below are
    // touched only if it still exists.
    GuardedPtr<FileBrowserPanel> self(this);
    if (!folder.empty()) navigateTo(ShellPath(absolutePath(isAbsolutePath(folder) ? folder : joinPath(currentFolder(), folder))));
    if (!self.get()) return;
    setFilter(file);
    m_nameBox->setText(String());
}

// A folder is just opened. A file navigates to its own folder and is then treated as if Enter had
// been pressed, using the text the name box holds.
void FileBrowserPanel::onActivated(const ShellPath& item) {
    GuardedPtr<FileBrowserPanel> self(this);
    const bool isFile = item.isFile();
    navigateTo(item);
    if (self.get() && isFile) onNameEntered();
}

// Creates or destroys the tree instead of hiding it. In a tree-only panel just the flag changes,
// since the tree is the whole content there.
void FileBrowserPanel::setShowFolderTree(bool show) {
    if (show == m_showFolderTree) return;
    m_showFolderTree = show;
    if (m_treeOnly) return;
    FreezeScope freeze(this);
    if (show) {
        createFolderTree();
        connectFolderTree();
        arrangePanes(false);
    } else {
        disconnectFolderTree();
        FileTreeGrid* tree = m_folderTree;
        // Cleared before arrangePanes, which lays out whatever is not null, and destroyed only
        // after the splitter has let go of it.
        m_folderTree = nullptr;
        arrangePanes(false);
        tree->Destroy();
    }
}

void FileBrowserPanel::setShowPlaces(bool show) {
    if (show == m_showPlaces) return;
    m_showPlaces = show;
    if (m_treeOnly) return;
    FreezeScope freeze(this);
    if (show) {
        createPlacesList();
        arrangePanes(false);
    } else {
        // Same order as for the tree. m_places keeps its items, so showing the pane again restores
        // them.
        FilePlacesPanel* places = m_placesList;
        m_placesList = nullptr;
        arrangePanes(false);
        places->Destroy();
    }
}

void FileBrowserPanel::clearPlaces() {
    m_places.clear();
    if (m_placesList) m_placesList->clearPlaces();
}

// Appends to the model first and to the pane if there is one, so a place added while the pane is
// hidden is not lost.
void FileBrowserPanel::addPlace(const String& name, const ShellPath& folder, const Icon& icon) {
    m_places.insert(m_places.count(), FilePlaceItemPtr(new FilePlaceItem(name, folder, icon)));
    if (m_placesList) m_placesList->addPlace(name, folder, icon);
}

}  // namespace vorn::layouts
