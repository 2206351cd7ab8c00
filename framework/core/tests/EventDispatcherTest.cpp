#include "framework/core/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

struct Ping {
    int n = 0;
};
struct Pong {};

std::vector<std::string>* journal = nullptr;

// Handles both kinds and runs what a test asks of it inside handle.
class Listener : public GuardedObject, public EventHandler<Ping>, public EventHandler<Pong> {
public:
    explicit Listener(std::string name) : m_name(std::move(name)) {}
    void handle(const Ping& e) override {
        journal->push_back(m_name + ":ping" + std::to_string(e.n));
        if (onPing) onPing(e);
    }
    void handle(const Pong&) override { journal->push_back(m_name + ":pong"); }
    std::function<void(const Ping&)> onPing;

private:
    std::string m_name;
};

// Handles only Pong.
class PongOnly : public GuardedObject, public EventHandler<Pong> {
public:
    void handle(const Pong&) override { journal->push_back("pongonly:pong"); }
};

class EventDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    std::vector<std::string> log;
    EventDispatcher dispatcher;
};

using Log = std::vector<std::string>;

TEST_F(EventDispatcherTest, RegisteredOnceDeliveredInOrderByType) {
    Listener a("a"), b("b");
    PongOnly p;
    dispatcher.addListener(&a);
    dispatcher.addListener(&p);
    dispatcher.addListener(&b);
    dispatcher.addListener(&a);
    EXPECT_EQ(dispatcher.listenerCount(), 3);
    dispatcher.send(Ping{1});
    dispatcher.send(Pong{});
    EXPECT_EQ(log, (Log{"a:ping1", "b:ping1", "a:pong", "pongonly:pong", "b:pong"}));
}

TEST_F(EventDispatcherTest, RemovalAndDeathDuringADispatch) {
    Listener a("a"), c("c");
    auto b = std::make_unique<Listener>("b");
    a.onPing = [&](const Ping&) { dispatcher.removeListener(&a); };
    c.onPing = [&](const Ping&) { b.reset(); };  // b dies after it was served
    dispatcher.addListener(&a);
    dispatcher.addListener(b.get());
    dispatcher.addListener(&c);
    dispatcher.send(Ping{1});
    EXPECT_EQ(log, (Log{"a:ping1", "b:ping1", "c:ping1"}));
    EXPECT_EQ(dispatcher.listenerCount(), 1);
    log.clear();
    dispatcher.send(Ping{2});
    EXPECT_EQ(log, (Log{"c:ping2"}));

    // A listener removed by an earlier one gets nothing more of the event.
    Listener d("d"), e("e");
    d.onPing = [&](const Ping&) { dispatcher.removeListener(&e); };
    c.onPing = nullptr;
    dispatcher.addListener(&d);
    dispatcher.addListener(&e);
    log.clear();
    dispatcher.send(Ping{3});
    EXPECT_EQ(log, (Log{"c:ping3", "d:ping3"}));
}

TEST_F(EventDispatcherTest, NestedSendIsDeliveredBeforeTheOuterGoesOn) {
    Listener a("a"), b("b");
    a.onPing = [&](const Ping& e) {
        if (e.n == 1) {
            dispatcher.removeListener(&a);
            dispatcher.send(Ping{2});
        }
    };
    dispatcher.addListener(&a);
    dispatcher.addListener(&b);
    dispatcher.send(Ping{1});
    // a was cleared inside the outer dispatch: the nested one skips it.
    EXPECT_EQ(log, (Log{"a:ping1", "b:ping2", "b:ping1"}));
    EXPECT_EQ(dispatcher.listenerCount(), 1);
}

}  // namespace
}  // namespace vorn
