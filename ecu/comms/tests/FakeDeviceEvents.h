#pragma once
// Device events a test queues from its own thread for the comms thread's
// device watcher (EngineSettings::deviceEvents): the stand-in for the
// device manager's arrivals and removals.

#include "framework/services/system/DeviceChangeWatcher.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace vorncom::testing {

class FakeDeviceEvents {
public:
    // The opener to put into EngineSettings::deviceEvents.
    vorn::DeviceChangeWatcher::SourceOpener opener() {
        auto state = m_state;
        return [state] {
            ++state->opened;
            return std::make_unique<Source>(state);
        };
    }
    void push(vorn::platform::DeviceAction action) {
        vorn::platform::DeviceEvent event;
        event.action = action;
        event.subsystem = "usb";
        event.deviceType = "usb_device";
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->events.push_back(event);
    }
    // Events not yet taken by a watcher.
    int waiting() const {
        std::lock_guard<std::mutex> lock(m_state->lock);
        return int(m_state->events.size());
    }
    int opened() const { return m_state->opened.load(); }

private:
    struct State {
        mutable std::mutex lock;
        std::deque<vorn::platform::DeviceEvent> events;
        std::atomic<int> opened{0};
    };
    class Source : public vorn::IDeviceEventSource {
    public:
        explicit Source(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        int descriptor() const override { return -1; }
        bool next(vorn::platform::DeviceEvent& event) override {
            std::lock_guard<std::mutex> lock(m_state->lock);
            if (m_state->events.empty()) return false;
            event = m_state->events.front();
            m_state->events.pop_front();
            return true;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace vorncom::testing
