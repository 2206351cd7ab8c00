/*
 * Runs client scripts in a V8 context of their own and hands out their global functions as
 * separate automation objects. Text passes from Compile or CompileFile to the holder's compile,
 * Execute runs it, and a function object then looks its name up among the context's globals, at
 * the latest on its first Call. A function object holds a reference on its script, while the
 * script keeps only guarded pointers back, so the two do not hold each other in a circle.
 * Compiling or executing first clears the bindings, and script errors end in one text that is read
 * afterwards.
 */
#include "app/gui/automation/ComScript.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/automation/AutomationCall.h"
#include "framework/core/Translator.h"

#include <wx/convauto.h>
#include <wx/file.h>
#include <wx/filename.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace vorn::automation {

using namespace com;

// What a function object keeps: its script (one reference), its name and
// the function once bound.
class ComScriptFunctionPrivate : public GuardedObject {
public:
    ComScriptFunctionPrivate(ComScript* owner, const String& functionName) : script(owner), name(functionName) {
        script->AddRef();
    }
    ~ComScriptFunctionPrivate() override {
        // The handle goes before the reference: this may be the script's last one, and its end
        // destroys the context the function belongs to.
        bound.Reset();
        script->Release();
    }

    ComScript* script;
    String name;
    v8::Global<v8::Function> bound;
};

// The state behind one script object, an IScriptable so that posted errors can be matched to it by
// owner. compiled says that the current text compiled, executed that its last run came through; a
// new binding is made only while executed is true.
class ComScriptPrivate : public IScriptable {
public:
    ComScriptPrivate() : context(jscript::makeContext()) {}
    ~ComScriptPrivate() override {
        unbind();
        compiledScript.reset();
        context.reset();
    }

    void setScript(const String& script) override {
        unbind();
        compiledScript.reset();
        compiled = executed = false;
        text = script;
        scriptChanged();
    }
    const String& script() const override { return text; }
    String title() const override { return String("COM Script"); }
    jscript::Context* scriptContext() const override { return context.get(); }

    void unbind() {
        // Function objects that have gone leave a null pointer here and are skipped. The others
        // keep their name, so they can bind again.
        for (const GuardedPtr<ComScriptFunctionPrivate>& function : functions)
            if (ComScriptFunctionPrivate* f = function.get()) f->bound.Reset();
    }

    // The last error of this script among those posted while the watch
    // lived; the text is left as it was when there is none.
    void keepError(const jscript::ScriptErrorWatch& watch) {
        for (auto it = watch.errors().rbegin(); it != watch.errors().rend(); ++it) {
            if (it->owner != this) continue;
            String first = it->message;
            const std::size_t end = first.find(wxT('\n'));
            if (end != String::npos) first = first.substr(0, end);
            error = String::Format("Line %d: ", it->line) + first;
            return;
        }
    }

    void compile(const String& source) {
        unbind();
        compiled = executed = false;
        text = source;
        error.clear();
        // The handle scope and the entered context must stand before the script is built, and the
        // watch must already live, as it collects only what is posted during its lifetime.
        v8::HandleScope handles(context->isolate());
        jscript::ContextScope entered(*context);
        jscript::ScriptErrorWatch watch;
        compiledScript = std::make_unique<jscript::Script>(context.get(), text, this);
        compiled = compiledScript->compiled();
        keepError(watch);
        bindGlobals();
    }

    // The application's objects, whether or not the text compiled.
    void bindGlobals() {
        jscript::defineRegisteredObject(*context, String("app"), String("App"), nullptr);
        AutomationHost* host = automationHost();
        // Without a main window the script gets only app. The ECU and the definition are tested
        // separately, so one can be present without the other.
        if (!host || !host->hasMainFrame()) return;
        if (vorncom::Ecu* ecu = host->sessionEcu())
            jscript::defineRegisteredObject(*context, String("ecu"), String("Ecu"), ecu);
        if (vorncom::Vyn* definition = host->loadedDefinition()) {
            jscript::defineRegisteredObject(*context, String("vyn"), String("EcuDefinition"), definition);
            jscript::defineRegisteredObject(*context, String("def"), String("EcuDefinition"), definition);
        }
    }

