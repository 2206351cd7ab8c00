#pragma once
// The list of hidden work pages that still hold their windows, on which the
// unloading of tabs rests: the most recently hidden page first, at most a
// fixed number kept once unloading is allowed, the rest unloaded from the
// back. Kept free of windows so that the trim runs without a display: the
// entries are guarded pointers (anything with get() that reads null once the
// page is gone), and unloading is the caller's.

#include <cstddef>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

namespace vorn {

template <class Ptr>
class HiddenPageList {
public:
    using Page = decltype(std::declval<const Ptr&>().get());
    using iterator = typename std::list<Ptr>::iterator;

    // Removes every entry of the page and answers how many there were;
    // entries of pages that are gone are swept on the way (not counted).
    int remove(Page page) {
        int removed = 0;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            Page live = it->get();
            if (!live || live == page) {
                if (live) ++removed;
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        return removed;
    }

    // Inserts the page before position.
    void insert(iterator position, Page page) { m_entries.insert(position, Ptr(page)); }

    // A loaded page was hidden: it becomes the most recent entry (once, at
    // the front); with unloading allowed the entries past keep are taken off
    // from the back, and each page still alive among them is handed to
    // unload, oldest last taken first.
    template <class Unload>
    void pageHidden(Page page, bool unloadingAllowed, std::size_t keep, Unload&& unload) {
        remove(page);
        insert(m_entries.begin(), page);
        if (!unloadingAllowed) return;
        while (m_entries.size() > keep) {
            Ptr last = std::move(m_entries.back());
            m_entries.pop_back();
            if (Page live = last.get()) unload(live);
        }
    }

    // The pages still alive, most recent first.
    std::vector<Page> livePages() const {
        std::vector<Page> out;
        for (const Ptr& p : m_entries)
            if (Page live = p.get()) out.push_back(live);
        return out;
    }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }

private:
    std::list<Ptr> m_entries;
};

}  // namespace vorn
