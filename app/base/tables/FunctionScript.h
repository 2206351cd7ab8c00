#pragma once
// Function scripts: a script run once for every site of an object, with the
// site's value and position in script variables, whose value is written
// back into the site (through the object's model, so views follow). The
// function dialog lists the variables (functionScriptVariables); the map,
// table and channel views run the scripts (runFunctionScript,
// runFunctionScriptOnModels). GUI thread only.

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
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
class ScriptedMetaObject : public vorn::GuardedObject {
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

private:
    IMetaObjectModel* m_model;
};

// Stores a script object around the native as the global "object" of the
// entered context, with the methods getReal(x, y) and setReal(value, x, y)
// on its template. The receiver is cast first; then fewer than 2 (3)
// arguments throw "Invalid number of arguments. got %0, expected at least
// %1", which is the message a script catches when the cast failed too.
// Coordinates go through the engine's 32-bit integer conversion (whose
// exception ends the call), values through jsToVar and varToJs.
void defineScriptedMetaObject(jscript::JScriptContext& context, ScriptedMetaObject* object);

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