    std::unique_ptr<jscript::Context> context;
    String text;
    std::unique_ptr<jscript::Script> compiledScript;
    std::vector<GuardedPtr<ComScriptFunctionPrivate>> functions;
    String error;
    bool compiled = false;
    bool executed = false;
};

ComScript::ComScript() : m_holder(std::make_unique<ComScriptPrivate>()) {}

ComScript::~ComScript() = default;

String ComScript::lastErrorText() const { return lastError(); }

HRESULT ComScript::get_LastError(String* value) {
    if (!value) return hresult::E_INVALIDARG;
    return guardedMember([&]() -> HRESULT {
        *value = m_holder->error;
        return hresult::S_OK;
    });
}

HRESULT ComScript::get_LastErrorCode(uint32_t* value) {
    if (!value) return hresult::E_INVALIDARG;
    *value = m_holder->error.empty() ? 0 : 1;
    return hresult::S_OK;
}

// A text that does not compile is not a failed call: it answers S_OK with ok 0, and the reason is
// read from LastError.
HRESULT ComScript::Compile(const String& script, int32_t* ok) {
    if (!ok) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        m_holder->compile(script);
        *ok = m_holder->compiled ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComScript::CompileFile(const String& path, int32_t* ok) {
    // A null BSTR arrives as the empty text.
    if (!ok || path.empty()) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        ComScriptPrivate& h = *m_holder;
        // Dropped before the file is read, so that after an unreadable path Execute refuses
        // instead of running the earlier script.
        h.unbind();
        h.compiled = h.executed = false;
        // Only a regular file the user may read: not a device, pipe or folder.
        wxString contents;
        wxFile file;
        const bool opened = wxFileName::FileExists(path) && wxFile::Access(path, wxFile::read) &&
                            file.Open(path, wxFile::read) && file.ReadAll(&contents, wxConvAuto());
        if (!opened) {
            setLastError(String("\"") + path + String("\" could not be opened."));
            return hresult::E_INVALIDARG;
        }
        h.compile(String(contents));
        *ok = h.compiled ? 1 : 0;
        return hresult::S_OK;
    });
}

HRESULT ComScript::Execute(AutomationValue* ret) {
    if (!ret) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        ComScriptPrivate& h = *m_holder;
        if (!h.compiledScript || !h.compiled) return hresult::E_INVALIDARG;
        // A run may define the global functions anew, so earlier bindings are given up. A run that
        // fails still answers S_OK; executed stays false and the reason is in LastError.
        h.unbind();
        h.executed = false;
        h.error.clear();
        v8::Isolate* isolate = h.context->isolate();
        v8::HandleScope handles(isolate);
        jscript::ContextScope entered(*h.context);
        jscript::ScriptErrorWatch watch;
        v8::Local<v8::Value> result;
        // What stopped the script is its error, read from the script.
        const OwnFailuresScope scriptsOwn;
        h.executed = h.compiledScript->run(&result, &h);
        h.keepError(watch);
        // A failed run leaves the caller's value as it was.
        if (h.executed) *ret = jscript::valueToAutomation(isolate, result);
        return hresult::S_OK;
    });
}

HRESULT ComScript::GetFunction(const String& name, IDispatch** func) {
    if (!func || name.empty()) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        // The name is not looked up here, so an unknown one is still S_OK and shows only when it
        // is bound.
        com::ComPtr<ICalvixScript> keep(this);
        auto* function = new ComScriptFunction(this, name);
        *func = function;
        return hresult::S_OK;
    });
}

ComScriptFunction::ComScriptFunction(ComScript* script, const String& name)
    : m_holder(std::make_unique<ComScriptFunctionPrivate>(script, name)) {
    auto& functions = script->holder().functions;
    functions.push_back(GuardedPtr<ComScriptFunctionPrivate>(m_holder.get()));
    // Each new function also clears out the pointers of released ones, so the list does not grow
    // with repeated GetFunction calls.
    functions.erase(std::remove_if(functions.begin(), functions.end(),
                                   [](const GuardedPtr<ComScriptFunctionPrivate>& f) { return !f.get(); }),
                    functions.end());
}

