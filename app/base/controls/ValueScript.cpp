/*
 * Runs the script behind a view's value and runs it again when data it touched changes. Attaching
 * to a session compiles the text and posts prepare(), which runs the script body, notes the
 * handlers it defined and asks for the value. While script code runs, the installed snoop collects
 * the data it reads and writes; session change signals that overlap those ranges post a re-read,
 * and listeners bring live ECU bytes into the session. A new text or session goes through detach()
 * and then attach(). A handler that failed stays latched off until then.
 */
#include "app/base/controls/ValueScript.h"

#include "app/base/scripting/ScriptTrust.h"

#include "app/base/browser/ObjectModelSession.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/base/tables/UndoGroup.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>

using jscript::ScriptValue;
using vorn::String;

namespace {

// Indexed by Handler, as m_handles is, so the order must match that enum. The program button has
// to stay last: call() looks up a latch for indexes below 4 only.
const wchar_t* const kHandlerNames[5] = {L"onGetValue", L"onSetValue", L"onGetMin", L"onGetMax", L"onProgramButton"};

bool sameRef(const vorncom::EcuDataRef& a, const vorncom::EcuDataRef& b) {
    return a.address == b.address && a.size == b.size && a.extension == b.extension;
}

bool listed(const std::vector<vorncom::EcuDataRef>& list, const vorncom::EcuDataRef& ref) {
    return std::any_of(list.begin(), list.end(), [&](const vorncom::EcuDataRef& r) { return sameRef(r, ref); });
}

bool touched(const std::vector<vorncom::EcuDataRef>& list, const vorncom::EcuDataRef& ref) {
    // Overlap, not equality, since a change may span more or less than what was read: a change of
    // 16 bytes at address 256 touches a 2-byte read at 260.
    return std::any_of(list.begin(), list.end(), [&](const vorncom::EcuDataRef& r) { return r.overlaps(ref); });
}

// A script's answer as its author would write it: texts quoted.
String describe(const ScriptValue& value) {
    switch (value.kind) {
    case ScriptValue::Undefined: return String(L"undefined");
    case ScriptValue::Null: return String(L"null");
    case ScriptValue::Boolean: return String(value.boolean ? L"true" : L"false");
    case ScriptValue::Number:
        if (std::isnan(value.number)) return String(L"NaN");
        if (std::isinf(value.number)) return String(value.number > 0 ? L"Infinity" : L"-Infinity");
        return String::FromDouble(value.number);
    case ScriptValue::Text: return String(L"'") + value.text + L"'";
    }
    return String();
}

}  // namespace

// Installs the script's snoop (and enters its context) for one call.
class ValueScript::SnoopScope {
public:
    // The previous snoop is kept so that scopes can nest: when one script's call leads to
    // another's, the inner scope hands the snoop back to the outer one. The destructor undoes the
    // two steps in reverse order.
    SnoopScope(ValueScript& script) : m_previous(installAddrSnoop(&script)), m_context(script.m_context.get()) {
        if (m_context) m_context->enter();
    }
    ~SnoopScope() {
        if (m_context) m_context->exit();
        installAddrSnoop(m_previous);
    }
    SnoopScope(const SnoopScope&) = delete;
    SnoopScope& operator=(const SnoopScope&) = delete;

private:
    IAddrSnoop* m_previous;
    jscript::Context* m_context;
};

FollowedSession::FollowedSession(ObjectModelSession* session)
    : m_session(session), m_guard(dynamic_cast<vorn::GuardedObject*>(session)) {
    // The guard is null both for a session that cannot be guarded and for one that has been
    // destroyed; this flag tells the two apart.
    m_unguarded = session && !m_guard;
}

ValueScript::ValueScript(IValueScript* owner, vorn::GuardedObject* view) : m_owner(owner), m_view(view) {}

ValueScript::~ValueScript() {
    detach();
    // Takes the snoop off if it is still this object, so that no later data access reaches a
    // destroyed script.
    if (installedAddrSnoop() == this) installAddrSnoop(nullptr);
}

vorncom::Ecu* ValueScript::ecu() const {
    ObjectModelSession* session = m_session.get();
    return session ? session->ecu() : nullptr;
}

