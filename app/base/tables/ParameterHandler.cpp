/*
 * Binds a displayed channel to an object of the ECU definition and turns calibration edits and
 * live data into one dirty flag. A new target, whether it comes by pointer, identity, definition
 * reset or session, is put into the watch, and rebind() then renews the subscriptions and tells
 * the views. Incoming data only sets the flag; onIdle() later hands the handler to the panel
 * callback, so several changes between two ticks cost one call. The script entry at the top is
 * independent of the handler and creates its script data on demand.
 */
#include "app/base/tables/ParameterHandler.h"

#include "app/base/tables/ParamEntryScript.h"

#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/StringMapPolicy.h"
#include "framework/core/Translator.h"

ParamEntryBase::ParamEntryBase() = default;
ParamEntryBase::~ParamEntryBase() = default;

void ParamEntryBase::setScript(const vorn::String& text) {
    if (text.isEmpty()) {
        // Destroys the script data, so a pointer taken earlier from scriptData() must not be used
        // after an empty text is set.
        m_script.reset();
    } else {
        if (!m_script) m_script = std::make_unique<ParamEntryScriptData>();
        m_script->setScript(text);
    }
    if (scriptsChanged) scriptsChanged();
    scriptChanged();
}

const vorn::String& ParamEntryBase::script() const {
    // The function returns a reference, so the empty text has to outlive the call.
    static const vorn::String none;
    return m_script ? m_script->script() : none;
}

jscript::Context* ParamEntryBase::scriptContext() const { return m_script ? m_script->scriptContext() : nullptr; }

vorn::String ParamEntryBase::runnableScriptText() const {
    // A blocked script still shows its text through script(); only this accessor withholds it.
    return m_script && !m_script->isBlocked() ? m_script->script() : vorn::String();
}

double ParamEntryBase::calculateRaw(vorncom::Ecu* ecu) const { return m_script ? m_script->calculateRaw(ecu) : 0.0; }

vorn::String ParamEntryBase::title() const { return vorn::tr("Channel script"); }

ParameterHandler::ParameterHandler(PanelCallback callback) : m_callback(std::move(callback)) {}
ParameterHandler::~ParameterHandler() = default;

void ParameterHandler::setEnabled(bool on) {
    m_enabled = on;
    // Without an object nothing starts here; rebind() starts the watch once one is bound, because
    // m_enabled is already set. The calibration connection is left alone, so edits made while
    // disabled still set the flag.
    if (!on)
        m_watch.stop();
    else if (m_watch.object())
        startWatch();
    m_changed = true;
}

void ParameterHandler::setObject(vorncom::MetaObject* object) {
    vorncom::Parameter* parameter = object ? object->asParameter() : nullptr;
    // The identity is replaced even when the object stays the same, so this has to come before the
    // early return.
    m_id = ObjectId(parameter);
    if (object == m_watch.object()) return;
    m_watch.setObject(object);
    rebind();
}

void ParameterHandler::resolveId() {
    vorncom::Ecu* ecu = m_watch.ecu();
    m_id.resolve(ecu ? ecu->vyn() : nullptr);
}

bool ParameterHandler::setObjectId(const ObjectId& id) {
    // The identity is stored before the objects are compared. A name that finds nothing while
    // nothing is bound returns false, yet stays in m_id for onObjectsChanged() to try again.
    m_id = id;
    if (!m_id.isResolved()) resolveId();
    vorncom::MetaObject* object = m_id.object();
    if (object == m_watch.object()) return false;
    m_watch.setObject(object);
    rebind();
    return true;
}

void ParameterHandler::onObjectsChanged() {
    // Without a name there is nothing to look up, and the current binding stays.
    if (m_id.key().name.IsEmpty()) return;
    resolveId();
    vorncom::MetaObject* object = m_id.object();
    if (object == m_watch.object()) return;
    m_watch.setObject(object);
    rebind();
}

void ParameterHandler::setUpdateRate(int rate) {
    if (rate == m_rate) return;
    // Kept here as well as in the watch, because startWatch() passes it along on each later start.
    m_rate = rate;
    m_watch.setMode(rate);
}

vorn::String ParameterHandler::valueText() const { return m_watch.object() ? m_watch.valueText() : vorn::String(); }

vorn::String ParameterHandler::unitsText() const {
    vorn::String out;
    units(out);
    return out;
}

void ParameterHandler::setSession(ObjectModelSession* session) {
    // Both connections belong to the previous ECU and are dropped before the watch moves to the
    // new session.
    m_calibrationConnection.disconnect();
    m_definitionConnection.disconnect();
    // From here on the old pointer is only compared and tested for null, never dereferenced;
    // rebind() reads the object from the watch again.
    vorncom::MetaObject* const before = m_watch.object();
    vorncom::MetaObject* object = before;
    m_watch.setSession(session);
    if (vorncom::Ecu* ecu = m_watch.ecu())
        m_definitionConnection = ecu->definitionReset.connect([this] { onObjectsChanged(); }, this);
    // A channel known by name is looked up in the new ECU's definition.
    if (!m_id.key().name.IsEmpty()) {
        resolveId();
        object = m_id.object();
        m_watch.setObject(object);
    }
    m_lastLive = vorncom::Var();
    m_refs.clear();
    // An unchanged object is bound again too, since its data references and the calibration
    // connection depend on the ECU. If the name is not found in the new definition, object is null
    // and before is not, so rebind() stops the watch and tells the views.
    if (object || object != before) rebind();
    m_changed = true;
}

