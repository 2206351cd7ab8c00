/*
 * Delivers events of the application's objects to script functions, with bookkeeping on both
 * sides. addListener stores the function in the registry's record of the object and enters the
 * registry in the object's own list; dispatchScriptEvent walks that list, and emit then calls the
 * functions. The two sides must change together, or events stop arriving or are sent to a registry
 * with no listener. Lists are copied on write, and a running dispatch holds the extra reference
 * that forces the copy. The signal connections at the end are a separate store.
 */
#include "app/scripting/base/ScriptEvents.h"

#include "framework/core/Translator.h"

#include <algorithm>

namespace vorn::script {

// An event has an entry here only while it has listeners. The value is what those listeners
// receive as "this".
struct ScriptEventRegistry::ObjectRecord {
    // Points at the Life member because ScriptEventSource itself is not a GuardedObject.
    GuardedPtr<ScriptEventSource::Life> object;
    ScriptHandlePtr value;
    std::map<std::string, std::shared_ptr<FunctionList>> events;
};

namespace {

// The list, unshared: copied first when a dispatch holds it too.
template <class List>
List& writable(std::shared_ptr<List>& list) {
    // A count of 1 means only the map holds the list, so it is changed in place. During a dispatch
    // the count is higher: the map's pointer moves to a fresh copy, and the dispatch keeps the old
    // list.
    if (list.use_count() > 1) list = std::make_shared<List>(*list);
    return *list;
}

}  // namespace

ScriptEventRegistry::ScriptEventRegistry(IScriptContext& context) : m_context(context) {}

ScriptEventRegistry::~ScriptEventRegistry() {
    // Objects that outlive the context stop dispatching to it.
    for (auto& [id, record] : m_objects)
        if (ScriptEventSource::Life* life = record->object.get()) life->owner->removeScriptListeners(this);
}

const String& ScriptEventRegistry::checkedId(ScriptEventSource* object) const {
    if (!object) throw ScriptEventError(tr("View object is null"));
    const String& id = object->scriptId();
    if (id.empty()) throw ScriptEventError(tr("Object has no script ID"));
    return id;
}

// Gives null only when no usable record exists and create is false; a stale record is erased even
// then. The pointer returned lasts until the record is erased, since the map owns it through a
// unique_ptr.
ScriptEventRegistry::ObjectRecord* ScriptEventRegistry::record(ScriptEventSource& object, bool create) {
    const String& id = object.scriptId();
    auto it = m_objects.find(id);
    // A record of an object that is gone (its ID now names another) is
    // dropped: its listeners belonged to the old object.
    if (it != m_objects.end() && it->second->object.get() != &object.m_life) {
        m_objects.erase(it);
        it = m_objects.end();
    }
    if (it != m_objects.end()) return it->second.get();
    if (!create) return nullptr;
    auto made = std::make_unique<ObjectRecord>();
    made->object = GuardedPtr<ScriptEventSource::Life>(&object.m_life);
    made->value = m_context.scriptValueOf(object);
    return m_objects.emplace(id, std::move(made)).first->second.get();
}

void ScriptEventRegistry::addListener(ScriptEventSource* object, const std::string& event,
                                      ScriptFunctionPtr function) {
    checkedId(object);
    if (event.empty()) throw ScriptEventError(tr("Event name is empty"));
    // An absent function leaves no trace, because the return comes before a record or subscription
    // is made.
    if (!function) return;
    ObjectRecord* r = record(*object, true);
    std::shared_ptr<FunctionList>& list = r->events[event];
    if (!list) list = std::make_shared<FunctionList>();
    // Every event with listeners is one the object dispatches here, also
    // the second and later events of an object already known.
    object->addScriptListener(event, this);
    // This check reads the shared list directly, so adding a function that is already there copies
    // nothing.
    for (const ScriptFunctionPtr& held : *list)
        if (held->sameAs(*function)) return;
    writable(list).push_back(std::move(function));
}

void ScriptEventRegistry::removeListener(ScriptEventSource* object, const std::string& event,
                                         const ScriptHandle& function) {
    checkedId(object);
    if (event.empty()) throw ScriptEventError(tr("Event name is empty"));
    ObjectRecord* r = record(*object, false);
    if (!r) return;
    auto it = r->events.find(event);
    if (it == r->events.end()) return;
    FunctionList& list = writable(it->second);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const ScriptFunctionPtr& held) { return held->sameAs(function); }),
               list.end());
    // The subscription ends only with the last function. The list lives in the entry erased next,
    // so it must not be used after that.
    if (!list.empty()) return;
    r->events.erase(it);
    object->removeScriptListener(event, this);
}

