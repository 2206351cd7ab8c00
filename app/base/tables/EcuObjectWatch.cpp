/*
 * Follows one ECU object's value, at two levels. The watch registers a data listener for the
 * object's memory and passes raw bytes to a callback. The listener built on it decodes those
 * bytes, also hears the session's calibration and volatile data changes, and keeps a changed flag
 * that idle processing consumes. Its answer is the last live value while that is defined, else the
 * session's value. Binding a session or an object drops the old registration before a new one is
 * made.
 */
#include "app/base/tables/EcuObjectWatch.h"

#include "app/base/browser/ObjectModelSession.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/MessageDelegate.h"

namespace {

// A function-local static is built on first use, so the poster can be set or read at any point of
// start-up.
std::function<void(std::function<void()>)>& poster() {
    static std::function<void(std::function<void()>)> p;
    return p;
}

// Overlap is enough: a change to a single byte of a referenced range counts.
bool touches(const std::vector<vorncom::EcuDataRef>& refs, const vorncom::ChangeDetail& change) {
    const vorncom::EcuDataRef changed{uint32_t(change.address), uint32_t(change.size), uint16_t(change.extension)};
    for (const vorncom::EcuDataRef& ref : refs)
        if (ref.overlaps(changed)) return true;
    return false;
}

}  // namespace

// An installed poster replaces the message server entirely; setting an empty function brings the
// server back.
void postDeferred(std::function<void()> call) {
    if (poster()) {
        poster()(std::move(call));
        return;
    }
    vorn::MessageDelegateServer::instance().post(new vorn::MessageDelegate0<std::function<void()>>(std::move(call)));
}

void setDeferredPoster(std::function<void(std::function<void()>)> p) { poster() = std::move(p); }

vorncom::CommsApi* commsFacadeOf(vorncom::Ecu* ecu) {
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

// Missing or empty bytes give an undefined value. Otherwise the bytes become a raw value first and
// then a real one, at the empty site.
vorncom::Var decodeLiveValue(const vorncom::MetaObject& object, const uint8_t* bytes, uint32_t size,
                             vorncom::Ecu* ecu) {
    if (!bytes || size == 0) return vorncom::Var();
    const vorncom::Var raw = object.fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, int(size)));
    return object.realFromRaw(raw, vorncom::SiteIndex::empty(), ecu);
}

// ---- EcuObjectWatch -------------------------------------------------------------------------------------------

EcuObjectWatch::EcuObjectWatch() = default;
EcuObjectWatch::~EcuObjectWatch() { stop(); }

void EcuObjectWatch::setSession(ObjectModelSession* session) { setEcu(session ? session->ecu() : nullptr); }

// The watch stays stopped after this, even if it was active; start has to be called again for the
// new ECU.
void EcuObjectWatch::setEcu(vorncom::Ecu* ecu) {
    stop();
    m_ecu = ecu;
}

// A running watch moves to the new object with the callback and mode it had. False means the
// object was already set and nothing was touched.
bool EcuObjectWatch::setObject(vorncom::MetaObject* object) {
    if (object == m_object.get()) return false;
    const bool wasActive = m_active;
    stop();
    m_object = object;
    if (wasActive && m_callback) registerNow();
    return true;
}

void EcuObjectWatch::start(Callback callback, int mode) {
    // Already listening in this mode, so swapping the callback is enough and the registration
    // stays in place.
    if (m_active && mode == m_mode) {
        m_callback = std::move(callback);
        return;
    }
    stop();
    m_callback = std::move(callback);
    m_mode = mode;
    registerNow();
}

void EcuObjectWatch::registerNow() {
    vorncom::MetaObject* object = m_object.get();
    vorncom::CommsApi* comms = commsFacadeOf(m_ecu.get());
    // Without an object, a comms facade or ECU memory the watch stays inactive and raises no
    // error; the callback and mode are kept, but nothing retries by itself.
    if (!object || !comms) return;
    const vorncom::EcuDataRef ref = object->fullDataRef(m_ecu.get());
    if (ref.address == vorncom::kNoEcuAddress || ref.size == 0) return;
    m_callbackHolder = std::make_shared<vorncom::DataListenerCallback>([this](const vorncom::DataNotification& n) {
        // The offset is added after the cast, so it counts bytes. m_callback is looked up at each
        // notification, which lets start replace it without registering again.
        if (m_callback) m_callback(n, reinterpret_cast<const uint8_t*>(n.u) + n.offset);
    });
    m_listener = vorncom::DataListener();
    m_listener.callback = m_callbackHolder;
    m_listener.range = ref;
    m_listener.level = m_mode;
    try {
        comms->listeners().add(m_listener);
    } catch (const vorncom::DuplicateDataListenerException&) {
        // m_active is still false here, so a later stop will not remove a listener that this watch
        // did not add.
        return;
    }
    m_comms = comms;
    m_active = true;
    comms->updateListeners();
}

void EcuObjectWatch::setMode(int mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    if (!m_active) return;
    // The mode is part of the registered listener, so an active watch has to leave the list and
    // join it again.
    Callback callback = m_callback;
    stop();
    m_callback = std::move(callback);
    registerNow();
}

void EcuObjectWatch::stop() {
    if (!m_active) return;
    m_active = false;
    // Uses the facade remembered at registration, so the listener is taken off the list it was put
    // on; if that facade is gone there is nothing to remove.
    if (vorncom::CommsApi* comms = m_comms.get()) {
        comms->listeners().remove(m_listener);
        comms->updateListeners();
    }
    m_comms = nullptr;
    m_callbackHolder.reset();
}

