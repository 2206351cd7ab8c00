#include "framework/gui/files/FileGrids.h"

#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/services/shell/ShellOperations.h"

#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <climits>
#include <filesystem>
#include <system_error>

namespace vorn::gui::wx {

namespace fs = std::filesystem;

namespace {

constexpr long kFileGridStyle = wxVSCROLL | wxHSCROLL;

// Whether inner is outer or lies below it, links in the existing part
// resolved.
bool liesWithin(const std::string& outer, const std::string& inner) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(fs::path(outer), ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(fs::path(inner), ec);
    if (ec) return false;
    auto ai = a.begin();
    auto bi = b.begin();
    for (; ai != a.end(); ++ai, ++bi) {
        if (ai->empty()) continue;
        if (bi == b.end() || *ai != *bi) return false;
    }
    return true;
}

wxPoint menuPoint(const wxContextMenuEvent& event) {
    const wxPoint p = event.GetPosition();
    return p == wxDefaultPosition ? wxGetMousePosition() : p;
}

void startFileDrag(wxWindow* window, const std::vector<String>& names) {
    wxFileDataObject data;
    for (const String& name : names) data.AddFile(name);
    wxDropSource source(window);
    source.SetData(data);
    source.DoDragDrop(wxDrag_AllowMove);
}

}  // namespace

// ---- renderer -------------------------------------------------------------------------

FileListModelRenderer::FileListModelRenderer(FileListModel* model) : AbstractBitmapGridCellRenderer(24), m_model(model) {
    setBitmapBox(wxSize(24, 24));
}

void FileListModelRenderer::render(GridCellRenderInfo& info) {
    FileListModel* model = m_model.get();
    if (!model) return AbstractBitmapGridCellRenderer::render(info);
    prepare(info);
    ModelIndex index = info.index();
    if (Model* shown = info.grid ? info.grid->model() : nullptr) index = shown->mapToModel(index, model);
    if (model->isValidRow(index.row()) && model->columnId(index.column()) == FileColumnName)
        renderIcon(info, model->icon(index.row()));
    else
        renderBitmap(info, wxNullBitmap);
}

FileTreeModelRenderer::FileTreeModelRenderer(FileTreeGrid* grid, FileTreeModel* model)
    : AbstractBitmapGridCellRenderer(20), m_grid(grid), m_model(model) {}

void FileTreeModelRenderer::render(GridCellRenderInfo& info) {
    FileTreeModel* model = m_model.get();
    if (!model) return AbstractBitmapGridCellRenderer::render(info);
    prepare(info);
    const ModelIndex shown = info.index();
    const ModelIndex index = m_grid->viewModel() ? m_grid->viewModel()->mapToModel(shown, model) : ModelIndex();
    const FileTreeNode* node = model->itemNode(index);
    if (!node || index.column() != 0) return renderBitmap(info, wxNullBitmap);
    const bool open = m_grid->isExpanded(shown) && node->value.openIcon.hasSource();
    renderIcon(info, open ? node->value.openIcon : node->value.icon);
}

// ---- drops ----------------------------------------------------------------------------

std::string fileDropDestination(const ShellPath& place, const std::vector<String>& names) {
    if (names.empty()) return std::string();
    ShellPath folder = place;
    if (folder.isValid() && folder.isFile()) folder = folder.parent();
    const std::string destination = nativeBytes(folder.path());
    if (destination.empty()) return std::string();
    const std::string first = nativeBytes(names.front());
    const std::string firstParent = fs::path(first).parent_path().native();
    std::error_code ec;
    if (firstParent == destination || fs::equivalent(fs::path(firstParent), fs::path(destination), ec))
        return std::string();
    if (liesWithin(first, destination)) return std::string();
    return destination;
}

bool moveDroppedFiles(const std::vector<String>& names, const std::string& folder) {
    ShellFileList sources(names.begin(), names.end());
    return shellMoveTo(sources, displayText(folder));
}

// ---- file list grid -------------------------------------------------------------------

FileListGrid::FileListGrid(wxWindow* parent)
    : AbstractModelGrid(parent, kFileGridStyle), m_model(std::make_unique<FileListModel>(this)) {
    m_sort.setSourceModel(m_model.get());
    setModel(&m_sort);
    if (HeaderViewGridAdapter* adapter = createHeaderView()) {
        m_headerView = adapter->setSortProxy(&m_sort);
        if (m_headerView) m_headerView->setSortable(1);
    }
    setDefaultRenderer(new FileListModelRenderer(m_model.get()), true);
    setColumns({FileColumnName, FileColumnSize, FileColumnType, FileColumnModified});
    m_sort.setSort(0, SortAscending);
    if (m_headerView) m_headerView->setSortIndicator(0, SortAscending);
    // The viewport is the window under the pointer, and drop points are its own.
    viewport()->SetDropTarget(new FileGridDropTarget<FileListGrid>(this));
    setEditTriggers(EditOnSlowClick | EditOnEnter | EditOnReleaseSelected);
    rootSelectionChanged.connect(this, &FileListGrid::onSelectionChanged);
    doubleClicked.connect(this, &FileListGrid::openCurrent);
    // A re-listing or re-sort moves rows under the grid's selection: the
    // selection changes it reports meanwhile are not the user's, and the
    // user's paths are put back once the model and its proxy have settled.
    auto hold = [this] { m_restoring = true; };
    m_model->layoutAboutToChange->connect(hold, this);
    m_sort.layoutAboutToChange->connect(hold, this);
    m_sort.dataChanged->connect(
        [this](const ModelSelection&, const Model*) {
            m_restoring = true;
            if (m_restorePosted) return;
            m_restorePosted = true;
            CallAfter([this] {
                m_restorePosted = false;
                restoreSelection();
            });
        },
        this);
    refreshRequested.connect([] {});
}

FileListGrid::~FileListGrid() {
    m_renameConnection.disconnect();
    detachModel();
}

void FileListGrid::setFolder(const ShellPath& folder) {
    wxBusyCursor busy;
    m_model->setFolder(folder);
}

void FileListGrid::refreshFolder() { m_model->refresh(); }

void FileListGrid::setFilter(const String& filter) {
    m_filter = filter;
    m_defaultExtension.clear();
    wxStringTokenizer parts(filter, L";");
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        const int dot = part.Find(L'.');
        if (dot == wxNOT_FOUND) continue;
        const wxString extension = part.Mid(static_cast<size_t>(dot) + 1);
        if (extension.Find(L'*') != wxNOT_FOUND) continue;
        m_defaultExtension = String(extension);
        break;
    }
    m_model->setFilter(filter);
}

