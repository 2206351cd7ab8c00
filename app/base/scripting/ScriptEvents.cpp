/*
 * Delivers view events and signal emissions to script functions through two registries that have
 * to agree. A view keeps, per event, the contexts that want it; a context keeps, per view ID and
 * event, the listeners to call. An emission goes from the view to its subscribed contexts, each of
 * which looks up its own record and calls the listeners in it. Lists are shared with running
 * emissions and copied before a change, so scripts may add or remove listeners while being called.
 * Signal connections sit in a separate list of the context, tied weakly to a script object, and
 * endEvents empties both registries while the isolate still exists.
 */
#include "app/base/scripting/ScriptEvents.h"

#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <unordered_map>

namespace jscript {

namespace {

// The list, unshared: copied first when an emission holds it too.
template <class List>
List& writableList(std::shared_ptr<List>& list) {
    // An emission keeps a second shared_ptr to the list it walks, so a count above 1 means that
    // changing it in place would invalidate that loop's iterators. The copy replaces the caller's
    // pointer and the emission keeps the old list. A null pointer, as a map's operator[] leaves
    // it, becomes an empty list.
    if (!list)
        list = std::make_shared<List>();
    else if (list.use_count() > 1)
        list = std::make_shared<List>(*list);
    return *list;
}

// An empty handle stands for "not a function", so callers test one condition for both a missing
// and a wrong value.
v8::Local<v8::Function> functionOf(v8::Local<v8::Value> value) {
    if (value.IsEmpty() || !value->IsFunction()) return v8::Local<v8::Function>();
    return value.As<v8::Function>();
}

}  // namespace

// ---- the listener ----

JSEventListener::JSEventListener(v8::Isolate* isolate, v8::Local<v8::Function> function) : m_isolate(isolate) {
    // An empty function leaves both the handle and the context unset, and call() then does
    // nothing.
    if (function.IsEmpty()) return;
    m_function.Reset(isolate, function);
    v8::Local<v8::Context> created;
    // The context is taken from where the function was created, not from the one entered now, so a
    // function handed over from another context is still run and reported in its own.
    if (function->GetCreationContext().ToLocal(&created)) m_context = vorn::GuardedPtr<Context>(Context::of(created));
}

// Compares object identity, not source text: two closures made from the same line of script are
// different listeners. Two empty functions count as equal, so a caller that passes an empty handle
// must not take a match for a real function.
bool JSEventListener::holds(v8::Local<v8::Function> function) const {
    if (m_function.IsEmpty() || function.IsEmpty()) return m_function.IsEmpty() && function.IsEmpty();
    return m_function.Get(m_isolate) == function;
}

void JSEventListener::call(int argc, v8::Local<v8::Value>* argv) {
    Context* context = m_context.get();
    // The guarded pointer turns null once the context is gone, so a listener still held by a
    // snapshot or a signal slot is skipped instead of running in a dead context.
    if (!context || m_function.IsEmpty()) return;
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Function> function = m_function.Get(m_isolate);
    v8::Local<v8::Context> created;
    if (!function->GetCreationContext().ToLocal(&created)) return;
    v8::Context::Scope entered(created);
    // Declared before the TryCatch and so destroyed after it: a termination is cleared only after
    // the error has been reported below.
    ScriptRunScope running(m_isolate);
    v8::TryCatch tryCatch(m_isolate);
    // The result is dropped, and an exception stays in the TryCatch, so one failing listener does
    // not keep the next from being called. With null as receiver a strict function sees null as
    // "this", a sloppy one its global object.
    v8::MaybeLocal<v8::Value> ignored = function->Call(created, v8::Null(m_isolate), argc, argv);
    (void)ignored;
    reportScriptError(context, tryCatch, nullptr);
}

// Converts the arguments inside the function's own context and then hands over to the overload
// above, which enters the same scopes again; nesting them is harmless. The handle scope here has
// to outlive that call, since it owns the converted values.
void JSEventListener::call(const std::vector<vorn::Variant>& arguments) {
    if (isDead()) return;
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Local<v8::Context> created;
    if (!m_function.Get(m_isolate)->GetCreationContext().ToLocal(&created)) return;
    v8::Context::Scope entered(created);
    std::vector<v8::Local<v8::Value>> values;
    values.reserve(arguments.size());
    for (const vorn::Variant& argument : arguments) values.push_back(variantToValue(argument, m_isolate));
    call(int(values.size()), values.data());
}

JSEventListenerPtr makeEventListener(v8::Isolate* isolate, v8::Local<v8::Value> handler) {
    v8::Local<v8::Function> function = functionOf(handler);
    // Refused here, at registration, where the calling script can still be told; a listener
    // without a function would merely stay silent at every emission.
    if (function.IsEmpty()) throw ScriptEventError(vorn::tr("Invalid argument"));
    return std::make_shared<JSEventListener>(isolate, function);
}

// ---- the context's records ----

using ContextListenerList = std::vector<JSEventListenerPtr>;

// What one context holds for one view: its listeners per event name, in the order they were added,
// which is also the order of the calls.
struct ContextViewListeners {
    vorn::GuardedPtr<ScriptEventSource::Life> view;
    // A strong handle: the script object cannot be collected while the record exists, even when no
    // script refers to it any more.
    v8::Global<v8::Object> scriptObject;
    std::map<std::string, std::shared_ptr<ContextListenerList>> events;
};

// One signal connected to one script function. The listener is shared, because the slot may hold
// it as well and may outlive this record.
struct ContextSignalConnection {
    v8::Global<v8::Object> target;  // weak: the script object may be collected
    std::string event;
    vorn::SignalConnection connection;
    JSEventListenerPtr listener;
};

// The event state of one context. Views are keyed by script ID, and an ID can be used again by a
// later view, so a lookup has to go through recordOf, which also compares the view itself.
struct ContextEvents {
    std::unordered_map<std::string, std::unique_ptr<ContextViewListeners>> objects;
    std::vector<std::unique_ptr<ContextSignalConnection>> connections;
};

// Deleting needs the complete type, which is defined just above; code that sees only the
// declaration can own the pointer through this deleter.
void ContextEventsDeleter::operator()(ContextEvents* events) const { delete events; }

// Made on the first registration. Lookups and removals pass m_events.get() instead, so that asking
// about a context without listeners creates nothing.
ContextEvents& Context::events() {
    if (!m_events) m_events.reset(new ContextEvents);
    return *m_events;
}

// Has to run while the isolate is alive, since it resets V8 handles. A second call finds m_events
// null and returns.
void Context::endEvents() {
    if (!m_events) return;
    for (auto& [id, record] : m_events->objects) {
        // Views that outlive the context stop telling it.
        if (ScriptEventSource::Life* life = record->view.get()) life->owner->unsubscribeScriptEvents(this);
        // Dropping the lists would not be enough: an emission under way may share the listeners
        // through its snapshot, so each one is told to let go of its function.
        for (auto& [event, list] : record->events)
            for (const JSEventListenerPtr& listener : *list) listener->release();
        record->scriptObject.Reset();
    }
    // A slot may outlive the context in its signal: its function goes now,
    // while the isolate exists.
    for (const std::unique_ptr<ContextSignalConnection>& record : m_events->connections) {
        // Disconnected before the release, so the signal has stopped calling the slot by the time
        // its function goes.
        record->connection.disconnect();
        record->listener->release();
        record->target.Reset();
    }
    m_events.reset();
}

namespace {

// Gives the registry key of a view, throwing for a null view or an empty ID. The listener methods
// call it before they change anything, so a refused call leaves both registries as they were.
std::string checkedId(ScriptEventSource* view) {
    if (!view) throw ScriptEventError(vorn::tr("View object is null"));
    std::string id = view->scriptEventId();
    if (id.empty()) throw ScriptEventError(vorn::tr("Object has no script ID"));
    return id;
}

void checkEvent(const std::string& event) {
    if (event.empty()) throw ScriptEventError(vorn::tr("Event name is empty"));
}

// The record of that view, or null; one made for another (or a gone) view
// with the same ID does not count.
ContextViewListeners* recordOf(ContextEvents* events, const std::string& id, ScriptEventSource* view) {
    if (!events) return nullptr;
    auto found = events->objects.find(id);
    if (found == events->objects.end()) return nullptr;
    ScriptEventSource::Life* life = found->second->view.get();
    // The guard tells a reused ID apart: if a view with ID "a" was destroyed and a new one takes
    // "a", the old record's life is null and the new view gets no record. Comparing the owner does
    // the same for two living views.
    return life && life->owner == view ? found->second.get() : nullptr;
}

}  // namespace

void Context::addEventListener(ScriptEventSource* view, v8::Local<v8::Object> scriptObject, const std::string& event,
                               v8::Local<v8::Value> function) {
    const std::string id = checkedId(view);
    checkEvent(event);
    v8::Local<v8::Function> handler = functionOf(function);
    if (handler.IsEmpty()) throw ScriptEventError(vorn::tr("Invalid argument"));
    // Repeated for every added listener, which costs only a lookup: the view keeps a context once
    // per event, however many functions listen. All checks that can refuse the arguments stand
    // above this line.
    view->subscribeScriptEvent(event, this);
    ContextEvents& all = events();
    ContextViewListeners* record = recordOf(&all, id, view);
    if (!record) {
        // A record left by a view that is gone (or another with that ID) is
        // replaced: the new view starts without listeners.
        auto made = std::make_unique<ContextViewListeners>();
        made->view = vorn::GuardedPtr<ScriptEventSource::Life>(&view->life());
        if (!scriptObject.IsEmpty()) made->scriptObject.Reset(m_isolate, scriptObject);
        record = made.get();
        // Assigning over an old record destroys it together with its listeners and its hold on the
        // former script object.
        all.objects[id] = std::move(made);
    }
    std::shared_ptr<ContextListenerList>& list = record->events[event];
    // The same function added twice for an event is kept, and called, once. The list is null when
    // operator[] has just made the entry.
    if (list && std::any_of(list->begin(), list->end(),
                            [&](const JSEventListenerPtr& listener) { return listener->holds(handler); }))
        return;
    // During an emission of this event the new listener goes into a copy, so it is first called at
    // the next emission.
    writableList(list).push_back(std::make_shared<JSEventListener>(m_isolate, handler));
}

void Context::removeEventListener(ScriptEventSource* view, const std::string& event, v8::Local<v8::Value> function) {
    const std::string id = checkedId(view);
    checkEvent(event);
    ContextViewListeners* record = recordOf(m_events.get(), id, view);
    if (!record) return;
    auto found = record->events.find(event);
    if (found == record->events.end()) return;
    // A value that is not a function gives an empty handle, which equals no listener holding a
    // function, so the list stays as it is.
    v8::Local<v8::Function> handler = functionOf(function);
    ContextListenerList& list = writableList(found->second);
    auto match = std::find_if(list.begin(), list.end(),
                              [&](const JSEventListenerPtr& listener) { return listener->holds(handler); });
    if (match != list.end()) list.erase(match);
    // The view is told only when the last listener has gone; until then the context still needs
    // the event. Erasing the entry ends the life of the list reference, which must not be used
    // afterwards.
    if (list.empty()) {
        record->events.erase(found);
        view->unsubscribeScriptEvent(event, this);
    }
}

// Drops the listeners of one event together with the subscription. An emission already running
// still holds its snapshot and calls them to the end.
void Context::removeEventListeners(ScriptEventSource* view, const std::string& event) {
    const std::string id = checkedId(view);
    checkEvent(event);
    ContextViewListeners* record = recordOf(m_events.get(), id, view);
    if (!record) return;
    record->events.erase(event);
    view->unsubscribeScriptEvent(event, this);
}

void Context::removeAllEventListeners(ScriptEventSource* view) {
    const std::string id = checkedId(view);
    ContextViewListeners* record = recordOf(m_events.get(), id, view);
    if (!record) return;
    // The record itself stays, with its script object, and is used again when a listener is added
    // to the same view later.
    record->events.clear();
    view->unsubscribeScriptEvents(this);
}

void Context::emitEvent(ScriptEventSource* view, const std::string& event, int argc, v8::Local<v8::Value>* argv) {
    const std::string id = checkedId(view);
    checkEvent(event);
    ContextViewListeners* record = recordOf(m_events.get(), id, view);
    if (!record) return;
    auto found = record->events.find(event);
    if (found == record->events.end()) return;
    // Holding the list makes writableList copy it. With listeners A and B, where A removes B and
    // adds C, the entry becomes a new list of A and C, while this loop still calls B and leaves C
    // for the next emission.
    const std::shared_ptr<ContextListenerList> snapshot = found->second;
    // Guards the view, not the context's record: the loop touches only the snapshot, so the record
    // may vanish during a call.
    vorn::GuardedPtr<ScriptEventSource::Life> alive(&view->life());
    for (const JSEventListenerPtr& listener : *snapshot) {
        if (!alive) return;  // a listener destroyed the view
        listener->call(argc, argv);
    }
}

void Context::emitEvent(ScriptEventSource* view, const std::string& event,
                        const std::vector<vorn::Variant>& arguments) {
    const std::string id = checkedId(view);
    checkEvent(event);
    // Tested before the conversion, so a view without a record costs no script values. The
    // overload called below looks the record up again.
    if (!recordOf(m_events.get(), id, view)) return;
    v8::Isolate::Scope isolateScope(m_isolate);
    v8::HandleScope scope(m_isolate);
    v8::Context::Scope entered(localContext());
    std::vector<v8::Local<v8::Value>> values;
    values.reserve(arguments.size());
    // Converted once for all listeners of this context: when an argument becomes an object, a
    // change made to it by one listener is seen by the next.
    for (const vorn::Variant& argument : arguments) values.push_back(variantToValue(argument, m_isolate));
    emitEvent(view, event, int(values.size()), values.data());
}

// Unlike the methods above it does not throw: a null view, an unknown ID and an event without
// listeners all count 0.
size_t Context::eventListenerCount(ScriptEventSource* view, const std::string& event) const {
    if (!view) return 0;
    ContextViewListeners* record = recordOf(m_events.get(), view->scriptEventId(), view);
    if (!record) return 0;
    auto found = record->events.find(event);
    return found == record->events.end() ? 0 : found->second->size();
}

// ---- signal connections ----

void Context::addEventConnection(v8::Local<v8::Object> target, std::string event, vorn::SignalConnection connection,
                                 std::shared_ptr<JSEventListener> listener) {
    auto record = std::make_unique<ContextSignalConnection>();
    if (!target.IsEmpty()) {
        record->target.Reset(m_isolate, target);
        // Weak without a callback: when the script object is collected V8 empties the handle, and
        // deadConnection recognises the record by that. A strong handle would keep the target
        // alive as long as the connection.
        record->target.SetWeak();
    }
    record->event = std::move(event);
    record->connection = std::move(connection);
    record->listener = std::move(listener);
    events().connections.push_back(std::move(record));
}

namespace {

// A record is finished as soon as one of its parts is: target collected, signal disconnected, or
// listener missing or dead.
bool deadConnection(const ContextSignalConnection& record) {
    return record.target.IsEmpty() || !record.connection.isConnected() || !record.listener ||
           record.listener->isDead();
}

// Shared by the three removals, which differ only in the matcher. Every pass also sweeps out
// finished records of other targets, even when the given target is empty.
template <class Matches>
void eraseConnections(ContextEvents* events, v8::Isolate* isolate, v8::Local<v8::Object> target, Matches matches) {
    if (!events) return;
    std::erase_if(events->connections, [&](const std::unique_ptr<ContextSignalConnection>& record) {
        // Must come first: past this test the target handle is not empty and the listener is not
        // null, which the comparison and the matchers rely on.
        if (deadConnection(*record)) return true;
        return !target.IsEmpty() && record->target.Get(isolate) == target && matches(*record);
    });
}

}  // namespace

void Context::removeEventConnections(v8::Local<v8::Object> target) {
    eraseConnections(m_events.get(), m_isolate, target, [](const ContextSignalConnection&) { return true; });
}

void Context::removeEventConnections(v8::Local<v8::Object> target, const std::string& event) {
    eraseConnections(m_events.get(), m_isolate, target,
                     [&](const ContextSignalConnection& record) { return record.event == event; });
}

void Context::removeEventConnections(v8::Local<v8::Object> target, const std::string& event,
                                     v8::Local<v8::Value> function) {
    // A missing function matches no live record.
    v8::Local<v8::Function> handler = functionOf(function);
    eraseConnections(m_events.get(), m_isolate, target, [&](const ContextSignalConnection& record) {
        return record.event == event && !handler.IsEmpty() && record.listener->holds(handler);
    });
}

// Finished records count too until the next removal sweeps them out, so the number can be higher
// than that of the live connections.
size_t Context::eventConnectionCount() const { return m_events ? m_events->connections.size() : 0; }

// ---- the view side ----

ScriptEventSource::ScriptEventSource() = default;

// No context is told. Their guards on m_life become null with the object, and a record left behind
// is ignored by recordOf until it is replaced or the context ends.
ScriptEventSource::~ScriptEventSource() = default;

void ScriptEventSource::subscribeScriptEvent(const std::string& event, Context* context) {
    // Keeps one entry per context; a second would make each emission call all of that context's
    // listeners twice.
    if (hasScriptSubscriber(event, context)) return;
    writableList(m_subscribers[event]).push_back(vorn::GuardedPtr<Context>(context));
}

void ScriptEventSource::unsubscribeScriptEvent(const std::string& event, Context* context) {
    auto found = m_subscribers.find(event);
    if (found == m_subscribers.end()) return;
    ContextList& list = writableList(found->second);
    // Also drops contexts that have died, whichever context was asked for.
    std::erase_if(list, [context](const vorn::GuardedPtr<Context>& c) { return !c.get() || c.get() == context; });
    // No empty list is left in the map, so finding an entry means that the event has had a
    // subscriber not yet removed.
    if (list.empty()) m_subscribers.erase(found);
}

void ScriptEventSource::unsubscribeScriptEvents(Context* context) {
    // The names are copied first because unsubscribeScriptEvent may erase the entry it works on,
    // which would invalidate an iterator over the map.
    std::vector<std::string> names;
    for (const auto& entry : m_subscribers) names.push_back(entry.first);
    for (const std::string& name : names) unsubscribeScriptEvent(name, context);
}

bool ScriptEventSource::hasScriptSubscriber(const std::string& event, const Context* context) const {
    auto found = m_subscribers.find(event);
    if (found == m_subscribers.end()) return false;
    // The null test matters: without it a null context would match the guard of any dead one.
    return std::any_of(found->second->begin(), found->second->end(),
                       [context](const vorn::GuardedPtr<Context>& c) { return c.get() && c.get() == context; });
}

void ScriptEventSource::emitScriptEvent(const std::string& event, const std::vector<vorn::Variant>& arguments) {
    // Capturing by reference is enough, since the function is called only before
    // emitScriptEventWith returns. Each context converts the arguments for itself.
    emitScriptEventWith(event, [this, &event, &arguments](Context& context) { context.emitEvent(this, event, arguments); });
}

void ScriptEventSource::emitScriptEventWith(const std::string& event, const std::function<void(Context&)>& emit) {
    auto found = m_subscribers.find(event);
    if (found == m_subscribers.end()) return;
    if (scriptEventId().empty()) return;  // the ID went: no registry can name the view
    // A context that unsubscribes during the emission is still visited, but its emitEvent then
    // finds no listeners and returns. One that is destroyed meanwhile shows up as null when its
    // turn comes.
    const std::shared_ptr<ContextList> snapshot = found->second;
    vorn::GuardedPtr<Life> alive(&m_life);
    bool anyDead = false;
    for (const vorn::GuardedPtr<Context>& subscriber : *snapshot) {
        Context* context = subscriber.get();
        if (!context) {
            anyDead = true;
            continue;
        }
        emit(*context);
        // Every member is off limits once the view is gone, so the sweep below is skipped too.
        if (!alive) return;  // a listener destroyed the view
    }
    if (!anyDead) return;
    // Looked up afresh, because a listener may have unsubscribed the last context and erased the
    // entry, leaving the first iterator invalid.
    auto again = m_subscribers.find(event);
    if (again == m_subscribers.end()) return;
    // The snapshot is still held here, so an unchanged list is copied before the dead entries are
    // removed; an outer emission of the same event keeps its own list as well.
    ContextList& list = writableList(again->second);
    std::erase_if(list, [](const vorn::GuardedPtr<Context>& c) { return !c.get(); });
    if (list.empty()) m_subscribers.erase(again);
}

// ---- the ECU's events and their arguments ----

EcuScriptEvent ecuScriptEvent(const std::string& name) {
    // The script-side spellings, matched whole and with case: "changed" alone fits none of them,
    // although several begin with it.
    static const std::pair<const char*, EcuScriptEvent> names[] = {
        {"calReset", EcuScriptEvent::CalReset},
        {"scalingChanged", EcuScriptEvent::ScalingChanged},
        {"commsStatusChanged", EcuScriptEvent::CommsStatusChanged},
        {"dynamicNamesChanged", EcuScriptEvent::DynamicNamesChanged},
        {"change", EcuScriptEvent::Change},
        {"changed_cal", EcuScriptEvent::ChangedCal},
        {"changed_volatile", EcuScriptEvent::ChangedVolatile},
        {"changed_details", EcuScriptEvent::ChangedDetails},
        {"changed_cal_details", EcuScriptEvent::ChangedCalDetails},
        {"changed_volatile_details", EcuScriptEvent::ChangedVolatileDetails},
        {"changed_logmap", EcuScriptEvent::ChangedLogMap},
    };
    for (const auto& [text, event] : names)
        if (name == text) return event;
    vorn::logging::warning(vorn::String(L"Scripting: Ecu::addListener: Invalid event name") +
                           vorn::String::FromUTF8(name.c_str()));
    // An unknown name is logged and answered with Invalid, not thrown, so the caller has to test
    // for it.
    return EcuScriptEvent::Invalid;
}

// Makes an array of [size, address] or [size, address, extension] arrays: size 4 at address 4096
// gives [4, 4096], and with extension 2 [4, 4096, 2]. An extension of 0 is left out, so scripts
// have to look at the length. Needs an entered context and an open handle scope.
v8::Local<v8::Array> changeDetailsToScript(v8::Isolate* isolate, const std::vector<vorncom::ChangeDetail>& changes) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> list = v8::Array::New(isolate, int(changes.size()));
    for (size_t i = 0; i < changes.size(); ++i) {
        const vorncom::ChangeDetail& change = changes[i];
        const bool extended = change.extension != 0;
        v8::Local<v8::Array> element = v8::Array::New(isolate, extended ? 3 : 2);
        bool stored = element->Set(context, 0, v8::Integer::NewFromUnsigned(isolate, uint32_t(change.size))).IsJust();
        // Made from an unsigned value, so an address of 0x80000000 reaches the script as
        // 2147483648 and not as a negative number.
        stored = element->Set(context, 1, v8::Integer::NewFromUnsigned(isolate, uint32_t(change.address))).IsJust() &&
                 stored;
        // Only the low 16 bits are passed on, read as unsigned: -1 would arrive as 65535.
        if (extended)
            stored = element->Set(context, 2, v8::Integer::New(isolate, int32_t(uint16_t(change.extension)))).IsJust() &&
                     stored;
        // A store fails when an exception or a termination is pending, so going on would be
        // pointless. The array still goes back at its full length, with holes from this element
        // on.
        if (!stored || list->Set(context, uint32_t(i), element).IsNothing()) break;
    }
    return list;
}

