// Script listeners of objects and native signals, driven through a fake
// script context: what is called, in which order, during and after changes
// made by the listeners themselves, and what is refused.
#include "app/scripting/base/ScriptEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::script {
namespace {

// A script value of the fake engine: a name and the life of its context.
class FakeValue : public ScriptHandle {
public:
    // In the initialiser the name inside the parentheses is the parameter, not the member. The
    // life flag is shared, not copied: clearing it once in the context makes all handles that hold
    // it report dead together.
    FakeValue(std::string name, std::shared_ptr<bool> contextAlive)
        : name(std::move(name)), alive(std::move(contextAlive)) {}
    bool isAlive() const override { return *alive; }
    // Equality goes by name, not by address, so a handle made afresh with context.value("ecu")
    // matches one stored earlier. A handle of another class fails the cast and is never the same,
    // even under an equal name.
    bool sameAs(const ScriptHandle& other) const override {
        auto* value = dynamic_cast<const FakeValue*>(&other);
        return value && value->name == name;
    }
    std::string name;
    std::shared_ptr<bool> alive;
};

using Log = std::vector<std::string>;

// A function that writes "<name>(<receiver>:<arguments>)" to the log and
// may run a side effect, as a script listener would.
class FakeFunction : public ScriptFunction {
public:
    // The log is held by reference and belongs to the context, so a function must not be called
    // after its FakeContext is destroyed.
    FakeFunction(std::string name, Log& log, std::shared_ptr<bool> alive)
        : name(std::move(name)), log(log), alive(std::move(alive)) {}
    bool isAlive() const override { return *alive; }
    bool sameAs(const ScriptHandle& other) const override {
        auto* f = dynamic_cast<const FakeFunction*>(&other);
        return f && f->name == name;
    }
    // With receiver "view1" and one argument "x", function "a" logs "a(view1:x)". A null receiver
    // or a handle of another class adds nothing, and several arguments are joined without a
    // separator.
    void call(const ScriptHandle* receiver, const ScriptArguments& arguments) override {
        std::string text = name + "(";
        if (auto* r = dynamic_cast<const FakeValue*>(receiver)) text += r->name;
        text += ":";
        for (const ScriptHandlePtr& a : arguments)
            if (auto* v = dynamic_cast<const FakeValue*>(a.get())) text += v->name;
        log.push_back(text + ")");
        // The effect runs after the entry is written, so the log keeps the order of the calls even
        // when an effect changes the listener list.
        if (effect) effect();
    }
    std::string name;
    Log& log;
    std::shared_ptr<bool> alive;
    std::function<void()> effect;
};

class FakeContext : public IScriptContext {
public:
    // The object's script ID becomes the receiver's name, which is how "view1" gets into the
    // logged calls. Each request makes a new handle, so identity rests on sameAs.
    ScriptHandlePtr scriptValueOf(ScriptEventSource& object) override {
        return std::make_shared<FakeValue>(std::string(object.scriptId().utf8_str()), alive);
    }
    std::shared_ptr<FakeFunction> function(const std::string& name) {
        return std::make_shared<FakeFunction>(name, log, alive);
    }
    ScriptHandlePtr value(const std::string& name) { return std::make_shared<FakeValue>(name, alive); }

    // Setting the pointed-to flag to false ends the context's life for its handles while the
    // FakeContext itself stays, so a test can still read its log afterwards.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    Log log;
};

class View : public ScriptEventSource {
public:
    // Only the pointer is kept, so the text must outlive the view; the tests pass string literals.
    // An empty ID stands for an object that scripts cannot address.
    explicit View(const char* id) : id(id) {}
    String fetchScriptId() override { return String(id); }
    const char* id;
};

// The member order matters: the registry is built on the context, so the context comes first and
// is destroyed last. The registry sits in a unique_ptr so that a test can end it early while the
// view lives on.
struct Fixture {
    FakeContext context;
    std::unique_ptr<ScriptEventRegistry> registry = std::make_unique<ScriptEventRegistry>(context);
    View view{"view1"};
    ScriptArguments args(const std::string& a) { return {context.value(a)}; }
};

// Turns the outcome of a call into text that can be compared in a table. Only ScriptEventError is
// caught; any other exception leaves this function and fails the test.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const ScriptEventError& e) {
        return std::string(e.message().utf8_str());
    }
    return "no error";
}

