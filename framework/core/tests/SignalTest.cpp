#include "framework/core/Signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Log = std::vector<std::string>;

struct Receiver : GuardedObject {
    explicit Receiver(Log* log, std::string name = "r") : log(log), name(std::move(name)) {}
    void none() { log->push_back(name + ".none"); }
    void one(int a) { log->push_back(name + ".one " + std::to_string(a)); }
    int two(int a, const std::string& b) {
        log->push_back(name + ".two " + std::to_string(a) + " " + b);
        return a;  // ignored
    }
    void constant(int a) const { log->push_back(name + ".const " + std::to_string(a)); }
    Log* log;
    std::string name;
};

TEST(Signal, CallsSlotsInConnectionOrderWithTheArgumentsTheyTake) {
    Log log;
    Receiver r(&log);
    Signal<int, std::string> signal;
    signal.connect(&r, &Receiver::two);
    signal.connect(&r, &Receiver::none);
    signal.connect([&log] { log.push_back("lambda"); });
    signal.connect(&r, &Receiver::one);
    signal.connect(&r, &Receiver::constant);
    signal.connect([&log](int a, const std::string& b) { log.push_back("both " + std::to_string(a) + b); },
                   &r);
    signal(4, "x");
    EXPECT_EQ(log, (Log{"r.two 4 x", "r.none", "lambda", "r.one 4", "r.const 4", "both 4x"}));
}

TEST(Signal, DestroyedReceiverIsNeverCalledAndItsNodeGoesAtTheNextEmission) {
    Log log;
    Signal<int> signal;
    auto receiver = std::make_unique<Receiver>(&log, "gone");
    Receiver kept(&log, "kept");
    BasicSlot* slot = signal.connect(receiver.get(), &Receiver::one).slot;
    signal.connect(&kept, &Receiver::one);
    auto token = std::make_shared<int>(0);
    signal.connect([token] {}, receiver.get());
    EXPECT_TRUE(signal.contains(slot));

    GuardedPtr<BasicSlot> watch(slot);
    receiver.reset();
    signal(1);
    EXPECT_EQ(log, (Log{"kept.one 1"}));
    EXPECT_TRUE(watch.isNull());      // its node was deleted, releasing the slot
    EXPECT_EQ(token.use_count(), 1);  // and the functor slot's too
}

TEST(Signal, NullReceiverNeverDies) {
    int calls = 0;
    Signal<> signal;
    signal.connect([&calls] { ++calls; }, nullptr);
    signal();
    signal();
    EXPECT_EQ(calls, 2);
}

TEST(Signal, BlockedEmissionsAreLostNotDeferred) {
    int calls = 0;
    Signal<> signal;
    signal.connect([&calls] { ++calls; });
    {
        SignalBlocker outer(signal);
        {
            SignalBlocker inner(signal);
            signal();
        }
        signal();
    }
    EXPECT_EQ(calls, 0);
    signal();
    EXPECT_EQ(calls, 1);

    auto shortLived = std::make_unique<Signal<>>();
    SignalBlocker outlives(*shortLived);
    shortLived.reset();  // the blocker's destruction must not touch it
}

// Three slots A, B, C with B acting on the others.
class ThreeSlots : public testing::Test {
protected:
    void connectAll(std::function<void()> b) {
        a = signal.connect([this] { log.push_back("A"); });
        signal.connect([this, b] {
            log.push_back("B");
            b();
        });
        c = signal.connect([this] { log.push_back("C"); });
    }
    Signal<> signal;
    Log log;
    SignalConnectionTemporary a, c;
};

TEST_F(ThreeSlots, SlotDisconnectedByAnEarlierSlotIsNotCalled) {
    connectAll([this] { signal.disconnectSlot(c.slot); });
    signal();
    EXPECT_EQ(log, (Log{"A", "B"}));
    log.clear();
    signal();
    EXPECT_EQ(log, (Log{"A", "B"}));
}

TEST_F(ThreeSlots, NestedEmissionRunsCompletelyAndSkipsADisconnectedSlot) {
    int depth = 0;
    connectAll([this, &depth] {
        if (depth++ > 0) return;
        signal.disconnectSlot(a.slot);
        signal();  // nested: B, C
        log.push_back("nested done");
    });
    signal();
    EXPECT_EQ(log, (Log{"A", "B", "B", "C", "nested done", "C"}));
}

TEST(Signal, SlotConnectedDuringEmissionRunsOnlyIfTheCurrentSlotWasNotLast) {
    Log log;
    Signal<> signal;
    bool connected = false;
    signal.connect([&] {
        log.push_back("first");
        if (!connected) signal.connect([&] { log.push_back("added by first"); });
        connected = true;
    });
    signal.connect([&] { log.push_back("second"); });
    signal();
    EXPECT_EQ(log, (Log{"first", "second", "added by first"}));

    Log lastLog;
    Signal<> other;
    bool added = false;
    other.connect([&] {
        lastLog.push_back("only");
        if (!added) other.connect([&] { lastLog.push_back("added by last"); });
        added = true;
    });
    other();
    EXPECT_EQ(lastLog, (Log{"only"}));
    other();
    EXPECT_EQ(lastLog, (Log{"only", "only", "added by last"}));
}

TEST(Signal, SlotDestroyingTheNextReceiverSkipsIt) {
    Log log;
    Signal<int> signal;
    auto next = std::make_unique<Receiver>(&log, "next");
    signal.connect([&](int) {
        log.push_back("killer");
        next.reset();
    });
    signal.connect(next.get(), &Receiver::one);
    Receiver after(&log, "after");
    signal.connect(&after, &Receiver::one);
    signal(2);
    EXPECT_EQ(log, (Log{"killer", "after.one 2"}));
}

