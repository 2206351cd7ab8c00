#pragma once
// The item model behind the file list grid: the entries of one folder, one
// row per entry, with the columns Name, Size, Type, Date Modified and Date
// Created. It never lists a folder itself: its worker does, and the finished
// listing is swapped in on the GUI thread. Sizes, dates, type names, icons
// and sort keys are computed per row on first use and kept; type names and
// icons come from the shared MIME database, once per extension. The model
// re-lists by itself when the folder changes on disk.

#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/files/FileListThread.h"
#include "framework/services/shell/ShellPath.h"
#include "framework/services/system/DirectoryWatcher.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <locale>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class wxWindow;

namespace vorn {
class IRename;
}

namespace vorn::gui::wx {

enum FileListMode : int32_t { FilesOnly = 0, FoldersOnly = 1, FilesAndFolders = 2 };

enum FileListColumn : int32_t {
    FileColumnName = 0,
    FileColumnSize = 1,
    FileColumnType = 2,
    FileColumnModified = 3,
    FileColumnCreated = 4,
    FileColumnAccessed = 5,
    FileColumnNone = 6,
};

// "1,024 KB": the size in whole kibibytes, grouped as the locale groups.
String fileSizeText(uint64_t bytes, const std::locale& locale);
// The user's short date and time without seconds, "%0 %1"; empty for 0.
String fileDateText(uint64_t fileTime);
// FILETIME units of a time in nanoseconds since 1970.
uint64_t fileTimeFromUnixNanoseconds(int64_t ns);

class FileListModel : public Model {
public:
    explicit FileListModel(wxWindow* owner);
    ~FileListModel() override;

    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    String columnHeaderText(int column, const ModelIndex& parent) const override;
    uint32_t flags(const ModelIndex& index) const override;

    void setFolder(const ShellPath& folder);
    const ShellPath& folder() const { return m_folder; }
    void setFilter(const String& filter);
    void setMode(int mode);
    int mode() const { return m_mode; }
    void setColumns(const std::vector<int32_t>& columns);
    const std::vector<int32_t>& columns() const { return m_columns; }
    void refresh();

    bool isValidRow(int row) const;
    int32_t columnId(int column) const;
    FileListItem* item(int row) const;
    ShellPath shellPath(int row) const;
    String filePath(int row) const;
    Icon icon(int row) const;
    // The file's attributes, size and times (read on first use).
    const FileListInfo& info(int row) const;
    String typeName(int row) const;
    ModelSelection rowsOfPaths(const std::vector<ShellPath>& paths) const;
    // Renames the entry in its folder; false when the name is not one plain
    // name, the new name exists already, or the rename fails. Re-lists.
    bool renameItem(const ShellPath& path, const String& newName);
    bool renameRow(int row, const String& newName);
    bool showContextMenu(const ModelSelection& selection, wxWindow* grid, const wxPoint& position, IRename* renamer);

    FileListThread& thread() { return m_thread; }
    int32_t generation() const { return m_generation; }
    // MIME database look-ups made so far (icons and type names each count once
    // per extension).
    int extensionLookups() const { return m_extensionLookups; }

private:
    struct ExtensionInfo {
        Icon icon;
        String typeName;
    };
    void onListingFinished(int generation);
    void watchFolder();
    const ExtensionInfo& extensionInfo(const FileListItem& item) const;
    const String& sortKey(FileListItem& item) const;
    String cellText(int row, int32_t column, int role) const;

    wxWindow* m_owner = nullptr;
    int32_t m_mode = FilesOnly;
    ShellPath m_folder;
    String m_filter;
    FileListThread m_thread;
    int32_t m_generation = -1;
    DirectoryWatcher m_watcher;
    SignalConnection m_watch;
    FileListItems m_items;
    std::vector<int32_t> m_columns{FileColumnName};
    mutable std::unordered_map<std::string, ExtensionInfo> m_extensions;
    mutable int m_extensionLookups = 0;
    std::locale m_locale;
};

}  // namespace vorn::gui::wx
