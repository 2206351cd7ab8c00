/*
 * Binds the script object app to the application's AppScriptOperations. A script call enters
 * through a member instantiation, which hands its body and least argument count to QvJs_invoke;
 * the body gets its receiver through withApp, converts the arguments, calls the operations object
 * and sets a return value if there is one. Read-only properties take the shorter path through
 * property. buildApp puts both on the object template, and registerAppScriptClass ties that
 * template to the class name and to the native pointer an object carries. User settings go
 * straight to the settings store. A text or number argument that fails to convert ends the member
 * before it acts.
 */
#include "app/base/scripting/AppScriptClass.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptCallback.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"

#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <limits>


namespace jscript {

// This name ends up in the exception a script gets when it calls a member on some other object.
JSCRIPT_TYPE_NAME(AppScriptOperations, "class AppScript");

namespace {

// A function-local static is built on first use, so the constructor can store into it however
// early the object is made. The pointer is guarded and does not own the object.
vorn::GuardedPtr<AppScriptOperations>& applicationOperations() {
    static vorn::GuardedPtr<AppScriptOperations> operations;
    return operations;
}

// False when the conversion throws, as for a Symbol or an object whose valueOf throws; the
// exception is then pending and the caller must return without acting. A text that is no number
// converts to NaN and still gives true.
bool numberArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index, double& out) {
    return info[index]->NumberValue(info.GetIsolate()->GetCurrentContext()).To(&out);
}

// Script truthiness, which cannot throw: 0, an empty text, null and undefined are false, while the
// text "false" is true.
bool booleanArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    return info[index]->BooleanValue(info.GetIsolate());
}

void returnBoolean(const v8::FunctionCallbackInfo<v8::Value>& info, bool value) {
    info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), value));
}

void returnText(const v8::FunctionCallbackInfo<v8::Value>& info, const vorn::String& text) {
    info.GetReturnValue().Set(toV8String(info.GetIsolate(), text));
}

// A member that needs only its receiver.
template <class Body>
void withApp(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    // callWithThis checks the receiver, so a body takes its reference as given and does not test
    // for null.
    callWithThis<AppScriptOperations>(info, [&](AppScriptOperations* app) { body(*app); });
}

void connectEcu(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.requestConnect(); });
}

void verifyCal(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.requestVerify(); });
}

void beginUndoScope(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String name;
        // A name that fails to convert opens no scope.
        if (textArgument(info, 0, name)) app.beginUndoScope(name);
    });
}

void endUndoScope(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.endUndoScope(); });
}

void fullScreen(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) { app.setFullScreen(booleanArgument(info, 0)); });
}

void disconnectEcu(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.disconnectEcu(); });
}

void readDataLog(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.readDataLog(); });
}

void startPCLogging(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.startPcLogging(); });
}

void stopPCLogging(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.stopPcLogging(); });
}

void startLogPlayback(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.startLogPlayback(); });
}

void stopLogPlayback(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.stopLogPlayback(); });
}

void setLogPlaybackPosition(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        double seconds = 0.0;
        if (!numberArgument(info, 0, seconds)) return;
        // Whole milliseconds, toward zero: 1.9999 s is 1999 ms; a time past
        // what 64 bits of milliseconds hold is their end, not a wrapped value.
        const double milliseconds = std::trunc(seconds * 1000.0);
        // The double nearest to the largest int64_t is 2^63 itself, one past the range, so the
        // upper test has to be >=; casting 2^63 would be undefined behaviour. NaN fails both
        // comparisons and then the isnan test, which leaves 0: a position of "abc" asks for the
        // start, and 2.5 gives 2500.
        constexpr double kTop = 9223372036854775808.0;  // 2^63
        int64_t position = 0;
        if (milliseconds >= kTop)
            position = std::numeric_limits<int64_t>::max();
        else if (milliseconds <= -kTop)
            position = std::numeric_limits<int64_t>::min();
        else if (!std::isnan(milliseconds))
            position = int64_t(milliseconds);
        app.setLogPlaybackPosition(position);
    });
}

void freezeChannels(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) { app.setFreezeChannels(booleanArgument(info, 0)); });
}

void resetChannelMinMax(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [](AppScriptOperations& app) { app.resetChannelMinMax(); });
}

