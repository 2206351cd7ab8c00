#pragma once
// Script functions held by native code: the listeners of the views' script
// events and the script handlers connected to native signals.
//
// - A view's events: each context keeps a registry of listeners keyed by
//   the view's script ID (jscript::Context::addEventListener and friends);
//   the view, a ScriptEventSource, keeps per event the contexts that want
//   it and calls them when the event happens.
// - Native signals: a JSEventListener connected to a vorn::Signal through
//   connectSignalToJsEvent, recorded in the context with the script object
//   whose "on" made it, so that its removal methods can end it.
//
// Lists are shared and copied before they change while shared: a listener
// may add or remove listeners while it is called, and the emission goes on
// over its own copy. A listener whose context is gone is never called. GUI
// thread only (the main-thread isolate).

#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEventSource.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/Variant.h"

#include <v8.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace jscript {

// A registry operation whose checks failed ("View object is null", "Object
// has no script ID", "Event name is empty", "Invalid argument"), already
// translated; the script method wrapper throws it into the script.
class ScriptEventError : public ScriptException {
public:
    using ScriptException::ScriptException;
};

// One script function held by native code.
class JSEventListener {
public:
    // The function's context is the jscript::Context of its creation
    // context (none: the listener is dead from the start).
    JSEventListener(v8::Isolate* isolate, v8::Local<v8::Function> function);
    JSEventListener(const JSEventListener&) = delete;
    JSEventListener& operator=(const JSEventListener&) = delete;

    // Its context is gone or it holds no function.
    bool isDead() const { return !m_context.get() || m_function.IsEmpty(); }
    // Lets the function go (its context ends); the listener is dead then.
    void release() { m_function.Reset(); }
    bool holds(v8::Local<v8::Function> function) const;
    Context* context() const { return m_context.get(); }

    // Calls the function with null as "this" in its own context, under a
    // try-catch whose exception is reported without owner; nothing when
    // dead. Any number of arguments.
    void call(int argc, v8::Local<v8::Value>* argv);
    void call(const std::vector<vorn::Variant>& arguments);

private:
    vorn::GuardedPtr<Context> m_context;
    v8::Global<v8::Function> m_function;
    v8::Isolate* m_isolate;
};
using JSEventListenerPtr = std::shared_ptr<JSEventListener>;

// The events of the Ecu script class, by the name given to its "on".
enum class EcuScriptEvent : int {
    Invalid, CalReset, ScalingChanged, CommsStatusChanged, DynamicNamesChanged, Change, ChangedCal,
    ChangedVolatile, ChangedDetails, ChangedCalDetails, ChangedVolatileDetails, ChangedLogMap
};
// The event of that exact name; any other writes the diagnostic log's
// warning "Scripting: Ecu::addListener: Invalid event name<name>" and
// answers Invalid.
EcuScriptEvent ecuScriptEvent(const std::string& name);

// The handler argument of the detail events: one array per record,
// [size, address] or, with an address extension, [size, address,
// extension]; sizes and addresses as unsigned 32-bit numbers.
v8::Local<v8::Array> changeDetailsToScript(v8::Isolate* isolate, const std::vector<vorncom::ChangeDetail>& changes);
// The comms status word as an object of the booleans "active",
// "connecting", "identified", "secured", "errors" and "offline".
v8::Local<v8::Object> commsStatusToScript(v8::Isolate* isolate, uint32_t word);

// The listener of a signal connection, made from the handler given to
// "on"; ScriptEventError "Invalid argument" when it is no function.
JSEventListenerPtr makeEventListener(v8::Isolate* isolate, v8::Local<v8::Value> handler);

// Connects the signal to the handler and records the connection in the
// context with the target (the object whose "on" was called): each emission
// converts the signal's arguments (convert(isolate, args...) gives a
// std::vector<v8::Local<v8::Value>>, inside a handle scope of the entered
// context) and calls the handler, as long as the context lives.
// ScriptEventError "Invalid argument", connecting nothing, when the handler
// is no function.
template <class... A, class Convert>
void connectSignalToJsEvent(Context& context, v8::Local<v8::Object> target, const std::string& event,
                            const vorn::Signal<A...>& signal, v8::Local<v8::Value> handler, Convert convert) {
    JSEventListenerPtr listener = makeEventListener(context.isolate(), handler);
    vorn::SignalConnection connection(signal.connect(
        [listener, convert](A... args) {
            Context* owner = listener->context();
            if (listener->isDead() || !owner) return;
            v8::Isolate* isolate = owner->isolate();
            v8::Isolate::Scope isolateScope(isolate);
            v8::HandleScope scope(isolate);
            v8::Context::Scope entered(owner->localContext());
            std::vector<v8::Local<v8::Value>> values = convert(isolate, args...);
            listener->call(int(values.size()), values.data());
        },
        &context));
    context.addEventConnection(target, event, std::move(connection), std::move(listener));
}

// The common argument forms: none, one integer, one narrow text, and the
// change signals' records with or without their details.
inline auto noScriptArguments() {
    return [](v8::Isolate*, auto&&...) { return std::vector<v8::Local<v8::Value>>(); };
}
void connectSignalToJsEvent(Context& context, v8::Local<v8::Object> target, const std::string& event,
                            const vorn::Signal<>& signal, v8::Local<v8::Value> handler);
void connectSignalToJsEvent1(Context& context, v8::Local<v8::Object> target, const std::string& event,
                             const vorn::Signal<int>& signal, v8::Local<v8::Value> handler);
void connectSignalToJsEvent1(Context& context, v8::Local<v8::Object> target, const std::string& event,
                             const vorn::Signal<std::string>& signal, v8::Local<v8::Value> handler);
using ChangeSignal = vorn::Signal<const std::vector<vorncom::ChangeDetail>&>;
void connectCalChangeSignalToJsEvent(Context& context, v8::Local<v8::Object> target, const std::string& event,
                                     const ChangeSignal& signal, v8::Local<v8::Value> handler);
void connectCalChangeDetailsSignalToJsEvent(Context& context, v8::Local<v8::Object> target,
                                            const std::string& event, const ChangeSignal& signal,
                                            v8::Local<v8::Value> handler);

}  // namespace jscript