void ValueScript::setScript(const String& text) {
    // Cleared here as well as in attach(), because without a session attach() is not reached.
    std::fill(std::begin(m_latched), std::end(m_latched), false);
    m_errorText.clear();
    m_text = text;
    // A script of a file whose scripts may not run is kept as text only.
    m_blocked = !jscript::scriptsMayRunHere();
    // Also once the session is gone: what the old text watched goes.
    detach();
    // Without a session the text is just stored; setSession() compiles it later.
    if (m_session.get()) attach();
}

void ValueScript::setSession(ObjectModelSession* session) {
    detach();
    m_session = FollowedSession(session);
    attach();
}

void ValueScript::releaseHandles() {
    // The owner hears of an unload only if some handler was known. detach(), attach() and
    // prepare() all come through here, and the repeated calls stay silent. The flags are cleared
    // before the owner is told, so a call back into this object finds no handlers.
    const bool had = std::any_of(std::begin(m_handles), std::end(m_handles), [](bool h) { return h; });
    std::fill(std::begin(m_handles), std::end(m_handles), false);
    if (had && m_owner) m_owner->scriptUnloaded();
}

void ValueScript::stopWatching() {
    // Listeners are removed from the ECU they were added to, which need not be the one of the
    // current session.
    if (vorncom::CommsApi* comms = commsFacadeOf(m_watchedEcu.get())) {
        for (const Watch& watch : m_watches) comms->listeners().remove(watch.listener);
        if (!m_watches.empty()) comms->updateListeners();
    }
    m_watches.clear();
    m_watchedEcu = nullptr;
    // snoop() skips a range already in this list, so it must be emptied with the watches or the
    // next run would add no listeners for the same data.
    m_read.clear();
}

void ValueScript::detach() {
    // The connections go first, so no data change posts a re-read during the teardown. The
    // compiled script is released before the context that made it.
    m_connections.clear();
    releaseHandles();
    m_compiled.reset();
    stopWatching();
    m_written.clear();
    m_context.reset();
    // A prepare() that is already posted cannot be recalled; with this flag false it returns
    // without running anything.
    m_needsPreparing = false;
}

void ValueScript::attach() {
    vorncom::Ecu* e = ecu();
    if (!e) return;
    std::fill(std::begin(m_latched), std::end(m_latched), false);
    // The globals belong to a context, and detach() dropped the old one, so prepare() has to
    // define them again.
    m_appGlobalsBound = false;
    stopWatching();
    try {
        if (!m_context) m_context = jscript::makeContext();
        if (!m_text.isEmpty() && !m_blocked) {
            jscript::ContextScope scope(*m_context);
            releaseHandles();
            m_compiled = m_context->compile(m_text, String(L"value script"), m_owner);
            if (m_compiled) {
                // The body is compiled here but not run. It runs in the posted prepare(), or
                // sooner if a handler is called first, as call() begins with prepare().
                m_needsPreparing = true;
                postPrepare();
            }
        }
    } catch (const vorn::Exception& ex) {
        m_compiled.reset();
        m_errorText = String(L"There was an error compiling the script:\n\n") + ex.message();
    }
    // Live values change the session many times a frame: a re-run already
    // posted covers every later change, and nothing is copied per change.
    const auto onChange = [this](const vorncom::ICalibration::Changes& changes) {
        if (m_rereadPending) return;
        for (const vorncom::ChangeDetail& c : changes) {
            const vorncom::EcuDataRef ref{uint32_t(c.address), uint32_t(c.size), uint16_t(c.extension)};
            // Written data counts like read data, so a change of something the script merely
            // writes also asks for the value again.
            if (touched(m_written, ref) || touched(m_read, ref)) {
                postReread();
                return;
            }
        }
    };
    // The callback holds a plain this pointer, which is why detach(), run by the destructor too,
    // must clear these connections.
    m_connections.emplace_back(e->calibrationDataChanged.connect(onChange));
    m_connections.emplace_back(e->volatileDataChanged.connect(onChange));
}