void ScriptEventRegistry::removeAllListeners(ScriptEventSource* object, const std::string& event) {
    checkedId(object);
    if (event.empty()) throw ScriptEventError(tr("Event name is empty"));
    // Only the event goes: the record stays with its script value and still counts in objectCount.
    if (ObjectRecord* r = record(*object, false)) r->events.erase(event);
    object->removeScriptListener(event, this);
}

void ScriptEventRegistry::removeAllListeners(ScriptEventSource* object) {
    checkedId(object);
    if (ObjectRecord* r = record(*object, false)) r->events.clear();
    // Runs even when there is no record, so the object is unsubscribed from this registry either
    // way.
    object->removeScriptListeners(this);
}

void ScriptEventRegistry::emit(ScriptEventSource* object, const std::string& event,
                               const ScriptArguments& arguments) {
    checkedId(object);
    if (event.empty()) throw ScriptEventError(tr("Event name is empty"));
    // Looks the record up directly instead of through record(), so an event makes no record and a
    // stale one is ignored, not erased.
    auto found = m_objects.find(object->scriptId());
    if (found == m_objects.end()) return;
    ObjectRecord& r = *found->second;
    if (!r.object || r.object.get() != &object->m_life) return;
    auto it = r.events.find(event);
    if (it == r.events.end()) return;
    // The copy keeps the list (and the value) as they were when the event
    // came, whatever the listeners change.
    const std::shared_ptr<FunctionList> list = it->second;
    // From here the loop uses only local copies, so a listener may erase the record or the event.
    // With A and B listening, B is still called when A removes it, while a C added by A waits for
    // the next event.
    const ScriptHandlePtr value = r.value;
    for (const ScriptFunctionPtr& function : *list)
        if (function->isAlive()) function->call(value.get(), arguments);
}

std::size_t ScriptEventRegistry::listenerCount(ScriptEventSource* object, const std::string& event) const {
    // Null is answered with 0 where the other operations throw. An empty ID finds nothing, since
    // addListener makes no record under one.
    if (!object) return 0;
    auto found = m_objects.find(object->scriptId());
    if (found == m_objects.end()) return 0;
    auto it = found->second->events.find(event);
    return it == found->second->events.end() ? 0 : it->second->size();
}

// ---- object side ----

ScriptEventSource::ScriptEventSource() = default;

ScriptEventSource::~ScriptEventSource() = default;

const String& ScriptEventSource::scriptId() {
    // An empty answer is not kept, so an object may get its ID later. Once set, the ID stays the
    // same, which the registries need because it is their key.
    if (m_scriptId.empty()) m_scriptId = fetchScriptId();
    return m_scriptId;
}

ScriptEventSource::RegistryList* ScriptEventSource::ownList(const std::string& event) {
    auto it = m_listening.find(event);
    // Null means that nobody listens; otherwise the list returned may be changed freely, even
    // during a dispatch.
    return it == m_listening.end() ? nullptr : &writable(it->second);
}

void ScriptEventSource::addScriptListener(const std::string& event, ScriptEventRegistry* registry) {
    // One entry per registry and event is the rule: a second would make emit call every function
    // twice for one event.
    if (!registry || hasScriptListener(event, registry)) return;
    std::shared_ptr<RegistryList>& list = m_listening[event];
    if (!list) list = std::make_shared<RegistryList>();
    writable(list).emplace_back(registry);
}