// The kind is a template argument, so one body serves confirm, error, warning and information, and
// each still has its own plain callback.
template <AppScriptOperations::Box Kind>
void messageBox(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String message;
        if (!textArgument(info, 0, message)) return;
        // The user's time to answer does not count against the run's limit.
        ScriptWaitScope waiting(info.GetIsolate());
        const bool yes = app.messageBox(Kind, message);
        // Only confirm gives the script an answer; after the other kinds the result stays
        // undefined.
        if (Kind == AppScriptOperations::Box::Question) returnBoolean(info, yes);
    });
}

// A property of an options or action object, when the object has it.
bool ownValue(v8::Local<v8::Context> context, v8::Local<v8::Object> object, const char* name,
              v8::Local<v8::Value>& out) {
    // Has follows the prototype chain, so an inherited option counts as well. A lookup or getter
    // that throws gives false, the same as a missing property.
    v8::Local<v8::String> key = toV8String(context->GetIsolate(), name);
    return object->Has(context, key).FromMaybe(false) && object->Get(context, key).ToLocal(&out);
}

// One action item: a text, an array of text and function, or an object
// with "text", "id" and "callback".
void addNotificationAction(JScriptContext& scriptContext, v8::Local<v8::Context> context, v8::Local<v8::Value> item,
                           const std::function<void(const vorn::String&)>& defaultAction,
                           std::vector<AppNotificationAction>& actions) {
    AppNotificationAction action;
    v8::Local<v8::Value> callback;
    // The shape decides what can be set: "OK" gives only a text, ["OK", fn] a text and a callback,
    // {text: "OK", id: "ok"} a text and an id. Arrays are tested first because an array is an
    // object too. So is new String("OK"), which the second test leaves out so that it is read as a
    // text.
    if (item->IsArray()) {
        v8::Local<v8::Array> pair = item.As<v8::Array>();
        v8::Local<v8::Value> element;
        if (pair->Length() > 0 && pair->Get(context, 0).ToLocal(&element)) action.text = JSValueToString(context, element);
        if (pair->Length() > 1 && pair->Get(context, 1).ToLocal(&element)) callback = element;
    } else if (item->IsObject() && !item->IsStringObject()) {
        v8::Local<v8::Object> object = item.As<v8::Object>();
        v8::Local<v8::Value> value;
        if (ownValue(context, object, "text", value)) action.text = JSValueToString(context, value);
        if (ownValue(context, object, "id", value)) action.id = JSValueToString(context, value);
        if (ownValue(context, object, "callback", value)) callback = value;
    } else {
        action.text = JSValueToString(context, item);
    }
    // A button needs a text, so an item without one is dropped and the items after it move up.
    if (action.text.isEmpty()) return;
    // With the id taken from the text, pressing "Retry" calls the default action with "Retry". Two
    // items of the same text share an id unless the script gives them their own.
    if (action.id.isEmpty()) action.id = action.text;
    // The item's own function wins; a callback that is not a function counts as none and falls
    // back to the default action.
    if (!callback.IsEmpty() && callback->IsFunction()) {
        action.callback = JSFunctionToStdFunction(scriptContext, callback.As<v8::Function>());
    } else if (defaultAction) {
        // Both are captured by copy: the action is moved into the list next, and its press may
        // come long after this call has returned, when references would dangle.
        action.callback = [defaultAction, id = action.id] { defaultAction(id); };
    }
    actions.push_back(std::move(action));
}

