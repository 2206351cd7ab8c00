/*
 * Gives the script object of a view its common members and carries each call from the script
 * engine to the native view. A method enters through viewMember, which checks the argument count,
 * and then withView, which finds the view and keeps script exceptions in order; the enabled
 * accessor and the named property handlers are called by the engine directly. Property access by
 * method and by plain name ends in the same lookup in the view's property model, but an unknown id
 * is an error for the methods and an ordinary property for the names. Listener calls are handed to
 * the script context with the view as their key.
 */
#include "app/gui/scripting/ViewScriptMembers.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEvents.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/base/scripting/ViewScriptMembersHook.h"
#include "app/gui/scripting/ScriptClassTables.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"

#include <wx/window.h>

#include <algorithm>
#include <string>
#include <vector>

namespace jscript {

namespace {

// The events' arguments cross as variants, as the views' own do; more are
// left out.
constexpr int kMostListenerArguments = 32;

// Throws an empty ScriptException when the argument does not convert, which ends the member at
// once; withView then lets the engine's own pending exception stand in its place. Call it only
// inside a withView body.
std::string textOf(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    vorn::String text;
    if (!textArgument(info, index, text)) throw ScriptException(vorn::String());
    return std::string(text.utf8_str().data());
}

// A conversion that threw leaves its exception pending: the member stops
// without adding one of its own.
template <class Body>
void withView(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    // The catch takes ScriptException alone, so others, such as the one from knownProperty, pass
    // straight to the caller. A ScriptException with nothing pending in the engine goes on too,
    // since it is then the only report of the failure.
    callWithThis<vorn::AppView>(info, [&](vorn::AppView* view) {
        v8::TryCatch conversion(info.GetIsolate());
        try {
            body(*view);
        } catch (const ScriptException&) {
            if (!conversion.HasCaught()) throw;
        }
        // Also reached when the body ended normally but a conversion in it left an exception.
        // Without ReThrow the TryCatch would swallow it on leaving, and the script would carry on
        // as if the call had worked.
        if (conversion.HasCaught()) conversion.ReThrow();
    });
}

// Null both for a view without a model and for an id the model lacks.
vorn::Property* propertyOf(vorn::AppView& view, const vorn::String& id) {
    std::shared_ptr<vorn::PropertyModel> model = view.propertyModel();
    return model ? model->findProperty(id) : nullptr;
}

vorn::Property& knownProperty(vorn::AppView& view, const std::string& id) {
    vorn::Property* property = propertyOf(view, vorn::String::FromUTF8(id.c_str()));
    if (!property) throw vorn::Exception(vorn::tr("Unknown Property"));
    return *property;
}

// ---- enabled ----

void readEnabled(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorn::AppView* view = JSPrivateCast<vorn::AppView>(isolate, info.Holder());
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    // Enabled together with every window around it.
    wxWindow* window = view->viewWindow();
    // A view without a window reads as false. Because the windows around it count, reading can
    // give false right after true was assigned.
    info.GetReturnValue().Set(window != nullptr && window->IsEnabled());
}

void writeEnabled(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorn::AppView* view = JSPrivateCast<vorn::AppView>(isolate, info.Holder());
    // The value is taken by script truthiness, not parsed: 0 and "" disable the view, while the
    // text "false" enables it.
    if (view) view->setEnabled(value->BooleanValue(isolate));
}

// ---- the view's properties ----

void getViewProperty(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withView(info, [&](vorn::AppView& view) {
        vorn::Property& property = knownProperty(view, textOf(info, 0));
        info.GetReturnValue().Set(variantToValue(property.valueVariant(), info.GetIsolate()));
    });
}

void setViewProperty(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withView(info, [&](vorn::AppView& view) {
        vorn::Property& property = knownProperty(view, textOf(info, 0));
        const vorn::Variant given = valueToVariant(info[1], info.GetIsolate());
        vorn::Variant value;
        vorn::String reason;
        // The given value is first fitted to the property; what is written is the fitted value,
        // not the raw one. A refusal is queued as a script error, not thrown, so the script goes
        // on after the call and the property keeps its value.
        if (!vorn::givenValueFor(property, given, value, reason)) {
            queueCallerScriptError(info.GetIsolate(),
                                   vorn::String(L"setViewProperty of \"%1\": %2; nothing was written.")
                                       .arg(property.name())
                                       .arg(reason));
            return;
        }
        property.setValueVariant(value);
    });
}

// Builds the array depth first. A node without a property is left out together with everything
// below it, and the index moves only for nodes taken: with three children of which the middle has
// no property, the result has indexes 0 and 1 and no hole. A failed Set stops the work and returns
// what is built so far; the exception behind it is still pending, so withView raises it and the
// script never gets the partial array.
v8::Local<v8::Array> propertyNodes(v8::Isolate* isolate, const vorn::PropertyNode& parent) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> out = v8::Array::New(isolate);
    uint32_t at = 0;
    for (const vorn::RCPtr<vorn::PropertyNode>& child : parent.children) {
        if (!child->property) continue;
        const vorn::Property& property = *child->property;
        v8::Local<v8::Object> element = v8::Object::New(isolate);
        const auto field = [&](const char* name, v8::Local<v8::Value> value) {
            return element->Set(context, toV8String(isolate, name), value).FromMaybe(false);
        };
        if (!field("id", toV8String(isolate, property.name())) || !field("name", toV8String(isolate, property.label())) ||
            !field("value", variantToValue(property.valueVariant(), isolate)) ||
            !field("hint", toV8String(isolate, property.helpText())))
            return out;
        // Only nodes with children get "properties", so a script can test for the field to tell a
        // group from a leaf.
        if (!child->children.empty() && !field("properties", propertyNodes(isolate, *child))) return out;
        if (!out->Set(context, at++, element).FromMaybe(false)) return out;
    }
    return out;
}

void getViewProperties(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withView(info, [&](vorn::AppView& view) {
        std::shared_ptr<vorn::PropertyModel> model = view.propertyModel();
        v8::Isolate* isolate = info.GetIsolate();
        info.GetReturnValue().Set(model ? propertyNodes(isolate, model->rootNode()) : v8::Array::New(isolate));
    });
}

// Names the object lacks: a view property of that id, read or written; any
// other name is left to the ordinary lookup. Nothing here throws: an object
// that is no view (or whose view is gone) just has ordinary properties.
void namedPropertyGetter(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    // Returning without setting a value tells the engine that the name was not handled. Symbols
    // leave here, as property ids are text.
    if (!name->IsString()) return;
    vorn::AppView* view = JSNativeOf<vorn::AppView>(info.This());
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    vorn::Property* property = propertyOf(*view, JSValueToString(isolate->GetCurrentContext(), name));
    if (property) info.GetReturnValue().Set(variantToValue(property->valueVariant(), isolate));
}

void namedPropertySetter(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                         const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (!name->IsString()) return;
    vorn::AppView* view = JSNativeOf<vorn::AppView>(info.This());
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    vorn::Property* property = propertyOf(*view, JSValueToString(isolate->GetCurrentContext(), name));
    // An unknown id is left to the engine, which then makes an ordinary property on the object.
    if (!property) return;
    vorn::Variant taken;
    vorn::String reason;
    if (vorn::givenValueFor(*property, valueToVariant(value, isolate), taken, reason))
        property->setValueVariant(taken);
    else
        queueCallerScriptError(isolate, vorn::String(L"\"%1\": %2; nothing was written.").arg(property->name()).arg(reason));
    // The property's own value, as the view keeps it, answers the assignment.
    property = propertyOf(*view, JSValueToString(isolate->GetCurrentContext(), name));
    // Setting a return value marks the assignment as handled, after a refused value too. Otherwise
    // the engine would store an ordinary property of that name, and later reads would find it
    // instead of the view's. The lookup is repeated so that a pointer from before the write is not
    // used; if the id is gone by now, the assigned value is returned.
    info.GetReturnValue().Set(property ? variantToValue(property->valueVariant(), isolate) : value);
}

// ---- listeners ----

void on(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withView(info, [&](vorn::AppView& view) { context.addEventListener(&view, info.This(), textOf(info, 0), info[1]); });
}

void removeListener(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    // Only the view, the event and the function are passed, not the script object, so a listener
    // added through one object of a view can be removed through another.
    withView(info, [&](vorn::AppView& view) { context.removeEventListener(&view, textOf(info, 0), info[1]); });
}

void removeAllListeners(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withView(info, [&](vorn::AppView& view) {
        // An explicit undefined counts as no argument and removes the listeners of all events;
        // anything else is read as an event name.
        if (info.Length() < 1 || info[0]->IsUndefined())
            context.removeAllEventListeners(&view);
        else
            context.removeEventListeners(&view, textOf(info, 0));
    });
}

void callListener(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withView(info, [&](vorn::AppView& view) {
        const std::string event = textOf(info, 0);
        std::vector<vorn::Variant> arguments;
        // Index 0 is the event name, hence the one added to the limit. A call with 3 arguments
        // passes on indexes 1 and 2; one with 40 stops at 33, passes on indexes 1 to 32 and drops
        // the last 7.
        const int last = std::min(info.Length(), kMostListenerArguments + 1);
        for (int i = 1; i < last; ++i) arguments.push_back(valueToVariant(info[i], info.GetIsolate()));
        context.emitEvent(&view, event, arguments);
    });
}

// The engine takes a bare function pointer that can carry no data, so the operation and its least
// argument count are fixed as template arguments, giving each member a function of its own.
template <ScriptOperation Body, int Minimum>
void viewMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

}  // namespace

void buildViewScriptMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    objectTemplate->SetAccessor(toV8String(isolate, "enabled"), readEnabled, writeEnabled);
    const struct {
        const char* name;
        v8::FunctionCallback callback;
    } methods[] = {
        {"getViewProperty", &viewMember<&getViewProperty, 1>},
        {"setViewProperty", &viewMember<&setViewProperty, 2>},
        {"getViewProperties", &viewMember<&getViewProperties, 0>},
        {"on", &viewMember<&on, 2>},
        {"removeListener", &viewMember<&removeListener, 2>},
        {"removeAllListeners", &viewMember<&removeAllListeners, 0>},
        {"callListener", &viewMember<&callListener, 1>},
    };
    for (const auto& m : methods) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
    // With kNonMasking the handlers are asked only for names the object does not have. A view
    // property whose id is "enabled" or "on" is therefore out of reach by plain name and needs
    // getViewProperty or setViewProperty.
    objectTemplate->SetHandler(v8::NamedPropertyHandlerConfiguration(
        namedPropertyGetter, namedPropertySetter, nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
        v8::PropertyHandlerFlags::kNonMasking));
}

// The builder set here makes the members work; the list below only describes them. Its names and
// arguments repeat the table in buildViewScriptMembers by hand, so a member added or renamed there
// must be changed here as well.
void registerViewScriptMembers() {
    setViewMembersBuilder(&buildViewScriptMembers);
    registerScriptClassTables();
    // Every view's class has them: the editor offers them on any view.
    registerScriptClassMembers(vorn::kGenericViewScriptClass, std::string(),
                               {scriptProperty("enabled"), scriptMethod("getViewProperty", "id"),
                                scriptMethod("setViewProperty", "id, value"), scriptMethod("getViewProperties"),
                                scriptMethod("on", "eventName, callback"),
                                scriptMethod("removeListener", "eventName, callback"),
                                scriptMethod("removeAllListeners", "[eventName]"),
                                scriptMethod("callListener", "eventName, [arguments...]")});
    registerGlobalScriptObject("view", vorn::kGenericViewScriptClass);
}

}  // namespace jscript
