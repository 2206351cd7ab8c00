/*
 * Runs a work page's script on the jscript engine. run hands the globals to the inner Script, sets
 * its source anew and posts it; at compilation addGlobals defines those globals in the script's
 * context, and the finished signal brings code and result back as the page's completed signal.
 * installPageScripts makes the work pages create their scripts from this class.
 */
#include "app/gui/scripting/PageScript.h"

#include "app/base/scripting/ScriptContext.h"
#include "app/gui/scripting/WindowScriptClass.h"

class PageScript::Script : public jscript::AsyncScript {
public:
    explicit Script(const void* owner) : AsyncScript(owner) {}
    std::vector<vorn::ScriptGlobal> globals;

protected:
    void addGlobals(jscript::Context& context) override {
        for (const vorn::ScriptGlobal& global : globals) {
            const vorn::String name = vorn::String::FromUTF8(global.name.c_str());
            // Deleted before the object is tested, so a global whose object is now null is gone
            // after a rerun and does not keep the previous run's object.
            context.deleteGlobal(name);
            // A class no layer registered yet is left out, as without it.
            if (global.object)
                jscript::defineRegisteredObject(context, name, vorn::String(PageScript::scriptClassOf(global.kind)),
                                                global.object);
        }
    }
};

PageScript::PageScript(const void* owner) : m_script(std::make_unique<Script>(owner)) {
    m_script->finished.connect([this](int code, const vorn::Variant& result) {
        // Cleared before completed goes out, so a listener sees state 0, and a run it starts from
        // there keeps its own 1.
        m_pending = 0;
        completed(result, code);
    }, this);
}

PageScript::~PageScript() {
    // Its run may still be on the stack below an event that closed the page.
    jscript::AsyncScript::destroy(std::unique_ptr<jscript::AsyncScript>(m_script.release()));
}

jscript::AsyncScript& PageScript::script() const { return *m_script; }

jscript::Context* PageScript::context() const { return m_script->context(); }

void PageScript::setSource(const vorn::String& text) { m_script->setSource(text); }
const vorn::String& PageScript::source() const { return m_script->source(); }
void PageScript::setName(const vorn::String& name) { m_script->setName(name); }

void PageScript::run(const std::vector<vorn::ScriptGlobal>& globals) {
    m_script->globals = globals;
    // The globals are made at the next compilation, so as they are now.
    m_script->setSource(m_script->source());
    m_pending = 1;
    m_script->post();
}

const char* PageScript::scriptClassOf(vorn::ScriptGlobal::Kind kind) {
    switch (kind) {
        case vorn::ScriptGlobal::Page: return "Window";
        case vorn::ScriptGlobal::App: return "App";
        case vorn::ScriptGlobal::Ecu: return "Ecu";
        case vorn::ScriptGlobal::Definition: return "EcuDefinition";
        case vorn::ScriptGlobal::Wizard: return "Wizard";
        case vorn::ScriptGlobal::Other: break;
    }
    // Taken by Other and by a value that is none of the enumerators.
    return "Object";
}

namespace jscript {

void installPageScripts() {
    registerWindowScriptClass();
    // A copy of the present hooks with makeScript replaced, so the other hooks stay as they were
    // set.
    vorn::WorkPageHooks hooks = vorn::workPageHooks();
    hooks.makeScript = [](vorn::WorkPage& page) -> std::unique_ptr<vorn::IPageScript> {
        if (!hasContextMaker()) return nullptr;
        return std::make_unique<PageScript>(page.scriptObject());
    };
    vorn::setWorkPageHooks(std::move(hooks));
}

}  // namespace jscript