void ScriptEventSource::removeScriptListener(const std::string& event, ScriptEventRegistry* registry) {
    RegistryList* list = ownList(event);
    if (!list) return;
    // Registries that have died are dropped along with the one named. Removing an emptied event
    // lets dispatch return at its first lookup.
    std::erase_if(*list, [&](const GuardedPtr<ScriptEventRegistry>& r) { return !r || r.get() == registry; });
    if (list->empty()) m_listening.erase(event);
}

void ScriptEventSource::removeScriptListeners(ScriptEventRegistry* registry) {
    for (auto it = m_listening.begin(); it != m_listening.end();) {
        RegistryList& list = writable(it->second);
        std::erase_if(list, [&](const GuardedPtr<ScriptEventRegistry>& r) { return !r || r.get() == registry; });
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = list.empty() ? m_listening.erase(it) : std::next(it);
    }
}

bool ScriptEventSource::hasScriptListener(const std::string& event, const ScriptEventRegistry* registry) const {
    auto it = m_listening.find(event);
    if (it == m_listening.end()) return false;
    // A dead guard never matches, so asking with a null registry gives false.
    return std::any_of(it->second->begin(), it->second->end(),
                       [&](const GuardedPtr<ScriptEventRegistry>& r) { return r && r.get() == registry; });
}

void ScriptEventSource::dispatchScriptEvent(const std::string& event, const ScriptArguments& arguments) {
    auto it = m_listening.find(event);
    if (it == m_listening.end()) return;
    // This second reference makes a change during the loop work on a copy, and it keeps the list
    // alive if the object is destroyed meanwhile.
    const std::shared_ptr<RegistryList> list = it->second;
    // A listener may destroy this object: the guard tells.
    GuardedPtr<Life> self(&m_life);
    bool dead = false;
    for (const GuardedPtr<ScriptEventRegistry>& registry : *list) {
        // Tested before each registry, because emit is handed this and reads its ID.
        if (!self) return;
        if (ScriptEventRegistry* r = registry.get())
            r->emit(this, event, arguments);
        else
            dead = true;
    }
    // The members may be touched again only if the object survived its last listener.
    if (!dead || !self) return;
    // Looked up afresh, since listeners may have removed the event or replaced its list; the
    // iterator from the start may no longer be valid.
    if (RegistryList* own = ownList(event)) {
        std::erase_if(*own, [](const GuardedPtr<ScriptEventRegistry>& r) { return !r; });
        if (own->empty()) m_listening.erase(event);
    }
}

// ---- native signals ----

void ScriptSignalConnections::addConnection(ScriptHandlePtr object, std::string event, SignalConnection connection,
                                            ScriptFunctionPtr function) {
    // The predicate matches nothing, but erase still drops expired entries, so dead subscriptions
    // do not pile up as new ones are added.
    erase([](const Entry&) { return false; });
    m_entries.push_back(Entry{std::move(object), std::move(event), std::move(connection), std::move(function)});
}

void ScriptSignalConnections::erase(const std::function<bool(const Entry&)>& matches) {
    std::erase_if(m_entries, [&](const Entry& e) {
        // Expiry is decided first and cuts off the call to matches, so the predicates below may
        // dereference object and function without a test. An entry with a null handle counts as
        // expired.
        const bool expired = !e.object || !e.function || !e.object->isAlive() || !e.function->isAlive();
        return expired || matches(e);
    });
}

void ScriptSignalConnections::removeConnections(const ScriptHandle& object) {
    erase([&](const Entry& e) { return e.object->sameAs(object); });
}

void ScriptSignalConnections::removeConnections(const ScriptHandle& object, const std::string& event) {
    erase([&](const Entry& e) { return e.object->sameAs(object) && e.event == event; });
}

void ScriptSignalConnections::removeConnections(const ScriptHandle& object, const std::string& event,
                                                const ScriptHandle& function) {
    // All three parts must agree: the same function connected to another event of the object keeps
    // that connection.
    erase([&](const Entry& e) { return e.object->sameAs(object) && e.event == event && e.function->sameAs(function); });
}

}  // namespace vorn::script
