/*
 * Evaluates two optional script texts as yes or no questions about a definition and its objects.
 * The constructor picks an isolate and makes a context, compile stores up to two scripts, and
 * definitionHolds and objectHolds set the globals and run the matching script. Each of these
 * enters the isolate, a handle scope and the context, in that order, before it touches a script
 * value. The script object of the current definition is kept between calls and replaced when
 * another definition comes. Before compile has been called both questions answer true.
 */
#include "app/gui/scripting/DefinitionConditions.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/gui/scripting/EcuDefinitionScriptClass.h"
#include "app/gui/scripting/EcuItemScriptClass.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Exception.h"

#include <wx/thread.h>

namespace jscript {

namespace {

// Keeps the first message; the conditions only need to know a run failed.
class FirstError : public ErrorSink {
public:
    // An error with an empty message leaves the text empty, so a later one can still fill it.
    void scriptError(const JSError& error) override {
        if (text.isEmpty()) text = error.message;
    }
    vorn::String text;
};

// The kind of list an object belongs to; Count for none.
EcuItemKind kindOf(vorncom::MetaObject& object) {
    // The first cast that succeeds decides the kind.
    if (object.asParameter()) return EcuItemKind::Channel;
    if (object.asOption()) return EcuItemKind::Option;
    if (object.asMap()) return EcuItemKind::Map;
    if (object.asTable()) return EcuItemKind::Table;
    if (object.asParameterTable()) return EcuItemKind::ChannelTable;
    if (object.asEcuString()) return EcuItemKind::EcuString;
    if (object.asLogMap()) return EcuItemKind::LogMap;
    if (object.asRegion()) return EcuItemKind::Region;
    if (object.asCategory()) return EcuItemKind::Category;
    if (object.asUserScalar()) return EcuItemKind::UserScalar;
    return EcuItemKind::Count;
}

}  // namespace

// Everything tied to the script engine, held together so that it can be released in a fixed order.
// ownIsolate stays null when the main thread's isolate is used.
struct DefinitionConditions::State {
    std::unique_ptr<JSIsolate> ownIsolate;
    std::unique_ptr<JScriptContext> context;
    std::unique_ptr<Script> definitionScript;
    std::unique_ptr<Script> objectScript;
    vorn::GuardedPtr<vorncom::Vyn> definition;
    v8::Global<v8::Object> definitionObject;

    // Releases from the inside out: the handle, the scripts, the context, then the isolate. The
    // context is null when the constructor threw before it was made.
    ~State() {
        // Done by hand because members are destroyed after this body, when an isolate of our own
        // is already gone and the handle could no longer be released.
        definitionObject.Reset();
        if (context) {
            v8::Isolate::Scope isolateScope(context->isolate());
            v8::HandleScope scope(context->isolate());
            ContextScope entered(*context);
            objectScript.reset();
            definitionScript.reset();
        }
        // The scopes of the block above have ended here, so the context is not destroyed while it
        // is entered.
        context.reset();
        ownIsolate.reset();
    }

    // The definition's object, made anew for another definition, as the
    // globals "def" and "vyn". The caller has entered the context.
    v8::Local<v8::Object> definitionFor(vorncom::Vyn& vyn) {
        v8::Isolate* isolate = context->isolate();
        // A search that asks about a thousand objects of one definition makes the definition's
        // object once. If making it failed, the stored handle is empty and the next call tries
        // again.
        if (definition.get() == &vyn && !definitionObject.IsEmpty()) return definitionObject.Get(isolate);
        v8::Local<v8::Object> object = newDefinitionObject(*context, &vyn);
        definition = &vyn;
        definitionObject.Reset(isolate, object);
        v8::Local<v8::Context> local = context->localContext();
        for (const char* name : {"def", "vyn"}) {
            if (object.IsEmpty() || local->Global()->Set(local, toV8String(isolate, name), object).IsNothing())
                break;
            context->keepGlobal(name);
        }
        return object;
    }

