/*
 * Lets a wizard's scripts steer the running wizard. A call enters through member, which hands a
 * function body to QvJs_invoke; the body takes the UserWizardPanel stored in the receiver and
 * works on it or on the UserWizardUI behind it. Closing goes through the panel, which posts it for
 * later, while step moves, vetoes, help and the button overrides go straight to the controller.
 * Listeners are tied to the panel's signals by event name. Registration puts Window's class first
 * and then hands over a factory that makes an object only for a wizard page.
 */
#include "app/gui/wizards/UserWizardScript.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEvents.h"
#include "app/gui/scripting/WindowScriptClass.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <string>
#include <vector>

namespace jscript {

namespace {

using vorn::UserWizardPanel;
using vorn::UserWizardUI;

// The receiver's page, which must be a wizard's; else the script is told.
UserWizardPanel* panelOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    UserWizardPanel* panel = nullptr;
    {
        // Drops an exception raised by the cast, so the script hears of one failure only. The
        // scope has to end before throwInvalidReceiver: thrown inside it, that exception would be
        // swallowed as well.
        v8::TryCatch quiet(isolate);
        auto* native = JSPrivateCast<vorn::GuardedObject>(isolate, info.This());
        panel = dynamic_cast<UserWizardPanel*>(native);
    }
    if (!panel) throwInvalidReceiver(isolate, "class vorn::UserWizardPanel");
    return panel;
}

// Null has two meanings: the receiver is no wizard page and an exception is on its way to the
// script, or the page has no controller and nothing is thrown. The callers return without a result
// in both cases.
UserWizardUI* uiOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    UserWizardPanel* panel = panelOf(info);
    return panel ? panel->ui() : nullptr;
}

// The text starts empty and textArgument's own answer is not looked at, so an argument that fills
// nothing reads as an empty text.
vorn::String textOf(const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
    vorn::String text;
    textArgument(info, index, text);
    return text;
}

// An omitted flag means the automatic rule; otherwise 1 on, 0 off.
int enableArgument(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // The controller's wanted() takes 1 as on, 0 as off and other values as automatic, hence the
    // 2. setEnableNext() gives 2, while setEnableNext(null) gives 0, because null is not undefined
    // and converts to false.
    if (info.Length() < 1 || info[0]->IsUndefined()) return 2;
    return info[0]->BooleanValue(info.GetIsolate()) ? 1 : 0;
}

// No code (or undefined) is OK; a text by the table of words, any other
// text OK; anything else its 32-bit integer.
void close(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    UserWizardPanel* panel = panelOf(info);
    if (!panel) return;
    // close("Cancel") gives the cancel code, close("5") is a text outside the table and so OK,
    // close(5.7) gives 5 and close(null) gives 0. When the conversion itself throws, the function
    // returns with the exception pending and the wizard stays open.
    int code = vorn::kWizardExitOk;
    if (info.Length() > 0 && info[0]->IsString())
        code = vorn::wizardExitCode(textOf(info, 0));
    else if (info.Length() > 0 && !info[0]->IsUndefined() &&
             !info[0]->Int32Value(info.GetIsolate()->GetCurrentContext()).To(&code))
        return;
    // Only posts the close, so the calling script runs to its end before its page is torn down.
    panel->closeWizard(code);
    info.GetReturnValue().SetNull();
}

void getStep(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardPanel* panel = panelOf(info))
        info.GetReturnValue().Set(toV8String(info.GetIsolate(), panel->currentStepId().c_str()));
}

void gotoStep(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    UserWizardUI* ui = uiOf(info);
    if (!ui) return;
    const std::string id(textOf(info, 0).utf8_str().data());
    // The runner's empty id leaves every step; a script only moves to one.
    info.GetReturnValue().Set(!id.empty() && ui->gotoStep(id));
}

// The move's own result: false also when no step has the named id (the
// runner's next and back answer whether a step is named).
template <std::string vorn::UserWizardStep::*Target>
void move(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    UserWizardPanel* panel = panelOf(info);
    UserWizardUI* ui = panel ? panel->ui() : nullptr;
    if (!ui) return;
    // Null on the unpaged page, where next and back therefore answer false. The move goes to
    // gotoStep directly and does not raise backClicked or nextClicked, so a "next" handler may
    // call wizard.next() without being called again.
    const vorn::UserWizardStep* step = panel->currentStep();
    info.GetReturnValue().Set(step && !(step->*Target).empty() && ui->gotoStep(step->*Target));
}

// Skips finishClicked, which belongs to the button; the "close" listeners still get the exit code.
void finish(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardPanel* panel = panelOf(info)) panel->closeWizard(vorn::kWizardExitOk);
}

void cancel(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardPanel* panel = panelOf(info)) panel->closeWizard(vorn::kWizardExitCancel);
}

void vetoEvent(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    UserWizardUI* ui = uiOf(info);
    if (!ui) return;
    // No argument means a veto, and vetoEvent(false) takes it back. The controller clears its flag
    // before it emits an event and reads it right afterwards, so the call has to come while the
    // handler runs, not from a later callback.
    ui->vetoEvent(info.Length() < 1 || info[0]->IsUndefined() || info[0]->BooleanValue(info.GetIsolate()));
}

void showHelpHtml(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardUI* ui = uiOf(info)) ui->showHelpHtml(textOf(info, 0));
}

void showHelpURL(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardUI* ui = uiOf(info)) ui->showHelpURL(textOf(info, 0));
}

// One body for the six button overrides; the setter is a template argument, so each instance is a
// function of its own that fits the member table.
template <void (UserWizardUI::*Setter)(int)>
void setEnable(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    if (UserWizardUI* ui = uiOf(info)) (ui->*Setter)(enableArgument(info));
}

