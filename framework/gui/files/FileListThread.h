#pragma once
// Lists one folder away from the GUI thread for the file list model. The
// model posts a request and gets back a generation number; the worker reads
// the folder with std::filesystem, keeps one item per entry that passes the
// filter, and announces the end of a listing with its generation on the GUI
// thread, where the model takes the rows. A newer request supersedes an
// older one at once: the worker drops the older listing at its next entry
// and sends nothing for it.
//
// Names are bytes here. Each item keeps the entry's exact bytes for rename,
// move and compare; its texts are decoded for display only (bytes that are
// no UTF-8 show as replacement characters). Entries whose names start with a
// dot are hidden files and are not listed, as the desktop's file managers do.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/services/shell/ShellPath.h"
#include "framework/services/threads/Thread.h"

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn::gui::wx {

// Attribute bits of an entry, in the Windows numbering the views test.
enum : uint32_t { kFileAttributeReadOnly = 0x01, kFileAttributeHidden = 0x02, kFileAttributeFolder = 0x10 };

// What stat tells of an entry; times in FILETIME units (100 ns since
// 1601-01-01 UTC). Linux keeps no creation time: the status-change time
// stands in for it.
struct FileListInfo {
    uint32_t attributes = 0;
    uint64_t size = 0;
    uint64_t creationTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t lastAccessTime = 0;
};

// One row of the file list.
struct FileListItem {
    String displayName;      // decoded for display
    ShellItemId id;          // absolute identifier (lossy for names that are no UTF-8)
    std::string nativePath;  // the entry's exact bytes
    String path;             // decoded full path
    bool folder = false;     // from the listing: a folder (links to folders included)
    Icon icon;
    String sortKey;
    String typeName;
    FileListInfo info;
    bool infoRead = false;
};

using FileListItems = std::vector<std::unique_ptr<FileListItem>>;

struct FileListRequest {
    // Exact bytes of the folder's path; empty lists the desktop.
    std::string folder;
    String filter;  // wildcard patterns separated by ";", files only
    bool includeFolders = false;
    bool foldersOnly = false;
    int32_t generation = -1;
};

// The exact bytes of a decoded path, for code that only has the text (a
// name decoded with U+FFFD is found again among its folder's entries).
std::string nativeBytes(const String& path);
// Bytes decoded for display: invalid UTF-8 becomes U+FFFD, by the same rule
// nativeBytes finds such a name again with.
String displayText(const std::string& bytes);

class FileListThread : public Thread {
public:
    FileListThread();
    ~FileListThread() override;

    // Hands a request to the worker; returns its generation.
    int32_t post(FileListRequest request);
    // The rows of the listing of generation, when it is the one running (or
    // last run): deep copies swapped into items. False and nothing changed
    // otherwise.
    bool takeResult(int32_t generation, FileListItems& items);

    // The generation of the listing that ended, on the GUI thread.
    Signal<int> finished;

    // For tests: the last generation handed out.
    int32_t lastGeneration() const;
    void setLastGeneration(int32_t generation);
    // For tests: called on the worker before each entry is examined.
    void setEntryHook(std::function<void()> hook) { m_entryHook = std::move(hook); }

protected:
    void run() override;
    void stopRequest() override;

private:
    void list(const FileListRequest& request);
    bool superseded(int32_t generation);
    void append(std::unique_ptr<FileListItem> item);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    FileListRequest m_pendingRequest;
    int32_t m_pending = -1;
    int32_t m_lastGeneration = -1;
    int32_t m_running = -1;
    FileListItems m_results;
    GuardedPtr<FileListThread> m_self;
    std::function<void()> m_entryHook;
};

}  // namespace vorn::gui::wx
