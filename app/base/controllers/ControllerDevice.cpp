/*
 * Supplies the stored names of signal and device types, and the listener list through which a
 * device reports openings and signals. The list is singly linked, so a running walk holds a plain
 * node pointer and additions at the tail never move the nodes. A single flag marks a running
 * notification and decides whether a removal frees its node at once or leaves it for the outermost
 * call to collect.
 */
#include "ControllerDevice.h"

namespace vorn {

const char* signalTypeName(ControllerSignalType type) {
    switch (type) {
    case ControllerSignalType::Encoder: return "Encoder";
    case ControllerSignalType::EncoderButton: return "EncoderButton";
    case ControllerSignalType::Button: return "Button";
    case ControllerSignalType::CC: return "CC";
    case ControllerSignalType::JogWheel: return "JogWheel";
    case ControllerSignalType::Unknown: break;
    }
    return "Unknown";
}

const char* deviceTypeName(ControllerDeviceType type) {
    switch (type) {
    case ControllerDeviceType::VornPotBox: return "VornPotBox";
    case ControllerDeviceType::Midi: return "Midi";
    case ControllerDeviceType::HID: return "HID";
    case ControllerDeviceType::ShuttleXpress: return "ShuttleXpress";
    case ControllerDeviceType::Unknown: break;
    }
    return "Unknown";
}

ControllerListenerList::~ControllerListenerList() {
    // Frees the nodes alone; the listeners belong to others.
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
}

void ControllerListenerList::add(ControllerDeviceListener* listener) {
    // Walking the link pointers instead of the nodes lets an empty list and a filled one be
    // extended by the same assignment. A listener already present is not added twice, while one
    // blanked during a notification no longer matches and gets a new entry at the tail.
    Node** tail = &m_head;
    for (; *tail; tail = &(*tail)->next)
        if ((*tail)->listener == listener)
            return;
    *tail = new Node{listener, nullptr};
}

void ControllerListenerList::remove(ControllerDeviceListener* listener) {
    if (m_dispatching) {
        // The node must outlive this call, since the walk in notify may be standing on it and
        // still has to read its next.
        for (Node* n = m_head; n; n = n->next)
            if (n->listener == listener)
                n->listener = nullptr;
        return;
    }
    for (Node** p = &m_head; *p;) {
        if ((*p)->listener == listener) {
            Node* gone = *p;
            *p = gone->next;
            delete gone;
        } else {
            p = &(*p)->next;
        }
    }
}

void ControllerListenerList::compact() {
    for (Node** p = &m_head; *p;) {
        if (!(*p)->listener) {
            Node* gone = *p;
            *p = gone->next;
            delete gone;
        } else {
            p = &(*p)->next;
        }
    }
}

template <class F>
void ControllerListenerList::notify(F&& call) {
    const bool outer = !m_dispatching;
    m_dispatching = true;
    // Entries appended during the walk are reached too: the walk follows next.
    for (Node* n = m_head; n; n = n->next)
        if (n->listener)
            call(n->listener);
    // A nested call puts back true and leaves the blanks alone, because the outer walk still uses
    // the nodes.
    m_dispatching = !outer;
    if (outer)
        compact();
}

void ControllerListenerList::notifyOpened(ControllerDevice* device) {
    notify([&](ControllerDeviceListener* l) { l->deviceOpened(device); });
}

void ControllerListenerList::notifySignal(ControllerDevice* device, const ControllerSignal& signal) {
    notify([&](ControllerDeviceListener* l) { l->signalReceived(device, signal); });
}

int ControllerListenerList::size() const {
    int count = 0;
    for (Node* n = m_head; n; n = n->next)
        count += n->listener ? 1 : 0;
    return count;
}

}  // namespace vorn