// Read-only: an assignment changes nothing. A receiver that is no wizard
// reads null, with the cast's failure when it reported one.
template <vorn::UserWizardMode Mode>
void readMode(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    auto* panel = dynamic_cast<UserWizardPanel*>(JSPrivateCast<vorn::GuardedObject>(info.GetIsolate(), info.Holder()));
    if (!panel) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(panel->mode() == Mode);
}

// The wizard's events by name; a name not listed connects nothing.
void on(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    UserWizardPanel* panel = panelOf(info);
    if (!panel) return;
    const std::string event(textOf(info, 0).utf8_str().data());
    v8::Local<v8::Object> target = info.This();
    // V8 answers undefined for an argument that was not passed, so no length check is needed here.
    v8::Local<v8::Value> handler = info[1];
    const struct {
        const char* name;
        vorn::Signal<>& signal;
    } plain[] = {{"back", panel->backClicked},     {"next", panel->nextClicked}, {"finish", panel->finishClicked},
                 {"cancel", panel->cancelClicked}, {"help", panel->helpClicked}, {"custom", panel->customClicked}};
    // These six signals carry no argument and share one way of connecting. "close" and "step" pass
    // a value to the handler and are treated separately below.
    for (const auto& entry : plain) {
        if (event == entry.name) {
            connectSignalToJsEvent(context, target, event, entry.signal, handler);
            return;
        }
    }
    if (event == "close") {
        connectSignalToJsEvent1(context, target, event, panel->closing, handler);
    } else if (event == "step") {
        // The converter turns the step's script ID into the handler's single argument; it is an
        // empty text when the wizard went to its unpaged page.
        connectSignalToJsEvent(context, target, event, panel->stepChanged, handler,
                               [](v8::Isolate* isolate, const std::string& id) {
                                   return std::vector<v8::Local<v8::Value>>{toV8String(isolate, id.c_str())};
                               });
    }
}

void removeListener(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    // Called for its check alone: a receiver that is no wizard page gets the exception and no
    // connection is touched.
    if (!panelOf(info)) return;
    v8::Local<v8::Value> function =
        info.Length() > 1 ? info[1] : v8::Local<v8::Value>(v8::Undefined(info.GetIsolate()));
    context.removeEventConnections(info.This(), std::string(textOf(info, 0).utf8_str().data()), function);
}

void removeAllListeners(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    if (!panelOf(info)) return;
    // Without an event name the call covers the connections of this object as a whole, otherwise
    // those of the named event.
    if (info.Length() < 1 || info[0]->IsUndefined())
        context.removeEventConnections(info.This());
    else
        context.removeEventConnections(info.This(), std::string(textOf(info, 0).utf8_str().data()));
}

// A V8 callback is a plain function pointer that can't carry data, so the body and its argument
// minimum are fixed at compile time, giving one function per pair.
template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

void buildWizard(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    buildWindowMembers(context, objectTemplate);
    v8::Isolate* isolate = context.isolate();
    const struct {
        const char* name;
        v8::FunctionCallback callback;
    } members[] = {
        {"close", &member<&close, 0>},
        {"getStep", &member<&getStep, 0>},
        {"gotoStep", &member<&gotoStep, 1>},
        {"next", &member<&move<&vorn::UserWizardStep::next>, 0>},
        {"back", &member<&move<&vorn::UserWizardStep::prev>, 0>},
        {"finish", &member<&finish, 0>},
        {"cancel", &member<&cancel, 0>},
        {"vetoEvent", &member<&vetoEvent, 0>},
        {"showHelpHtml", &member<&showHelpHtml, 1>},
        {"showHelpURL", &member<&showHelpURL, 1>},
        {"setEnableBack", &member<&setEnable<&UserWizardUI::setEnableBack>, 0>},
        {"setEnableNext", &member<&setEnable<&UserWizardUI::setEnableNext>, 0>},
        {"setEnableFinish", &member<&setEnable<&UserWizardUI::setEnableFinish>, 0>},
        {"setEnableCancel", &member<&setEnable<&UserWizardUI::setEnableCancel>, 0>},
        {"setEnableHelp", &member<&setEnable<&UserWizardUI::setEnableHelp>, 0>},
        {"setEnableCustomButton", &member<&setEnable<&UserWizardUI::setEnableCustomButton>, 0>},
        {"on", &member<&on, 0>},
        {"removeListener", &member<&removeListener, 0>},
        {"removeAllListeners", &member<&removeAllListeners, 0>},
    };
    for (const auto& m : members) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
    objectTemplate->SetAccessor(toV8String(isolate, "isRunMode"), &readMode<vorn::UserWizardMode::Run>);
    objectTemplate->SetAccessor(toV8String(isolate, "isEditMode"), &readMode<vorn::UserWizardMode::Edit>);
}

}  // namespace

// The flag is set before the work, so a repeated call returns at once. It is not guarded against
// threads.
void registerWizardScriptClass() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerWindowScriptClass();
    registerScriptClass(vorn::String("Wizard"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        // The void pointer must have been made from a GuardedObject pointer, as
        // defineScriptGlobals does. With another pointer type the static_cast could yield a wrong
        // address, and dynamic_cast would then work on that.
        auto* panel = dynamic_cast<UserWizardPanel*>(static_cast<vorn::GuardedObject*>(native));
        if (!application || !panel) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::Wizard, &buildWizard);
        v8::Local<v8::Object> object;
        // An empty handle tells the caller that no object was made.
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        // Stores the page that panelOf and readMode later take out of the receiver.
        JSSetPrivate(object, panel);
        return object;
    });
}

}  // namespace jscript
