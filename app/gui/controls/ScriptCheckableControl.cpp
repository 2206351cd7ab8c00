/*
 * Passes a two-state control's changes and clicks to its script; both take the state from
 * valueForScript at the time of the call, and both do nothing while there is no script or its text
 * is empty.
 */
#include "app/gui/controls/ScriptCheckableControl.h"

#include "app/base/scripting/ScriptContext.h"

namespace vorn {

const String& ScriptCheckable::defaultScript() {
    static const String text(
        L"function onClick(checked)\n"
        L"{\n"
        L"    // Add your click handler code here.\n"
        L"    // This will be called if the user clicked the control.\n"
        L"}\n"
        L"function onSetValue(checked)\n"
        L"{\n"
        L"    // Add your change event handler code here.\n"
        L"    // This will be called if the user clicked the control or if a script changed the value.\n"
        L"}\n"
        L"function onGetValue(checked)\n"
        L"{\n"
        L"    // This function (if provided) is called to determine the state of the control.\n"
        L"    // If you access options/channels etc then this function will be called again\n"
        L"    // if their state changes.  This makes it possible to represent the state of an\n"
        L"    // option for example via a checkbox.\n"
        L"    return checked; // nothing accessed - return stored state\n"
        L"}\n");
    return text;
}

// The signal follows the new text, so a listener that asks for the script reads the new one.
void ScriptCheckable::setScript(const String& text) {
    setScriptText(text);
    scriptChanged();
}

// Having a value script is not enough: its text can be empty, and then nothing is called.
void ScriptCheckable::stateChanged() {
    if (valueScript() && !valueScript()->script().isEmpty()) valueScript()->setValue(valueForScript());
}

void ScriptCheckable::userClicked() {
    if (valueScript() && !valueScript()->script().isEmpty())
        valueScript()->callOptional(String(L"onClick"), {valueForScript()});
}

}  // namespace vorn
