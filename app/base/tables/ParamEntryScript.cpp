/*
 * Turns a script text into a number: the text is compiled in a context of its own, its top level
 * is run to define the functions, and calculateRaw() is then called for each evaluation.
 * setScript() resets the state flags, and calculateRaw() makes up whatever step is still open:
 * context, compilation, globals, top level. The context outlives a change of text, so the
 * installed globals are kept until another ECU object comes.
 */
#include "app/base/tables/ParamEntryScript.h"
#include "framework/core/HookSlots.h"

#include "app/base/scripting/ScriptTrust.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"

using vorn::String;

namespace {

void*& applicationObject() {
    static void* application = nullptr;
    return application;
}

}  // namespace

// Only the pointer is kept. prepare() reads it when it installs the globals, so it has to be set
// before the first evaluation for scripts to see it as "app".
void setChannelScriptApplicationObject(void* application) { applicationObject() = application; }

namespace {
const vorn::HookSlot kHookSlotChannelScriptApplicationObject("ChannelScriptApplicationObject", [] {
    return applicationObject() != nullptr;
});
}  // namespace

ParamEntryScriptData::ParamEntryScriptData() = default;

ParamEntryScriptData::~ParamEntryScriptData() {
    // The compiled script goes before the context it was made in.
    m_script.reset();
    m_context.reset();
}

String ParamEntryScriptData::title() const { return vorn::tr("Channel script"); }

// The context is made once and then reused. A failure leaves m_context null, so the next call
// tries again.
bool ParamEntryScriptData::ensureContext() {
    if (m_context) return true;
    if (!jscript::hasContextMaker()) return false;
    try {
        m_context = jscript::makeContext();
    } catch (const vorn::Exception&) {
        m_context.reset();
    }
    return m_context != nullptr;
}

void ParamEntryScriptData::setScript(const String& text) {
    m_text = text;
    m_script.reset();
    m_compiled = false;
    m_prepared = false;
    m_failed = false;
    // Decided once for this text; later evaluations use the stored answer and do not ask again.
    m_blocked = !jscript::scriptsMayRunHere();
    if (!m_blocked && ensureContext()) {
        jscript::ContextScope scope(*m_context);
        m_script = m_context->compile(m_text, title(), nullptr);
        // Set even if compile() gave no script, so a faulty text is not compiled again at every
        // evaluation.
        m_compiled = true;
    }
    scriptChanged();
}

void ParamEntryScriptData::fail(const char* message) {
    m_failed = true;
    jscript::queueScriptError(vorn::tr(message));
}

// The globals are installed before the run because the top level may already use them. If the run
// fails, the script is dropped while m_compiled stays true, so calculateRaw() returns 0.0 until a
// new text is set.
void ParamEntryScriptData::prepare(vorncom::Ecu* ecu) {
    if (!m_globalsInstalled && ecu && ecu != m_ecu) {
        m_ecu = ecu;
        m_globalsInstalled = true;
        jscript::defineRegisteredObject(*m_context, String(L"app"), String(L"App"), applicationObject());
        jscript::defineRegisteredObject(*m_context, String(L"ecu"), String(L"Ecu"), ecu);
        jscript::defineRegisteredObject(*m_context, String(L"vyn"), String(L"EcuDefinition"), ecu->vyn());
    }
    jscript::ScriptValue completion;
    if (m_script && m_script->run(completion, nullptr))
        m_prepared = true;
    else
        m_script.reset();
}

double ParamEntryScriptData::calculateRaw(vorncom::Ecu* ecu) {
    if (m_failed || m_blocked) return 0.0;
    if (!ensureContext()) return 0.0;
    jscript::ContextScope scope(*m_context);
    // Compiled once per text (the engine may have come after the text).
    if (!m_compiled) {
        m_script = m_context->compile(m_text, title(), nullptr);
        m_compiled = true;
    }
    // Another ECU object, or null, makes the globals and the top-level run outdated. Clearing
    // m_ecu as well lets prepare() install the globals for the new one.
    if (ecu != m_ecu) {
        m_globalsInstalled = false;
        m_prepared = false;
        m_ecu = nullptr;
    }
    if (!m_prepared) prepare(ecu);
    if (!m_script) return 0.0;
    // Can only be asked after the top level has run, since that run defines the function.
    if (!m_context->hasFunction(String(L"calculateRaw"))) {
        fail("function calculateRaw() is missing");
        return 0.0;
    }
    jscript::ScriptValue result;
    if (m_context->callFunction(String(L"calculateRaw"), {}, result, nullptr)) {
        if (result.kind == jscript::ScriptValue::Number || result.kind == jscript::ScriptValue::Boolean)
            return result.toNumber();
        if (result.kind == jscript::ScriptValue::Text) {
            bool ok = false;
            // Text counts if it is a number once outer blanks are stripped, so " 12 " gives 12.
            // Other text, and results of other kinds, end in the error below.
            const double number = vorn::fromWholeString<double>(String(result.text).Strip(wxString::both), &ok);
            if (ok) return number;
        }
    }
    fail("Error in calculateRaw function");
    return 0.0;
}
