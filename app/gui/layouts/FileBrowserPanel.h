#pragma once
// The program's own file browser below its toolbar: an address bar, an
// optional folder tree and places list, the current folder's files and a
// name box. It keeps a back and forward history, offers to create missing
// folders, turns a typed wildcard into a list filter and tells its owner
// when the folder, the selection or the accepted name changes. The owner
// (the layout and the calibration browsers) fills the places and asks for
// the chosen path. GUI thread only.

#include "app/gui/layouts/FilePlaces.h"
#include "app/gui/layouts/LayoutHooks.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"
#include "framework/services/shell/ShellPath.h"

#include <vector>

namespace vorn::gui::wx {
class FileAddressBar;
class FileListGrid;
class FileTreeGrid;
class Splitter;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class FileBrowserPanel : public gui::wx::Panel {
public:
    FileBrowserPanel(wxWindow* parent, bool treeOnly);
    ~FileBrowserPanel() override;

    void navigateTo(const ShellPath& folder);
    void setFolder(bool viaDocuments, bool askToCreate, const String& path);
    String currentFolder() const;
    ShellPath currentFolderPath() const;
    String chosenPath(const String& defaultExtension) const;
    void setFilter(const String& masks);
    void setName(const String& text);
    String name() const;
    void refresh();
    void goBack();
    void goForward();
    void goUp();
    void newFolder();
    void setShowFolderTree(bool show);
    void setShowPlaces(bool show);
    bool showFolderTree() const { return m_showFolderTree; }
    bool showPlaces() const { return m_showPlaces; }
    void clearPlaces();
    void addPlace(const ShellPath& folder) { addPlace(String(), folder, gui::wx::Icon()); }
    void addPlace(const String& name, const ShellPath& folder, const gui::wx::Icon& icon);

    // The user accepted the name in the name box.
    Signal<> itemActivated;
    Signal<const ShellPath&> folderChanged;
    Signal<const ShellPath&> selectionChanged;
    // The tool bar's root-folder tools ask through these; the browser that
    // keeps the root folder answers them.
    Signal<> goToRootRequested;
    Signal<> setRootRequested;

    // The parts, for the owners and the tests.
    gui::wx::FileAddressBar* addressBar() const { return m_addressBar; }
    gui::wx::FileListGrid* fileList() const { return m_fileList; }
    gui::wx::FileTreeGrid* folderTree() const { return m_folderTree; }
    FilePlacesPanel* placesList() const { return m_placesList; }
    gui::wx::TextEdit* nameBox() const { return m_nameBox; }
    const FilePlacesModel& places() const { return m_places; }
    const std::vector<ShellPath>& history() const { return m_history; }
    int historyIndex() const { return m_historyIndex; }

private:
    void changeFolder(const ShellPath& folder);
    void pushHistory(const ShellPath& folder);
    void onSelection(const ShellPath& path);
    void onNameEntered();
    void onActivated(const ShellPath& item);
    void createFolderTree();
    void connectFolderTree();
    void disconnectFolderTree();
    void createPlacesList();
    void arrangePanes(bool scaled);

    bool m_treeOnly;
    bool m_showFolderTree = true;
    bool m_showPlaces = false;
    gui::wx::FileAddressBar* m_addressBar = nullptr;
    gui::wx::Splitter* m_outer = nullptr;
    gui::wx::Splitter* m_inner = nullptr;
    gui::wx::FileTreeGrid* m_folderTree = nullptr;
    FilePlacesPanel* m_placesList = nullptr;
    gui::wx::Panel* m_listPanel = nullptr;
    gui::wx::FileListGrid* m_fileList = nullptr;
    gui::wx::TextEdit* m_nameBox = nullptr;
    int m_historyIndex = -1;
    std::vector<ShellPath> m_history;
    ShellPath m_current;
    FilePlacesModel m_places;
    SignalConnection m_treeChanged;
    SignalConnection m_treeRefresh;
    SignalConnection m_listRefresh;
    // Set while navigation moves the tree itself, so that the tree's
    // answer does not run the folder change a second time.
    bool m_movingTree = false;
};

}  // namespace vorn::layouts
