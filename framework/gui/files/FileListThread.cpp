/*
 * One mutex guards the state that callers and the worker share: a single request slot, the
 * generation counters and the result rows. post() fills the slot and wakes run(), which empties
 * it, marks its generation as running and lets list() read the directory without holding the lock.
 * list() takes the lock only briefly for an entry, to ask whether newer work waits and to add a
 * row. The end of a listing is told through a posted delegate, and takeResult() then hands out
 * copies of the rows.
 */
#include "framework/gui/files/FileListThread.h"

#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace vorn::gui::wx {

namespace fs = std::filesystem;

std::string nativeBytes(const String& path) { return toNativePath(path); }

String displayText(const std::string& bytes) { return fromNativePath(bytes); }

FileListThread::FileListThread() : m_self(this) {}

FileListThread::~FileListThread() { stopAndJoin(); }

int32_t FileListThread::post(FileListRequest request) {
    std::lock_guard lock(m_mutex);
    // The counter goes from INT32_MAX to 0 and so steps around -1, which marks the empty slot in
    // m_pending. There is one slot and no queue: a request the worker has not taken yet is
    // replaced by the next one.
    const int32_t next = m_lastGeneration == INT32_MAX ? 0 : m_lastGeneration + 1;
    m_lastGeneration = next;
    request.generation = next;
    m_pendingRequest = std::move(request);
    m_pending = next;
    m_wake.notify_all();
    return next;
}

bool FileListThread::takeResult(int32_t generation, FileListItems& items) {
    FileListItems copies;
    {
        std::lock_guard lock(m_mutex);
        // Rows can be taken while their listing still runs and then hold only what was found so
        // far. Once a newer run has started, the older generation fails here.
        if (generation != m_running) return false;
        copies.reserve(m_results.size());
        for (const auto& item : m_results) copies.push_back(std::make_unique<FileListItem>(*item));
    }
    // The lock is already released, so freeing the caller's old rows does not hold up the worker.
    items.swap(copies);
    return true;
}

int32_t FileListThread::lastGeneration() const {
    std::lock_guard lock(m_mutex);
    return m_lastGeneration;
}

void FileListThread::setLastGeneration(int32_t generation) {
    std::lock_guard lock(m_mutex);
    m_lastGeneration = generation;
}

void FileListThread::stopRequest() {
    std::lock_guard lock(m_mutex);
    // This drops a request not taken yet; the wake-up lets run() test isRunning() again.
    m_pending = -1;
    m_wake.notify_all();
}

void FileListThread::run() {
    setName("file list");
    while (isRunning()) {
        FileListRequest request;
        {
            std::unique_lock lock(m_mutex);
            if (m_pending == -1) m_wake.wait(lock);
            if (m_pending == -1) continue;
            request = m_pendingRequest;
            request.generation = m_pending;
            // Clearing the rows and changing m_running under one lock keeps takeResult() from
            // pairing old rows with the new generation.
            m_results.clear();
            m_running = m_pending;
            m_pending = -1;
        }
        list(request);
    }
}

bool FileListThread::superseded(int32_t generation) {
    // A stopping thread counts as superseded, because stopRequest() empties the slot and m_pending
    // alone would not show it.
    if (!isRunning()) return true;
    std::lock_guard lock(m_mutex);
    return m_pending != -1 && m_pending != generation;
}

void FileListThread::append(std::unique_ptr<FileListItem> item) {
    if (!item) throw std::invalid_argument("Null pointer in 'push_back()'");
    std::lock_guard lock(m_mutex);
    m_results.push_back(std::move(item));
}

void FileListThread::list(const FileListRequest& request) {
    const int32_t generation = request.generation;
    auto announce = [this, generation] {
        // The delegate holds a guarded pointer because it may run after the thread object is gone;
        // then it does nothing.
        postDelegate([self = m_self, generation] {
            if (FileListThread* thread = self.get()) thread->finished(generation);
        });
    };

    if (request.folder.empty()) {
        // The desktop holds one item: the file-system root.
        if (request.includeFolders || request.foldersOnly) {
            auto item = std::make_unique<FileListItem>();
            item->nativePath.assign(1, '/');
            item->path = L"/";
            item->id = ShellItemId::fromPath(item->path);
            item->displayName = ShellNode(item->id).inFolderName();
            if (item->displayName.isEmpty()) item->displayName = L"/";
            item->folder = true;
            append(std::move(item));
        }
        announce();
        return;
    }

    std::error_code ec;
    const fs::path folder(request.folder);
    fs::directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) return;  // no such folder, or not readable: nothing listed, no signal

    const WildcardList patterns(request.filter);
    const bool wantFolders = request.includeFolders || request.foldersOnly;
    const bool wantFiles = !request.foldersOnly;

    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (m_entryHook) m_entryHook();
        if (superseded(generation)) return;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().native();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // Links count as what they point to; a dangling link is a file.
        const bool isFolder = entry.is_directory(typeError);
        if (isFolder ? !wantFolders : !wantFiles) continue;
        auto item = std::make_unique<FileListItem>();
        item->nativePath = entry.path().native();
        item->path = displayText(item->nativePath);
        // The filter looks at the full path, so "*.txt" keeps the text files.
        if (!isFolder && !request.filter.isEmpty() && !patterns.matches(item->path)) continue;
        const String display = displayText(name);
        item->id = ShellItemId::fromPath(item->path);
        item->displayName = display;
        item->folder = isFolder;
        append(std::move(item));
    }
    announce();
}

}  // namespace vorn::gui::wx
