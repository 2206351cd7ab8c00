#pragma once
// Change notifications for folder trees (inotify). One watch object serves
// any number of trees; each tree gets an id. inotify watches one folder at a
// time, so a tree is a watch on every folder below its root, extended as
// folders appear. A thread waits for changes while others add and remove
// trees.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vorn::platform {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the system gave no notification queue.
    bool isValid() const { return m_inotify >= 0 && m_wake >= 0; }

    // Watches the folder and every folder below it for changes of names,
    // attributes, sizes and contents. Returns the tree's id (> 0), or 0 when
    // the folder cannot be watched (the thread's last error says why).
    int addTree(const std::string& folder);
    // Stops watching the tree; unknown ids are ignored.
    void removeTree(int id);

    struct Changes {
        bool woken = false;        // wake() was called
        std::vector<int> changed;  // trees with changes, each once
        std::vector<int> gone;     // trees whose root folder was deleted or moved away
    };
    // Waits until something changes below a tree or wake() is called; a
    // negative timeout waits without limit. Any thread, one at a time.
    Changes wait(int timeoutMs = -1);
    // Ends a wait in progress, or the next one. Any thread.
    void wake();

private:
    struct Watch {
        std::string path;
        std::set<int> trees;  // a folder below two watched roots serves both
    };
    // Adds watches for folder and the folders below it; false when the
    // folder itself cannot be watched.
    int addFolder(int tree, const std::string& folder, bool isRoot);
    void addSubfolders(int tree, const std::string& folder);
    void dropTreeFromWatch(int wd, int tree);
    void readEvents(Changes& changes);

    int m_inotify = -1;
    int m_wake = -1;
    std::mutex m_mutex;
    int m_nextId = 1;
    std::map<int, Watch> m_watches;  // watch descriptor -> folder and trees
    std::map<int, int> m_roots;      // tree -> its root's watch descriptor
};

}  // namespace vorn::platform