void FileListGrid::setColumns(const std::vector<int32_t>& columns) {
    m_model->setColumns(columns);
    wxScreenDC dc;
    dc.SetFont(GetFont());
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const int32_t id = columns[static_cast<std::size_t>(c)];
        const wchar_t* sample = id == FileColumnName   ? L"AAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                                : id == FileColumnSize ? L"99999999"
                                                       : L"9999-99-99 99:99ZZZX";
        setColWidth(c, static_cast<float>(dc.GetTextExtent(sample).x));
        setColumnAlignment(c, id == FileColumnSize ? 2 : 0);
        if (m_headerView) {
            const bool descending = id == FileColumnSize || id == FileColumnModified || id == FileColumnCreated;
            m_headerView->setDefaultSortDirection(c, descending ? SortDescending : SortAscending);
        }
    }
    if (m_headerView) m_headerView->setSortIndicator(m_sort.sortColumn(), m_sort.sortMode());
}

void FileListGrid::selectPath(const ShellPath& path) {
    m_selectedPaths = {path};
    restoreSelection();
}

String FileListGrid::firstSelectedPathText() const {
    return m_selectedPaths.empty() ? String() : m_selectedPaths.front().path();
}

String FileListGrid::currentName() {
    const ModelSelection& selection = rootSelection();
    if (selection.isEmpty()) return String();
    const FileListItem* item = m_model->item(selection.front().row());
    return item ? item->displayName : String();
}

void FileListGrid::onSelectionChanged() {
    if (m_restoring) return;
    m_selectedPaths.clear();
    for (const ModelIndex& index : rootSelection()) {
        const ShellPath path = m_model->shellPath(index.row());
        if (path.isValid()) m_selectedPaths.push_back(path);
    }
    const ShellPath first = m_selectedPaths.empty() ? ShellPath() : m_selectedPaths.front();
    if (selectedPathChanged.hasLiveSlots())
        selectedPathChanged(first);
    else if (selectedFileChanged.hasLiveSlots())
        selectedFileChanged(first.path());
}

void FileListGrid::restoreSelection() {
    const ModelSelection rows = m_model->rowsOfPaths(m_selectedPaths);
    ModelSelection current = rootSelection();
    bool same = rows.count() == current.count();
    for (int i = 0; same && i < rows.count(); ++i) same = rows.at(i).row() == current.at(i).row();
    m_restoring = true;
    if (!same) setRootSelection(rows);
    m_restoring = false;
}

