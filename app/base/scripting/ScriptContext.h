#pragma once
// Script contexts on V8: jscript::Context is one script global environment
// in an isolate (ScriptEngine.h). Native code enters it around every call
// into scripts, compiles jscript::Script objects in it, calls script
// functions under a try-catch, and finds the context again from inside a
// native callback. An uncaught script exception becomes one JSError, posted
// from any thread to the process's pending list that the error window
// empties on the GUI thread.
//
// The value face (setGlobal, getGlobal, compile, callFunction by name, ...)
// moves values as ScriptValue (undefined, null, boolean, number, text),
// which become vorncom::Var by toVar. The application's context maker
// (setContextMaker) is installed when the engine's platform starts; without
// one makeContext throws "No script engine".
// A context belongs to the thread of its isolate.

#include "ecu/definition/Var.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <v8.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jscript {

struct ScriptValue {
    enum Kind { Undefined, Null, Boolean, Number, Text };

    Kind kind = Undefined;
    double number = 0.0;
    bool boolean = false;
    vorn::String text;

    static ScriptValue undefined() { return ScriptValue(); }
    static ScriptValue null() {
        ScriptValue v;
        v.kind = Null;
        return v;
    }
    static ScriptValue of(double n) {
        ScriptValue v;
        v.kind = Number;
        v.number = n;
        return v;
    }
    static ScriptValue of(bool b) {
        ScriptValue v;
        v.kind = Boolean;
        v.boolean = b;
        return v;
    }
    static ScriptValue of(const vorn::String& t) {
        ScriptValue v;
        v.kind = Text;
        v.text = t;
        return v;
    }
    bool isMissing() const { return kind == Undefined || kind == Null; }
    // The number as JavaScript makes it: booleans 0/1, null 0, texts parsed,
    // NaN for undefined and a text that is no number (an object arrives as
    // its text).
    double toNumber() const;
    bool toBoolean() const;
};

// Numbers become a double Var, texts are parsed as values, undefined the
// empty Var, null a 4-byte zero, booleans through the number conversion.
vorncom::Var toVar(const ScriptValue& value);
ScriptValue fromVar(const vorncom::Var& value);

// Thrown by native methods of wrapped objects; the engine turns it into a
// script exception with the text.
class ScriptException : public vorn::Exception {
public:
    explicit ScriptException(const vorn::String& message) : vorn::Exception(message) {}
};

// "Invalid number of arguments. got %0, expected at least %1"
vorn::String invalidArgumentCountText(int given, int needed);
// "JSPrivateCast<%0> failed: Null internal field." and "... Invalid object type."
vorn::String nullInternalFieldText(const vorn::String& typeName);
vorn::String invalidObjectTypeText(const vorn::String& typeName);


// A native object behind a script object: its methods called by name.
class NativeObject {
public:
    virtual ~NativeObject() = default;
    // The class name the binding layer names in its cast errors.
    virtual vorn::String scriptClassName() const = 0;
    // Throws ScriptException for a bad call; false when there is no such
    // method.
    virtual bool callMethod(const vorn::String& method, const std::vector<ScriptValue>& arguments,
                            ScriptValue& result) = 0;
};

class Context;
class ScriptEventSource;
class JSEventListener;
struct ContextEvents;
// Defined with the events, so that the context's own file needs no more.
struct ContextEventsDeleter {
    void operator()(ContextEvents* events) const;
};

// One script error: the object whose script raised it (compared, never
// dereferenced; null when unknown or off the GUI thread), the 1-based line
// and the start column the engine gave (0 when unknown), and the text.
struct JSError {
    const void* owner = nullptr;
    int line = 0;
    int column = 0;
    vorn::String message;
};

// The receiver of compile and run errors of one script (the owner of a
// value script); null: the context reports them itself. The error comes
// with the engine's line and start column (0 when it gave none) and no
// owner: the sink names itself.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void scriptError(const JSError& error) = 0;
};

// Any thread: appends the error to the pending list and, under the same
// lock, asks for delivery, so deliveries see the posts in lock order.
void postScriptError(const JSError& error);
// Empties the pending list, in posting order.
std::vector<JSError> takePendingScriptErrors();

