/*
 * Supplies the script context of the application: its constructor installs the global functions
 * for printing, tracing, actions and wizards, and a per-context cache holds the engine templates
 * of script classes. The global functions reach the program only through the callbacks of one
 * process-wide host, either directly or posted through the delegate queue, and report failures by
 * throwing into the script. Script folders are asked of the host on the GUI thread and copied
 * under a lock for contexts made on other threads. Class templates are made once per name and
 * filled by a builder on that first request. The loop globals are read and written with engine
 * exceptions swallowed, so callers see just true or false.
 */
#include "app/base/scripting/JScriptContext.h"

#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ViewScriptMembersHook.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <wx/thread.h>

#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace jscript {

namespace {

ScriptHost& host() {
    static ScriptHost h;
    return h;
}

// The script folders the host gave last, for contexts made off the GUI
// thread (a worker's search conditions): they never call into the host.
struct KeptFolders {
    // Guards the folder list alone; the host object itself has no lock.
    std::mutex lock;
    std::vector<vorn::String> folders;
};

KeptFolders& keptFolders() {
    static KeptFolders kept;
    return kept;
}

// The host's folders, asked on the GUI thread and kept for the others.
std::vector<vorn::String> scriptFoldersOfHost() {
    KeptFolders& kept = keptFolders();
    // Off the GUI thread the answer is the copy of the last GUI-thread call, which is an empty
    // list until one has been made.
    if (!wxThread::IsMain()) {
        std::lock_guard<std::mutex> hold(kept.lock);
        return kept.folders;
    }
    // The host is asked before the lock is taken, so its callback never runs with the lock held
    // and a worker waits only for the copy.
    std::vector<vorn::String> folders = host().scriptFolders ? host().scriptFolders() : std::vector<vorn::String>();
    std::lock_guard<std::mutex> hold(kept.lock);
    kept.folders = folders;
    return folders;
}

// An index past the passed arguments reads as undefined in the engine, so callers check the
// argument count first.
vorn::String argumentText(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    return JSValueToString(info.GetIsolate()->GetCurrentContext(), info[index]);
}

// The script catches a plain string here, with no message or stack property; throwError below
// gives a real Error object instead.
void throwText(v8::Isolate* isolate, const vorn::String& text) { isolate->ThrowException(toV8String(isolate, text)); }

void throwError(v8::Isolate* isolate, const vorn::String& text) {
    isolate->ThrowException(v8::Exception::Error(toV8String(isolate, text)));
}

// Runs the body of a global function; what the program throws reaches the
// script as the text of the exception, never through the engine. A body
// that ends without throwing ends at the monitor's checkpoint, where a
// script that ran long pauses; one that returns false has thrown into the
// script itself.
template <class Body>
void guardedGlobal(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    v8::Isolate* isolate = info.GetIsolate();
    // A body returning void counts as ended once it returns; only a bool body can report that an
    // exception is already pending in the engine.
    bool ended = true;
    try {
        if constexpr (std::is_same_v<decltype(body()), bool>)
            ended = body();
        else
            body();
    } catch (const vorn::Exception& e) {
        throwText(isolate, e.message());
        return;
    } catch (const std::exception& e) {
        throwText(isolate, vorn::String(e.what()));
        return;
    }
    // Skipped while an exception is pending, since a pause would run the event loop before the
    // script has seen that exception.
    if (ended) asyncScriptCheckpoint();
}

void JScriptPrint(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // A call without arguments does no work but still reaches the checkpoint, so a script looping
    // over such calls can be paused too.
    if (info.Length() < 1) return asyncScriptCheckpoint();
    guardedGlobal(info, [&] {
        const vorn::String text = argumentText(info, 0);
        if (host().print) host().print(text);
    });
}

void traceWith(const v8::FunctionCallbackInfo<v8::Value>& info, int kind) {
    if (info.Length() < 1) return asyncScriptCheckpoint();
    guardedGlobal(info, [&] {
        const vorn::String text = argumentText(info, 0);
        // A missing second argument means true, but a passed one is judged by truthiness:
        // trace("x") gives true, while trace("x", 0) and trace("x", undefined) give false.
        const bool showPanel = info.Length() < 2 || info[1]->BooleanValue(info.GetIsolate());
        if (wxThread::IsMain()) {
            if (host().trace) host().trace(text, kind, showPanel);
            return;
        }
        // Off the GUI thread the call is queued with the text already converted, because engine
        // handles must not leave this call. The host is looked up on delivery, so a host replaced
        // in between receives the message.
        vorn::postDelegate(
            [](vorn::String posted, int postedKind, bool postedShow) {
                if (host().trace) host().trace(posted, postedKind, postedShow);
            },
            text, kind, showPanel);
    });
}

void JScriptTrace(const v8::FunctionCallbackInfo<v8::Value>& info) { traceWith(info, 0); }
void JScriptTraceDetail(const v8::FunctionCallbackInfo<v8::Value>& info) { traceWith(info, 1); }
void JScriptTraceError(const v8::FunctionCallbackInfo<v8::Value>& info) { traceWith(info, 3); }

// A boolean option of an options object; absent when the object lacks it.
bool readOption(v8::Local<v8::Context> context, v8::Local<v8::Value> options, const char* name, bool& value) {
    // On every false return the caller's value is left as it was and so acts as the default. A
    // property that is present but undefined counts as given and reads as false.
    if (!options->IsObject()) return false;
    v8::Isolate* isolate = context->GetIsolate();
    v8::Local<v8::Object> object = options.As<v8::Object>();
    v8::Local<v8::String> key = toV8String(isolate, name);
    if (!object->Has(context, key).FromMaybe(false)) return false;
    v8::Local<v8::Value> read;
    if (!object->Get(context, key).ToLocal(&read)) return false;
    value = read->BooleanValue(isolate);
    return true;
}

void JScriptInvokeAction(const v8::FunctionCallbackInfo<v8::Value>& info) {
    if (info.Length() < 1) return asyncScriptCheckpoint();
    guardedGlobal(info, [&] {
        v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
        // Without options the action is posted. InvokeAction("a", {deferred: false, toggle: true})
        // instead calls the host before returning, with hasToggle and toggle both true.
        bool deferred = true;
        bool toggle = false;
        bool hasToggle = false;
        if (info.Length() >= 2) {
            readOption(context, info[1], "deferred", deferred);
            // Kept apart from the value so that the host can tell "toggle: false" from no toggle
            // at all.
            hasToggle = readOption(context, info[1], "toggle", toggle);
        }
        const vorn::String id = argumentText(info, 0);
        // The direct call runs inside the script's own call, so what the host throws reaches the
        // script through guardedGlobal; a posted action runs after this body and cannot report
        // back that way.
        if (!deferred) {
            if (host().invokeAction) host().invokeAction(id, hasToggle, toggle);
            return;
        }
        vorn::postDelegate(
            [](vorn::String postedId, bool postedHasToggle, bool postedToggle) {
                if (host().invokeAction) host().invokeAction(postedId, postedHasToggle, postedToggle);
            },
            id, hasToggle, toggle);
    });
}

void JScriptRunWizard(const v8::FunctionCallbackInfo<v8::Value>& info) {
    if (info.Length() < 1) return asyncScriptCheckpoint();
    guardedGlobal(info, [&] {
        // The request is always posted, and availability is tested on delivery: if wizards are
        // unavailable by then, nothing happens and the script gets no error.
        vorn::postDelegate(
            [](vorn::String id) {
                if (host().wizardsAvailable && host().wizardsAvailable() && host().runWizard) host().runWizard(id);
            },
            argumentText(info, 0));
    });
}

void JScriptIncludeWizardScript(const v8::FunctionCallbackInfo<v8::Value>& info) {
    if (info.Length() < 1) return asyncScriptCheckpoint();
    guardedGlobal(info, [&]() -> bool {
        v8::Isolate* isolate = info.GetIsolate();
        v8::Local<v8::Context> context = isolate->GetCurrentContext();
        const vorn::String id = argumentText(info, 0);
        v8::Local<v8::Object> global = context->Global();
        // The list is an ordinary property of the global object, so it belongs to one context and
        // is visible to scripts. Anything there that is not an array is replaced by a new array.
        v8::Local<v8::String> key = toV8String(isolate, "included_scripts");
        v8::Local<v8::Value> listed;
        v8::Local<v8::Array> included;
        if (global->Get(context, key).ToLocal(&listed) && listed->IsArray())
            included = listed.As<v8::Array>();
        else
            included = v8::Array::New(isolate);
        // Ids are compared as exact text and elements that are not strings are passed over. A
        // repeated inclusion succeeds without running the source again.
        for (uint32_t i = 0; i < included->Length(); ++i) {
            v8::Local<v8::Value> element;
            if (included->Get(context, i).ToLocal(&element) && element->IsString() &&
                JSValueToString(context, element) == id)
                return true;
        }
        // Recorded first: a failed inclusion is not tried again.
        if (included->Set(context, included->Length(), toV8String(isolate, id)).IsNothing()) return false;
        // Stores the array when it was just created. Having the id listed before the source runs
        // also ends cycles: if included A includes B and B includes A, the last call finds A
        // listed and returns.
        if (global->Set(context, key, included).IsNothing()) return false;
        // This test comes after the recording, so unavailability counts as a failed inclusion too:
        // the first call throws, a second one with the same id returns quietly.
        if (!host().wizardsAvailable || !host().wizardsAvailable()) {
            throwError(isolate, vorn::tr("UserWizardModel not available"));
            return false;
        }
        vorn::String source;
        if (host().wizardScript) host().wizardScript(id, source);
        v8::Local<v8::Script> script;
        {
            // The catch drops the engine's syntax error in favour of one naming the id. Its block
            // must close before throwError below, or it would catch the replacement as well.
            v8::TryCatch compileCatch(isolate);
            if (!v8::Script::Compile(context, toV8String(isolate, source)).ToLocal(&script)) {
                compileCatch.Reset();
                script.Clear();
            }
        }
        if (script.IsEmpty()) {
            throwError(isolate, vorn::tr("Failed to compile script included from %0").arg(id));
            return false;
        }
        // An exception of the included script passes on to the includer.
        v8::Local<v8::Value> completion;
        // Runs in the includer's context, so top-level functions and variables of the source
        // become globals there. An exception makes this false, which keeps guardedGlobal from the
        // checkpoint.
        return script->Run(context).ToLocal(&completion);
    });
}

}  // namespace

