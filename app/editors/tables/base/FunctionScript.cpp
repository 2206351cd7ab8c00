#include "app/editors/tables/base/FunctionScript.h"
#include "framework/core/HookSlots.h"

#include "app/editors/browser/base/IMetaObjectModel.h"
#include "app/editors/tables/base/WeightedSelection.h"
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

bool ScriptedMetaObject::callMethod(const String& method, const std::vector<ScriptValue>& arguments,
                                    ScriptValue& result) {
    const bool isGet = method == String(L"getReal");
    const bool isSet = method == String(L"setReal");
    if (!isGet && !isSet) return false;
    const int needed = isGet ? 2 : 3;
    if (int(arguments.size()) < needed)
        throw jscript::ScriptException(jscript::invalidArgumentCountText(int(arguments.size()), needed));
    if (!m_model) throw jscript::ScriptException(jscript::nullInternalFieldText(scriptClassName()));
    if (isGet) {
        const int x = int(arguments[0].toNumber());
        const int y = int(arguments[1].toNumber());
        const Var value = read(y, x);
        result = ScriptValue::of(value.isDefined() ? value.toDouble() : 0.0);
        return true;
    }
    const Var value = jscript::toVar(arguments[0]);
    const int x = int(arguments[1].toNumber());
    const int y = int(arguments[2].toNumber());
    result = ScriptValue::of(write(value, y, x));
    return true;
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

namespace {

std::function<void(const String&)>& errorReporter() {
    static std::function<void(const String&)> reporter;
    return reporter;
}

void reportException(const String& text) {
    if (errorReporter()) errorReporter()(vorn::tr("A script error occurred:\n") + text);
}

bool runSites(IMetaObjectModel& model, jscript::Context& context, jscript::Script& script,
              const WeightedSelection* selection, int xcount, int ycount) {
    const bool weighted = selection && !selection->isEmpty();
    for (int x = 0; x < xcount; ++x) {
        context.setGlobal(String(L"x"), x);
        for (int y = 0; y < ycount; ++y) {
            context.setGlobal(String(L"y"), y);
            const vorn::ModelIndex site(y, x);
            Var v;
            model.getReal(v, site, nullptr);
            context.setGlobal(String(L"v"), v);
            context.setGlobal(String(L"state"), 3);
            context.deleteGlobal(String(L"result"));

            ScriptValue completion;
            if (!script.run(completion, nullptr)) return true;

            Var result;
            if (context.getGlobalVar(String(L"result"), result)) {
                v = result;
            } else if (completion.isMissing()) {
                // No value for this site: the rest of the column stays.
                break;
            } else {
                v = jscript::toVar(completion);
            }
            int state = 3;
            context.getGlobalInt(String(L"state"), state);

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
            if (context.getGlobalBool(String(L"completed"), completed) && completed) return true;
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

        std::unique_ptr<jscript::Context> context = jscript::makeContext();
        jscript::ContextScope scope(*context);
        ScriptedMetaObject scripted(model);
        context->newWrappedObject(String(L"object"), &scripted);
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
        context->setGlobal(String(L"xcount"), xcount);
        context->setGlobal(String(L"ycount"), ycount);
        context->setGlobal(String(L"minvalue"), minimum);
        context->setGlobal(String(L"maxvalue"), maximum);
        context->setGlobal(String(L"range"), maximum - minimum);
        context->setGlobal(String(L"completed"), false);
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
