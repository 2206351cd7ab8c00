#include "framework/services/system/DirectoryWatcher.h"

#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"

#include <algorithm>

namespace vorn {

bool DirectoryWatcherThread::Entry::hasListeners() const {
    return std::any_of(listeners.begin(), listeners.end(),
                       [](const GuardedPtr<BasicSlot>& slot) { return slot.isAlive(); });
}

DirectoryWatcherThread::DirectoryWatcherThread() = default;

DirectoryWatcherThread::~DirectoryWatcherThread() { stop(); }

SignalConnectionTemporary DirectoryWatcherThread::watch(const String& path, Listener listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const EntryPtr& e) { return e->path.CmpNoCase(path) == 0; });
    EntryPtr entry;
    if (it != m_entries.end()) {
        entry = *it;
    } else {
        entry = std::make_shared<Entry>();
        entry->path = path;
        entry->handle = m_watch.addTree(toNativePath(path));
        if (entry->handle == 0) return {};
        m_entries.push_back(entry);
    }
    const SignalConnectionTemporary connection = entry->changed.connect(std::move(listener));
    entry->listeners.emplace_back(connection.slot);
    dropDeadEntries(true);
    m_watch.wake();
    return connection;
}

void DirectoryWatcherThread::removeEntry(std::size_t index, bool onGuiThread) {
    EntryPtr entry = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    entry->removed.store(true);
    if (entry->handle) m_watch.removeTree(entry->handle);
    entry->handle = 0;
    if (!onGuiThread) {
        // The entry's signal belongs to the GUI thread: it dies there, after
        // any notice posted before it.
        postDelegate([entry]() mutable { entry.reset(); });
    }
}

void DirectoryWatcherThread::dropDeadEntries(bool onGuiThread) {
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const EntryPtr& entry = m_entries[i];
        if (entry->handle == 0 || !entry->hasListeners()) removeEntry(i, onGuiThread);
    }
}

void DirectoryWatcherThread::postChange(const EntryPtr& entry) {
    if (entry->pending.exchange(true)) return;  // a notice is already on its way
    GuardedPtr<Entry> target(entry.get());
    postDelegate([target]() {
        Entry* e = target.get();
        if (!e || e->removed.load()) return;
        e->pending.store(false);
        e->changed(e->path);
    });
}

void DirectoryWatcherThread::run() {
    Thread::setName(String("DirWatcher"));
    while (isRunning()) {
        const platform::FolderWatch::Changes changes = m_watch.wait(-1);
        if (!isRunning()) break;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (changes.woken) dropDeadEntries(false);
        for (int id : changes.changed) {
            auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const EntryPtr& e) { return e->handle == id; });
            if (it == m_entries.end()) continue;
            const EntryPtr entry = *it;
            postChange(entry);
            const bool gone = std::find(changes.gone.begin(), changes.gone.end(), id) != changes.gone.end();
            if (gone || !directoryExists(entry->path)) {
                removeEntry(static_cast<std::size_t>(it - m_entries.begin()), false);
                dropDeadEntries(false);
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const EntryPtr& entry : m_entries) {
        if (entry->handle) m_watch.removeTree(entry->handle);
        entry->handle = 0;
    }
}

void DirectoryWatcherThread::stopRequest() { m_watch.wake(); }

void DirectoryWatcherThread::stop() {
    try {
        stopAndJoin();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const EntryPtr& entry : m_entries) {
            entry->removed.store(true);
            if (entry->handle) m_watch.removeTree(entry->handle);
        }
        m_entries.clear();
    } catch (...) {  // destructor: stop runs from the watcher's destructor
    }
}

std::size_t DirectoryWatcherThread::entryCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

DirectoryWatcher::~DirectoryWatcher() { stop(); }

SignalConnectionTemporary DirectoryWatcher::watch(const String& path, DirectoryWatcherThread::Listener listener) {
    try {
        if (!m_thread) {
            auto thread = std::make_unique<DirectoryWatcherThread>();
            thread->start();
            m_thread = std::move(thread);
        }
        return m_thread->watch(path, std::move(listener));
    } catch (const std::exception&) {
        return {};
    }
}

void DirectoryWatcher::stop() {
    if (!m_thread) return;
    m_thread->stop();
    m_thread.reset();
}

}  // namespace vorn