// Call this on the GUI thread: the second step then asks the new host for its folders and
// refreshes the copy for workers. The host must be stored first, or the old one would be asked.
void setScriptHost(ScriptHost h) {
    host() = std::move(h);
    scriptFoldersOfHost();
}

// Refers to the live host, so a held reference shows the callbacks of a later setScriptHost.
const ScriptHost& scriptHost() { return host(); }

void setTemplateFunction(v8::Isolate* isolate, const char* name, v8::Local<v8::ObjectTemplate> objectTemplate,
                         v8::FunctionCallback callback) {
    objectTemplate->Set(toV8String(isolate, name), v8::FunctionTemplate::New(isolate, callback));
}

// The isolate is entered first, then a handle scope opened for the local context handle, then the
// context entered; the global functions are installed inside all three.
JScriptContext::JScriptContext(JSIsolate* isolate) : Context(isolate->isolate()), m_jsIsolate(isolate) {
    v8::Isolate* engine = isolate->isolate();
    v8::Isolate::Scope isolateScope(engine);
    v8::HandleScope scope(engine);
    v8::Context::Scope entered(localContext());
    setGlobalFunction("print", JScriptPrint);
    setGlobalFunction("trace", JScriptTrace);
    setGlobalFunction("traceDetail", JScriptTraceDetail);
    setGlobalFunction("traceError", JScriptTraceError);
    setGlobalFunction("InvokeAction", JScriptInvokeAction);
    setGlobalFunction("RunWizard", JScriptRunWizard);
    setGlobalFunction("IncludeWizardScript", JScriptIncludeWizardScript);
    // Taken once per context: a later setScriptHost does not change the folders of contexts
    // already made.
    scriptFolders = scriptFoldersOfHost();
}

