/*
 * Turns the listings a worker thread makes into rows and cells, and carries out renames and menu
 * actions on those rows. Folder, filter and mode changes, disk changes, renames and menu commands
 * end in refresh, which posts a request and remembers its generation; onListingFinished swaps in
 * the rows of that generation, so the old rows stay visible until then. Cell text, icons and sort
 * values are worked out when asked for: info reads the file status into the item, and
 * extensionInfo holds what the items of one extension share. The const getters write into items
 * and caches, with no lock of their own.
 */
#include "framework/gui/files/FileListModel.h"

#include "framework/core/Translator.h"
#include "framework/gui/files/ShellMenus.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/LocalTime.h"

#include <wx/artprov.h>
#include <wx/iconloc.h>
#include <wx/image.h>
#include <wx/mimetype.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <filesystem>
#include <sstream>

namespace vorn::gui::wx {

namespace {

// The file time of 1970 in 100-nanosecond ticks, so a Unix time of 0 maps to exactly this value.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;

// std::locale("") throws when the environment names a locale that is not installed; the classic
// locale then stands in, and sizes lose their digit grouping.
std::locale userLocale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

// A null result makes columnHeaderText return an empty header.
const char* headerOf(int32_t column) {
    switch (column) {
    case FileColumnName: return "Name";
    case FileColumnSize: return "Size";
    case FileColumnType: return "Type";
    case FileColumnModified: return "Date Modified";
    case FileColumnCreated: return "Date Created";
    default: return nullptr;
    }
}

// The extension with its dot, as the path gives it; empty for none.
std::string extensionOf(const std::string& path) {
    // Only the last dot counts: "a.tar.gz" gives ".gz". A leading dot marks a hidden name, not an
    // extension, so ".profile" gives an empty string, while "name." gives just ".".
    const std::string name = std::filesystem::path(path).filename().native();
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    return name.substr(dot);
}

// Returns an Icon without a source when the file is missing or wxImage cannot read its format,
// which lets extensionInfo fall back to a stock icon.
Icon iconOfFile(const wxString& file) {
    if (file.empty() || !wxFileExists(file)) return Icon();
    wxImage image;
    {
        // Keeps wxWidgets from logging an unreadable image to the user; the braces end the silence
        // right after the load.
        wxLogNull quiet;
        if (!image.LoadFile(file)) return Icon();
    }
    if (image.GetWidth() != 16 || image.GetHeight() != 16) image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
    return Icon(wxBitmap(image));
}

Icon artIcon(const wxArtID& id) {
    const wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_LIST, wxSize(16, 16));
    return bitmap.IsOk() ? Icon(bitmap) : Icon();
}

}  // namespace

// The shift drops the remainder: 1023 bytes show as "0 KB" and 1536 as "1 KB".
String fileSizeText(uint64_t bytes, const std::locale& locale) {
    std::wostringstream out;
    out.imbue(locale);
    out << static_cast<unsigned long long>(bytes >> 10);
    return String(out.str()) + L" KB";
}

// Example: 1,000,000,000 ns are 10,000,000 ticks, giving 116444736010000000. For times before 1970
// the cast to unsigned wraps and the addition wraps back, so -1 tick gives the epoch value minus
// one.
uint64_t fileTimeFromUnixNanoseconds(int64_t ns) {
    const int64_t ticks = ns / 100;
    if (ticks < -static_cast<int64_t>(kUnixEpochFileTime)) return 0;
    return kUnixEpochFileTime + static_cast<uint64_t>(ticks);
}

String fileDateText(uint64_t fileTime) {
    if (fileTime == 0) return String();
    // Both sides are cut to whole seconds and made signed before subtracting, so a time before
    // 1970 becomes negative instead of wrapping. 116444736010000000 gives 11644473601 -
    // 11644473600 = 1 second.
    const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ull) - static_cast<int64_t>(kUnixEpochFileTime / 10000000ull);
    std::tm tm{};
    if (!platform::localCalendar(seconds, tm)) return String();
    return String(L"%0 %1").arg(displayText(platform::localeDateText(tm))).arg(displayText(platform::localeTimeText(tm)));
}

FileListModel::FileListModel(wxWindow* owner) : m_owner(owner), m_locale(userLocale()) {
    // Connected before the thread starts, so no finished listing can go unheard.
    m_thread.finished.connect(this, &FileListModel::onListingFinished);
    m_thread.start();
}

FileListModel::~FileListModel() {
    // The order matters: a folder change calls refresh, which posts to the worker, so the watch
    // has to be silent before the worker is stopped and joined.
    m_watch.disconnect();
    m_watcher.stop();
    m_thread.stopAndJoin();
}

int FileListModel::rowCount(const ModelIndex& parent) const {
    // The list is flat: an index with a row is an entry, and entries have no children.
    return parent.row() >= 0 ? 0 : static_cast<int>(m_items.size());
}

