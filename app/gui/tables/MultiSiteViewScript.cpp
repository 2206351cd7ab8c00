// The script class of the map, table and log-map views ("MultiSiteView"):
// View's members (given by cachedClassTemplate), the read-only
// "canShowCorrectionsDialog" and the methods "showCorrectionsDialog" and
// "resetLogMapCapture".

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ViewScriptClass.h"
#include "app/gui/tables/ApplyCorrectionsDialog.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewTools.h"

#include <string>
#include <vector>

namespace jscript {
JSCRIPT_TYPE_NAME(MetaModelView, "class MetaModelView");
}  // namespace jscript

namespace {

// The class's own members as the binding below makes them; the editor's
// and the help's table (app/gui/scripting/ScriptClassTables.cpp) names the
// same, which the script reference's test holds.
std::vector<jscript::ScriptMemberInfo> multiSiteMembers() {
    // scriptTemplate passes these names to cachedClassTemplate and binds the same three by hand,
    // so a new member has to be added in both places.
    return {jscript::scriptProperty("canShowCorrectionsDialog"), jscript::scriptMethod("showCorrectionsDialog"),
            jscript::scriptMethod("resetLogMapCapture")};
}

// Worked out afresh at each read, so the answer follows the view's present state. A script sees
// null, not false, when the object has no view behind it.
void readCanShowCorrections(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    MetaModelView* view = jscript::JSPrivateCast<MetaModelView>(info.GetIsolate(), info.Holder());
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), canApplyCorrections(*view)));
}

// Assigning to the read-only property leaves the view as it is.
void ignoreWrite(v8::Local<v8::Name>, v8::Local<v8::Value>, const v8::PropertyCallbackInfo<void>&) {}

// Tests canApplyCorrections itself, as a script may call this without reading the property first.
// The result tells whether the dialog is on screen: false when the corrections cannot be worked
// out, or when showFor gives no dialog.
void showCorrections(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    jscript::callWithThis<MetaModelView>(info, [&](MetaModelView* view) {
        bool shown = false;
        if (canApplyCorrections(*view)) {
            ApplyCorrectionsDialog* dialog = ApplyCorrectionsDialog::showFor(view);
            shown = dialog && dialog->IsShown();
        }
        info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), shown));
    });
}

void resetCapture(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    jscript::callWithThis<MetaModelView>(info, [](MetaModelView* view) { resetLogMapCapture(*view); });
}

// Turns a Body into a plain function of the signature V8 calls back. Body is a template argument
// because such a function pointer can carry no captured state.
template <jscript::ScriptOperation Body>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, 0);
}

}  // namespace

vorn::ScriptClassTemplatePtr MetaModelView::scriptTemplate(jscript::JScriptContext& context) {
    const char* name = "MultiSiteView";
    // Has to be asked before cachedClassTemplate, which can add the name to the context; asked
    // afterwards, it could no longer tell the first call from later ones.
    const bool fresh = !context.hasClassTemplate(name);
    std::vector<std::string> names;
    for (const jscript::ScriptMemberInfo& member : multiSiteMembers()) names.push_back(member.name);
    vorn::ScriptClassTemplatePtr made = vorn::cachedClassTemplate(context, name, 2, names);
    // A template the context already had carries its members, so the binding below runs only for a
    // new one.
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    // The handle scope must be open before the first Local below is made; it releases those
    // handles on return, while the template stays held by made.
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    // The setter does nothing, so a script's assignment is dropped and the next read still goes
    // through the getter.
    instance->SetAccessor(jscript::toV8String(isolate, "canShowCorrectionsDialog"), readCanShowCorrections,
                          ignoreWrite);
    instance->Set(jscript::toV8String(isolate, "showCorrectionsDialog"),
                  v8::FunctionTemplate::New(isolate, &member<&showCorrections>));
    instance->Set(jscript::toV8String(isolate, "resetLogMapCapture"),
                  v8::FunctionTemplate::New(isolate, &member<&resetCapture>));
    return made;
}

