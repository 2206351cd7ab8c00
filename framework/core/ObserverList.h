#pragma once
// The observer list of colour and gradient sources: the most recent
// subscriber hears first, an observer may be subscribed twice, and observers
// may subscribe, unsubscribe or destroy the list's owner while they are told.
//
// A source such as the unset colour or a preference colour may be followed
// by every cell of a large table, and the cells come and go one by one: a
// long list keeps an index from observer to position, so that adding and
// removing cost the same at any length. Removed entries stay empty until
// enough of them gather to be swept out in one pass.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn {

template <class Observer>
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() {
        // A walk still running stops after its current observer.
        if (m_destroyed) *m_destroyed = true;
    }

    void add(Observer* observer) {
        m_observers.push_back(observer);
        ++m_live;
        if (m_index)
            m_index->emplace(observer, m_observers.size() - 1);
        else if (m_observers.size() > kIndexedFrom)
            rebuildIndex();
    }

    // Removes every subscription of the observer.
    void remove(Observer* observer) {
        if (m_index) {
            auto [first, last] = m_index->equal_range(observer);
            for (auto it = first; it != last; ++it) empty(it->second);
            m_index->erase(first, last);
        } else {
            for (std::size_t i = 0; i < m_observers.size(); ++i)
                if (m_observers[i] == observer) empty(i);
        }
        // Running walks hold positions: the sweep waits for the last of them.
        if (m_walks == 0) sweep();
    }

    int count() const { return int(m_live); }

    // Calls f(observer), most recent subscriber first. Observers added during
    // the walk are not called; the walk stops when the list is destroyed.
    template <class F>
    void forEach(F&& f) {
        bool destroyed = false;
        bool* outer = m_destroyed;
        m_destroyed = &destroyed;
        ++m_walks;
        for (std::size_t i = m_observers.size(); i-- > 0;) {
            Observer* observer = m_observers[i];
            if (!observer) continue;
            f(observer);
            if (destroyed) {
                if (outer) *outer = true;
                return;
            }
        }
        m_destroyed = outer;
        if (--m_walks == 0) sweep();
    }

private:
    // Below this length a scan is cheaper than the index.
    static constexpr std::size_t kIndexedFrom = 32;

    void empty(std::size_t position) {
        m_observers[position] = nullptr;
        --m_live;
    }

    // Short lists drop their empty entries at once; long ones when at least
    // half of the list is empty, so that each removal pays a bounded share.
    void sweep() {
        const std::size_t emptied = m_observers.size() - m_live;
        if (emptied == 0) return;
        if (m_index && emptied * 2 < m_observers.size()) return;
        std::erase(m_observers, nullptr);
        if (m_observers.size() > kIndexedFrom / 2 && m_index)
            rebuildIndex();
        else
            m_index.reset();
    }

    void rebuildIndex() {
        auto index = std::make_unique<std::unordered_multimap<Observer*, std::size_t>>();
        index->reserve(m_observers.size() * 2);
        for (std::size_t i = 0; i < m_observers.size(); ++i)
            if (m_observers[i]) index->emplace(m_observers[i], i);
        m_index = std::move(index);
    }

    std::vector<Observer*> m_observers;  // oldest first; removed entries are null
    std::unique_ptr<std::unordered_multimap<Observer*, std::size_t>> m_index;  // long lists only
    std::size_t m_live = 0;
    int m_walks = 0;
    bool* m_destroyed = nullptr;  // the innermost running walk's flag
};

}  // namespace vorn