// Spreads the bits of a status word over named booleans. "connecting" is derived: the word 0x01
// gives active and connecting, 0x03 gives active and identified with connecting false, and 0x02
// alone gives only identified.
v8::Local<v8::Object> commsStatusToScript(v8::Isolate* isolate, uint32_t word) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> status = v8::Object::New(isolate);
    const bool connected = (word & 0x01) != 0;
    const std::pair<const char*, bool> flags[] = {
        {"active", connected},
        {"connecting", connected && (word & 0x02) == 0},
        {"identified", (word & 0x02) != 0},
        {"secured", (word & 0x04) != 0},
        {"errors", (word & 0x08) != 0},
        {"offline", (word & 0x10) != 0},
    };
    for (const auto& [name, set] : flags)
        if (status->Set(context, toV8String(isolate, name), v8::Boolean::New(isolate, set)).IsNothing()) break;
    return status;
}

void connectSignalToJsEvent(Context& context, v8::Local<v8::Object> target, const std::string& event,
                            const vorn::Signal<>& signal, v8::Local<v8::Value> handler) {
    connectSignalToJsEvent(context, target, event, signal, handler, noScriptArguments());
}

void connectSignalToJsEvent1(Context& context, v8::Local<v8::Object> target, const std::string& event,
                             const vorn::Signal<int>& signal, v8::Local<v8::Value> handler) {
    // The emitted number becomes the handler's single argument.
    connectSignalToJsEvent(context, target, event, signal, handler, [](v8::Isolate* isolate, int value) {
        return std::vector<v8::Local<v8::Value>>{v8::Integer::New(isolate, value)};
    });
}

