/*
 * Turns folders on disk into tree nodes in steps that signals run later from the event loop.
 * rowCount() queues an unloaded node, loadStep() has fill() read its subfolders, and fill() posts
 * a change notice when it added rows and restarts the scan. The scan marks folders without
 * subfolders as loaded, which makes hasChildren() answer false for them. The loaded flag ties this
 * together: it decides whether a node is queued, scanned or re-read by a refresh.
 */
#include "framework/gui/files/FileTreeModel.h"

#include "framework/gui/files/FileListThread.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/gui/shell/App.h"
#include "framework/platform/MountTable.h"

#include <wx/artprov.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <system_error>

namespace vorn {

namespace fs = std::filesystem;

namespace {

constexpr int kScanSliceNodes = 32;
constexpr auto kScanSliceTime = std::chrono::microseconds(2000);
constexpr auto kScanNoticeInterval = std::chrono::milliseconds(250);

// Without an App instance nothing is posted, and the public step methods have to be called
// directly.
void postSignal(const Signal<>& signal) {
    if (gui::wx::App* app = gui::wx::App::instancePointer()) app->callAfter(signal);
}

// The subfolders of a folder (hidden ones left out), in name order without
// case; false when the folder cannot be read.
bool subfolders(const std::string& folder, std::vector<std::string>& out, bool firstOnly = false) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().native();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        out.push_back(it->path().native());
        if (firstOnly) return true;
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const String x = gui::wx::displayText(a).Lower();
        const String y = gui::wx::displayText(b).Lower();
        // Names that differ only in case fall back to byte order, so "Doc" comes before "doc"
        // whatever order the directory gave.
        return x != y ? x < y : a < b;
    });
    return true;
}

gui::wx::Icon folderArt(const wxArtID& id) {
    const wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_LIST, wxSize(16, 16));
    return bitmap.IsOk() ? gui::wx::Icon(bitmap) : gui::wx::Icon();
}

// Ends the busy cursor on every path out of a fill.
class BusyCursor {
public:
    // The choice is stored so that begin and end stay paired even if wxTheApp changes in between.
    // Nested fills are fine, as wxWidgets counts busy cursors.
    BusyCursor() : m_on(wxTheApp != nullptr) {
        if (m_on) wxBeginBusyCursor();
    }
    ~BusyCursor() {
        if (m_on) wxEndBusyCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_on;
};

}  // namespace

FileTreeModelNodeTraits::FileTreeModelNodeTraits() {
    auto& name = addColumn(String());
    name.displayTextFunction = [](const FileTreeModelData& d) { return d.name; };
    name.showIcon = true;
    name.roleData[IconRole] = [](const FileTreeModelData& d) {
        return d.icon.hasSource() ? Variant(d.icon) : Variant();
    };
    name.roleData[ExpandedIconRole] = [](const FileTreeModelData& d) {
        return d.openIcon.hasSource() ? Variant(d.openIcon) : Variant();
    };
}

FileTreeModel::FileTreeModel(wxWindow*)
    : m_pending(std::make_unique<FileTreeModelPrivate>()) {
    m_pending->model = this;
    m_folderIcon = folderArt(wxART_FOLDER);
    m_openFolderIcon = folderArt(wxART_FOLDER_OPEN);
    m_fixedDisk = [](const std::string& path) { return platform::isOnFixedDisk(path); };

    // The desktop keeps an empty nativePath, which makes checkNode() skip it, and starts unloaded,
    // so the first row count queues it.
    FileTreeModelData desktop;
    desktop.node.setDesktop();
    desktop.name = desktop.node.normalName();
    desktop.icon = m_folderIcon;
    desktop.openIcon = m_openFolderIcon;
    m_desktop = RCPtr<FileTreeNode>(new FileTreeNode(std::move(desktop)));
    appendNode(m_desktop);

    m_pending->loadSignal.connect(this, &FileTreeModel::loadStep);
    m_pending->changeSignal.connect(this, &FileTreeModel::changeStep);
    m_scanSignal.connect(this, &FileTreeModel::scanStep);
}

FileTreeModel::~FileTreeModel() = default;

int FileTreeModel::rowCount(const ModelIndex& parent) const {
    if (parent.isInvalid()) return 1;
    FileTreeNode* node = itemNode(parent);
    if (!node) return 0;
    // Asking for the count only queues the load. The answer is the present number of children, 0
    // for a fresh node, and the rows arrive later through fill().
    if (!node->value.loaded) enqueue(node);
    return node->childCount();
}

