#include "framework/services/system/DeviceChangeWatcher.h"

#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {
namespace {

using platform::DeviceAction;
using platform::DeviceEvent;

// Device events a test queues from any thread; a watcher opened on them
// reads them when pumped.
struct EventQueue {
    std::mutex lock;
    std::deque<DeviceEvent> events;
    int opened = 0;

    void push(DeviceAction action, const char* subsystem = "tty") {
        DeviceEvent event;
        event.action = action;
        event.subsystem = subsystem;
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(event);
    }
};

class QueuedSource : public IDeviceEventSource {
public:
    explicit QueuedSource(std::shared_ptr<EventQueue> queue) : m_queue(std::move(queue)) {}
    int descriptor() const override { return -1; }
    bool next(DeviceEvent& event) override {
        std::lock_guard<std::mutex> hold(m_queue->lock);
        if (m_queue->events.empty()) return false;
        event = m_queue->events.front();
        m_queue->events.pop_front();
        return true;
    }

private:
    std::shared_ptr<EventQueue> m_queue;
};

DeviceChangeWatcher::SourceOpener openerOf(const std::shared_ptr<EventQueue>& queue) {
    return [queue] {
        ++queue->opened;
        return std::make_unique<QueuedSource>(queue);
    };
}

TEST(DeviceChangeWatcher, EachArrivalAndRemovalIsOneChangeWhenPumped) {
    auto queue = std::make_shared<EventQueue>();
    DeviceChangeWatcher watcher(openerOf(queue));
    int changes = 0;
    watcher.changed.connect([&] { ++changes; });
    EXPECT_FALSE(watcher.isStarted());
    EXPECT_EQ(watcher.pumpMessages(), 0);
    ASSERT_TRUE(watcher.start());
    EXPECT_TRUE(watcher.isStarted());

    queue->push(DeviceAction::Add, "usb");
    queue->push(DeviceAction::Other);  // "change", "bind": no device came or went
    queue->push(DeviceAction::Remove);
    EXPECT_EQ(changes, 0) << "nothing is delivered before the pump";
    EXPECT_EQ(watcher.pumpMessages(), 3);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(watcher.pumpMessages(), 0);

    // A burst is delivered 64 events a call.
    for (int i = 0; i < 100; ++i) queue->push(DeviceAction::Add);
    EXPECT_EQ(watcher.pumpMessages(), 64);
    EXPECT_EQ(watcher.pumpMessages(), 36);
    EXPECT_EQ(changes, 102);

    // Stopped, it hears nothing; started again it opens anew.
    watcher.stop();
    queue->push(DeviceAction::Remove);
    EXPECT_EQ(watcher.pumpMessages(), 0);
    EXPECT_EQ(changes, 102);
    ASSERT_TRUE(watcher.start());
    EXPECT_EQ(queue->opened, 2);
    EXPECT_EQ(watcher.pumpMessages(), 1);
    EXPECT_EQ(changes, 103);
}

TEST(DeviceChangeWatcher, WithoutDeviceEventsStartAnswersFalseAndStaysSilent) {
    int changes = 0;
    for (DeviceChangeWatcher::SourceOpener opener :
         {DeviceChangeWatcher::SourceOpener([]() -> std::unique_ptr<IDeviceEventSource> {
              throw WinApiException(String(L"Failed to create DeviceNotifier server window"), 13);
          }),
          DeviceChangeWatcher::SourceOpener([] { return std::unique_ptr<IDeviceEventSource>(); })}) {
        DeviceChangeWatcher watcher(opener);
        watcher.changed.connect([&] { ++changes; });
        EXPECT_FALSE(watcher.start());
        EXPECT_FALSE(watcher.isStarted());
        EXPECT_EQ(watcher.pumpMessages(), 0);
    }
    EXPECT_EQ(changes, 0);
}

TEST(DeviceChangeWatcher, ChangesReachTheThreadThatStartedAndPumps) {
    auto queue = std::make_shared<EventQueue>();
    std::vector<std::thread::id> heardOn;
    std::thread::id worker;
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        DeviceChangeWatcher watcher(openerOf(queue));
        watcher.changed.connect([&] { heardOn.push_back(std::this_thread::get_id()); });
        ASSERT_TRUE(watcher.start());
        queue->push(DeviceAction::Remove);
        queue->push(DeviceAction::Add);
        while (watcher.pumpMessages() > 0) {
        }
    });
    thread.join();
    EXPECT_EQ(heardOn, (std::vector<std::thread::id>{worker, worker}));
}

}  // namespace
}  // namespace vorn
