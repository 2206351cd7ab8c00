#pragma once
// Watches on the live memory of ECU objects, for the views that show one
// object's value (gauges, control views) and for value scripts:
//
// - EcuObjectWatch keeps one live-data registration for one object's data
//   reference on the session's ECU comms and tells its callback the bytes
//   that arrive. The registration is made on the comms facade's listener
//   list, which outlives each connection, so a watch made before the ECU is
//   connected hears the data once it is.
// - MetaObjectListener reports when one object's value changed, from
//   calibration edits (the ECU object's change reports) or from live data
//   (only when the decoded value differs from the last one).
//
// Deferred work is posted to the GUI thread through postDeferred, which a
// test may redirect. GUI thread only.

#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <vector>

class ObjectModelSession;

namespace vorncom {
class CommsApi;
class Ecu;
class MetaObject;
}  // namespace vorncom

// Runs the call after the current event on the GUI thread (the call-after
// queue); setDeferredPoster replaces the queue (empty: the queue again).
void postDeferred(std::function<void()> call);
void setDeferredPoster(std::function<void(std::function<void()>)> poster);

// The comms facade of an ECU session object; null without one.
vorncom::CommsApi* commsFacadeOf(vorncom::Ecu* ecu);
// The object's value decoded from live bytes of its data reference.
vorncom::Var decodeLiveValue(const vorncom::MetaObject& object, const uint8_t* bytes, uint32_t size,
                             vorncom::Ecu* ecu);

class EcuObjectWatch {
public:
    // The bytes of the watched reference as they arrived.
    using Callback = std::function<void(const vorncom::DataNotification&, const uint8_t* bytes)>;

    EcuObjectWatch();
    ~EcuObjectWatch();
    EcuObjectWatch(const EcuObjectWatch&) = delete;
    EcuObjectWatch& operator=(const EcuObjectWatch&) = delete;

    // Stops, takes the session's ECU, keeps the object.
    void setSession(ObjectModelSession* session);
    // The same with the ECU itself (null: none).
    void setEcu(vorncom::Ecu* ecu);
    // Whether the object changed (an active watch then stops).
    bool setObject(vorncom::MetaObject* object);
    vorncom::MetaObject* object() const { return m_object.get(); }
    vorncom::Ecu* ecu() const { return m_ecu.get(); }

    // Registers the watch for the object's data reference; nothing without
    // an ECU, comms or object. An identical registration is kept.
    void start(Callback callback, int mode = 0);
    void setMode(int mode);
    int mode() const { return m_mode; }
    void stop();
    bool isWatching() const { return m_active; }

    // Only while the ECU is alive: the object's value and its text.
    vorncom::Var value() const;
    vorn::String valueText() const;
    // Whether the ECU reports live data (the comms are connected).
    bool isLive() const;

private:
    void registerNow();

    vorn::GuardedPtr<vorncom::MetaObject> m_object;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    vorn::GuardedPtr<vorncom::CommsApi> m_comms;
    std::shared_ptr<vorncom::DataListenerCallback> m_callbackHolder;
    Callback m_callback;
    vorncom::DataListener m_listener;
    int m_mode = 0;
    bool m_active = false;
};

class MetaObjectListener : public vorn::GuardedObject {
public:
    MetaObjectListener();
    ~MetaObjectListener() override;

    void setSession(ObjectModelSession* session);
    void setObject(vorncom::MetaObject* object);
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    vorncom::MetaObject* object() const { return m_watch.object(); }

    bool isChanged() const { return m_changed; }
    // The object's value as last heard: the live value when live data came
    // after the last calibration change, else the session's value; empty
    // without an object or a session.
    vorncom::Var value() const;
    // The object's value text in display units; empty without an object.
    vorn::String valueText() const;
    // The view's idle hook: when changed, calls the callback and clears the
    // flag when it answers that it used the change; whether it was called.
    bool onIdle(const std::function<bool()>& consume);

    // Emitted whenever the listener becomes changed.
    vorn::Signal<> changed;

private:
    void markChanged();
    void connectEcu();
    void heard(const uint8_t* bytes, uint32_t size);

    bool m_changed = true;
    EcuObjectWatch m_watch;
    std::vector<vorn::SignalConnection> m_connections;
    bool m_enabled = true;
    std::vector<vorncom::EcuDataRef> m_refs;
    vorncom::Var m_lastLive;
    // What value() answers with, dropped by a calibration change.
    vorncom::Var m_liveValue;
};