// Level comes from the bound name: 1 for errorNotification, 2 for warningNotification, 3 for
// informationNotification.
template <int Level>
void showNotification(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& scriptContext) {
    withApp(info, [&](AppScriptOperations& app) {
        v8::Isolate* isolate = info.GetIsolate();
        v8::Local<v8::Context> context = isolate->GetCurrentContext();
        AppNotificationRequest request;
        request.level = Level;
        if (!textArgument(info, 0, request.message)) return;
        std::function<void(const vorn::String&)> defaultAction;
        v8::Local<v8::Object> options;
        // A second argument that is no object, such as null, counts as no options, so a script can
        // write (message, null, actions).
        if (info.Length() > 1 && info[1]->IsObject()) options = info[1].As<v8::Object>();
        if (!options.IsEmpty()) {
            v8::Local<v8::Value> value;
            if (ownValue(context, options, "id", value)) request.id = JSValueToString(context, value);
            // The icon, the timeout and the two callbacks are ignored when they have the wrong
            // type, and the request's defaults stand: a timeout of "5" is a text and leaves 0
            // seconds. The id above takes any value, as its text.
            if (ownValue(context, options, "icon", value) && value->IsString())
                request.icon = JSValueToString(context, value);
            // Read before the actions, since each item without a function of its own copies this
            // one.
            if (ownValue(context, options, "action", value) && value->IsFunction())
                defaultAction = JSFunctionToStdFunction1(scriptContext, value.As<v8::Function>());
            if (ownValue(context, options, "link", value) && value->IsFunction())
                request.link = JSFunctionToStdFunction1(scriptContext, value.As<v8::Function>());
            if (ownValue(context, options, "timeout", value) && value->IsNumber())
                request.timeoutSeconds = value.As<v8::Number>()->Value();
        }
        if (info.Length() > 2) {
            // An array here is the list of items, so a single pair has to be nested. [["Save",
            // fn]] is one button with its callback, while ["Save", fn] is read as two items:
            // "Save" loses its function, and fn has no text and is dropped.
            if (info[2]->IsArray()) {
                v8::Local<v8::Array> items = info[2].As<v8::Array>();
                // The length is read anew on each pass, because converting an item can run script
                // code that changes the array.
                for (uint32_t i = 0; i < items->Length(); ++i) {
                    v8::Local<v8::Value> item;
                    if (items->Get(context, i).ToLocal(&item))
                        addNotificationAction(scriptContext, context, item, defaultAction, request.actions);
                }
            } else {
                addNotificationAction(scriptContext, context, info[2], defaultAction, request.actions);
            }
        }
        // A script that gave no id needs this one for closeNotification and hasNotification.
        returnText(info, app.showNotification(request));
    });
}

void closeNotification(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String id;
        if (!textArgument(info, 0, id)) return;
        app.closeNotification(id);
        // An explicit null, where members such as fullScreen leave the result undefined.
        info.GetReturnValue().SetNull();
    });
}

void hasNotification(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String id;
        if (textArgument(info, 0, id)) returnBoolean(info, app.hasNotification(id));
    });
}

void getUserSetting(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    // The operations object goes unused, but withApp still checks the receiver, so a call on
    // another object throws as it does for the other members.
    withApp(info, [&](AppScriptOperations&) {
        v8::Isolate* isolate = info.GetIsolate();
        vorn::String key;
        if (!textArgument(info, 0, key)) return;
        // No default: the null variant, which a script reads as null.
        const vorn::Variant fallback = info.Length() > 1 ? valueToVariant(info[1], isolate) : vorn::Variant();
        vorn::ISettings* settings = vorn::appSettings();
        // Without a settings store the fallback itself is the result, not an exception.
        info.GetReturnValue().Set(variantToValue(settings ? settings->value(key, fallback) : fallback, isolate));
    });
}

void setUserSetting(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations&) {
        vorn::String key;
        if (!textArgument(info, 0, key)) return;
        // Only writing checks the key; getUserSetting passes on whatever it is given. The check
        // comes before the store is asked for, so a malformed key throws even when there is no
        // store.
        if (!isValidSettingKey(key)) throw vorn::Exception(vorn::tr("Invalid key format"));
        vorn::ISettings* settings = vorn::appSettings();
        // False without a store, in which case the value is not even converted; otherwise the
        // store's own answer.
        returnBoolean(info, settings && settings->setValue(key, valueToVariant(info[1], info.GetIsolate())));
    });
}

// The units members need the frame's session.
AppScriptOperations& withUnits(AppScriptOperations& app) {
    // Returning the same object lets a member chain its call. The members convert their arguments
    // first, so a failing argument is reported ahead of a missing session.
    if (!app.hasUnits()) throw vorn::Exception(vorn::tr("Invalid context"));
    return app;
}

void getDisplayUnits(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String unit;
        if (textArgument(info, 0, unit)) returnText(info, withUnits(app).displayUnits(unit));
    });
}

void convertUnits(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        double value = 0.0;
        vorn::String from, to;
        // The chain stops at the first argument that fails, so no further conversion runs while
        // its exception is pending.
        if (!numberArgument(info, 0, value) || !textArgument(info, 1, from) || !textArgument(info, 2, to)) return;
        const std::optional<double> converted = withUnits(app).convertUnits(value, from, to);
        // When there is no conversion the result stays undefined, which a script can tell from a
        // converted 0.
        if (converted) info.GetReturnValue().Set(v8::Number::New(info.GetIsolate(), *converted));
    });
}

void getUnitPreference(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        // The result stays undefined when nothing is preferred. This does not go through
        // withUnits: a missing session counts as no preference and does not throw.
        if (const std::optional<vorn::String> unit = app.unitPreference(name)) returnText(info, *unit);
    });
}