int FileListModel::columnCount(const ModelIndex& parent) const {
    return parent.row() >= 0 ? 0 : static_cast<int>(m_columns.size());
}

String FileListModel::columnHeaderText(int column, const ModelIndex&) const {
    const char* header = headerOf(columnId(column));
    return header ? String(tr(header)) : String();
}

uint32_t FileListModel::flags(const ModelIndex&) const { return ItemSelectable | ItemEditable; }

bool FileListModel::isValidRow(int row) const { return row >= 0 && row < static_cast<int>(m_items.size()); }

// Maps a position on screen to a FileListColumn. With columns {0, 3}, position 1 is
// FileColumnModified; a position out of range gives FileColumnNone.
int32_t FileListModel::columnId(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return FileColumnNone;
    return m_columns[static_cast<std::size_t>(column)];
}

// The pointer is not owned and must not be kept across a re-listing, which replaces m_items. Null
// for a row out of range.
FileListItem* FileListModel::item(int row) const {
    return isValidRow(row) ? m_items[static_cast<std::size_t>(row)].get() : nullptr;
}

ShellPath FileListModel::shellPath(int row) const {
    const FileListItem* it = item(row);
    if (!it || it->id.isNull()) return ShellPath();
    return ShellPath(it->id);
}

String FileListModel::filePath(int row) const {
    const FileListItem* it = item(row);
    return it ? it->path : String();
}

// The reference points into the item, or to a shared empty record for a bad row. When the status
// cannot be read, the values from an earlier read stay, and an entry listed as a folder still gets
// its folder attribute.
const FileListInfo& FileListModel::info(int row) const {
    static const FileListInfo none;
    FileListItem* it = item(row);
    if (!it) return none;
    // An empty size may be a file still being written: ask again.
    if (!it->infoRead || it->info.size == 0) {
        platform::FileStatus status;
        if (platform::fileStatus(it->nativePath, status)) {
            FileListInfo info;
            info.attributes = status.directory ? uint32_t(kFileAttributeFolder) : 0u;
            // Read-only means that no write bit is set for owner, group or others: 0444 & 0222 is
            // 0, while 0644 & 0222 leaves 0200. It does not tell whether the current user may
            // write.
            if (!(status.mode & 0222)) info.attributes |= kFileAttributeReadOnly;
            info.size = status.directory ? 0 : status.size;
            info.creationTime = fileTimeFromUnixNanoseconds(status.changeTime);
            info.lastWriteTime = fileTimeFromUnixNanoseconds(status.writeTime);
            info.lastAccessTime = fileTimeFromUnixNanoseconds(status.accessTime);
            it->info = info;
        } else if (it->folder) {
            it->info.attributes = kFileAttributeFolder;
        }
        it->infoRead = true;
    }
    return it->info;
}

// The key keeps its dot and its case, so ".TXT" and ".txt" are separate entries. The returned
// reference survives later insertions, because an unordered_map does not move its elements when it
// grows.
const FileListModel::ExtensionInfo& FileListModel::extensionInfo(const FileListItem& it) const {
    const std::string key = extensionOf(it.nativePath);
    auto found = m_extensions.find(key);
    if (found != m_extensions.end()) return found->second;
    ++m_extensionLookups;
    ExtensionInfo info;
    if (!key.empty()) {
        wxLogNull quiet;
        // The caller owns the returned wxFileType, hence the unique_ptr; it is null for an unknown
        // extension. The database wants the extension without its dot.
        std::unique_ptr<wxFileType> type(
            wxTheMimeTypesManager->GetFileTypeFromExtension(wxString::FromUTF8(key.substr(1))));
        if (type) {
            wxString description;
            if (type->GetDescription(&description) && !description.empty()) info.typeName = String(description);
            wxIconLocation location;
            if (type->GetIcon(&location) && location.IsOk()) info.icon = iconOfFile(location.GetFileName());
        }
    }
    if (info.typeName.isEmpty()) {
        // An unknown ".xyz" becomes "XYZ File"; a key that is empty or only a dot has no letters
        // to show and becomes "File".
        if (key.size() > 1) {
            String ext = displayText(key.substr(1));
            ext.MakeUpper();
            info.typeName = String(tr("%1 File")).arg(ext);
        } else {
            info.typeName = String(tr("File"));
        }
    }
    if (!info.icon.hasSource()) info.icon = artIcon(wxART_NORMAL_FILE);
    return m_extensions.emplace(key, std::move(info)).first->second;
}

String FileListModel::typeName(int row) const {
    FileListItem* it = item(row);
    if (!it) return String();
    // The attributes are asked before the extension, so a folder called "a.txt" is still a Folder.
    if (it->typeName.isEmpty())
        it->typeName = (info(row).attributes & kFileAttributeFolder) ? String(tr("Folder")) : extensionInfo(*it).typeName;
    return it->typeName;
}