void ParameterHandler::startWatch() {
    m_watch.start([this](const vorncom::DataNotification& n, const uint8_t* bytes) { heard(bytes, n.range.size); },
                  m_rate);
}

void ParameterHandler::rebind() {
    m_calibrationConnection.disconnect();
    m_refs.clear();
    // Forgets the previous object's value, so the first live value of the new one counts as a
    // change even if both are, say, 5.
    m_lastLive = vorncom::Var();
    vorncom::MetaObject* object = m_watch.object();
    vorncom::Ecu* ecu = m_watch.ecu();
    if (object) {
        m_refs.push_back(object->fullDataRef(ecu));
        if (ecu) {
            m_calibrationConnection = ecu->dataChanged.connect([this](const vorncom::ICalibration::Changes& changes) {
                for (const vorncom::ChangeDetail& change : changes) {
                    const vorncom::EcuDataRef ref{uint32_t(change.address), uint32_t(change.size),
                                                  uint16_t(change.extension)};
                    // One overlap settles it, so the search ends there. An edit of bytes 100 to
                    // 103 touches an object stored in bytes 102 to 103 and sets the flag; edits
                    // elsewhere cause no repaint.
                    for (const vorncom::EcuDataRef& own : m_refs)
                        if (own.overlaps(ref)) {
                            m_changed = true;
                            return;
                        }
                }
            });
        }
        if (m_enabled) startWatch();
    } else {
        m_watch.stop();
    }
    m_changed = true;
    // The callbacks come last, so that they see the new object, references and dirty flag when
    // they query the handler.
    if (m_notify) m_notify();
    if (m_objectChanged) m_objectChanged(*this);
}

void ParameterHandler::heard(const uint8_t* bytes, uint32_t size) {
    vorncom::MetaObject* object = m_watch.object();
    if (!object) return;
    const vorncom::Var value = decodeLiveValue(*object, bytes, size, m_watch.ecu());
    // An undefined m_lastLive means there is nothing to compare with, so the value passes. After
    // that 12.5 followed by 12.5 leaves the flag alone, and 12.6 sets it.
    if (m_lastLive.isDefined() && value == m_lastLive) return;
    m_lastLive = value;
    m_changed = true;
}

void ParameterHandler::limits(vorncom::Var& minimum, vorncom::Var& maximum) const {
    vorncom::MetaObject* object = m_watch.object();
    if (!object) {
        minimum = vorncom::Var(0.0);
        maximum = vorncom::Var(0.0);
        return;
    }
    object->realLimits(&minimum, &maximum, vorncom::SiteIndex::empty(), 0, m_watch.ecu());
}

void ParameterHandler::units(vorn::String& out) const {
    vorncom::MetaObject* object = m_watch.object();
    out = object ? object->units(m_watch.ecu()) : vorn::String();
}

bool ParameterHandler::isFloatingPoint() const {
    vorncom::MetaObject* object = m_watch.object();
    return object ? object->isFloatingPoint(m_watch.ecu()) : true;
}

void ParameterHandler::value(vorncom::Var& out) const { out = m_watch.value(); }

bool ParameterHandler::onIdle() {
    if (!m_enabled || !m_changed) return false;
    // A callback that returns false leaves the flag set and is called again on the next tick. With
    // no callback the flag is simply cleared.
    if (!m_callback || m_callback(*this)) m_changed = false;
    return true;
}

std::vector<std::pair<vorn::String, int>> gaugeUpdateRateChoices() {
    std::vector<std::pair<vorn::String, int>> out;
    // Each rate is the size of the list before its entry is added, so the order of the texts
    // matters: "3 (Default)" is the fourth entry and gets 3, which equals kDefaultUpdateRate.
    for (const char* text : {"0 (Fastest)", "1 (Half Speed)", "2 (Quarter Speed)", "3 (Default)", "4", "5", "6",
                             "7 (Slowest)"})
        out.emplace_back(vorn::tr(text), int(out.size()));
    out.emplace_back(vorn::String(), -1);
    return out;
}

void ParameterHandler::defineParameterProperty(vorn::PropertyModel& model, const char* key, const vorn::String& label,
                                               const vorn::String& help) {
    // The property model may outlive the handler. The guarded pointer then turns null, the getter
    // gives an empty name and the setter does nothing.
    vorn::GuardedPtr<vorn::GuardedObject> alive(this);
    model.addProperty(vorn::makeFunctionProperty<vorn::String, vorn::StringPropertyPolicy>(
        key, label, help, vorn::StringPropertyPolicy(vorn::PropertyPolicy::SaveAlways),
        [this, alive] { return alive ? m_id.key().name : vorn::String(); },
        [this, alive](const vorn::String& name) {
            if (!alive) return;
            // Carries the name only, which leaves the lookup in the definition to setObjectId().
            ObjectId id;
            id.setKey(MetaObjectDescription(name, vorn::String()));
            setObjectId(id);
        }));
}

void ParameterHandler::defineUpdateRateProperty(vorn::PropertyModel& model, const char* key,
                                                const vorn::String& label, const vorn::String& help) {
    // Same guard as for the parameter property; once the handler is gone, the getter falls back to
    // the default rate.
    vorn::GuardedPtr<vorn::GuardedObject> alive(this);
    model.addProperty(vorn::makeFunctionProperty<int, vorn::StringMapPolicy<int>>(
        key, label, help, vorn::StringMapPolicy<int>(gaugeUpdateRateChoices(), kDefaultUpdateRate),
        [this, alive] { return alive ? m_rate : kDefaultUpdateRate; },
        [this, alive](const int& rate) {
            if (alive) setUpdateRate(rate);
        }));
}