void setUnitPreference(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withApp(info, [&](AppScriptOperations& app) {
        vorn::String name, unit;
        if (textArgument(info, 0, name) && textArgument(info, 1, unit))
            returnBoolean(info, app.setUnitPreference(name, unit));
    });
}

// V8 takes a plain function pointer, so the body and its least argument count are template
// arguments; each pair becomes a callback of its own that needs no extra data.
template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

// A read-only property: null, with the cast's exception if any, on a
// receiver that is no App object.
template <bool (*Read)(const AppScriptOperations&)>
void property(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    // A getter has another callback signature than a method, so it cannot use withApp and casts
    // the receiver itself.
    const AppScriptOperations* app = JSPrivateCast<AppScriptOperations>(info.GetIsolate(), info.This());
    if (!app) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), Read(*app)));
}

// Free functions, because property takes a pointer to a function of a const reference, and a
// pointer to a member function would not fit.
bool readConnected(const AppScriptOperations& app) { return app.isConnected(); }
bool readFullScreen(const AppScriptOperations& app) { return app.isFullScreen(); }
bool readFreeze(const AppScriptOperations& app) { return app.freezeChannels(); }
bool readDarkTheme(const AppScriptOperations& app) { return app.isDarkTheme(); }

void setProperty(v8::Isolate* isolate, v8::Local<v8::ObjectTemplate> objectTemplate, const char* name,
                 v8::AccessorNameGetterCallback getter) {
    // With no setter and ReadOnly, a script's assignment is ignored, or throws a TypeError in
    // strict mode.
    objectTemplate->SetAccessor(toV8String(isolate, name), getter, nullptr, v8::Local<v8::Value>(), v8::DEFAULT,
                                v8::ReadOnly);
}

// A name added here must also go into appMembers, or scripts can call it while the editor does not
// offer it. The number in an entry is the least argument count and leaves out optional arguments:
// the notification members take up to 3 but require 1.
void buildApp(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    using Box = AppScriptOperations::Box;
    struct Member {
        const char* name;
        v8::FunctionCallback callback;
    };
    // The Parameter and Channel names are bound to the same bodies, so both spellings work on one
    // freeze state and one min/max reset.
    const Member methods[] = {
        {"fullScreen", &member<&fullScreen, 1>},
        {"connectEcu", &member<&connectEcu, 0>},
        {"disconnectEcu", &member<&disconnectEcu, 0>},
        {"readDataLog", &member<&readDataLog, 0>},
        {"startPCLogging", &member<&startPCLogging, 0>},
        {"stopPCLogging", &member<&stopPCLogging, 0>},
        {"startLogPlayback", &member<&startLogPlayback, 0>},
        {"stopLogPlayback", &member<&stopLogPlayback, 0>},
        {"setLogPlaybackPosition", &member<&setLogPlaybackPosition, 1>},
        {"verifyCal", &member<&verifyCal, 0>},
        {"freezeParameters", &member<&freezeChannels, 1>},
        {"resetParameterMinMax", &member<&resetChannelMinMax, 0>},
        {"freezeChannels", &member<&freezeChannels, 1>},
        {"resetChannelMinMax", &member<&resetChannelMinMax, 0>},
        {"confirm", &member<&messageBox<Box::Question>, 1>},
        {"error", &member<&messageBox<Box::Error>, 1>},
        {"warning", &member<&messageBox<Box::Warning>, 1>},
        {"information", &member<&messageBox<Box::Information>, 1>},
        {"informationNotification", &member<&showNotification<3>, 1>},
        {"warningNotification", &member<&showNotification<2>, 1>},
        {"errorNotification", &member<&showNotification<1>, 1>},
        {"closeNotification", &member<&closeNotification, 1>},
        {"hasNotification", &member<&hasNotification, 1>},
    };
    for (const Member& m : methods) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
    setProperty(isolate, objectTemplate, "isConnected", &property<&readConnected>);
    setProperty(isolate, objectTemplate, "isFullScreen", &property<&readFullScreen>);
    setProperty(isolate, objectTemplate, "isFreezeParameters", &property<&readFreeze>);
    setProperty(isolate, objectTemplate, "isFreezeChannels", &property<&readFreeze>);
    setProperty(isolate, objectTemplate, "isDarkTheme", &property<&readDarkTheme>);
    // Bound after the properties, which keeps the order the same as in appMembers.
    const Member later[] = {
        {"getUserSetting", &member<&getUserSetting, 1>},
        {"setUserSetting", &member<&setUserSetting, 2>},
        {"getDisplayUnits", &member<&getDisplayUnits, 1>},
        {"convertUnits", &member<&convertUnits, 3>},
        {"getUnitPreference", &member<&getUnitPreference, 1>},
        {"setUnitPreference", &member<&setUnitPreference, 2>},
        {"beginUndoScope", &member<&beginUndoScope, 1>},
        {"endUndoScope", &member<&endUndoScope, 0>},
    };
    for (const Member& m : later) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
}

}  // namespace

