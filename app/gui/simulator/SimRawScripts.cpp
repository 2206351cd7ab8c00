/*
 * Evaluates channel scripts and keeps their evaluators in a map keyed by script text. The first
 * calculateRaw of an evaluator goes through prepare, which makes the context and runs the top
 * level; later calls go straight to the script's function in that same context. A failure at
 * either stage sets m_failed, and from then on calculateRaw returns 0 before it reaches the
 * engine. Callers pair scriptFor, which marks an evaluator as used, with a later dropUnused, which
 * erases the unmarked ones.
 */
#include "app/gui/simulator/SimRawScripts.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/Translator.h"

#include <exception>

using jscript::ScriptValue;
using vorn::String;

namespace vorncom {

EngineSimRawScript::EngineSimRawScript(const String& text) : m_text(text) {}

EngineSimRawScript::~EngineSimRawScript() {
    // The compiled script goes before the context it was made in.
    m_script.reset();
    m_context.reset();
}

double EngineSimRawScript::fail(const String& message) {
    m_failed = true;
    jscript::queueScriptError(message);
    return 0.0;
}

bool EngineSimRawScript::prepare() {
    try {
        m_context = jscript::makeContext();
    } catch (const vorn::Exception& e) {
        fail(e.message());
        return false;
    } catch (const std::exception& e) {
        fail(vorn::exceptionText(e));
        return false;
    }
    jscript::ContextScope scope(*m_context);
    // A syntax error or an exception of the top level is reported by the
    // context with its position.
    m_script = m_context->compile(m_text, vorn::tr("Channel script"), nullptr);
    ScriptValue completion;
    if (!m_script || !m_script->run(completion, nullptr)) {
        // Sets the flag without going through fail, because the context has already queued its own
        // message and a second one would follow it.
        m_failed = true;
        return false;
    }
    m_prepared = true;
    return true;
}

double EngineSimRawScript::calculateRaw(int32_t argument) {
    if (m_failed) return 0.0;
    if (!m_prepared && !prepare()) return 0.0;
    jscript::ContextScope scope(*m_context);
    const String name(L"calculateRaw");
    if (!m_context->hasFunction(name)) return fail(vorn::tr("function calculateRaw() is missing"));
    ScriptValue result;
    if (m_context->callFunction(name, {ScriptValue::of(double(argument))}, result, nullptr)) {
        if (result.kind == ScriptValue::Number || result.kind == ScriptValue::Boolean) return result.toNumber();
        if (result.kind == ScriptValue::Text) {
            bool ok = false;
            // The whole stripped text must be a number: ' 12.5 ' gives 12.5, while 'abc' falls
            // through to the error below.
            const double number = vorn::fromWholeString<double>(String(result.text).Strip(wxString::both), &ok);
            if (ok) return number;
        }
    }
    return fail(vorn::tr("Error in calculateRaw function"));
}

std::shared_ptr<ISimRawScript> SimRawScripts::scriptFor(const String& text) {
    Kept& kept = m_scripts[text];
    if (!kept.script) kept.script = std::make_shared<EngineSimRawScript>(text);
    kept.used = true;
    return kept.script;
}

void SimRawScripts::dropUnused() {
    for (auto it = m_scripts.begin(); it != m_scripts.end();) {
        if (!it->second.used) {
            it = m_scripts.erase(it);
        } else {
            // Clearing the mark gives the evaluator one more round: unless scriptFor asks for it
            // again, the next call erases it.
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace vorncom
