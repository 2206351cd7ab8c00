#pragma once
// The observer list of colour and gradient sources: the most recent
// subscriber hears first, an observer may be subscribed twice, and observers
// may subscribe, unsubscribe or destroy the list's owner while they are told.

#include <algorithm>
#include <cstddef>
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

    void add(Observer* observer) { m_observers.push_back(observer); }

    // Removes every subscription of the observer.
    void remove(Observer* observer) {
        if (m_walks > 0) {
            // Running walks hold indexes: only empty the entries.
            for (Observer*& o : m_observers)
                if (o == observer) {
                    o = nullptr;
                    m_needsPurge = true;
                }
            return;
        }
        std::erase(m_observers, observer);
    }

    int count() const {
        return int(std::count_if(m_observers.begin(), m_observers.end(), [](Observer* o) { return o != nullptr; }));
    }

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
        if (--m_walks == 0 && m_needsPurge) {
            std::erase(m_observers, nullptr);
            m_needsPurge = false;
        }
    }

private:
    std::vector<Observer*> m_observers;  // oldest first
    int m_walks = 0;
    bool m_needsPurge = false;
    bool* m_destroyed = nullptr;  // the innermost running walk's flag
};

}  // namespace vorn