void FileListGrid::openCurrent() {
    const ModelSelection& selection = rootSelection();
    if (selection.isEmpty()) return;
    const int row = selection.front().row();
    const FileListItem* item = m_model->item(row);
    if (!item) return;
    if (entryOpened.hasLiveSlots()) {
        entryOpened(m_model->shellPath(row));
        return;
    }
    if (m_model->info(row).attributes & kFileAttributeFolder)
        folderOpened(item->path);
    else
        fileOpened(item->path);
}

void FileListGrid::newFolder() {
    const String answer = askNewFolderName(this);
    if (answer.isEmpty()) return;
    const std::string folder = nativeBytes(m_model->folder().path());
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(folder) / nativeBytes(answer), ec);
    m_model->refresh();
    // Selected once the listing arrives.
    selectPath(m_model->folder().child(answer));
}

void FileListGrid::rename(int row) {
    const ModelIndex shown = m_sort.mapFromRoot(ModelIndex(row, 0));
    if (shown.row() < 0) return;
    setSelection(ModelSelection(ModelIndex(shown.row(), 0)));
    beginEditCurrent(1);
}

wxWindow* FileListGrid::createEditorAt(int row, int column) {
    if (column != 0) return nullptr;
    const ModelIndex source = m_sort.mapToSource(ModelIndex(row, column));
    const ShellPath path = m_model->shellPath(source.row());
    if (!path.isValid() || !path.parent().isValid()) return nullptr;
    const String name = m_model->text(ModelIndex(source.row(), 0), ValueRole);
    if (name.isEmpty()) return nullptr;
    auto* editor = new TextEdit(viewport(), name);
    editor->SetFocusFromKbd();
    editor->SelectAll();
    m_renameEditor = editor;
    m_renamePath = path;
    m_renameConnection = editor->enterPressed.connect(this, &FileListGrid::applyRename);
    return editor;
}

void FileListGrid::applyRename(const String& text) {
    m_renameConnection.disconnect();
    const ShellPath path = m_renamePath;
    m_renamePath = ShellPath();
    GuardedPtr<FileListGrid> self(this);
    m_model->renameItem(path, text);
    if (self.get() && editor()) closeEditor(false);
}

void FileListGrid::commitEditor(wxWindow* editor, int row, int column) {
    if (editor && editor == m_renameEditor.get()) {
        // Only Enter renames: closing the editor any other way keeps the name.
        m_renameConnection.disconnect();
        m_renamePath = ShellPath();
        m_renameEditor = nullptr;
        AbstractGrid::commitEditor(editor, row, column);
        return;
    }
    AbstractModelGrid::commitEditor(editor, row, column);
}

void FileListGrid::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        GuardedPtr<FileListGrid> self(this);
        openCurrent();
        if (!self.get()) return;
    }
    AbstractModelGrid::onKeyDown(event);
}

void FileListGrid::onContextMenu(wxContextMenuEvent& event) {
    m_model->showContextMenu(rootSelection(), this, menuPoint(event), this);
}

std::vector<String> FileListGrid::dragFileNames() {
    std::vector<String> names;
    for (const ModelIndex& index : rootSelection()) names.push_back(m_model->filePath(index.row()));
    return names;
}

void FileListGrid::beginDrag(GridCellEvent& event) {
    GuardedPtr<FileListGrid> self(this);
    AbstractModelGrid::beginDrag(event);
    if (!self.get()) return;
    startFileDrag(this, dragFileNames());
    if (self.get()) m_model->refresh();
}

bool FileListGrid::dropFiles(const std::vector<String>& names) {
    if (names.empty()) return false;
    ModelIndex target = dropOntoIndex();
    setDropTarget(ModelIndex());
    ShellPath place = m_model->folder();
    if (target.row() >= 0) {
        const ModelIndex source = m_sort.mapToSource(target);
        if (m_model->isValidRow(source.row())) place = m_model->shellPath(source.row());
    }
    const std::string destination = fileDropDestination(place, names);
    if (destination.empty()) return false;
    const bool moved = moveDroppedFiles(names, destination);
    m_model->refresh();
    return moved;
}

// ---- file tree grid -------------------------------------------------------------------

FileTreeGrid::FileTreeGrid(wxWindow* parent)
    : AbstractTreeGrid(parent, kFileGridStyle), m_model(std::make_unique<FileTreeModel>(this)) {
    setModel(m_model.get());
    setDefaultRenderer(new FileTreeModelRenderer(this, m_model.get()), true);
    selectionChanged.connect(this, &FileTreeGrid::onTreeSelectionChanged);
    fitColumn();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        fitColumn();
    });
    tree().dataChanged->connect([this](const ModelSelection&, const Model*) { fitColumn(); }, this);
    m_model->dataChanged->connect(this, &FileTreeGrid::continueSelect);
    viewport()->SetDropTarget(new FileGridDropTarget<FileTreeGrid>(this));
}

