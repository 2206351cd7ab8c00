#pragma once
// The folder tree behind the file tree grid: one node per folder, with the
// desktop as the only top-level node and the file-system root as its child.
// Children load lazily, when the view first asks how many a node has: the
// node joins one load queue, and one posted step loads the most recently
// queued node first. A second posted process walks the loaded tree in small
// time slices and takes the expander off folders on fixed local disks that
// have no subfolders; on shares, FUSE and removable disks folders keep their
// expanders, since looking would be slow. A refresh re-reads the loaded part
// of the tree and keeps every node that still exists, with its expansion.
// Everything runs on the GUI thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/TreeModel.h"
#include "framework/gui/controls/Icon.h"
#include "framework/services/shell/ShellPath.h"

#include <wx/gdicmn.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWindow;

namespace vorn {

struct FileTreeModelData {
    ShellNode node;
    std::string nativePath;  // exact bytes; empty for the desktop
    String name;
    bool present = true;
    gui::wx::Icon icon;
    gui::wx::Icon openIcon;
    bool loaded = false;
};

struct FileTreeModelNodeTraits : FieldTraits<FileTreeModelNodeTraits, FileTreeModelData> {
    FileTreeModelNodeTraits();
};

using FileTreeNode = TTreeModelValueNode<FileTreeModelData>;

class FileTreeModel;

// The deferred work of the tree: the load queue and the posted steps.
class FileTreeModelPrivate : public GuardedObject {
public:
    FileTreeModel* model = nullptr;
    std::vector<RCPtr<FileTreeNode>> queue;
    Signal<> loadSignal;
    bool loadPosted = false;
    Signal<> changeSignal;
    bool changePosted = false;
};

class FileTreeModel : public TTreeModel<FileTreeNode, FileTreeModelNodeTraits> {
public:
    explicit FileTreeModel(wxWindow* owner);
    ~FileTreeModel() override;

    int rowCount(const ModelIndex& parent) const override;
    bool hasChildren(const ModelIndex& index) const override;
    // The tree proxy asks this before it descends into an expanded node.
    bool mayHaveChildren(const ModelIndex&) const override { return true; }

    void refreshAll();
    void loadNode(FileTreeNode* node);
    ShellPath nodePath(const ModelIndex& index) const;
    // The deepest node on the way to path; null for an empty path.
    FileTreeNode* findNode(const ShellPath& path) const;
    bool showNodeMenu(const ModelIndex& index, wxWindow* grid, const wxPoint& position);
    void enqueue(FileTreeNode* node) const;

    FileTreeNode* desktopNode() const { return m_desktop.get(); }
    bool scanPending() const { return m_scanCursor.get() != nullptr; }
    // Whether a folder lies on a fixed local disk (tests replace it).
    using FixedDiskTest = std::function<bool(const std::string& path)>;
    void setFixedDiskTest(FixedDiskTest test) { m_fixedDisk = std::move(test); }

    // One step of each deferred process (the posted signals run these).
    void loadStep();
    void scanStep();
    void changeStep();

private:
    void fill(FileTreeNode* node, bool refresh);
    bool checkNode(FileTreeNode* node);
    void restartScan();
    RCPtr<FileTreeNode> makeNode(const std::string& path) const;

    RCPtr<FileTreeNode> m_desktop;
    RCPtr<FileTreeNode> m_scanCursor;
    // Changes of the scan not told yet, and when they were last told.
    bool m_scanChanged = false;
    std::chrono::steady_clock::time_point m_scanNotified;
    std::unique_ptr<FileTreeModelPrivate> m_pending;
    Signal<> m_scanSignal;
    FixedDiskTest m_fixedDisk;
    gui::wx::Icon m_folderIcon;
    gui::wx::Icon m_openFolderIcon;
};

}  // namespace vorn
