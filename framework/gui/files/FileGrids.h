#pragma once
// The two grids of the file browser: a sortable list of the entries of one
// folder, and the folder tree. Both drag files out to other programs, take
// dropped files (moving them into a folder, never over an existing file),
// show the file menus, and tell their owner what is selected or opened. The
// list renames entries in place (Enter commits; any other way out of the
// editor leaves the name alone) and makes new folders.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/files/FileListModel.h"
#include "framework/gui/files/FileTreeModel.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/grids/TreeGrid.h"

#include <wx/dnd.h>

#include <memory>
#include <vector>

namespace vorn::gui::wx {

class HeaderView;
class TextEdit;

// Draws the Name cells of a file list with the entry's icon.
class FileListModelRenderer : public AbstractBitmapGridCellRenderer {
public:
    explicit FileListModelRenderer(FileListModel* model);
    void render(GridCellRenderInfo& info) override;

private:
    GuardedPtr<FileListModel> m_model;
};

class FileTreeGrid;

// Draws the folders of the tree with their icons, the open one for an
// expanded folder.
class FileTreeModelRenderer : public AbstractBitmapGridCellRenderer {
public:
    FileTreeModelRenderer(FileTreeGrid* grid, FileTreeModel* model);
    void render(GridCellRenderInfo& info) override;

private:
    FileTreeGrid* m_grid;
    GuardedPtr<FileTreeModel> m_model;
};

// The rules of a drop, shared by both grids: the destination folder of a
// drop onto a place (a file stands for its folder), or empty when the drop
// is refused: no file-system place, the first name's own folder, or the
// first name itself or a folder inside it.
std::string fileDropDestination(const ShellPath& place, const std::vector<String>& names);
// Moves the names into the folder without replacing anything.
bool moveDroppedFiles(const std::vector<String>& names, const std::string& folder);

class FileListGrid : public AbstractModelGrid, public IRename {
public:
    explicit FileListGrid(wxWindow* parent);
    ~FileListGrid() override;

    FileListModel& fileModel() { return *m_model; }
    ModelProxySort& sortProxy() { return m_sort; }
    HeaderView* headerView() const { return m_headerView; }

    void setFolder(const ShellPath& folder);
    // Re-lists the folder (the base grid's refresh only repaints).
    void refreshFolder();
    void setFilter(const String& filter);
    const String& defaultExtension() const { return m_defaultExtension; }
    void setColumns(const std::vector<int32_t>& columns);
    void selectPath(const ShellPath& path);
    void selectedPaths(std::vector<ShellPath>& out) const { out = m_selectedPaths; }
    String firstSelectedPathText() const;
    String currentName();
    void newFolder();
    void rename(int row) override;
    void openCurrent();

    // What a drag of the selection carries (the rows' paths).
    std::vector<String> dragFileNames();
    // A drop of names onto the highlighted row (none: the listed folder);
    // false when refused or when the move failed.
    bool dropFiles(const std::vector<String>& names);
    TextEdit* renameEditor() const { return m_renameEditor.get(); }

    Signal<ShellPath> selectedPathChanged;
    Signal<String> selectedFileChanged;
    Signal<ShellPath> entryOpened;
    Signal<String> folderOpened;
    Signal<String> fileOpened;
    // Connected by the owner to the other grid's refresh.
    Signal<> refreshOther;
    Signal<> refreshRequested;

    wxWindow* createEditorAt(int row, int column) override;
    void commitEditor(wxWindow* editor, int row, int column) override;
    void onKeyDown(wxKeyEvent& event) override;
    void onContextMenu(wxContextMenuEvent& event) override;
    void beginDrag(GridCellEvent& event) override;

private:
    void onSelectionChanged();
    void restoreSelection();
    void applyRename(const String& text);

    std::unique_ptr<FileListModel> m_model;
    ModelProxySort m_sort;
    HeaderView* m_headerView = nullptr;
    String m_filter;
    String m_defaultExtension;
    GuardedPtr<TextEdit> m_renameEditor;
    SignalConnection m_renameConnection;
    ShellPath m_renamePath;
    std::vector<ShellPath> m_selectedPaths;
    bool m_restoring = false;
    bool m_restorePosted = false;
};

class FileTreeGrid : public AbstractTreeGrid {
public:
    explicit FileTreeGrid(wxWindow* parent);
    ~FileTreeGrid() override;

    FileTreeModel& fileModel() { return *m_model; }
    void setPath(const ShellPath& path, bool expand);
    void goUp();
    const ShellPath& currentPath() const { return m_currentPath; }
    bool pendingSelect() const { return m_pendingSelect; }
    ShellPath selectedPath();
    String selectedPathText();
    // Re-reads the loaded part of the tree (the base grid's refresh only
    // repaints).
    void refreshTree();
    void fitColumn();

    std::vector<String> dragFileNames();
    // A drop onto the highlighted folder (none: refused).
    bool dropFiles(const std::vector<String>& names);

    Signal<ShellPath> pathChanged;
    Signal<String> pathTextChanged;
    Signal<> refreshOther;

    void onContextMenu(wxContextMenuEvent& event) override;
    void beginDrag(GridCellEvent& event) override;

private:
    void onTreeSelectionChanged();
    void emitPath();
    void continueSelect();

    std::unique_ptr<FileTreeModel> m_model;
    ShellPath m_currentPath;
    bool m_selecting = false;
    bool m_pendingSelect = false;
    bool m_expandTarget = false;
    RCPtr<FileTreeNode> m_walkNode;  // the node the walk to currentPath selected last
};

// The drop targets of the two grids: the cursor always offers a copy (other
// programs then keep their files), yet a drop moves the files.
template <class Grid>
class FileGridDropTarget : public wxFileDropTarget {
public:
    explicit FileGridDropTarget(Grid* grid) : m_grid(grid) {}
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
        m_grid->setDropTarget(m_grid->indexAtClientPoint(x, y));
        return wxDragCopy;
    }
    void OnLeave() override { m_grid->setDropTarget(ModelIndex()); }
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        std::vector<String> names;
        for (const wxString& f : files) names.push_back(String(f));
        return m_grid->dropFiles(names);
    }

private:
    Grid* m_grid;
};

}  // namespace vorn::gui::wx
