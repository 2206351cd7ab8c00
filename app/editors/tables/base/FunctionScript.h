#pragma once
// Function scripts: a script run once for every site of an object, with the
// site's value and position in script variables, whose value is written
// back into the site (through the object's model, so views follow). The
// function dialog lists the variables (functionScriptVariables); the map,
// table and channel views run the scripts (runFunctionScript,
// runFunctionScriptOnModels). GUI thread only.

#include "app/scripting/base/ScriptContext.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

class IMetaObjectModel;
class WeightedSelection;

struct VariableInfo {
    vorn::String name;
    vorn::String description;
};

// The sixteen rows of the function dialog's variables list, descriptions
// translated.
std::vector<VariableInfo> functionScriptVariables();

// The native object behind the script global "object" during one run:
// "getReal"(x, y) and "setReal"(value, x, y) on the model's sites.
class ScriptedMetaObject : public vorn::GuardedObject, public jscript::NativeObject {
public:
    explicit ScriptedMetaObject(IMetaObjectModel* model) : m_model(model) {}
    IMetaObjectModel* model() const { return m_model; }

    // One cell of the model, at row and column with the column's top bit
    // cleared (a flag bit of the grid tools, never part of the position):
    // its real value (empty without a model; a cell outside the object
    // throws the model's error); and a write of one as the
    // user's own change, with what the model reports.
    vorncom::Var read(int row, int column) const;
    bool write(const vorncom::Var& value, int row, int column);

    vorn::String scriptClassName() const override { return vorn::String(L"ScriptedMetaObject"); }
    bool callMethod(const vorn::String& method, const std::vector<jscript::ScriptValue>& arguments,
                    jscript::ScriptValue& result) override;

private:
    IMetaObjectModel* m_model;
};

// Where an exception of a run is shown ("A script error occurred:\n" and
// its text); the windows install a message box. Empty: nowhere.
void setFunctionScriptErrorReporter(std::function<void(const vorn::String&)> reporter);

// False when the model has no object or a step threw; true otherwise, also
// when the script did not compile or threw at a site (the context reported
// those). The selection may be null or empty: every site at full weight.
bool runFunctionScript(IMetaObjectModel* model, const vorn::String& script, const WeightedSelection* selection);
// Each non-null model in turn with no selection, stopping at the first
// false.
bool runFunctionScriptOnModels(const std::vector<IMetaObjectModel*>& models, const vorn::String& script);
