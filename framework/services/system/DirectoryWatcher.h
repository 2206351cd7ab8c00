#pragma once
// Telling GUI code when anything changes below a folder. One watcher thread
// waits on the system's change notifications for every watched folder and
// hands each change to the GUI thread as a message delegate. Bursts are
// coalesced: while a notice for a folder is on its way no further one is
// sent, so a listener sees one call per burst and looks at the folder itself.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/platform/FolderWatch.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorn {

class DirectoryWatcherThread : public Thread {
public:
    using Listener = std::function<void(const String& path)>;

    // One watched folder; shared by the watcher thread and the GUI thread.
    struct Entry : GuardedObject {
        String path;
        int handle = 0;  // the folder's notification (a tree of the folder watch), 0 when none
        // Set by the watcher when it posts a notice, cleared by the notice.
        std::atomic<bool> pending{false};
        // Set when the watcher dropped the entry; a notice still on its way
        // then calls nobody.
        std::atomic<bool> removed{false};
        Signal<String> changed;
        // The slots of the listeners, to tell when the last one has gone.
        std::vector<GuardedPtr<BasicSlot>> listeners;

        bool hasListeners() const;
    };

    DirectoryWatcherThread();
    ~DirectoryWatcherThread() override;

    // On the caller's (GUI) thread. The listener is called on the GUI thread
    // after changes below path for as long as the connection is held; an
    // empty connection means the folder cannot be watched.
    SignalConnectionTemporary watch(const String& path, Listener listener);
    // Ends the thread and drops every entry; exceptions are swallowed.
    void stop();

    // The number of folders being watched (for tests and diagnostics).
    std::size_t entryCount() const;

protected:
    void run() override;
    void stopRequest() override;

private:
    using EntryPtr = std::shared_ptr<Entry>;

    // Under m_mutex. onGuiThread: entries are destroyed at once; otherwise
    // they are handed to the GUI thread, which owns their signals.
    void dropDeadEntries(bool onGuiThread);
    void removeEntry(std::size_t index, bool onGuiThread);
    void postChange(const EntryPtr& entry);

    platform::FolderWatch m_watch;
    mutable std::mutex m_mutex;
    std::vector<EntryPtr> m_entries;
};

// The facade its users hold: the watcher thread, created on first use.
class DirectoryWatcher {
public:
    DirectoryWatcher() = default;
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;
    ~DirectoryWatcher();

    SignalConnectionTemporary watch(const String& path, DirectoryWatcherThread::Listener listener);
    // Stops and deletes the thread; users call it at shutdown.
    void stop();

    DirectoryWatcherThread* thread() const { return m_thread.get(); }

private:
    std::unique_ptr<DirectoryWatcherThread> m_thread;
};

}  // namespace vorn
