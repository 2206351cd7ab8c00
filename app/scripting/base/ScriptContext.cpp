/*
 * Converts values between scripts and vorncom::Var, reads typed globals, and keeps two
 * process-wide states: the installed context maker and the queue of script errors. The typed
 * getters fetch a ScriptValue through the engine's getGlobal and convert it here. makeContext
 * needs setContextMaker to have run first. A mutex guards the error queue but not the maker.
 */
#include "app/scripting/base/ScriptContext.h"
#include "framework/core/HookSlots.h"

#include <cstdlib>
#include <mutex>

namespace jscript {

double ScriptValue::toNumber() const {
    switch (kind) {
    case Number: return number;
    case Boolean: return boolean ? 1.0 : 0.0;
    case Text: {
        const vorncom::Var parsed = vorncom::Var::parse(text);
        return parsed.isDefined() ? parsed.toDouble() : 0.0;
    }
    default: return 0.0;
    }
}

bool ScriptValue::toBoolean() const {
    switch (kind) {
    // The self-comparison fails only for NaN, which therefore counts as false, as it does in a
    // script.
    case Number: return number != 0.0 && number == number;
    case Boolean: return boolean;
    // Only emptiness counts: the text "0" is true here, although toNumber gives 0 for it.
    case Text: return !text.isEmpty();
    default: return false;
    }
}

vorncom::Var toVar(const ScriptValue& value) {
    switch (value.kind) {
    case ScriptValue::Undefined: return vorncom::Var();
    case ScriptValue::Null: return vorncom::Var(uint32_t(0));
    case ScriptValue::Number: return vorncom::Var(value.number);
    case ScriptValue::Text: return vorncom::Var::parse(value.text);
    case ScriptValue::Boolean: return vorncom::Var(value.toNumber());
    }
    return vorncom::Var();
}

ScriptValue fromVar(const vorncom::Var& value) {
    if (value.isUndefined()) return ScriptValue::undefined();
    // Booleans are picked out first, because the line below would turn true into the Number 1.
    // Text is never produced here, so a text sent through toVar does not come back as one.
    if (value.type() == vorncom::kTypeBool) return ScriptValue::of(value.toDouble() != 0.0);
    return ScriptValue::of(value.toDouble());
}

vorn::String invalidArgumentCountText(int given, int needed) {
    return vorn::String(L"Invalid number of arguments. got %0, expected at least %1").arg(given).arg(needed);
}

vorn::String nullInternalFieldText(const vorn::String& typeName) {
    return vorn::String(L"JSPrivateCast<%0> failed: Null internal field.").arg(typeName);
}

vorn::String invalidObjectTypeText(const vorn::String& typeName) {
    return vorn::String(L"JSPrivateCast<%0> failed: Invalid object type.").arg(typeName);
}

bool Context::getGlobalVar(const vorn::String& name, vorncom::Var& out) const {
    ScriptValue value;
    // Only null is refused: an undefined global succeeds and gives the empty Var. When the result
    // is false, out is untouched.
    if (!getGlobal(name, value) || value.kind == ScriptValue::Null) return false;
    out = toVar(value);
    return true;
}

bool Context::getGlobalInt(const vorn::String& name, int& out) const {
    ScriptValue value;
    // Undefined is refused here too, so the caller's preset value survives instead of becoming 0.
    if (!getGlobal(name, value) || value.isMissing()) return false;
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    out = int(value.toNumber());
    return true;
}

bool Context::getGlobalBool(const vorn::String& name, bool& out) const {
    ScriptValue value;
    // An undefined global passes this test and sets out to false.
    if (!getGlobal(name, value) || value.kind == ScriptValue::Null) return false;
    out = value.toBoolean();
    return true;
}

namespace {

// A function-local static is built on first use, so this works even while globals of other files
// are still being initialised.
std::mutex& queueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<vorn::String>& queue() {
    static std::vector<vorn::String> errors;
    return errors;
}

ContextMaker& maker() {
    static ContextMaker m;
    return m;
}

}  // namespace

void setContextMaker(ContextMaker m) { maker() = std::move(m); }

namespace {
const vorn::HookSlot kHookSlotScriptContextMaker("ScriptContextMaker", [] { return bool(maker()); });
}  // namespace

bool hasContextMaker() { return bool(maker()); }

std::unique_ptr<Context> makeContext() {
    if (!maker()) throw vorn::Exception(vorn::String(L"No script engine"));
    std::unique_ptr<Context> context = maker()();
    // A maker that returns null fails like an absent one, so callers never receive a null context.
    if (!context) throw vorn::Exception(vorn::String(L"No script engine"));
    return context;
}

void queueScriptError(const vorn::String& message) {
    std::lock_guard<std::mutex> lock(queueMutex());
    queue().push_back(message);
}

std::vector<vorn::String> takeQueuedScriptErrors() {
    std::lock_guard<std::mutex> lock(queueMutex());
    std::vector<vorn::String> out;
    // Swapping under the lock empties the queue in one step: each message is handed out once, and
    // one queued later waits for the next call.
    out.swap(queue());
    return out;
}

int queuedScriptErrorCount() {
    std::lock_guard<std::mutex> lock(queueMutex());
    return int(queue().size());
}

}  // namespace jscript
