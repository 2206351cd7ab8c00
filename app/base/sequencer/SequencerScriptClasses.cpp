/*
 * Gives step scripts their view of a SequencerEnv and of the SeqItem that runs them, as V8 objects
 * whose methods are native callbacks. A script call enters through member, which hands the body
 * and its minimum argument count to QvJs_invoke; the body then gets its native object through
 * withNative and turns script values into Variants or back. registerSequencerScriptClasses stores
 * one factory per class name, and a factory calls makeObject, which instantiates the class's
 * template and attaches the native pointer. The callbacks work on that pointer, so it is attached
 * before the object is handed out.
 */
#include "app/base/sequencer/SequencerScriptClasses.h"

#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ViewScriptMembersHook.h"
#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqItem.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/StaticRegistration.h"
#include "framework/core/Translator.h"

#include <stdexcept>

namespace jscript {
namespace {

using vorn::SeqItem;
using vorn::SequencerEnv;

// Body and Minimum are template arguments because v8::FunctionCallback is a plain function pointer
// that can carry no captured state; each instantiation is a function of its own with both values
// fixed in it.
template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

// Callers name T themselves, as it can't be deduced from the arguments, while Body is deduced from
// the lambda. A bare return in the body ends only the body, which here also ends the script call.
template <class T, class Body>
void withNative(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    callWithThis<T>(info, [&](T* self) { body(*self); });
}

// ---- Sequencer ----

void envTrace(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String text;
        // A false result leaves before anything is traced, so text is used only after a successful
        // conversion. The other bodies that take a name or an id follow the same pattern.
        if (!textArgument(info, 0, text)) return;
        env.trace(text);
        // The checkpoint follows the trace so that the text is already written if the script
        // pauses here.
        asyncScriptCheckpoint();
    });
}

void envClearTrace(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        env.clearTrace();
        asyncScriptCheckpoint();
    });
}

void envGet(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        // Asking hasVariable first gives the script undefined for an unknown name; lookup is
        // reached only for a name that exists.
        if (!env.hasVariable(name)) {
            info.GetReturnValue().SetUndefined();
            return;
        }
        info.GetReturnValue().Set(variantToValue(env.lookup(name), info.GetIsolate()));
    });
}

void envHas(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), env.hasVariable(name)));
    });
}

void envSet(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        env.setVariable(name, valueToVariant(info[1], info.GetIsolate()));
    });
}

void envUnset(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        env.removeVariable(name);
    });
}

void envGotoItem(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SequencerEnv>(info, [&](SequencerEnv& env) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        vorn::SeqController* controller = env.controller();
        // The text is prepared before the jump because a missing controller has no other message:
        // a jump to "T" then throws "Goto: Item 'T' not found." gotoItem receives its address and
        // can replace it with a more exact reason.
        vorn::String error = vorn::tr("Goto: Item '%0' not found.").arg(name);
        if (!controller || !controller->gotoItem(name, &error)) JSThrow(info.GetIsolate(), error);
    });
}

void buildSequencer(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    // The sequencer's object carries View's members though it is no view:
    // they refuse it with the cast's message.
    buildViewMembers(context, objectTemplate);
    v8::Isolate* isolate = context.isolate();
    struct Member {
        const char* name;
        v8::FunctionCallback callback;
    };
    // The number in each entry is the minimum argument count passed on to QvJs_invoke: set needs a
    // name and a value, clearTrace needs nothing.
    const Member methods[] = {
        {"trace", &member<&envTrace, 1>},   {"clearTrace", &member<&envClearTrace, 0>},
        {"get", &member<&envGet, 1>},       {"has", &member<&envHas, 1>},
        {"set", &member<&envSet, 2>},       {"unset", &member<&envUnset, 1>},
        {"gotoItem", &member<&envGotoItem, 1>},
    };
    for (const Member& m : methods) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
}

// ---- SequencerItem ----

void itemGetProperty(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SeqItem>(info, [&](SeqItem& item) {
        vorn::String id;
        if (!textArgument(info, 0, id)) return;
        // The model is filled afresh on each call and dies with the body, so the property pointer
        // found in it must not be kept beyond this call.
        vorn::PropertyModel properties;
        item.defineProperties(properties);
        vorn::Property* property = properties.findProperty(id);
        if (!property || property->isCategory()) {
            info.GetReturnValue().SetUndefined();
            return;
        }
        info.GetReturnValue().Set(variantToValue(property->valueVariant(), info.GetIsolate()));
    });
}

void itemSetProperty(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SeqItem>(info, [&](SeqItem& item) {
        vorn::String id;
        if (!textArgument(info, 0, id)) return;
        vorn::PropertyModel properties;
        item.defineProperties(properties);
        vorn::Property* property = properties.findProperty(id);
        // An unknown id or a category row ends the call without a word to the script, whereas a
        // value the property refuses is reported below.
        if (!property || property->isCategory()) return;
        vorn::Variant value;
        vorn::String reason;
        // givenValueFor delivers either a converted value or a reason. Only the converted value
        // reaches the property, so a refused one leaves the step as it was.
        if (vorn::givenValueFor(*property, valueToVariant(info[1], info.GetIsolate()), value, reason))
            property->setValueVariant(value);
        else
            queueCallerScriptError(info.GetIsolate(),
                                   vorn::String(L"setProperty of \"%1\": %2; nothing was written.").arg(id).arg(reason));
    });
}

void itemTrace(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withNative<SeqItem>(info, [&](SeqItem& item) {
        vorn::String text;
        if (!textArgument(info, 0, text)) return;
        // The step's own trace never pauses the script.
        item.trace(text);
    });
}

void buildSequencerItem(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    setTemplateFunction(isolate, "getProperty", objectTemplate, &member<&itemGetProperty, 1>);
    setTemplateFunction(isolate, "setProperty", objectTemplate, &member<&itemSetProperty, 2>);
    setTemplateFunction(isolate, "trace", objectTemplate, &member<&itemTrace, 1>);
}

// Returns an empty handle when there is no application context or the object can't be created. The
// cast from void* is unchecked, so T must be the type the factory's caller really passes for that
// class name.
template <class T>
v8::Local<v8::Object> makeObject(Context& context, void* native, ScriptClass scriptClass,
                                 JScriptContext::TemplateBuilder build) {
    JScriptContext* application = context.applicationContext();
    if (!application) return v8::Local<v8::Object>();
    v8::Local<v8::Object> object;
    // When NewInstance fails, ToLocal leaves object empty, so this return hands back an empty
    // handle too.
    if (!application->classTemplate(scriptClass, build)->NewInstance(context.localContext()).ToLocal(&object))
        return object;
    // The cast restores the pointer's type before it is stored, since the callbacks later ask for
    // the native object by the same T.
    JSSetPrivate(object, static_cast<T*>(native));
    return object;
}

}  // namespace

void registerSequencerScriptClasses() {
    registerScriptClass(vorn::String("Sequencer"), [](Context& context, void* native) {
        return makeObject<SequencerEnv>(context, native, ScriptClass::Sequencer, &buildSequencer);
    });
    registerScriptClass(vorn::String("SequencerItem"), [](Context& context, void* native) {
        return makeObject<SeqItem>(context, native, ScriptClass::SequencerItem, &buildSequencerItem);
    });
}

CALVIX_REGISTER(registerSequencerScriptClasses())

}  // namespace jscript