bool FileTreeModel::hasChildren(const ModelIndex& index) const {
    if (index.isInvalid()) return true;
    const FileTreeNode* node = itemNode(index);
    if (!node) return false;
    return !node->value.loaded || node->childCount() > 0;
}

void FileTreeModel::enqueue(FileTreeNode* node) const {
    auto& queue = m_pending->queue;
    // Views ask for row counts repeatedly, so a node already waiting is not queued twice. The
    // queue holds a counted reference, which keeps a node usable for loadStep() after a refresh
    // removed it.
    if (std::none_of(queue.begin(), queue.end(), [node](const RCPtr<FileTreeNode>& n) { return n.get() == node; }))
        queue.push_back(RCPtr<FileTreeNode>(node));
    if (!m_pending->loadPosted) {
        m_pending->loadPosted = true;
        postSignal(m_pending->loadSignal);
    }
}

void FileTreeModel::loadStep() {
    // The flag is cleared before the load, since a row count asked during the load may queue nodes
    // and post the next step itself; the test at the end then avoids a second post. With A and B
    // queued, B is loaded first; if that queues C, C comes before A.
    m_pending->loadPosted = false;
    auto& queue = m_pending->queue;
    if (!queue.empty()) {
        RCPtr<FileTreeNode> node = queue.back();
        queue.pop_back();
        // A node removed by a refresh meanwhile is no longer in the tree.
        if (node->value.loaded == false && (node.get() == m_desktop.get() || node->parent)) loadNode(node.get());
    }
    if (!queue.empty() && !m_pending->loadPosted) {
        m_pending->loadPosted = true;
        postSignal(m_pending->loadSignal);
    }
}

void FileTreeModel::changeStep() {
    m_pending->changePosted = false;
    notifyAllChanged();
}

RCPtr<FileTreeNode> FileTreeModel::makeNode(const std::string& path) const {
    FileTreeModelData data;
    data.nativePath = path;
    data.node = ShellNode(ShellItemId::fromPath(gui::wx::displayText(path)));
    // The root path has no file name part, so its name comes from the shell node.
    data.name = path == "/" ? data.node.normalName() : gui::wx::displayText(fs::path(path).filename().native());
    data.icon = m_folderIcon;
    data.openIcon = m_openFolderIcon;
    return RCPtr<FileTreeNode>(new FileTreeNode(std::move(data)));
}

void FileTreeModel::loadNode(FileTreeNode* node) {
    if (!node) return;
    fill(node, false);
}

// Without refresh each entry is appended with no look for an existing child, so the node must not
// have been loaded before, or its children would appear twice. With refresh, children are matched
// by exact path bytes, and the loaded ones are refreshed in turn.
void FileTreeModel::fill(FileTreeNode* node, bool refresh) {
    BusyCursor busy;
    std::vector<std::string> entries;
    const bool desktop = node == m_desktop.get();
    if (desktop) {
        entries.push_back("/");
    } else if (!subfolders(node->value.nativePath, entries)) {
        node->value.loaded = true;  // unreadable: loaded and empty
        if (refresh) {
            while (node->childCount() > 0) node->removeChildAt(node->childCount() - 1, this);
        }
        restartScan();
        return;
    }
    if (refresh)
        for (auto& child : node->children) child->value.present = false;
    // Set before children are added: a row count asked in answer to the new rows would otherwise
    // queue this node again.
    node->value.loaded = true;

    bool added = false;
    for (const std::string& entry : entries) {
        RCPtr<FileTreeNode> made = makeNode(entry);
        FileTreeNode* existing = nullptr;
        if (refresh)
            for (auto& child : node->children)
                if (child->value.nativePath == entry) existing = child.get();
        if (existing) {
            const bool wasLoaded = existing->value.loaded;
            made->value.loaded = wasLoaded;
            // The node object stays and only its value is renewed, so references to it remain
            // good. The loaded flag is carried over first, because a new value starts unloaded and
            // would lose track of the children already there.
            existing->value = made->value;
            existing->value.present = true;
            if (wasLoaded) fill(existing, true);
        } else {
            node->appendChild(made, this);
            added = true;
        }
    }
    if (refresh) {
        // Going from the end keeps the remaining indexes right: with b and c gone from a, b, c,
        // index 2 is removed first, then index 1.
        for (int i = node->childCount() - 1; i >= 0; --i)
            if (!node->children[static_cast<std::size_t>(i)]->value.present) node->removeChildAt(i, this);
    }
    if (added && !m_pending->changePosted) {
        m_pending->changePosted = true;
        postSignal(m_pending->changeSignal);
    }
    restartScan();
}

