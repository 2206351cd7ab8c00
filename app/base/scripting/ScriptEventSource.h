#pragma once
// The view side of the views' script events: a view keeps, per event, the
// script contexts whose listeners want it, and calls them when the event
// happens (jscript::Context::emitEvent, ScriptEvents.h). Kept free of the
// engine's headers, since every view includes it. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jscript {

class Context;

// The view side, mixed into the application's views.
class ScriptEventSource {
public:
    ScriptEventSource();
    virtual ~ScriptEventSource();
    ScriptEventSource(const ScriptEventSource&) = delete;
    ScriptEventSource& operator=(const ScriptEventSource&) = delete;

    // The key of the contexts' registries; empty: none.
    virtual std::string scriptEventId() = 0;

    void subscribeScriptEvent(const std::string& event, Context* context);
    void unsubscribeScriptEvent(const std::string& event, Context* context);
    void unsubscribeScriptEvents(Context* context);
    bool hasScriptSubscriber(const std::string& event, const Context* context) const;

    // Calls Context::emitEvent of every live context subscribed to the
    // event when the emission began, dropping dead ones; stops when a
    // listener destroyed the object.
    void emitScriptEvent(const std::string& event, const std::vector<vorn::Variant>& arguments);
    // The same for arguments that are engine values: emit is called with
    // each live subscribed context and makes and hands its own values
    // (Context::emitEvent with argc and argv).
    void emitScriptEventWith(const std::string& event, const std::function<void(Context&)>& emit);

    // What the registries' records hold: guarded, gone with the object.
    struct Life : vorn::GuardedObject {
        explicit Life(ScriptEventSource* o) : owner(o) {}
        ScriptEventSource* owner;
    };
    Life& life() { return m_life; }

private:
    using ContextList = std::vector<vorn::GuardedPtr<Context>>;

    Life m_life{this};
    std::map<std::string, std::shared_ptr<ContextList>> m_subscribers;
};

}  // namespace jscript