Icon FileListModel::icon(int row) const {
    FileListItem* it = item(row);
    if (!it) return Icon();
    if (it->icon.hasSource()) return it->icon;
    if (info(row).attributes & kFileAttributeFolder) {
        static const char* const kFolderKey = "/";  // no extension holds a slash
        auto found = m_extensions.find(kFolderKey);
        if (found == m_extensions.end()) {
            ++m_extensionLookups;
            found = m_extensions.emplace(kFolderKey, ExtensionInfo{artIcon(wxART_FOLDER), String(tr("Folder"))}).first;
        }
        it->icon = found->second.icon;
    } else {
        it->icon = extensionInfo(*it).icon;
    }
    return it->icon;
}

const String& FileListModel::sortKey(FileListItem& it) const {
    if (it.sortKey.isEmpty()) {
        std::wstring key;
        // Uses only what the listing or an earlier info call already knows, so sorting by name
        // does not read the status of each file.
        const bool folder = it.folder || (it.infoRead && (it.info.attributes & kFileAttributeFolder));
        // A tab is lower than any printable character, so folders lead in a plain ascending
        // comparison: folder "Docs" has the key tab plus "docs" and comes before file "Apple.txt"
        // with "apple.txt".
        if (folder) key.push_back(L'\t');
        for (wchar_t c : it.displayName.ToStdWstring()) key.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
        it.sortKey = String(key);
    }
    return it.sortKey;
}

String FileListModel::cellText(int row, int32_t column, int role) const {
    FileListItem* it = item(row);
    if (!it) return String();
    switch (column) {
    case FileColumnName:
        if (role == DisplayRole) return it->displayName;
        if (role == ToolTipRole) return it->path;
        // The name offered for editing may differ from the one displayed, so it comes from the
        // ShellPath.
        if (role == ValueRole) return ShellPath(it->id).editingName();
        return String();
    case FileColumnSize: {
        const FileListInfo& i = info(row);
        if (i.attributes & kFileAttributeFolder) return String();
        return fileSizeText(i.size, m_locale);
    }
    case FileColumnType: return typeName(row);
    case FileColumnModified: return fileDateText(info(row).lastWriteTime);
    case FileColumnCreated: return fileDateText(info(row).creationTime);
    case FileColumnAccessed: return fileDateText(info(row).lastAccessTime);
    default: return String();
    }
}

String FileListModel::text(const ModelIndex& index, int role) const {
    if (index.row() < 0 || !isValidRow(index.row())) return String();
    return cellText(index.row(), columnId(index.column()), role);
}

Variant FileListModel::data(const ModelIndex& index, int role) const {
    FileListItem* it = item(index.row());
    // Sorting uses raw numbers where the cells show text: as text, "1,024 KB" would come before
    // "900 KB", and dates would follow the locale's spelling.
    if (it && role == SortRole) {
        switch (columnId(index.column())) {
        case FileColumnName: return Variant(sortKey(*it));
        case FileColumnSize: return Variant(static_cast<uint64_t>(info(index.row()).size));
        case FileColumnType: return Variant(typeName(index.row()));
        case FileColumnModified: return Variant(static_cast<uint64_t>(info(index.row()).lastWriteTime));
        case FileColumnCreated: return Variant(static_cast<uint64_t>(info(index.row()).creationTime));
        case FileColumnAccessed: return Variant(static_cast<uint64_t>(info(index.row()).lastAccessTime));
        default: break;
        }
    }
    if (it && role == IconRole && columnId(index.column()) == FileColumnName) {
        const Icon i = icon(index.row());
        if (i.hasSource()) return Variant(i);
    }
    if (it && (role == DisplayRole || role == ToolTipRole || role == ValueRole))
        return Variant(text(index, role));
    return Model::data(index, role);
}

bool FileListModel::setData(const ModelIndex& index, int role, const Variant& value) {
    // An edit of any column renames the entry, since the column is not looked at.
    if (role != ValueRole || !item(index.row())) return false;
    return renameRow(index.row(), value.toString());
}

void FileListModel::setFolder(const ShellPath& folder) {
    m_folder = folder;
    refresh();
    watchFolder();
}

void FileListModel::setFilter(const String& filter) {
    m_filter = filter;
    refresh();
}

void FileListModel::setMode(int mode) {
    m_mode = mode;
    refresh();
}

