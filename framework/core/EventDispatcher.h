#pragma once
// Typed events to a list of guarded listeners. A class receives the events
// of type E by deriving from EventHandler<E>; a dispatcher sends a record to
// every listed object that handles its type, in the order of registration.
// Listeners may add or remove listeners, and send further events, from
// inside handle: a listener removed during a dispatch gets nothing more of
// it, and a destroyed listener is skipped. Used on one thread (the GUI's).

#include "framework/core/GuardedPtr.h"

#include <list>

namespace vorn {

template <class E>
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void handle(const E& event) = 0;
};

class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Appends the object unless it is listed already.
    void addListener(GuardedObject* listener);
    // Unlinks the object's entry; during a dispatch the entry is cleared
    // instead and unlinked when the outermost dispatch ends.
    void removeListener(GuardedObject* listener);
    // Listed objects that still live.
    int listenerCount() const;

    template <class E>
    void send(const E& event) {
        const bool outer = !m_dispatching;
        m_dispatching = true;
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            GuardedObject* object = it->get();
            if (!object) continue;
            if (auto* handler = dynamic_cast<EventHandler<E>*>(object)) handler->handle(event);
        }
        if (outer) {
            m_dispatching = false;
            purge();
        }
    }

private:
    // Unlinks the entries of removed and destroyed listeners.
    void purge();

    bool m_dispatching = false;
    std::list<GuardedPtr<GuardedObject>> m_listeners;
};

}  // namespace vorn
