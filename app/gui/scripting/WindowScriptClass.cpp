#include "app/gui/scripting/WindowScriptClass.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptCallback.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/gui/scripting/ViewScriptMembers.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"

#include <wx/window.h>

#include <string>

namespace jscript {

JSCRIPT_TYPE_NAME(vorn::WorkPage, "class vorn::WorkPage");

namespace {

// A new script object of the view's own class in the context, its native
// the view's guarded object; empty when the class makes none.
v8::Local<v8::Object> wrapView(JScriptContext& context, vorn::AppView& view, vorn::GuardedObject* guarded) {
    vorn::ScriptClassTemplatePtr made = view.scriptTemplate(context);
    v8::Local<v8::ObjectTemplate> instance = made ? context.instanceTemplate(*made) : v8::Local<v8::ObjectTemplate>();
    v8::Local<v8::Object> object;
    if (instance.IsEmpty() || !instance->NewInstance(context.localContext()).ToLocal(&object))
        return v8::Local<v8::Object>();
    JSSetPrivate(object, guarded);
    return object;
}

// The view's own script object for the calling context: a new one on every
// call.
v8::Local<v8::Value> viewObject(JScriptContext& context, vorn::AppView* view) {
    v8::Isolate* isolate = context.isolate();
    if (!view) return v8::Null(isolate);
    auto* guarded = dynamic_cast<vorn::GuardedObject*>(view);
    if (!guarded) throw vorn::Exception(vorn::String("Could not cast AppView to GuardedObject"));
    v8::Local<v8::Object> object = wrapView(context, *view, guarded);
    if (object.IsEmpty()) return v8::Null(isolate);
    return object;
}

void findViewByTitle(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    callWithThis<vorn::WorkPage>(info, [&](vorn::WorkPage* page) {
        vorn::String title;
        if (!textArgument(info, 0, title)) return;
        info.GetReturnValue().Set(viewObject(context, page->findViewByTitle(title)));
    });
}

void findViewByID(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    callWithThis<vorn::WorkPage>(info, [&](vorn::WorkPage* page) {
        vorn::String text;
        if (!textArgument(info, 0, text)) return;
        const std::string id(text.utf8_str().data());
        info.GetReturnValue().Set(viewObject(context, page->findViewByScriptId(id)));
    });
}

// The page keeps one refresh callback; a callback whose context has ended
// takes itself off, so a page outliving its script does not tick on.
void setRefreshTimer(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    callWithThis<vorn::WorkPage>(info, [&](vorn::WorkPage* page) {
        if (!info[0]->IsFunction()) {
            page->setRefreshCallback({});
            return;
        }
        std::function<void()> call = JSFunctionToStdFunction(context, info[0].As<v8::Function>());
        vorn::GuardedPtr<vorn::GuardedObject> alive(&context);
        vorn::GuardedPtr<vorn::WorkPage> owner(page);
        page->setRefreshCallback([call, alive, owner] {
            if (alive) {
                call();
            } else if (owner) {
                owner->setRefreshCallback({});
            }
        });
    });
}

template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

// Reading a name the object does not have: the page's view of that script
// id, else the lookup goes on.
void namedViewGetter(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (!name->IsString()) return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::TryCatch quiet(isolate);
    auto* page = JSNativeOf<vorn::WorkPage>(info.This());
    JScriptContext* context = page ? JScriptContext::of(info.This()) : nullptr;
    if (!context) return;
    const std::string id(JSValueToString(isolate->GetCurrentContext(), name).utf8_str().data());
    vorn::AppView* view = page->findViewByScriptId(id);
    if (!view) return;
    try {
        v8::Local<v8::Value> object = viewObject(*context, view);
        if (object->IsObject()) info.GetReturnValue().Set(object);
    } catch (const std::exception&) {
        // Not a view scripts can reach: the ordinary lookup goes on.
    }
}

// Assigning a view's object to a name: the view takes the name as its script
// id and no ordinary property is made. A plain object is a plain property.
void namedViewSetter(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                     const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (!name->IsString()) return;
    v8::Isolate* isolate = info.GetIsolate();
    if (!JSNativeOf<vorn::WorkPage>(info.This())) return;
    if (!value->IsObject()) {
        JSPrivateCast<vorn::GuardedObject>(isolate, value);  // throws "Value is not an object."
        info.GetReturnValue().Set(value);
        return;
    }
    v8::Local<v8::Object> object = value.As<v8::Object>();
    if (object->InternalFieldCount() < 1) return;
    vorn::GuardedObject* native = JSPrivateCast<vorn::GuardedObject>(isolate, object);
    if (!native) {
        info.GetReturnValue().Set(value);
        return;
    }
    auto* view = dynamic_cast<vorn::AppView*>(native);
    if (!view) {
        detail::throwCastFailure(isolate, JSTypeName<vorn::GuardedObject>::value, "Invalid object type.");
        info.GetReturnValue().Set(value);
        return;
    }
    view->setScriptId(std::string(JSValueToString(isolate->GetCurrentContext(), name).utf8_str().data()));
    info.GetReturnValue().Set(value);
}

void buildWindow(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    setTemplateFunction(isolate, "findViewByTitle", objectTemplate, &member<&findViewByTitle, 1>);
    setTemplateFunction(isolate, "findViewByID", objectTemplate, &member<&findViewByID, 1>);
    setTemplateFunction(isolate, "setRefreshTimer", objectTemplate, &member<&setRefreshTimer, 1>);
    objectTemplate->SetHandler(v8::NamedPropertyHandlerConfiguration(
        namedViewGetter, namedViewSetter, nullptr, nullptr, nullptr, v8::Local<v8::Value>(),
        v8::PropertyHandlerFlags::kNonMasking));
}

// The page of the native: itself, or the nearest page around a window.
vorn::WorkPage* pageOf(vorn::GuardedObject* native) {
    if (!native) return nullptr;
    if (auto* page = dynamic_cast<vorn::WorkPage*>(native)) return page;
    return vorn::WorkPage::pageOfWindow(dynamic_cast<wxWindow*>(native));
}

}  // namespace

void buildWindowMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    buildWindow(context, objectTemplate);
}

void registerWindowScriptClass() {
    // The views it finds carry View's members.
    registerViewScriptMembers();
    registerScriptClassMembers("Window", std::string(),
                               {scriptMethod("findViewByTitle", "title", vorn::kGenericViewScriptClass),
                                scriptMethod("findViewByID", "id", vorn::kGenericViewScriptClass),
                                scriptMethod("setRefreshTimer", "callback")});
    registerGlobalScriptObject("window", "Window");
    registerScriptClass(vorn::String("Window"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        vorn::WorkPage* page = pageOf(static_cast<vorn::GuardedObject*>(native));
        if (!application || !page) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::Window, &buildWindow);
        v8::Local<v8::Object> object;
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        JSSetPrivate(object, page);
        return object;
    });
    // A control's own script sees its view ("view", a button's "button") as
    // an object of the view's own class, so the members its kind brings
    // (a button's "text") work there as on a page.
    registerScriptClass(vorn::String(vorn::kGenericViewScriptClass),
                        [](Context& context, void* native) -> v8::Local<v8::Object> {
                            JScriptContext* application = context.applicationContext();
                            auto* guarded = static_cast<vorn::GuardedObject*>(native);
                            auto* view = dynamic_cast<vorn::AppView*>(guarded);
                            if (!application || !view) return v8::Local<v8::Object>();
                            return wrapView(*application, *view, guarded);
                        });
}

}  // namespace jscript
