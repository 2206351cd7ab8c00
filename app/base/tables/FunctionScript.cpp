#include "app/base/tables/FunctionScript.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/tables/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <exception>

using jscript::ScriptValue;
using vorn::String;
using vorncom::Var;

std::vector<VariableInfo> functionScriptVariables() {
    const auto row = [](const wchar_t* name, const char* description) {
        return VariableInfo{String(name), vorn::tr(description)};
    };
    return {
        row(L"completed", "[out] Can be set by script to end iteration"),
        row(L"result", "[out] Can be set as the result of the function.  If not specified, the last value is used."),
        row(L"v", "[in/out] Current value"),
        row(L"x", "[in] Current X site index"),
        row(L"y", "[in] Current Y site index"),
        row(L"xcount", "[in] Number of X sites"),
        row(L"ycount", "[in] Number of Y sites"),
        row(L"object", "[in] Current object"),
        row(L"range", "[in] Total real range of object"),
        row(L"minvalue", "[in] Minimum real value of object"),
        row(L"maxvalue", "[in] Maximum real value of object"),
        row(L"print(\"message\")", "Outputs \"message\" via the application as a popup"),
        row(L"trace(\"message\", show_panel)", "Outputs \"message\" to the status window"),
        row(L"traceError(\"message\", show_panel)", "Outputs \"message\" to the status window"),
        row(L"traceDetail(\"message\", show_panel)", "Outputs \"message\" to the status window"),
        row(L"include(\"file.js\")", "Includes additional script files"),
    };
}

namespace {
vorn::ModelIndex cellOf(int row, int column) { return vorn::ModelIndex(row, int(uint32_t(column) & 0x7FFFFFFFu)); }
}  // namespace

Var ScriptedMetaObject::read(int row, int column) const {
    Var value;
    if (m_model) m_model->getReal(value, cellOf(row, column), nullptr);
    return value;
}

bool ScriptedMetaObject::write(const Var& value, int row, int column) {
    // A write from the script itself is the user's change, not a computed one.
    return m_model && m_model->setReal(value, cellOf(row, column), 2);
}

namespace jscript {
JSCRIPT_TYPE_NAME(ScriptedMetaObject, "class ScriptedMetaObject");
}  // namespace jscript

namespace {

// The receiver first, then the count: with both wrong, the count's message
// is thrown last and is the one the script catches. Null when the call
// cannot go on.
ScriptedMetaObject* checkedReceiver(const v8::FunctionCallbackInfo<v8::Value>& info, int needed) {
    v8::Isolate* isolate = info.GetIsolate();
    ScriptedMetaObject* self = jscript::JSPrivateCast<ScriptedMetaObject>(isolate, info.This());
    if (info.Length() < needed) {
        jscript::JSThrow(isolate, jscript::invalidArgumentCountText(info.Length(), needed));
        return nullptr;
    }
    return self;
}

// What the model throws (a cell outside the object) reaches the script.
template <class Body>
void guardedSiteCall(v8::Isolate* isolate, Body body) {
    try {
        body();
    } catch (const vorn::Exception& e) {
        jscript::JSThrow(isolate, e.message());
    } catch (const std::exception& e) {
        jscript::JSThrow(isolate, String(e.what()));
    }
}

void scriptGetReal(const v8::FunctionCallbackInfo<v8::Value>& info) {
    ScriptedMetaObject* self = checkedReceiver(info, 2);
    if (!self) return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    int32_t x = 0, y = 0;
    if (!info[0]->Int32Value(context).To(&x) || !info[1]->Int32Value(context).To(&y)) return;
    guardedSiteCall(isolate, [&] { info.GetReturnValue().Set(jscript::varToJs(isolate, self->read(y, x))); });
}

void scriptSetReal(const v8::FunctionCallbackInfo<v8::Value>& info) {
    ScriptedMetaObject* self = checkedReceiver(info, 3);
    if (!self) return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    const Var value = jscript::jsToVar(isolate, info[0]);
    int32_t x = 0, y = 0;
    if (!info[1]->Int32Value(context).To(&x) || !info[2]->Int32Value(context).To(&y)) return;
    guardedSiteCall(isolate, [&] { info.GetReturnValue().Set(self->write(value, y, x)); });
}

}  // namespace

void defineScriptedMetaObject(jscript::JScriptContext& context, ScriptedMetaObject* object) {
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> objectTemplate = v8::ObjectTemplate::New(isolate);
    jscript::setTemplateFunction(isolate, "getReal", objectTemplate, scriptGetReal);
    jscript::setTemplateFunction(isolate, "setReal", objectTemplate, scriptSetReal);
    jscript::newWrappedObject(context, v8::Local<v8::Object>(), object, "object", objectTemplate);
}

