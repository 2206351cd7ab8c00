#pragma once
// What instrument views (number, bar and tacho gauges) and the channel grid
// keep per displayed channel:
//
// - ParameterHandler binds a view to one channel, watches it for
//   calibration edits and live data and tells the view, on its idle hook,
//   when the value changed; an unchanged live value is not reported again.
// - ParamEntryBase is the entry of one displayed channel with its optional
//   channel script (IScriptable).
//
// GUI thread only.

#include "app/base/browser/MetaObjectID.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ObjectModelSession;

namespace vorncom {
class Ecu;
class MetaObject;
class Parameter;
}
namespace vorn {
class PropertyModel;
}

class ParamEntryScriptData;

class ParamEntryBase : public vorn::RefCountedGuardedObject, public vorn::IScriptable {
public:
    ParamEntryBase();
    ~ParamEntryBase() override;

    // A text makes the script data on first use; an empty one removes it.
    // The owner is told either way.
    void setScript(const vorn::String& text) override;
    const vorn::String& script() const override;
    // "Channel script".
    vorn::String title() const override;
    // The script data's context; null without script data.
    jscript::Context* scriptContext() const override;
    // The text when it may run; empty for a script of a file the script
    // trust gate keeps from running.
    vorn::String runnableScriptText() const;
    bool hasScriptData() const { return m_script != nullptr; }
    ParamEntryScriptData* scriptData() const { return m_script.get(); }
    // The raw value the channel script computes for the ECU object; 0.0
    // without a script.
    double calculateRaw(vorncom::Ecu* ecu) const;

    // Told after every change of the script.
    std::function<void()> scriptsChanged;

private:
    std::unique_ptr<ParamEntryScriptData> m_script;
};

// The rates a view's channel may be read at: 0 (fastest) to 7 (slowest),
// then -1 (passed on to the registration as it is) with an empty text; the
// first eight texts translated.
std::vector<std::pair<vorn::String, int>> gaugeUpdateRateChoices();

class ParameterHandler : public vorn::GuardedObject {
public:
    // Called on the idle hook with the handler when it changed; answers
    // whether the view used the change.
    using PanelCallback = std::function<bool(ParameterHandler&)>;
    using ObjectId = TMetaObjectID<vorncom::Parameter>;
    static constexpr int kDefaultUpdateRate = 3;

    explicit ParameterHandler(PanelCallback callback = {});
    ~ParameterHandler() override;
    ParameterHandler(const ParameterHandler&) = delete;
    ParameterHandler& operator=(const ParameterHandler&) = delete;

    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Re-targets the watch; a different object re-binds.
    void setObject(vorncom::MetaObject* object);
    // Stops listening, re-targets the watch, clears the cached values.
    void setSession(ObjectModelSession* session);
    // Called when the object is replaced (after re-binding).
    void setNotification(std::function<void()> notify) { m_notify = std::move(notify); }

    void limits(vorncom::Var& minimum, vorncom::Var& maximum) const;
    bool isLive() const { return m_watch.isLive(); }
    void units(vorn::String& out) const;
    bool isFloatingPoint() const;
    vorncom::MetaObject* object() const { return m_watch.object(); }
    void value(vorncom::Var& out) const;
    vorncom::Var lastLiveValue() const { return m_lastLive; }

    bool isChanged() const { return m_changed; }
    // The idle hook (connected while enabled): calls the panel callback
    // when changed and clears the flag when the panel used it; whether the
    // callback ran.
    bool onIdle();

    // ---- what a gauge binds through ----
    // The identity is stored as given; an identity not yet looked up is
    // resolved against the session's definition. Re-binds, and answers
    // true, only when the resolved object is another one.
    bool setObjectId(const ObjectId& id);
    const ObjectId& objectId() const { return m_id; }
    // Called with the handler after every re-binding.
    void setObjectChangedCallback(std::function<void(ParameterHandler&)> callback) {
        m_objectChanged = std::move(callback);
    }
    // The stored identity looked up again (the definition's objects
    // changed); re-binds when that finds another object.
    void onObjectsChanged();
    // Shown: listening, and the next tick offers a repaint; hidden: no
    // listener, ticks ignored.
    void setActive(bool on) { setEnabled(on); }
    bool isActive() const { return m_enabled; }
    void markDirty() { m_changed = true; }
    bool isDirty() const { return m_changed; }
    // The animation tick: the panel callback while dirty (onIdle).
    bool onTick() { return onIdle(); }
    // The rate class the listener is registered under; a change while
    // listening registers it again at once.
    int updateRate() const { return m_rate; }
    void setUpdateRate(int rate);
    bool isListening() const { return m_watch.isWatching(); }
    // The object's text of the current value; empty without an object or
    // while the ECU is gone.
    vorn::String valueText() const;
    vorn::String unitsText() const;
    bool isEcuLive() const { return isLive(); }
    vorncom::Ecu* ecu() const { return m_watch.ecu(); }

    // "parameter": the bound object by name (a name the definition lacks
    // is kept and bound once it has it); "update_rate": a choice over
    // gaugeUpdateRateChoices. Both at the model's top level.
    void defineParameterProperty(vorn::PropertyModel& model, const char* key, const vorn::String& label,
                                 const vorn::String& help);
    void defineUpdateRateProperty(vorn::PropertyModel& model, const char* key, const vorn::String& label,
                                  const vorn::String& help);

private:
    void rebind();
    void startWatch();
    void heard(const uint8_t* bytes, uint32_t size);
    void resolveId();

    PanelCallback m_callback;
    std::function<void()> m_notify;
    std::function<void(ParameterHandler&)> m_objectChanged;
    ObjectId m_id;
    int m_rate = kDefaultUpdateRate;
    vorn::SignalConnection m_definitionConnection;
    vorncom::Var m_lastLive;
    bool m_changed = true;
    EcuObjectWatch m_watch;
    vorn::SignalConnection m_calibrationConnection;
    bool m_enabled = true;
    std::vector<vorncom::EcuDataRef> m_refs;
};