    // The answer is the script's completion value by JavaScript truthiness: a text ending in
    // def.mapCount holds for 3 maps and not for 0. A failed run gives false, and its message is
    // dropped.
    bool holds(Script* script) {
        FirstError error;
        ScriptValue completion;
        if (!script->run(completion, &error)) return false;
        v8::Isolate* isolate = context->isolate();
        return toV8Value(isolate, completion)->BooleanValue(isolate);
    }
};

DefinitionConditions::DefinitionConditions() : m_state(std::make_unique<State>()) {
    JSIsolate* isolate = nullptr;
    // V8 lets only one thread at a time use an isolate, so another thread gets its own. Only that
    // one goes into ownIsolate, which keeps ~State from disposing of the main thread's.
    if (wxThread::IsMain()) {
        isolate = JSMainThreadIsolate::get();
    } else {
        m_state->ownIsolate = std::make_unique<JSIsolate>();
        isolate = m_state->ownIsolate.get();
    }
    v8::Isolate::Scope isolateScope(isolate->isolate());
    m_state->context = std::make_unique<JScriptContext>(isolate);
    // A search's conditions ask; they do not act on the application.
    for (const wchar_t* name : {L"InvokeAction", L"RunWizard", L"IncludeWizardScript"})
        m_state->context->deleteGlobal(vorn::String(name));
}

// Defined here because deleting the state needs the complete State type.
DefinitionConditions::~DefinitionConditions() = default;

void DefinitionConditions::compile(const vorn::String& definitionCondition, const vorn::String& objectCondition) {
    State& state = *m_state;
    v8::Isolate::Scope isolateScope(state.context->isolate());
    v8::HandleScope scope(state.context->isolate());
    ContextScope entered(*state.context);
    // Both old scripts go before anything is compiled, so a text that fails to compile never
    // leaves its predecessor in force.
    state.definitionScript.reset();
    state.objectScript.reset();
    auto compiled = [&](const vorn::String& text, const char* origin) -> std::unique_ptr<Script> {
        if (text.isEmpty()) return nullptr;
        FirstError error;
        std::unique_ptr<Script> script = state.context->compile(text, vorn::String(origin), &error);
        if (!script || !script->compiled())
            throw vorn::Exception(error.text.isEmpty() ? vorn::String(L"SyntaxError") : error.text);
        return script;
    };
    state.definitionScript = compiled(definitionCondition, "Definition condition");
    state.objectScript = compiled(objectCondition, "Object condition");
}

bool DefinitionConditions::definitionHolds(vorncom::Vyn& definition) {
    State& state = *m_state;
    if (!state.definitionScript) return true;
    v8::Isolate::Scope isolateScope(state.context->isolate());
    v8::HandleScope scope(state.context->isolate());
    ContextScope entered(*state.context);
    // Called for its effect: it points the globals at this definition before the script reads
    // them.
    if (state.definitionFor(definition).IsEmpty()) return false;
    return state.holds(state.definitionScript.get());
}

// Sets "def" and "vyn" as well as "object", so an object condition can read all three and
// definitionHolds need not have been called before.
bool DefinitionConditions::objectHolds(vorncom::Vyn& definition, vorncom::MetaObject& object) {
    State& state = *m_state;
    if (!state.objectScript) return true;
    v8::Isolate* isolate = state.context->isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    ContextScope entered(*state.context);
    v8::Local<v8::Object> definitionObject = state.definitionFor(definition);
    if (definitionObject.IsEmpty()) return false;
    v8::Local<v8::Context> local = state.context->localContext();
    // The object the definition's collection caches, so that the same
    // object is seen by every condition over this definition; an object
    // of no list (a dependency such as an axis) gets a wrapper of its own.
    v8::Local<v8::Value> wrapped;
    const EcuItemKind kind = kindOf(object);
    vorncom::VynItem* item = object.asVynItem();
    // The index alone proves nothing, so it is looked up and the pointers compared: an item with
    // index 4 from another definition finds a different item at 4 here and takes the other branch.
    if (kind != EcuItemKind::Count && item && itemAt(definition, kind, item->vynIndex()) == item) {
        // Catches what reading the collection or making the item object may throw, so that the
        // condition just does not hold and no exception stays pending.
        v8::TryCatch tryCatch(isolate);
        v8::Local<v8::Value> collection;
        if (!definitionObject->Get(local, toV8String(isolate, itemKindInfo(kind).collection)).ToLocal(&collection) ||
            !collection->IsObject() ||
            !cachedItemObject(isolate, collection.As<v8::Object>(), kind, item).ToLocal(&wrapped))
            return false;
    } else {
        wrapped = newItemObject(*state.context, ScriptClass::EcuItem, &object);
        if (wrapped.IsEmpty()) return false;
    }
    if (local->Global()->Set(local, toV8String(isolate, "object"), wrapped).IsNothing()) return false;
    state.context->keepGlobal("object");
    return state.holds(state.objectScript.get());
}

}  // namespace jscript