TEST(ScriptEventRegistry, RefusesANullObjectAnObjectWithoutIdAndAnEmptyEventName) {
    Fixture f;
    View anonymous("");
    auto fn = f.context.function("a");
    // The row with both a null object and an empty event name fixes the order of the checks: the
    // object is reported first. The last row is a valid call on an object without listeners, which
    // must pass quietly.
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"add, null", [&] { f.registry->addListener(nullptr, "change", fn); }, "View object is null"},
        {"add, no id", [&] { f.registry->addListener(&anonymous, "change", fn); }, "Object has no script ID"},
        {"add, no event", [&] { f.registry->addListener(&f.view, "", fn); }, "Event name is empty"},
        {"add, null and no event", [&] { f.registry->addListener(nullptr, "", fn); }, "View object is null"},
        {"remove, no id", [&] { f.registry->removeListener(&anonymous, "change", *fn); }, "Object has no script ID"},
        {"remove, no event", [&] { f.registry->removeListener(&f.view, "", *fn); }, "Event name is empty"},
        {"remove all of event, null", [&] { f.registry->removeAllListeners(nullptr, "change"); },
         "View object is null"},
        {"remove all of event, no event", [&] { f.registry->removeAllListeners(&f.view, ""); },
         "Event name is empty"},
        {"remove all, no id", [&] { f.registry->removeAllListeners(&anonymous); }, "Object has no script ID"},
        {"remove all, fine", [&] { f.registry->removeAllListeners(&f.view); }, "no error"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.call), c.message) << c.what;
    // Neither a refused add nor a removal for an object the registry does not know may leave an
    // entry behind.
    EXPECT_EQ(f.registry->objectCount(), 0u);
    EXPECT_FALSE(anonymous.hasScriptListener("change", f.registry.get()));
}

TEST(ScriptEventRegistry, AFunctionAddedTwiceIsCalledOncePerEventInTheOrderAdded) {
    Fixture f;
    auto a = f.context.function("a");
    auto b = f.context.function("b");
    f.registry->addListener(&f.view, "change", a);
    f.registry->addListener(&f.view, "change", b);
    // This is a new FakeFunction that equals the first only through sameAs. The count stays at 2
    // and a keeps its place ahead of b.
    f.registry->addListener(&f.view, "change", f.context.function("a"));  // the same function again
    EXPECT_EQ(f.registry->listenerCount(&f.view, "change"), 2u);
    f.view.dispatchScriptEvent("change", f.args("x"));
    f.view.dispatchScriptEvent("other", f.args("y"));
    EXPECT_EQ(f.context.log, (Log{"a(view1:x)", "b(view1:x)"}));
}

TEST(ScriptEventRegistry, ListenersChangingTheListDuringADispatchTakeEffectFromTheNextOne) {
    Fixture f;
    auto a = f.context.function("a");
    auto b = f.context.function("b");
    auto late = f.context.function("late");
    // a removes itself and adds late; b still runs in this dispatch.
    a->effect = [&] {
        // Both changes happen while the registry is calling a. The running dispatch still covers a
        // and b; afterwards the list is b, late, which gives the order of the second dispatch. The
        // lambda captures a by reference, since a copy of the pointer would make the function own
        // itself.
        f.registry->removeListener(&f.view, "change", *a);
        f.registry->addListener(&f.view, "change", late);
    };
    f.registry->addListener(&f.view, "change", a);
    f.registry->addListener(&f.view, "change", b);
    f.view.dispatchScriptEvent("change", f.args("1"));
    EXPECT_EQ(f.context.log, (Log{"a(view1:1)", "b(view1:1)"}));
    f.context.log.clear();
    f.view.dispatchScriptEvent("change", f.args("2"));
    EXPECT_EQ(f.context.log, (Log{"b(view1:2)", "late(view1:2)"}));
}

TEST(ScriptEventRegistry, RemovingTheLastListenerStopsTheObjectDispatchingTheEvent) {
    Fixture f;
    auto a = f.context.function("a");
    auto b = f.context.function("b");
    f.registry->addListener(&f.view, "change", a);
    // A second event of an object the registry already knows is dispatched too.
    f.registry->addListener(&f.view, "click", b);
    EXPECT_TRUE(f.view.hasScriptListener("change", f.registry.get()));
    EXPECT_TRUE(f.view.hasScriptListener("click", f.registry.get()));
    f.view.dispatchScriptEvent("click", {});
    EXPECT_EQ(f.context.log, (Log{"b(view1:)"}));

    // Removing a function that was never added must leave the real listener in place.
    f.registry->removeListener(&f.view, "change", *f.context.function("unknown"));
    EXPECT_TRUE(f.view.hasScriptListener("change", f.registry.get()));
    f.registry->removeListener(&f.view, "change", *a);
    EXPECT_FALSE(f.view.hasScriptListener("change", f.registry.get()));
    EXPECT_TRUE(f.view.hasScriptListener("click", f.registry.get()));

    // The listener is added again so that removal by event is tested on a filled list; the same is
    // done below for removal of the whole object, when click still has b.
    f.registry->addListener(&f.view, "change", a);
    f.registry->removeAllListeners(&f.view, "change");
    EXPECT_FALSE(f.view.hasScriptListener("change", f.registry.get()));
    EXPECT_EQ(f.registry->listenerCount(&f.view, "change"), 0u);

    f.registry->addListener(&f.view, "change", a);
    f.registry->removeAllListeners(&f.view);
    EXPECT_FALSE(f.view.hasScriptListener("change", f.registry.get()));
    EXPECT_FALSE(f.view.hasScriptListener("click", f.registry.get()));
    f.context.log.clear();
    f.view.dispatchScriptEvent("change", {});
    f.view.dispatchScriptEvent("click", {});
    EXPECT_TRUE(f.context.log.empty());
}

