/*
 * Supplies the script property's display text and its editor window. One maker, held by
 * editorMaker and replaced through setScriptPropertyEditorMaker, serves the createEditor calls of
 * all policies, so it has to be installed before an editor is asked for.
 */
#include "app/base/instruments/ScriptProperty.h"

#include "framework/core/FunctionProperty.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Translator.h"

using vorn::String;

namespace {

ScriptPropertyEditorMaker& editorMaker() {
    // A local static is built on first use, so the maker exists even if the setter runs while
    // other static objects are still being constructed.
    static ScriptPropertyEditorMaker maker;
    return maker;
}

const vorn::HookSlot kHookSlotScriptPropertyEditorMaker("ScriptPropertyEditorMaker",
                                                        [] { return bool(editorMaker()); });

}  // namespace

void setScriptPropertyEditorMaker(ScriptPropertyEditorMaker maker) { editorMaker() = std::move(maker); }

String ScriptPropertyPolicy::displayText(const String& script) {
    if (script.IsEmpty()) return String();
    // One line with a closing line break already counts as several.
    if (script.Find(L'\n') == wxNOT_FOUND) return script;
    return vorn::tr("{Script}");
}

wxWindow* ScriptPropertyPolicy::createEditor(const vorn::PropertyEditorRequest& request) const {
    if (!request.parent || !editorMaker()) return nullptr;
    return editorMaker()(request, *this);
}

vorn::RCPtr<vorn::Property> makeScriptProperty(const char* key, const String& label, const String& help,
                                               const ScriptPropertyPolicy& policy, std::function<String()> getter,
                                               std::function<void(const String&)> setter) {
    return vorn::makeFunctionProperty<String, ScriptPropertyPolicy>(key, label, help, policy, std::move(getter),
                                                                    std::move(setter));
}