struct Owner : GuardedObject {
    Signal<> changed;
};

TEST(Signal, SlotDestroyingTheSignalsOwnerEndsTheEmissionQuietly) {
    Log log;
    auto* owner = new Owner;
    owner->changed.connect([&log] { log.push_back("before"); });
    owner->changed.connect([&log, owner] {
        log.push_back("deleter");
        delete owner;
    });
    owner->changed.connect([&log] { log.push_back("after"); });
    owner->changed();
    EXPECT_EQ(log, (Log{"before", "deleter"}));
}

TEST(Signal, SlotDestroyingTheSignalFromANestedEmissionStopsBothEmissions) {
    Log log;
    auto* owner = new Owner;
    int depth = 0;
    owner->changed.connect([&] {
        log.push_back("slot " + std::to_string(depth));
        if (depth++ == 0)
            owner->changed();
        else
            delete owner;
    });
    owner->changed.connect([&log] { log.push_back("never"); });
    owner->changed();
    EXPECT_EQ(log, (Log{"slot 0", "slot 1"}));
}

TEST(Signal, SlotThatDisconnectsItselfStaysAliveUntilItsCallReturns) {
    Signal<> signal;
    SignalConnection self;
    std::string seen;
    struct Functor {
        SignalConnection* self;
        std::string* seen;
        std::string text = std::string(64, 'x');  // heap-allocated: a freed slot is caught by the sanitizer
        void operator()() {
            self->disconnect();
            *seen = text;
        }
    };
    self = signal.connect(Functor{&self, &seen});
    signal();
    EXPECT_EQ(seen, std::string(64, 'x'));
    EXPECT_FALSE(self.isConnected());
    seen.clear();
    signal();
    EXPECT_TRUE(seen.empty());
}

TEST(Signal, DisconnectingAReceiverKeepsTheOthersInOrder) {
    Log log;
    Receiver a(&log, "a"), b(&log, "b");
    Signal<int> signal;
    signal.connect(&a, &Receiver::one);
    signal.connect(&b, &Receiver::one);
    signal.connect(&a, &Receiver::none);
    signal.connect(&b, &Receiver::none);
    signal.connect([&log] { log.push_back("free"); });
    signal.disconnect(&a);
    signal(3);
    EXPECT_EQ(log, (Log{"b.one 3", "b.none", "free"}));
}

TEST(Signal, SlotThatThrowsEndsTheEmissionAndLeavesTheSignalUsable) {
    Log log;
    Signal<> signal;
    bool fail = true;
    signal.connect([&] {
        log.push_back("thrower");
        if (fail) throw std::runtime_error("slot failed");
    });
    signal.connect([&log] { log.push_back("second"); });
    EXPECT_THROW(signal(), std::runtime_error);
    EXPECT_EQ(log, (Log{"thrower"}));
    EXPECT_FALSE(signal.impl()->isEmitting());
    fail = false;
    log.clear();
    signal();
    EXPECT_EQ(log, (Log{"thrower", "second"}));
}

TEST(Signal, ByValueArgumentsAreCopiedPerSlotAndReferencesShared) {
    Signal<std::wstring> byValue;
    std::vector<std::wstring> seen;
    byValue.connect([&](std::wstring& text) {
        seen.push_back(text);
        text = L"changed";
    });
    byValue.connect([&](std::wstring text) { seen.push_back(text); });
    byValue.connect(std::function<void(const String&)>([&](const String& text) { seen.push_back(text.ToStdWstring()); }));
    byValue(L"emitted");
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"emitted", L"emitted", L"emitted"}));

    Signal<int&> byReference;
    byReference.connect([](int& value) { value += 1; });
    byReference.connect([](int& value) { value *= 10; });
    int value = 1;
    byReference(value);
    EXPECT_EQ(value, 20);
}

TEST(SignalConnection, DisconnectsWhenDestroyedOrOverwritten) {
    int first = 0, second = 0;
    Signal<> signal;
    {
        SignalConnection connection = signal.connect([&first] { ++first; });
        signal();
        connection = signal.connect([&second] { ++second; });
        signal();
        SignalConnection moved(std::move(connection));
        signal();
    }
    signal();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    auto gone = std::make_unique<Signal<>>();
    SignalConnection outlives = gone->connect([] {});
    gone.reset();
    EXPECT_FALSE(outlives.isConnected());  // and its destruction touches nothing
}

TEST(SignalProxy, EmitsWhileTheSignalLivesAndNothingAfterwards) {
    int calls = 0;
    auto owner = std::make_unique<Owner>();
    owner->changed.connect([&calls] { ++calls; });
    SignalProxy<> proxy(owner->changed);
    proxy();
    EXPECT_EQ(calls, 1);
    owner.reset();
    EXPECT_TRUE(proxy.expired());
    proxy();
    EXPECT_EQ(calls, 1);
}

TEST(SignalProxy, SlotDestroyingTheOwnerDuringAProxyEmissionStopsIt) {
    Log log;
    auto* owner = new Owner;
    owner->changed.connect([&log, owner] {
        log.push_back("deleter");
        delete owner;
    });
    owner->changed.connect([&log] { log.push_back("after"); });
    SignalProxy<> proxy(owner->changed);
    proxy();
    EXPECT_EQ(log, (Log{"deleter"}));
    EXPECT_TRUE(proxy.expired());
}

}  // namespace
}  // namespace vorn