// While it lives, a copy of every error posted on this thread is kept here
// as well (the posts still reach the pending list): an owner that must
// answer with its own last error reads it without taking the error window's.
// Watches nest; each sees the posts made while it lives.
class ScriptErrorWatch {
public:
    ScriptErrorWatch();
    ~ScriptErrorWatch();
    ScriptErrorWatch(const ScriptErrorWatch&) = delete;
    ScriptErrorWatch& operator=(const ScriptErrorWatch&) = delete;

    const std::vector<JSError>& errors() const { return m_errors; }

private:
    friend void postScriptError(const JSError& error);
    ScriptErrorWatch* m_outer;
    std::vector<JSError> m_errors;
};
// Called after each post, on the posting thread, with the list locked: the
// error window's layer hands delivery to the GUI thread. Null: none.
using ScriptErrorDelivery = void (*)();
void setScriptErrorDelivery(ScriptErrorDelivery delivery);

// When the try-catch caught something: posts it as a JSError with its line,
// column and "<exception text>\n\n", resets the try-catch and returns
// true. The cancellation marker of asynchronous scripts (an External holding
// null) is swallowed: true, nothing posted, the catch left as it is. No
// message from the engine (a terminated script): nothing posted.
bool reportScriptError(Context* context, v8::TryCatch& tryCatch, const void* owner);

// A compiled classic script. The caller holds a handle scope and has
// entered the context; the context outlives the script.
class Script : public vorn::GuardedObject {
public:
    // Compiles the source with no script origin (messages have no file
    // name, lines count from 1 at the start of the source). A syntax error
    // is reported once with the owner; the script then stays uncompiled.
    Script(Context* context, const vorn::String& source, const void* owner);
    ~Script() override;

    bool compiled() const { return !m_script.IsEmpty(); }
    // Runs the top level once: true and the completion value; false, the
    // result untouched, when uncompiled (reporting nothing) or when it
    // threw (reported with the owner).
    bool run(v8::Local<v8::Value>* result, const void* owner);
    // The value face: false when it threw; the error goes to the sink when
    // there is one, else to the pending list.
    bool run(ScriptValue& completion, ErrorSink* sink);

private:
    Context* m_context = nullptr;
    v8::Global<v8::Script> m_script;
};

// Something a context frees when it ends, unless released before.
class ContextOwned {
public:
    virtual ~ContextOwned() = default;
    // Called as the context ends, before it frees the object, with the
    // isolate entered and a handle scope open: an object that script
    // objects point at lets go of them, since those may outlive the context
    // (in a function native code keeps).
    virtual void contextEnding() {}
};

class Context : public vorn::GuardedObject {
public:
    // Makes the engine context in the isolate; vorn::Exception "Failed to
    // create context object" when V8 gives none twice.
    explicit Context(v8::Isolate* isolate);
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    v8::Isolate* isolate() const { return m_isolate; }
    // The application's context this is, if it is one (cheaper than a
    // checked cast on every script method call).
    virtual class JScriptContext* applicationContext() { return nullptr; }
    // Empty when the context holds no engine context.
    v8::Local<v8::Context> localContext() const;
    // The context whose engine context the isolate is in now; null when
    // none or when it is no jscript::Context's.
    static Context* current(v8::Isolate* isolate);
    // The context of that engine context; null when it is no
    // jscript::Context's.
    static Context* of(v8::Local<v8::Context> engineContext);

    // Enters the isolate, then the engine context; exit leaves in reverse.
    // The caller holds a handle scope around the pair.
    void enter();
    void exit();

    // With the context entered: a global function of that name.
    void setGlobalFunction(const char* name, v8::FunctionCallback callback);
    // Calls the function under a try-catch: its value, or an empty result
    // when it threw (reported with the owner). An empty function calls
    // nothing and reports nothing.
    void callFunction(v8::Local<v8::Value>* result, v8::Local<v8::Value> receiver,
                      const v8::Local<v8::Function>& function, int argc, v8::Local<v8::Value>* argv,
                      const void* owner);
    // The global object's property (undefined when it has none).
    v8::Local<v8::Value> globalProperty(const char* name);
    // The global's value, whatever its type, or the target cleared.
    void lookupGlobal(v8::Global<v8::Value>& target, const char* name);
    // An instance of the template stored as the parent's named property (of
    // the global object when the parent is empty); empty when the engine
    // could not make one.
    void newObjectInstance(v8::Local<v8::Object>* out, v8::Local<v8::Object> parent, const char* name,
                           v8::Local<v8::ObjectTemplate> objectTemplate);
    bool reportException(v8::TryCatch& tryCatch, const void* owner);