void FileListModel::setColumns(const std::vector<int32_t>& columns) {
    const int oldCount = static_cast<int>(m_columns.size());
    m_columns = columns;
    const int newCount = static_cast<int>(m_columns.size());
    // A new count is reported as all old columns removed and all new ones inserted: going from 1
    // to 3 sends removed 0 to 0, then inserted 0 to 2. With an equal count only the contents are
    // announced as changed.
    if (oldCount != newCount) {
        if (oldCount > 0) columnsRemoved(invalidIndex(), 0, oldCount - 1);
        if (newCount > 0) columnsInserted(invalidIndex(), 0, newCount - 1);
    }
    notifyAllChanged();
}

void FileListModel::refresh() {
    FileListRequest request;
    // The desktop, and the empty path that names no folder, list the desktop.
    if (!m_folder.isDesktop()) request.folder = nativeBytes(m_folder.path());
    request.filter = m_filter;
    // FilesOnly sets neither flag, FilesAndFolders sets only includeFolders, and FoldersOnly sets
    // both.
    request.includeFolders = m_mode != FilesOnly;
    request.foldersOnly = m_mode == FoldersOnly;
    m_generation = m_thread.post(std::move(request));
}

void FileListModel::onListingFinished(int generation) {
    // Listeners must hear of the change before m_items is replaced and again after it. If
    // generation 4 finishes once 5 has been posted, the rows stay as they are and wait for 5.
    layoutAboutToChange();
    if (generation == m_generation) m_thread.takeResult(generation, m_items);
    layoutChanged();
    notifyAllChanged();
}

void FileListModel::watchFolder() {
    // Done before the empty-path return, so that a place without a path does not keep reacting to
    // the previous folder.
    m_watch.disconnect();
    const String path = m_folder.path();
    if (path.isEmpty()) return;
    // The callback holds a guarded pointer, not this, and does nothing once the model is gone.
    GuardedPtr<FileListModel> self(this);
    m_watch = m_watcher.watch(path, [self](const String&) {
        if (FileListModel* model = self.get()) model->refresh();
    });
}

// Paths that are no longer listed are left out, so the selection may be smaller than the input.
ModelSelection FileListModel::rowsOfPaths(const std::vector<ShellPath>& paths) const {
    ModelSelection selection;
    for (const ShellPath& path : paths) {
        for (int row = 0; row < static_cast<int>(m_items.size()); ++row) {
            if (shellPath(row) == path) {
                selection.add(ModelIndex(row, INT_MAX));
                break;
            }
        }
    }
    return selection;
}

bool FileListModel::renameRow(int row, const String& newName) {
    const FileListItem* it = item(row);
    if (!it) return false;
    const std::string name = nativeBytes(newName);
    // A slash or a dot name would move the entry out of its folder or name a folder itself, so
    // these are refused before the disk is touched.
    bool ok = !(name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos);
    if (ok) {
        const std::string& source = it->nativePath;
        const std::size_t slash = source.find_last_of('/');
        // Keeps everything up to and including the last slash: "/home/a/old.txt" with "new.txt"
        // gives "/home/a/new.txt". An unchanged name counts as success without a move.
        const std::string target = (slash == std::string::npos ? std::string() : source.substr(0, slash + 1)) + name;
        if (target != source) {
            platform::MoveOptions options;
            options.replaceExisting = false;  // never silently overwrite a sibling
            options.copyAllowed = false;
            ok = platform::moveFile(source, target, options) == 0;
        }
    } else {
        // A refused name never reaches moveFile, so the error is stored here for whoever reads the
        // last error.
        platform::setLastError(123);
    }
    // Runs after a failure too, so the rows catch up with the disk. It only posts a request; row
    // numbers may shift once the listing arrives.
    refresh();
    return ok;
}

// Finds the row at the time of the call, because a path stays valid over a re-listing while a row
// number may not. Returns false without re-listing when the path is gone.
bool FileListModel::renameItem(const ShellPath& path, const String& newName) {
    for (int row = 0; row < static_cast<int>(m_items.size()); ++row)
        if (shellPath(row) == path) return renameRow(row, newName);
    return false;
}

// The selection must hold rows of this model, not of a sort proxy, because they index m_items
// directly. Rows out of range are skipped; if none remain, the folder's own menu is shown.
bool FileListModel::showContextMenu(const ModelSelection& selection, wxWindow* grid, const wxPoint& position,
                                    IRename* renamer) {
    std::vector<std::string> items;
    int firstRow = -1;
    for (const ModelIndex& index : selection) {
        const FileListItem* it = item(index.row());
        if (!it) continue;
        // The renamer gets the first valid row in selection order, which need not be the topmost
        // one.
        if (firstRow < 0) firstRow = index.row();
        items.push_back(it->nativePath);
    }
    bool ran = false;
    if (items.empty()) {
        ran = showFolderMenu(grid, m_folder, position);
    } else {
        ran = showItemMenu(grid, items, position, renamer, firstRow);
    }
    if (ran) refresh();
    return ran;
}

}  // namespace vorn::gui::wx
