#pragma once
// The application's script context: a jscript::Context with the global
// functions every script of the program sees (print, trace, traceDetail,
// traceError, InvokeAction, RunWizard, IncludeWizardScript), the script
// folders, and the cache of object templates its script classes are made
// from. What the global functions reach above this layer (the output
// window, the status panel, the command table, the user wizards) comes
// through the ScriptHost the application sets at start-up; a member left
// empty makes its function do nothing, as a program without that part.

#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/ViewScriptClass.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {
// The engine's side of a view class: a function template named after it.
struct ScriptClassTemplate::EngineTemplate {
    v8::Global<v8::FunctionTemplate> functionTemplate;
};
}  // namespace vorn

namespace jscript {

struct ScriptHost {
    // The output window of print: appends a line and shows it. GUI thread.
    std::function<void(const vorn::String& text)> print;
    // The status trace; kind 0 trace, 1 detail, 3 error. Called on the GUI
    // thread: a worker's trace is posted there first.
    std::function<void(const vorn::String& text, int kind, bool showPanel)> trace;
    // Runs the action of the command table with that id as a user's choice
    // would, or with its checked state set to toggle when a toggle is
    // given; an unknown id does nothing. GUI thread, from the event loop
    // unless the script asked otherwise.
    std::function<void(const vorn::String& id, bool hasToggle, bool toggle)> invokeAction;
    // Whether the user wizards are loaded, a wizard's script source (false:
    // no such wizard) and running a wizard.
    std::function<bool()> wizardsAvailable;
    std::function<bool(const vorn::String& id, vorn::String& source)> wizardScript;
    std::function<void(const vorn::String& id)> runWizard;
    // The folders scripts are loaded from: the program's own first, then
    // the user's. Asked on the GUI thread only (when the host is set and
    // for each context made there); a context made on another thread takes
    // the folders it gave last.
    std::function<std::vector<vorn::String>()> scriptFolders;
};

// The host in force; set before the first context is made. GUI thread.
void setScriptHost(ScriptHost host);
const ScriptHost& scriptHost();

// The script classes whose templates a context caches, one slot each.
enum class ScriptClass : int {
    App, Ecu, EcuDefinition, EcuItemCollection, EcuItem, EcuItemIndexed, EcuObject, EcuObjectScaled,
    EcuOption, EcuChannel, EcuTable, EcuMap, EcuChannelTable, EcuString, EcuRegion, EcuLogMap,
    EcuLogMapTarget, EcuCategory, EcuUserScalar, View, Window, Wizard, Sequencer, SequencerItem,
    Count = 52
};

class JScriptContext : public Context {
public:
    explicit JScriptContext(JSIsolate* isolate);
    ~JScriptContext() override;

    JSIsolate* jsIsolate() const { return m_jsIsolate; }
    JScriptContext* applicationContext() override { return this; }

    // The class's object template, built on first use by the builder
    // (which adds the class's members; a derived class's builder runs its
    // base's first) with 2 internal fields, then kept for this context with
    // the classes of the views, under the class's name ("App", "Ecu", ...).
    using TemplateBuilder = void (*)(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate);
    v8::Local<v8::ObjectTemplate> classTemplate(ScriptClass scriptClass, TemplateBuilder build);

    // The class of that name in this context: made on first use with the
    // internal fields and member names (a function template named after the
    // class), then the same one; a later call's fields and members are not
    // looked at.
    // Whether the named class was made in this context already.
    bool hasClassTemplate(const std::string& className) const {
        return m_classTemplates.find(className) != m_classTemplates.end();
    }
    vorn::ScriptClassTemplatePtr classTemplate(const std::string& className, int internalFieldCount,
                                               const std::vector<std::string>& members);
    // The template objects of the class are made from.
    v8::Local<v8::ObjectTemplate> instanceTemplate(const vorn::ScriptClassTemplate& scriptClass) const;

    // The script context of the engine context the object was made in;
    // null when that context is no JScriptContext.
    static JScriptContext* of(v8::Local<v8::Object> object);

    // The globals through which a run loop talks to its script, each on the
    // target object (the global object when the target is empty); the
    // context must be entered. The setters answer whether the engine took
    // the assignment. The getters answer false, the out value untouched,
    // when the target has no such property, its read fails or it holds
    // null: the loop then keeps its own value. "result" is read with
    // jsToVar (undefined is the empty Var), "state" with the engine's
    // 32-bit integer conversion, "completed" with its boolean conversion.
    bool setGlobalInt(v8::Local<v8::Object> target, const char* name, int32_t value);
    bool setGlobalValue(v8::Local<v8::Object> target, const char* name, const vorncom::Var& value);
    bool setCompleted(v8::Local<v8::Object> target, bool completed);
    bool getResult(v8::Local<v8::Object> target, vorncom::Var& out);
    bool getState(v8::Local<v8::Object> target, int32_t& out);
    bool getCompleted(v8::Local<v8::Object> target, bool& out);

private:
    JSIsolate* m_jsIsolate;
    std::map<std::string, vorn::ScriptClassTemplatePtr> m_classTemplates;
};

// The maker of the program's contexts: a JScriptContext on the main-thread
// isolate (the platform must run; off the GUI thread it throws as
// JSMainThreadIsolate::get does).
ContextMaker applicationContextMaker();

// Adds a named function to an object template.
void setTemplateFunction(v8::Isolate* isolate, const char* name, v8::Local<v8::ObjectTemplate> objectTemplate,
                         v8::FunctionCallback callback);

}  // namespace jscript