    // Folders scripts are loaded from, filled by the application's context.
    std::vector<vorn::String> scriptFolders;

    // ---- the value face ----
    void setGlobal(const vorn::String& name, const ScriptValue& value);
    void setGlobal(const vorn::String& name, int value) { setGlobal(name, ScriptValue::of(double(value))); }
    void setGlobal(const vorn::String& name, bool value) { setGlobal(name, ScriptValue::of(value)); }
    void setGlobal(const vorn::String& name, const vorncom::Var& value) { setGlobal(name, fromVar(value)); }
    // Whether the global exists; out is its value then (an object by its
    // string conversion).
    bool getGlobal(const vorn::String& name, ScriptValue& out) const;
    // The enumerable property names of the global object and its
    // prototypes, in the engine's order (symbols left out, indices as text).
    std::vector<vorn::String> globalNames() const;
    void deleteGlobal(const vorn::String& name);
    // A global native code made: a reset of the scripts' state keeps it.
    // The setters here mark theirs; code that stores a global on the engine
    // object itself marks it through this.
    void keepGlobal(const std::string& name) { m_nativeGlobals.insert(name); }
    // Drops the state the scripts left: every enumerable own property of
    // the global object that native code did not make is deleted (set to
    // undefined where it cannot be, as a "var" cannot), and the engine is
    // asked to give the memory back. Done after a script ran out of memory.
    // The engine's own globals are not enumerable and stay.
    void resetScriptGlobals();
    // A global object with read-only properties of the values; an empty
    // list makes an object every property of which reads as undefined.
    void setGlobalRecord(const vorn::String& name, const std::vector<std::pair<vorn::String, ScriptValue>>& fields);
    // Each true only when the global exists and is not null.
    bool getGlobalVar(const vorn::String& name, vorncom::Var& out) const;
    bool getGlobalInt(const vorn::String& name, int& out) const;
    bool getGlobalBool(const vorn::String& name, bool& out) const;

    // A script object around the native object (not owned: it must outlive
    // the script's use), stored as the named global: its methods are the
    // object's, called by name.
    void newWrappedObject(const vorn::String& name, NativeObject* object);
    // Defines a global made by the script class registered under that name
    // (registerScriptClass; App, Ecu, EcuDefinition come from the layers
    // that own those objects); vorn::Exception "Unknown script class %0"
    // when none is. The native pointer is not owned.
    void defineApplicationObject(const vorn::String& name, const vorn::String& scriptClass, void* native);

    // Compiles the source; null when compilation failed (the sink, or the
    // pending list, was told). The origin names the script to its owner.
    std::unique_ptr<Script> compile(const vorn::String& source, const vorn::String& origin, ErrorSink* sink);
    // Whether a global function of the name exists.
    bool hasFunction(const vorn::String& name) const;
    // Calls the global function with the global object as receiver: false
    // when it threw or there is no such function (reported to the sink or
    // the pending list).
    bool callFunction(const vorn::String& name, const std::vector<ScriptValue>& arguments, ScriptValue& result,
                      ErrorSink* sink);

    // The caught exception to the sink when there is one, else posted.
    bool reportTo(v8::TryCatch& tryCatch, ErrorSink* sink);

    // ---- listeners of views' events (ScriptEvents.h) ----
    // Each checks, in order, "View object is null", "Object has no script
    // ID" and, where an event is named, "Event name is empty"
    // (ScriptEventError). The registry is keyed by the view's script ID.
    // Adds the function once per view and event; "Invalid argument" when
    // it is no function, nothing added.
    void addEventListener(ScriptEventSource* view, v8::Local<v8::Object> scriptObject, const std::string& event,
                          v8::Local<v8::Value> function);
    // Removes that function; with none left the view stops telling this
    // context of the event.
    void removeEventListener(ScriptEventSource* view, const std::string& event, v8::Local<v8::Value> function);
    void removeEventListeners(ScriptEventSource* view, const std::string& event);
    // Checks 1 and 2 only; the view's record stays, empty.
    void removeAllEventListeners(ScriptEventSource* view);
    // Calls the event's listeners as they were when the emission began, in
    // the order added, with null as "this"; a throwing listener is reported
    // and the others still run. Nothing for a view that is gone or whose
    // record is another view's.
    void emitEvent(ScriptEventSource* view, const std::string& event, int argc, v8::Local<v8::Value>* argv);
    void emitEvent(ScriptEventSource* view, const std::string& event, const std::vector<vorn::Variant>& arguments);
    size_t eventListenerCount(ScriptEventSource* view, const std::string& event) const;