void ValueScript::postPrepare() {
    if (m_preparePending) return;
    m_preparePending = true;
    // The object may be destroyed before the deferred call comes, so the call holds a guarded
    // pointer and does nothing once that is null.
    vorn::GuardedPtr<ValueScript> self(this);
    postDeferred([self] {
        if (ValueScript* s = self.get()) {
            // Cleared before the work, so that a script set while prepare() runs can post the next
            // one.
            s->m_preparePending = false;
            s->prepare();
        }
    });
}

void ValueScript::postReread() {
    if (m_rereadPending) return;
    m_rereadPending = true;
    vorn::GuardedPtr<ValueScript> self(this);
    postDeferred([self] {
        if (ValueScript* s = self.get()) {
            // Cleared first: changes during the call post a new one.
            s->m_rereadPending = false;
            s->getValue();
        }
    });
}

void ValueScript::prepare() {
    vorncom::Ecu* e = ecu();
    if (!m_needsPreparing || !m_compiled || !m_context || !e) return;
    // Cleared before the body runs, so calls made meanwhile, and getValue() at the end, pass
    // through prepare() without running it a second time. A body that fails is not retried either.
    m_needsPreparing = false;
    stopWatching();
    bool ran = false;
    {
        // The inner block leaves the context and restores the snoop before the owner is told and
        // the value is fetched; call() opens a scope of its own.
        SnoopScope scope(*this);
        releaseHandles();
        if (vorn::GuardedObject* view = m_view.get()) {
            jscript::defineRegisteredObject(*m_context, String(L"window"), String(L"Window"), view);
            jscript::defineRegisteredObject(*m_context, String(L"view"), String(L"AppView"), view);
            for (const String& name : m_viewGlobals)
                jscript::defineRegisteredObject(*m_context, name, String(L"AppView"), view);
        }
        if (!m_appGlobalsBound) {
            m_appGlobalsBound = true;
            jscript::defineRegisteredObject(*m_context, String(L"app"), String(L"App"), nullptr);
            jscript::defineRegisteredObject(*m_context, String(L"ecu"), String(L"Ecu"), e);
            // A session without a definition leaves these two names undefined for the script.
            if (e->definition())
                for (const wchar_t* name : {L"vyn", L"def"})
                    jscript::defineRegisteredObject(*m_context, String(name), String(L"EcuDefinition"),
                                                    e->definition().get());
        }
        ScriptValue completion;
        ran = m_compiled->run(completion, m_owner);
        if (ran) {
            // Asked after the run, since the handlers exist only once the body has defined them.
            // After a failed run the flags stay false, as released above, and no handler is
            // called.
            for (int i = 0; i < 5; ++i) m_handles[i] = m_context->hasFunction(String(kHandlerNames[i]));
        } else {
            m_errorText = vorn::tr("There was an error executing the script.");
        }
    }
    if (!ran) return;
    if (m_owner) m_owner->scriptLoaded();
    getValue();
}

void ValueScript::reportFailure(const String& text) {
    if (!m_owner) {
        // With no owner to show it, the text goes to the common error queue.
        jscript::queueScriptError(text);
        return;
    }
    jscript::JSError error;
    error.message = text;
    m_owner->scriptError(error);
}

bool ValueScript::call(Handler handler, const std::vector<ScriptValue>& arguments, ScriptValue& result) {
    // Lets a handler be called before the posted preparation has come round: the body runs now,
    // and the posted call finds nothing left to do.
    prepare();
    if ((handler < 4 && m_latched[handler]) || !m_context || !ecu()) return false;
    const String name(kHandlerNames[handler]);
    const String failure = vorn::tr("Error in %0 function").arg(name);
    SnoopScope scope(*this);
    if (!m_handles[handler]) {
        // A missing handler is no error and is not reported; the latch just makes later calls
        // return early.
        if (handler == kGetValue || handler == kSetValue) m_latched[handler] = true;
        return false;
    }
    try {
        const bool ok = m_context->callFunction(name, arguments, result, m_owner);
        // A setter that threw is disabled like a getter; its result is not used.
        if (!ok && handler == kSetValue) {
            m_latched[handler] = true;
            reportFailure(failure);
            return false;
        }
        if (handler == kGetValue || handler == kGetMin || handler == kGetMax) {
            if (!ok || result.kind == ScriptValue::Undefined) {
                // A getter must return something, so undefined counts as a failure. The latch
                // means one report, not one for each data change that asks for the value again.
                m_latched[handler] = true;
                reportFailure(failure);
                return false;
            }
        }
        return ok;
    } catch (const vorn::Exception&) {
        // The program button is never latched: a user can press it again after a failure.
        if (handler != kProgramButton) m_latched[handler] = true;
        reportFailure(failure);
        return false;
    }
}

