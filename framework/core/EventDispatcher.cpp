#include "framework/core/EventDispatcher.h"

namespace vorn {

void EventDispatcher::addListener(GuardedObject* listener) {
    if (!listener) return;
    for (const auto& entry : m_listeners)
        if (entry.get() == listener) return;
    m_listeners.emplace_back(listener);
}

void EventDispatcher::removeListener(GuardedObject* listener) {
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->get() != listener) {
            ++it;
        } else if (m_dispatching) {
            it->reset();
            ++it;
        } else {
            it = m_listeners.erase(it);
        }
    }
}

int EventDispatcher::listenerCount() const {
    int n = 0;
    for (const auto& entry : m_listeners)
        if (entry.get()) ++n;
    return n;
}

void EventDispatcher::purge() {
    m_listeners.remove_if([](const GuardedPtr<GuardedObject>& entry) { return entry.get() == nullptr; });
}

}  // namespace vorn