// The body runs before the base class is destroyed, so the isolate and engine context still exist
// while the handles are released. For a class template still shared elsewhere, instanceTemplate
// then returns an empty handle.
JScriptContext::~JScriptContext() {
    // The templates go before the engine context. A view class kept beyond
    // the context holds no handle then.
    for (auto& [name, made] : m_classTemplates) made->engineTemplate().functionTemplate.Reset();
    m_classTemplates.clear();
}

// The name alone is the cache key. Once "X" exists with 2 internal fields, a request for "X" with
// 3 fields or other members still returns the first template.
vorn::ScriptClassTemplatePtr JScriptContext::classTemplate(const std::string& className, int internalFieldCount,
                                                           const std::vector<std::string>& members) {
    // The lookup inserts an empty slot for a new name, which the end of the method fills; anything
    // testing for a fresh name must therefore do so before calling this.
    vorn::ScriptClassTemplatePtr& slot = m_classTemplates[className];
    if (slot) return slot;
    v8::Isolate* engine = isolate();
    v8::Isolate::Scope isolateScope(engine);
    v8::HandleScope scope(engine);
    v8::Local<v8::FunctionTemplate> made = v8::FunctionTemplate::New(engine);
    made->SetClassName(toV8String(engine, className.c_str()));
    made->InstanceTemplate()->SetInternalFieldCount(internalFieldCount);
    auto handle = std::make_unique<vorn::ScriptClassTemplate::EngineTemplate>();
    // The persistent handle keeps the template alive after the local handle scope of this method
    // closes.
    handle->functionTemplate.Reset(engine, made);
    slot = std::make_shared<vorn::ScriptClassTemplate>(className, internalFieldCount, members, std::move(handle));
    return slot;
}

