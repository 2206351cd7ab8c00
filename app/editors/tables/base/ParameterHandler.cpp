#include "app/editors/tables/base/ParameterHandler.h"

#include "app/editors/tables/base/ParamEntryScript.h"

#include "app/editors/browser/base/ObjectModelSession.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"

ParamEntryBase::ParamEntryBase() = default;
ParamEntryBase::~ParamEntryBase() = default;

void ParamEntryBase::setScript(const vorn::String& text) {
    if (text.isEmpty()) {
        m_script.reset();
    } else {
        if (!m_script) m_script = std::make_unique<ParamEntryScriptData>();
        m_script->setScript(text);
    }
    if (scriptsChanged) scriptsChanged();
}

vorn::String ParamEntryBase::scriptText() const { return m_script ? m_script->scriptText() : vorn::String(); }

vorn::String ParamEntryBase::runnableScriptText() const {
    return m_script && !m_script->isBlocked() ? m_script->scriptText() : vorn::String();
}

double ParamEntryBase::calculateRaw(vorncom::Ecu* ecu) const { return m_script ? m_script->calculateRaw(ecu) : 0.0; }

vorn::String ParamEntryBase::scriptTitle() const { return vorn::tr("Channel script"); }

ParameterHandler::ParameterHandler(PanelCallback callback) : m_callback(std::move(callback)) {}
ParameterHandler::~ParameterHandler() = default;

void ParameterHandler::setEnabled(bool on) {
    m_enabled = on;
    if (!on)
        m_watch.stop();
    else if (m_watch.object())
        startWatch();
    m_changed = true;
}

void ParameterHandler::setObject(vorncom::MetaObject* object) {
    if (object == m_watch.object()) return;
    m_watch.setObject(object);
    rebind();
}

void ParameterHandler::setSession(ObjectModelSession* session) {
    m_calibrationConnection.disconnect();
    vorncom::MetaObject* object = m_watch.object();
    m_watch.setSession(session);
    m_lastLive = vorncom::Var();
    m_refs.clear();
    if (object) rebind();
    m_changed = true;
}

void ParameterHandler::startWatch() {
    m_watch.start([this](const vorncom::DataNotification& n, const uint8_t* bytes) { heard(bytes, n.range.size); });
}

void ParameterHandler::rebind() {
    m_calibrationConnection.disconnect();
    m_refs.clear();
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
    if (m_notify) m_notify();
}

void ParameterHandler::heard(const uint8_t* bytes, uint32_t size) {
    vorncom::MetaObject* object = m_watch.object();
    if (!object) return;
    const vorncom::Var value = decodeLiveValue(*object, bytes, size, m_watch.ecu());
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
    if (!m_callback || m_callback(*this)) m_changed = false;
    return true;
}