void ValueScript::getValue() {
    // The owner's current value is the one argument, so a handler that only
    // returns it keeps the value as it is.
    const std::vector<ScriptValue> arguments{m_owner ? m_owner->valueForScript() : ScriptValue::undefined()};
    ScriptValue result;
    if (!call(kGetValue, arguments, result) || !m_owner) return;
    if (m_owner->takesNumbers()) {
        const double number = result.toNumber();
        // Null is tested by its kind because JavaScript converts it to 0, which would pass as a
        // finite number.
        if (result.kind == ScriptValue::Null || !std::isfinite(number)) {
            // Made 0 or a limit, it would be written as the user's value.
            m_latched[kGetValue] = true;
            jscript::queueScriptError(
                vorn::tr("Error in %0 function: it returned %1, which is not a number")
                    .arg(String(kHandlerNames[kGetValue]))
                    .arg(describe(result)));
            return;
        }
    }
    // The result is passed on in its own kind, not as the number tested above.
    m_owner->takeScriptValue(result);
}

void ValueScript::setValue(const ScriptValue& value) {
    m_refused.clear();
    bool called = false;
    {
        // One user edit: every write its handler makes is undone together.
        const UndoGroup oneStep(ecu(), String());
        // Lets writeRefused() collect refusals while onSetValue runs; those of other handlers are
        // ignored.
        const FlagScope setting(m_setting);
        ScriptValue result;
        called = call(kSetValue, {value}, result);
    }
    // A call that failed was reported by call() where needed, and without refusals there is
    // nothing to correct.
    if (!called || m_refused.empty()) return;
    // Reporting calls the owner, which may destroy this object, so the pointer is checked before
    // the value is read again.
    vorn::GuardedPtr<ValueScript> alive(this);
    String calls;
    for (const String& what : m_refused) calls += (calls.isEmpty() ? String() : String(L", ")) + what;
    reportFailure(vorn::tr("Error in %0 function: the value %1 was not taken, as %2 refused the write; the view "
                           "shows the value the data holds")
                      .arg(String(kHandlerNames[kSetValue]))
                      .arg(describe(value))
                      .arg(calls));
    // A refused write changes nothing the view follows: it is read again
    // here, or it would go on showing the typed value.
    if (alive) getValue();
}

std::pair<bool, double> ValueScript::getMin() {
    ScriptValue result;
    if (!call(kGetMin, {}, result)) return {false, 0.0};
    const double number = result.toNumber();
    // An answer that is not a finite number means no limit. Unlike undefined it sets no latch, so
    // the handler is asked again next time.
    if (!std::isfinite(number)) return {false, 0.0};
    return {true, number};
}

std::pair<bool, double> ValueScript::getMax() {
    ScriptValue result;
    if (!call(kGetMax, {}, result)) return {false, 0.0};
    const double number = result.toNumber();
    // Same rule as for the minimum: NaN or an infinity gives {false, 0.0}.
    if (!std::isfinite(number)) return {false, 0.0};
    return {true, number};
}

bool ValueScript::programButton() {
    prepare();
    if (!m_context || !ecu() || !m_handles[kProgramButton]) return false;
    ScriptValue result;
    call(kProgramButton, {}, result);
    // True means that a handler exists, not that it succeeded.
    return true;
}

bool ValueScript::callOptional(const String& functionName, const std::vector<ScriptValue>& arguments) {
    prepare();
    if (!m_compiled || !m_context || !ecu() || m_needsPreparing) return false;
    SnoopScope scope(*this);
    // Looked up by name at each call, as these functions have no entry in m_handles. A missing one
    // returns false without a report; one that exists returns true even if it fails, and nothing
    // latches it.
    if (!m_context->hasFunction(functionName)) return false;
    ScriptValue result;
    bool ok = false;
    try {
        ok = m_context->callFunction(functionName, arguments, result, m_owner);
    } catch (const vorn::Exception&) {
        ok = false;
    }
    if (!ok) reportFailure(vorn::tr("Error in %0 function").arg(functionName));
    return true;
}