// The result is a local handle, so the caller needs an open handle scope, and must expect an empty
// one once the owning context has released its templates.
v8::Local<v8::ObjectTemplate> JScriptContext::instanceTemplate(const vorn::ScriptClassTemplate& scriptClass) const {
    const v8::Global<v8::FunctionTemplate>& made = scriptClass.engineTemplate().functionTemplate;
    if (made.IsEmpty()) return v8::Local<v8::ObjectTemplate>();
    return made.Get(isolate())->InstanceTemplate();
}

namespace {

// Indexed by the value of ScriptClass, so the order must match that enumeration: index 0 gives
// "App", index 19 "View". The names are also cache keys, shared with the overload that takes a
// string.
const char* const kScriptClassNames[] = {
    "App", "Ecu", "EcuDefinition", "EcuItemCollection", "EcuItem", "EcuItemIndexed", "EcuObject", "EcuObjectScaled",
    "EcuOption", "EcuChannel", "EcuTable", "EcuMap", "EcuChannelTable", "EcuString", "EcuRegion", "EcuLogMap",
    "EcuLogMapTarget", "EcuCategory", "EcuUserScalar", "View", "Window", "Wizard", "Sequencer", "SequencerItem",
};

}  // namespace

v8::Local<v8::ObjectTemplate> JScriptContext::classTemplate(ScriptClass scriptClass, TemplateBuilder build) {
    const size_t index = size_t(scriptClass);
    // A value beyond the table gets a generated name: with 24 entries, index 24 becomes
    // "ScriptClass24".
    const std::string name =
        index < std::size(kScriptClassNames) ? kScriptClassNames[index] : "ScriptClass" + std::to_string(index);
    // Must be read before the next call, which inserts the name. A class first made through the
    // string overload is not fresh here, so the builder does not run for it.
    const bool fresh = m_classTemplates.find(name) == m_classTemplates.end();
    const vorn::ScriptClassTemplatePtr made = classTemplate(name, 2, {});
    v8::Local<v8::ObjectTemplate> instance = instanceTemplate(*made);
    // The template is cached before the builder runs, so a builder that asks for its own class
    // gets the template in progress instead of recursing without end.
    if (fresh && build) build(*this, instance);
    return instance;
}

namespace {
JScriptContext::TemplateBuilder& viewMembersBuilder() {
    static JScriptContext::TemplateBuilder builder = nullptr;
    return builder;
}
}  // namespace

// Affects templates built from now on; cached ones are not built again, so set it before the first
// view class is requested.
void setViewMembersBuilder(JScriptContext::TemplateBuilder build) { viewMembersBuilder() = build; }

void buildViewMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    if (viewMembersBuilder() && !objectTemplate.IsEmpty()) viewMembersBuilder()(context, objectTemplate);
}

ContextMaker applicationContextMaker() {
    // The isolate is fetched when the maker is called, not when it is created, and each call makes
    // a separate context.
    return [] { return std::make_unique<JScriptContext>(JSMainThreadIsolate::get()); };
}

// Goes by the context the object was created in, not the one currently entered, so an object
// handed to another context still leads to its own.
JScriptContext* JScriptContext::of(v8::Local<v8::Object> object) {
    v8::Local<v8::Context> created;
    if (object.IsEmpty() || !object->GetCreationContext().ToLocal(&created)) return nullptr;
    // Slot 1 exists only when there are at least two fields; the engine treats reading a missing
    // one as a fatal error, not as null.
    if (created->GetNumberOfEmbedderDataFields() <= 1) return nullptr;
    Context* context = static_cast<Context*>(created->GetAlignedPointerFromEmbedderData(1));
    return context ? context->applicationContext() : nullptr;
}