ComScriptFunction::~ComScriptFunction() = default;

String ComScriptFunction::lastErrorText() const { return lastError(); }

HRESULT ComScriptFunction::Bind(int32_t* ok) {
    if (!ok) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        ComScriptPrivate& script = m_holder->script->holder();
        // Function declarations become properties of the global object only when the script runs,
        // so there is nothing to find before Execute.
        if (!script.executed) {
            *ok = 0;
            setLastError(tr("Script was not executed prior to binding the function."));
            return hresult::S_OK;
        }
        if (!m_holder->bound.IsEmpty()) {
            *ok = 1;
            return hresult::S_OK;
        }
        v8::Isolate* isolate = script.context->isolate();
        v8::HandleScope handles(isolate);
        jscript::ContextScope entered(*script.context);
        const std::string name = m_holder->name.utf8_string();
        v8::Local<v8::Value> value = script.context->globalProperty(name.c_str());
        // A name that is missing, or that holds something other than a function, gives ok 0
        // without an error text.
        if (!value.IsEmpty() && value->IsFunction()) {
            m_holder->bound.Reset(isolate, value.As<v8::Function>());
            *ok = 1;
        } else {
            *ok = 0;
        }
        return hresult::S_OK;
    });
}

HRESULT ComScriptFunction::Call(const AutomationValue& args, AutomationValue* ret) {
    if (!ret) return hresult::E_INVALIDARG;
    return automationMember([&]() -> HRESULT {
        if (m_holder->bound.IsEmpty()) {
            int32_t ok = 0;
            const HRESULT bound = Bind(&ok);
            if (hresult::failed(bound)) return bound;
            // Call has no ok value of its own, so a name that did not bind becomes a failure code.
            if (!ok) return hresult::E_INVALIDARG;
        }
        // Empty, null and left-out arguments mean a call with none. Anything else must be a
        // one-dimensional array: an array of 1 and 2 gives two script arguments, a bare number is
        // refused.
        const bool none = args.type() == VT_EMPTY || args.type() == VT_NULL || args.type() == VT_ERROR;
        if (!none && (!args.isArray() || args.dimensionCount() != 1)) return hresult::E_INVALIDARG;
        ComScriptPrivate& script = m_holder->script->holder();
        v8::Isolate* isolate = script.context->isolate();
        v8::HandleScope handles(isolate);
        jscript::ContextScope entered(*script.context);
        std::vector<v8::Local<v8::Value>> argv;
        for (const AutomationValue& element : args.elements()) argv.push_back(jscript::automationToValue(isolate, element));
        jscript::ScriptErrorWatch watch;
        v8::Local<v8::Value> result;
        v8::Local<v8::Function> function = m_holder->bound.Get(isolate);
        const OwnFailuresScope scriptsOwn;
        script.context->callFunction(&result, script.context->localContext()->Global(), function, int(argv.size()),
                                     argv.data(), &script);
        script.keepError(watch);
        // An empty handle means the call did not come through, as after a throw. A function that
        // returns nothing gives undefined, which is not empty and counts as a result.
        if (result.IsEmpty()) return hresult::E_INVALIDARG;
        *ret = jscript::valueToAutomation(isolate, result);
        return hresult::S_OK;
    });
}

const DispatchTable<ComScript>& ComScript::dispatchTable() {
    using C = ComScript;
    // Entries are found by DISPID and kind, so their order is free, but the numbers must agree
    // with the ICalvixScript members of the type library.
    static const DispatchTable<C> table = {
        bind(1, kGet, &C::get_LastError),   bind(2, kGet, &C::get_LastErrorCode), bind(3, kMethod, &C::Compile),
        bind(4, kMethod, &C::Execute),      bind(5, kMethod, &C::GetFunction),    bind(6, kMethod, &C::CompileFile),
    };
    return table;
}

const DispatchTable<ComScriptFunction>& ComScriptFunction::dispatchTable() {
    using C = ComScriptFunction;
    static const DispatchTable<C> table = {
        bind(1, kMethod, &C::Bind),
        bind(2, kMethod, &C::Call),
    };
    return table;
}

}  // namespace vorn::automation