void ValueScript::callInContext(const String& functionName, const std::function<void()>& callback) {
    if (!m_context || !callback) return;
    // The callback runs as if the script had been called, so the data it touches is collected too.
    // The function name serves the error text alone.
    SnoopScope scope(*this);
    try {
        callback();
    } catch (const vorn::Exception&) {
        reportFailure(vorn::tr("Error in %0 function").arg(functionName));
    }
}

void ValueScript::writeRefused(const String& what) {
    // Each refusal is kept once and at most eight are kept, which bounds the length of the message
    // setValue() builds.
    if (m_setting && m_refused.size() < 8 && std::find(m_refused.begin(), m_refused.end(), what) == m_refused.end())
        m_refused.push_back(what);
}

void ValueScript::snoop(const vorncom::EcuDataRef& reference, bool isWrite) {
    if (isWrite) {
        // The session sends what the script wrote on to a connected ECU.
        if (!listed(m_written, reference)) m_written.push_back(reference);
        return;
    }
    if (listed(m_read, reference)) return;
    // Listed before the checks below: a range without an ECU address gets no listener, but a
    // session change that overlaps it still asks for the value again.
    m_read.push_back(reference);
    vorncom::Ecu* e = ecu();
    vorncom::CommsApi* comms = commsFacadeOf(e);
    if (!comms || reference.address == vorncom::kNoEcuAddress || reference.size == 0) return;
    Watch watch;
    vorn::GuardedPtr<ValueScript> self(this);
    // The live bytes go into the session; a change of them runs the script
    // again through the session's change signals, an unchanged value runs
    // nothing.
    watch.callback = std::make_shared<vorncom::DataListenerCallback>([self](const vorncom::DataNotification& n) {
        ValueScript* s = self.get();
        vorncom::Ecu* session = s ? s->ecu() : nullptr;
        if (session && n.u)
            session->storeReadBytes(n.range, reinterpret_cast<const uint8_t*>(n.u) + n.offset);
    });
    watch.listener.callback = watch.callback;
    watch.listener.range = reference;
    watch.listener.tag = int32_t(m_watches.size());
    try {
        comms->listeners().add(watch.listener);
    } catch (const vorncom::DuplicateDataListenerException&) {
        // A refused duplicate is not put in m_watches, so stopWatching() does not remove a
        // listener that was not added here.
        return;
    }
    m_watches.push_back(std::move(watch));
    m_watchedEcu = vorn::GuardedPtr<vorncom::Ecu>(e);
    comms->updateListeners();
}

// ---- ValueScriptHolder ----

ValueScriptHolder::~ValueScriptHolder() { m_valueScript.reset(); }

void ValueScriptHolder::setScriptText(const String& text) {
    if (m_valueScript) {
        m_valueScript->setScript(text);
        return;
    }
    m_valueScript = std::make_unique<ValueScript>(this, m_ownerView);
    // The text is set while the new script has no session, so it is compiled once, by setSession()
    // below.
    m_valueScript->setScript(text);
    m_valueScript->setSession(m_session.get());
}

// The session stays remembered, so a text set later attaches to it again.
void ValueScriptHolder::dropScript() { m_valueScript.reset(); }

String ValueScriptHolder::scriptText() const { return m_valueScript ? m_valueScript->script() : String(); }

String ValueScriptHolder::scriptErrorText() const { return m_valueScript ? m_valueScript->errorText() : String(); }

void ValueScriptHolder::setScriptSession(ObjectModelSession* session) {
    // Setting the same session again would otherwise drop the context and run the whole script
    // anew.
    if (session == m_session.get()) return;
    m_session = FollowedSession(session);
    if (m_valueScript) m_valueScript->setSession(session);
}

void ValueScriptHolder::scriptError(const jscript::JSError& error) { postValueScriptError(error, m_errorOwner); }

void postValueScriptError(jscript::JSError error, const vorn::IScriptable* owner) {
    // The error window follows its owners as script owners: the address of
    // that base, whatever class holds it.
    error.owner = owner;
    jscript::postScriptError(error);
}