namespace {

std::function<void(const String&)>& errorReporter() {
    static std::function<void(const String&)> reporter;
    return reporter;
}

void reportException(const String& text) {
    if (errorReporter()) errorReporter()(vorn::tr("A script error occurred:\n") + text);
}

bool runSites(IMetaObjectModel& model, jscript::JScriptContext& context, jscript::Script& script,
              const WeightedSelection* selection, int xcount, int ycount) {
    const bool weighted = selection && !selection->isEmpty();
    for (int x = 0; x < xcount; ++x) {
        const v8::Local<v8::Object> global;
        context.setGlobalInt(global, "x", x);
        for (int y = 0; y < ycount; ++y) {
            context.setGlobalInt(global, "y", y);
            const vorn::ModelIndex site(y, x);
            Var v;
            model.getReal(v, site, nullptr);
            context.setGlobalValue(global, "v", v);
            context.setGlobalInt(global, "state", 3);
            context.deleteGlobal(String(L"result"));

            ScriptValue completion;
            if (!script.run(completion, nullptr)) return true;

            Var result;
            if (context.getResult(global, result)) {
                v = result;
            } else if (completion.isMissing()) {
                // No value for this site: the rest of the column stays.
                break;
            } else {
                v = jscript::toVar(completion);
            }
            int32_t state = 3;
            context.getState(global, state);

            bool write = true;
            if (weighted) {
                const double w = double(selection->weightAt(y, x));
                if (w == 0.0) {
                    write = false;
                } else {
                    Var old;
                    model.getReal(old, site, nullptr);
                    v = Var::interpolate(old, v, w);
                }
            }
            if (write) model.setReal(v, site, state);

            bool completed = false;
            if (context.getCompleted(global, completed) && completed) return true;
        }
    }
    return true;
}

}  // namespace

void setFunctionScriptErrorReporter(std::function<void(const String&)> reporter) {
    errorReporter() = std::move(reporter);
}

namespace {
const vorn::HookSlot kHookSlotFunctionScriptErrorReporter("FunctionScriptErrorReporter", [] {
    return bool(errorReporter());
});
}  // namespace

bool runFunctionScript(IMetaObjectModel* model, const String& script, const WeightedSelection* selection) {
    if (!model || !model->object()) return false;
    try {
        vorncom::MetaObject* object = model->object();
        model->refreshValues();
        const int ycount = model->rowCount(vorn::ModelIndex());
        const int xcount = model->columnCount(vorn::ModelIndex());
        vorncom::Ecu* calibration = model->calibration();
        // The session's stored calibration is held for the run, so a script
        // cannot take it away under the loop. (The session object itself is
        // owned by its session, not by a count.)
        vorn::RefCountedGuardedPtr<vorncom::ICalibration> held =
            calibration ? calibration->calibration() : vorn::RefCountedGuardedPtr<vorncom::ICalibration>();

        std::unique_ptr<jscript::Context> made = jscript::makeContext();
        jscript::JScriptContext* context = made->applicationContext();
        if (!context) throw vorn::Exception(String(L"No script engine"));
        jscript::ContextScope scope(*context);
        ScriptedMetaObject scripted(model);
        defineScriptedMetaObject(*context, &scripted);
        jscript::defineRegisteredObject(*context, String(L"app"), String(L"App"), nullptr);
        void* definition = calibration ? static_cast<void*>(calibration->definition().get()) : nullptr;
        jscript::defineRegisteredObject(*context, String(L"ecu"), String(L"EcuDefinition"), definition);
        jscript::defineRegisteredObject(*context, String(L"vyn"), String(L"EcuDefinition"), definition);

        std::unique_ptr<jscript::Script> compiled = context->compile(script, String(L"function"), nullptr);
        if (!compiled) return true;

        Var minimum, maximum;
        object->realLimits(&minimum, &maximum, model->siteOf(vorn::ModelIndex(0, 0)), 0, calibration);
        if (minimum.isUndefined()) minimum = Var(0.0);
        if (maximum.isUndefined()) maximum = Var(0.0);
        const v8::Local<v8::Object> global;
        context->setGlobalInt(global, "xcount", xcount);
        context->setGlobalInt(global, "ycount", ycount);
        context->setGlobalValue(global, "minvalue", minimum);
        context->setGlobalValue(global, "maxvalue", maximum);
        context->setGlobalValue(global, "range", maximum - minimum);
        context->setCompleted(global, false);
        return runSites(*model, *context, *compiled, selection, xcount, ycount);
    } catch (const vorn::Exception& e) {
        reportException(e.message());
    } catch (const std::exception& e) {
        reportException(String(e.what()));
    }
    return false;
}

bool runFunctionScriptOnModels(const std::vector<IMetaObjectModel*>& models, const String& script) {
    for (IMetaObjectModel* model : models) {
        if (model && !runFunctionScript(model, script, nullptr)) return false;
    }
    return true;
}