vorncom::Var EcuObjectWatch::value() const {
    vorncom::Ecu* ecu = m_ecu.get();
    vorncom::MetaObject* object = m_object.get();
    // Without an ECU or object this answers 0.0, whereas MetaObjectListener::value answers an
    // undefined value.
    if (!ecu || !object) return vorncom::Var(0.0);
    vorncom::Var out;
    object->getReal(out, vorncom::SiteIndex::empty(), nullptr, ecu);
    return out;
}

vorn::String EcuObjectWatch::valueText() const {
    vorncom::Ecu* ecu = m_ecu.get();
    vorncom::MetaObject* object = m_object.get();
    if (!ecu || !object) return vorn::String();
    vorn::String out;
    object->getText(out, vorncom::SiteIndex::empty(), nullptr, ecu);
    return out;
}

bool EcuObjectWatch::isLive() const {
    vorncom::CommsApi* comms = commsFacadeOf(m_ecu.get());
    return comms && comms->isConnected();
}

// ---- MetaObjectListener ---------------------------------------------------------------------------------------

MetaObjectListener::MetaObjectListener() = default;
MetaObjectListener::~MetaObjectListener() = default;

void MetaObjectListener::markChanged() {
    // Set before changed() runs, so code called from there already sees the change as pending.
    m_changed = true;
    changed();
}

void MetaObjectListener::setSession(ObjectModelSession* session) {
    vorncom::MetaObject* object = m_watch.object();
    m_watch.setSession(session);
    m_connections.clear();
    // The object is set again because its memory reference and the signal connections depend on
    // the ECU, and because the watch was stopped by the new session.
    if (object) {
        m_watch.setObject(nullptr);
        setObject(object);
    }
    markChanged();
}

void MetaObjectListener::connectEcu() {
    // Dropping the old connections first keeps a repeated call from reporting each change twice.
    m_connections.clear();
    vorncom::Ecu* ecu = m_watch.ecu();
    if (!ecu || !m_watch.object()) return;
    const auto onChanges = [this](const vorncom::ICalibration::Changes& changes) {
        for (const vorncom::ChangeDetail& change : changes)
            if (touches(m_refs, change)) {
                // A change in the session outdates the live value, so value() falls back to the
                // session. The return below makes one batch of changes mark only once.
                m_liveValue = vorncom::Var();
                markChanged();
                return;
            }
    };
    m_connections.emplace_back(ecu->calibrationDataChanged.connect(onChanges));
    m_connections.emplace_back(ecu->volatileDataChanged.connect(onChanges));
}

// The old connections and registration go first, so no notification for the old object arrives
// while the references and live values are replaced.
void MetaObjectListener::setObject(vorncom::MetaObject* object) {
    m_connections.clear();
    m_watch.stop();
    m_watch.setObject(object);
    m_refs.clear();
    m_lastLive = vorncom::Var();
    m_liveValue = vorncom::Var();
    if (object) m_refs.push_back(object->fullDataRef(m_watch.ecu()));
    connectEcu();
    if (m_enabled && object)
        m_watch.start([this](const vorncom::DataNotification& n, const uint8_t* bytes) { heard(bytes, n.range.size); });
    markChanged();
}

// Switching off ends the live reads only. The signal connections stay, so session changes still
// set the flag, and onIdle holds it back until the listener is enabled again.
void MetaObjectListener::setEnabled(bool on) {
    m_enabled = on;
    if (!on)
        m_watch.stop();
    else if (m_watch.object())
        m_watch.start([this](const vorncom::DataNotification& n, const uint8_t* bytes) { heard(bytes, n.range.size); });
    markChanged();
}

void MetaObjectListener::heard(const uint8_t* bytes, uint32_t size) {
    vorncom::MetaObject* object = m_watch.object();
    if (!object || !m_enabled) return;
    // Bytes read while an edit of them waits for the ECU were read before
    // it: the session's value stays what the listener answers.
    vorncom::Ecu* ecu = m_watch.ecu();
    vorncom::IEcuComms* comms = ecu ? ecu->comms() : nullptr;
    if (comms && !m_refs.empty() && comms->isWritePending(m_refs.front())) return;
    const vorncom::Var value = decodeLiveValue(*object, bytes, size, m_watch.ecu());
    // Compared with the last value heard, not the one being shown. If 5 was heard and an edit then
    // cleared the live value, another read of 5 is ignored and a read of 7 is taken.
    if (m_lastLive.isDefined() && value == m_lastLive) return;
    m_lastLive = value;
    m_liveValue = value;
    markChanged();
}

vorncom::Var MetaObjectListener::value() const {
    if (!m_watch.object() || !m_watch.ecu()) return vorncom::Var();
    if (m_liveValue.isDefined()) return m_liveValue;
    return m_watch.value();
}

vorn::String MetaObjectListener::valueText() const {
    vorncom::MetaObject* object = m_watch.object();
    if (!object || !m_watch.ecu()) return vorn::String();
    // Without a live value the session formats its own text, so the text and value() come from the
    // same source.
    if (!m_liveValue.isDefined()) return m_watch.valueText();
    vorn::String out;
    object->realToText(out, m_liveValue, vorncom::SiteIndex::empty(), -1, m_watch.ecu());
    return out;
}

bool MetaObjectListener::onIdle(const std::function<bool()>& consume) {
    if (!m_changed || !m_enabled) return false;
    // If consume returns false the flag stays set and the next idle call tries again; a missing
    // consume counts as accepted. The result is true in both cases, as a change was pending.
    if (!consume || consume()) m_changed = false;
    return true;
}