void connectSignalToJsEvent1(Context& context, v8::Local<v8::Object> target, const std::string& event,
                             const vorn::Signal<std::string>& signal, v8::Local<v8::Value> handler) {
    connectSignalToJsEvent(context, target, event, signal, handler, [](v8::Isolate* isolate, std::string text) {
        // Passed as a C string, so the text ends at its first zero character.
        return std::vector<v8::Local<v8::Value>>{toV8String(isolate, text.c_str())};
    });
}

// Takes the same signal type as the variant below but drops the change list: the handler learns
// that something changed, not what.
void connectCalChangeSignalToJsEvent(Context& context, v8::Local<v8::Object> target, const std::string& event,
                                     const ChangeSignal& signal, v8::Local<v8::Value> handler) {
    connectSignalToJsEvent(context, target, event, signal, handler, noScriptArguments());
}

void connectCalChangeDetailsSignalToJsEvent(Context& context, v8::Local<v8::Object> target,
                                            const std::string& event, const ChangeSignal& signal,
                                            v8::Local<v8::Value> handler) {
    // The handler gets one argument, the array of all changes, not one argument per change. The
    // converter asks for the current context, so one must be entered when it runs.
    connectSignalToJsEvent(context, target, event, signal, handler,
                           [](v8::Isolate* isolate, const std::vector<vorncom::ChangeDetail>& changes) {
                               return std::vector<v8::Local<v8::Value>>{changeDetailsToScript(isolate, changes)};
                           });
}

}  // namespace jscript
