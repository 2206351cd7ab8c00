#pragma once
// Tells a worker thread that devices came or went, as the comms thread's
// hot-plug check needs it: start() on the thread, pumpMessages() from its
// own loop, and `changed` is raised on that thread once for every arrival
// and every removal. It stands for the hidden window that received the
// system's device-change broadcasts; the events come from a DeviceNotifier
// (the device manager's, or the ones a test queues).
//
// Where the device manager gives no events (netlink refused, as in some
// containers) start() logs why and answers false; the watcher then stays
// silent, and callers still learn of a lost device from failed writes.

#include "framework/core/Signal.h"
#include "framework/services/system/DeviceNotifier.h"

namespace vorn {

class DeviceChangeWatcher {
public:
    using SourceOpener = DeviceNotifier::SourceOpener;

    // The device manager's events.
    DeviceChangeWatcher();
    // The events the opener gives.
    explicit DeviceChangeWatcher(SourceOpener opener);
    ~DeviceChangeWatcher();
    DeviceChangeWatcher(const DeviceChangeWatcher&) = delete;
    DeviceChangeWatcher& operator=(const DeviceChangeWatcher&) = delete;

    // Listens from now on, on the calling thread; false (logged) when no
    // events can be had. Starting again starts over.
    bool start();
    void stop();
    bool isStarted() const { return m_notifier.isCreated(); }
    // Delivers the waiting notifications on the calling thread, at most 64
    // a call; how many it handled.
    int pumpMessages();

    Signal<> changed;

private:
    DeviceNotifier m_notifier;
    SignalConnection m_connection;
};

}  // namespace vorn
