/*
 * Watches whole folder trees through inotify, which reports on single folders, by placing a watch
 * on each subfolder it can reach. m_watches ties a watch descriptor to its path and the trees that
 * use it, and m_roots ties a tree to its root's descriptor; m_mutex guards both, so trees can be
 * added or removed while another thread waits. wait sleeps on the inotify descriptor and on an
 * eventfd that wake writes to, then turns events into lists of changed and gone trees and adds
 * watches for new folders.
 */
#include "framework/platform/FolderWatch.h"

#include "framework/platform/ErrorText.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorn::platform {

namespace {

// Names, attributes, sizes and contents; the root's own deletion or move.
constexpr uint32_t kTreeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Keeps a burst of events in one tree down to a single entry.
void addUnique(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

FolderWatch::FolderWatch() {
    // Non-blocking is essential: readEvents reads until nothing is left, and a blocking read would
    // hang there with the mutex held.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

FolderWatch::~FolderWatch() {
    if (m_inotify >= 0) ::close(m_inotify);
    if (m_wake >= 0) ::close(m_wake);
}

int FolderWatch::addFolder(int tree, const std::string& folder, bool isRoot) {
    // The root may be a symbolic link, but links below it are not followed, which keeps the walk
    // inside the tree and free of cycles.
    const uint32_t mask = kTreeMask | (isRoot ? 0u : uint32_t(IN_DONT_FOLLOW));
    const int wd = inotify_add_watch(m_inotify, folder.c_str(), mask);
    if (wd < 0) {
        setLastErrorFromErrno();
        return -1;
    }
    // inotify returns the same descriptor for a folder already watched, so overlapping trees share
    // one entry, which takes the newest path. The caller must hold m_mutex.
    Watch& watch = m_watches[wd];
    watch.path = folder;
    watch.trees.insert(tree);
    return wd;
}

void FolderWatch::addSubfolders(int tree, const std::string& folder) {
    // An explicit stack: deep trees must not exhaust the thread's stack.
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        DIR* dir = ::opendir(current.c_str());
        if (!dir) continue;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            const std::string path = current + "/" + entry->d_name;
            bool isDir = entry->d_type == DT_DIR;
            // Some file systems do not give the entry type, so lstat decides, without following
            // links.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                isDir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            // The watch is placed before the folder is read, so a subfolder made in between is
            // seen by the listing or by an event.
            if (isDir && addFolder(tree, path, false) >= 0) pending.push_back(path);
        }
        ::closedir(dir);
    }
}

int FolderWatch::addTree(const std::string& folder) {
    if (!isValid()) {
        setLastError(6);  // ERROR_INVALID_HANDLE
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = m_nextId++;
    // "/a/b//" becomes "/a/b", while "/" stays as it is.
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const int wd = addFolder(id, root, true);
    if (wd < 0) return 0;
    m_roots[id] = wd;
    addSubfolders(id, root);
    return id;
}

// The kernel's watch goes only with its last tree. The IN_IGNORED event that follows finds no
// entry and is skipped by readEvents.
void FolderWatch::dropTreeFromWatch(int wd, int tree) {
    auto it = m_watches.find(wd);
    if (it == m_watches.end()) return;
    it->second.trees.erase(tree);
    if (it->second.trees.empty()) {
        inotify_rm_watch(m_inotify, wd);
        m_watches.erase(it);
    }
}

void FolderWatch::removeTree(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_roots.erase(id) == 0) return;
    // Collected first, because dropTreeFromWatch erases from the map this loop walks.
    std::vector<int> owned;
    for (const auto& [wd, watch] : m_watches)
        if (watch.trees.count(id)) owned.push_back(wd);
    for (int wd : owned) dropTreeFromWatch(wd, id);
}

void FolderWatch::wake() {
    if (m_wake < 0) return;
    // The eventfd keeps its count until it is read, so a wake before wait ends that wait at once,
    // and several wakes merge into one.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

FolderWatch::Changes FolderWatch::wait(int timeoutMs) {
    Changes changes;
    if (!isValid()) {
        // Returns at once rather than sleeping on descriptors that were never opened.
        changes.woken = true;
        return changes;
    }
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_inotify, POLLIN, 0}};
    int n;
    do {
        // A negative timeout waits without limit. After a signal the full timeout starts again.
        n = ::poll(fds, 2, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return changes;
    if (fds[0].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t r = ::read(m_wake, &count, sizeof count);
        changes.woken = true;
    }
    if (fds[1].revents & POLLIN) readEvents(changes);
    return changes;
}

void FolderWatch::readEvents(Changes& changes) {
    alignas(inotify_event) char buffer[16384];
    std::lock_guard<std::mutex> lock(m_mutex);
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Records vary in length: a 16-byte header with a padded name of 16 bytes puts the
            // next one 32 further on.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
            // Must come before the lookup, since an overflow event carries no watch descriptor.
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every tree may have changed.
                for (const auto& [tree, wd] : m_roots) addUnique(changes.changed, tree);
                continue;
            }
            auto it = m_watches.find(event->wd);
            if (it == m_watches.end()) continue;
            // A copy, since addFolder below may change the sets in m_watches while these loops
            // run.
            const std::set<int> trees = it->second.trees;
            if (event->mask & IN_IGNORED) {
                // The kernel has already dropped this watch, so only the entry is left to remove.
                m_watches.erase(it);
                continue;
            }
            for (int tree : trees) addUnique(changes.changed, tree);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                for (int tree : trees) {
                    auto root = m_roots.find(tree);
                    // Just the root's own watch makes a tree gone; a subfolder's end counts as a
                    // change.
                    if (root != m_roots.end() && root->second == event->wd) addUnique(changes.gone, tree);
                }
            }
            // A folder that appears is watched too, with what is already in it.
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                const std::string path = it->second.path + "/" + event->name;
                for (int tree : trees) {
                    // A folder moved within the tree keeps its descriptor, so this also brings the
                    // stored paths up to date, its subfolders' included.
                    if (addFolder(tree, path, false) >= 0) addSubfolders(tree, path);
                }
            }
        }
    }
}

}  // namespace vorn::platform