// The newest object becomes the application's one, even while an older one still lives.
AppScriptOperations::AppScriptOperations() { applicationOperations() = this; }

AppScriptOperations::~AppScriptOperations() = default;

// Callers must expect null, since no object may have been made yet.
AppScriptOperations* AppScriptOperations::application() { return applicationOperations().get(); }

bool isValidSettingKey(const vorn::String& key) {
    if (key.isEmpty()) return false;
    // True where a new segment must begin. "ui/panel_2" passes; "/ui" and "ui//x" fail at a slash
    // met while the flag is set, "ui/2x" fails at the digit, and "ui/" fails at the end because
    // the flag is still set.
    bool segmentStart = true;
    for (wxUniChar c : key) {
        const uint32_t code = c.GetValue();
        // Accented and other non-ASCII letters are refused here, before the letter test.
        if (code > 0x7F) return false;
        const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_';
        const bool digit = code >= '0' && code <= '9';
        if (code == '/') {
            if (segmentStart) return false;  // leading or doubled
            segmentStart = true;
            continue;
        }
        if (segmentStart ? !letter : !(letter || digit)) return false;
        segmentStart = false;
    }
    return !segmentStart;  // no trailing "/"
}

namespace {

// The members buildApp binds, as the editor offers them.
std::vector<ScriptMemberInfo> appMembers() {
    const char* notification = "message, [options], [actions]";
    return {
        scriptMethod("fullScreen", "enable"),
        scriptMethod("connectEcu"),
        scriptMethod("disconnectEcu"),
        scriptMethod("readDataLog"),
        scriptMethod("startPCLogging"),
        scriptMethod("stopPCLogging"),
        scriptMethod("startLogPlayback"),
        scriptMethod("stopLogPlayback"),
        scriptMethod("setLogPlaybackPosition", "seconds"),
        scriptMethod("verifyCal"),
        scriptMethod("freezeParameters", "enable"),
        scriptMethod("resetParameterMinMax"),
        scriptMethod("freezeChannels", "enable"),
        scriptMethod("resetChannelMinMax"),
        scriptMethod("confirm", "message"),
        scriptMethod("error", "message"),
        scriptMethod("warning", "message"),
        scriptMethod("information", "message"),
        scriptMethod("informationNotification", notification),
        scriptMethod("warningNotification", notification),
        scriptMethod("errorNotification", notification),
        scriptMethod("closeNotification", "id"),
        scriptMethod("hasNotification", "id"),
        scriptProperty("isConnected"),
        scriptProperty("isFullScreen"),
        scriptProperty("isFreezeParameters"),
        scriptProperty("isFreezeChannels"),
        scriptProperty("isDarkTheme"),
        scriptMethod("getUserSetting", "key, [default]"),
        scriptMethod("setUserSetting", "key, value"),
        scriptMethod("getDisplayUnits", "unitId"),
        scriptMethod("convertUnits", "value, fromUnit, toUnit"),
        scriptMethod("getUnitPreference", "userScalarName"),
        scriptMethod("setUnitPreference", "userScalarName, unitId"),
        scriptMethod("beginUndoScope", "name"),
        scriptMethod("endUndoScope"),
    };
}

}  // namespace

void registerAppScriptClass() {
    registerScriptClassMembers("App", std::string(), appMembers());
    registerGlobalScriptObject("app", "App");
    registerScriptClass(vorn::String("App"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        // An empty handle tells the caller that no object was made, here for want of an
        // application context and below when V8 cannot create the instance.
        if (!application) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::App, &buildApp);
        v8::Local<v8::Object> object;
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        // Lower layers define "app" without a native: it is the application's.
        AppScriptOperations* operations = static_cast<AppScriptOperations*>(native);
        JSSetPrivate(object, operations ? operations : AppScriptOperations::application());
        return object;
    });
}

}  // namespace jscript