FileTreeGrid::~FileTreeGrid() { detachModel(); }

void FileTreeGrid::setPath(const ShellPath& path, bool expand) {
    m_pendingSelect = true;
    m_expandTarget = expand;
    m_currentPath = path;
    GuardedPtr<FileTreeGrid> self(this);
    emitPath();
    if (self.get()) continueSelect();
}

void FileTreeGrid::goUp() {
    GuardedPtr<FileTreeGrid> self(this);
    setPath(m_currentPath.parent(), m_expandTarget);
    if (self.get()) emitPath();
}

ShellPath FileTreeGrid::selectedPath() {
    const ModelSelection& selection = rootSelection();
    if (selection.isEmpty()) return ShellPath();
    return m_model->nodePath(selection.front());
}

String FileTreeGrid::selectedPathText() { return selectedPath().path(); }

void FileTreeGrid::refreshTree() { m_model->refreshAll(); }

void FileTreeGrid::onTreeSelectionChanged() {
    if (m_selecting) return;
    // Rows loading above the walk's node move it in the view, and the grid
    // reports its selection again: that is no choice of the user's.
    const ModelSelection& selection = rootSelection();
    if (m_pendingSelect && !selection.isEmpty() && m_model->itemNode(selection.front()) == m_walkNode.get()) return;
    m_pendingSelect = false;
    const ShellPath path = selectedPath();
    if (path.isValid() && path != m_currentPath) {
        m_currentPath = path;
        emitPath();
    }
}

void FileTreeGrid::emitPath() {
    GuardedPtr<FileTreeGrid> self(this);
    pathChanged(m_currentPath);
    if (self.get()) pathTextChanged(m_currentPath.path());
}

void FileTreeGrid::continueSelect() {
    if (!m_pendingSelect) return;
    FileTreeNode* node = m_model->findNode(m_currentPath);
    if (!node) return;
    const bool reached = node->value.node.compare(m_currentPath.node()) == 0;
    if (reached) m_pendingSelect = false;
    const ModelIndex index = m_model->indexOfNode(node);
    m_walkNode = RCPtr<FileTreeNode>(node);
    m_selecting = true;
    setRootSelection(ModelSelection(index));
    if (!reached || m_expandTarget) setRootExpanded(index, true);
    scrollToRootIndex(index);
    m_selecting = false;
}

void FileTreeGrid::fitColumn() {
    Model* shown = viewModel();
    if (!shown) return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int width = GetClientSize().x;
    const int rows = shown->rowCount(invalidIndex());
    for (int row = 0; row < rows; ++row) {
        const ModelIndex index = shown->index(row, 0, invalidIndex());
        const int w = depth(index) * indentStep() + dc.GetTextExtent(shown->text(index, DisplayRole)).x + 72;
        width = std::max(width, w);
    }
    setColWidth(0, static_cast<float>(width));
}

void FileTreeGrid::onContextMenu(wxContextMenuEvent& event) {
    const ModelSelection& selection = rootSelection();
    if (selection.isEmpty()) return;
    m_model->showNodeMenu(selection.front(), this, menuPoint(event));
}

std::vector<String> FileTreeGrid::dragFileNames() {
    std::vector<String> names;
    for (const ModelIndex& index : rootSelection()) {
        const String path = m_model->nodePath(index).path();
        if (!path.isEmpty()) names.push_back(path);
    }
    return names;
}

void FileTreeGrid::beginDrag(GridCellEvent& event) {
    GuardedPtr<FileTreeGrid> self(this);
    AbstractTreeGrid::beginDrag(event);
    if (!self.get()) return;
    const std::vector<String> names = dragFileNames();
    if (names.empty()) return;
    startFileDrag(this, names);
    if (self.get()) m_model->refreshAll();
}

bool FileTreeGrid::dropFiles(const std::vector<String>& names) {
    ModelIndex target = dropOntoIndex();
    setDropTarget(ModelIndex());
    ShellPath place;
    if (target.row() >= 0) place = m_model->nodePath(tree().mapToSource(target));
    const std::string destination = fileDropDestination(place, names);
    if (destination.empty()) return false;
    const bool moved = moveDroppedFiles(names, destination);
    m_model->refreshAll();
    return moved;
}

}  // namespace vorn::gui::wx