void FileTreeModel::refreshAll() {
    // The cursor may rest on a node that the refresh removes, and the walk could not go on from
    // there.
    m_scanCursor = RCPtr<FileTreeNode>();
    fill(m_desktop.get(), true);
    restartScan();
}

void FileTreeModel::restartScan() {
    // A scan under way already has its step posted, so it only starts over from the desktop; a
    // second post is needed only when idle.
    const bool wasIdle = !m_scanCursor;
    m_scanCursor = m_desktop;
    if (wasIdle) postSignal(m_scanSignal);
}

// Returns true only when the node was changed: its folder was read and has no subfolder, so it
// counts as loaded and empty. Reading stops at the first subfolder found. A folder that cannot be
// read keeps its expander until it is loaded.
bool FileTreeModel::checkNode(FileTreeNode* node) {
    FileTreeModelData& data = node->value;
    if (data.loaded || data.nativePath.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(fs::path(data.nativePath), ec)) return false;
    // Only fixed local disks are looked into; elsewhere the expander stays.
    if (!m_fixedDisk(data.nativePath)) return false;
    std::vector<std::string> found;
    if (!subfolders(data.nativePath, found, true)) return false;
    if (!found.empty()) return false;
    data.loaded = true;
    return true;
}

void FileTreeModel::scanStep() {
    if (!m_scanCursor) return;
    const auto start = std::chrono::steady_clock::now();
    bool changed = false;
    int examined = 0;
    while (m_scanCursor) {
        changed |= checkNode(m_scanCursor.get());
        m_scanCursor = nextNode(m_scanCursor.get());
        ++examined;
        // The limits are tested after a node, so each step makes progress, though one slow folder
        // can overrun the time. A quick scan of 100 nodes takes four steps: 32, 32, 32 and 4.
        if (examined >= kScanSliceNodes || std::chrono::steady_clock::now() - start > kScanSliceTime) break;
    }
    // Every change notice makes the views lay the whole tree out again: a
    // scan over a folder of a thousand folders told them once a slice and
    // held the window for seconds. The changes are told when the scan ends,
    // and meanwhile at most every quarter second.
    m_scanChanged |= changed;
    const auto now = std::chrono::steady_clock::now();
    // Changes held back stay in m_scanChanged: with changes at 0, 100 and 260 ms, the notices go
    // out at 0 and 260. An ended scan tells the rest without waiting.
    if (m_scanChanged && (!m_scanCursor || now - m_scanNotified >= kScanNoticeInterval)) {
        m_scanChanged = false;
        m_scanNotified = now;
        notifyAllChanged();
    }
    if (m_scanCursor) postSignal(m_scanSignal);
}

ShellPath FileTreeModel::nodePath(const ModelIndex& index) const {
    const FileTreeNode* node = itemNode(index);
    return node ? ShellPath(node->value.node) : ShellPath();
}

FileTreeNode* FileTreeModel::findNode(const ShellPath& path) const {
    std::vector<ShellPath> crumbs;
    try {
        path.getBreadCrumbsReversed(crumbs);
    } catch (const ShellException&) {
        return nullptr;
    }
    if (crumbs.empty() || !path.isValid()) return nullptr;
    std::reverse(crumbs.begin(), crumbs.end());
    FileTreeNode* current = m_desktop.get();
    // Only nodes already in the tree are searched; nothing is loaded here. For crumbs "/", "usr",
    // "share" with "usr" not loaded yet, the result is the "usr" node, so a caller must compare
    // the result before taking it for the full path.
    if (current->children.empty()) return current;
    for (const ShellPath& crumb : crumbs) {
        const String name = crumb.normalName();
        FileTreeNode* next = nullptr;
        for (const auto& child : current->children)
            if (child->value.name == name) next = child.get();
        if (!next) return current;
        current = next;
    }
    return current;
}

bool FileTreeModel::showNodeMenu(const ModelIndex& index, wxWindow* grid, const wxPoint& position) {
    const FileTreeNode* node = itemNode(index);
    if (!node) return false;
    if (!gui::wx::showFolderMenu(grid, ShellPath(node->value.node), position)) return false;
    // The menu function returns true even when nothing was chosen, so the loaded tree is re-read
    // in that case too. The node may be gone afterwards.
    refreshAll();
    return true;
}

}  // namespace vorn