    // ---- connections of native signals (ScriptEvents.h) ----
    void addEventConnection(v8::Local<v8::Object> target, std::string event, vorn::SignalConnection connection,
                            std::shared_ptr<JSEventListener> listener);
    // Erase the dead records (target collected, connection ended, listener
    // dead) and those of the target: all, of the event, or of the event and
    // that same function. An erased record ends its connection.
    void removeEventConnections(v8::Local<v8::Object> target);
    void removeEventConnections(v8::Local<v8::Object> target, const std::string& event);
    void removeEventConnections(v8::Local<v8::Object> target, const std::string& event,
                                v8::Local<v8::Value> function);
    size_t eventConnectionCount() const;

    // Keeps the object until release or the context's end.
    ContextOwned* adopt(std::unique_ptr<ContextOwned> owned);
    void release(ContextOwned* owned);
    size_t ownedCount() const { return m_owned.size(); }

private:
    v8::Isolate* m_isolate = nullptr;
    v8::Global<v8::Context> m_context;
    v8::Global<v8::ObjectTemplate> m_globalTemplate;
    v8::Global<v8::ObjectTemplate> m_nativeTemplate;
    std::unordered_set<std::string> m_nativeGlobals;
    std::unordered_map<ContextOwned*, std::unique_ptr<ContextOwned>> m_owned;
    std::unique_ptr<ContextEvents, ContextEventsDeleter> m_events;

    ContextEvents& events();
    void endEvents();
};

// Turns a script value into the value face's and back, in the current
// context.
ScriptValue toScriptValue(v8::Isolate* isolate, v8::Local<v8::Value> value);
v8::Local<v8::Value> toV8Value(v8::Isolate* isolate, const ScriptValue& value);

// Text as a script string: a vorn::String as UTF-16 with its length, a
// narrow text as UTF-8; the empty string when V8 refuses it (longer than
// its limit).
v8::Local<v8::String> toV8String(v8::Isolate* isolate, const vorn::String& text);
v8::Local<v8::String> toV8String(v8::Isolate* isolate, const char* text);

// The value's string conversion in the context, as UTF-16 or UTF-8; the
// empty text when the conversion throws (a symbol, a throwing toString).
vorn::String JSValueToString(v8::Local<v8::Context> context, v8::Local<v8::Value> value);
std::string JSValueToStdString(v8::Local<v8::Context> context, v8::Local<v8::Value> value);

// Makes the script object of one application class for defineApplicationObject.
using ScriptClassMaker = std::function<v8::Local<v8::Object>(Context& context, void* native)>;
// Higher layers register their classes at start-up; a second registration
// of a name replaces the first.
void registerScriptClass(const vorn::String& scriptClass, ScriptClassMaker maker);
void unregisterScriptClass(const vorn::String& scriptClass);
bool hasScriptClass(const vorn::String& scriptClass);
// defineApplicationObject when a layer registered the class, else nothing
// (false): the classes of the application's objects land with their
// layers, and a script not using them runs meanwhile.
bool defineRegisteredObject(Context& context, const vorn::String& name, const vorn::String& scriptClass,
                            void* native);

// Enters on construction, exits on destruction.
class ContextScope {
public:
    explicit ContextScope(Context& context) : m_context(context) { m_context.enter(); }
    ~ContextScope() { m_context.exit(); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    Context& m_context;
};

// The application's script context on the main-thread isolate. Empty maker:
// no engine, makeContext throws vorn::Exception "No script engine".
using ContextMaker = std::function<std::unique_ptr<Context>()>;
void setContextMaker(ContextMaker maker);
bool hasContextMaker();
std::unique_ptr<Context> makeContext();

// The pending list by text alone: an error of no script position, and the
// texts of the errors taken.
void queueScriptError(const vorn::String& message);
// An error a native method finds in how the running script called it: at
// the calling line and column, and for the run's owner (or its sink), as
// the script's own exception would be; on its own, as queueScriptError.
void queueCallerScriptError(v8::Isolate* isolate, const vorn::String& message);
std::vector<vorn::String> takeQueuedScriptErrors();
int queuedScriptErrorCount();

}  // namespace jscript