TEST(ScriptEventRegistry, NothingIsCalledIntoAContextOrForAnObjectThatIsGone) {
    Fixture f;
    FakeContext second;
    ScriptEventRegistry other(second);
    // One object can have listeners in two registries at once, each tied to its own context.
    other.addListener(&f.view, "change", second.function("s"));
    f.registry->addListener(&f.view, "change", f.context.function("a"));
    // The first context goes: the object drops its registry at the next
    // dispatch and calls only the live one.
    f.registry.reset();
    f.view.dispatchScriptEvent("change", {});
    EXPECT_TRUE(f.context.log.empty());
    EXPECT_EQ(second.log, (Log{"s(view1:)"}));

    // An object that is gone: a new one with its ID starts without listeners.
    second.log.clear();
    {
        // This view is destroyed at the end of the block while still registered, and its successor
        // reuses the ID "view2".
        View gone("view2");
        other.addListener(&gone, "change", second.function("old"));
    }
    View successor("view2");
    // Emitting straight through the registry bypasses the successor's own dispatch. Were the old
    // entry still found by ID, the log would hold "old(view2:)".
    other.emit(&successor, "change", {});
    EXPECT_TRUE(second.log.empty());
    other.addListener(&successor, "change", second.function("new"));
    successor.dispatchScriptEvent("change", {});
    EXPECT_EQ(second.log, (Log{"new(view2:)"}));

    // A function whose context has died is not called.
    second.log.clear();
    *second.alive = false;
    // Unlike the first context, whose registry was destroyed, this registry still exists and holds
    // the listener; only the life flag says that the call must not happen.
    successor.dispatchScriptEvent("change", {});
    EXPECT_TRUE(second.log.empty());
}

TEST(ScriptSignalConnections, RemovalMatchesObjectEventAndFunctionAndEndsTheConnections) {
    FakeContext context;
    Signal<int> rpm, load;
    ScriptSignalConnections connections;
    auto ecu = context.value("ecu");
    auto toValue = [&](int n) { return ScriptArguments{context.value(std::to_string(n))}; };
    auto connect = [&](Signal<int>& signal, const char* event, const char* function) {
        auto fn = context.function(function);
        // The function is passed twice: to the connection, which calls it, and to the entry, which
        // is compared when removing. The same goes for the ecu handle, as receiver and as key.
        connections.addConnection(ecu, event, connectSignalToScript(signal, ecu, fn, toValue), fn);
    };
    connect(rpm, "rpm", "a");
    connect(rpm, "rpm", "b");
    connect(load, "load", "c");
    rpm(1);
    load(2);
    EXPECT_EQ(context.log, (Log{"a(ecu:1)", "b(ecu:1)", "c(ecu:2)"}));

    // By object, event and function: only b goes.
    connections.removeConnections(*context.value("ecu"), "rpm", *context.function("b"));
    EXPECT_EQ(connections.size(), 2u);
    // By object and event: the other event's subscription stays.
    connections.removeConnections(*context.value("ecu"), "rpm");
    // An assertion that stops the test here, because the next line reads entry 0 and would be out
    // of range on an empty list.
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.entries()[0].event, "load");
    context.log.clear();
    // That rpm(3) logs nothing shows that removal ended the signal connection too, not just the
    // bookkeeping entry.
    rpm(3);
    load(4);
    EXPECT_EQ(context.log, (Log{"c(ecu:4)"}));
    // Another object's removal leaves the ECU's subscriptions.
    connections.removeConnections(*context.value("gauge"));
    EXPECT_EQ(connections.size(), 1u);
    connections.removeConnections(*context.value("ecu"));
    EXPECT_EQ(connections.size(), 0u);
    context.log.clear();
    load(5);
    EXPECT_TRUE(context.log.empty());
}

TEST(ScriptSignalConnections, EntriesWhoseContextIsGoneAreDroppedAndNeverCalled) {
    FakeContext gone, kept;
    Signal<int> rpm;
    ScriptSignalConnections connections;
    auto none = [](int) { return ScriptArguments{}; };
    auto add = [&](FakeContext& c, const char* name) {
        auto fn = c.function(name);
        auto ecu = c.value("ecu");
        connections.addConnection(ecu, "rpm", connectSignalToScript(rpm, ecu, fn, none), fn);
    };
    add(gone, "g");
    add(kept, "k");
    *gone.alive = false;
    // Both functions are still connected at this point, so g is kept from running by its context's
    // cleared flag alone.
    rpm(1);
    EXPECT_TRUE(gone.log.empty());
    EXPECT_EQ(kept.log, (Log{"k(ecu:)"}));
    // Any call sweeps the expired entry away.
    connections.removeConnections(*kept.value("nothing"));
    // No entry has a receiver named "nothing", so the drop from two entries to one comes from the
    // sweep and not from a match.
    EXPECT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections.entries()[0].function->sameAs(*kept.function("k")), true);
}

}  // namespace
}  // namespace vorn::script
