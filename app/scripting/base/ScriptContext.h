#pragma once
// The narrow face of the script engine that function scripts, value scripts
// and channel scripts run on: a context whose globals can be set, read and
// deleted, scripts compiled in it and run, native objects wrapped as script
// objects, global functions called by name, and the queue of script errors
// shown to the user. The engine itself lives elsewhere and installs its
// context maker at start-up (setContextMaker); without one no script runs.
//
// Values cross the boundary as ScriptValue (undefined, null, boolean,
// number, text) and become vorncom::Var by toVar. GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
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
    // The engine's number conversion: booleans 0/1, texts parsed, else 0.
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

// The receiver of compile and run errors of one script (the owner of a
// value script); null: the context reports them itself.
class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    virtual void scriptError(const vorn::String& message) = 0;
};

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

class Script {
public:
    virtual ~Script() = default;
    // Runs the top level once: false when it threw (the context reported
    // the error); completion is the value of the last statement.
    virtual bool run(ScriptValue& completion, ErrorSink* sink) = 0;
};

class Context {
public:
    virtual ~Context() = default;

    virtual void enter() = 0;
    virtual void exit() = 0;

    virtual void setGlobal(const vorn::String& name, const ScriptValue& value) = 0;
    void setGlobal(const vorn::String& name, int value) { setGlobal(name, ScriptValue::of(double(value))); }
    void setGlobal(const vorn::String& name, bool value) { setGlobal(name, ScriptValue::of(value)); }
    void setGlobal(const vorn::String& name, const vorncom::Var& value) { setGlobal(name, fromVar(value)); }
    // Whether the global exists; out is its value then.
    virtual bool getGlobal(const vorn::String& name, ScriptValue& out) const = 0;
    virtual void deleteGlobal(const vorn::String& name) = 0;
    // Each true only when the global exists and is not null.
    bool getGlobalVar(const vorn::String& name, vorncom::Var& out) const;
    bool getGlobalInt(const vorn::String& name, int& out) const;
    bool getGlobalBool(const vorn::String& name, bool& out) const;

    // A script object around the native object (not owned: it must outlive
    // the script's use), stored as the named global.
    virtual void newWrappedObject(const vorn::String& name, NativeObject* object) = 0;
    // Defines a global that the application's own script classes fill
    // (App, Ecu, EcuDefinition); the native pointer is not owned.
    virtual void defineApplicationObject(const vorn::String& name, const vorn::String& scriptClass,
                                         void* native) = 0;

    // Compiles the source; null when compilation failed (the context, or
    // the sink, was told).
    virtual std::unique_ptr<Script> compile(const vorn::String& source, const vorn::String& origin,
                                            ErrorSink* sink) = 0;
    // Whether a global function of the name exists.
    virtual bool hasFunction(const vorn::String& name) const = 0;
    // Calls the global function with the global object as receiver: false
    // when it threw (reported to the sink or by the context).
    virtual bool callFunction(const vorn::String& name, const std::vector<ScriptValue>& arguments,
                              ScriptValue& result, ErrorSink* sink) = 0;
};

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

// The queue the script error dialog empties on the GUI thread; any code may
// queue an error.
void queueScriptError(const vorn::String& message);
std::vector<vorn::String> takeQueuedScriptErrors();
int queuedScriptErrorCount();

}  // namespace jscript