namespace {

// A global of the run loop: the target's property, or none when the target
// lacks it, the read fails or it holds null.
bool readLoopGlobal(JScriptContext& owner, v8::Local<v8::Object> target, const char* name,
                    const std::function<bool(v8::Local<v8::Context>, v8::Local<v8::Value>)>& take) {
    v8::Isolate* isolate = owner.isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = owner.localContext();
    // Swallows what a getter, or a conversion inside take, throws: the caller sees false and the
    // script sees nothing.
    v8::TryCatch tryCatch(isolate);
    // An empty target stands for the context's global object, here and in writeLoopGlobal.
    v8::Local<v8::Object> object = target.IsEmpty() ? context->Global() : target;
    v8::Local<v8::String> key = toV8String(isolate, name);
    if (!object->Has(context, key).FromMaybe(false)) return false;
    v8::Local<v8::Value> value;
    // Null counts as absent, but undefined goes on to take, which decides what it means.
    if (!object->Get(context, key).ToLocal(&value) || value->IsNull()) return false;
    return take(context, value);
}

bool writeLoopGlobal(JScriptContext& owner, v8::Local<v8::Object> target, const char* name,
                     const std::function<v8::Local<v8::Value>(v8::Isolate*)>& make) {
    v8::Isolate* isolate = owner.isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = owner.localContext();
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Object> object = target.IsEmpty() ? context->Global() : target;
    // The value is made inside this handle scope, so its handle lives until the store is done. A
    // setter that throws gives false.
    return object->Set(context, toV8String(isolate, name), make(isolate)).FromMaybe(false);
}

}  // namespace

bool JScriptContext::setGlobalInt(v8::Local<v8::Object> target, const char* name, int32_t value) {
    return writeLoopGlobal(*this, target, name, [value](v8::Isolate* isolate) -> v8::Local<v8::Value> {
        return v8::Integer::New(isolate, value);
    });
}

bool JScriptContext::setGlobalValue(v8::Local<v8::Object> target, const char* name, const vorncom::Var& value) {
    // Capturing by reference is sound because the lambda runs before this call returns.
    return writeLoopGlobal(*this, target, name, [&value](v8::Isolate* isolate) { return varToJs(isolate, value); });
}

bool JScriptContext::setCompleted(v8::Local<v8::Object> target, bool completed) {
    return writeLoopGlobal(*this, target, "completed", [completed](v8::Isolate* isolate) -> v8::Local<v8::Value> {
        return v8::Boolean::New(isolate, completed);
    });
}

bool JScriptContext::getResult(v8::Local<v8::Object> target, vorncom::Var& out) {
    v8::Isolate* isolate = this->isolate();
    // A result of null returns false and leaves out unchanged, so callers must look at the return
    // value and not at out alone.
    return readLoopGlobal(*this, target, "result", [&](v8::Local<v8::Context>, v8::Local<v8::Value> value) {
        out = jsToVar(isolate, value);
        return true;
    });
}

bool JScriptContext::getState(v8::Local<v8::Object> target, int32_t& out) {
    return readLoopGlobal(*this, target, "state", [&](v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
        int32_t state = 0;
        // The engine's integer conversion applies: "2" gives 2, 3.9 gives 3, and undefined or
        // "abc" gives 0 with success. Only a conversion that throws fails, leaving out unchanged.
        if (!value->Int32Value(context).To(&state)) return false;
        out = state;
        return true;
    });
}

bool JScriptContext::getCompleted(v8::Local<v8::Object> target, bool& out) {
    v8::Isolate* isolate = this->isolate();
    return readLoopGlobal(*this, target, "completed", [&](v8::Local<v8::Context>, v8::Local<v8::Value> value) {
        // Truthiness decides, so the string "false" reads as true, and undefined as false with
        // success.
        out = value->BooleanValue(isolate);
        return true;
    });
}

}  // namespace jscript

namespace vorn {

ScriptClassTemplate::ScriptClassTemplate(std::string className, int internalFieldCount,
                                         std::vector<std::string> members,
                                         std::unique_ptr<EngineTemplate> engineTemplate)
    : m_className(std::move(className)),
      m_internalFieldCount(internalFieldCount),
      m_members(std::move(members)),
      m_engineTemplate(std::move(engineTemplate)) {}

// Destroying the unique_ptr member needs EngineTemplate to be a complete type at this point.
ScriptClassTemplate::~ScriptClassTemplate() = default;

ScriptClassTemplatePtr cachedClassTemplate(jscript::JScriptContext& context, const std::string& className,
                                           int internalFieldCount, const std::vector<std::string>& members) {
    // Asked before classTemplate inserts the name, so that the view members are added once per
    // class and context.
    const bool fresh = !context.hasClassTemplate(className);
    ScriptClassTemplatePtr made = context.classTemplate(className, internalFieldCount, members);
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    // Adds the shared view members to the new template before the caller gets it. The handle scope
    // above is needed for the local handle that instanceTemplate returns.
    jscript::buildViewMembers(context, context.instanceTemplate(*made));
    return made;
}

}  // namespace vorn
